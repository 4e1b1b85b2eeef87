// The register companion stand-in pellvarn-sim as a real process against the test's data
// root: the log-in hand-off, queries answered through the console's register query with
// the wait window on its real timers, a query left unanswered, and the end command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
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
#include "platform/process.h"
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

// The modal wait in real time, from before the query is written until the window unloads
// itself (at most `limitMs`). Each look of the window is watched: whether the answer already
// stood in the file as the look began, and what the look showed.
struct RealWait {
  QString watch;
  QElapsedTimer sinceQuery;  // started before the query is written
  qint64 seenMs = -1;        // when the look that showed `watch` had run
  qint64 closedMs = -1;      // when the window went
  int seenLook = -1;         // that look, counted from 1
  // Looks that began with the answer in the file and did not show it.
  int missedLooks = 0;
  QString queryAtFirstLook;  // the command in the file as the first look began
  // The unload delay as the look that showed `watch` left it.
  bool unloadRunning = false;
  int unloadInterval = 0;
  bool lookRunning = true;
  // Called with the window after the look that showed `watch`, once that look is over;
  // the window may be unloaded there.
  std::function<void(OASIStemp&)> onSeen;
};

// Sees each look of the window as it begins, before the window reads the file.
class LookWatch : public QObject {
 public:
  explicit LookWatch(std::function<void()> beginning) : beginning_(std::move(beginning)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Timer) beginning_();
    return false;
  }

 private:
  std::function<void()> beginning_;
};

