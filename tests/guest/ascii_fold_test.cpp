// The ASCII folding of names and birth places for the state-register query.
#include <gtest/gtest.h>

#include <map>

#include "guest/ascii_fold.h"

namespace {

QString u16(const char16_t* s) {
  return QString::fromUtf16(s);
}

// The letters that follow the rule (base letter, own case), by the letter they become.
const std::map<char, const char16_t*>& ruleLetters() {
  static const std::map<char, const char16_t*> m = {
      {'A', u"ÀÁÂÃÄÅĀĂĄ"},
      {'a', u"àáâãåāăąǎǟǻạảấầẫậắằẳẵặ"},
      {'b', u"ḃ"},
      {'C', u"ÇĆĈĊČ"},
      {'c', u"çćĉċč"},
      {'D', u"ĎĐ"},
      {'d', u"ďđḋḑ"},
      {'E', u"ÈÉÊËĒĔĖ"},
      {'e', u"èéêëēĕėęěẹẻẽếềễệ"},
      {'g', u"ĝğġģǥǵḡ"},
      {'h', u"ĥħȟḥḧ"},
      {'I', u"ÌÍÎÏ"},
      {'i', u"ìíîïĩīĭįıǐỉị"},
      {'j', u"ĵǰ"},
      {'k', u"ķǩḱ"},
      {'l', u"ĺļł"},
      {'m', u"ṁ"},
      {'N', u"ŃŅŇ"},
      {'n', u"ńņňŉṅ"},
      {'O', u"ÒŌŎŐ"},
      {'o', u"òóôōŏőơǒǫǭǿȫȯȱọỏốồộớờ"},
      {'p', u"ṗ"},
      {'R', u"ŔŖ"},
      {'r', u"ŕŗř"},
      {'S', u"Š"},
      {'s', u"śşšșṡṣ"},
      {'t', u"ţťŧțṫ"},
      {'U', u"ŨŪŬŮŰŲ"},
      {'u', u"ùúûūŭůűųưụủứừửữự"},
      {'W', u"Ŵ"},
      {'w', u"ŵẁẃẅ"},
      {'x', u"ẍ"},
      {'Y', u"Ŷ"},
      {'y', u"ýŷȳẏỳỵỷỹ"},
      {'z', u"źżžẑẓ"},
  };
  return m;
}

// The letters that do not follow the rule.
struct Exception {
  char16_t from;
  char to;
};
constexpr Exception kExceptions[] = {
    {u'Æ', 'A'},
    {u'Ð', 'd'},
    {u'Ó', 'o'},
    {u'Ô', 'o'},
    {u'Õ', 'o'},
    {u'Ö', 'o'},
    {u'Ø', 'o'},
    {u'æ', 'a'},
    {u'ĸ', 'k'},
    {u'Ľ', 'l'},
    {u'Ŀ', 'l'},
    {u'Ŋ', 'n'},
    {u'Œ', 'O'},
    {u'œ', 'o'},
    {u'Ÿ', 'y'},
    {u'Ə', 'e'},
    {u'ǯ', 'e'},
    {u'ǽ', 'a'},
    {u'Ƚ', 'l'},
    {u'ə', 'e'},
    {u'ʒ', 'e'},
    {u'Ị', 'i'},
    // Names reach the register as they are spelt: ñ is n, ð is d, the thorn is t.
    {u'ñ', 'n'},
    {u'ð', 'd'},
    {u'Þ', 'T'},
    {u'þ', 't'},
};

// The base letter by canonical decomposition, for the letters that have one.
QChar decomposedBase(QChar c) {
  QChar base = c;
  while (base.decompositionTag() == QChar::Canonical) base = base.decomposition().at(0);
  return base;
}

TEST(AsciiFold, EveryEntryOfTheTable) {
  std::map<char16_t, char> want;
  int ruleCount = 0;
  for (const auto& [letter, chars] : ruleLetters()) {
    for (QChar c : u16(chars)) {
      want[c.unicode()] = letter;
      ++ruleCount;
      // Where Unicode gives a base letter, it is the one the rule names.
      const QChar base = decomposedBase(c);
      if (base != c && base.unicode() < 0x80) {
        EXPECT_EQ(base, QLatin1Char(letter)) << std::hex << int(c.unicode());
      }
    }
  }
  EXPECT_EQ(ruleCount, 201);
  for (const Exception& e : kExceptions) want[e.from] = e.to;
  ASSERT_EQ(want.size(), 227u);

  std::map<char16_t, char> table;
  for (const guest::FoldRow& r : guest::asciiFoldRows()) table[r.from] = r.to;
  EXPECT_EQ(table, want);
  for (const auto& [from, to] : want) {
    EXPECT_EQ(guest::AsciiFold(QChar(from)), QLatin1Char(to)) << std::hex << int(from);
    EXPECT_GE(from, 0xC0);
    EXPECT_LE(from, 0x1EF9);
  }
}

TEST(AsciiFold, Examples) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"", u""},
      {u"Mustermann 12-b", u"Mustermann 12-b"},
      {u"ÒÓÔÕÖ", u"Ooooo"},
      {u"ØÐĐŸŶ", u"odDyY"},
      {u"ĽĿȽỊịŊƏ", u"llliine"},
      {u"mañana", u"manana"},
      {u"Þórunn Guðmundsdóttir", u"Torunn Gudmundsdottir"},
      {u"ĸʒǯə", u"keee"},
      {u"æǽÆœŒ", u"aaAoO"},
      {u"Łódź", u"Łodz"},
      {u"smørrebrød", u"smørrebrød"},
      {u"Ångstroem", u"Angstroem"},
      {u"ÄÖÜäöüß", u"AoÜäöüß"},
      {u"Jose\u0301", u"Jose\u0301"},          // combining accent stays
      {u"Жω中\U0001F600", u"Жω中\U0001F600"},  // other scripts and surrogate pairs
      {u"Nguyễn Thị Ánh", u"Nguyen Thi Anh"},
      {u"Ñ Ù Ú Û Ý õ ø ÿ Ę Ł Ś Ž ſ", u"Ñ Ù Ú Û Ý õ ø ÿ Ę Ł Ś Ž ſ"},
  };
  for (const auto& c : cases) {
    const QString in = u16(c.in);
    const QString out = guest::StripAccents(in);
    EXPECT_EQ(out, u16(c.out)) << in.toStdString();
    EXPECT_EQ(out.size(), in.size());
  }
}

TEST(AsciiFold, LettersOfLatin1AndExtendedAOutsideTheTableStay) {
  const QString untouched = u16(u"ÑÙÚÛÝõøÿĘĚĜĞĠĢĤĦĨĪĬĮİĲĳĴĶĹĻľŀŁŋŘŚŜŝŞŢŤŦũŹŻŽſÜäöüß");
  EXPECT_EQ(untouched.size(), 49);
  EXPECT_EQ(guest::StripAccents(untouched), untouched);
  // Every other letter of U+00C0..U+017F is folded to an ASCII letter.
  for (char16_t c = 0xC0; c <= 0x17F; ++c) {
    if (c == 0xD7 || c == 0xF7 || untouched.contains(QChar(c))) continue;
    const QChar folded = guest::AsciiFold(QChar(c));
    EXPECT_TRUE(folded.unicode() < 0x80 && folded.isLetter()) << std::hex << int(c);
  }
}

}  // namespace
