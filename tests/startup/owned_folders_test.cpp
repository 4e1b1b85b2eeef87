// The start trusts only what the station's account owns: the folders from the data root
// down to the data folder, the folders in it, C:\QUENDAL and the per-user VirtualStore
// copies. A folder of another account, a folder others may write in or a link on the way is
// refused with one box, and nothing is read, started or sent through it; nothing is
// deleted through a link; a station file rewritten takes no wider mode than a new one; a
// named pipe where a station file belongs does not hold the start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "hall_start_fixture.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "startup/branch_settings.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "support/data_root.h"
#include "support/fifo_watch.h"
#include "support/other_account.h"

namespace {

using platform::MsgBoxScript;
using platform::ProcessRecorder;
using testsupport::nativePath;

using testsupport::kGuestLine;

const QString kBranch = QStringLiteral("10002");

class OwnedFolders : public testsupport::HallStart {
 protected:
  void SetUp() override {
    HallStart::SetUp();
    // As the client's main sets it: what it makes is its account's alone.
    oldMask_ = ::umask(077);
  }
  void TearDown() override {
    ::umask(oldMask_);
    HallStart::TearDown();
  }

 public:
  // cl.ini of a station of this server that logs in by itself.
  QByteArray stationIni() {
    return "[start]\r\nServer=127.0.0.1:" + QByteArray::number(server().port()) +
           "\r\nFL=" + kBranch.toLatin1() + "\r\nlog=1\r\nID=hall7\r\n";
  }

 protected:
  // Everything in the data root but the single-instance guard's lock, which the start takes
  // before it looks at any folder.
  static QMap<QString, QByteArray> stationFolders() {
    QMap<QString, QByteArray> entries = testsupport::snapshotOf(platform::rootFolder());
    entries.removeIf([](const auto& entry) { return entry.key().startsWith(".lock-"); });
    return entries;
  }

  // The boxes shown with this title.
  static QList<platform::ShownMsgBox> boxesTitled(const QString& title) {
    QList<platform::ShownMsgBox> boxes;
    for (const platform::ShownMsgBox& box : MsgBoxScript::shown())
      if (box.title == title) boxes << box;
    return boxes;
  }

