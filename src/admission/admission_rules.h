#pragma once
// The admission decision as plain rules: for the guest under check, the station's switches
// and the time, the entrance rules run in their fixed order (counter limit, hygiene,
// attendance line, open doors, minimum age, repeated entry, the state register, the
// register's block, the own blocking states) and give the verdict with the texts, the
// display screens and face messages to send, and the outcome to take. The console's check
// reads its controls into a CheckInput, runs the register query through the callback and
// writes the result back.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>

#include "guest/record_codec.h"

namespace admission {

// --- Texts ---
namespace CheckText {
inline const QString CounterFull =
    QStringLiteral("Maximale Personenanzahl erreicht. Keine weitere Abfrage möglich.");
inline const QString HygieneMissing = QStringLiteral("Bitte zuerst Hygienemaßnamen durchführen.");
inline const QString Waiting = QStringLiteral("Moment bitte. Sperrdatei wird überprüft.");
inline const QString RegisterBlock =
    QStringLiteral("Es wurde ein Sperreintag gefunden ! Einlass nicht gestatten !");
inline const QString Intern = QStringLiteral("INTERN");
inline const QString SeveralHitsForm =
    QStringLiteral("bitte manuell mit Ausweisvergleich prüfen und Geburtsort eingeben");
QString repeatedEntry(QStringView marker);
}  // namespace CheckText

// Display screens and face messages of the check.
namespace Screen {
inline constexpr int HygieneMissing = 6;
inline constexpr int Refused = 8;
inline constexpr int Admitted = 9;
inline constexpr int RegisterQuery = 10;
inline constexpr int RegisterError = 11;
inline constexpr int RepeatedEntry = 12;
}  // namespace Screen

// --- Hygiene ---
struct HygienePoint {
  bool dispenser = false;      // the point has a dispenser input
  bool thermal = false;        // the point has a thermal-sensor input
  bool dispenserDone = false;  // the dispenser reported within the validity time
  bool thermalDone = false;    // the thermal sensor reported within the validity time
};
// Whether the point's configured sensors have not all reported. Every configured sensor
// counts, a thermal sensor without a dispenser too (the count starts at 0, as the gate
// polling counts).
bool hygieneMissing(const HygienePoint& point);
// The points whose flags a pass at `point` consumes: the point itself and, with one
// sensor for the gates 1 and 2, the other of the two.
QList<int> hygieneConsumed(int point, bool oneSensorTwoDoors);

// --- Minimum age ---
// The birth date of field 5: a date, or a year alone ("1980", "00.00.1980", "XX.XX.1980")
// taken as the 31st of December of that year. nullopt when it is neither.
std::optional<QDate> checkedBirthDate(const QString& text);
// The refusal text when the guest is younger than the minimum age of the list index (0 to
// 5 for 18 to 23 years; any other index tests nothing). A birth date that is no date
// counts as age 0.
std::optional<QString> ageRefusal(int minimumAgeIndex, const QString& birthDate,
                                  const QDate& today);

// --- Repeated entry ---
// The marker of a check: the first five characters of the time text, " - ", then family
// name, first names and birth date written one after the other.
QString entryMarker(const QString& timeText, const guest::GuestFields& fields);
// Whether the marker holds the guest (family name, first names, birth date, with case).
bool isRepeatedEntry(QStringView marker, const guest::GuestFields& fields);

// --- Own blocking states ---
struct OwnBlock {
  int type = 0;          // BlockType of the status
  bool inForce = false;  // refuses the guest (matched and not lapsed)
  bool lapsed = false;   // the block lapsed: the note goes on the status line
  QString refusalText;   // TextNO while it matches (also when it lapsed)
  QString lapseNote;     // the status-line note of a lapse
};
// The block type of a GuestStatus: the number of element 2; 0 for fewer than three
// elements or an element that does not start with a number.
int blockType(const QString& status);
OwnBlock ownBlock(const QString& status, const QString& ownBranch, const QDate& today);

// --- The whole decision ---
enum class Outcome { Admission, RegisterError, Refusal };

enum class Exit {
  CounterFull,  // the counter's stop sign: only the status line changes
  Hygiene,      // sensors not used: status line and screen 6
  DoorOpen,     // a door is still open: the check ends without a word
  Age,          // too young: verdict notice 8, red background
  Repeat,       // already checked a moment ago: verdict notice 12
  Decided,      // the decision on the register state hands over to an outcome
};

struct CheckInput {
  guest::GuestFields fields;  // the guest on screen
  QString inputPoint;         // "I", "G1" to "G5"
  bool counterFull = false;   // the people counter's stop sign is shown
  std::array<HygienePoint, 6> hygiene{};
  bool oneSensorTwoDoors = false;
  bool anyDoorOpen = false;
  int minimumAgeIndex = -1;  // Settings.abj list index
  QString marker;            // the repeat-entry marker (cMain.last)
  bool registerOn = false;   // "OASIS Abfragen aktiv"
  QString ownBranch;         // cMain.flic
  QDateTime now;
};

struct CheckResult {
  Exit exit = Exit::Decided;
  // The status line at the end; nullopt: what the check left there stays.
  std::optional<QString> status;
  QString refusalText;          // TextNO; empty: its design text stays
  QList<int> consumedHygiene;   // points whose hygiene flags are consumed
  bool attendanceLine = false;  // the guest passed steps 1 and 2: the COVID line is made
  bool registerQueried = false;
  bool severalHitsForm = false;         // answer 4 without birth place: the new-guest form opens
  guest::GuestFields severalHitsGuest;  // the guest the new-guest form takes (as loaded)
  std::optional<QString> marker;        // the new repeat-entry marker
  // What goes to the displays, in order: a screen alone (hygiene), or a verdict notice
  // (screen, face message and the displays' idle counter).
  QList<int> screens;
  QList<int> notices;
  bool redBackground = false;
  int state = -1;  // OASISState at the decision
  Outcome outcome = Outcome::Refusal;
  guest::GuestFields fields;  // the guest as the check leaves it (prepared by the query)
  QString inputPoint;         // the input point of the check, as it was when it began
  guest::GuestFields loaded;  // the guest as the check found him (before the register's form)
};

// The steps of the check that act on the station while the rules run, in their place in
// the order; each may be empty.
struct CheckSteps {
  // The guest passed the counter and the hygiene rules: the attendance line, the restart
  // credit and the repeat-entry time base are taken before the door test.
  std::function<void(const CheckResult& soFar)> passedHygiene;
  // The waiting state before the register is asked (also when the query is off).
  std::function<void()> waiting;
  // The register query: gets the guest's fields (it may prepare them) and returns the
  // register's answer (a pending -1 already made 5).
  std::function<int(guest::GuestFields& fields)> query;
};

CheckResult runCheck(const CheckInput& input, const CheckSteps& steps);

// The entering line of the attendance list: date, time, family name, first names, birth
// date, street, house number, postcode, town and phone, then "++EINLASS++", joined by ";".
QString attendanceLine(const QDateTime& now, const guest::GuestFields& fields);
// The present-guests row: family name, first names and birth date, two blanks between.
QString presentGuestRow(const guest::GuestFields& fields);

// The outcome for the register state at the decision. -1 (no register answer taken and
// no own rule set anything: a house ban of another branch, a block type outside 0 to 5)
// is an admission, as the same guest is admitted after a register answer 0.
Outcome decide(int state);

}  // namespace admission
