#pragma once
// The event loop's stalls as a program of its own sees them.

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTimer>
#include <algorithm>

namespace testsupport {

// The scheduler's own counts for the calling thread so far, in milliseconds: the time it ran on
// a processor and the time it stood ready for one (not kept where the system has none).
struct SchedulerCounts {
  bool kept = false;
  qint64 ran = 0;
  qint64 waited = 0;
};
inline SchedulerCounts schedulerCounts() {
  QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
  if (!stats.open(QIODevice::ReadOnly)) return {};
  const QList<QByteArray> fields = stats.readAll().simplified().split(' ');
  if (fields.size() < 2) return {};
  return {true, fields[0].toLongLong() / 1000000, fields[1].toLongLong() / 1000000};
}

// How long the calling thread worked on a processor for `work`: what running it on the
// console would hold the console, on a loaded machine too. Where the system keeps no counts,
// the time it took.
template <class Work>
qint64 busyMsOf(Work&& work) {
  QElapsedTimer clock;
  clock.start();
  const SchedulerCounts before = schedulerCounts();
  work();
  const SchedulerCounts after = schedulerCounts();
  return before.kept && after.kept ? after.ran - before.ran : clock.elapsed();
}

// A timer of the program's own, ticking every 10 ms from its making: how long it has run and
// the longest gap between its ticks (the last one up to now included). The gaps show how long
// the program's event loop was held.
class TickWatch {
 public:
  TickWatch() {
    tick_.setInterval(10);
    QObject::connect(&tick_, &QTimer::timeout, [this] { note(); });
    clock_.start();
    lastCounts_ = schedulerCounts();
    tick_.start();
  }
  qint64 elapsed() const { return clock_.elapsed(); }
  qint64 longestGap() {
    note();
    return longest_;
  }
  // The longest gap less the time the thread stood ready while other programs had the
  // processors: what the program itself held, on a machine loaded beyond its cores too.
  qint64 longestHeld() {
    note();
    return longestHeld_;
  }
  // The longest time the program's thread worked on a processor between two ticks: what it
  // held by its own work, leaving out the time it slept, waited for the disk or stood ready
  // while other programs had the processors. Where the system keeps no counts, the longest
  // gap itself.
  qint64 longestBusy() {
    note();
    return longestBusy_;
  }

 private:
  void note() {
    const qint64 now = clock_.elapsed();
    const SchedulerCounts counts = schedulerCounts();
    longest_ = std::max(longest_, now - last_);
    longestHeld_ = std::max(longestHeld_, now - last_ - (counts.waited - lastCounts_.waited));
    longestBusy_ = std::max(
        longestBusy_, counts.kept && lastCounts_.kept ? counts.ran - lastCounts_.ran : now - last_);
    last_ = now;
    lastCounts_ = counts;
  }
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  SchedulerCounts lastCounts_;
  qint64 longestHeld_ = 0;
  qint64 longestBusy_ = 0;
};

}  // namespace testsupport