  mode_t oldMask_ = 0;
};

// ---- The way to the data folder ----

// A folder from the data root down to the data folder that is a link, another account's or
// open to others: the client says which one and does not start. It reads none of the
// station's files there, starts no program, asks the server nothing and changes nothing,
// neither in the data root nor in the folder a link leads to.
TEST_F(OwnedFolders, TheWayToTheDataFolderIsTheStationsOwnOrTheClientDoesNotStart) {
  struct Case {
    const char* what;
    bool needsOwners;
    // Lays out the station; `theirs` is a folder of another account outside the data root.
    std::function<void(OwnedFolders&, const QString& theirs)> prepare;
    QString folder;  // the refused folder, as the box names it
    QString fault;
  };
  const QString root = QStringLiteral("<root>");
  const Case cases[] = {
      {"a parent folder a link to another account's folder", false,
       [](OwnedFolders& t, const QString& theirs) {
         // That account's copy of the data folder names its own server.
         ASSERT_TRUE(QDir().mkpath(theirs + "/quendal/data"));
         ASSERT_TRUE(testsupport::putNativeFile(theirs + "/quendal/cl.ini", t.stationIni()));
         ASSERT_TRUE(QDir().mkpath(nativePath("c:\\ProgramData")));
         ASSERT_TRUE(QFile::link(theirs, nativePath("c:\\ProgramData") + "/Qor"));
       },
       QStringLiteral("c:\\ProgramData\\Qor"), QStringLiteral("ist eine Verknüpfung")},
      {"the data folder itself a link", false,
       [](OwnedFolders& t, const QString& theirs) {
         ASSERT_TRUE(testsupport::putNativeFile(theirs + "/cl.ini", t.stationIni()));
         ASSERT_TRUE(QDir().mkpath(nativePath("c:\\ProgramData\\Qor")));
         ASSERT_TRUE(QFile::link(theirs, nativePath("c:\\ProgramData\\Qor") + "/quendal"));
       },
       QStringLiteral("c:\\ProgramData\\Qor\\quendal"), QStringLiteral("ist eine Verknüpfung")},
      {"a folder on the way made by another account", true,
       [](OwnedFolders& t, const QString&) {
         testsupport::putFile(startup::clIni(), t.stationIni());
         ASSERT_TRUE(testsupport::giveToOtherAccount(nativePath("c:\\ProgramData")));
       },
       QStringLiteral("c:\\ProgramData"), QStringLiteral("gehört einem anderen Benutzerkonto")},
      {"the data folder made by another account", true,
       [](OwnedFolders& t, const QString&) {
         testsupport::putFile(startup::clIni(), t.stationIni());
         ASSERT_TRUE(testsupport::giveToOtherAccount(nativePath("c:\\ProgramData\\Qor\\quendal")));
       },
       QStringLiteral("c:\\ProgramData\\Qor\\quendal"),
       QStringLiteral("gehört einem anderen Benutzerkonto")},
      {"a folder on the way open to others", false,
       [](OwnedFolders& t, const QString&) {
         testsupport::putFile(startup::clIni(), t.stationIni());
         ASSERT_EQ(::chmod(QFile::encodeName(nativePath("c:\\")).constData(), 0777), 0);
       },
       QStringLiteral("c:"), QStringLiteral("ist für andere Benutzerkonten beschreibbar")},
      {"the data root open to others", false,
       [](OwnedFolders& t, const QString&) {
         testsupport::putFile(startup::clIni(), t.stationIni());
         ASSERT_EQ(::chmod(QFile::encodeName(platform::rootFolder()).constData(), 01777), 0);
       },
       root, QStringLiteral("ist für andere Benutzerkonten beschreibbar")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (testsupport::passedOverWithoutOwners(c.what, c.needsOwners)) continue;
    QDir(platform::rootFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(platform::rootFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(platform::rootFolder()).constData(), 0700), 0);
    const testsupport::OthersFolder others;
    const QString& theirs = others.path;
    c.prepare(*this, theirs);
    ASSERT_TRUE(others.giveAway());
    const auto theirsBefore = testsupport::snapshotOf(theirs);
    const auto rootBefore = stationFolders();
    MsgBoxScript::clear();
    ProcessRecorder::clear();
    server().clearRequests();

    runStart();

    EXPECT_EQ(MsgBoxScript::shown().size(), 1);
    const platform::ShownMsgBox box = MsgBoxScript::last();
    EXPECT_EQ(box.title, "QUENDAL - Fehler");
    const QString folder = c.folder == root ? platform::rootFolder() : c.folder;
    EXPECT_TRUE(box.text.contains(folder + " (" + c.fault + ")")) << box.text.toStdString();
    EXPECT_EQ(ProcessRecorder::exits(), (QList<platform::ExitCall>{{platform::ExitKind::End, 1}}));
    EXPECT_TRUE(ProcessRecorder::starts().isEmpty());
    EXPECT_TRUE(server().requests().empty()) << server().requestPaths().join(' ').toStdString();
    EXPECT_EQ(testsupport::snapshotOf(theirs), theirsBefore);
    EXPECT_EQ(stationFolders(), rootBefore);
    forms::unloadAll();
    ::chmod(QFile::encodeName(platform::rootFolder()).constData(), 0700);
    ::chmod(QFile::encodeName(nativePath("c:\\")).constData(), 0755);
  }
}

// ---- Folders inside the data folder ----

// A sub-folder another account made in the data folder before the first start stays theirs
// whatever its mode: it is put aside as a link is, said in the same box, and the client
// makes its own in its place. A sub-folder of its own that others could write in is closed.
TEST_F(OwnedFolders, ASubFolderOfAnotherAccountIsPutAsideAndAnOpenOneOfItsOwnClosed) {
  if (!testsupport::canChangeOwners())
    GTEST_SKIP() << "files cannot be given to another account here: not tried";
  testsupport::putFile(startup::clIni(), stationIni());
  const QString data = QDir::cleanPath(nativePath(DataFolder::Data));
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_TRUE(testsupport::putNativeFile(data + "/" + kBranch + ".ini", "their guests\r\n", 0666));
  ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0777), 0);
  ASSERT_TRUE(testsupport::giveTreeToOtherAccount(data));
  const auto theirs = testsupport::snapshotOf(data);
  const QString pics = QDir::cleanPath(nativePath(DataFolder::Pics));
  ASSERT_TRUE(QDir().mkpath(pics));
  ASSERT_EQ(::chmod(QFile::encodeName(pics).constData(), 0777), 0);
  MsgBoxScript::clear();

