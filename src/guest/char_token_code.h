#pragma once
// CharTokenCode: the system's code for national letters in stored guest text.
//
// Each of 295 letters outside ASCII is written as one of 157 ASCII tokens of 3 or 4
// characters (a doubled lower-case letter, an optional x or y, a digit 1–9; the German
// ä, ö and ü as "ae1", "oe1" and "ue1"). Capital and small form of a letter share a
// token, which as a rule decodes to the small letter. Every station, the stored guest
// data and the document reader's hand-off use these rows; docs/token-table.md lists them.
//
// The one table (`tokenRows`) gives four views, each a ReplacementTable applied in one
// pass (the rows are order-free, so this equals replacing row after row):
//   encoding  295 rows  letter -> token       record encoder
//   decoding  157 rows  token  -> letter      record decoder
//   display   153 rows  token  -> letter      result list (without ä, ö, ü, ß)
//   search    151 rows  letter -> token       the letters the display can show
// Everything else in a text (ASCII, Ä, Ö, Ü, é, other scripts) is never touched.

#include <QString>
#include <span>

#include "guest/replacement_table.h"

namespace guest {

// One token of the table.
struct TokenRow {
  const char* token;  // 3 or 4 ASCII characters
  // The characters the encoder writes as this token: a capital and its small letter, two
  // characters sharing the token, one character, or none (a decode-only token).
  char16_t first;
  char16_t second;
  char16_t decode;   // what the decoding table writes for the token
  char16_t display;  // what the result list's display decoding writes; 0: not in it
};

// The 157 rows, in table order.
std::span<const TokenRow> tokenRows();

const ReplacementTable& tokenEncodingTable();  // 295 rows
const ReplacementTable& tokenDecodingTable();  // 157 rows
const ReplacementTable& tokenDisplayTable();   // 153 rows
const ReplacementTable& tokenSearchTable();    // 151 rows

// The table the search-text encoder applies: every letter of the encoding table except
// ä, ö, ü and ß (which the search list holds as letters), each to its stored token. It
// holds the 151 rows of the search table and the 140 letters the result list never shows
// (capitals whose token decodes to the small letter and the like), so that a name typed
// with a national capital finds the stored guest too. 291 rows.
const ReplacementTable& searchEncodingTable();

// The four text operations.
QString EncodeTokens(const QString& text);            // encoding table
QString DecodeTokens(const QString& text);            // decoding table
QString DecodeTokensForDisplay(const QString& text);  // display decoding

// The token the encoder writes for a character; empty when the character is not in the
// table.
QString tokenOf(QChar c);

// A guest list line ("field---field---...") with the tokens of ü, ö, ä and ß turned back
// into these letters in every field but field 0: the GuestKey is an identity built from
// token text and stays as stored, so that it matches the key on screen and the key of a
// record being saved.
QString RestoreGermanLetters(const QString& listLine);

}  // namespace guest
