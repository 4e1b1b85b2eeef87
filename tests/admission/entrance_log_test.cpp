// The entrance log under faults of the station's disk and of the run: the station's own
// log gets every line whole on a line of its own or tells staff it cannot, and the lines
// the central server does not have yet outlive the end of the run (a kill included), reach
// it at the next start and stand there once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <functional>
#include <iostream>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "admission/oasis_state.h"
#include "admission/outcome_rules.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"
#include "support/data_root.h"
#include "support/entrance_log.h"
#include "support/full_disk.h"

using iniDateien::SaveINISetting;

namespace {

const QString LogName = QStringLiteral("2026_1_10002.ini");
const QString WriteLog = QStringLiteral("DATA/kunde7/writelog.cgi");
const QString ServerLog = QStringLiteral("DATA/kunde7/log/2026_1_10002.ini");

TEST(OwedLogFile, RowsAsWrittenAndWhatIsLeftOut) {
  const QDateTime at(QDate(2026, 1, 15), QTime(9, 5, 30));
  const QList<admission::OwedLogLine> lines = {
      {"2026_1_10002.ini", "MExy01021980_15.01.2026_09:05:30_1_10003", at},
      {"2026_1_10002.ini", "SCxy01021980_15.01.2026_09:05:31_0_10002", {}},
  };
  const QByteArray text = admission::owedLogText(lines);
  EXPECT_EQ(text,
            "15.01.2026 09:05:30;2026_1_10002.ini;MExy01021980_15.01.2026_09:05:30_1_10003\r\n"
            "-;2026_1_10002.ini;SCxy01021980_15.01.2026_09:05:31_0_10002\r\n");
  EXPECT_EQ(admission::parseOwedLog(text), lines);
  // Rows that are not whole are left out, the others kept in order.
  const struct {
    const char* row;
    bool kept;
  } rows[] = {
      {"-;2026_1_10002.ini;A_15.01.2026_09:05:30_1_10003\r\n", true},
      {"-;2026_1_10002.ini;A_15.01.2026_09:05:30_1_10003\n", true},
      {"-;2026_1_10002.ini;a;b;c\r\n", true},                       // the line keeps its ";"
      {"gestern;2026_1_10002.ini;A_1\r\n", false},                  // no date as sent mark
      {"-;../../cl.ini;A_1\r\n", false},                            // no monthly log name
      {"-;2026_1_10002.ini;\r\n", false},                           // no line
      {"-;2026_1_10002.ini;A\tB\r\n", false},                       // a control character
      {"-;2026_1_10002.ini\r\n", false},                            // no line field
      {"\r\n", false},                                              // blank
      {"-;2026_1_10002.ini;A_15.01.2026_09:05:30_1_10003", false},  // cut: no line end
  };
  for (const auto& row : rows)
    EXPECT_EQ(admission::parseOwedLog(row.row).size(), row.kept ? 1 : 0) << row.row;

  // The server's log: holds the line, does not, or tells nothing (no log at all).
  const QString line = "MExy01021980_15.01.2026_09:05:30_1_10003";
  const QByteArray log = "AAxy01021980_15.01.2026_09:00:00_0_10002\r\n" + line.toLatin1() + "\r\n";
  EXPECT_EQ(admission::logHoldsLine(log, line), true);
  EXPECT_EQ(admission::logHoldsLine(log, line + "3"), false);
  EXPECT_EQ(admission::logHoldsLine("AAxy01021980_15.01.2026_09:00:00_0_10002", line), false);
  for (const char* nothing : {"", "\r\n"})
    EXPECT_EQ(admission::logHoldsLine(nothing, line), std::nullopt) << nothing;
  for (const char* other :
       {"OK\r\n", "ERROR unknown login ID", "12345678901", "<html><body>404</body></html>"})
    EXPECT_EQ(admission::logHoldsLine(log + other, line), std::nullopt) << other;
}

// The console as the start leaves it, talking to the server on `port`.
void console(int port) {
  SaveINISetting(startup::clIni(), "start", "Server", QStringLiteral("127.0.0.1:%1").arg(port));
  start::instance().quendalverz = "kunde7";
  cMain& c = cMain::instance();
  c.flic = "10002";
  c.Inputhelper->setText("I");
  c.RecordTimeoutMs = 2000;
  Settings::instance().abj->setCurrentIndex(0);
}

// An admission through the check button, as staff give it.
// The key is made from the family name unless given.
void admit(const QString& family, const QString& status = "01.01.2020 10:00:00;10003;0",
           const QString& key = QString()) {
  cMain& c = cMain::instance();
  c.clearfields();
  c.datarecord[0]->setText(key.isEmpty() ? family.left(2).toUpper() + "xy01021980" : key);
  c.datarecord[1]->setText(family);
  c.datarecord[2]->setText("Anna");
  c.datarecord[5]->setText("01.02.1980");
  c.datarecord[15]->setText(status);
  c.last->clear();
  c.show();
  c.CheckIt->show();
  ASSERT_TRUE(c.CheckIt->isVisible());
  QTest::mouseClick(c.CheckIt, Qt::LeftButton);
}

// The console of branch 10002 of customer "kunde7" on the loopback server, its clock on
// 15.01.2026.
class EntranceLog : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    ASSERT_TRUE(sim::addCustomer(serverDir(), {"hall7", "kunde7", "Halle", "Kunde", {}}));
    console(server().port());
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    admission::OASISState = -1;
    CentralServerFixture::TearDown();
  }

  static QString logPath() { return QString(DataFolder::Log) + LogName; }
  static QByteArray localLog() { return platform::readFileBytes(logPath()).value_or(""); }
  static QStringList lines(const QByteArray& bytes) {
    return QString::fromLatin1(bytes).split("\r\n", Qt::SkipEmptyParts);
  }
  QStringList serverLog() { return lines(server().readFile(ServerLog).value_or("")); }

  // Waits until the console has no line left for the server and the server is through.
  void logSettled() { ASSERT_TRUE(testsupport::entranceLogSettled(server())); }

  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 5, 30))};
};

