#include "platform/singleinstance.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <set>

#include "platform/files.h"
#include "platform/owned_folders.h"
#include "platform/paths.h"

namespace platform {

namespace {

std::set<SingleInstance*>& liveGuards() {
  static std::set<SingleInstance*> guards;
  return guards;
}

// Keeps the name to characters that are safe in a file name.
QString safeName(const QString& name) {
  QString out;
  for (QChar c : name)
    out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ||
                   c == QLatin1Char('-')
               ? c
               : QLatin1Char('_');
  return out.isEmpty() ? QStringLiteral("_") : out;
}

}  // namespace

QString SingleInstance::lockPath(const QString& name) {
  return rootFolder() + QStringLiteral("/.lock-") + safeName(name);
}

SingleInstance::SingleInstance(const QString& name) {
  const QString path = lockPath(name);
  QDir().mkpath(rootFolder());
  // A lock file is a plain file of the account's own. Anything else in its place (a link,
  // a pipe, a file another account left while it could write in the root) proves nothing
  // and is not read: it is put aside, and the guard is taken in a file of the account's own.
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
      (!S_ISREG(st.st_mode) || !ownedByAccount(st)))
    putAside_ = setAsideSaid(path);
  lock_ = std::make_unique<QLockFile>(path);
  // A living owner keeps its lock however long it runs; only a dead owner's lock is stale.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    liveGuards().insert(this);
    return;
  }
  anotherRunning_ = lock_->error() == QLockFile::LockFailedError;
  lock_.reset();
}

SingleInstance::~SingleInstance() {
  release();
}

bool SingleInstance::holds() const {
  return lock_ && lock_->isLocked();
}

void SingleInstance::release() {
  liveGuards().erase(this);
  if (lock_) lock_->unlock();
  lock_.reset();
}

void releaseAllInstanceGuards() {
  const std::set<SingleInstance*> guards = liveGuards();
  for (SingleInstance* guard : guards) guard->release();
}

}  // namespace platform
