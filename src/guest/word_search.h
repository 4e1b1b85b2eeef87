#pragma once
// The console's word search over the search list and the pieces of its result handling
// that need no window: the words of a search text, the result-list entry of a hit, the
// record identity of a found guest, the two checks of a found guest and the found-guest
// hand-off file.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace guest {

// The search box's hint; it counts as no search text.
inline constexpr QLatin1StringView SearchHint("Bitte Suchtext eingeben.");

// The text with up to 11 trailing blanks dropped (further ones stay).
QString dropTrailingBlanks(QString text);

// The words of a (trimmed) search text: split at every blank, empty words kept; an empty
// text has no words.
QStringList searchWords(const QString& text);

// The status line after several hits.
QString severalHitsMessage(qsizetype hits);

// The result-list entry of a hit line: family name, first names, birth date and town
// (left out when "xy"), tokens shown as letters, then 40 blanks and the key as stored.
// Empty when the display text has 10 characters or fewer (the hit gets no entry).
QString resultEntry(const QString& listLine);
// Whether the hit line gets an entry: the same as !resultEntry(listLine).isEmpty(), judged
// without making the entry where the display text is long enough whatever its tokens turn
// into (almost every line).
bool hasResultEntry(const QString& listLine);

// The record identity of a scrambled key: the ANSI code of each character, joined by "-".
QString idCodeOf(const QString& scrambledKey);

// The parts of a list line at "---", fields 0 to 15 of it (a line with fewer parts gives
// fewer; see loadedFieldCount).
QStringList lineParts(const QString& listLine);

// Whether the found guest needs the document check: birth place not "INTERN", the check
// switched on, the check form not on screen, no document type or "Führerschein".
bool needsDocumentCheck(const QString& birthPlace, const QString& documentType, bool dcOn,
                        bool formOnScreen);

// Whether the contact data that the attendance list needs are incomplete: street, house
// number, postcode, town or phone empty, or the phone not beginning with "0".
bool contactDataIncomplete(const QString& street, const QString& houseNumber,
                           const QString& postcode, const QString& town, const QString& phone);

// The whole found-guest hand-off file ldat.ini: section "DATA" with "ID", "VN" and "NN"
// in this order, as three profile writes into a new file would leave it (ANSI, CR LF).
QByteArray ldatIniContent(const QString& id, const QString& firstNames, const QString& familyName);

// The input points and the station check box that starts the check at once ("I" -> 0,
// "G1".."G5" -> 1..5, exact); -1 for any other text.
int inputPointIndex(const QString& inputHelper);

}  // namespace guest
