// A power cut right after a file was replaced atomically finds the new content on the disk,
// not an empty or zeroed file: each way the station replaces a file puts the new file's
// bytes on the disk (fsync or fdatasync, all of them) before the rename gives it the
// target's name. Seen in a child process into which a small library is preloaded that
// writes down its syncs and renames in the order they happen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <functional>
#include <iostream>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "support/build_paths.h"
#include "support/sync_record.h"

namespace {

using Registry::Root;

const QString kData = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\");
const QString kSource = QStringLiteral("c:\\update\\");

// Each way a file is replaced, and the file it replaces.
struct Replacement {
  const char* what;
  std::function<QString()> target;  // the file's native path
  std::function<bool()> replace;
};

const QList<Replacement>& replacements() {
  static const QList<Replacement> all = {
      {"a new file written",
       [] { return platform::mapPath(kData + QStringLiteral("data\\10001.ini")); },
       [] {
         return platform::writeFileAtomic(kData + QStringLiteral("data\\10001.ini"),
                                          QByteArray(9000, 'g'));
       }},
      {"a file written over", [] { return platform::mapPath(kData + QStringLiteral("flics.ini")); },
       [] {
         return platform::writeFileAtomic(kData + QStringLiteral("flics.ini"), "alt\r\n") &&
                platform::writeFileAtomic(kData + QStringLiteral("flics.ini"),
                                          QByteArray(300, 'f'));
       }},
      {"a private INI value saved",
       [] { return platform::mapPath(kData + QStringLiteral("cl.ini")); },
       [] {
         platform::markPrivate(kData + QStringLiteral("cl.ini"));
         return iniDateien::SaveINISetting(kData + QStringLiteral("cl.ini"), "start", "FL",
                                           "10001") &&
                iniDateien::SaveINISetting(kData + QStringLiteral("cl.ini"), "start", "ID",
                                           "hall7");
       }},
      {"a registry value saved", [] { return Registry::storeFile(Root::HKEY_LOCAL_MACHINE); },
       [] {
         Registry::SaveRegString(Root::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Qor"),
                                 QStringLiteral("v"), QStringLiteral("1"));
         return true;
       }},
      {"a file copied", [] { return platform::mapPath(kData + QStringLiteral("unsettled.ini")); },
       [] {
         return platform::writeFileAtomic(kSource + QStringLiteral("unsettled.ini"),
                                          QByteArray(70000, 'u')) &&
                platform::copyFileAtomic(kSource + QStringLiteral("unsettled.ini"),
                                         kData + QStringLiteral("unsettled.ini"));
       }},
      {"an update file installed",
       [] { return platform::mapPath(kData + QStringLiteral("quendal_cl.exe")); },
       [] {
         return platform::writeFileAtomic(kSource + QStringLiteral("quendal_cl.exe"),
                                          "#!/bin/sh\n") &&
                platform::installFileAtomic(kSource + QStringLiteral("quendal_cl.exe"),
                                            kData + QStringLiteral("quendal_cl.exe"));
       }},
  };
  return all;
}

// Run in a child process by the test below, on the data root it is given: makes every
// replacement once and says which failed.
TEST(AtomicWriteSyncChild, DISABLED_ReplaceEachWay) {
  const QByteArray root = qgetenv("QUENDAL_TEST_SYNC_ROOT");
  if (root.isEmpty()) GTEST_SKIP();
  qputenv("QUENDAL_ROOT", root);
  for (const Replacement& r : replacements())
    if (!r.replace()) std::cout << "failed: " << r.what << std::endl;
}

struct Sync {
  QByteArray file;  // device and inode
  qint64 size;
};

// The files written in place by the child below: one that must outlive a power cut, one
// that must outlive a kill only. Each is written twice, growing and then shrinking.
const QString kPowerCutMark = kData + QStringLiteral("powercut.ini");
const QString kKillMark = kData + QStringLiteral("kill.ini");
const QByteArray kMarkGrown = "[temp]\r\nStampPending=10001,10002,10003\r\n";
const QByteArray kMarkShrunk = "[temp]\r\nStampPending=10002\r\n";

TEST(AtomicWriteSyncChild, DISABLED_WriteInPlace) {
  const QByteArray root = qgetenv("QUENDAL_TEST_SYNC_ROOT");
  if (root.isEmpty()) GTEST_SKIP();
  qputenv("QUENDAL_ROOT", root);
  for (const QByteArray& bytes : {kMarkGrown, kMarkShrunk}) {
    if (!platform::writeFileInPlace(kPowerCutMark, bytes, platform::Outlives::PowerCut))
      std::cout << "failed: the write to outlive a power cut" << std::endl;
    if (!platform::writeFileInPlace(kKillMark, bytes, platform::Outlives::Kill))
      std::cout << "failed: the write to outlive a kill" << std::endl;
  }
}

// A small file of the station's own written in place syncs only where a power cut must not
// lose it: the write to outlive a kill goes without a sync (the owed switch-off of every
// admission), the other is on the disk, all its bytes, before the write returns.
TEST(AtomicWriteSync, AWriteInPlaceIsSyncedOnlyWhereAPowerCutMustNotLoseIt) {
  const QList<QByteArray> lines =
      testsupport::recordedChild("AtomicWriteSyncChild.DISABLED_WriteInPlace").lines;
  QList<QByteArray> powerCutSyncs, killSyncs;
  for (const QByteArray& line : lines) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 3 || fields[0] != "sync") continue;
    if (fields[1] == testsupport::recordedName(kPowerCutMark)) powerCutSyncs << fields[2];
    if (fields[1] == testsupport::recordedName(kKillMark)) killSyncs << fields[2];
  }
  EXPECT_EQ(powerCutSyncs, (QList<QByteArray>{QByteArray::number(kMarkGrown.size()),
                                              QByteArray::number(kMarkShrunk.size())}));
  EXPECT_TRUE(killSyncs.isEmpty());
  for (const QString& mark : {kPowerCutMark, kKillMark})
    EXPECT_EQ(platform::readFileBytes(mark), kMarkShrunk) << mark.toStdString();
}

