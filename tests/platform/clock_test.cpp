/*
 * Checks the platform layer's clock in three respects: the texts it writes for dates and times,
 * the texts it reads back, and how a ManualClock stands in for the real one. The installed clock
 * is shared by the free functions such as nowDate, tickCount and Sleep, so a test that swaps it
 * has to put the former one back before its ManualClock goes out of scope. Most of the expected
 * values are fixed moments in local time, while the tests of the real clock depend on real
 * waiting, a running application object and no ManualClock being installed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include "platform/clock.h"

namespace {

using platform::ManualClock;

// Parts out of range raise no error here: month 13, for example, gives an invalid QDateTime.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(ClockFormats, ShortDateAndTimeArePaddedAndTwentyFourHour) {
  struct Case {
    QDateTime moment;
    const char* date;
    const char* time;
    // Unlike the day and month in the date, the month number here has no leading zero: January
    // 2026 is 2026_1.
    const char* month;
  } cases[] = {
      {at(2026, 1, 5, 0, 0, 0), "05.01.2026", "00:00:00", "2026_1"},
      {at(2026, 12, 31, 23, 59, 59), "31.12.2026", "23:59:59", "2026_12"},
      {at(2009, 10, 1, 13, 5, 9), "01.10.2009", "13:05:09", "2009_10"},
      {at(1960, 2, 29, 9, 0, 1), "29.02.1960", "09:00:01", "1960_2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::shortDate(c.moment.date()), c.date);
    EXPECT_EQ(platform::shortTime(c.moment.time()), c.time);
    EXPECT_EQ(platform::shortDateTime(c.moment), QString(c.date) + ' ' + c.time);
    EXPECT_EQ(platform::monthStamp(c.moment.date()), c.month);
  }
  // An invalid date, time or moment gives an empty text, not a placeholder.
  EXPECT_EQ(platform::shortDate(QDate()), "");
  EXPECT_EQ(platform::shortTime(QTime()), "");
  EXPECT_EQ(platform::shortDateTime(QDateTime()), "");
  EXPECT_EQ(platform::monthStamp(QDate()), "");
}

TEST(ClockFormats, DoNotFollowTheLocale) {
  // Takes the default locale before the loop replaces it, so that it can be put back for later
  // tests.
  const QLocale before;
  // These locales differ in the order of date parts, in 12 or 24 hour time and in their digits, so
  // a text formatted through the default locale would show up.
  for (auto locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                      QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Japanese)}) {
    QLocale::setDefault(locale);
    const QDateTime moment = at(2026, 3, 7, 14, 5, 0);
    EXPECT_EQ(platform::shortDateTime(moment), "07.03.2026 14:05:00")
        << locale.name().toStdString();
    EXPECT_EQ(platform::monthStamp(moment.date()), "2026_3");
    EXPECT_EQ(platform::parseDateTime("07.03.2026 14:05:00"), moment);
  }
  QLocale::setDefault(before);
}

TEST(ManualClockTest, NowTextsAndSleepsFollowTheInstalledClock) {
  ManualClock manual(at(2026, 1, 31, 23, 59, 58));
  // Declared after the clock it points to, so it is destroyed first and the installed clock never
  // dangles.
  platform::ClockGuard guard(&manual);
  EXPECT_EQ(platform::nowDate(), "31.01.2026");
  EXPECT_EQ(platform::nowTime(), "23:59:58");
  EXPECT_EQ(platform::monthStamp(), "2026_1");
  const qint64 tick = platform::tickCount();

  platform::Sleep(2500);  // across midnight and the month's end
  // 23:59:58 plus 2500 ms is half a second past midnight; the text shows whole seconds.
  EXPECT_EQ(platform::nowDateTime(), "01.02.2026 00:00:00");
  EXPECT_EQ(platform::today(), QDate(2026, 2, 1));
  EXPECT_EQ(platform::monthStamp(), "2026_2");
  EXPECT_EQ(platform::tickCount() - tick, 2500);

  platform::Sleep(-5);  // never goes back
  platform::Sleep(0);
  EXPECT_EQ(platform::nowDateTime(), "01.02.2026 00:00:00");
  EXPECT_EQ(manual.totalSleptMs(), 2500);
  // The calls with -5 and 0 count as calls too, though they add nothing to the time slept.
  EXPECT_EQ(manual.sleepCalls(), 3);

  manual.advance(60'000);
  EXPECT_EQ(platform::nowTime(), "00:01:00");
  EXPECT_EQ(manual.totalSleptMs(), 2500);  // advancing is not sleeping
}

TEST(ManualClockTest, SleepHookSeesEveryWaitOfAPollingLoop) {
  // A loop that waits for something in 1 s steps for at most 10 minutes, the way the
  // client waits for a companion program.
  ManualClock manual;
  platform::ClockGuard guard(&manual);
  bool answered = false;
  int steps = 0;
  // The hook runs within each Sleep, so the answer set in step 42 is seen at the next check of the
  // loop, after 42 simulated seconds and well before the limit of 600.
  manual.setSleepHook([&](int ms) {
    EXPECT_EQ(ms, 1000);
    if (++steps == 42) answered = true;
  });
  const QDateTime start = platform::clock().now();
  while (!answered && start.secsTo(platform::clock().now()) < 600) platform::Sleep(1000);
  EXPECT_TRUE(answered);
  EXPECT_EQ(start.secsTo(platform::clock().now()), 42);
}

TEST(ManualClockTest, SetNowMovesTheTickOnlyForward) {
  ManualClock manual(at(2026, 5, 1, 12, 0, 0));
  manual.setNow(at(2026, 5, 1, 12, 0, 10));
  // The tick starts at zero, so ten seconds forward give 10'000.
  EXPECT_EQ(manual.tickMs(), 10'000);
  manual.setNow(at(2026, 5, 1, 11, 0, 0));  // the wall clock is set back
  EXPECT_EQ(manual.tickMs(), 10'000);
  EXPECT_EQ(manual.now(), at(2026, 5, 1, 11, 0, 0));
}

TEST(ClockInstall, GuardsNestAndRestore) {
  ManualClock a(at(2020, 1, 1)), b(at(2030, 1, 1));
  platform::Clock* const real = &platform::clock();
  {
    platform::ClockGuard ga(&a);
    EXPECT_EQ(platform::today(), QDate(2020, 1, 1));
    {
      platform::ClockGuard gb(&b);
      EXPECT_EQ(platform::today(), QDate(2030, 1, 1));
    }
    EXPECT_EQ(platform::today(), QDate(2020, 1, 1));
  }
  EXPECT_EQ(&platform::clock(), real);
  // installClock returns the clock installed before, with nullptr standing for the real one. No
  // guard restores it here, so the next call must.
  EXPECT_EQ(platform::installClock(&a), nullptr);
  EXPECT_EQ(platform::installClock(nullptr), &a);
  EXPECT_EQ(platform::clock().now().date(), QDate::currentDate());
}

TEST(RealClockTest, SleepBlocksWithoutRunningTheEventLoop) {
  bool fired = false;
  // A zero timer is due at once but fires only when events are processed, so it shows whether
  // Sleep ran the event loop.
  QTimer::singleShot(0, [&] { fired = true; });
  QElapsedTimer elapsed;
  elapsed.start();
  platform::Sleep(30);
  EXPECT_GE(elapsed.elapsed(), 30);
  EXPECT_FALSE(fired);  // no timer ran during the sleep
  QCoreApplication::processEvents();
  EXPECT_TRUE(fired);
  const qint64 t0 = platform::tickCount();
  platform::Sleep(5);
  EXPECT_GE(platform::tickCount() - t0, 5);
}

TEST(ClockParsing, DatesAreReadLeniently) {
  // Two-digit years split between 29 and 30: 29 is read as 2029, 30 as 1930. Years of three
  // digits, and 0099, are refused, as are two different separators in one date.
  struct Case {
    const char* text;
    QDate expected;  // invalid: refused
  } cases[] = {
      {"01.02.1960", QDate(1960, 2, 1)},
      {" 1.2.1960 ", QDate(1960, 2, 1)},
      {"29.02.2024", QDate(2024, 2, 29)},
      {"01/02/1960", QDate(1960, 2, 1)},
      {"01-02-1960", QDate(1960, 2, 1)},
      {"1960-02-01", QDate(1960, 2, 1)},
      {"01.02.60", QDate(1960, 2, 1)},
      {"01.02.29", QDate(2029, 2, 1)},
      {"01.02.30", QDate(1930, 2, 1)},
      {"29.02.2023", QDate()},
      {"31.04.2020", QDate()},
      {"00.01.2020", QDate()},
      {"01.13.2020", QDate()},
      {"01.02.0099", QDate()},
      {"01.02-1960", QDate()},
      {"01.02.196", QDate()},
      {"1960", QDate()},
      {"", QDate()},
      {"xy", QDate()},
      {"01.02.1960x", QDate()},
      {"01..1960", QDate()},
      {"99999999999.1.2020", QDate()},
      {"\xd9\xa1.2.1960", QDate()},  // an Arabic-Indic digit is no digit here
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::parseDate(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ClockParsing, TimesAndMoments) {
  // Seconds may be left out, as in 9:05, but an hour alone is refused, and so is 24:00:00.
  struct TimeCase {
    const char* text;
    QTime expected;
  } times[] = {
      {"00:00:00", QTime(0, 0, 0)}, {"23:59:59", QTime(23, 59, 59)},
      {"9:05", QTime(9, 5, 0)},     {"7:5:3", QTime(7, 5, 3)},
      {"24:00:00", QTime()},        {"12:60:00", QTime()},
      {"12:00:60", QTime()},        {"12", QTime()},
      {"12:00:00:00", QTime()},     {"ab:cd", QTime()},
  };
  for (const auto& c : times) EXPECT_EQ(platform::parseTime(c.text), c.expected) << c.text;

  // A bad time refuses the whole moment; it does not fall back to midnight of the valid date.
  struct MomentCase {
    const char* text;
    QDateTime expected;
  } moments[] = {
      {"01.01.2013 01:00:00", at(2013, 1, 1, 1, 0, 0)},
      {"31.12.2025   23:59:59", at(2025, 12, 31, 23, 59, 59)},
      {"01.01.2000", at(2000, 1, 1, 0, 0, 0)},  // a date alone is midnight
      {"01.01.2000 ", at(2000, 1, 1, 0, 0, 0)},
      {"01.01.2000%2001:00:00", QDateTime()},  // the wire form is decoded by the caller
      {"01.01.2000 25:00:00", QDateTime()},
      {"01.01.2000 01:00:00 x", QDateTime()},
      {"<html>", QDateTime()},
      {"", QDateTime()},
  };
  for (const auto& c : moments) EXPECT_EQ(platform::parseDateTime(c.text), c.expected) << c.text;

  // What is written reads back as the same moment.
  const QDateTime moment = at(2026, 7, 4, 6, 7, 8);
  // This holds for moments of whole seconds, as the text carries no milliseconds.
  EXPECT_EQ(platform::parseDateTime(platform::shortDateTime(moment)), moment);
}

}  // namespace
