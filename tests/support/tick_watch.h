#pragma once
// The event loop's stalls as a program of its own sees them.

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace testsupport {

// A timer of the program's own, ticking every 10 ms from its making: how long it has run and
// the longest gap between its ticks (the last one up to now included). The gaps show how long
// the program's event loop was held.
class TickWatch {
 public:
  TickWatch() {
    tick_.setInterval(10);
    QObject::connect(&tick_, &QTimer::timeout, [this] { note(); });
    clock_.start();
    tick_.start();
  }
  qint64 elapsed() const { return clock_.elapsed(); }
  qint64 longestGap() {
    note();
    return longest_;
  }

 private:
  void note() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

}  // namespace testsupport
