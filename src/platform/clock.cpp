/*
 * Routes reads of the time, waits and tick counts through one process-wide pointer, with a lazily
 * built real clock behind it while the pointer is null. The helpers for the current date and time
 * take a value from that clock and pass it to the formatters, which turn invalid input into an
 * empty text. The parsers go the other way, from text to values, without touching the clock.
 */
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace platform {

namespace {

// clock() dereferences this on each call, so an installed clock must stay alive until another one,
// or null, takes its place.
Clock* installed = nullptr;

RealClock& realClock() {
  static RealClock real;
  return real;
}

QString twoDigits(int value) {
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QDateTime RealClock::now() const {
  return QDateTime::currentDateTime();
}

void RealClock::sleep(int ms) {
  // The check comes before the cast: a negative value made unsigned would become an enormous wait.
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

qint64 RealClock::tickMs() const {
  // Started by the first call and shared by all RealClock objects, so the count begins near 0 at
  // that call, not at program start.
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

ManualClock::ManualClock(const QDateTime& start) : now_(start) {}

void ManualClock::sleep(int ms) {
  // A negative wait still counts as a call and still runs the hook, with 0, but cannot lower the
  // slept total.
  if (ms < 0) ms = 0;
  ++sleepCalls_;
  slept_ += ms;
  advance(ms);
  // The hook comes last, so it already sees the time after the wait.
  if (sleepHook_) sleepHook_(ms);
}

void ManualClock::setNow(const QDateTime& moment) {
  const qint64 diff = now_.msecsTo(moment);
  // From 10:00:00 to 10:00:05 adds 5000 ticks; going back to 09:00:00 then changes now_ alone.
  if (diff > 0) tick_ += diff;
  now_ = moment;
}

void ManualClock::advance(qint64 ms) {
  if (ms <= 0) return;
  now_ = now_.addMSecs(ms);
  tick_ += ms;
}

Clock& clock() {
  return installed ? *installed : realClock();
}

Clock* installClock(Clock* clock) {
  Clock* previous = installed;
  installed = clock;
  // Handing back the raw pointer, null included, lets ClockGuards nest: the inner one restores the
  // outer one's clock.
  return previous;
}

void Sleep(int ms) {
  clock().sleep(ms);
}

qint64 tickCount() {
  return clock().tickMs();
}

QString shortDate(const QDate& date) {
  if (!date.isValid()) return {};
  return twoDigits(date.day()) + QLatin1Char('.') + twoDigits(date.month()) + QLatin1Char('.') +
         QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString shortTime(const QTime& time) {
  if (!time.isValid()) return {};
  return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute()) + QLatin1Char(':') +
         twoDigits(time.second());
}

QString shortDateTime(const QDateTime& moment) {
  if (!moment.isValid()) return {};
  return shortDate(moment.date()) + QLatin1Char(' ') + shortTime(moment.time());
}

QString nowDate() {
  return shortDate(clock().now().date());
}

QString nowTime() {
  return shortTime(clock().now().time());
}

QString nowDateTime() {
  // One reading gives both parts; nowDate() and nowTime() called in turn could fall on either side
  // of midnight.
  return shortDateTime(clock().now());
}

QDate today() {
  return clock().now().date();
}

QString monthStamp(const QDate& date) {
  if (!date.isValid()) return {};
  return QString::number(date.year()) + QLatin1Char('_') + QString::number(date.month());
}

QString monthStamp() {
  return monthStamp(today());
}

QDate parseDate(const QString& text) {
  // The \2 demands the same separator twice: "1.2.26" matches, "1.2/26" does not.
  static const QRegularExpression dayFirst(
      QStringLiteral("^([0-9]{1,2})([./-])([0-9]{1,2})\\2([0-9]{4}|[0-9]{2})$"));
  static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
  const QString t = text.trimmed();
  int day = 0, month = 0, year = 0;
  if (const auto m = dayFirst.match(t); m.hasMatch()) {
    day = m.capturedView(1).toInt();
    month = m.capturedView(3).toInt();
    const QStringView y = m.capturedView(4);
    year = y.toInt();
    if (y.size() == 2) year += year < 30 ? 2000 : 1900;
  } else if (const auto m2 = iso.match(t); m2.hasMatch()) {
    year = m2.capturedView(1).toInt();
    month = m2.capturedView(2).toInt();
    day = m2.capturedView(3).toInt();
  } else {
    return {};
  }
  // Two-digit years are already 1930 to 2029 here, so this turns away four-digit texts such as
  // "0026".
  if (year < 100) return {};
  return QDate(year, month, day);  // invalid for impossible days and months
}

QTime parseTime(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?$"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return {};
  const int h = m.capturedView(1).toInt();
  const int min = m.capturedView(2).toInt();
  const int s = m.capturedLength(3) > 0 ? m.capturedView(3).toInt() : 0;
  if (h > 23 || min > 59 || s > 59) return {};
  return QTime(h, min, s);
}

QDateTime parseDateTime(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^(\\S+)(?:\\s+(\\S+))?$"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return {};
  const QDate date = parseDate(m.captured(1));
  if (!date.isValid()) return {};
  if (m.capturedLength(2) == 0) return QDateTime(date, QTime(0, 0));
  const QTime time = parseTime(m.captured(2));
  // An unreadable time spoils the whole value instead of falling back to midnight: "1.2.2026
  // 25:00" is invalid.
  if (!time.isValid()) return {};
  return QDateTime(date, time);
}

}  // namespace platform