TEST(AtomicWriteSync, EveryReplacedFileIsOnTheDiskBeforeItTakesItsPlace) {
  const QString root = platform::rootFolder();
  const QList<QByteArray> lines =
      testsupport::recordedChild("AtomicWriteSyncChild.DISABLED_ReplaceEachWay").lines;
  // The renames onto each file below the data root, in order, and what was synced since
  // the rename before (an inode freed by a rename may come back for a later file).
  QList<Sync> synced;
  QMap<QByteArray, int> renamesOnto;
  for (const QByteArray& line : lines) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() >= 3 && fields[0] == "sync")
      synced << Sync{fields[1], fields[2].toLongLong()};
    if (fields.size() < 4 || fields[0] != "rename") continue;
    qsizetype at = 0;  // past "rename", the file and its size
    for (int field = 0; field < 3; ++field) at = line.indexOf(' ', at) + 1;
    const QByteArray target = line.mid(at);
    const qint64 size = fields[2].toLongLong();
    const bool wasSynced = std::any_of(synced.begin(), synced.end(), [&](const Sync& s) {
      return s.file == fields[1] && s.size == size;
    });
    synced.clear();
    if (!target.startsWith(QFile::encodeName(root) + '/')) continue;
    ++renamesOnto[target];
    // Its bytes, all of them, were on the disk before it took the target's place.
    EXPECT_TRUE(wasSynced) << target.toStdString() << " took its name before its " << size
                           << " bytes were synced";
  }
  for (const Replacement& r : replacements()) {
    SCOPED_TRACE(r.what);
    const QByteArray target = QFile::encodeName(r.target());
    EXPECT_GE(renamesOnto.value(target), 1) << target.toStdString() << " was not replaced";
  }
}

}  // namespace
