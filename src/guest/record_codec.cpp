/*
 * Converts guest records field by field; the array routines pass each field's index down so that
 * the key skips the token code.
 */
#include "guest/record_codec.h"

#include <algorithm>

#include "guest/char_token_code.h"

namespace guest {

QString EncodeRecordField(int index, const QString& text) {
  const QString coded = index == 0 ? text : EncodeTokens(text);
  // Put in after coding, so EncodeTokens does not alter the mark.
  return coded.isEmpty() ? QString(EmptyFieldMark) : coded;
}

QString DecodeRecordField(int index, const QString& text) {
  const QString plain = index == 0 ? text : DecodeTokens(text);
  // Compared after decoding, so text that decodes to exactly the mark also comes back empty.
  return plain == EmptyFieldMark ? QString() : plain;
}

void EncodeDatensatz(std::span<QString> fields) {
  // A shorter span is allowed: 3 fields give 3, 17 give 16.
  const int n = int(std::min<std::size_t>(fields.size(), GuestFieldCount));
  for (int i = 0; i < n; ++i) fields[i] = EncodeRecordField(i, fields[i]);
}

void DecodeDatensatz(std::span<QString> fields) {
  const int n = int(std::min<std::size_t>(fields.size(), GuestFieldCount));
  for (int i = 0; i < n; ++i) fields[i] = DecodeRecordField(i, fields[i]);
}

}  // namespace guest
