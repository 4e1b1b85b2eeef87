// The register log-in hand-off with a stub Pellvarn: the test plays the companion from the
// manual clock's sleep hook, so the ten-minute wait takes no time.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "admission/oasis_login.h"
#include "guest/field_scramble.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "startup/branch_settings.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"
#include "support/data_root.h"
#include "support/qt_print.h"

namespace {

using admission::RegisterLoginText::ConfirmCertificate;
using admission::RegisterLoginText::Unreachable;
using testsupport::putFile;

QString todo(const char* section, const char* key) {
  return iniDateien::GetINISetting(admission::oasisToDoFile(), section, key, "<none>");
}

// The stub answers through the same file that the hand-off polls; there is no other channel
// between the two.
void todoSet(const char* section, const char* key, const QString& value) {
  iniDateien::SaveINISetting(admission::oasisToDoFile(), section, key, value);
}

// The stub companion: started through the process layer; it answers through the file when
// the clock reaches its poll.
class StubPellvarn {
 public:
  // The hook keeps a pointer to this stub and clock_ is a reference. The tests therefore declare
  // the clock first and the stub after it, in the same scope, so that neither is used after its
  // end.
  explicit StubPellvarn(platform::ManualClock& clock) : clock_(clock) {
    putFile(admission::pellvarnPath(), "#!/bin/sh\nexit 0\n");
    clock_.setSleepHook([this](int) { tick(); });
  }
  // Answer "RUN" at that poll of the wait (1 to 600); 0: never.
  int runAtPoll = 0;
  // Answer State "ERROR" with this message after the first poll instead.
  QString error;
  // The log-in values as Pellvarn read them when it answered.
  QStringList seen;

