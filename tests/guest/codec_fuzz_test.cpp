// Random texts through every codec: nothing crashes, and a save and a load keep every
// character outside the token table.
#include <gtest/gtest.h>

#include <QStringList>
#include <random>

#include "guest/ascii_fold.h"
#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/record_codec.h"
#include "guest/search_text.h"
#include "platform/codepage.h"

namespace {

// Letters of the table, ASCII that comes close to tokens, Latin-1, controls, other
// scripts, lone and paired surrogates.
QString randomText(std::mt19937& rng) {
  static const QString pool = [] {
    QString p = QStringLiteral("aeouxyz0123456789 -.;:AEXY");
    for (const auto& row : guest::tokenEncodingTable().rows()) p += row.from;
    p += QString::fromUtf16(u"ÄÖÜéñçåøæÆ€‚ƒ„…†‡ˆ‰Š‹ŒŽ\u0081\u008D\u0000\u007F\u00A0ЖωΩ中\u0301");
    p += QChar(0xD83D);  // a lone high surrogate
    return p;
  }();
  std::uniform_int_distribution<int> len(0, 40), pick(0, int(pool.size()) - 1), coin(0, 9);
  QString out;
  for (int n = len(rng); n > 0; --n) {
    if (coin(rng) == 0)
      out += QString::fromUtf8("\U0001F600");
    else
      out += pool[pick(rng)];
  }
  return out;
}

// True when plain ASCII in the text already spells a token (that is decoded like one).
bool holdsTokenShape(const QString& text) {
  for (const auto& row : guest::tokenDecodingTable().rows())
    if (text.contains(row.from)) return true;
  return false;
}

TEST(CodecFuzz, RandomTextsThroughEveryCodec) {
  std::mt19937 rng(0x5EED);
  QRandomGenerator random(0x5EED);
  int exact = 0;
  for (int i = 0; i < 3000; ++i) {
    const QString text = randomText(rng);

    // Token code: idempotent; decode(encode(x)) gives every character outside the table
    // back unchanged and every letter of the table as its token's letter.
    const QString encoded = guest::EncodeTokens(text);
    ASSERT_EQ(guest::EncodeTokens(encoded), encoded);
    const QString decoded = guest::DecodeTokens(encoded);
    ASSERT_EQ(guest::DecodeTokens(decoded), decoded);
    if (!holdsTokenShape(text)) {
      QString want;
      for (QChar c : text) {
        const QString token = guest::tokenOf(c);
        want += token.isEmpty() ? QString(c) : *guest::tokenDecodingTable().find(token);
      }
      ASSERT_EQ(decoded, want) << text.toStdString();
      ++exact;
    }
    for (QChar c : encoded) ASSERT_TRUE(guest::tokenOf(c).isEmpty());

    // Record codec over random fields.
    guest::GuestFields fields;
    for (QString& f : fields) f = (rng() % 4 == 0) ? QString() : randomText(rng);
    guest::GuestFields stored = fields;
    guest::EncodeDatensatz(stored);
    for (const QString& f : stored) ASSERT_FALSE(f.isEmpty());
    guest::GuestFields loaded = stored;
    guest::DecodeDatensatz(loaded);
    ASSERT_EQ(loaded[0], fields[0] == u"xy" ? QString() : fields[0]);

    // Search text and display: idempotent, never a letter of the search table left.
    const QString search = guest::EncodeSuchtext(2, QString(), text);
    ASSERT_EQ(guest::EncodeSuchtext(2, QString(), search), search);
    ASSERT_EQ(guest::EncodeSuchtext(1, text, QString()).size() <= text.size() * 4 + 4, true);
    guest::DecodeTokensForDisplay(text);
    guest::RestoreGermanLetters(text + QStringLiteral("---") + encoded);

    // Folding keeps the length and only writes ASCII letters.
    const QString folded = guest::StripAccents(text);
    ASSERT_EQ(folded.size(), text.size());
    for (qsizetype k = 0; k < text.size(); ++k)
      ASSERT_TRUE(folded[k] == text[k] || (folded[k].unicode() < 0x80 && folded[k].isLetter()));

    // Scrambling: stored or refused; what is stored comes back unchanged, and a text with
    // a character outside the code page is refused rather than stored as "?".
    const int p = int(rng() % 16);
    const QString field = text.left(30);
    const bool ansi = platform::fromAnsi(platform::toAnsi(field)) == field;
    const auto s = guest::EncodeField(p, field, u"Q17", random);
    if (!ansi) {
      ASSERT_FALSE(s.has_value()) << field.toStdString();
    }
    if (s) {
      ASSERT_EQ(guest::DecodeField(p, *s, u"Q17"), field);
      ASSERT_EQ(guest::WireCodesToText(guest::WireCodes(*s)), *s);
    }
    // Garbage where stored forms are expected.
    guest::DecodeField(p, text, u"Q17");
    guest::decodierPWD(text);
    const QString line = guest::DecodeRecordLine(text, u"Q17");
    ASSERT_TRUE(line.endsWith(QStringLiteral("---")));
    guest::DecodeRecordLine(guest::WireCodes(platform::fromAnsi(platform::toAnsi(text))), u"");
  }
  EXPECT_GT(exact, 1000);  // enough texts checked exactly
}

}  // namespace
