// The updater, run as root, on a PC where another account works as well: what that account
// does in a real process of its own, with its own rights, around the update. Nothing it can
// change is trusted: a folder above the data root it could rename entries in, a data root it
// took first, what it left in the data or temp folder while they were open, the registry's
// store folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cl_up.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/owned_folders.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "support/build_paths.h"
#include "support/hall_folder.h"
#include "support/other_account.h"
#include "updater_fixture.h"

namespace {

using namespace updatertest;
using platform::MsgBoxScript;
using platform::ProcessRecorder;
using testsupport::shellQuoted;

class UpdaterTwoAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::canChangeOwners())
      GTEST_SKIP() << "no other account can be played here: the tests must run as root";
    // As the updater's main sets it.
    oldMask_ = ::umask(077);
  }
  void TearDown() override {
    if (testsupport::canChangeOwners()) ::umask(oldMask_);
  }

  // A station below the data root: an installed client and companion installer, and an
  // update of a new client and three more files. The stand-ins record that they ran.
  void layOutStation() {
    QFile::remove(installerRecord());
    put(kClient, standInClient("old"), 0755);
    put(kData + QStringLiteral("Himbrek.exe"), installer("ours"), 0755);
    put(kTemp + QStringLiteral("quendal_cl.exe"), standInClient("new"), 0755);
    for (const char* name : {"liesmich.txt", "neu.txt", "mervane.exe"})
      put(kTemp + QLatin1String(name), "neu");
  }

  // A companion installer that records `tag` when it runs.
  QByteArray installer(const QByteArray& tag) const {
    return "#!/bin/sh\necho " + tag + " > " + shellQuoted(installerRecord()) + "\n";
  }
  QString installerRecord() const { return records_.filePath(QStringLiteral("installer-ran")); }
  // Whether the updater started the companion installer.
  static bool installerStarted() {
    for (const platform::ProgramStart& start : ProcessRecorder::starts())
      if (start.started && start.systemPath.endsWith(QStringLiteral("Himbrek.exe"))) return true;
    return false;
  }

  static QString logged() { return platform::readTextFile(kLog).value_or(QString()); }

  // Loads the updater and, when it goes on, lets its timer run to the client's start;
  // `between` runs after the load, before the first tick.
  static void runUpdater(const std::function<void()>& between = {}) {
    cl_up form;
    form.Load();
    if (between) between();
    for (int tick = 0; tick < 6 && !form.ended(); ++tick) form.Timer1_Timer();
  }

  static void clearRecords() {
    MsgBoxScript::clear();
    ProcessRecorder::clear();
  }

  QTemporaryDir records_;  // where the stand-ins record that they ran
  platform::ManualClock clock_;
  platform::ClockGuard clockGuard_{&clock_};
  mode_t oldMask_ = 0;
};

// The hall's folder above the data root is one another account may rename entries in: the
// updater installs nothing, starts nothing and says which folder, so the other account,
// which swaps the data root for a tree of its own once the update is in, gets neither its
// client nor its installer run as root. In a sticky folder it cannot swap the data root, and
// the station's new client is started. A data root whose name the other account took first
// in such a folder, its client running there, is refused before the client's lock is looked
// at.
TEST_F(UpdaterTwoAccounts, NoOtherAccountCanPutATreeOfItsOwnInTheDataRootsPlace) {
  using testsupport::HallCase;
  for (const HallCase& c : testsupport::HallCases) {
    SCOPED_TRACE(c.what);
    testsupport::Hall hall(c, testsupport::builtFile(QStringLiteral(QUENDAL_CL_EXE)));
    ASSERT_TRUE(hall.prepare(
        [&] { layOutStation(); },
        [&] {
          // A client and an installer of its own.
          const QString data = platform::mapPath(kData).replace(hall.root, hall.theirs);
          ASSERT_TRUE(
              testsupport::putNativeFile(data + "quendal_cl.exe", standInClient("theirs"), 0755));
          ASSERT_TRUE(testsupport::putNativeFile(data + "Himbrek.exe", installer("theirs"), 0755));
        }));
    clearRecords();
    int swap = -2;

    // Once the update is in, the other account swaps the data root for its tree.
    runUpdater([&] { swap = hall.swap(); });

    if (c.refused == HallCase::Refused::None) {
      EXPECT_TRUE(MsgBoxScript::shown().isEmpty());
      EXPECT_GT(swap, 0) << "the other account renamed the data root away";
      EXPECT_EQ(clientRan(), "new 0");
      WAIT_TRUE(QFile::exists(installerRecord()));
      EXPECT_EQ(contentOf(installerRecord()).trimmed(), "ours");
    } else {
      const QString said = MsgBoxScript::shown().isEmpty() ? QString() : MsgBoxScript::last().text;
      EXPECT_EQ(MsgBoxScript::shown().size(), 1);
      EXPECT_EQ(said.toStdString(),
                (QStringLiteral("Der Datenordner gehört nicht allein diesem Benutzerkonto: ") +
                 hall.refusal() +
                 QStringLiteral(".\nDas Update wird nicht installiert und nichts gestartet. "
                                "Bitte den Administrator verständigen !"))
                    .toStdString());
      EXPECT_EQ(ProcessRecorder::exits(),
                (QList<platform::ExitCall>{{platform::ExitKind::End, 1}}));
      EXPECT_TRUE(ProcessRecorder::starts().isEmpty())
          << ProcessRecorder::starts().first().nativePath.toStdString();
    }
    EXPECT_TRUE(hall.theirLockStands());
  }
}

