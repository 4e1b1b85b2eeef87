#pragma once
// The branch databases shared between the stations. Every station works on its local copy
// in the data folder; a change is made on a copy renewed from the shared folder just
// before, and only a change that succeeded replaces the shared file. A lock file beside the
// shared file (<file>.lck, taken by creating it, which the file server decides for every
// station alike) keeps a second station from renewing its copy until the first has
// published, so no station's change overwrites another's.

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/fingerprint.h"

namespace biometrics {

// DataFolder\data\<file>
QString localDatabasePath(const QString& fileName);
// <folder>\<file>
QString sharedDatabasePath(const QString& folder, const QString& fileName);

// Renews the local copy from the shared file; false when the shared file cannot be read
// (the local copy then stays as it is). The copy is writable, also where the shared file
// is read-only.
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

// One change of a shared database: under the shared file's lock the local copy is renewed,
// opened, given to `change` and closed again, and published when the change gave Ok. A
// copy that cannot be published is renewed from the shared file once more, so that it
// holds what the other stations hold. Any other status of the change (NotFound: nothing to
// change) leaves the shared file as it is and is returned; DatabaseWrite when another
// station holds the lock too long or the copy could not be published.
platform::fingerprint::Status changeSharedDatabase(
    const QString& fileName, const QString& sharedFolder,
    const std::function<platform::fingerprint::Status(platform::fingerprint::Handle)>& change);

// Adds the record to the database file as one change of the shared file.
platform::fingerprint::Status addToSharedDatabase(const QString& fileName,
                                                  const QString& sharedFolder,
                                                  const platform::fingerprint::Record& record);

// What moving a guest's prints to a new key did.
struct PrintsMoved {
  int records = 0;     // records that got the new key
  QStringList failed;  // files that could not be changed: the prints there kept the old key
};
// Gives the prints of the guest `from` in each of the files the key `to`, each file as one
// change of its shared file. Prints stored under `to` already stay beside them.
PrintsMoved movePrints(const QStringList& files, const QString& sharedFolder, const QString& from,
                       const QString& to);

}  // namespace biometrics
