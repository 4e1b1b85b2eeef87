/*
 * Picks the source text by mode and replaces its letters in one pass of the search encoding table.
 */
#include "guest/search_text.h"

#include "guest/char_token_code.h"

namespace guest {

QString EncodeSuchtext(int mode, const QString& selectedEntry, const QString& suchfeld) {
  QString source;
  if (mode == 1) {
    static const QString gap(ResultKeyGap, QLatin1Char(' '));
    source = selectedEntry;
    // A run of 41 blanks leaves two.
    source.replace(gap, QStringLiteral(" "));
  } else if (mode == 2) {
    source = suchfeld;
  }
  return searchEncodingTable().apply(source);
}

}  // namespace guest