  runStart();

  const QString dataFolder = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\data");
  const auto boxes = boxesTitled("QUENDAL - Fehler");
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(
      boxes[0].text.contains(dataFolder + " (beiseitegelegt als " + dataFolder + ".beschaedigt)"))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("anderen Benutzerkontos")) << boxes[0].text.toStdString();
  // Theirs, as they left it, beside the station's own.
  EXPECT_EQ(testsupport::snapshotOf(data + ".beschaedigt"), theirs);
  EXPECT_EQ(testsupport::ownerAt(data), long(::geteuid()));
  EXPECT_EQ(testsupport::modeAt(data), 0700);
  EXPECT_EQ(testsupport::modeAt(pics), 0700);
  const QString stationCopy = DataFolder::Data + kBranch + ".ini";
  EXPECT_EQ(platform::readFileBytes(stationCopy), kGuestLine + "-10002\r\n");
  EXPECT_EQ(testsupport::ownerAt(nativePath(stationCopy)), long(::geteuid()));
  EXPECT_EQ(testsupport::modeAt(nativePath(stationCopy)), 0600);
  EXPECT_TRUE(cMain::instance().isVisible());
}

// A station file rewritten takes the mode of a new one at the most (the account's alone),
// whatever mode it had: the branch guest copies and the branch list downloaded at the start.
TEST_F(OwnedFolders, ARewrittenStationFileTakesNoWiderModeThanANewOne) {
  testsupport::putFile(startup::clIni(), stationIni());
  const struct {
    QString file;
    mode_t before;
  } files[] = {
      {DataFolder::Data + QStringLiteral("10001.ini"), 0666},
      {DataFolder::Data + QStringLiteral("10002.ini"), 0644},
      {DataFolder::Data + QStringLiteral("10003.ini"), 0604},
      {DataFolder::file(QStringLiteral("flics.ini")), 0640},
  };
  for (const auto& f : files) {
    testsupport::putFile(f.file, kGuestLine + "-old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(nativePath(f.file)).constData(), f.before), 0);
  }

  runStart();

  ASSERT_TRUE(cMain::instance().isVisible());
  for (const auto& f : files) {
    SCOPED_TRACE(f.file.toStdString());
    EXPECT_NE(platform::readFileBytes(f.file), kGuestLine + "-old\r\n");  // rewritten
    EXPECT_EQ(testsupport::modeAt(nativePath(f.file)), 0600);
  }
}

// ---- Emptying folders ----

// Puts an environment variable back as it was.
class EnvironmentGuard {
 public:
  EnvironmentGuard(const char* name, const QByteArray& value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
  }
  ~EnvironmentGuard() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

// The start empties the update work folder and the per-user VirtualStore copies of the data
// folder; none of them is emptied through a link, nor when it is another account's: the
// files a link leads to stay, and the box names what was refused. The folders that are the
// station's own are emptied as ever.
TEST_F(OwnedFolders, NoFolderIsEmptiedThroughALink) {
  const EnvironmentGuard user("USER", "kasse1");
  const QString store =
      QStringLiteral("c:\\Users\\kasse1\\AppData\\Local\\VirtualStore\\ProgramData\\Qor\\quendal");
  const QString ownTemp = DataFolder::Temp + QStringLiteral("alt.exe");
  const QString ownStoreLog = store + QStringLiteral("\\log\\alt.ini");
  struct Case {
    const char* what;
    bool needsOwners;
    // Plants the link (or the folder) whose files must stay; returns the native folder
    // that holds them.
    std::function<QString(const QString& elsewhere)> prepare;
    QString said;         // what the box says
    QStringList emptied;  // station files that go as ever
  };
  const auto linkTo = [](const QString& systemPath, const QString& target) {
    const QString native = nativePath(systemPath);
    EXPECT_TRUE(QDir().mkpath(QFileInfo(native).absolutePath()));
    EXPECT_TRUE(QFile::link(target, native));
  };
  const Case cases[] = {
      {"the update work folder a link",
       false,
       [&](const QString& elsewhere) {
         linkTo(QStringLiteral("c:\\ProgramData\\Qor\\quendal\\temp"), elsewhere);
         return elsewhere;
       },
       QStringLiteral("c:\\ProgramData\\Qor\\quendal\\temp (beiseitegelegt als "
                      "c:\\ProgramData\\Qor\\quendal\\temp.beschaedigt)"),
       {ownStoreLog}},
      {"a VirtualStore folder a link",
       false,
       [&](const QString& elsewhere) {
         linkTo(store + "\\data", elsewhere);
         return elsewhere;
       },
       store + QStringLiteral("\\data (ist eine Verknüpfung)"),
       {ownTemp, ownStoreLog}},
      {"a folder above the VirtualStore folders a link",
       false,
       [&](const QString& elsewhere) {
         const QString inside = elsewhere + "/Local/VirtualStore/ProgramData/Qor/quendal";
         EXPECT_TRUE(QDir().mkpath(inside));
         linkTo(QStringLiteral("c:\\Users\\kasse1\\AppData"), elsewhere);
         return inside;
       },
       QStringLiteral("c:\\Users\\kasse1\\AppData (ist eine Verknüpfung)"),
       {ownTemp}},
      {"the VirtualStore folder another account's",
       true,
       [&](const QString&) {
         const QString native = nativePath(store);
         EXPECT_TRUE(QDir().mkpath(native));
         EXPECT_TRUE(testsupport::giveToOtherAccount(native));
         return native;
       },
       store + QStringLiteral(" (gehört einem anderen Benutzerkonto)"),
       {ownTemp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (testsupport::passedOverWithoutOwners(c.what, c.needsOwners)) continue;
    QDir(platform::rootFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(platform::rootFolder()));
    testsupport::putFile(startup::clIni(), "[OFFLINE]\r\nA=1\r\n");
    for (const QString& own : c.emptied) testsupport::putFile(own, "x");
    QTemporaryDir elsewhere;
    const QString keep = c.prepare(elsewhere.path()) + "/keep.txt";
    ASSERT_TRUE(testsupport::putNativeFile(keep, "kept"));
    MsgBoxScript::clear();

    runStart();

    EXPECT_TRUE(QFile::exists(keep));
    const auto boxes = boxesTitled("QUENDAL - Fehler");
    EXPECT_EQ(boxes.size(), 1);
    const QString said = boxes.isEmpty() ? QString() : boxes[0].text;
    EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
    for (const QString& own : c.emptied)
      EXPECT_FALSE(platform::pathExists(own)) << own.toStdString();
    EXPECT_TRUE(ProcessRecorder::exits().isEmpty());  // the start goes on
    forms::unloadAll();
  }
}

// ---- Folders open to their group ----

// Write access for a folder's group is write access for other accounts, and so is write
// access for others alone: with each such mode, a folder on the way to the data folder stops
// the start as one open to everybody does, the data folder and its sub-folders are closed to
// the account, and the other folders the start reads or empties are said in a box and left
// as they are.
TEST_F(OwnedFolders, AFolderItsGroupMayWriteInIsNoMoreTheStationsThanOneOpenToAll) {
  const EnvironmentGuard user("USER", "kasse1");
  const QString root = QStringLiteral("<root>");
  const QString store = startup::virtualStoreFolders(QStringLiteral("kasse1"))[1];
  enum class Outcome { NoStart, Closed, Said };
  struct Case {
    QStringList folders;  // given the mode; `root` is the data root
    Outcome outcome;
    QString name;  // as a box names the first folder
  };
  QStringList dataFolders{DataFolder::Path};
  for (const QLatin1String sub : DataFolder::SubFolders) dataFolders << sub;
  const Case cases[] = {
      {{root}, Outcome::NoStart, platform::rootFolder()},
      {{QStringLiteral("c:\\")}, Outcome::NoStart, QStringLiteral("c:")},
      {{QStringLiteral("c:\\ProgramData")}, Outcome::NoStart, QStringLiteral("c:\\ProgramData")},
      {{DataFolder::MakerFolder}, Outcome::NoStart, QStringLiteral("c:\\ProgramData\\Qor")},
      {dataFolders, Outcome::Closed, {}},
      {{QStringLiteral("C:\\QUENDAL")}, Outcome::Said, QStringLiteral("c:\\QUENDAL")},
      {{QStringLiteral("c:\\Users\\kasse1")}, Outcome::Said, QStringLiteral("c:\\Users\\kasse1")},
      {{store + QStringLiteral("\\data")}, Outcome::Said, store + QStringLiteral("\\data")},
  };
  const auto native = [&root](const QString& folder) {
    return folder == root ? platform::rootFolder() : QDir::cleanPath(nativePath(folder));
  };
  const QString fault = QStringLiteral(" (ist für andere Benutzerkonten beschreibbar)");
  for (const mode_t mode : {0775, 0770, 0757, 0703}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(QString::number(mode, 8).toStdString() + " " + c.folders.first().toStdString());
      QDir(platform::rootFolder()).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(platform::rootFolder()));
      testsupport::putFile(startup::clIni(), stationIni());
      for (const QString& folder : c.folders) ASSERT_TRUE(QDir().mkpath(native(folder)));
      const QString kept = native(c.folders.first()) + "/keep.ini";
      ASSERT_TRUE(testsupport::putNativeFile(kept, "kept", 0600));
      for (const QString& folder : c.folders)
        ASSERT_EQ(::chmod(QFile::encodeName(native(folder)).constData(), mode), 0);
      MsgBoxScript::clear();
      ProcessRecorder::clear();
      server().clearRequests();

      runStart();

      const auto boxes = boxesTitled("QUENDAL - Fehler");
      const QString said = boxes.isEmpty() ? QString() : boxes[0].text;
      switch (c.outcome) {
        case Outcome::NoStart:
          EXPECT_EQ(boxes.size(), 1);
          EXPECT_TRUE(said.contains(c.name + fault)) << said.toStdString();
          EXPECT_EQ(ProcessRecorder::exits(),
                    (QList<platform::ExitCall>{{platform::ExitKind::End, 1}}));
          EXPECT_TRUE(server().requests().empty());
          EXPECT_EQ(testsupport::modeAt(native(c.folders.first())), int(mode));
          break;
        case Outcome::Closed:
          EXPECT_TRUE(boxes.isEmpty()) << said.toStdString();
          for (const QString& folder : c.folders)
            EXPECT_EQ(testsupport::modeAt(native(folder)), 0700) << folder.toStdString();
          EXPECT_TRUE(forms::exists<cMain>() && cMain::instance().isVisible());
          break;
        case Outcome::Said:
          EXPECT_EQ(boxes.size(), 1);
          EXPECT_TRUE(said.contains(c.name + fault)) << said.toStdString();
          EXPECT_TRUE(QFile::exists(kept));
          EXPECT_EQ(testsupport::modeAt(native(c.folders.first())), int(mode));
          EXPECT_TRUE(forms::exists<cMain>() && cMain::instance().isVisible());
          break;
      }
      forms::unloadAll();
    }
  }
}

// ---- Named pipes ----

// A named pipe where a station file belongs holds nobody: the start reads it as a file it
// cannot read and runs on to the console.
TEST_F(OwnedFolders, ANamedPipeInPlaceOfAStationFileDoesNotHoldTheStart) {
  const QString files[] = {
      startup::clIni(),
      startup::branchSettingsPath(kBranch),
      DataFolder::file(QStringLiteral("logpending.ini")),
      DataFolder::file(QStringLiteral("unsettled.ini")),
      DataFolder::Data + kBranch + QStringLiteral(".ini"),
      startup::branchSettingsBackupPath(kBranch),
  };
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    QDir(platform::rootFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(platform::rootFolder()));
    if (file != startup::clIni()) testsupport::putFile(startup::clIni(), stationIni());
    ASSERT_TRUE(testsupport::makeFifo(nativePath(file)));
    MsgBoxScript::clear();

    {
      const testsupport::FifoWatch watch({nativePath(file)});
      runStart();
      EXPECT_TRUE(watch.held().isEmpty()) << "the start waited on the pipe";
    }
    // The start ran to its end: the console, or (without cl.ini) the stop for want of a
    // server.
    if (file == startup::clIni()) {
      EXPECT_TRUE(start::instance().RX->isVisibleTo(&start::instance()));
    } else {
      EXPECT_TRUE(cMain::instance().isVisible());
    }
    forms::unloadAll();
  }
}

}  // namespace
