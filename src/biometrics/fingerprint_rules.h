#pragma once
// The rules of the fingerprint work that need no window: scanner choice, hits, quality and
// placement messages, the enrolment companion's command line and answer, and which
// database file a stored record belongs to.

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/fingerprint.h"

namespace biometrics {

// A line of the scanner library's log: "<call>: OK" or "<call>: " and the error text, CR LF.
QString logLine(const QString& call, platform::fingerprint::Status result);

// --- Scanners ---

// A scanner as the station lists show it: the last six characters of its id (all of a
// shorter one).
QString scannerListEntry(const QString& serial);
// The first position of the list whose entry equals the chosen one; -1 for none.
int scannerIndex(const QStringList& scanners, const QString& chosen);

// --- Identification ---

// A match counts when its user id could be a guest key (24 characters or more).
bool isGuestHit(const QString& userId);
// The minimum quality the choice sets: the item's number from index 1 on, 0 (none) for
// index 0 ("nicht aktiv") or no choice.
int minimumQuality(int choiceIndex, const QString& choiceText);
// Below a set minimum (equal passes; 0 is no minimum).
bool qualityTooLow(int quality, int minimum);
// "Schlechter Fingerscan ! Quality nur - <q>.    Muss mind. <m> betragen."
QString qualityMessage(int quality, int minimum);
// The placement hint an extraction error text gives: the last of "Core", "left", "right",
// "top", "bottom" found (in that order) chooses it; none gives "Finger auflegen".
QString placementHint(const QString& errorText);

// --- Enrolment companion ---

// The companion program, in the data folder.
inline const QString EnrollProgram = QStringLiteral("Tessivo.exe");
// The title of its window.
inline const QString EnrollWindowTitle = QStringLiteral("QUENDAL Tessivo");

struct EnrollRequest {
  QString guestKey;
  bool hasStoredFinger = false;
  QString branch;
  QString folder;  // the shared fingerprint folder
  int minimumQuality = 0;
  bool centreDetection = false;
  QString scanner;  // the counter's scanner entry, or "kein Scanner"
};

// The seven elements joined by "---".
QString enrollArguments(const EnrollRequest& request);
// Reads them back; nullopt when there are not exactly seven elements.
std::optional<EnrollRequest> parseEnrollArguments(const QString& text);

// The companion's answers in cl.ini [temp] Enroll. "Q" follows the measured quality.
namespace EnrollValue {
inline const QString Pending = QStringLiteral("-");
inline const QString Enrolled = QStringLiteral("ok");
inline const QString NoFinger = QStringLiteral("N");
inline const QString NotCentred = QStringLiteral("M");
// The database could not take the record (or the command line was not understood).
inline const QString Failed = QStringLiteral("E");
// The station's scanner is not there.
inline const QString NoScanner = QStringLiteral("S");
// The finger could not be read: the reader failed or could not use the touch.
inline const QString Unreadable = QStringLiteral("R");
QString lowQuality(int quality);
}  // namespace EnrollValue

// What the console makes of an answer.
struct EnrollOutcome {
  enum Kind {
    Nothing,
    Enrolled,
    NoFinger,
    LowQuality,
    NotCentred,
    NotStored,
    NoScanner,
    Unreadable
  };
  Kind kind = Nothing;
  int quality = 0;  // LowQuality: the number the answer starts with
};
EnrollOutcome evaluateEnrollAnswer(const QString& value);

// --- Databases ---

// "FP" + branch + ".mdb"
QString branchDatabaseName(const QString& branch);
// The message when a guest's prints could not be moved to her new key in these files.
QString printsNotMovedText(const QStringList& files);
// The item data of a record list row that names the database file the record was listed
// from (empty for a row of a database opened by hand).
inline constexpr int RowFileRole = 0x0100 + 32;  // Qt::UserRole + 32

}  // namespace biometrics