void queueRealWait(RealWait& out, int limitMs) {
  out.sinceQuery.start();
  MsgBoxScript::queueModal([&out, limitMs](QWidget* form) {
    QPointer<OASIStemp> wait = qobject_cast<OASIStemp*>(form);
    ASSERT_TRUE(wait);
    QEventLoop loop;
    QObject::connect(wait, &QObject::destroyed, &loop, [&] {
      out.closedMs = out.sinceQuery.elapsed();
      loop.quit();
    });
    int looks = 0;
    bool answeredBefore = false;
    LookWatch watch([&] {
      answeredBefore = todo::read(todo::State) != todo::Nothing;
      if (looks == 0) out.queryAtFirstLook = todo::read(todo::ToDo);
    });
    wait->TimerLook->installEventFilter(&watch);
    // Connected after the window's own handler: runs right after each look.
    QObject::connect(wait->TimerLook, &QTimer::timeout, &loop, [&] {
      ++looks;
      const bool shown = wait->Meldung->text() == out.watch;
      if (answeredBefore && !shown) ++out.missedLooks;
      if (!shown || out.seenLook >= 0) return;
      out.seenMs = out.sinceQuery.elapsed();
      out.seenLook = looks;
      out.lookRunning = wait->TimerLook->isActive();
      out.unloadRunning = wait->TimerUnload->isActive();
      out.unloadInterval = wait->TimerUnload->interval();
      if (out.onSeen) QTimer::singleShot(0, wait, [wait, &out] { out.onSeen(*wait); });
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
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
    ASSERT_TRUE(process_.waitForStarted(30000));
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
  queueRealWait(wait, 30000);

  cMain::instance().RegisterQuery();

  // Pellvarn answers 3 s after it took up the query, which stood in the file before the
  // first look; the first look (every 500 ms) that begins with the answer in the file takes
  // it, the looks end there, and the window closes on its 1.5 s unload delay (the timers
  // are the window's own: a few per cent early, or late on a busy machine).
  EXPECT_EQ(wait.queryAtFirstLook, "Abfrage");
  ASSERT_GT(wait.seenLook, 0);
  EXPECT_EQ(wait.missedLooks, 0);
  EXPECT_GE(wait.seenMs, 2900);
  EXPECT_FALSE(wait.lookRunning);
  EXPECT_TRUE(wait.unloadRunning);
  EXPECT_EQ(wait.unloadInterval, 1500);
  ASSERT_GE(wait.closedMs, 0);
  EXPECT_GE(wait.closedMs - wait.seenMs, 1350);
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
  // The 5 s unload delay runs on the manual clock elsewhere; here it is cut short.
  wait.onSeen = [](OASIStemp& w) { w.TimerUnload_Timer(); };
  queueRealWait(wait, 30000);

  cMain::instance().RegisterQuery();

  // The first look that begins with the answer in the file shows Pellvarn's message.
  ASSERT_GT(wait.seenLook, 0);
  EXPECT_EQ(wait.missedLooks, 0);
  EXPECT_FALSE(wait.lookRunning);
  EXPECT_TRUE(wait.unloadRunning);
  EXPECT_EQ(wait.unloadInterval, 5000);
  EXPECT_EQ(cMain::instance().Meldung->text(), "Keine Verbindung zu OASIS");
  EXPECT_EQ(admission::OASISState, 5);
}

TEST_F(RegisterCompanion, NeverAnsweringLeavesTheQueryStandingAndTheEndCommandEndsIt) {
  startStandIn({"--delay", "never"});
  putGuest("Meier", "Jan", "01.01.1980");
  admission::writeRegisterQuery(admission::registerQueryData(cMain::instance().recordFields()));
  QByteArray said;
  ASSERT_TRUE(waitFor(
      [&] {
        said += process_.readAllStandardError();
        return said.contains("query");
      },
      30000));

  // Ended with the query standing: all the stand-in ever wrote is in the file once it has
  // ended, and the query is unanswered still.
  todo::write(todo::ToDo, "ENDE");
  ASSERT_TRUE(process_.waitForFinished(30000));
  EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process_.exitCode(), 0);
  said += process_.readAllStandardError();
  EXPECT_FALSE(said.contains("answered")) << said.constData();
  EXPECT_EQ(todo::read(todo::State), "-");
  EXPECT_EQ(todo::read(todo::RES), "-");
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

  // The log-in's seconds pass on the manual clock; once Pellvarn has been started, the
  // next of them lasts until its "RUN" stands in the file (a sleep, as the real one: no
  // event is handled meanwhile).
  platform::ManualClock clock;
  bool waitedForRun = false;
  clock.setSleepHook([&waitedForRun](int) {
    if (waitedForRun || platform::ProcessRecorder::starts().isEmpty()) return;
    waitedForRun = true;
    const QDeadlineTimer deadline(30000);
    while (todo::read(todo::RES) != todo::LoggedIn && !deadline.hasExpired()) QThread::msleep(10);
  });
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
  queueRealWait(wait, 30000);
  cMain::instance().RegisterQuery();
  ASSERT_GT(wait.seenLook, 0);
  EXPECT_EQ(wait.missedLooks, 0);
  EXPECT_EQ(wait.unloadInterval, 1500);
  ASSERT_GE(wait.closedMs, 0);
  EXPECT_GE(wait.closedMs - wait.seenMs, 1350);
  EXPECT_EQ(admission::OASISState, 1);
  EXPECT_EQ(cMain::instance().Meldung->text(), "Gross ist gesperrt");

  todo::write(todo::ToDo, "ENDE");
  EXPECT_TRUE(waitFor([&] { return runningFrom(installed) == 0; }, 30000));
}

// The stand-in keeps one instance, as the register companion does: the start that the
// client's next log-in makes while one runs ends at once, and the running one goes on
// answering.
TEST_F(RegisterCompanion, InstalledAsPellvarnItKeepsOneInstance) {
  const QString installed = platform::mapPath(admission::pellvarnPath());
  ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).absolutePath()));
  ASSERT_TRUE(QFile::copy(testsupport::registerStandInExecutable(), installed));
  const auto loggedIn = [] {
    todo::write(todo::ToDo, todo::LogIn);
    todo::write(todo::RES, todo::Nothing);
    return waitFor([] { return todo::read(todo::RES) == todo::LoggedIn; }, 30000);
  };

  const qint64 first = platform::startWatchedProgram(admission::pellvarnPath());
  ASSERT_GT(first, 0);
  ASSERT_TRUE(loggedIn());
  for (int start = 2; start <= 3; ++start) {
    SCOPED_TRACE(start);
    const qint64 next = platform::startWatchedProgram(admission::pellvarnPath());
    ASSERT_GT(next, 0);
    EXPECT_TRUE(waitFor([next] { return !platform::programRunning(next); }, 30000));
    EXPECT_TRUE(platform::programRunning(first));
    EXPECT_EQ(runningFrom(installed), 1);
    EXPECT_TRUE(loggedIn());
  }

  todo::write(todo::ToDo, todo::End);
  EXPECT_TRUE(waitFor([&] { return runningFrom(installed) == 0; }, 30000));
  // Once it has ended, the next start runs again and takes the log-in standing in the file.
  todo::write(todo::ToDo, todo::LogIn);
  todo::write(todo::RES, todo::Nothing);
  const qint64 again = platform::startWatchedProgram(admission::pellvarnPath());
  ASSERT_GT(again, 0);
  EXPECT_TRUE(waitFor([] { return todo::read(todo::RES) == todo::LoggedIn; }, 30000));
  EXPECT_TRUE(platform::programRunning(again));
  todo::write(todo::ToDo, todo::End);
  EXPECT_TRUE(waitFor([&] { return runningFrom(installed) == 0; }, 30000));
}

}  // namespace