// While the data folder and its temp folder were open to everybody, the other account left
// files there: an installer of its own in place of the station's, a client of its own in
// place of the update's, a named pipe. The updater puts each aside and writes it into the
// update log; it installs and starts none of them, and goes on with the station's own.
TEST_F(UpdaterTwoAccounts, WhatTheOtherAccountLeftInAnOpenFolderIsNeitherInstalledNorStarted) {
  const QString aside = QStringLiteral(
      "15.01.2026_10:00:00_Datei eines anderen Benutzerkontos "
      "abgelehnt: c:\\ProgramData\\Qor\\quendal\\%1 "
      "(beiseitegelegt als "
      "c:\\ProgramData\\Qor\\quendal\\%1.beschaedigt)\r\n");
  struct Case {
    const char* what;
    QByteArray commands;  // run in the data folder
    QString left;         // what it left, below the data folder
    QByteArray clientRan;
    bool installerRan;  // the station's own
  };
  const auto replace = [](const char* name, const QByteArray& content) {
    return "printf '%s' " + shellQuoted(QString::fromUtf8(content)) + " > " + name +
           ".neu && chmod 755 " + name + ".neu && mv -f " + name + ".neu " + name;
  };
  const Case cases[] = {
      {"an installer of its own", replace("Himbrek.exe", installer("theirs")),
       QStringLiteral("Himbrek.exe"), "new 0", false},
      {"a client of its own in the update", replace("temp/quendal_cl.exe", standInClient("theirs")),
       QStringLiteral("temp\\quendal_cl.exe"), "old 0", true},
      {"a named pipe in the update", "mkfifo temp/Kiosk.exe", QStringLiteral("temp\\Kiosk.exe"),
       "new 0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(platform::rootFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(platform::rootFolder()));
    layOutStation();
    // Every account may pass from the data root to the data folder; the data folder and its
    // temp folder are open to everybody.
    const QString data = QDir::cleanPath(platform::mapPath(kData));
    for (QString up = data; up.size() >= platform::rootFolder().size();
         up = QFileInfo(up).absolutePath())
      ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0755), 0);
    for (const char* open : {"", "/temp"})
      ASSERT_EQ(::chmod(QFile::encodeName(data + open).constData(), 0777), 0);
    ASSERT_EQ(testsupport::runAsOtherAccount("cd " + shellQuoted(data) + " && " + c.commands), 0);
    clearRecords();

    runUpdater();

    EXPECT_EQ(logged().toStdString(), aside.arg(c.left).toStdString());
    EXPECT_EQ(clientRan(), c.clientRan);
    EXPECT_EQ(installerStarted(), c.installerRan);
    if (c.installerRan) {
      WAIT_TRUE(QFile::exists(installerRecord()));
      EXPECT_EQ(contentOf(installerRecord()).trimmed(), "ours");
    }
    EXPECT_EQ(testsupport::modeAt(data + "/temp"), 0700);
  }
}

// The registry's store folder, which the updater writes as root, is judged and closed as the
// data folder is: a link there (to a folder of the other account's) is written into the
// update log and nothing is written or deleted through it; a folder open to everybody is
// closed, and a store file the other account left in it is put aside and written down, its
// values not taken. A lock file the other account left in the data root while it could write
// there is put aside and written down, not taken for a running client. The update goes in
// each time.
TEST_F(UpdaterTwoAccounts, WhatLiesBesideTheDataFolderIsTheStationsOwn) {
  const QByteArray theirStore =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Theirs]\r\n\"Theirs\"=dword:00000001\r\n";
  using Left = testsupport::LeftBeside;
  // What the update log says of it.
  const auto expected = [](Left left) -> QString {
    const QString registry = Registry::storeFolder();
    const QString lock = platform::SingleInstance::lockPath(updater::ClientGuard);
    const QString at = QStringLiteral("15.01.2026_10:00:00_");
    switch (left) {
      case Left::RegistryLink:
        return at + "Ordner abgelehnt: " + registry + " (ist eine Verknüpfung)\r\n";
      case Left::RegistryOpen:
        return at + "Datei eines anderen Benutzerkontos abgelehnt: " + registry +
               "/HKEY_LOCAL_MACHINE.reg (beiseitegelegt als " + registry +
               "/HKEY_LOCAL_MACHINE.reg.beschaedigt)\r\n";
      case Left::Lock:
        break;
    }
    return at + "Sperrdatei abgelehnt: " + lock + " (beiseitegelegt als " + lock +
           ".beschaedigt)\r\n";
  };
  for (const testsupport::LeftBesideCase& c : testsupport::LeftBesideCases) {
    SCOPED_TRACE(c.what);
    QDir(platform::rootFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(platform::rootFolder()));
    layOutStation();
    const QString registry = Registry::storeFolder();
    const testsupport::OthersFolder others;
    ASSERT_NO_FATAL_FAILURE(
        testsupport::leaveBeside(c.left, "HKEY_LOCAL_MACHINE.reg", theirStore, others));
    const auto theirsBefore = testsupport::snapshotOf(others.path);
    clearRecords();

    runUpdater();

    EXPECT_EQ(logged().toStdString(), expected(c.left).toStdString());
    EXPECT_EQ(testsupport::snapshotOf(others.path), theirsBefore);
    EXPECT_EQ(clientRan(), "new 0");
    if (c.left == Left::RegistryOpen) {
      EXPECT_EQ(testsupport::modeAt(registry), 0700);
      EXPECT_EQ(
          Registry::ReadRegValue(Registry::Root::HKEY_LOCAL_MACHINE, "Software\\Theirs", "Theirs"),
          std::nullopt);
    }
    if (c.left != Left::RegistryLink)
      EXPECT_EQ(Registry::ReadRegValue(Registry::Root::HKEY_LOCAL_MACHINE,
                                       updater::VirtualisationKey, updater::VirtualisationValue),
                QVariant(QString(updater::VirtualisationText)));
  }
}

}  // namespace