TEST_F(EntranceLog, APartLineACrashLeftIsNotGluedToTheNext) {
  const QByteArray whole = "AAxy01021980_15.01.2026_08:00:00_1_10003\r\n";
  const QByteArray part = "BBxy01021980_15.01.20";
  testsupport::putFile(logPath(), whole + part);
  admit("Meier");
  const QString line = "MExy01021980_15.01.2026_09:05:30_1_10003";
  EXPECT_EQ(localLog(), whole + part + "\r\n" + line.toLatin1() + "\r\n");
  logSettled();
  EXPECT_EQ(serverLog(), QStringList{line});
  EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
}

TEST_F(EntranceLog, OnlyOKTellsTheLineArrived) {
  // An error page, an empty body or garbled text: the server did not take the line, and it
  // goes again. Without any reply it may have been carried out: it is looked up first. In
  // every case the server ends with the station's lines, once each, in their order.
  const struct {
    const char* what;
    sim::Failure failure;
  } cases[] = {
      {"error page 500", sim::Failure::htmlErrorUpper()},
      {"error page 503", sim::Failure::htmlErrorLower()},
      {"empty body", sim::Failure::empty()},
      {"garbled text", sim::Failure::replyWith("\x13OK#\xff")},
      {"OK with a line break", sim::Failure::replyWith("OK\r\n")},
      {"cut, carried out late", sim::Failure::timeoutLate()},
      {"refused", sim::Failure::refuse()},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    QFile::remove(serverDir() + "/" + ServerLog);
    QFile::remove(platform::mapPath(logPath()));
    server().failNext(WriteLog, k.failure);
    admit("Meier");
    admit("Schulz");
    logSettled();
    ASSERT_EQ(lines(localLog()).size(), 2);
    EXPECT_EQ(serverLog(), lines(localLog()));
    EXPECT_FALSE(platform::pathExists(cMain::owedLogFile()));
  }
}

TEST_F(EntranceLog, AStatusWithoutOwningBranchGivesAnEmptyLine) {
  // Fewer than two elements in the status: the line cannot be built. The station's log gets
  // an empty line, the request carries nothing after "---", and nothing is owed for it.
  for (const QString& status : {QString(), QStringLiteral("01.01.2020 10:00:00")}) {
    SCOPED_TRACE(status.toStdString());
    QFile::remove(platform::mapPath(logPath()));
    server().clearRequests();
    admit("Meier", status);
    logSettled();
    EXPECT_EQ(localLog(), "\r\n");
    ASSERT_EQ(server().requestPaths(), QStringList{WriteLog});
    EXPECT_EQ(server().requests().at(0).rawQuery, (LogName + "---").toLatin1());
    EXPECT_TRUE(serverLog().isEmpty());
    EXPECT_FALSE(platform::pathExists(cMain::owedLogFile()));
  }
}

