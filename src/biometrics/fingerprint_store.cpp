#include "biometrics/fingerprint_store.h"

#include "platform/files.h"
#include "platform/paths.h"

namespace biometrics {

namespace fp = platform::fingerprint;

QString localDatabasePath(const QString& fileName) {
  return QString(DataFolder::Data) + fileName;
}

QString sharedDatabasePath(const QString& folder, const QString& fileName) {
  return folder.endsWith(QLatin1Char('\\')) ? folder + fileName
                                            : folder + QLatin1Char('\\') + fileName;
}

bool refreshLocalCopy(const QString& fileName, const QString& sharedFolder) {
  return platform::copyFileAtomic(sharedDatabasePath(sharedFolder, fileName),
                                  localDatabasePath(fileName));
}

bool publishLocalCopy(const QString& fileName, const QString& sharedFolder) {
  return platform::copyFileAtomic(localDatabasePath(fileName),
                                  sharedDatabasePath(sharedFolder, fileName));
}

SharedChange::SharedChange(const QString& fileName, const QString& sharedFolder, int waitMs)
    : lock_(
          platform::mapPath(sharedDatabasePath(sharedFolder, fileName) + QStringLiteral(".lck"))) {
  lock_.setStaleLockTime(StaleMs);
  locked_ = lock_.tryLock(waitMs);
}

fp::Status addToSharedDatabase(const QString& fileName, const QString& sharedFolder,
                               const fp::Record& record) {
  const SharedChange change(fileName, sharedFolder);
  if (!change.locked()) return fp::status::DatabaseWrite;
  refreshLocalCopy(fileName, sharedFolder);
  fp::Handle database = 0;
  fp::Status result = fp::openDatabase(localDatabasePath(fileName), database);
  if (result == fp::status::Ok) {
    result = fp::addData(database, record);
    fp::closeDatabase(database);
  }
  if (result == fp::status::Ok && !publishLocalCopy(fileName, sharedFolder))
    result = fp::status::DatabaseWrite;
  return result;
}

}  // namespace biometrics
