#pragma once
// The branch databases shared between the stations. Every station works on its local copy
// in the data folder; a change is made on a copy renewed from the shared folder just
// before, and only a change that succeeded replaces the shared file. A lock file beside the
// shared file (<file>.lck, taken by creating it, which the file server decides for every
// station alike) keeps a second station from renewing its copy until the first has
// published, so no station's change overwrites another's.

#include <QLockFile>
#include <QString>

#include "platform/fingerprint.h"

namespace biometrics {

// DataFolder\data\<file>
QString localDatabasePath(const QString& fileName);
// <folder>\<file>
QString sharedDatabasePath(const QString& folder, const QString& fileName);

// Renews the local copy from the shared file; false when the shared file cannot be read
// (the local copy then stays as it is).
bool refreshLocalCopy(const QString& fileName, const QString& sharedFolder);
// Puts the local copy in place of the shared file; false when that fails.
bool publishLocalCopy(const QString& fileName, const QString& sharedFolder);

// The shared file's lock for one change: renew, change, publish. Waits up to `waitMs` for
// another station's change; a lock older than StaleMs is a station's that stopped midway.
class SharedChange {
 public:
  static constexpr int StaleMs = 60000;
  SharedChange(const QString& fileName, const QString& sharedFolder, int waitMs = 15000);
  bool locked() const { return locked_; }

 private:
  QLockFile lock_;
  bool locked_ = false;
};

// Adds the record to the database file, renewed from and published to the shared folder
// under the shared file's lock (DatabaseWrite when another station holds it too long).
// The database is closed again on every road.
platform::fingerprint::Status addToSharedDatabase(const QString& fileName,
                                                  const QString& sharedFolder,
                                                  const platform::fingerprint::Record& record);

}  // namespace biometrics