 private:
  // Runs on each sleep of the clock, whatever its length. Sleeps before the companion's start are
  // not counted, so the second that passes before the start does not shift the poll number.
  void tick() {
    if (!started()) return;
    ++sleepsSinceStart_;
    // After the start: one sleep before the first poll, then one per poll.
    const int poll = sleepsSinceStart_ - 1;
    // For runAtPoll = 3 the answer comes on the fourth sleep after the start: the first gives poll
    // 0, the next three give polls 1 to 3. answered_ keeps it to a single answer.
    if (!answered_ && runAtPoll > 0 && poll == runAtPoll) answer("RUN");
    // The message goes to RES, where "RUN" would stand on success, and State is what marks it as
    // an error.
    if (!answered_ && !error.isEmpty() && poll == 1) {
      seen = {todo("LOG", "B"), todo("LOG", "BN"), todo("LOG", "P"), todo("LOG", "S")};
      todoSet("STATUS", "RES", error);
      todoSet("SYS", "State", "ERROR");
      answered_ = true;
    }
  }
  // The values have to be read before the answer is written, because the hand-off overwrites them
  // with "-" once its wait is over.
  void answer(const QString& res) {
    seen = {todo("LOG", "B"), todo("LOG", "BN"), todo("LOG", "P"), todo("LOG", "S"),
            todo("SYS", "ToDo")};
    todoSet("STATUS", "RES", res);
    answered_ = true;
  }
  // A recorded start counts only if it succeeded and its path is the companion's, so other
  // programs started by the settings load do not set the poll count going.
  bool started() const {
    for (const platform::ProgramStart& s : platform::ProcessRecorder::starts())
      if (s.systemPath == admission::pellvarnPath() && s.started) return true;
    return false;
  }
  platform::ManualClock& clock_;
  int sleepsSinceStart_ = 0;
  bool answered_ = false;
};

// The order is user, user number, password and site, which the hand-off writes to the keys B, BN,
// P and S. The leading zeros and the "#" have to arrive unchanged.
const admission::RegisterCredentials Credentials{"benutzer", "007", "geheim#1", "Halle-3"};

// One run of the hand-off: its result, and the status texts in the order they were shown.
struct HandOff {
  admission::RegisterLoginOutcome outcome;
  QStringList statuses;
};

// The callback writes into the local run, which works because the hand-off calls it before it
// returns.
HandOff handOff() {
  HandOff run;
  run.outcome = admission::handOffRegisterLogin(Credentials,
                                                [&](const QString& text) { run.statuses << text; });
  return run;
}

// User, number and password are overwritten with "-" rather than removed, and so is the test mode
// F. The site stays readable.
void expectCredentialsWiped() {
  EXPECT_EQ(todo("LOG", "B"), "-");
  EXPECT_EQ(todo("LOG", "BN"), "-");
  EXPECT_EQ(todo("LOG", "P"), "-");
  EXPECT_EQ(todo("LOG", "S"), "Halle-3");
  EXPECT_EQ(todo("LOG", "F"), "-");
}

TEST(RegisterLogin, PellvarnAnsweringRunCompletesTheLogIn) {
  // The clock has to be in place before the hand-off starts, since the hand-off sleeps through it.
  // With the real clock the wait would take real seconds and the stub would never get its ticks.
  platform::ManualClock clock;
  platform::ClockGuard guard(&clock);
  StubPellvarn pellvarn(clock);
  pellvarn.runAtPoll = 3;

  const HandOff run = handOff();

  EXPECT_TRUE(run.outcome.loggedIn);
  EXPECT_EQ(run.outcome.polls, 3);
  EXPECT_EQ(run.statuses, QStringList({ConfirmCertificate, "RUN", ""}));
  // Pellvarn saw the plain values and the request while it logged in ...
  EXPECT_EQ(pellvarn.seen, QStringList({"benutzer", "007", "geheim#1", "Halle-3", "RUN"}));
  // ... and afterwards they are gone from the file.
  expectCredentialsWiped();
  // 1 s before and after the start, three polls, one second after.
  EXPECT_EQ(clock.totalSleptMs(), 1000 + 1000 + 3 * 1000 + 1000);
  // This has to be an ASSERT, as the next line takes the first element.
  ASSERT_EQ(platform::ProcessRecorder::starts().size(), 1);
  EXPECT_EQ(platform::ProcessRecorder::starts()[0].style, platform::WindowStyle::Normal);
}

// 600 polls of one second make the ten minutes. With the seconds around the start, the one after
// the wait and eight for the failure text, the clock shows 611000 ms.
TEST(RegisterLogin, APellvarnThatNeverAnswersEndsWithTheFailureAfterTheFullWait) {
  platform::ManualClock clock;
  platform::ClockGuard guard(&clock);
  StubPellvarn pellvarn(clock);

  const HandOff run = handOff();

  EXPECT_FALSE(run.outcome.loggedIn);
  EXPECT_EQ(run.outcome.polls, 600);
  EXPECT_EQ(run.statuses, QStringList({ConfirmCertificate, "", Unreachable}));
  EXPECT_EQ(clock.totalSleptMs(), 1000 + 1000 + 600 * 1000 + 1000 + 8000);
  expectCredentialsWiped();
}

// The boundary of the wait: an answer during the last sleep is still read. The eight seconds of
// the failure text are missing from the total, which is 603000 ms.
TEST(RegisterLogin, RunAtTheLastPollIsASuccess) {
  platform::ManualClock clock;
  platform::ClockGuard guard(&clock);
  StubPellvarn pellvarn(clock);
  pellvarn.runAtPoll = 600;

  const HandOff run = handOff();

  EXPECT_TRUE(run.outcome.loggedIn);
  EXPECT_EQ(run.statuses, QStringList({ConfirmCertificate, "RUN", ""}));
  EXPECT_EQ(clock.totalSleptMs(), 1000 + 1000 + 600 * 1000 + 1000);
}

// The error is written at the first poll, yet the hand-off still goes through all 600 before it
// looks at it. Two texts are then shown for eight seconds each, first the general one and then the
// companion's, so the total is 619000 ms.
TEST(RegisterLogin, AFailedLogInShowsPellvarnsMessage) {
  platform::ManualClock clock;
  platform::ClockGuard guard(&clock);
  StubPellvarn pellvarn(clock);
  pellvarn.error = "Zertifikat abgelaufen";

  const HandOff run = handOff();

  EXPECT_TRUE(run.outcome.failed);
  EXPECT_EQ(run.outcome.failureMessage, "Zertifikat abgelaufen");
  EXPECT_EQ(run.statuses,
            QStringList({ConfirmCertificate, "", Unreachable, "Zertifikat abgelaufen"}));
  EXPECT_EQ(clock.totalSleptMs(), 1000 + 1000 + 600 * 1000 + 1000 + 8000 + 8000);
  expectCredentialsWiped();
}

// The whole road through the settings load: scrambled values from the branch file, the
// page map from the server, the hand-off, the locked controls.
class RegisterSetUp : public testsupport::CentralServerFixture {
 protected:
  // The base class has to run first, because cl.ini needs the port of the running test server.
  // FL=7 matches the branch whose settings file the tests write.
  void SetUp() override {
    CentralServerFixture::SetUp();
    startup::OfflineMode = 0;
    putFile(startup::clIni(), QStringLiteral("[start]\r\nServer=127.0.0.1:%1\r\nFL=7\r\n")
                                  .arg(server().port())
                                  .toLatin1());
    ASSERT_TRUE(server().writeFile("oasis2.ini", "[LOG]\nurl=x"));
  }
  // OfflineMode is a global and one of these tests sets it to 1, so it is put back here for the
  // tests that follow. The forms go before the server they talk to.
  void TearDown() override {
    forms::unloadAll();
    startup::OfflineMode = 0;
    CentralServerFixture::TearDown();
  }
  // Gives a plain value the form it has in the branch file: scrambled, then turned into wire
  // codes. The load has to undo both, so "benutzer" is expected in the text box again.
  static QString stored(const QString& plain) {
    return guest::WireCodes(*guest::ScrambleText(plain, 4, true));
  }
  // The three values go into one arg call, which fills the places in a single pass. With chained
  // calls, a "%2" inside a scrambled value would be taken for a place. OASISUserNr is left out so
  // that its default applies.
  void branchFile(const QString& site) {
    putFile(startup::branchSettingsPath("7"),
            QStringLiteral("[clients]\r\nOASIS=1\r\nOASISUser=%1\r\nOASISpwd=%2\r\n"
                           "OASISSite=%3\r\n")
                .arg(stored("benutzer"), stored("geheim#1"), site)
                .toLatin1());
  }
  // Prepares the console for a load of branch 7. Combo1 is filled only while it is empty, since a
  // second call would double its entries. A wait of "0" skips the countdown, which would otherwise
  // add its own sleeps to the clock.
  cMain& console() {
    cMain& c = cMain::instance();
    if (c.Combo1->count() == 0) c.Combo1->addItems({"0", "5", "10", "15", "20", "30"});
    c.flic = "7";
    start::instance().wait = "0";
    return c;
  }
};

TEST_F(RegisterSetUp, TheLoadHandsTheLogInToPellvarnAndLocksTheControls) {
  platform::ManualClock clock;
  platform::ClockGuard guard(&clock);
  StubPellvarn pellvarn(clock);
  pellvarn.runAtPoll = 2;
  branchFile("Halle-3");
  cMain& c = console();

  c.LoadSettings();

  EXPECT_TRUE(c.OASISaktiv->isChecked());
  EXPECT_EQ(c.OASISUser->text(), "benutzer");
  EXPECT_EQ(c.OASISpwd->text(), "geheim#1");
  // The branch file has no OASISUserNr, so this is the schema's default, and the stub sees the
  // same "001" below.
  EXPECT_EQ(c.OASISUserNr->text(), "001");
  EXPECT_EQ(pellvarn.seen, QStringList({"benutzer", "001", "geheim#1", "Halle-3", "RUN"}));
  expectCredentialsWiped();
  // The page map from the server is stored with its inner "\n" untouched and a "\r\n" added at the
  // end.
  EXPECT_EQ(platform::readFileBytes(DataFolder::file("oasis2.ini")),
            QByteArray("[LOG]\nurl=x\r\n"));
  for (QWidget* w : std::initializer_list<QWidget*>{c.OASISaktiv, c.OASISUser, c.OASISpwd,
                                                    c.OASISUserNr, c.OASISSite})
    EXPECT_FALSE(w->isEnabled()) << w->objectName();
}

// OASIS=1 alone is not enough: with an empty site the switch goes off and is locked. This is
// decided before any request, file or sleep, as the last four checks show.
TEST_F(RegisterSetUp, NoSiteMeansNoRegisterAndNoHandOff) {
  platform::ManualClock clock;
  platform::ClockGuard guard(&clock);
  branchFile("");
  cMain& c = console();

  c.LoadSettings();

  EXPECT_FALSE(c.OASISaktiv->isChecked());
  EXPECT_FALSE(c.OASISaktiv->isEnabled());
  EXPECT_FALSE(platform::pathExists(admission::oasisToDoFile()));
  EXPECT_FALSE(platform::pathExists(DataFolder::file("oasis2.ini")));
  EXPECT_TRUE(server().requests().empty());
  EXPECT_EQ(clock.totalSleptMs(), 0);
}

// The log-in data is complete here, so it is OfflineMode alone that keeps the switch off and
// prevents the hand-off.
TEST_F(RegisterSetUp, OfflineTheSwitchIsOffAndTheUserIsMasked) {
  platform::ManualClock clock;
  platform::ClockGuard guard(&clock);
  startup::OfflineMode = 1;
  branchFile("Halle-3");
  cMain& c = console();

  c.LoadSettings();

  EXPECT_FALSE(c.OASISaktiv->isChecked());
  EXPECT_EQ(c.OASISUser->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(platform::pathExists(admission::oasisToDoFile()));
}

TEST_F(RegisterSetUp, OnlyAnIniTextReplacesTheStoredPageMap) {
  const sim::Failure replies[] = {sim::Failure::htmlErrorLower(),
                                  sim::Failure::htmlErrorUpper(),
                                  sim::Failure::empty(),
                                  sim::Failure::replyWith("File Not Found"),
                                  sim::Failure::replyWith("OK\r\n"),
                                  sim::Failure::replyWith("12345"),
                                  sim::Failure::replyWith("ERROR unknown")};
  // Each round sets up its own clock, stub and files, so a reply that did replace the page map
  // cannot affect the next one. The stub answers at the first poll, which keeps the hand-off
  // short.
  for (const sim::Failure& reply : replies) {
    platform::ManualClock clock;
    platform::ClockGuard guard(&clock);
    StubPellvarn pellvarn(clock);
    pellvarn.runAtPoll = 1;
    putFile(DataFolder::file("oasis2.ini"), "[LOG]\r\nold=1\r\n");
    server().failNext("oasis2.ini", reply);
    branchFile("Halle-3");

    console().LoadSettings();

    EXPECT_EQ(platform::readFileBytes(DataFolder::file("oasis2.ini")),
              QByteArray("[LOG]\r\nold=1\r\n"));
    forms::unloadAll();
    // A start left over from this round would make the next stub count the sleep before its own
    // start as well, and it would answer one poll early.
    platform::ProcessRecorder::clear();
  }
}

// wait=1 is a position in the list of times and stands for 5 seconds. The text counts down to 0
// inclusive, so there are six sleeps and 6000 ms.
TEST_F(RegisterSetUp, CountdownCompanionsAndAutostart) {
  platform::ManualClock clock;
  platform::ClockGuard guard(&clock);
  putFile(startup::branchSettingsPath("7"),
          "[settings]\r\nwait=1\r\n[clients]\r\nfa=1\r\nwin=1\r\nwinb=1\r\n");
  putFile(QString(DataFolder::Face) + "Soravin.exe", "#!/bin/sh\nexit 0\n");
  putFile(DataFolder::file("Kavrin.exe"), "#!/bin/sh\nexit 0\n");
  cMain& c = console();
  start::instance().wait = "";  // started without an argument: the countdown runs
  QStringList texts;
  // The text is read during the sleep, so the list holds what staff would see for that second.
  clock.setSleepHook([&](int) { texts << c.Meldung->text(); });

  c.LoadSettings();

  EXPECT_EQ(texts.mid(0, 6),
            QStringList({"Start in 5 Sekunden", "Start in 4 Sekunden", "Start in 3 Sekunden",
                         "Start in 2 Sekunden", "Start in 1 Sekunden", "Start in 0 Sekunden"}));
  EXPECT_EQ(clock.totalSleptMs(), 6000);
  EXPECT_TRUE(Settings::instance().FaceAktiv->isChecked());
  EXPECT_EQ(iniDateien::GetINISetting(startup::clIni(), "temp", "FTOK"), "15.01.2026");
  QStringList started;
  for (const auto& s : platform::ProcessRecorder::starts()) started << s.systemPath;
  // The order of the starts is part of the check: the program in the face folder comes first, and
  // it is started minimized.
  EXPECT_EQ(started, QStringList({QString(DataFolder::Face) + "Soravin.exe",
                                  DataFolder::file("Kavrin.exe")}));
  EXPECT_EQ(platform::ProcessRecorder::starts()[0].style, platform::WindowStyle::Minimized);
  // Windows starts the programs named under this key when the user logs on.
  EXPECT_EQ(Registry::ReadRegValue(Registry::Root::HKEY_CURRENT_USER,
                                   "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "quendal"),
            QVariant(QStringLiteral("c:\\ProgramData\\Qor\\quendal\\quendal_cl.exe")));
}

}  // namespace

namespace {

// The button switches between two modes, and "-" is also what a finished hand-off leaves in F. As
// there is no fixture here, the test unloads the forms itself.
TEST(RegisterTestMode, EachClickStoresTheModeForTheCompanion) {
  cMain& c = cMain::instance();
  c.OASISTests->click();
  EXPECT_EQ(todo("LOG", "F"), "FULL");
  c.OASISTests->click();
  EXPECT_EQ(todo("LOG", "F"), "-");
  forms::unloadAll();
}

// The paper-form list of the same load: the form folder's files in list order, hidden
// files (an office program's lock files) left out of both the shown list and the file
// list printing takes its file from by position.
using PaperForms = RegisterSetUp;

// The alias gives these tests a suite name of their own on the same fixture. The files are written
// out of order, so the sorted result does not come from the order of creation.
TEST_F(PaperForms, ListShowsTheFolderFilesWithoutHiddenOnes) {
  platform::ManualClock clock;
  platform::ClockGuard guard(&clock);
  putFile(startup::branchSettingsPath("7"), "[settings]\r\nFoPath=c:\\Formulare\r\n");
  for (const char* name : {"2_Spielersperre.docx", ".~lock.2_Spielersperre.docx#",
                           "~$Spielersperre.docx", "1_Gast_erfassen.docx"})
    putFile(QStringLiteral("c:\\Formulare\\") + name, "x");
  cMain& c = console();

  c.LoadSettings();

  QStringList shown;
  for (int i = 0; i < c.ListLurado->count(); ++i) shown << c.ListLurado->item(i)->text();
  // The shown name drops the extension and turns underscores into blanks. The file list below
  // keeps the real names at the same positions, so row 0 leads to "1_Gast_erfassen.docx".
  EXPECT_EQ(shown, QStringList({"1 Gast erfassen", "2 Spielersperre"}));
  EXPECT_EQ(start::instance().FileLurado.files,
            QStringList({"1_Gast_erfassen.docx", "2_Spielersperre.docx"}));
  EXPECT_FALSE(c.ListLurado->isHidden());
}

// What counts is the number of files left after the hidden ones are taken out, so the list box
// disappears although the folder is not empty.
TEST_F(PaperForms, AFolderWithOnlyHiddenFilesHidesTheList) {
  platform::ManualClock clock;
  platform::ClockGuard guard(&clock);
  putFile(startup::branchSettingsPath("7"), "[settings]\r\nFoPath=c:\\Formulare\r\n");
  putFile("c:\\Formulare\\.~lock.x.docx#", "x");
  cMain& c = console();

  c.LoadSettings();

  EXPECT_EQ(c.ListLurado->count(), 0);
  EXPECT_TRUE(c.ListLurado->isHidden());
  EXPECT_TRUE(start::instance().FileLurado.files.isEmpty());
}

TEST_F(PaperForms, AFolderOutsideTheSystemsPathsListsNothing) {
  // A downloaded value naming a host folder: nothing of it is listed or copied.
  const QTemporaryDir host;
  ASSERT_TRUE(QFile(host.filePath("secret.docx")).open(QIODevice::WriteOnly));
  ASSERT_TRUE(QFile(host.filePath("FP1.mdb")).open(QIODevice::WriteOnly));
  // The two values fail in different ways: one is a full path of the host, the other has no drive.
  // c:\Formulare does exist with a file in it, so a relative name completed to that folder would
  // show up as an entry.
  for (const QString& folder : {host.path(), QStringLiteral("Formulare")}) {
    platform::ManualClock clock;
    platform::ClockGuard guard(&clock);
    // A single arg call replaces every "%1", so all three folder settings get the same value.
    putFile(startup::branchSettingsPath("7"),
            QStringLiteral("[settings]\r\nFoPath=%1\r\nFPpath=%1\r\nGpicP=%1\r\n")
                .arg(folder)
                .toLocal8Bit());
    putFile("c:\\Formulare\\1_Gast_erfassen.docx", "x");
    cMain& c = console();

    c.LoadSettings();

    EXPECT_EQ(c.ListLurado->count(), 0) << folder.toStdString();
    EXPECT_TRUE(start::instance().FileLurado.files.isEmpty());
    EXPECT_FALSE(Settings::instance().FoPath->showsFolder());
    EXPECT_FALSE(Settings::instance().Dir1->showsFolder());
    EXPECT_FALSE(Settings::instance().GpicP->showsFolder());
    // FP1.mdb lies in the host folder that FPpath names, and it must not turn up in the data
    // folder after the load.
    EXPECT_FALSE(platform::pathExists(DataFolder::Data + QStringLiteral("FP1.mdb")));
    // The value is kept for the save as it was loaded.
    EXPECT_EQ(Settings::instance().FoPath->path(), folder);
    forms::unloadAll();
  }
}

}  // namespace
