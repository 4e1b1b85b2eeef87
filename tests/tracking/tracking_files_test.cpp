// The player-tracking files without the window: the time-difference text and the minutes
// taken from it, the lines of the device-name and record files, the monthly log's name, the
// record lookup and the merge of the window's changes into the record file.
#include "tracking/tracking_files.h"

#include <gtest/gtest.h>

#include "support/qt_print.h"

namespace {

// Takes day, month, year, the order of a German date, while QDate wants year, month, day. No time
// zone is given, so the result is local time.
QDateTime at(int day, int month, int year, int h, int m, int s, int ms = 0) {
  return QDateTime(QDate(year, month, day), QTime(h, m, s, ms));
}

// Each row checks two steps in a chain: timeDifference makes the text, and minutesOf gets its
// number from that text alone. "1T 0 30 0" gives 1440 + 0 + 30 = 1470; seconds are dropped, so "1
// 4 59" is 64.
TEST(TrackingTime, DifferenceTextAndItsMinutes) {
  const QDateTime start = at(10, 12, 2026, 14, 3, 22);
  struct Case {
    const char* what;
    QDateTime end;
    const char* text;
    int minutes;
  };
  // The day part with its "T" appears only from a full day on: 86399 seconds give "23 59 59", one
  // more gives "1T 0 0 0". An end before the start counts as zero and is no error, so errorNumber
  // stays 0 for those rows too.
  const Case cases[] = {
      {"same moment", start, "0 0 0", 0},
      {"under a second", start.addMSecs(999), "0 0 0", 0},
      {"one second", start.addSecs(1), "0 0 1", 0},
      {"59 seconds", start.addSecs(59), "0 0 59", 0},
      {"59.9 seconds are cut", start.addMSecs(59900), "0 0 59", 0},
      {"one minute", start.addSecs(60), "0 1 0", 1},
      {"25 minutes 10 seconds", start.addSecs(25 * 60 + 10), "0 25 10", 25},
      {"64 minutes 59 seconds", start.addSecs(64 * 60 + 59), "1 4 59", 64},
      {"one hour", start.addSecs(3600), "1 0 0", 60},
      {"1 hour 5 minutes 3 seconds", start.addSecs(3600 + 5 * 60 + 3), "1 5 3", 65},
      {"a second short of a day", start.addSecs(86399), "23 59 59", 1439},
      {"one day", start.addDays(1), "1T 0 0 0", 1440},
      {"2 days 3 hours", start.addDays(2).addSecs(3 * 3600), "2T 3 0 0", 2 * 1440 + 180},
      {"1 day 0 hours 30 minutes", start.addDays(1).addSecs(30 * 60), "1T 0 30 0", 1470},
      {"end a minute before the start", start.addSecs(-60), "0 0 0", 0},
      {"end days before the start", start.addDays(-3), "0 0 0", 0},
      {"32767 days", start.addDays(32767), "32767T 0 0 0", 32767 * 1440},
  };
  for (const Case& c : cases) {
    const tracking::TimeDiff diff = tracking::timeDifference(start, c.end);
    EXPECT_EQ(diff.errorNumber, 0) << c.what;
    EXPECT_EQ(diff.text, QString::fromLatin1(c.text)) << c.what;
    EXPECT_EQ(tracking::minutesOf(diff.text), c.minutes) << c.what;
  }
}

TEST(TrackingTime, ClockTimesAcrossSummerTimeAndFailures) {
  // The night the clocks go forward: 01:30 to 03:30 on the station's clock is two hours.
  EXPECT_EQ(tracking::timeDifference(at(29, 3, 2026, 1, 30, 0), at(29, 3, 2026, 3, 30, 0)).text,
            "2 0 0");
  // 32767 days still pass in the table above; one day more is error 6, with the text left empty.
  const tracking::TimeDiff tooLong =
      tracking::timeDifference(at(1, 1, 1930, 0, 0, 0), at(1, 1, 1930, 0, 0, 0).addDays(32768));
  EXPECT_EQ(tooLong.errorNumber, 6);
  EXPECT_EQ(tooLong.errorText, "Überlauf");
  EXPECT_TRUE(tooLong.text.isEmpty());
  const tracking::TimeDiff noDate = tracking::timeDifference(QDateTime(), at(1, 1, 2026, 0, 0, 0));
  EXPECT_EQ(noDate.errorNumber, 13);
  EXPECT_TRUE(noDate.text.isEmpty());
  // The empty text of a failed difference therefore counts as 0 minutes, and a caller that goes on
  // with it gets no limit reached.
  EXPECT_EQ(tracking::minutesOf(QString()), 0);
}

TEST(TrackingFiles, LinesNamesAndNumbers) {
  // Lines end at CR LF, LF or CR; lines under three characters (blank ones too) do not count.
  EXPECT_EQ(tracking::fileLines(QStringLiteral("a\r\nbb\r\nccc\r\n\r\n   \r\nGerät 1\nX;Y\rlast")),
            QStringList({"ccc", "   ", "Gerät 1", "X;Y", "last"}));
  EXPECT_EQ(tracking::fileLines(QString()), QStringList());
  EXPECT_EQ(tracking::fileText({"A;1", "B;2"}), "A;1\r\nB;2\r\n");
  EXPECT_EQ(tracking::defaultDeviceNames().size(), 10);
  EXPECT_EQ(tracking::defaultDeviceNames().first(), "Gerät 1");
  EXPECT_EQ(tracking::defaultDeviceNames().last(), "Gerät 10");

  // The month carries no leading zero: January is "1", not "01".
  EXPECT_EQ(tracking::logFile("c:\\FPshare", QDate(2026, 1, 5), "7"),
            "c:\\FPshare\\2026_1_7_TR5.ini");
  // A folder that already ends in a backslash gets no second one.
  EXPECT_EQ(tracking::logFile("c:\\", QDate(2026, 2, 1), "7"), "c:\\2026_2_7_TR5.ini");
  EXPECT_EQ(tracking::logFile("c:\\x", QDate(2027, 12, 31), "12"), "c:\\x\\2027_12_12_TR5.ini");

  // The number at the front counts and the rest is cut, leading blanks and zeros too. An exponent
  // is not read, so "1e5" gives 1. Twenty nines come back as 1 and twenty zeros: at that length
  // the digits are no longer exact.
  const std::pair<const char*, const char*> boxes[] = {
      {"65", "65"},       {"70 min", "70"},
      {"abc", "0"},       {"", "0"},
      {" 12.5x", "12.5"}, {"-3", "-3"},
      {"1e5", "1"},       {"007", "7"},
      {"0.25", "0.25"},   {"99999999999999999999", "100000000000000000000"},
  };
  for (const auto& [stored, shown] : boxes)
    EXPECT_EQ(tracking::minutesBoxText(QString::fromLatin1(stored)), QString::fromLatin1(shown))
        << stored;
}

TEST(TrackingRecords, FieldsAndLookup) {
  // Short records are filled with "_" up to seven fields, so fields 0 to 6 can be indexed; longer
  // ones keep their extra fields.
  EXPECT_EQ(tracking::recordFields("A;1"), QStringList({"A", "1", "_", "_", "_", "_", "_"}));
  const QStringList eight = tracking::recordFields("A;1;2;3;4;5;6;7");
  EXPECT_EQ(eight.size(), 8);
  EXPECT_EQ(tracking::presentRecord(tracking::recordFields("Ann;05.03.2026 13:00:00;x;y;z;1;G")),
            "Ann;05.03.2026 13:00:00;_;_;_;_;_");
  // The arrival must not be empty, but "1" will do, so it need not be a date. A play start of
  // "1234" is not enough.
  EXPECT_TRUE(tracking::showsAsPlaying(tracking::recordFields("A;1;_;05.03.2026 13:00:00;_;_;G")));
  EXPECT_FALSE(tracking::showsAsPlaying(tracking::recordFields("A;;_;05.03.2026 13:00:00;_;_;G")));
  EXPECT_FALSE(tracking::showsAsPlaying(tracking::recordFields("A;1;_;1234;_;_;G")));

  // "Ann" is also contained in the later "Anna" line, yet index 0 must come back: the whole first
  // field goes before a mere containment.
  const QStringList records = {"Ann;1;_;_;_;_;_", "Anna;2;_;_;_;_;_", "Bob;3;_;_;_;_;_",
                               "Bob;4;_;_;_;_;_"};
  // The entry itself first; the last of several.
  EXPECT_EQ(tracking::findRecord(records, "Ann"), 0);
  EXPECT_EQ(tracking::findRecord(records, "Bob"), 3);
  // Otherwise the last line that contains the text.
  EXPECT_EQ(tracking::findRecord(records, "nn"), 1);
  EXPECT_EQ(tracking::findRecord(records, "Zoe"), -1);
  // Every line contains the empty text, so without a case of its own this lookup would hit the
  // last record.
  EXPECT_EQ(tracking::findRecord(records, ""), -1);
}

TEST(TrackingRecords, MergeKeepsWhatOthersWroteAndAppliesTheWindowsChanges) {
  const QString a = "Ann;05.03.2026 13:00:00;_;_;_;_;_";
  // Same entry and arrival as the record above; only play start and device differ, so the merge
  // has to see it as the same guest changed.
  const QString aPlays = "Ann;05.03.2026 13:00:00;_;05.03.2026 13:30:00;_;_;Gerät 3";
  const QString b = "Bob;05.03.2026 13:10:00;_;_;_;_;_";
  const QString c = "Cem;05.03.2026 13:20:00;_;_;_;_;_";
  const QString d = "Dora;05.03.2026 13:25:00;_;_;_;_;_";
  struct Case {
    const char* what;
    // The base is the state the window's changes are measured against, working is the window's
    // list, disk is what the file holds now. What differs between base and working is applied to
    // disk.
    QStringList base, working, disk, merged;
  };
  // In the dropped-line row Bob is the same in base and working, so his absence from disk stands,
  // and Ann's new record, already there, is not added twice. A changed guest missing from disk
  // goes to the end. "Ann;x" is replaced although it equals neither of the window's lines, so
  // guests are matched by entry, not by whole line. With Ann doubled, the first place takes the
  // new record and the second goes.
  const Case cases[] = {
      {"no change: the file as it is", {a, b}, {a, b}, {a, b, c}, {a, b, c}},
      {"a guest appended outside survives a change",
       {a, b},
       {aPlays, b},
       {a, b, c},
       {aPlays, b, c}},
      {"the change stays in the file's place", {a, b}, {aPlays, b}, {c, a, b}, {c, aPlays, b}},
      {"a removal removes only that guest", {a, b}, {b}, {a, b, c}, {b, c}},
      {"a line another program dropped stays dropped",
       {a, b},
       {aPlays, b},
       {aPlays, c},
       {aPlays, c}},
      {"a changed guest missing from the file comes back",
       {a, b},
       {aPlays, b},
       {b, c},
       {b, c, aPlays}},
      {"another program's change to an untouched guest stays",
       {a, b},
       {aPlays, b},
       {a, "Bob;05.03.2026 13:10:00;_;_;_;_;x", d},
       {aPlays, "Bob;05.03.2026 13:10:00;_;_;_;_;x", d}},
      {"the window's change wins over another program's",
       {a, b},
       {aPlays, b},
       {"Ann;x", b},
       {aPlays, b}},
      {"a doubled line of a changed guest is written once",
       {a, a},
       {aPlays},
       {a, b, a},
       {aPlays, b}},
  };
  // The loop's c hides the record string c from here on; the table has already been built with the
  // string.
  for (const Case& c : cases)
    EXPECT_EQ(tracking::mergeRecords(c.base, c.working, c.disk), c.merged) << c.what;
}

}  // namespace
