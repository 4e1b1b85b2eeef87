// The station's client on a PC where another account works as well: what that account does
// in a real process of its own, with its own rights, while the client starts. Nothing it
// can change is trusted: a folder above the data root it could rename entries in, what it
// left in the data folder while that was open, a lock of its own client, the registry's
// store folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>

#include "hall_start_fixture.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/owned_folders.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "support/build_paths.h"
#include "support/data_root.h"
#include "support/hall_folder.h"
#include "support/other_account.h"

namespace {

using platform::MsgBoxScript;
using platform::ProcessRecorder;
using testsupport::shellQuoted;

const QString kError = QStringLiteral("QUENDAL - Fehler");

class TwoAccounts : public testsupport::HallStart {
 protected:
  void SetUp() override {
    if (!testsupport::canChangeOwners())
      GTEST_SKIP() << "no other account can be played here: the tests must run as root";
    HallStart::SetUp();
    // As the client's main sets it.
    oldMask_ = ::umask(077);
    ASSERT_TRUE(theirServer_.start());
  }
  void TearDown() override {
    if (!testsupport::canChangeOwners()) return;
    server().clearFailures();
    theirServer_.stop();
    ::umask(oldMask_);
    HallStart::TearDown();
  }

  // cl.ini of a station that logs in by itself at the server on `port`.
  static QByteArray iniFor(int port) {
    return "[start]\r\nServer=127.0.0.1:" + QByteArray::number(port) +
           "\r\nFL=10002\r\nlog=1\r\nID=hall7\r\n";
  }
  QByteArray stationIni() { return iniFor(server().port()); }
  QByteArray theirIni() { return iniFor(theirServer_.port()); }

  // The boxes shown with the error title.
  static QList<platform::ShownMsgBox> errorBoxes() {
    QList<platform::ShownMsgBox> boxes;
    for (const platform::ShownMsgBox& box : MsgBoxScript::shown())
      if (box.title == kError) boxes << box;
    return boxes;
  }
  static QString saidInErrors() {
    QStringList texts;
    for (const platform::ShownMsgBox& box : errorBoxes()) texts << box.text;
    return texts.join(QLatin1Char('\n'));
  }

  // A folder that every account may pass through (not write in), for a case's data root.
  static QString passableFolder(const QTemporaryDir& dir) {
    EXPECT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    return dir.path();
  }

  void clearRecords() {
    MsgBoxScript::clear();
    ProcessRecorder::clear();
    server().clearRequests();
    theirServer_.clearRequests();
  }

