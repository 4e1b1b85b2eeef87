// The station's files against a full disk and against links planted where they belong: a
// write that cannot be made leaves the old file as it was and says so, and no write goes
// through a link.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <iostream>

#include "platform/files.h"
#include "platform/fingerprint.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "support/fifo_watch.h"
#include "support/full_disk.h"
#include "support/link_targets.h"
#include "support/other_account.h"

namespace {

namespace fp = platform::fingerprint;

// Paths are given in the Windows form; platform::mapPath gives the native path wherever a test
// needs to look at the disk itself. Files written as a source for a copy go under kSource, outside
// kData, so that filling the disk of kData or planting a link there touches the target of the copy
// and not its source.
const QString kData = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\");
const QString kSource = QStringLiteral("c:\\download\\");

// Takes a native path, not a station path. A file that cannot be opened gives a marker text
// instead of empty bytes, so a file that vanished is told apart from one that was cut to nothing.
QByteArray bytesOf(const QString& native) {
  QFile f(native);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A template database with one record whose prints take `printBytes` each.
void makeDatabase(const QString& systemPath, const QString& user, qsizetype printBytes) {
  // The folder is what stands before the last backslash: "c:\download\FP10001.mdb" gives
  // "c:\download". The ASSERT macros need a void function, and a failing one leaves only this
  // helper, not the test that called it.
  ASSERT_TRUE(platform::makeFolder(systemPath.left(systemPath.lastIndexOf(u'\\'))));
  ASSERT_TRUE(fp::createDatabase(systemPath));
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(systemPath, db), fp::status::Ok);
  fp::Record record;
  record.userId = user;
  record.memo = QStringLiteral("");  // the column takes no NULL
  record.template1 = QByteArray(printBytes, 'a');
  record.template2 = QByteArray(printBytes, 'b');
  ASSERT_EQ(fp::addData(db, record), fp::status::Ok);
  // Closed before returning, so the caller takes its bytes and its copies from a database that no
  // handle still has open.
  fp::closeDatabase(db);
}

// The users of the database's records; "<not usable>" when it does not open.
QStringList usersOf(const QString& systemPath) {
  fp::Handle db = 0;
  if (fp::openDatabase(systemPath, db) != fp::status::Ok) return {"<not usable>"};
  QStringList users;
  // Starts at 0, so a count that cannot be read gives an empty list. A record that cannot be read
  // is left out, and the list then differs from the expected one.
  int count = 0;
  fp::dataNumber(db, count);
  for (int i = 0; i < count; ++i) {
    fp::Record record;
    if (fp::dataByIndex(db, i, record) == fp::status::Ok) users << record.userId;
  }
  fp::closeDatabase(db);
  return users;
}

// Each kind of write the station makes, onto a disk that is full to the last byte: the
// write says it failed, the old file stands byte for byte, nothing is left beside it; once
// there is room again the same write goes through.
TEST(FullDisk, EveryKindOfWriteKeepsTheOldFileAndSaysItFailed) {
  const QString cl = kData + QStringLiteral("cl.ini");
  const QString guests = kData + QStringLiteral("data\\10001.ini");
  const QString sysLog = kData + QStringLiteral("log\\sys_2026_1_10001.ini");
  const QString fpCopy = kData + QStringLiteral("data\\FP10001.mdb");
  const QByteArray smallOld = "[start]\r\nFL=10001\r\n";
  // The log's last page has 22 bytes left: the line takes more.
  const QByteArray logOld = QByteArray(4072, 'A') + "\r\n";
  // One kind of write. The start state comes either from `old`, written as the content of `file`,
  // or from `prepare`, which may also only lay out a source beside it. `write` runs twice, first
  // on the full disk and then with room, so it must be repeatable and must leave bytes that differ
  // from the start state.
  struct Case {
    const char* what;
    QString file;
    QByteArray old;  // empty: made by `prepare`
    std::function<void()> prepare;
    std::function<bool()> write;
  };
  // The lambdas capture the paths by reference, which holds because the array and the paths live
  // in the same test body. The sizes vary on purpose: 232 bytes and 40 KiB take the same atomic
  // write once with little data and once with many pages.
  const Case cases[] = {
      {"INI value into cl.ini (a rewrite smaller than any buffer)",
       cl,
       smallOld,
       {},
       [&] { return iniDateien::SaveINISetting(cl, "start", "Server", QString(200, u's')); }},
      {"small atomic rewrite",
       guests,
       smallOld,
       {},
       [&] { return platform::writeFileAtomic(guests, QByteArray(232, 'g')); }},
      {"large atomic rewrite",
       guests,
       smallOld,
       {},
       [&] { return platform::writeFileAtomic(guests, QByteArray(40 * 1024, 'g')); }},
      {"log line appended",
       sysLog,
       logOld,
       {},
       [&] { return platform::appendLine(sysLog, QString(100, u'L')); }},
      {"file copied", kData + QStringLiteral("unsettled.ini"), smallOld,
       [&] { ASSERT_TRUE(platform::writeFileAtomic(kSource + "unsettled.ini", "x=1\r\n")); },
       [&] {
         // The source was laid out by `prepare` before the disk was filled, so what can fail here
         // is writing the target, not finding something to copy.
         return platform::copyFileAtomic(kSource + "unsettled.ini",
                                         kData + QStringLiteral("unsettled.ini"));
       }},
      {"update file installed", kData + QStringLiteral("Zelmor.exe"), smallOld,
       [&] { ASSERT_TRUE(platform::writeFileAtomic(kSource + "Zelmor.exe", "#!/bin/sh\n")); },
       [&] {
         return platform::installFileAtomic(kSource + "Zelmor.exe",
                                            kData + QStringLiteral("Zelmor.exe"));
       }},
      {"station mark written in place (its file fills its page: more needs another)",
       kData + QStringLiteral("stationmarks.ini"),
       QByteArray("[temp]\r\nStampPending=10001\r\nseenstamp10001=").leftJustified(4094, 's') +
           "\r\n",
       {},
       [&] {
         // The old content is padded to 4094 bytes and ends in a line break of two, so it is
         // exactly 4096 bytes long. Turning "10001" into "10001,10002" adds six bytes, which no
         // longer fit and need a second page that the full disk cannot give.
         return iniDateien::SaveINISettingInPlace(kData + QStringLiteral("stationmarks.ini"),
                                                  "temp", "StampPending", "10001,10002",
                                                  platform::Outlives::PowerCut);
       }},
      {"fingerprint database copied over its shared copy",
       fpCopy,
       {},
       [&] {
         // The two databases hold different users, "old" and "new". After the failed copy the user
         // list therefore shows which of them stands at the target, besides the comparison of the
         // bytes.
         makeDatabase(fpCopy, "old", 1000);
         makeDatabase(kSource + "FP10001.mdb", "new", 1000);
       },
       [&] { return platform::copyFileAtomic(kSource + "FP10001.mdb", fpCopy); }},
      {"fingerprint record added to a database on the disk",
       fpCopy,
       {},
       [&] { makeDatabase(fpCopy, "old", 1000); },
       [&] {
         // Here the database code writes into the existing file, with no copy beside it to swap
         // in. The 6000 bytes of the print are there to make the file need more space than it has.
         fp::Handle db = 0;
         if (fp::openDatabase(fpCopy, db) != fp::status::Ok) return false;
         fp::Record record;
         record.userId = "new";
         record.memo = QStringLiteral("");
         record.template1 = QByteArray(6000, 'n');
         const fp::Status added = fp::addData(db, record);
         // Closed on success and on failure alike, before the result is returned, because the test
         // reads the file's bytes right after this call.
         fp::closeDatabase(db);
         return added == fp::status::Ok;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"data", "log"})
      ASSERT_TRUE(platform::makeFolder(kData + QLatin1String(folder)));
    // Made anew for each case and given up at the end of the loop body, so neither the filling nor
    // the files of one case reach the next. The start files below are written only after it is in
    // place, so that they lie on this disk.
    testsupport::FullDisk disk(kData);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root): not tried";
    if (!c.old.isEmpty()) {
      ASSERT_TRUE(platform::writeFileAtomic(c.file, c.old));
    }
    if (c.prepare) c.prepare();
    const QString native = platform::mapPath(c.file);
    // Bytes and names are taken after `prepare` and before the disk is filled. Taken earlier they
    // would miss what `prepare` makes; taken after the write they could not show a leftover
    // temporary file.
    const QByteArray old = bytesOf(native);
    const QStringList names = disk.names();
    ASSERT_TRUE(disk.fill());

    EXPECT_FALSE(c.write());
    EXPECT_EQ(bytesOf(native), old);
    EXPECT_EQ(disk.names(), names);  // nothing half-written beside it
    // Equal bytes do not show that the database can still be opened while the disk is full, so
    // this opens it and reads its user. It comes after the comparisons because opening a database
    // might itself touch files.
    if (c.file == fpCopy) {
      EXPECT_EQ(usersOf(fpCopy), QStringList{"old"});
    }

    // The same closure runs again with nothing else changed. Its success shows that the first
    // failure came from the lack of space and that the failed attempt left nothing behind that
    // blocks a later one.
    disk.makeRoom();
    EXPECT_TRUE(c.write());
    EXPECT_NE(bytesOf(native), old);
  }
}

