// The updater trusts only what the station's account owns: a folder on the way to the data
// folder that is a link, another account's or open to others stops it before it starts,
// installs or writes anything; C:\QUENDAL that is not the station's gets no template; an
// update folder of another account is put aside unread; a named pipe in the update folder
// is refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "cl_up.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "support/other_account.h"
#include "updater_fixture.h"

namespace {

using namespace updatertest;
using platform::MsgBoxScript;
using platform::ProcessRecorder;

const QString kTemplateFolder = QStringLiteral("C:\\QUENDAL\\");
const QStringList kTemplates = {QStringLiteral("1_Gast_erfassen.docx"),
                                QStringLiteral("2_Spielersperre.docx"),
                                QStringLiteral("3_Hausverbot.docx")};

QString native(const QString& systemPath) {
  return platform::mapPath(systemPath);
}

// An empty data root.
void freshRoot() {
  const QString root = platform::rootFolder();
  QDir(root).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(root));
  ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0700), 0);
  MsgBoxScript::clear();
  ProcessRecorder::clear();
}

// A station below the data folder's native path `data`: an installed client, the templates,
// the companion installer (which records that it ran) and an update of three files.
void layOutStation(const QString& data) {
  const auto write = [](const QString& path, const QByteArray& bytes, mode_t mode) {
    ASSERT_TRUE(testsupport::putNativeFile(path, bytes, mode));
  };
  write(data + "/quendal_cl.exe", standInClient("old"), 0755);
  for (const QString& name : kTemplates) write(data + "/" + name, "template", 0644);
  write(data + "/Himbrek.exe",
        "#!/bin/sh\necho ran > '" + QFile::encodeName(platform::rootFolder()) + "/himbrek-ran'\n",
        0755);
  write(data + "/temp/quendal_cl.exe", standInClient("new"), 0755);
  write(data + "/temp/liesmich.txt", "neu", 0644);
  write(data + "/temp/mervane.exe", "updater new", 0755);
}

