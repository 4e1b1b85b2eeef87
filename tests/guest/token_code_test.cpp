// The token code as the record encoder and decoder use it: what a save and a load keep and
// lose, idempotence, and the stored tokens other stations read.
#include <gtest/gtest.h>

#include "guest/char_token_code.h"

namespace {

// Without a length, fromUtf16 reads up to the terminating zero, so no case here can hold U+0000.
QString u16(const char16_t* s) {
  return QString::fromUtf16(s);
}

// What encoding followed by decoding keeps and loses.
TEST(TokenCode, RoundTripTable) {
  // Loss comes from sharing: Ł and ł are both written as ll5, which decodes to ł alone, so the
  // capital cannot come back. A letter without a token passes through both steps unchanged.
  struct Case {
    const char16_t* before;
    const char16_t* after;
    const char* what;
  } cases[] = {
      {u"ł", u"ł", "small letter of the table"},
      {u"ż", u"ż", "small letter of the table"},
      {u"ệ", u"ệ", "small Vietnamese letter"},
      {u"äöüß", u"äöüß", "German letters"},
      {u"Ł", u"ł", "capital sharing its token comes back small"},
      {u"Ş", u"ş", "capital sharing its token comes back small"},
      {u"Ǯ", u"Ǯ", "capital of a token that decodes to the capital"},
      {u"ǯ", u"Ǯ", "its small letter comes back as the capital"},
      {u"Ʒ", u"Ʒ", "capital of a token that decodes to the capital"},
      {u"ʒ", u"Ʒ", "its small letter comes back as the capital"},
      {u"Ǝ", u"Ə", "capital reversed E"},
      {u"Ə", u"Ə", "capital schwa"},
      {u"İ", u"ı", "capital I with dot above"},
      {u"ı", u"ı", "small dotless i"},
      {u"ÞþỊịəǰĸŉĽĿŸ", u"ÞþỊịəǰĸŉĽĿŸ", "characters with a token of their own"},
      {u"ÄÖÜéñçåøæ", u"ÄÖÜéñçåøæ", "Latin-1 letters outside the table"},
      {u"Жω中 12.05.1990", u"Жω中 12.05.1990", "other scripts, digits, punctuation"},
      {u"ee1", u"ē", "ASCII text of token shape"},
      {u"Tel. 0171 ss1", u"Tel. 0171 ß", "token typed into a notes field"},
      {u"Łukasz Wałęsa", u"łukasz Wałęsa", "name beginning with a national capital"},
      {u"Şükrü Öztürk", u"şükrü Öztürk", "Ö is not in the table"},
  };
  for (const auto& c : cases) {
    const QString before = u16(c.before);
    const QString encoded = guest::EncodeTokens(before);
    // tokenOf is empty for a character without a token, so Ö or é may remain here, but a letter of
    // the table may not. ADD_FAILURE does not end the test, so the decoding below is still
    // checked.
    for (QChar ch : encoded)
      if (guest::tokenOf(ch).size())
        ADD_FAILURE() << c.what << ": letter left in " << encoded.toStdString();
    // A typed "ee1" holds nothing to encode and reaches the decoder as it stands, where it cannot
    // be told from a stored token and becomes ē.
    EXPECT_EQ(guest::DecodeTokens(encoded), u16(c.after)) << c.what;
  }
}

// The stored form other stations and the reader program read: these tokens never change.
TEST(TokenCode, StoredTokens) {
  struct Case {
    const char16_t* letters;
    const char* tokens;
  } cases[] = {
      {u"Łódź", "ll5ódzz1"},
      {u"Müller", "Mue1ller"},
      {u"Straße", "Strass1e"},
      {u"Jörg Ääkkönen", "Joe1rg Äae1kkoe1nen"},
      {u"Ştefan Ţăranu", "ss3tefan tt3aa2ranu"},
      {u"Nguyễn Thị Ánh", "Nguyeex7n Thii9 Ánh"},
      {u"Þóra", "tt1óra"},
  };
  // The expected side is read as UTF-8 because letters without a token, such as ó, Ä and Á, stay
  // in the stored text among the ASCII tokens.
  for (const auto& c : cases)
    EXPECT_EQ(guest::EncodeTokens(u16(c.letters)), QString::fromUtf8(c.tokens)) << c.tokens;
}

TEST(TokenCode, EncodingAndDecodingAreIdempotent) {
  const char16_t* texts[] = {u"Łukasz Wałęsa", u"ee1 ss1 aax9", u"Ǝ İ ʒ ǯ", u"",
                             u"ÄÖÜ äöüß",      u"Nguyễn ọ ộ ợ", u"aaee1oe1"};
  for (const char16_t* t : texts) {
    const QString text = u16(t);
    const QString e = guest::EncodeTokens(text);
    EXPECT_EQ(guest::EncodeTokens(e), e);
    // This decodes the raw text, not e, so typed tokens are covered too: "aaee1oe1" becomes
    // "aaēö", and the leftover "aa" must not form a new token with what follows.
    const QString d = guest::DecodeTokens(text);
    EXPECT_EQ(guest::DecodeTokens(d), d);
  }
}

TEST(TokenCode, DisplayDecodingDiffersFromRecordDecodingInOneToken) {
  int differences = 0;
  // The five differences are the four German tokens, which the display leaves undecoded, and one
  // token shown as a small letter where the record gives the capital.
  for (const auto& row : guest::tokenDecodingTable().rows()) {
    const QString shown = guest::DecodeTokensForDisplay(row.from);
    if (shown == row.to) continue;
    ++differences;
    if (shown == row.from) {
      // ä, ö, ü and ß: the list lines hold these as letters already.
      EXPECT_TRUE(QStringLiteral("äöüß").contains(row.to)) << row.from.toStdString();
    } else {
      EXPECT_EQ(shown, row.to.toLower()) << row.from.toStdString();
    }
  }
  EXPECT_EQ(differences, 5);
  // ee8 is that one token: Ǯ in a record, ǯ on display. ee9 gives Ʒ in both.
  EXPECT_EQ(guest::DecodeTokensForDisplay(QStringLiteral("ee8 ee9")), u16(u"ǯ Ʒ"));
}

TEST(TokenCode, GermanLettersComeBackInTheListLineButNotInTheKey) {
  // The key runs up to the first "---" and keeps its tokens, even ue1 and ss1 in "Mue1ss10101".
  // Behind it only ae1, oe1, ue1 and ss1 are restored, so ll5 and zz1 stay. A leading "---" means
  // an empty key.
  struct Case {
    const char16_t* line;
    const char16_t* restored;
  } cases[] = {
      {u"Mue1ss10101---Mue1ller---Joe1rg---xy---", u"Mue1ss10101---Müller---Jörg---xy---"},
      {u"Ka1---Strass1e---ll5ódzz1---ae1oe1ue1ss1---", u"Ka1---Straße---ll5ódzz1---äöüß---"},
      {u"ue1", u"ue1"},  // no separator: all of it is the key
      {u"---ue1", u"---ü"},
  };
  for (const auto& c : cases) EXPECT_EQ(guest::RestoreGermanLetters(u16(c.line)), u16(c.restored));
}

}  // namespace
