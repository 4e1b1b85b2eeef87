#pragma once
// Timers run on the manual clock: the test goes from one due timer to the next, moves the
// clock there and calls the timer's handler, as the event loop would in real time. A timer
// is taken as started when it is found running and not yet due (at the start and after
// every handler or action), and as started again when its interval changed while it ran
// (a running QTimer restarts on a new interval). Actions (a companion writing its answer)
// run at their moment, before a timer due at the same moment.

#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace admissiontest {

class VirtualTimers {
 public:
  explicit VirtualTimers(platform::ManualClock& clock) : clock_(clock), start_(clock.tickMs()) {}

  void add(QTimer* timer, std::function<void()> handler) {
    timers_.push_back({QPointer<QTimer>(timer), std::move(handler)});
  }

  // Runs `action` at `ms` after the start.
  void at(qint64 ms, std::function<void()> action) {
    actions_.push_back({ms, std::move(action), false});
  }

  // Runs every action and timer due up to `ms` after the start; the clock then stands there.
  // With `stop`, ends early (the clock standing at the last event) as soon as it is true.
  void runUntil(qint64 ms, const std::function<bool()>& stop = {}) {
    for (;;) {
      if (stop && stop()) return;
      schedule();
      qint64 next = ms + 1;
      Action* action = nullptr;
      Timer* timer = nullptr;
      for (Action& a : actions_)
        if (!a.done && a.at < next) next = a.at, action = &a;
      for (Timer& t : timers_)
        if (t.timer && t.due >= 0 && t.due < next) next = t.due, action = nullptr, timer = &t;
      if (next > ms) break;
      clock_.advance(next - elapsed());
      if (action) {
        action->done = true;
        action->run();
      } else {
        timer->due = -1;  // a timer still running after its handler is due again
        if (timer->timer->isActive()) timer->handler();
      }
    }
    if (ms > elapsed()) clock_.advance(ms - elapsed());
  }

  qint64 elapsed() const { return clock_.tickMs() - start_; }

 private:
  struct Timer {
    QPointer<QTimer> timer;
    std::function<void()> handler;
    qint64 due = -1;
    int interval = 0;
  };
  struct Action {
    qint64 at;
    std::function<void()> run;
    bool done;
  };

  void schedule() {
    for (Timer& t : timers_) {
      if (!t.timer || !t.timer->isActive()) {
        t.due = -1;
      } else if (t.due < 0 || t.timer->interval() != t.interval) {
        t.interval = t.timer->interval();
        t.due = elapsed() + t.interval;
      }
    }
  }

  platform::ManualClock& clock_;
  qint64 start_;
  std::vector<Timer> timers_;
  std::vector<Action> actions_;
};

}  // namespace admissiontest
