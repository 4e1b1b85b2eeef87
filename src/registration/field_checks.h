#pragma once
// The field checks of the two registration forms without a window: the new-guest form
// (GastNeu) and the document-check form (GastControl). Both forms test the postcode and
// the birth date when a field is left, tidy the left field's text and decide when their
// buttons show; they share one implementation of every check (postcode, full date, age,
// normalisation with the console's record fields) and differ only where noted:
//
//   - the new-guest form refuses a "," in a full date, keeps the focus where it is after a
//     wrongly written date, gives 10 seconds of restart credit and tidies the street on
//     every leave; its change event types the dots of the birth date;
//   - the document-check form gives 100 seconds of credit, puts the focus back after a
//     wrongly written date, and its change event only empties the status line.
//
// A birth date given as a year alone passes the format test. It is tested as a birth on
// 31 December of that year: a year after the current one is in the future, and the
// minimum age must be reached by that day (as the admission check counts it).

#include <QDate>
#include <QString>
#include <optional>
#include <span>

namespace registration {

enum class FieldForm { NewGuest, DocumentCheck };

// Texts both forms show.
namespace FormText {
inline const QString Busy =
    QStringLiteral("Es läuft gerade eine Abfrage. Bitte warten Sie einen Moment.");
inline const QString MissingInput = QStringLiteral("Es fehlen Eingaben. Bitte überprüfen !");
inline const QString StoreFailed =
    QStringLiteral("Fehler beim speichern. Bitte überprüfen Sie die Internetverbindung.");
}  // namespace FormText

// The fields of both forms on screen, top to bottom; also their Tab order. Field 11 (the
// house number) stands on the row of field 9 (the street), right of it.
inline constexpr int ScreenOrder[] = {4, 1, 2, 5, 6, 3, 8, 9, 11, 7, 10};

// The field the Tab key moves on to from `index`; nullopt for the last one (10) and for
// fields outside the order.
std::optional<int> NextInTabOrder(int index);

// --- Texts ---

// The hint of the new-guest form for a field that gets the focus; empty for none.
QString NewGuestHint(int index);
// The format message of a birth date that is neither a year nor a full date.
QString BirthDateFormatMessage();

// --- Birth date ---

// A year alone: exactly four characters whose leading number is above 1910.
std::optional<int> YearOnly(const QString& text);

// The full-date rule: exactly 10 characters, no ":" (and, on the new-guest form, no ","),
// and a date the date parser accepts. The date, or nullopt.
std::optional<QDate> FullBirthDate(FieldForm form, const QString& text);

struct BirthDateVerdict {
  enum class Kind { Valid, Format, Future, TooYoung };
  Kind kind = Kind::Valid;
  QString message;  // empty when valid
};

// The test of a non-empty birth-date field on `today` with the minimum age of the list
// index `ageIndex` of the age setting (no age test outside 0 to 5).
BirthDateVerdict CheckBirthDate(FieldForm form, const QString& text, const QDate& today,
                                int ageIndex);

// --- Typing help of the new-guest form ---

// What the birth-date field becomes after a change of any field: a dot appended to a text
// of exactly 2 or 5 characters (caret at the end), then ".." made ".", the whole text
// selected with the caret at its start.
struct DateTyping {
  enum class Caret { Unchanged, End, SelectAll };
  QString text;
  Caret caret = Caret::Unchanged;
};
DateTyping BirthDateTyping(const QString& text);

// The street without one final ".", "," or "-".
QString TidyStreet(const QString& street);

// --- Leaving a field ---

// What leaving field `index` does to the form. The form applies it in this order: shows
// its buttons when `showButtons`, writes `street` into field 9, then either stops with the
// message (beep, focus back into the field, repaint) or writes `trimmed` and then
// `normalised` into the field.
struct LeaveVerdict {
  enum class Stop { None, Postcode, DateFormat, FutureDate, TooYoung, Separator };
  enum class Repaint { None, Form, MessageLine };
  Stop stop = Stop::None;
  QString message;
  bool beep = false;
  bool focusBack = false;
  Repaint repaint = Repaint::None;
  bool showButtons = false;
  std::optional<QString> street;
  std::optional<QString> trimmed;
  std::optional<QString> normalised;
};

// `fields` are the form's field texts (at least 12; indexes as the guest record).
LeaveVerdict FieldLeave(FieldForm form, int index, std::span<const QString> fields,
                        const QDate& today, int ageIndex);

// The restart credit a leave gives: the count after it, unchanged while at most 6000.
double RestartCountAfterLeave(FieldForm form, double count);

// --- Tests of the two forms' buttons ---

// Fields 1, 2 and 5 each of at least 2 characters: what the buttons and the check need.
bool NamesAndBirthDateGiven(std::span<const QString> fields);
// Fields 1, 2, 5 and 6 each of at least 2 characters: what the store needs.
bool RequiredForStore(std::span<const QString> fields);
// The contact fields 7 to 11 all filled in.
bool ContactFieldsFilled(std::span<const QString> fields);
// A phone number with an area code: it begins with "0".
bool PhoneHasAreaCode(const QString& phone);

// Whether the console counts as busy for the new-guest form: a guest on it (family name
// filled in) or a fingerprint operation running.
bool NewGuestConsoleBusy(const QString& consoleFamilyName, bool fingerprintRunning);
// Whether the console counts as busy for the document-check form: it works on another
// guest (another key) with a family name filled in, or a fingerprint operation runs. While
// the console shows the form's own guest it is never busy.
bool DocumentCheckConsoleBusy(const QString& formKey, const QString& consoleKey,
                              const QString& consoleFamilyName, bool fingerprintRunning);

}  // namespace registration
