/*
 * Checks the conversion between ANSI bytes and UTF-16 text in both directions, first over whole
 * strings, then per character against a fixed table, then for characters that have no byte.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace {

TEST(Codepage, EveryByteRoundTrips) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  const QString text = platform::fromAnsi(all);
  // One character per byte: the zero byte must not end the text early.
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(platform::toAnsi(text), all);
}

// The bytes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control
// character of the same number, so they too survive a round trip.
TEST(Codepage, HighControlRangeMapsAsWindows1252) {
  struct Case {
    unsigned char byte;
    char16_t unicode;
  } cases[] = {
      {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E},
      {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030},
      {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D},
      {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C},
      {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC},
      {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
      {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xC4, 0x00C4}, {0xDF, 0x00DF},
      {0xFF, 0x00FF}, {0x7F, 0x007F}, {0x00, 0x0000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ansiChar(c.byte).unicode(), c.unicode) << int(c.byte);
    EXPECT_EQ(platform::ansiCode(QChar(c.unicode)), int(c.byte)) << int(c.byte);
  }
}

TEST(Codepage, CharactersOutsideBecomeQuestionMark) {
  EXPECT_EQ(platform::ansiCode(QChar(0x0080)), -1);  // C1 control that 1252 assigns to €
  EXPECT_EQ(platform::ansiCode(QChar(0x0141)), -1);  // Ł
  // Ł and ź each become "?", while ó is 0xF3 and € is 0x80. The literal is split because the hex
  // escape would otherwise take in the "d".
  EXPECT_EQ(platform::toAnsi(QString::fromUtf8("Łódź €")), QByteArray("?\xF3"
                                                                      "d? \x80"));
  // A character beyond the basic plane is one replacement, not two.
  EXPECT_EQ(platform::toAnsi(QString::fromUtf8("a\U0001F600b")), QByteArray("a?b"));
}

}  // namespace