// A tmpfs of 64 KiB over the station's log folder, filled but for the room the log
// file's last page leaves; unmounted at the end.
std::unique_ptr<testsupport::FullDisk> fullLogFolder(const QByteArray& logBytes) {
  testsupport::putFile(QString(DataFolder::Log) + LogName, logBytes);
  auto disk = std::make_unique<testsupport::FullDisk>(QString(DataFolder::Log));
  if (disk->mounted()) disk->fill();
  return disk;
}

TEST_F(EntranceLog, ALogThatCannotBeWrittenIsSaidOnceAndKeepsNoPartLine) {
  // A folder in the log file's place, and a full disk (a tmpfs that takes 22 more bytes of
  // the line). The admission stands, staff read which log cannot be written (once, not at
  // every admission), the server still gets the line, and the station's log holds no part
  // of it: when the disk has room again, the next line stands whole on a line of its own.
  const QByteArray before = QByteArray(4072, 'A') + "\r\n";  // 22 bytes left in its page
  for (const bool fullDisk : {false, true}) {
    SCOPED_TRACE(fullDisk ? "full disk" : "folder in the file's place");
    platform::MsgBoxScript::clear();
    QFile::remove(serverDir() + "/" + ServerLog);
    std::unique_ptr<testsupport::FullDisk> full;
    if (fullDisk) {
      QDir(platform::mapPath(logPath())).removeRecursively();
      full = fullLogFolder(before);
      if (!full->mounted()) {
        std::cout << "no tmpfs can be mounted here: the full disk is not tried" << std::endl;
        continue;
      }
    } else {
      QFile::remove(platform::mapPath(logPath()));
      ASSERT_TRUE(QDir().mkpath(platform::mapPath(logPath())));
    }
    admit("Meier");
    cMain& c = cMain::instance();
    EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0x00, 0xC0, 0x00));
    ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
    const platform::ShownMsgBox box = platform::MsgBoxScript::last();
    EXPECT_EQ(box.title, "QUENDAL - Fehler");
    EXPECT_TRUE(box.text.contains(logPath())) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("kann nicht geschrieben werden")) << box.text.toStdString();
    admit("Schulz");
    EXPECT_EQ(platform::MsgBoxScript::shown().size(), 1);  // said once
    logSettled();
    EXPECT_EQ(serverLog(), QStringList({"MExy01021980_15.01.2026_09:05:30_1_10003",
                                        "SCxy01021980_15.01.2026_09:05:30_1_10003"}));
    if (fullDisk) {
      EXPECT_EQ(localLog(), before);  // nothing of either line
      full->makeRoom();
    } else {
      QDir(platform::mapPath(logPath())).removeRecursively();
    }
    admit("Weber");
    const QByteArray weber = "WExy01021980_15.01.2026_09:05:30_1_10003\r\n";
    EXPECT_EQ(localLog(), (fullDisk ? before : QByteArray()) + weber);
    EXPECT_EQ(platform::MsgBoxScript::shown().size(), 1);
    logSettled();
    full.reset();
  }
}

