// The guest wire record: the record codec (letter form <-> token form), the field
// scrambling and the decoder of downloaded wire lines.
//
// Input: byte 0 picks the login ID, byte 1 the field, the rest is the text: read as ANSI
// it is a wire line and a stored field, read as UTF-8 it is a typed field and a typed
// record whose fields are separated by "---".
//
// - The one-pass decoder of the guest list equals the plain decoder on every line.
// - A wire line decodes field by field: field i is DecodeField of the i-th text between
//   the "---" separators.
// - A field the scrambler accepts unscrambles to itself and survives the wire codes; a
//   field it refuses fits no key (and holds a character outside the code page, or codes
//   that leave 0-255 under every key). Scrambled texts under three characters unscramble
//   to nothing, those of three to their last character.
// - A typed record goes into token form with no field empty and no table letter left,
//   encoding and decoding twice change nothing more, the key comes back as typed, and a
//   record that can be sent decodes from its wire line to the stored fields and to the
//   list line the storing station has.

#include <QRandomGenerator>
#include <QStringList>
#include <array>

#include "fuzz_check.h"
#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/guest_files.h"
#include "guest/guest_record.h"
#include "guest/record_codec.h"

namespace {

using guest::GuestFieldCount;
using guest::GuestFields;

// Login IDs with the key digit 0-9, a third character that is no digit, and IDs too short
// to have one.
QString loginIdFor(std::uint8_t b) {
  if (b < 0x18) return QString(b % 3, QLatin1Char('Q'));
  return QStringLiteral("Q1") + platform::ansiChar(b);
}

void checkWireLine(const QString& line, const QString& loginId) {
  FUZZ_CHECK(guest::guestListLineFromWire(line, loginId) ==
                 guest::RestoreGermanLetters(guest::DecodeRecordLine(line, loginId)),
             "the one-pass list line equals the plain decoder's");

  const guest::DecodedRecordLine decoded = guest::DecodeRecordFields(line, loginId);
  const QStringList wireFields = line.split(QStringLiteral("---"));
  FUZZ_CHECK(decoded.parts == wireFields.size(), "every text between \"---\" is counted");
  QString listLine;
  for (int i = 0; i < GuestFieldCount; ++i) {
    const QString want = i < wireFields.size()
                             ? guest::DecodeField(i, guest::WireCodesToText(wireFields[i]), loginId)
                             : QString();
    FUZZ_CHECK(decoded.fields[i] == want, "field i is the i-th wire field unscrambled");
    listLine += want + QStringLiteral("---");
  }
  FUZZ_CHECK(guest::DecodeRecordLine(line, loginId) == listLine,
             "the list line is the sixteen fields, each followed by \"---\"");
}

void checkScramble(const QString& plain, int p, const QString& loginId, QRandomGenerator& random) {
  const std::optional<QString> s = guest::EncodeField(p, plain, loginId, random);
  if (s) {
    FUZZ_CHECK(guest::DecodeField(p, *s, loginId) == plain, "a scrambled field comes back");
    FUZZ_CHECK(guest::WireCodesToText(guest::WireCodes(*s)) == *s,
               "a scrambled field survives the wire codes");
    const qsizetype keyDigit = p == 0 ? 0 : 1;
    FUZZ_CHECK(s->size() == keyDigit + plain.size() + std::min<qsizetype>(2, plain.size()),
               "key digit, scrambled characters, the last two as they are");
    if (p != 0) FUZZ_CHECK(s->front() >= u'1' && s->front() <= u'9', "the key is 1 to 9");
  } else if (p == 0) {
    FUZZ_CHECK(!guest::ScrambleText(plain, guest::LoginKeyDigit(loginId), false),
               "field 0 is refused only when its key does not fit");
  } else {
    for (int key = 1; key <= 9; ++key)
      FUZZ_CHECK(!guest::ScrambleText(plain, key, true),
                 "a field is refused only when no key fits");
  }
  for (QChar c : plain)
    if (platform::ansiCode(c) < 0) FUZZ_CHECK(!s, "a character outside the code page is refused");

  // The same text where a scrambled one is expected.
  const QString u = guest::UnscrambleText(plain);
  if (plain.size() < 3) FUZZ_CHECK(u.isEmpty(), "texts under three characters are empty fields");
  if (plain.size() == 3) FUZZ_CHECK(u == plain.right(1), "texts of three are one character");
  if (plain.size() > 3) FUZZ_CHECK(u.size() <= plain.size() - 3, "no more characters than coded");
}

void checkRecord(const QString& typed, const QString& loginId, QRandomGenerator& random) {
  const QStringList typedFields = typed.split(QStringLiteral("---"));
  std::array<QString, GuestFieldCount + 1> fields;  // field 16 as on the document-check form
  for (int i = 0; i < GuestFieldCount && i < typedFields.size(); ++i) fields[i] = typedFields[i];
  fields[GuestFieldCount] = typed;

  std::array<QString, GuestFieldCount + 1> stored = fields;
  guest::EncodeDatensatz(stored);
  FUZZ_CHECK(stored[GuestFieldCount] == typed, "field 16 is left alone");
  for (int i = 0; i < GuestFieldCount; ++i) {
    FUZZ_CHECK(!stored[i].isEmpty(), "no stored field is empty");
    if (i > 0)
      for (QChar c : stored[i])
        FUZZ_CHECK(guest::tokenOf(c).isEmpty(), "no letter of the table is left in token form");
  }
  std::array<QString, GuestFieldCount + 1> twice = stored;
  guest::EncodeDatensatz(twice);
  FUZZ_CHECK(twice == stored, "encoding twice changes nothing more");

  std::array<QString, GuestFieldCount + 1> loaded = stored;
  guest::DecodeDatensatz(loaded);
  FUZZ_CHECK(loaded[0] == (fields[0] == guest::EmptyFieldMark ? QString() : fields[0]),
             "the key comes back as typed");
  std::array<QString, GuestFieldCount + 1> again = loaded;
  guest::DecodeDatensatz(again);
  FUZZ_CHECK(again == loaded, "decoding twice changes nothing more");

  GuestFields record;
  std::copy_n(stored.begin(), GuestFieldCount, record.begin());
  const guest::WireRecord wire = guest::BuildWireRecord(record, loginId, random);
  if (!wire.ok()) return;
  const guest::DecodedRecordLine decoded = guest::DecodeRecordFields(wire.text, loginId);
  FUZZ_CHECK(decoded.complete() && decoded.parts == GuestFieldCount,
             "a wire record has sixteen fields");
  FUZZ_CHECK(decoded.fields == record, "the wire record decodes to the stored fields");
  FUZZ_CHECK(guest::guestListLineFromWire(wire.text, loginId) ==
                 guest::RestoreGermanLetters(guest::GuestListLineOf(record)),
             "the downloading station lists the line the storing station has");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const QString loginId = loginIdFor(data[0]);
  const int field = data[1] % GuestFieldCount;
  const QString ansi = fuzz::ansiText(data + 2, size - 2);
  QRandomGenerator random(qHash(ansi));

  const QString typed =
      QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

  checkWireLine(ansi, loginId);
  checkScramble(ansi, field, loginId, random);
  checkScramble(typed, field, loginId, random);
  checkRecord(typed, loginId, random);
  return 0;
}
