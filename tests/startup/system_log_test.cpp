/*
 * Runs the system log across a month's end on a hand-driven clock and compares each month's file
 * byte for byte, so time stamps, line order and CRLF ends all count.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "startup/system_log.h"

namespace {

TEST(SystemLog, MonthlyFileOneLinePerEvent) {
  platform::ManualClock clock(QDateTime(QDate(2026, 1, 31), QTime(23, 59, 58)));
  platform::ClockGuard guard(&clock);

  startup::appendSystemLog("7", QString(startup::StartNotice));
  clock.advance(1000);
  startup::appendSystemLog("7", "Display nicht erreichbar - COM 3");
  clock.advance(2000);  // now in February: a new file
  startup::appendSystemLog("7", QString(startup::StartNotice));

  // The 5th, though the entries are of the 31st: the day does not enter the name, and the month
  // stands unpadded.
  const QString january = startup::systemLogFile(QDate(2026, 1, 5), "7");
  EXPECT_EQ(january, "c:\\ProgramData\\Qor\\quendal\\log\\sys_2026_1_7.ini");
  EXPECT_EQ(*platform::readFileBytes(january),
            QByteArray("31.01.2026_23:59:58_Programmstart\r\n"
                       "31.01.2026_23:59:59_Display nicht erreichbar - COM 3\r\n"));
  EXPECT_EQ(*platform::readFileBytes(startup::systemLogFile(QDate(2026, 2, 1), "7")),
            QByteArray("01.02.2026_00:00:01_Programmstart\r\n"));
}

}  // namespace
