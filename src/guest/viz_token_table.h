#pragma once
// VizTokenTable: the national-letter tokens of the document reader's hand-off text VIZ.ini.
//
// The reader program writes national letters as the tokens of CharTokenCode
// (guest/char_token_code.h) and, for the eight acute and grave vowels that code has no
// token for (á, à, é, è, ó, ò, ú, ù), as six-character tokens of its own: the prefix
// "vizq", the base vowel, then 1 for the acute and 2 for the grave accent ("vizqe1" é,
// "vizqe2" è). docs/token-table.md lists them for the reader program's side.
//
// The table has 165 rows: the four decoding rows of ä, ö, ü and ß, the eight six-character
// rows, then the other 153 decoding rows of CharTokenCode in their order. The decoding rows
// are taken from CharTokenCode itself. Only the new-guest form's reading of VIZ.ini uses
// this table; the console decodes VIZ.ini and every loaded record with CharTokenCode alone,
// which leaves the six-character tokens as they are.

#include <QString>
#include <span>

#include "guest/replacement_table.h"

namespace guest {

// One six-character token of the reader program.
struct VizAccentToken {
  const char* token;  // six lower-case ASCII characters
  char16_t letter;    // the small vowel with its accent
};

// The eight six-character tokens, in table order (rows 5 to 12).
std::span<const VizAccentToken> vizAccentTokens();

// The 165 rows, in table order.
const ReplacementTable& vizTokenTable();

// Every token of the table in the text replaced by its letter (exact, case-sensitive).
QString DecodeVizTokens(const QString& text);

}  // namespace guest