// ---- Links planted where the station's files belong ----

// The station's files and the writes that make them.
struct StationWrite {
  // `file` is the place where the link is planted, and `write` must aim at that same path, or the
  // test would check a link that the write never meets. `write` returns true only when it claims
  // success.
  const char* what;
  QString file;
  std::function<bool()> write;
};

// The lambdas outlive this function inside the returned list, so those that use its local paths
// capture them by value. The others build their path from kData, which lives as long as the
// program.
std::vector<StationWrite> stationWrites() {
  const QString fpCopy = kData + QStringLiteral("data\\FP10001.mdb");
  const QString guests = kData + QStringLiteral("data\\10001.ini");
  const QString sysLog = kData + QStringLiteral("log\\sys_2026_1_10001.ini");
  return {
      {"cl.ini value", kData + QStringLiteral("cl.ini"),
       [] {
         return iniDateien::SaveINISetting(kData + QStringLiteral("cl.ini"), "start", "ID",
                                           "hall7");
       }},
      {"branch guest copy", guests, [=] { return platform::writeFileAtomic(guests, "guest\r\n"); }},
      {"clientdata.ini", kData + QStringLiteral("clientdata.ini"),
       [] {
         return platform::writeFileAtomic(kData + QStringLiteral("clientdata.ini"), "guest\r\n");
       }},
      {"unsettled.ini", kData + QStringLiteral("unsettled.ini"),
       [] {
         return platform::writeFileAtomic(kData + QStringLiteral("unsettled.ini"), "10001;1\r\n");
       }},
      {"system log line", sysLog, [=] { return platform::appendLine(sysLog, "01.01.2026_start"); }},
      {"owed entrance log row", kData + QStringLiteral("logpending.ini"),
       [] {
         // This row and the next work on part of a file at an offset instead of replacing it
         // whole. Such writes open the file that stands there, where a link would lead them to its
         // target, while a swap by renaming would replace the link itself.
         return platform::writeFileTail(kData + QStringLiteral("logpending.ini"), 0,
                                        "-;2026_1_10001.ini;A_1\r\n");
       }},
      {"owed entrance log row marked", kData + QStringLiteral("logpending.ini"),
       [] {
         return platform::overwriteFileBytes(kData + QStringLiteral("logpending.ini"), 0, "#");
       }},
      {"station mark written in place", kData + QStringLiteral("stationmarks.ini"),
       [] {
         return platform::writeFileInPlace(kData + QStringLiteral("stationmarks.ini"),
                                           "[temp]\r\nRelayOffPending=3\r\n",
                                           platform::Outlives::Kill);
       }},
      {"fingerprint database copy", fpCopy,
       [=] {
         // The source is written first, at a place where no link is planted, and the result of the
         // copy then decides. The installed program below follows the same pattern.
         return platform::writeFileAtomic(kSource + "FP10001.mdb", "db") &&
                platform::copyFileAtomic(kSource + "FP10001.mdb", fpCopy);
       }},
      {"installed program", kData + QStringLiteral("quendal_cl.exe"),
       [] {
         return platform::writeFileAtomic(kSource + "quendal_cl.exe", "#!/bin/sh\n") &&
                platform::installFileAtomic(kSource + "quendal_cl.exe",
                                            kData + QStringLiteral("quendal_cl.exe"));
       }},
      {"read-only flag cleared", kData + QStringLiteral("liesmich.txt"),
       [] { return platform::setNormalAttributes(kData + QStringLiteral("liesmich.txt")); }},
      {"credential file made private", kData + QStringLiteral("OASISToDo.INI"),
       [] {
         platform::markPrivate(kData + QStringLiteral("OASISToDo.INI"));
         return false;  // says nothing; what counts is that the link's target kept its mode
       }},
  };
}