TEST_F(EntranceLog, OwedLinesThatCannotBeWrittenDownAreSaidOnce) {
  // logpending.ini cannot be written: the admissions stand, staff read once that the owed
  // lines cannot be kept, and the lines still reach the server. Once the place is free
  // again, the next write succeeds and nothing is left behind.
  const QString owed = platform::mapPath(cMain::owedLogFile());
  std::unique_ptr<testsupport::FullDisk> data, log;
  const struct {
    const char* what;
    std::function<bool()> block;
    std::function<void()> free;
  } cases[] = {
      {"a folder in the file's place", [&] { return QDir().mkpath(owed); },
       [&] { ASSERT_TRUE(QDir(owed).removeRecursively()); }},
      // The file is made, its bytes do not go in; the entrance log has a disk with room.
      {"a full disk to the last byte",
       [&] {
         data = std::make_unique<testsupport::FullDisk>(QString(DataFolder::Path));
         log =
             std::make_unique<testsupport::FullDisk>(QString(DataFolder::Log), std::nullopt, "1m");
         return data->mounted() && log->mounted() && data->fill();
       },
       [&] { data->makeRoom(); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    platform::MsgBoxScript::clear();
    const qsizetype linesBefore = lines(localLog()).size();
    if (!k.block()) {
      std::cout << k.what << ": cannot be made here" << std::endl;
      continue;
    }
    const auto unmount = qScopeGuard([&] { log.reset(), data.reset(); });
    admit("Meier");
    ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
    const platform::ShownMsgBox box = platform::MsgBoxScript::last();
    EXPECT_EQ(box.title, "QUENDAL - Fehler");
    EXPECT_TRUE(box.text.contains(cMain::owedLogFile())) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("kann nicht geschrieben werden")) << box.text.toStdString();
    admit("Schulz");
    logSettled();
    EXPECT_EQ(platform::MsgBoxScript::shown().size(), 1);  // said once
    EXPECT_EQ(serverLog(), lines(localLog()));
    k.free();
    admit("Weber");
    logSettled();
    EXPECT_EQ(serverLog(), lines(localLog()));
    EXPECT_EQ(lines(localLog()).size(), linesBefore + 3);
    EXPECT_FALSE(platform::pathExists(cMain::owedLogFile()));
    EXPECT_EQ(platform::MsgBoxScript::shown().size(), 1);
  }
}

TEST_F(EntranceLog, OwedLinesOutliveTheEndOfTheRun) {
  // Five admissions while the server holds the first line's request past the time-out; the
  // run ends before the next four went out. The next run sends them, and looks the first
  // one up in the server's log once its late window is over: a line carried out late is
  // not sent again, one that never arrived is. The server ends with the five lines of the
  // station's log, each once, in their order.
  const struct {
    const char* name;
    sim::Failure failure;
  } fates[] = {
      {"carried out late, before the next run looks", sim::Failure::holdLate()},
      {"never carried out", sim::Failure::refuse()},
  };
  const QStringList families = {"Meier", "Schulz", "Weber", "Fischer", "Wagner"};
  for (const auto& fate : fates) {
    SCOPED_TRACE(fate.name);
    QFile::remove(serverDir() + "/" + ServerLog);
    QFile::remove(platform::mapPath(logPath()));
    server().clearRequests();
    server().failNext(WriteLog, fate.failure);
    console(server().port());
    cMain::instance().LateWindowMs = 60000;
    for (const QString& family : families) admit(family);
    cMain& c = cMain::instance();
    // The first line went out and got no reply (the console's time-out); the others wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.EntranceLogTimer->isActive(); }, 30000));
    EXPECT_EQ(server().requestPaths(), QStringList{WriteLog});
    const QStringList local = lines(localLog());
    ASSERT_EQ(local.size(), 5);
    forms::unloadAll();

    // The next run, 20 s later: 40 s of the first line's window are left.
    clock_.advance(20000);
    console(server().port());
    cMain& next = cMain::instance();
    next.RestoreOwedEntranceLog();
    ASSERT_TRUE(next.EntranceLogTimer->isActive());
    EXPECT_EQ(next.EntranceLogTimer->interval(), 40000);
    EXPECT_EQ(next.entranceLogsWaiting(), 5);
    logSettled();
    EXPECT_EQ(serverLog(), local);
    EXPECT_FALSE(platform::pathExists(cMain::owedLogFile()));
    forms::unloadAll();
  }
}

TEST_F(EntranceLog, ALineTheServerCarriesOutLateIsLookedForNotSentAgain) {
  // The server holds the log request past the console's time-out and carries it out only
  // after as many more requests as a late request may take to land. Meanwhile the console
  // looks into the server's log window after window, finds the line missing each time, and
  // sends nothing: a line sent again after a look would stand twice once the held request
  // lands. The look after the landing finds it, and the server holds it once.
  const QString look = QStringLiteral("DATA/kunde7/log/") + LogName;
  const QString earlier = "AAxy01021980_15.01.2026_08:00:00_1_10003";
  const struct {
    const char* what;
    QByteArray logBefore;  // empty: the server has no log of the month yet
  } cases[] = {
      {"no log of the month on the server yet", {}},
      {"a log of the month without the line", earlier.toLatin1() + "\r\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    QFile::remove(serverDir() + "/" + ServerLog);
    QFile::remove(platform::mapPath(logPath()));
    if (!k.logBefore.isEmpty()) ASSERT_TRUE(server().writeFile(ServerLog, k.logBefore));
    server().clearRequests();
    server().failNext(WriteLog, sim::Failure::holdLate(cMain::SettleLooks));
    cMain& c = cMain::instance();
    admit("Meier");
    const QStringList local = lines(localLog());
    ASSERT_EQ(local.size(), 1);
    // Each window over at once: the console looks, and looks again after each miss.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (c.EntranceLogTimer->isActive()) c.EntranceLogTimer_Timer();
          return c.entranceLogsWaiting() == 0;
        },
        120000));
    QStringList looks;
    for (int i = 0; i <= cMain::SettleLooks; ++i) looks << look;
    EXPECT_EQ(server().requestPaths(), QStringList{WriteLog} + looks);
    EXPECT_EQ(server().lateCount(), 0);  // the held request has landed
    EXPECT_EQ(serverLog(), (k.logBefore.isEmpty() ? QStringList() : QStringList{earlier}) + local);
    EXPECT_FALSE(platform::pathExists(cMain::owedLogFile()));
  }
}