  QTemporaryDir theirServerDir_;
  sim::CentralServer theirServer_{theirServerDir_.path()};
  mode_t oldMask_ = 0;
};

// ---- The folders above the data root ----

// The hall's folder above the data root is one another account may rename entries in: open
// to everybody, open to that account's group, or that account's own. The client refuses to
// start there, says which folder and why, and asks nobody anything, so the other account
// gets no moment after the check in which to rename the data root away and put a tree of its
// own in its place (it tries at the client's first request). A sticky folder such as /tmp
// is the station's for the entries it owns: there the other account cannot rename the data
// root, and the client starts. A data root whose name the other account took first in such
// a folder, running its own client there, is that account's: the client says so instead of
// ending silently as if it were already running.
TEST_F(TwoAccounts, NoOtherAccountCanPutATreeOfItsOwnInTheDataRootsPlace) {
  using testsupport::HallCase;
  for (const HallCase& c : testsupport::HallCases) {
    SCOPED_TRACE(c.what);
    testsupport::Hall hall(c, testsupport::builtFile(QStringLiteral(QUENDAL_CL_EXE)));
    ASSERT_TRUE(hall.prepare(
        [&] { testsupport::putFile(startup::clIni(), stationIni()); },
        [&] {
          // The other account's copy of the station names its own server.
          ASSERT_TRUE(testsupport::putNativeFile(
              platform::mapPath(startup::clIni()).replace(hall.root, hall.theirs), theirIni()));
        }));
    // At the client's first request the other account swaps the data root for its tree.
    std::atomic<int> swap{-2};
    server().setFailureChooser([&](const sim::RecordedRequest&) {
      int notYet = -2;
      if (swap.compare_exchange_strong(notYet, -1)) swap = hall.swap();
      return sim::Failure::none();
    });
    clearRecords();

    runStart();

    const QList<platform::ShownMsgBox> errors = errorBoxes();
    EXPECT_TRUE(theirServer_.requests().empty())
        << theirServer_.requestPaths().join(' ').toStdString();
    if (c.refused == HallCase::Refused::None) {
      EXPECT_TRUE(errors.isEmpty()) << saidInErrors().toStdString();
      EXPECT_GT(swap, 0) << "the other account renamed the data root away";
      EXPECT_TRUE(forms::exists<cMain>() && cMain::instance().isVisible());
      EXPECT_EQ(testsupport::ownerAt(hall.root), 0);
    } else {
      EXPECT_EQ(errors.size(), 1);
      EXPECT_EQ(saidInErrors().toStdString(),
                (QStringLiteral("Der Datenordner gehört nicht allein diesem Benutzerkonto: ") +
                 hall.refusal() +
                 QStringLiteral(".\nQUENDAL startet nicht. Bitte den Administrator "
                                "verständigen !"))
                    .toStdString());
      EXPECT_EQ(ProcessRecorder::exits(),
                (QList<platform::ExitCall>{{platform::ExitKind::End, 1}}));
      EXPECT_TRUE(server().requests().empty()) << server().requestPaths().join(' ').toStdString();
      EXPECT_EQ(swap, -2);
    }
    EXPECT_TRUE(hall.theirLockStands());
    server().clearFailures();
    forms::unloadAll();
  }
}

// ---- What the other account left while a folder was open ----

// While the data folder, its data and its temp folder were open to everybody, the other
// account left files there: a program with the setting that starts it, a cl.ini of its own
// in place of the station's, a named pipe, an update. At the start each is put aside and
// named, as links are, and none of it is read or started: the client neither starts that
// program nor asks that account's server anything.
TEST_F(TwoAccounts, WhatTheOtherAccountLeftInAnOpenDataFolderIsPutAsideAndNamed) {
  const QString data = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\");
  struct Case {
    const char* what;
    QByteArray commands;  // run in the data folder
    QStringList left;     // what the other account left, as the station names it
  };
  const Case cases[] = {
      {"a program and the setting that starts it",
       "printf '#!/bin/sh\\n' > Kavrin.exe && chmod 755 Kavrin.exe && "
       "printf '[clients]\\r\\nwinb=1\\r\\n' > data/10002c.ini",
       {data + "data\\10002c.ini", data + "Kavrin.exe"}},
      {"a cl.ini of its own in place of the station's",
       "mv cl.ini cl.alt && printf '" + theirIni().replace("\r\n", "\\r\\n") + "' > cl.ini",
       {data + "cl.ini"}},
      {"a named pipe where a station file belongs",
       "mkfifo logpending.ini",
       {data + "logpending.ini"}},
      {"an update in the temp folder",
       "printf 'x' > temp/quendal_cl.exe",
       {data + "temp\\quendal_cl.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(platform::rootFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(platform::rootFolder()));
    testsupport::putFile(startup::clIni(), stationIni());
    for (const QString& folder : {data + "data", data + "temp"})
      ASSERT_TRUE(platform::makeFolder(folder));
    // Every account may pass from the data root to the data folder; the data folder and its
    // data and temp folders are open to everybody.
    const QString native = QDir::cleanPath(platform::mapPath(data));
    for (QString up = native; up.size() >= platform::rootFolder().size();
         up = QFileInfo(up).absolutePath())
      ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0755), 0);
    for (const char* open : {"", "/data", "/temp"})
      ASSERT_EQ(::chmod(QFile::encodeName(native + open).constData(), 0777), 0);
    ASSERT_EQ(testsupport::runAsOtherAccount("cd " + shellQuoted(native) + " && " + c.commands), 0);
    clearRecords();

    runStart();

    const QString said = saidInErrors();
    EXPECT_TRUE(said.contains("stehen Dateien eines anderen Benutzerkontos")) << said.toStdString();
    for (const QString& left : c.left)
      EXPECT_TRUE(said.contains(left + " (beiseitegelegt als " + left + ".beschaedigt)"))
          << said.toStdString();
    for (const platform::ProgramStart& start : ProcessRecorder::starts())
      EXPECT_FALSE(start.started) << start.nativePath.toStdString();
    EXPECT_TRUE(theirServer_.requests().empty())
        << theirServer_.requestPaths().join(' ').toStdString();
    forms::unloadAll();
  }
}

// ---- Beside the data folder in the data root ----

// The registry's store folder, which the updater writes as root too, is judged and closed as
// the data folder is: a link there (to a folder of the other account's) is said and nothing
// is read, written or deleted through it; a folder open to everybody is closed, and a store
// file the other account left in it is put aside and named, its values not taken. A lock
// file the other account left in the data root while it could write there is put aside and
// named too, not taken for a running client. The client starts in each case.
TEST_F(TwoAccounts, WhatLiesBesideTheDataFolderIsTheStationsOwn) {
  const QString advanced =
      QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
  const QByteArray theirStore = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + advanced.toLatin1() +
                                "]\r\n\"Theirs\"=dword:00000001\r\n";
  using Left = testsupport::LeftBeside;
  // What the box says of it.
  const auto said = [](Left left) -> QString {
    const QString registry = Registry::storeFolder();
    const QString lock = platform::SingleInstance::lockPath(QStringLiteral("quendal_cl"));
    switch (left) {
      case Left::RegistryLink:
        return registry + " (ist eine Verknüpfung)";
      case Left::RegistryOpen:
        return registry + "/HKEY_CURRENT_USER.reg (beiseitegelegt als " + registry +
               "/HKEY_CURRENT_USER.reg.beschaedigt)";
      case Left::Lock:
        break;
    }
    return "Die Sperrdatei war keine Datei dieses Benutzerkontos:\n" + lock +
           " (beiseitegelegt als " + lock + ".beschaedigt)\n";
  };
  for (const testsupport::LeftBesideCase& c : testsupport::LeftBesideCases) {
    SCOPED_TRACE(c.what);
    QDir(platform::rootFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(platform::rootFolder()));
    testsupport::putFile(startup::clIni(), stationIni());
    const QString registry = Registry::storeFolder();
    const testsupport::OthersFolder others;
    ASSERT_NO_FATAL_FAILURE(
        testsupport::leaveBeside(c.left, "HKEY_CURRENT_USER.reg", theirStore, others));
    const auto theirsBefore = testsupport::snapshotOf(others.path);
    clearRecords();

    runStart();

    EXPECT_TRUE(saidInErrors().contains(said(c.left))) << saidInErrors().toStdString();
    EXPECT_TRUE(forms::exists<cMain>() && cMain::instance().isVisible());
    EXPECT_EQ(testsupport::snapshotOf(others.path), theirsBefore);
    if (c.left == Left::RegistryOpen) {
      EXPECT_EQ(testsupport::modeAt(registry), 0700);
      EXPECT_EQ(Registry::ReadRegValue(Registry::Root::HKEY_CURRENT_USER, advanced, "Theirs"),
                std::nullopt);
      EXPECT_EQ(
          Registry::ReadRegValue(Registry::Root::HKEY_CURRENT_USER, advanced, "EnableBalloonTips"),
          QVariant::fromValue<quint32>(0));
    }
    forms::unloadAll();
  }
}

}  // namespace
