#pragma once
// Synthetic guests for the demo and the benchmarks: realistic names (about 5 % with
// national letters), keys and statuses as the console's store builds them, written as the
// central server keeps them (one scrambled wire line per guest).

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include "guest/guest_record.h"

namespace sim {

// `count` wire lines for guests of a branch, scrambled with the login ID; about
// `repeatPercent` % of the lines repeat an earlier line.
QStringList generatedGuestLines(int count, const QString& branchId, const QString& loginId,
                                QRandomGenerator& random, int repeatPercent = 1);

// Writes `files` guest data files "branch<n>.ini" with `guests` lines in all into `folder`
// (native path) and returns their paths.
QStringList writeBranchFiles(const QString& folder, int guests, int files, const QString& loginId);

// Fills every empty guest data file of the demo customer in a simulator data folder with
// `perBranch` guests and stamps the branch. False when a write failed.
bool seedDemoGuests(const QString& dataDir, int perBranch);
// The one guest the demo's first branch holds besides the generated ones: "Sperling, Max",
// under a house ban of that branch, so that a check shows the refusal.
guest::GuestFields demoBannedGuest();
// "Kraus, Lena" of the demo station's branch, without an identity document on record.
guest::GuestFields demoUncheckedGuest();

// The demo station's branch settings on the server (when there are none yet): the state
// register is asked at every check (log-in "demo", password "demo", site "Demo-Halle",
// scrambled as the settings keep them), the minimum age is 18, and the counter's door opens
// through the relay module 127.0.0.21:18085 (DemoRelayOctet, DemoRelayPort), which is also
// gate 1's IO module, whose input the station polls. The people
// counter is on at 127.0.0.22 (DemoCounterOctet, port 8000, maximum DemoCounterMaximum):
// the client counts every admitted guest in, leavings are taken off by hand. False when
// the write failed.
inline constexpr int DemoRelayOctet = 21;
inline constexpr int DemoRelayPort = 18085;
inline constexpr int DemoCounterOctet = 22;
inline constexpr int DemoCounterMaximum = 80;
bool seedDemoSettings(const QString& dataDir);

}  // namespace sim
