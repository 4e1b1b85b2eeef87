#pragma once
// A test of this executable run in a child process with the sync recorder preloaded
// (shims/sync_record.cpp): what the child put on the disk, call by call. The executable
// is built with SYNC_RECORD_LIBRARY naming the library.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <cstdio>

#include "platform/paths.h"
#include "support/build_paths.h"

namespace testsupport {

struct RecordedChild {
  QList<QByteArray> lines;  // the recorder's lines, in order
  QByteArray output;        // what the child wrote
};

// Runs the test `childTest` ("Suite.DISABLED_Name") in a child process on its own data root,
// with QUENDAL_TEST_SYNC_ROOT set to this test's root (the child tests skip without it).
inline RecordedChild recordedChild(const QString& childTest) {
  const QString root = platform::rootFolder();
  const QString record = root + QStringLiteral("/sync-record");
  QFile::remove(record);
  const QString childTemp = root + QStringLiteral("/childtmp");
  EXPECT_TRUE(QDir().mkpath(childTemp));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUENDAL_TEST_SYNC_ROOT", root);
  env.insert("TMPDIR", childTemp);
  env.insert("LD_PRELOAD", testsupport::builtFile(QStringLiteral(SYNC_RECORD_LIBRARY)));
  env.insert("QUENDAL_SYNC_RECORD", record);
  // A sanitized child would refuse a library loaded before its runtime.
  const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
  env.insert("ASAN_OPTIONS", (sanitizer.isEmpty() ? QString() : sanitizer + u':') +
                                 QStringLiteral("verify_asan_link_order=0"));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", QStringLiteral("--gtest_filter=") + childTest});
  EXPECT_TRUE(child.waitForFinished(120000));
  RecordedChild recorded;
  recorded.output = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << recorded.output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << recorded.output.toStdString();
  EXPECT_FALSE(recorded.output.contains("failed:")) << recorded.output.toStdString();
  QFile file(record);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "nothing recorded: the library was not loaded";
  recorded.lines = file.readAll().split('\n');
  return recorded;
}

// In the child: marks a point of its road in the record, as a rename of a file of its own
// onto `name` beside the data root.
inline void markInRecord(const char* name) {
  const QByteArray folder = QFile::encodeName(platform::rootFolder());
  const QByteArray from = folder + "/record-mark";
  QFile mark(QFile::decodeName(from));
  EXPECT_TRUE(mark.open(QIODevice::WriteOnly));
  mark.close();
  EXPECT_EQ(std::rename(from.constData(), (folder + '/' + name).constData()), 0);
}

// The syncs recorded between the marks `begin` and `end` (markInRecord), each as the file's
// "<dev>:<ino>" and its size then.
inline QList<QByteArray> syncsBetween(const QList<QByteArray>& lines, const QByteArray& begin,
                                      const QByteArray& end) {
  QList<QByteArray> syncs;
  bool within = false;
  for (const QByteArray& line : lines) {
    if (line.startsWith("rename ") && line.endsWith('/' + begin)) within = true;
    if (line.startsWith("rename ") && line.endsWith('/' + end)) return syncs;
    if (within && line.startsWith("sync ")) syncs << line.mid(5);
  }
  ADD_FAILURE() << "the marks " << begin.toStdString() << " and " << end.toStdString()
                << " were not both recorded";
  return syncs;
}

// The paths of the files synced between the marks `begin` and `end`, in order: a file synced
// without a name yet (a temporary file) goes by the name the next rename of it gave it.
inline QStringList syncedFiles(const QList<QByteArray>& lines, const QByteArray& begin,
                               const QByteArray& end) {
  // What follows the first `n` blanks of a line.
  const auto after = [](const QByteArray& line, int n) {
    qsizetype at = -1;
    for (int i = 0; i < n; ++i)
      if ((at = line.indexOf(' ', at + 1)) < 0) return QByteArray();
    return line.mid(at + 1);
  };
  QStringList names;
  for (const QByteArray& sync : syncsBetween(lines, begin, end)) {
    const QByteArray file = sync.left(sync.indexOf(' '));  // <dev>:<ino> <size> <path>
    QByteArray path = after(sync, 2);
    // (Only then: the inode of a file gone is free again, and a later file may take it.)
    if (path.endsWith(" (deleted)"))
      for (qsizetype i = lines.indexOf("sync " + sync) + 1; i > 0 && i < lines.size(); ++i)
        if (lines[i].startsWith("rename " + file + ' ')) {
          path = after(lines[i], 3);
          break;
        }
    names << QFile::decodeName(path);
  }
  return names;
}

// The "<dev>:<ino>" of a file, as the record names it; empty when it cannot be looked at.
inline QByteArray recordedName(const QString& systemPath) {
  struct stat st {};
  if (::stat(QFile::encodeName(platform::mapPath(systemPath)).constData(), &st) != 0) return {};
  return QByteArray::number(qulonglong(st.st_dev)) + ':' +
         QByteArray::number(qulonglong(st.st_ino));
}

}  // namespace testsupport