// Crosses each write with four kinds of target. They fail in different ways if a link is followed:
// a file would be changed, a missing target would be created, and a folder would receive or lose
// something.
TEST(PlantedLink, NoStationWriteGoesThroughIt) {
  const testsupport::LinkTargets to;
  const struct {
    const char* what;
    QString target;
  } kinds[] = {
      {"a file of another account", to.othersFile},
      {"a file outside the data root", to.ownFile},
      {"nothing (a dangling link)", to.missing},
      {"a folder", to.folder},
  };
  for (const StationWrite& w : stationWrites()) {
    for (const auto& k : kinds) {
      SCOPED_TRACE(std::string(w.what) + " onto a link to " + k.what);
      // Targets are restored before each pair, so damage done by one write is reported for that
      // pair alone and does not make the later ones fail too.
      ASSERT_TRUE(to.reset());
      ASSERT_TRUE(to.plant(w.file, k.target));

      EXPECT_FALSE(w.write());
      const QString native = platform::mapPath(w.file);
      // The link target reads as empty when the path is no link, so this also catches a write that
      // replaced the link by a plain file and left the target alone.
      EXPECT_EQ(QFileInfo(native).symLinkTarget(), k.target);  // the link stands as it was
      EXPECT_TRUE(to.untouched());
      // Removes the link itself, not what it leads to, and so frees the name for the next pair.
      QFile::remove(native);
    }
  }
}

