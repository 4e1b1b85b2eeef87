#pragma once
// The station's own marks of what it owes and what it saw, kept beside cl.ini in a small
// file of their own (stationmarks.ini, section [temp]): the stations whose relay switch-off
// is owed, the branches whose change stamp is owed, and each branch's stamp as last seen.
//
// They change on every admission and every store, so the file is written in place, one
// small write a step, rather than replacing cl.ini each time; each write says whether it
// must outlive a power cut (a sync) or only a kill. Earlier versions kept them in cl.ini
// [temp]: the start moves them over once.

#include <QLatin1String>
#include <QString>

#include "platform/files.h"

namespace startup {

// The keys of the marks: the stations whose switch-off is owed, the branch ids (joined by
// ",") whose change stamp the server has not confirmed. A branch's stamp as last seen is
// SeenStampKey (branch_stamps.h).
inline constexpr QLatin1String RelayOffPendingKey{"RelayOffPending"};
inline constexpr QLatin1String StampPendingKey{"StampPending"};

// The file the marks live in.
QString StationMarksFile();

// A mark's value; empty when it is not set.
QString StationMark(const QString& key);
// Sets a mark; nothing is written when it holds the value already. False when the file
// could not be written.
bool SetStationMark(const QString& key, const QString& value, platform::Outlives outlives);

// Puts the marks as they stand on the disk (a sync of the file); false when that fails.
bool SyncStationMarks();

// Moves the marks an earlier version kept in cl.ini [temp] into the marks file (on the disk
// first), then takes them out of cl.ini, so that nothing owed is lost over an update. A mark
// the file holds already is joined with the one of cl.ini: the stations and branches owed in
// either stay owed, and a branch's stamp seen that the two tell differently is forgotten
// (its file is downloaded again). Nothing happens when cl.ini holds none of them.
void MoveStationMarksFromClIni();

}  // namespace startup
