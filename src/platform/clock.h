#pragma once
// The program's only source of "now", of sleeps and of a running millisecond count.
//
// Every date, time, wait and restart counter of the client reads the installed clock.
// The real clock is installed by default; tests install a ManualClock, whose time stands
// still until it is set, advanced or slept on, so that a ten-minute wait takes no time.
//
// Text forms are the station's short formats: date "DD.MM.YYYY", time "HH:MM:SS"
// (24 hours, always two digits per part), independent of the locale. Names built from
// parts one by one (monthly files) use unpadded numbers: monthStamp() gives "2026_1".

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // The current local date and time.
  virtual QDateTime now() const = 0;
  // Blocks the calling thread for ms milliseconds without running the event loop
  // (timers do not fire meanwhile). ms <= 0 returns at once.
  virtual void sleep(int ms) = 0;
  // A monotonic millisecond count (like GetTickCount); only differences are meaningful.
  virtual qint64 tickMs() const = 0;
};

// The wall clock and a real, blocking sleep.
class RealClock : public Clock {
 public:
  QDateTime now() const override;
  void sleep(int ms) override;
  qint64 tickMs() const override;
};

// A clock for tests: time stands still except through setNow, advance and sleep.
// sleep(ms) advances now and the tick count by ms, adds to totalSleptMs() and then calls
// the sleep hook, so a test can act "during" a wait (for example write the answer file a
// polling loop waits for).
class ManualClock : public Clock {
 public:
  // Starts at the given moment (default: 15.01.2026 10:00:00 local time).
  explicit ManualClock(const QDateTime& start = QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0)));

  QDateTime now() const override { return now_; }
  void sleep(int ms) override;
  qint64 tickMs() const override { return tick_; }

  // Sets the date and time; the tick count moves by the same difference when later
  // (a monotonic count never goes back).
  void setNow(const QDateTime& moment);
  // Moves time and tick count forward by ms (negative values are ignored).
  void advance(qint64 ms);

  qint64 totalSleptMs() const { return slept_; }
  int sleepCalls() const { return sleepCalls_; }
  // Called after every sleep with the milliseconds of that sleep.
  void setSleepHook(std::function<void(int ms)> hook) { sleepHook_ = std::move(hook); }

 private:
  QDateTime now_;
  qint64 tick_ = 0;
  qint64 slept_ = 0;
  int sleepCalls_ = 0;
  std::function<void(int)> sleepHook_;
};

// The installed clock (the real clock unless a test installed another).
Clock& clock();
// Installs a clock, not owned; nullptr puts the real clock back. Returns the one that was
// installed before (nullptr when it was the real clock).
Clock* installClock(Clock* clock);

// Installs a clock for its own lifetime and restores the previous one afterwards.
class ClockGuard {
 public:
  explicit ClockGuard(Clock* clock) : previous_(installClock(clock)) {}
  ~ClockGuard() { installClock(previous_); }
  ClockGuard(const ClockGuard&) = delete;
  ClockGuard& operator=(const ClockGuard&) = delete;

 private:
  Clock* previous_;
};

// Blocks for ms milliseconds through the installed clock (the system's Sleep).
void Sleep(int ms);
// The installed clock's millisecond count.
qint64 tickCount();

// "DD.MM.YYYY"; the empty text for an invalid date.
QString shortDate(const QDate& date);
// "HH:MM:SS", 24 hours; the empty text for an invalid time.
QString shortTime(const QTime& time);
// "DD.MM.YYYY HH:MM:SS"; the empty text for an invalid moment.
QString shortDateTime(const QDateTime& moment);

// The current date, time and both, in the short formats above.
QString nowDate();
QString nowTime();
QString nowDateTime();
QDate today();

// Year (four digits) and month (1 to 12), unpadded, joined by "_": "2026_1".
QString monthStamp(const QDate& date);
QString monthStamp();

// Parsing of the short formats, lenient as the station's date parser: blanks around the
// text are ignored; day and month take one or two digits; the year four digits or two
// (00-29 -> 20xx, 30-99 -> 19xx); ".", "/" and "-" separate date parts; an ISO date
// "YYYY-MM-DD" is also taken. Times are "H:MM" or "H:MM:SS" with hours 0 to 23.
// Anything else, and impossible dates such as 31.02.2020, give an invalid result.
QDate parseDate(const QString& text);
QTime parseTime(const QString& text);
// A date, optionally followed by blanks and a time; a date alone means midnight.
QDateTime parseDateTime(const QString& text);

}  // namespace platform