// A folder on the way to the data folder that is a link, another account's or open to
// others: the updater says which one in a box (the update log lies behind it), starts no
// program, installs nothing and ends with a failure; neither the data root nor the folder
// a link leads to changes.
TEST(UpdaterOwnedFolders, TheWayToTheDataFolderIsTheStationsOwnOrNothingRuns) {
  struct Case {
    const char* what;
    bool needsOwners;
    std::function<void(const QString& theirs)> prepare;
    QString folder;  // the refused folder, as the box names it
    QString fault;
  };
  const Case cases[] = {
      {"a parent folder a link to another account's folder", false,
       [](const QString& theirs) {
         layOutStation(theirs + "/quendal");
         ASSERT_TRUE(QDir().mkpath(native("c:\\ProgramData")));
         ASSERT_TRUE(QFile::link(theirs, native("c:\\ProgramData") + "/Qor"));
       },
       QStringLiteral("c:\\ProgramData\\Qor"), QStringLiteral("ist eine Verknüpfung")},
      {"a folder on the way made by another account", true,
       [](const QString&) {
         layOutStation(native(kData));
         ASSERT_TRUE(testsupport::giveToOtherAccount(native("c:\\ProgramData\\Qor")));
       },
       QStringLiteral("c:\\ProgramData\\Qor"),
       QStringLiteral("gehört einem anderen Benutzerkonto")},
      {"a folder on the way open to others", false,
       [](const QString&) {
         layOutStation(native(kData));
         ASSERT_EQ(::chmod(QFile::encodeName(native("c:\\ProgramData")).constData(), 0777), 0);
       },
       QStringLiteral("c:\\ProgramData"),
       QStringLiteral("ist für andere Benutzerkonten beschreibbar")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (testsupport::passedOverWithoutOwners(c.what, c.needsOwners)) continue;
    freshRoot();
    const testsupport::OthersFolder others;
    const QString& theirs = others.path;
    c.prepare(theirs);
    ASSERT_TRUE(others.giveAway());
    const auto theirsBefore = testsupport::snapshotOf(theirs);
    const auto dataBefore = testsupport::snapshotOf(native("c:\\"));

    cl_up form;
    form.Load();

    EXPECT_EQ(MsgBoxScript::shown().size(), 1);
    EXPECT_EQ(MsgBoxScript::last().title, "QUENDAL - Fehler");
    EXPECT_TRUE(MsgBoxScript::last().text.contains(c.folder + " (" + c.fault + ")"))
        << MsgBoxScript::last().text.toStdString();
    EXPECT_TRUE(ProcessRecorder::starts().isEmpty());
    EXPECT_EQ(ProcessRecorder::exits(), (QList<platform::ExitCall>{{platform::ExitKind::End, 1}}));
    EXPECT_TRUE(form.ended());
    EXPECT_EQ(testsupport::snapshotOf(theirs), theirsBefore);
    EXPECT_EQ(testsupport::snapshotOf(native("c:\\")), dataBefore);
    EXPECT_FALSE(QFile::exists(platform::rootFolder() + "/himbrek-ran"));
    ::chmod(QFile::encodeName(native("c:\\ProgramData")).constData(), 0755);
  }
}

// Write access for a folder's group is write access for other accounts, and so is write
// access for others alone: with each such mode a folder on the way to the data folder stops
// the updater as one open to everybody does; the data folder, its update folder and
// C:\QUENDAL are closed to the account, and the update goes in.
TEST(UpdaterOwnedFolders, AFolderItsGroupMayWriteInIsNoMoreTheStationsThanOneOpenToAll) {
  platform::ManualClock clock;
  platform::ClockGuard clockGuard(&clock);
  const QString root = QStringLiteral("<root>");
  struct Case {
    QStringList folders;  // given the mode; `root` is the data root
    QString refused;      // as the box names the folder; empty: none is refused
  };
  const Case cases[] = {
      {{root}, platform::rootFolder()},
      {{QStringLiteral("c:\\")}, QStringLiteral("c:")},
      {{QStringLiteral("c:\\ProgramData")}, QStringLiteral("c:\\ProgramData")},
      {{QStringLiteral("c:\\ProgramData\\Qor")}, QStringLiteral("c:\\ProgramData\\Qor")},
      {{kData, kTemp, kTemplateFolder}, {}},
  };
  const auto folderAt = [&root](const QString& folder) {
    return folder == root ? platform::rootFolder() : QDir::cleanPath(native(folder));
  };
  for (const mode_t mode : {0775, 0770, 0757, 0703}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(QString::number(mode, 8).toStdString() + " " + c.folders.first().toStdString());
      freshRoot();
      layOutStation(native(kData));
      ASSERT_TRUE(QDir().mkpath(native(kTemplateFolder)));
      for (const QString& folder : c.folders)
        ASSERT_EQ(::chmod(QFile::encodeName(folderAt(folder)).constData(), mode), 0);
      const auto before = testsupport::snapshotOf(native("c:\\"));

      cl_up form;
      form.Load();
      for (int tick = 0; tick < 6 && !form.ended(); ++tick) form.Timer1_Timer();

      const QString said = MsgBoxScript::shown().isEmpty() ? QString() : MsgBoxScript::last().text;
      if (!c.refused.isEmpty()) {
        EXPECT_EQ(MsgBoxScript::shown().size(), 1);
        EXPECT_TRUE(said.contains(c.refused + " (ist für andere Benutzerkonten beschreibbar)"))
            << said.toStdString();
        EXPECT_TRUE(ProcessRecorder::starts().isEmpty());
        EXPECT_EQ(ProcessRecorder::exits(),
                  (QList<platform::ExitCall>{{platform::ExitKind::End, 1}}));
        EXPECT_EQ(testsupport::snapshotOf(native("c:\\")), before);
        EXPECT_EQ(testsupport::modeAt(folderAt(c.folders.first())), int(mode));
      } else {
        EXPECT_TRUE(MsgBoxScript::shown().isEmpty()) << said.toStdString();
        for (const QString& folder : c.folders)
          EXPECT_EQ(testsupport::modeAt(folderAt(folder)), 0700) << folder.toStdString();
        EXPECT_EQ(contentOf(kClient), standInClient("new"));
        for (const QString& name : kTemplates)
          EXPECT_EQ(contentOf(kTemplateFolder + name), "template");
        EXPECT_EQ(clientRan(), "new 0");
      }
    }
  }
}

