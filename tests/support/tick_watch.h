#pragma once
// The event loop's stalls as a program of its own sees them.

#include <QElapsedTimer>
#include <QFile>
#include <QList>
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
    lastWait_ = waitedForProcessorMs();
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

 private:
  // The time this thread has stood ready for a processor so far, in milliseconds (the
  // scheduler's own count; 0 where the system keeps none).
  static qint64 waitedForProcessorMs() {
    QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stats.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = stats.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() / 1000000 : 0;
  }
  void note() {
    const qint64 now = clock_.elapsed();
    const qint64 waited = waitedForProcessorMs();
    longest_ = std::max(longest_, now - last_);
    longestHeld_ = std::max(longestHeld_, now - last_ - (waited - lastWait_));
    last_ = now;
    lastWait_ = waited;
  }
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  qint64 lastWait_ = 0;
  qint64 longestHeld_ = 0;
};

}  // namespace testsupport
