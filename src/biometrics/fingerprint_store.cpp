/*
 * Carries changes to the branch databases from a station's local copy to the shared folder. Adding
 * a record and moving prints to another key both go through changeSharedDatabase, which takes the
 * lock, renews the copy, applies the change and publishes it, in that order. The lock object lives
 * until that function returns, so publishing still happens under it.
 */
#include "biometrics/fingerprint_store.h"

#include "platform/files.h"
#include "platform/paths.h"

namespace biometrics {

namespace fp = platform::fingerprint;

QString localDatabasePath(const QString& fileName) {
  return QString(DataFolder::Data) + fileName;
}

// Accepts the folder with or without its closing backslash, so the path gets exactly one between
// folder and file.
QString sharedDatabasePath(const QString& folder, const QString& fileName) {
  return folder.endsWith(QLatin1Char('\\')) ? folder + fileName
                                            : folder + QLatin1Char('\\') + fileName;
}

bool refreshLocalCopy(const QString& fileName, const QString& sharedFolder) {
  // The copy is the station's own working file, writable whatever the shared file's
  // attributes: a copy of a read-only shared file could otherwise never be renewed again.
  const QString local = localDatabasePath(fileName);
  // Clears the attributes of the existing copy first, because a read-only target could refuse to
  // be replaced.
  platform::setNormalAttributes(local);
  const bool renewed = platform::copyFileAtomic(sharedDatabasePath(sharedFolder, fileName), local);
  // Clears what the new copy may have brought along from the shared file. The result returned is
  // that of the copying, not of this step.
  platform::setNormalAttributes(local);
  return renewed;
}

bool publishLocalCopy(const QString& fileName, const QString& sharedFolder) {
  return platform::copyFileAtomic(localDatabasePath(fileName),
                                  sharedDatabasePath(sharedFolder, fileName));
}

SharedChange::SharedChange(const QString& fileName, const QString& sharedFolder, int waitMs)
    : lock_(
          platform::mapPath(sharedDatabasePath(sharedFolder, fileName) + QStringLiteral(".lck"))) {
  // The stale time must be set before tryLock, which uses it to judge a lock file already there.
  lock_.setStaleLockTime(StaleMs);
  locked_ = lock_.tryLock(waitMs);
}

fp::Status changeSharedDatabase(const QString& fileName, const QString& sharedFolder,
                                const std::function<fp::Status(fp::Handle)>& change) {
  const SharedChange lock(fileName, sharedFolder);
  if (!lock.locked()) return fp::status::DatabaseWrite;
  refreshLocalCopy(fileName, sharedFolder);
  fp::Handle database = 0;
  fp::Status result = fp::openDatabase(localDatabasePath(fileName), database);
  if (result == fp::status::Ok) {
    result = change(database);
    // Closed before publishing, whatever the change returned, so that the file is not copied while
    // still open here.
    fp::closeDatabase(database);
  }
  if (result == fp::status::Ok && !publishLocalCopy(fileName, sharedFolder)) {
    // Renewing discards the change that stayed local, so the station does not go on with a record
    // the others lack.
    refreshLocalCopy(fileName, sharedFolder);
    result = fp::status::DatabaseWrite;
  }
  return result;
}

fp::Status addToSharedDatabase(const QString& fileName, const QString& sharedFolder,
                               const fp::Record& record) {
  return changeSharedDatabase(fileName, sharedFolder, [&record](fp::Handle database) {
    return fp::addData(database, record);
  });
}

PrintsMoved movePrints(const QStringList& files, const QString& sharedFolder, const QString& from,
                       const QString& to) {
  PrintsMoved moved;
  for (const QString& file : files) {
    // Counted afresh for each file and added only on Ok. Three files giving 2 changed records,
    // NotFound and a busy lock end as records 2 with the third file in failed; a failure does not
    // stop the files after it.
    int changed = 0;
    const fp::Status result = changeSharedDatabase(file, sharedFolder, [&](fp::Handle database) {
      return fp::changeUserId(database, from, to, &changed);
    });
    if (result == fp::status::Ok)
      moved.records += changed;
    else if (result != fp::status::NotFound)
      moved.failed << file;
  }
  return moved;
}

}  // namespace biometrics