// ---- What stands where a station file is read ----

// Every read of a station file takes a plain file only: a link (to another account's file,
// to one of the own account's, to a folder), a named pipe, a device or a folder in the
// file's place reads as a file that cannot be read, at once; nothing behind it is read.
TEST(StationFileRead, TakesAPlainFileOnlyAndWaitsForNothing) {
  const testsupport::LinkTargets to;
  // Once is enough here, since nothing in this test may change the targets; untouched() is asked
  // after each case.
  ASSERT_TRUE(to.reset());
  const QString file = kData + QStringLiteral("cl.ini");
  const QString native = platform::mapPath(file);
  struct Case {
    const char* what;
    bool needsRoot;
    // Returns an AssertionResult instead of a bool, so a case that cannot be laid out says why
    // when the ASSERT in the loop stops the test.
    std::function<::testing::AssertionResult()> plant;
  };
  const auto link = [&](const QString& target) { return to.plant(file, target); };
  const Case cases[] = {
      {"a link to another account's file", false, [&] { return link(to.othersFile); }},
      {"a link to a file of the own account", false, [&] { return link(to.ownFile); }},
      {"a link to a folder", false, [&] { return link(to.folder); }},
      {"a named pipe", false, [&] { return testsupport::makeFifo(native); }},
      {"a folder", false,
       [&] {
         return QDir().mkpath(native) ? ::testing::AssertionSuccess()
                                      : ::testing::AssertionFailure() << "no folder";
       }},
      {"a device that reads empty", true,
       [&] {
         // This device can be opened and read without an error and gives no bytes. A reader that
         // only looks for errors would take it for an empty file, so the checks below ask for "no
         // value" and not for empty content.
         return ::mknod(QFile::encodeName(native).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0
                    ? ::testing::AssertionSuccess()
                    : ::testing::AssertionFailure() << "no device made";
       }},
  };
  const QString copy = kSource + QStringLiteral("cl.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Passes over this one case by hand, because GTEST_SKIP would leave the whole test and drop
    // the cases already run from its result.
    if (c.needsRoot && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.what << ": no device can be made here" << std::endl;
      continue;
    }
    ASSERT_TRUE(platform::makeFolder(kData));
    ASSERT_TRUE(c.plant());
    // Opening a pipe for reading normally waits until somebody opens it for writing, so a careless
    // read would hang the test. The watch must stand before the first read and is asked after the
    // last one.
    const testsupport::FifoWatch watch({native});

    EXPECT_EQ(platform::readFileBytes(file), std::nullopt);
    EXPECT_EQ(platform::readTextFile(file), std::nullopt);
    EXPECT_FALSE(platform::MappedFile::open(file).has_value());
    // The INI reader has no way to report an error, so an unreadable file has to show as the
    // default passed in.
    EXPECT_EQ(iniDateien::GetINISetting(file, "start", "ID", "keine"), "keine");
    // Refusing the copy is not enough: no empty or partial target may appear either, which the
    // next line checks.
    EXPECT_FALSE(platform::copyFileAtomic(file, copy));
    EXPECT_FALSE(platform::pathExists(copy));

    EXPECT_TRUE(watch.held().isEmpty()) << "a read waited on the pipe";
    EXPECT_TRUE(to.untouched());
    // remove takes away the link, the pipe or the device, and rmdir the empty folder of the folder
    // case. The call that does not fit the case simply fails, so neither result is checked.
    QFile::remove(native);
    QDir().rmdir(native);
  }
}

// Emptying a folder deletes its plain files only, and none through a link: not when the
// folder or one on the way to it is a link or another account's, and not what a link in it
// leads to.
TEST(EmptyingAFolder, DeletesNothingThroughALink) {
  const QString folder = kData + QStringLiteral("temp");
  const QString native = platform::mapPath(folder);
  struct Case {
    const char* what;
    bool needsOwners;
    // Lays the folder out; returns the file that must stay.
    std::function<QString(const QString& elsewhere)> prepare;
  };
  // Hands the path back so that a case can create the file and name it as the one to keep in one
  // step. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
  const auto fileAt = [](const QString& path) {
    EXPECT_TRUE(testsupport::putNativeFile(path, "kept"));
    return path;
  };
  const Case cases[] = {
      {"the folder a link", false,
       [&](const QString& elsewhere) {
         EXPECT_TRUE(QFile::link(elsewhere, native));
         return fileAt(elsewhere + "/update.exe");
       }},
      {"a folder on the way a link", false,
       [&](const QString& elsewhere) {
         // The last folder, temp, is a real one here; the link stands two levels higher, in the
         // place of Qor. Looking only at the folder that is to be emptied would find nothing
         // wrong, so each step of the way has to be looked at. The old Qor must go first, as a
         // link cannot be made over an existing folder.
         EXPECT_TRUE(QDir().mkpath(elsewhere + "/quendal/temp"));
         const QString qor = platform::mapPath(QStringLiteral("c:\\ProgramData\\Qor"));
         QDir(qor).removeRecursively();
         EXPECT_TRUE(QFile::link(elsewhere, qor));
         return fileAt(elsewhere + "/quendal/temp/update.exe");
       }},
      {"a link in the folder", false,
       [&](const QString& elsewhere) {
         EXPECT_TRUE(QDir().mkpath(native));
         const QString target = fileAt(elsewhere + "/update.exe");
         // The link carries the same file name as its target, and the returned path is the target.
         // Whether the link itself stays is checked further down, in the folder of the station's
         // own.
         EXPECT_TRUE(QFile::link(target, native + "/update.exe"));
         return target;
       }},
      {"the folder another account's", true,
       [&](const QString&) {
         // The file is put in before the folder is given away, so the folder belongs to the other
         // account by the time it is to be emptied.
         const QString kept = fileAt(native + "/update.exe");
         EXPECT_TRUE(testsupport::giveToOtherAccount(native));
         return kept;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (testsupport::passedOverWithoutOwners(c.what, c.needsOwners)) continue;
    // Clears the links and the foreign folder of the case before. Links are removed as links, so
    // their targets are not emptied along with them.
    QDir(platform::rootFolder()).removeRecursively();
    ASSERT_TRUE(platform::makeFolder(kData));
    QTemporaryDir elsewhere;
    const QString kept = c.prepare(elsewhere.path());

    platform::deleteFilesIn(folder);

    EXPECT_TRUE(QFile::exists(kept));
  }

  // The folder of the station's own: its plain files go, hidden ones, links and sub-folders
  // stay.
  QDir(platform::rootFolder()).removeRecursively();
  // The counterpart to the cases above, which a function that deletes nothing would pass as well.
  // Of the five entries, a.exe and b.ini must be gone; the hidden file, the link and the
  // sub-folder remain.
  QTemporaryDir elsewhere;
  for (const char* name : {"a.exe", "b.ini", ".versteckt", "sub/c.ini"})
    fileAt(native + "/" + name);
  ASSERT_TRUE(QFile::link(fileAt(elsewhere.path() + "/d.ini"), native + "/d.ini"));
  platform::deleteFilesIn(folder);
  EXPECT_EQ(
      QDir(native).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
      QStringList({".versteckt", "d.ini", "sub"}));
  EXPECT_TRUE(QFile::exists(elsewhere.path() + "/d.ini"));
}

// The folder is opened wide first, so that the mode 0700 found afterwards can only come from the
// closing.
TEST(PrivateFolder, IsClosedAndNamesTheLinksThatLieInIt) {
  const QString data = QStringLiteral("c:\\ProgramData\\Qor\\quendal");
  ASSERT_TRUE(platform::writeFileAtomic(kData + QStringLiteral("cl.ini"), "[start]\r\n"));
  ASSERT_TRUE(platform::makeFolder(kData + QStringLiteral("log")));
  const QString native = platform::mapPath(data);
  ASSERT_EQ(::chmod(QFile::encodeName(native).constData(), 0777), 0);
  QTemporaryDir outside;
  // The three links differ on purpose: one leads to a file that does not exist, one lies in a
  // sub-folder and leads to a folder outside, one leads to a file of the same folder. All are to
  // be named, so neither the target nor the depth may decide.
  const QString elsewhere = outside.path() + QStringLiteral("/x.ini");
  ASSERT_TRUE(QFile::link(elsewhere, native + QStringLiteral("/clientdata.ini")));
  ASSERT_TRUE(QFile::link(outside.path(), native + QStringLiteral("/log/update.log")));
  ASSERT_TRUE(QFile::link(native + QStringLiteral("/cl.ini"), native + QStringLiteral("/Cl2.ini")));

  const platform::ClosedFolder closed = platform::markPrivateFolder(data);
  EXPECT_EQ(closed.refused, std::nullopt);
  // The names come back in the Windows form, sub-folder included, and in a fixed order that the
  // comparison relies on.
  EXPECT_EQ(closed.links, QStringList({data + QStringLiteral("\\Cl2.ini"),
                                       data + QStringLiteral("\\clientdata.ini"),
                                       data + QStringLiteral("\\log\\update.log")}));
  EXPECT_TRUE(closed.othersFolders.isEmpty());
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(native).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link in the folder's own place: the folder it leads to keeps its mode.
  const QString quendal = QStringLiteral("C:\\QUENDAL");
  ASSERT_TRUE(platform::makeFolder(QStringLiteral("c:\\")));
  // A temporary folder starts with mode 0700, the very mode that closing sets. With 0755 a closing
  // that went through the link becomes visible.
  ASSERT_EQ(::chmod(QFile::encodeName(outside.path()).constData(), 0755), 0);
  ASSERT_TRUE(QFile::link(outside.path(), platform::mapPath(QStringLiteral("c:\\")) + "/QUENDAL"));
  // The path is asked for with "C:" and reported with "c:", so the drive letter is expected in
  // lower case and the rest as given.
  const platform::RefusedFolder link{QStringLiteral("c:\\QUENDAL"), platform::FolderFault::Link};
  EXPECT_EQ(platform::markPrivateFolder(quendal).refused, link);
  // A native path that ends in a slash is resolved through a link in its last place, so the ending
  // must not hide the link: both spellings give the same refusal.
  EXPECT_EQ(platform::markPrivateFolder(quendal + "\\").refused, link);
  ASSERT_EQ(::stat(QFile::encodeName(outside.path()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// The folders beneath a closed folder: its own ones are closed as well; one another account
// made is named, not searched and not changed. A folder on the way that is not the
// account's own refuses the closing: nothing is made or changed.
TEST(PrivateFolder, ClosesItsOwnSubFoldersNamesOthersAndRefusesAWayNotItsOwn) {
  const QString data = QStringLiteral("c:\\ProgramData\\Qor\\quendal");
  const QString native = platform::mapPath(data);
  for (const char* sub : {"pics", "log/alt", "data"})
    ASSERT_TRUE(QDir().mkpath(native + "/" + sub));
  // The mode given when a folder is made is cut down by the umask, so it is set afterwards. "log"
  // came into being only as the parent of "log/alt" and needs its own entry.
  for (const char* sub : {"pics", "log", "log/alt", "data"})
    ASSERT_EQ(::chmod(QFile::encodeName(native + "/" + sub).constData(), 0777), 0);
  const bool owners = testsupport::canChangeOwners();
  if (owners) {
    // This link must not turn up in the list of links, which shows that the other account's folder
    // was not searched. It is planted only when the folder can be given away, because in a folder
    // of its own the link would rightly be named.
    ASSERT_TRUE(QFile::link(native + "/cl.ini", native + "/data/10001.ini"));
    ASSERT_TRUE(testsupport::giveTreeToOtherAccount(native + "/data"));
  }
  const auto theirs = testsupport::snapshotOf(native + "/data");

  const platform::ClosedFolder closed = platform::markPrivateFolder(data);

  EXPECT_EQ(closed.refused, std::nullopt);
  EXPECT_TRUE(closed.links.isEmpty()) << closed.links.join(' ').toStdString();
  // "data" is left out, as what is expected of it depends on whether it could be given away.
  for (const char* sub : {"pics", "log", "log/alt"})
    EXPECT_EQ(testsupport::modeAt(native + "/" + sub), 0700) << sub;
  if (owners) {
    EXPECT_EQ(closed.othersFolders, QStringList{data + "\\data"});
    EXPECT_EQ(testsupport::snapshotOf(native + "/data"), theirs);
  } else {
    std::cout << "[ SKIPPED  ] another account's folder: files cannot be given away here"
              << std::endl;
  }

  // A way open to others above the folder.
  const QString above = platform::mapPath(QStringLiteral("c:\\ProgramData"));
  // Whoever can write in a folder above can rename the closed one and put another in its place, so
  // its own mode would protect nothing. The refusal names this upper folder and not the one asked
  // for.
  ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), 0777), 0);
  // The first closing left 0700 here. Back at 0755, the check below can tell a folder left alone
  // from one that was closed again.
  ASSERT_EQ(::chmod(QFile::encodeName(native).constData(), 0755), 0);
  const platform::ClosedFolder refused = platform::markPrivateFolder(data);
  EXPECT_EQ(refused.refused, (platform::RefusedFolder{QStringLiteral("c:\\ProgramData"),
                                                      platform::FolderFault::OpenToOthers}));
  EXPECT_EQ(testsupport::modeAt(native), 0755);
  // The same refusal for a folder that does not exist yet: the way is judged before anything is
  // made, so no new folder appears.
  EXPECT_FALSE(platform::markPrivateFolder(data + "\\neu").refused == std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(native + "/neu"));
}

}  // namespace
