#pragma once
// Another account's folders and files, as a PC that others log on to may hold them: made by
// the tests (which run as root) and given to "nobody". A test that needs an owner other
// than its own account is skipped where it cannot change owners.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <iostream>

namespace testsupport {

// The other account: "nobody".
inline constexpr uid_t OtherAccount = 65534;

// Whether this test program can give files to another account.
inline bool canChangeOwners() {
  return ::geteuid() == 0;
}

// Gives the folder or file at the native path (a link itself, not what it leads to) to the
// other account.
inline ::testing::AssertionResult giveToOtherAccount(const QString& native) {
  if (::lchown(QFile::encodeName(native).constData(), OtherAccount, OtherAccount) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot give " << native.toStdString() << " away";
}

// The native folder, its files and sub-folders, and every one of them given to the other
// account; made where missing.
inline ::testing::AssertionResult giveTreeToOtherAccount(const QString& native) {
  if (!QDir().mkpath(native))
    return ::testing::AssertionFailure() << "cannot make " << native.toStdString();
  if (auto given = giveToOtherAccount(native); !given) return given;
  QDirIterator it(native, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    if (auto given = giveToOtherAccount(it.next()); !given) return given;
  return ::testing::AssertionSuccess();
}

// Whether a case of a table that needs another account's files is passed over here; said on
// the test's output when it is.
inline bool passedOverWithoutOwners(const char* what, bool needsOwners = true) {
  if (!needsOwners || canChangeOwners()) return false;
  std::cout << "[ SKIPPED  ] " << what << ": files cannot be given to another account here"
            << std::endl;
  return true;
}

// Writes the file at the native path (its folders made) with the mode.
inline ::testing::AssertionResult putNativeFile(const QString& native, const QByteArray& bytes,
                                                mode_t mode = 0644) {
  QFile f(native);
  if (!QDir().mkpath(QFileInfo(native).absolutePath()) ||
      !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    return ::testing::AssertionFailure() << "cannot write " << native.toStdString();
  f.close();
  if (::chmod(QFile::encodeName(native).constData(), mode) != 0)
    return ::testing::AssertionFailure() << "cannot set the mode of " << native.toStdString();
  return ::testing::AssertionSuccess();
}

// A folder outside the data root, "theirs": what the test lays out in it is given to the
// other account (giveAway), where the test can give files away.
class OthersFolder {
  QTemporaryDir dir_;  // first: the path is made from it

 public:
  const QString path = dir_.path() + QStringLiteral("/theirs");

  OthersFolder() { QDir().mkpath(path); }
  ::testing::AssertionResult giveAway() const {
    return canChangeOwners() ? giveTreeToOtherAccount(path) : ::testing::AssertionSuccess();
  }
};

// The mode bits of what stands at the native path, a link not followed; -1 when nothing.
inline int modeAt(const QString& native) {
  struct stat st {};
  if (::lstat(QFile::encodeName(native).constData(), &st) != 0) return -1;
  return int(st.st_mode & 07777);
}

// The owner of what stands at the native path, a link not followed; -1 when nothing.
inline long ownerAt(const QString& native) {
  struct stat st {};
  if (::lstat(QFile::encodeName(native).constData(), &st) != 0) return -1;
  return long(st.st_uid);
}

// Everything below a native folder, each entry as "<relative path> <owner> <mode>" and, for
// a file, its content: a snapshot that shows any change made in it (nothing followed
// through links).
inline QMap<QString, QByteArray> snapshotOf(const QString& native) {
  QMap<QString, QByteArray> entries;
  QDirIterator it(native, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QByteArray entry =
        QByteArray::number(qlonglong(ownerAt(path))) + ' ' + QByteArray::number(modeAt(path), 8);
    const QFileInfo info(path);
    if (info.isSymLink()) {
      entry += " -> " + QFile::encodeName(info.symLinkTarget());
    } else if (info.isFile()) {
      QFile f(path);
      entry += ' ' + (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    entries.insert(QDir(native).relativeFilePath(path), entry);
  }
  entries.insert(QStringLiteral("."), QByteArray::number(qlonglong(ownerAt(native))) + ' ' +
                                          QByteArray::number(modeAt(native), 8));
  return entries;
}

// Makes a named pipe (FIFO) at the native path, in place of what stood there.
inline ::testing::AssertionResult makeFifo(const QString& native) {
  const QByteArray path = QFile::encodeName(native);
  ::unlink(path.constData());
  if (!QDir().mkpath(QFileInfo(native).absolutePath()) || ::mkfifo(path.constData(), 0600) != 0)
    return ::testing::AssertionFailure() << "cannot make a FIFO at " << path.constData();
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
