// The register companion stand-in pellvarn-sim as a real process against the test's data
// root: the log-in hand-off, queries answered through the console's register query with
// the wait window on its real timers, a query left unanswered, and the end command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include "admission/oasis_login.h"
#include "admission/oasis_state.h"
#include "admission/oasis_todo.h"
#include "admission/oasistemp.h"
#include "admission/register_query.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "support/qt_print.h"
#include "support/register_stand_in.h"

namespace {

namespace todo = admission::todo;
using platform::MsgBoxScript;

// Waits, with the event loop running, until `done` or `limitMs`; true when done.
bool waitFor(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

// The modal wait in real time: from the window's load until it unloads itself (at most
// `limitMs`); when it first showed `watch` and when it closed, in ms from the load.
struct RealWait {
  QString watch;
  qint64 seenMs = -1;
  qint64 closedMs = -1;
  // Called with the window once `watch` shows; the window may be unloaded there.
  std::function<void(OASIStemp&)> onSeen;
};

void queueRealWait(RealWait& out, int limitMs) {
  MsgBoxScript::queueModal([&out, limitMs](QWidget* form) {
    QPointer<OASIStemp> wait = qobject_cast<OASIStemp*>(form);
    ASSERT_TRUE(wait);
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QObject::connect(wait, &QObject::destroyed, &loop, [&] {
      out.closedMs = t.elapsed();
      loop.quit();
    });
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
      if (wait && out.seenMs < 0 && wait->Meldung->text() == out.watch) {
        out.seenMs = t.elapsed();
        if (out.onSeen) out.onSeen(*wait);
      }
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    probe.start();
    loop.exec();
  });
}

class RegisterCompanion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(testsupport::registerStandInExecutable()).isExecutable())
        << testsupport::registerStandInExecutable();
    ASSERT_TRUE(platform::makeFolder(DataFolder::Path));
    admission::OASISState = -1;
  }
  void TearDown() override {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(2000);
    }
    forms::unloadAll();
    admission::OASISState = -1;
  }
  // Starts the stand-in on the data root of this test (it finds the file from QUENDAL_ROOT).
  void startStandIn(const QStringList& script) {
    process_.start(testsupport::registerStandInExecutable(), script + QStringList{"--poll", "20"});
    ASSERT_TRUE(process_.waitForStarted(5000));
  }
  void putGuest(const char* name, const char* firstNames, const char* birthDate) {
    cMain& c = cMain::instance();
    c.datarecord[1]->setText(QString::fromUtf8(name));
    c.datarecord[2]->setText(QString::fromUtf8(firstNames));
    c.datarecord[5]->setText(QString::fromUtf8(birthDate));
    c.datarecord[6]->setText(QStringLiteral("Köln"));
  }

  QProcess process_;
};

TEST_F(RegisterCompanion, AnswerZeroAfterThreeSecondsClosesTheWaitOneAndAHalfSecondsLater) {
  startStandIn({"--state", "0", "--delay", "3000", "--res", "{NN}, {VN}, {GEB}, {GORT}: frei"});
  putGuest("Müller", "Jörg", "05.03.1971");
  RealWait wait;
  wait.watch = "----------------------------- Spieler NICHT gesperrt ----------------------------";
  queueRealWait(wait, 8000);

  cMain::instance().RegisterQuery();

  // Pellvarn answers about 3 s after the query; the next look (every 500 ms) takes it, and
  // the window closes 1.5 s later (the timers are the window's own: a few per cent early
  // or late, more on a busy machine).
  EXPECT_GE(wait.seenMs, 2900);
  EXPECT_LE(wait.seenMs, 4200);
  EXPECT_GE(wait.closedMs - wait.seenMs, 1350);
  EXPECT_LE(wait.closedMs - wait.seenMs, 2200);
  EXPECT_EQ(admission::OASISState, 0);
  // The companion answered this guest, as the console now shows it.
  EXPECT_EQ(cMain::instance().Meldung->text(), "Mueller, Joerg, 05.03.1971, Koeln: frei");
  EXPECT_EQ(todo::read(todo::State), "0");
}

