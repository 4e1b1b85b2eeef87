#pragma once
// The rules of the console's housekeeping: the restart counter and its credits, the hold
// time of the remembered last check, and the document reader's VIZ hand-off.

#include <QString>
#include <QStringList>
#include <optional>

namespace startup::housekeeping {

// The tick that takes the counter past this restarts the client.
inline constexpr int RestartAfterSeconds = 10800;
// Credits are given only while the counter stands above this.
inline constexpr int CreditAboveSeconds = 6000;

// Seconds given back by the operations that keep the console busy.
namespace Credit {
inline constexpr int AdminPassword = 1200;
inline constexpr int SearchFieldClick = 120;
inline constexpr int AdmissionCheck = 120;
inline constexpr int FingerprintIdentify = 120;
inline constexpr int FingerprintDelete = 120;
inline constexpr int DocumentCheckField = 100;
inline constexpr int ConsoleGuestField = 20;
inline constexpr int NewGuestField = 10;
}  // namespace Credit

// The counter after a credit: less by the credit while above 6000, else unchanged.
double creditedCounter(double counter, int credit);

// Whether the tick that has just made the counter this value restarts the client.
bool restartDue(double counter);

// Hold time of the Settings.DE index 0 to 4 (15, 30, 60, 120, 180 s); nullopt outside.
std::optional<int> holdSeconds(int deIndex);

// Whether the remembered last check is to be forgotten: the counter stands beyond lastp
// plus the hold time. An index without a hold time forgets nothing.
bool holdExpired(double counter, double lastp, int deIndex);

// The VIZ record as the tick reads it: the whole file as one text (a trailing line break
// dropped), split at "<<": family name, first names, birth name, birth place, birth date.
QStringList vizParts(const QString& fileText);

// The search text for a scanned document: first letter of the first names, first letter
// of the family name, blank, birth date, blank, first three of the first names, blank,
// first three of the family name. "ABCDE", "FGHIJ", "01.02.1960" -> "FA 01.02.1960 FGH ABC".
QString vizSearchText(const QString& familyName, const QString& firstNames,
                      const QString& birthDate);

}  // namespace startup::housekeeping
