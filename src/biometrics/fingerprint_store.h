#pragma once
// The branch databases shared between the stations. Every station works on its local copy
// in the data folder; a change is made on a copy renewed from the shared folder just
// before, and only a change that succeeded replaces the shared file, so no station's
// change overwrites another's.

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

// Adds the record to the database file, renewed from and published to the shared folder.
// The database is closed again on every road.
platform::fingerprint::Status addToSharedDatabase(const QString& fileName,
                                                  const QString& sharedFolder,
                                                  const platform::fingerprint::Record& record);

}  // namespace biometrics
