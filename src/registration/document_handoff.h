#pragma once
// The document reader's hand-off files without a window: what the new-guest form takes from
// MRZ.ini (the machine-readable zone) and VIZ.ini (the visual zone), the conversion of the
// VIZ text, and when the console's housekeeping tick takes a file up.
//
// MRZ.ini: every line of more than 10 characters is an MRZ line. Three lines are an
// identity card (TD1, 30 characters a line), two lines an identity document or a passport
// (TD2 36, TD3 44 characters); any other count fills nothing. The names come from the name
// line (TD1 the third, TD2/TD3 the first), split at "<<"; the birth date YYMMDD from the
// second line (TD1 characters 1 to 6, TD2/TD3 14 to 19). Check digits are not taken.
//
// The two-digit birth year gets the latest century that does not put the birth date after
// today: on 15.01.2026 "080115" is 15.01.2008, "260116" is 16.01.1926. A birth date whose
// month and day the zone leaves open ("80<<<<") becomes the year alone ("1980"), as the
// staff type a birth date that the document gives as a year only. Characters other than
// digits (and those fillers) at the birth date fill no birth date.
//
// A TD2/TD3 name line whose first names run to the end of the line without a closing "<<"
// gives the first names to the end of the line (fillers at the end dropped).
//
// A file is taken once it is complete: the reader program writes it while the tick may
// already see it. An MRZ.ini is complete when its lines form one of the three layouts, a
// VIZ.ini when it holds the five elements and its last one ends (a line break after it, a
// birth date of 10 characters, or a further element). Any other file is taken once it has
// stayed unchanged for `QuietTicks` ticks, so that a file of another form (or an empty one)
// still gets its outcome and is not left lying.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace registration::handoff {

// The hand-off files, one level above the data folder: C:\ProgramData\Qor\MRZ.ini,
// C:\ProgramData\Qor\VIZ.ini and the document photo C:\ProgramData\Qor\VIZImage.jpg.
inline const QString MrzFile = QStringLiteral("C:\\ProgramData\\Qor\\MRZ.ini");
inline const QString VizFile = QStringLiteral("C:\\ProgramData\\Qor\\VIZ.ini");
inline const QString VizImage = QStringLiteral("C:\\ProgramData\\Qor\\VIZImage.jpg");

// The guest fields a hand-off file gives, by the guest record's index; nullopt leaves the
// field as it is.
using FieldFill = std::array<std::optional<QString>, 12>;

// --- MRZ.ini ---

// The MRZ lines of the file's bytes (ANSI): every line longer than 10 characters, in order.
// CR LF, LF and a lone CR end a line.
QStringList MrzLines(const QByteArray& content);

// The fields 1 (family name), 2 (first names) and 5 (birth date) of the MRZ lines, with
// the fillers "<" still in the names. Nothing for a line count other than 2 or 3; a field
// whose "<<" is missing is not filled.
FieldFill ReadMrz(const QStringList& lines, const QDate& today);

// The birth date of the six characters YYMMDD: "DD.MM.YYYY", or "YYYY" when month and day
// are fillers; nullopt for anything else.
std::optional<QString> MrzBirthDate(QStringView yymmdd, const QDate& today);

// Whether the file's MRZ lines form one of the three layouts (3 x 30, 2 x 36, 2 x 44).
bool MrzComplete(const QByteArray& content);

// --- VIZ.ini ---

// The fields 1, 2, 3, 6 and 5 of the VIZ text (elements 0 to 4 at "<<"; a line break at
// the end of the file is not part of the birth date). An empty text has no element.
FieldFill ReadViz(const QString& text);

// Whether the VIZ text holds all five elements and the last one has ended.
bool VizComplete(const QString& text);

// One field of the new-guest form after the document-text conversion: the tokens of the
// VizTokenTable as letters, "xy" (exactly) emptied, the whole text in lower case.
QString ConvertVizText(const QString& text);

// --- When the tick takes a file ---

class HandOffWatch {
 public:
  enum class Kind { Mrz, Viz };
  // Ticks a file that is not complete by its content must stay unchanged before it is
  // taken as it is.
  static constexpr int QuietTicks = 5;

  // One tick's look at a hand-off file: its bytes, nullopt when it is missing or cannot be
  // read (a file that cannot be read is tried again at the next tick). True when the tick
  // takes the file now; the watch then starts afresh for that file.
  bool ready(Kind kind, const std::optional<QByteArray>& content);

 private:
  struct Seen {
    std::optional<QByteArray> content;
    int unchangedTicks = 0;
  };
  std::array<Seen, 2> seen_{};
};

}  // namespace registration::handoff
