#pragma once
// Another account's folders and files, as a PC that others log on to may hold them: made by
// the tests (which run as root) and given to "nobody". A test that needs an owner other
// than its own account is skipped where it cannot change owners.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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

// The other account's group ("nogroup"): a folder open to its group is open to it.
inline constexpr gid_t OtherAccountGroup = 65534;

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

// Makes the process the other account, with its group as its only group: for a child
// between fork and exec (only plain system calls). A child that cannot become it ends.
inline void becomeOtherAccount() {
  const gid_t group = OtherAccountGroup;
  if (::setgroups(1, &group) != 0 || ::setresgid(group, group, group) != 0 ||
      ::setresuid(OtherAccount, OtherAccount, OtherAccount) != 0)
    ::_exit(126);
}

// Runs the shell commands as the other account, in a process of its own, and waits for it:
// the exit code; -1 when it did not run to its end. May be called from any thread.
inline int runAsOtherAccount(const QByteArray& commands) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    becomeOtherAccount();
    ::execl("/bin/sh", "sh", "-c", commands.constData(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A native path quoted for the shell.
inline QByteArray shellQuoted(const QString& native) {
  return '\'' + QFile::encodeName(native).replace('\'', "'\\''") + '\'';
}

// The shell commands with which the other account renames the native folder away (to
// "<folder>-away") and puts the folder `theirs` in its place; they fail where it may not.
inline QByteArray swapCommands(const QString& folder, const QString& theirs) {
  return "{ mv " + shellQuoted(folder) + ' ' + shellQuoted(folder + "-away") + " && mv " +
         shellQuoted(theirs) + ' ' + shellQuoted(folder) + "; } 2>/dev/null";
}

// Gives the native folder or file the owner, group and mode.
inline ::testing::AssertionResult setOwnerAndMode(const QString& native, uid_t owner, gid_t group,
                                                  mode_t mode) {
  const QByteArray path = QFile::encodeName(native);
  if (::chown(path.constData(), owner, group) == 0 && ::chmod(path.constData(), mode) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot set owner and mode of " << path.constData();
}

// Points the data root (QUENDAL_ROOT) at another native folder while it lives.
class RootAt {
 public:
  explicit RootAt(const QString& native) : old_(qgetenv("QUENDAL_ROOT")) {
    qputenv("QUENDAL_ROOT", QFile::encodeName(native));
  }
  ~RootAt() { qputenv("QUENDAL_ROOT", old_); }
  RootAt(const RootAt&) = delete;
  RootAt& operator=(const RootAt&) = delete;

 private:
  QByteArray old_;
};

// Makes a named pipe (FIFO) at the native path, in place of what stood there.
inline ::testing::AssertionResult makeFifo(const QString& native) {
  const QByteArray path = QFile::encodeName(native);
  ::unlink(path.constData());
  if (!QDir().mkpath(QFileInfo(native).absolutePath()) || ::mkfifo(path.constData(), 0600) != 0)
    return ::testing::AssertionFailure() << "cannot make a FIFO at " << path.constData();
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
