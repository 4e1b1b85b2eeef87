#include <gtest/gtest.h>

#include "guest/char_token_code.h"
#include "guest/record_codec.h"

namespace {

QString u16(const char16_t* s) {
  return QString::fromUtf16(s);
}

guest::GuestFields sampleRecord() {
  guest::GuestFields f;
  f[0] = QStringLiteral("ll5Ma1ee1Ko01011990");  // a key that holds token-shaped text
  f[1] = u16(u"Wałęsa");
  f[2] = u16(u"Łukasz Jörg");
  f[5] = QStringLiteral("01.01.1990");
  f[6] = u16(u"Gdańsk");
  f[8] = u16(u"Kraków");
  f[9] = u16(u"Straße");
  f[11] = QStringLiteral("4xy");
  f[15] = QStringLiteral("01.01.2024 10:00:00;12;0");
  return f;
}

TEST(RecordCodec, EncodeMarksEmptyFieldsAndCodesLetters) {
  guest::GuestFields f = sampleRecord();
  guest::EncodeDatensatz(f);
  EXPECT_EQ(f[0], u"ll5Ma1ee1Ko01011990");  // the key stays as it is
  EXPECT_EQ(f[1], u"Wall5ee4sa");
  EXPECT_EQ(f[2], u"ll5ukasz Joe1rg");
  EXPECT_EQ(f[3], u"xy");
  EXPECT_EQ(f[6], u"Gdann1sk");
  EXPECT_EQ(f[8], u16(u"Kraków"));  // ó is not in the table
  EXPECT_EQ(f[9], u"Strass1e");
  EXPECT_EQ(f[11], u"4xy");
  for (const QString& field : f) EXPECT_FALSE(field.isEmpty());
}

TEST(RecordCodec, DecodeGivesLettersAndEmptiesXy) {
  guest::GuestFields f = sampleRecord();
  guest::EncodeDatensatz(f);
  guest::DecodeDatensatz(f);
  guest::GuestFields want = sampleRecord();
  want[2] = u16(u"łukasz Jörg");  // the capital comes back small
  EXPECT_EQ(f, want);
}

TEST(RecordCodec, XyRules) {
  struct Case {
    const char16_t* in;
    const char16_t* encoded;
    const char16_t* decoded;
  } cases[] = {
      {u"", u"xy", u""},
      {u"xy", u"xy", u""},  // typed "xy" is lost on loading, as stored
                            // data expect
      {u"XY", u"XY", u"XY"},
      {u" xy", u" xy", u" xy"},
      {u"xy ", u"xy ", u"xy "},
      {u"4xy", u"4xy", u"4xy"},
      {u"xyz", u"xyz", u"xyz"},
      {u" ", u" ", u" "},
  };
  for (int index : {0, 3, 11, 15}) {
    for (const auto& c : cases) {
      EXPECT_EQ(guest::EncodeRecordField(index, u16(c.in)), u16(c.encoded)) << index;
      EXPECT_EQ(guest::DecodeRecordField(index, u16(c.encoded)), u16(c.decoded)) << index;
    }
  }
}

TEST(RecordCodec, KeyIsNeverTokenCoded) {
  // A key whose characters spell tokens stays the stored key on screen, so that it still
  // names the guest's pictures and log lines and matches its search-list line.
  EXPECT_EQ(guest::DecodeRecordField(0, QStringLiteral("Aee1ss1ue1")), u"Aee1ss1ue1");
  EXPECT_EQ(guest::DecodeRecordField(1, QStringLiteral("Aee1ss1ue1")), u16(u"Aēßü"));
  EXPECT_EQ(guest::EncodeRecordField(0, u16(u"Ł")), u16(u"Ł"));
}

TEST(RecordCodec, EncodingTwiceAndDecodingTwiceChangeNothingMore) {
  guest::GuestFields once = sampleRecord();
  guest::EncodeDatensatz(once);
  guest::GuestFields twice = once;
  guest::EncodeDatensatz(twice);
  EXPECT_EQ(twice, once);
  guest::DecodeDatensatz(once);
  guest::GuestFields again = once;
  guest::DecodeDatensatz(again);
  EXPECT_EQ(again, once);
}

TEST(RecordCodec, DocumentCheckFieldSixteenIsLeftAlone) {
  std::array<QString, 17> fields;
  fields[1] = u16(u"Łukasz");
  fields[16] = u16(u"Łukasz");
  guest::EncodeDatensatz(fields);
  EXPECT_EQ(fields[1], u"ll5ukasz");
  EXPECT_EQ(fields[16], u16(u"Łukasz"));
  fields[16] = QStringLiteral("xy");
  guest::DecodeDatensatz(fields);
  EXPECT_EQ(fields[1], u16(u"łukasz"));
  EXPECT_EQ(fields[2], u"");
  EXPECT_EQ(fields[16], u"xy");
  // A shorter array is processed as far as it goes.
  std::array<QString, 3> few;
  guest::EncodeDatensatz(few);
  EXPECT_EQ(few[2], u"xy");
}

}  // namespace