// The lines the owed file holds, as a station reads it at its start.
qsizetype owedOnDisk() {
  return admission::parseOwedLog(platform::readFileBytes(cMain::owedLogFile()).value_or("")).size();
}

// The file's identity on the disk: a file written anew (into a new file that takes its
// place) has another.
ino_t fileIdentity(const QString& systemPath) {
  struct stat info {};
  return ::stat(QFile::encodeName(platform::mapPath(systemPath)).constData(), &info) == 0
             ? info.st_ino
             : 0;
}

TEST_F(EntranceLog, AnOwedLineIsAddedToTheFileWhichIsNotWrittenAnew) {
  // With the server down, each check adds its line to logpending.ini: the file stays the
  // same file and keeps every byte it had, the new row after them. Once the server is back
  // it gets every line once, in order.
  const int port = server().port();
  server().stop();
  cMain::instance().LateWindowMs = 3600000;  // the window's tick is given below
  admit("Meier");
  const ino_t identity = fileIdentity(cMain::owedLogFile());
  ASSERT_NE(identity, ino_t(0));
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const QByteArray before = platform::readFileBytes(cMain::owedLogFile()).value_or("");
    clock_.advance(1000);
    admit(QStringLiteral("Gast%1").arg(i), "01.01.2020 10:00:00;10003;0",
          QStringLiteral("GAxy%1").arg(i, 8, 10, QLatin1Char('0')));
    const QByteArray after = platform::readFileBytes(cMain::owedLogFile()).value_or("");
    EXPECT_GT(after.size(), before.size());
    EXPECT_TRUE(after.startsWith(before));
    ASSERT_EQ(fileIdentity(cMain::owedLogFile()), identity);
  }
  EXPECT_EQ(owedOnDisk(), 41);
  ASSERT_TRUE(server().start(port));
  logSettled();
  EXPECT_EQ(serverLog(), lines(localLog()));
  EXPECT_EQ(serverLog().size(), 41);
  EXPECT_FALSE(platform::pathExists(cMain::owedLogFile()));
}

TEST_F(EntranceLog, AnOutageOfMoreThanFiveThousandChecksLosesNoLine) {
  // The server is down while 5,010 guests are checked at the counter, every 50th of them
  // refused. Every line stays owed, on the disk as well, and staff are told nothing, since
  // nothing is lost. The run ends; the next one starts with the server back and ends too
  // amid sending the lines; the run after it sends the rest. The server ends with the
  // station's 5,010 lines, each once, in their order.
  const int port = server().port();
  server().stop();
  cMain::instance().LateWindowMs = 3600000;  // the window's tick is given below
  const int checks = 5010;
  for (int i = 0; i < checks; ++i) {
    clock_.advance(1000);
    admit(QStringLiteral("Gast%1").arg(i, 5, 10, QLatin1Char('0')),
          i % 50 == 49 ? "01.01.2020 10:00:00;10002;1;31.12.2026" : "01.01.2020 10:00:00;10003;0",
          QStringLiteral("GAxy%1").arg(i, 8, 10, QLatin1Char('0')));
  }
  const QStringList local = lines(localLog());
  ASSERT_EQ(local.size(), checks);
  EXPECT_EQ(local.filter("_0_10002").size(), checks / 50);
  ASSERT_EQ(owedOnDisk(), checks);
  EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
  forms::unloadAll();

  ASSERT_TRUE(server().start(port));
  console(port);
  cMain::instance().LateWindowMs = 3600000;
  cMain::instance().RestoreOwedEntranceLog();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        cMain& c = cMain::instance();
        if (c.EntranceLogTimer->isActive()) c.EntranceLogTimer_Timer();
        return lines(server().peekFile(ServerLog).value_or("")).size() >= 2000;
      },
      120000));
  forms::unloadAll();
  EXPECT_LT(owedOnDisk(), checks - 1000);

  console(port);
  cMain::instance().RestoreOwedEntranceLog();
  ASSERT_TRUE(testsupport::entranceLogSettled(server(), 120000));
  EXPECT_EQ(serverLog(), local);
  EXPECT_FALSE(platform::pathExists(cMain::owedLogFile()));
  EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
}