TEST_F(RegisterCompanion, AnswerFiveShowsPellvarnsMessageAndLeavesTheQueryImpossible) {
  startStandIn({"--state", "5", "--delay", "0", "--res", "Keine Verbindung zu OASIS"});
  putGuest("Meier", "Jan", "01.01.1980");
  RealWait wait;
  wait.watch = "Keine Verbindung zu OASIS";
  int unloadInterval = 0;
  bool unloadRunning = false;
  // The 5 s unload delay runs on the manual clock elsewhere; here it is cut short.
  wait.onSeen = [&](OASIStemp& w) {
    unloadInterval = w.TimerUnload->interval();
    unloadRunning = w.TimerUnload->isActive();
    w.TimerUnload_Timer();
  };
  queueRealWait(wait, 3000);

  cMain::instance().RegisterQuery();

  EXPECT_GE(wait.seenMs, 0);
  EXPECT_LE(wait.seenMs, 1500);
  EXPECT_TRUE(unloadRunning);
  EXPECT_EQ(unloadInterval, 5000);
  EXPECT_EQ(cMain::instance().Meldung->text(), "Keine Verbindung zu OASIS");
  EXPECT_EQ(admission::OASISState, 5);
}

TEST_F(RegisterCompanion, NeverAnsweringLeavesTheQueryStandingAndTheEndCommandEndsIt) {
  startStandIn({"--delay", "never"});
  putGuest("Meier", "Jan", "01.01.1980");
  admission::writeRegisterQuery(admission::registerQueryData(cMain::instance().recordFields()));
  ASSERT_TRUE(waitFor([&] { return process_.readAllStandardError().contains("query"); }, 2000));
  QThread::msleep(300);
  EXPECT_EQ(todo::read(todo::State), "-");
  EXPECT_EQ(todo::read(todo::RES), "-");

  todo::write(todo::ToDo, "ENDE");
  ASSERT_TRUE(process_.waitForFinished(2000));
  EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process_.exitCode(), 0);
}

// Processes whose executable is the file at `native`.
int runningFrom(const QString& native) {
  const QString wanted = QFileInfo(native).canonicalFilePath();
  int count = 0;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    pid.toInt(&numeric);
    if (numeric && QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == wanted) ++count;
  }
  return count;
}

// The demo's road: the stand-in installed as DataFolder\OASIS\Pellvarn.exe with its script
// beside it, started by the log-in hand-off, answering a query, ended by the end command.
TEST_F(RegisterCompanion, InstalledAsPellvarnItLogsInAnswersAndEnds) {
  const QString installed = platform::mapPath(admission::pellvarnPath());
  ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).absolutePath()));
  ASSERT_TRUE(QFile::copy(testsupport::registerStandInExecutable(), installed));
  iniDateien::SaveINISetting(QFileInfo(installed).absolutePath() + "/pellvarn-sim.ini", "Abfrage",
                             "State", "1");
  iniDateien::SaveINISetting(QFileInfo(installed).absolutePath() + "/pellvarn-sim.ini", "Abfrage",
                             "RES", "{NN} ist gesperrt");
  iniDateien::SaveINISetting(QFileInfo(installed).absolutePath() + "/pellvarn-sim.ini", "Abfrage",
                             "Delay", "0");

  // The log-in's seconds pass on the manual clock, each a few real milliseconds.
  platform::ManualClock clock;
  clock.setSleepHook([](int) { QThread::msleep(20); });
  {
    platform::ClockGuard guard(&clock);
    const admission::RegisterLoginOutcome login = admission::handOffRegisterLogin(
        {"benutzer", "001", "geheim", "Halle-3"}, [](const QString&) {});
    EXPECT_TRUE(login.loggedIn);
    EXPECT_FALSE(login.failed);
  }
  EXPECT_EQ(runningFrom(installed), 1);

  putGuest("Groß", "Jan", "01.01.1980");
  RealWait wait;
  wait.watch = "----------------------------- Spieler GESPERRT ---------------------------";
  queueRealWait(wait, 4000);
  cMain::instance().RegisterQuery();
  EXPECT_GE(wait.seenMs, 0);
  EXPECT_GE(wait.closedMs - wait.seenMs, 1350);
  EXPECT_EQ(admission::OASISState, 1);
  EXPECT_EQ(cMain::instance().Meldung->text(), "Gross ist gesperrt");

  todo::write(todo::ToDo, "ENDE");
  EXPECT_TRUE(waitFor([&] { return runningFrom(installed) == 0; }, 2000));
}

}  // namespace
