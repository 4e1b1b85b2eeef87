#pragma once
// The search-text encoder (cMain.EncodeSuchtext): brings a search text into the form of
// the search list's lines, so that a name with national letters finds its line.

#include <QString>

namespace guest {

// The run of blanks between the display text and the GuestKey in a result-list entry.
inline constexpr int ResultKeyGap = 40;

// The new text of `suchfeld` for a mode:
//   1  the selected result entry, every run of 40 blanks (left to right, no overlap) cut
//      to one blank;
//   2  the text of `suchfeld`;
//   any other mode: the empty text.
// Then every letter of the token table except ä, ö, ü and ß becomes its stored token
// (searchEncodingTable). The text is neither trimmed nor changed in case.
QString EncodeSuchtext(int mode, const QString& selectedEntry, const QString& suchfeld);

}  // namespace guest