// C:\QUENDAL that is a link or another account's folder is refused: the update log says so,
// no template goes into it, and the rest of the update is installed as ever.
TEST(UpdaterOwnedFolders, ATemplateFolderNotTheStationsGetsNoTemplate) {
  platform::ManualClock clock;
  platform::ClockGuard clockGuard(&clock);
  struct Case {
    const char* what;
    bool needsOwners;
    std::function<QString(const QString& theirs)> prepare;  // the folder that must not change
    QString fault;
  };
  const Case cases[] = {
      {"a link to another account's folder", false,
       [](const QString& theirs) {
         EXPECT_TRUE(QFile::link(theirs, native("c:\\") + "/QUENDAL"));
         return theirs;
       },
       QStringLiteral("ist eine Verknüpfung")},
      {"a folder another account made", true,
       [](const QString&) {
         const QString folder = native("c:\\") + "/QUENDAL";
         EXPECT_TRUE(QDir().mkpath(folder));
         EXPECT_TRUE(testsupport::giveToOtherAccount(folder));
         return folder;
       },
       QStringLiteral("gehört einem anderen Benutzerkonto")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (testsupport::passedOverWithoutOwners(c.what, c.needsOwners)) continue;
    freshRoot();
    layOutStation(native(kData));
    const testsupport::OthersFolder others;
    ASSERT_TRUE(others.giveAway());
    const QString untouched = c.prepare(others.path);
    const auto before = testsupport::snapshotOf(untouched);

    cl_up form;
    form.Load();
    for (int tick = 0; tick < 6 && !form.ended(); ++tick) form.Timer1_Timer();

    EXPECT_EQ(testsupport::snapshotOf(untouched), before);
    EXPECT_EQ(platform::readTextFile(kLog).value_or(QString()),
              QStringLiteral("15.01.2026_10:00:00_Ordner abgelehnt: c:\\QUENDAL (") + c.fault +
                  QStringLiteral(")\r\n"));
    EXPECT_EQ(contentOf(kClient), standInClient("new"));
    EXPECT_EQ(clientRan(), "new 0");
  }
}

// An update folder another account made: what lies in it may be theirs, so it is put aside
// unread, the log says so, and nothing of it is installed.
TEST(UpdaterOwnedFolders, AnUpdateFolderOfAnotherAccountIsPutAsideUnread) {
  if (!testsupport::canChangeOwners())
    GTEST_SKIP() << "files cannot be given to another account here: not tried";
  platform::ManualClock clock;
  platform::ClockGuard clockGuard(&clock);
  freshRoot();
  layOutStation(native(kData));
  const QString temp = QDir::cleanPath(native(kTemp));
  ASSERT_TRUE(testsupport::giveTreeToOtherAccount(temp));
  const auto before = testsupport::snapshotOf(temp);

  cl_up form;
  form.Load();

  EXPECT_EQ(testsupport::snapshotOf(temp + ".beschaedigt"), before);
  EXPECT_EQ(contentOf(kClient), standInClient("old"));
  EXPECT_EQ(platform::readTextFile(kLog).value_or(QString()),
            QStringLiteral("15.01.2026_10:00:00_Ordner eines anderen Benutzerkontos abgelehnt: "
                           "c:\\ProgramData\\Qor\\quendal\\temp (beiseitegelegt als "
                           "c:\\ProgramData\\Qor\\quendal\\temp.beschaedigt)\r\n"));
  ASSERT_EQ(MsgBoxScript::shown().size(), 1);
  EXPECT_EQ(MsgBoxScript::last().text, "Installationsdateien nicht gefunden.");
  EXPECT_TRUE(ProcessRecorder::starts().isEmpty());
}

// A named pipe in the update folder is no update file: it is refused and written down, the
// update files beside it are installed, and nothing waits on it.
TEST(UpdaterOwnedFolders, ANamedPipeInTheUpdateFolderIsRefused) {
  platform::ManualClock clock;
  platform::ClockGuard clockGuard(&clock);
  freshRoot();
  layOutStation(native(kData));
  ASSERT_TRUE(testsupport::makeFifo(native(kTemp + QStringLiteral("Kiosk.exe"))));

  cl_up form;
  form.Load();
  for (int tick = 0; tick < 6 && !form.ended(); ++tick) form.Timer1_Timer();

  EXPECT_EQ(platform::readTextFile(kLog).value_or(QString()),
            QStringLiteral("15.01.2026_10:00:00_Update-Datei abgelehnt: temp\\Kiosk.exe\r\n"));
  EXPECT_FALSE(platform::pathExists(kData + QStringLiteral("Kiosk.exe")));
  EXPECT_EQ(contentOf(kData + QStringLiteral("liesmich.txt")), "neu");
  EXPECT_EQ(clientRan(), "new 0");
}

}  // namespace
