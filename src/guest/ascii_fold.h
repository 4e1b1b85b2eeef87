#pragma once
// ASCII folding for the state-register query (cMain.StripAccents): accented and other
// special Latin letters become one plain ASCII letter each.
//
// The table has 227 characters (single UTF-16 code units between U+00C0 and U+1EF9), each
// to one ASCII letter, so folding never changes the length of a text and the order of the
// entries does not matter. A letter becomes its base letter in its own case, with the
// exceptions the table lists (some capitals to small letters, ligatures to their first
// letter). Matching is exact by code unit: no locale rules, no normalisation, so a
// combining mark after a plain letter stays. Every other character is left as it is.

#include <QChar>
#include <QString>
#include <span>

namespace guest {

struct FoldRow {
  char16_t from;
  char to;
};

// The 227 entries, in code order.
std::span<const FoldRow> asciiFoldRows();

// The folded letter of a character, or the character itself.
QChar AsciiFold(QChar c);

// The text with every character of the table folded.
QString StripAccents(const QString& text);

}  // namespace guest