// Run in a child process by the test below: a console on the server of
// QUENDAL_TEST_SERVER_PORT in the root QUENDAL_TEST_CRASH_ROOT admits five guests, says
// "admitted" and waits until it is killed.
TEST(EntranceLogCrashChild, DISABLED_AdmitUntilKilled) {
  const QByteArray root = qgetenv("QUENDAL_TEST_CRASH_ROOT");
  if (root.isEmpty()) GTEST_SKIP();
  qputenv("QUENDAL_ROOT", root);
  platform::ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 5, 30)));
  platform::ClockGuard guard(&clock);
  console(qEnvironmentVariableIntValue("QUENDAL_TEST_SERVER_PORT"));
  cMain::instance().RecordTimeoutMs = 600000;  // the held request is still on its way at the kill
  for (const char* family : {"Meier", "Schulz", "Weber", "Fischer", "Wagner"}) admit(family);
  std::cout << "admitted" << std::endl;
  for (;;) QTest::qWait(1000);
}

TEST_F(EntranceLog, OwedLinesOutliveAKill) {
  // The station is killed (kill -9) while the server holds its first log request, with
  // four more lines waiting behind it; the held request is carried out once the next run
  // talks to the server. The next run looks the first line up after its window and finds
  // it, sends the four others, and the server holds the station's five lines once each.
  server().failNext(WriteLog, sim::Failure::holdLate());
  forms::unloadAll();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUENDAL_TEST_CRASH_ROOT", platform::rootFolder());
  env.insert("QUENDAL_TEST_SERVER_PORT", QString::number(server().port()));
  env.insert("TMPDIR", platform::rootFolder());
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=EntranceLogCrashChild.DISABLED_AdmitUntilKilled"});
  const QDeadlineTimer deadline(60000);
  bool admitted = false;
  while (!admitted && !deadline.hasExpired() && child.state() != QProcess::NotRunning) {
    if (!child.canReadLine()) child.waitForReadyRead(100);
    while (!admitted && child.canReadLine()) admitted = child.readLine().trimmed() == "admitted";
  }
  ASSERT_TRUE(admitted) << child.readAllStandardError().toStdString();
  // The first request is held by the server: the child is between request and landing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server().lateCount() == 1; }, 30000));
  child.kill();
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(server().requestPaths(), QStringList{WriteLog});
  const QStringList local = lines(localLog());
  ASSERT_EQ(local.size(), 5);

  // The next run, two minutes on: the first line's window is over.
  clock_.advance(120000);
  console(server().port());
  cMain::instance().RestoreOwedEntranceLog();
  logSettled();
  EXPECT_EQ(serverLog(), local);
  EXPECT_EQ(server().requestPaths().count(WriteLog), 5);
  EXPECT_FALSE(platform::pathExists(cMain::owedLogFile()));
}

TEST_F(EntranceLog, AnAdmissionIsOwedToTheServerBeforeItStandsInTheStationsLog) {
  // A station killed between its two writes of an admission (the line owed to the server,
  // the line in its own log) must not leave a line in its own log that nobody owes the
  // server: the owed line is written first. The writes are seen in the order they were
  // made, from the folders' change events.
  QDir().mkpath(platform::mapPath(QString(DataFolder::Log)));
  const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(events, 0);
  const QString owedFolder = QFileInfo(platform::mapPath(cMain::owedLogFile())).path();
  for (const QString& folder : {owedFolder, platform::mapPath(QString(DataFolder::Log))})
    ASSERT_GE(::inotify_add_watch(events, QFile::encodeName(folder).constData(),
                                  IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE),
              0);
  server().failNext(WriteLog, sim::Failure::refuse());  // the line stays owed a while
  admit("Meier");
  QStringList written;  // the files as their writes were made
  alignas(inotify_event) char buffer[16384];
  for (ssize_t got; (got = ::read(events, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      const QString name = event->len ? QString::fromLocal8Bit(event->name) : QString();
      if ((name == LogName || name == "logpending.ini") && !written.contains(name)) written << name;
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(events);
  EXPECT_EQ(written, (QStringList{"logpending.ini", LogName}));
  logSettled();
  EXPECT_EQ(serverLog(), lines(localLog()));
}

}  // namespace
