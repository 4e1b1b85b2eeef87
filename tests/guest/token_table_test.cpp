// Checks the token table against every rule the rest of the system relies on: token shapes
// and counts, the letters covered, the vocabulary rules, sharing, decoding and the display
// and search views; and that docs/token-table.md lists exactly these rows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <set>

#include "guest/char_token_code.h"
#include "platform/files.h"
#include "support/build_paths.h"

namespace {

using guest::TokenRow;

QString tok(const TokenRow& r) {
  return QString::fromLatin1(r.token);
}
bool isGerman(char16_t c) {
  return c == 0xE4 || c == 0xF6 || c == 0xFC || c == 0xDF;
}
std::vector<char16_t> charsOf(const TokenRow& r) {
  std::vector<char16_t> v;
  if (r.first) v.push_back(r.first);
  if (r.second) v.push_back(r.second);
  return v;
}
bool isCasePair(char16_t capital, char16_t small) {
  return QChar(capital).toLower().unicode() == small && QChar(small).toUpper().unicode() == capital;
}

// The full canonical decomposition of a character.
QString fullDecomposition(QChar c) {
  QString d = c.decomposition();
  if (d.isEmpty() || c.decompositionTag() != QChar::Canonical) return QString(c);
  QString out;
  for (QChar part : d) out += fullDecomposition(part);
  return out;
}

// The 295 characters, from their description (not from the table).
std::set<char16_t> describedCharacters() {
  std::set<char16_t> s = {0xE4, 0xF6, 0xFC, 0xDF, 0xDE, 0xFE, 0xDD, 0xFD};
  const std::set<char16_t> notInExtA = {0x132, 0x133, 0x13E, 0x140, 0x15C,
                                        0x15D, 0x168, 0x169, 0x17F};
  for (char16_t c = 0x100; c <= 0x17F; ++c)
    if (!notInExtA.count(c)) s.insert(c);
  const char16_t extB[] = {
      0x1A0, 0x1A1, 0x1AF, 0x1B0,                                                   // horn
      0x1CD, 0x1CE, 0x1CF, 0x1D0, 0x1D1, 0x1D2, 0x1E8, 0x1E9, 0x21E, 0x21F, 0x1EE,  // caron
      0x1EF, 0x1F0,                                                                 //
      0x218, 0x219, 0x21A, 0x21B,                                                   // comma below
      0x1EA, 0x1EB, 0x22E, 0x22F,  // o ogonek, o dot above
      0x1DE, 0x1DF, 0x1FA, 0x1FB, 0x1EC, 0x1ED, 0x22A, 0x22B, 0x230, 0x231,  // two marks
      0x1FC, 0x1FD, 0x1FE, 0x1FF, 0x1F4, 0x1F5,  // AE, o stroke, g with acute
      0x1E4, 0x1E5, 0x232, 0x233,                // g stroke, y macron
      0x18F, 0x18E, 0x1B7, 0x23D, 0x19A};        // schwa, reversed E, ezh, l bar
  EXPECT_EQ(std::size(extB), 50u);
  s.insert(std::begin(extB), std::end(extB));
  s.insert(0x259);
  s.insert(0x292);
  return s;
}

TEST(TokenTable, ShapesAndCountsOfTokens) {
  const auto rows = guest::tokenRows();
  ASSERT_EQ(rows.size(), 157u);
  const QRegularExpression doubled(QStringLiteral("^([a-z])\\1([xy]?)([1-9])$"));
  const QRegularExpression twoLetters(QStringLiteral("^([a-z])([a-z])1$"));
  int plain = 0, withX = 0, withY = 0, mixed = 0;
  std::map<QChar, std::vector<QString>> byLetter;
  std::set<QString> unique;
  for (const TokenRow& r : rows) {
    const QString t = tok(r);
    EXPECT_TRUE(unique.insert(t).second) << t.toStdString();
    const auto m = doubled.match(t);
    if (m.hasMatch()) {
      byLetter[t[0]].push_back(t);
      if (m.captured(2).isEmpty())
        ++plain;
      else if (m.captured(2) == u"x")
        ++withX;
      else
        ++withY;
    } else {
      const auto m2 = twoLetters.match(t);
      ASSERT_TRUE(m2.hasMatch() && m2.captured(1) != m2.captured(2)) << t.toStdString();
      ++mixed;
    }
  }
  EXPECT_EQ(plain, 121);
  EXPECT_EQ(withX, 31);
  EXPECT_EQ(withY, 2);
  EXPECT_EQ(mixed, 3);

  // 23 doubled letters: every lower-case letter but f, q and v.
  QString letters;
  for (const auto& [letter, tokens] : byLetter) letters += letter;
  EXPECT_EQ(letters, u"abcdeghijklmnoprstuwxyz");

  // Numbered in series 1–9, x1–x9, y1–y9 without gaps; only a, e, o, u beyond nine; only
  // e and o reach y.
  for (const auto& [letter, tokens] : byLetter) {
    std::set<QString> have(tokens.begin(), tokens.end());
    std::set<QString> want;
    for (int i = 0; i < int(tokens.size()); ++i) {
      const QString series = i < 9 ? QString() : i < 18 ? QStringLiteral("x") : QStringLiteral("y");
      want.insert(QString(2, letter) + series + QString::number(i % 9 + 1));
    }
    EXPECT_EQ(have, want) << letter.toLatin1();
    const bool many = QStringLiteral("aeou").contains(letter);
    EXPECT_EQ(tokens.size() > 9, many) << letter.toLatin1();
    EXPECT_EQ(tokens.size() > 18, letter == u'e' || letter == u'o') << letter.toLatin1();
  }
}

TEST(TokenTable, VocabularyRules) {
  const auto rows = guest::tokenRows();
  for (const TokenRow& r : rows) {
    for (QChar c : tok(r)) EXPECT_LT(c.unicode(), 0x80);
    for (char16_t c : charsOf(r)) EXPECT_GE(c, 0x80);
    EXPECT_GE(r.decode, 0x80);
  }
  for (const TokenRow& a : rows) {
    const QString ta = tok(a);
    for (const TokenRow& b : rows) {
      const QString tb = tok(b);
      if (&a != &b) {
        EXPECT_FALSE(ta.contains(tb)) << ta.toStdString() << " holds " << tb.toStdString();
      }
      // No proper suffix of a is a proper prefix of b (a == b: no self-overlap).
      for (qsizetype k = 1; k < ta.size(); ++k) {
        const QString suffix = ta.mid(k);
        EXPECT_FALSE(suffix.size() < tb.size() && tb.startsWith(suffix))
            << ta.toStdString() << " runs into " << tb.toStdString();
      }
    }
  }
}

TEST(TokenTable, CoversExactlyTheDescribedLetters) {
  std::map<char16_t, int> written;
  for (const TokenRow& r : guest::tokenRows())
    for (char16_t c : charsOf(r)) ++written[c];
  EXPECT_EQ(written.size(), 295u);
  for (const auto& [c, n] : written) EXPECT_EQ(n, 1) << "U+" << std::hex << int(c);

  std::set<char16_t> described = describedCharacters();
  // Latin Extended Additional: 40 letters with one mark of the list (20 case pairs) and
  // 76 Vietnamese vowel letters with a tone mark.
  const QString marks = QString::fromUtf16(u"\u0307\u0323\u0327\u0304\u0308\u0301\u0300\u0302");
  const QString tones = QString::fromUtf16(u"\u0300\u0301\u0303\u0309\u0323");
  int marked = 0, vietnamese = 0;
  for (const auto& [c, n] : written) {
    if (c < 0x1E00 || c > 0x1EFF) continue;
    const QString d = fullDecomposition(QChar(c));
    ASSERT_GE(d.size(), 2) << std::hex << int(c);
    const QChar base = d[0];
    EXPECT_TRUE(base.isLetter() && base.unicode() < 0x80) << std::hex << int(c);
    if (c < 0x1EA0) {
      EXPECT_EQ(d.size(), 2) << std::hex << int(c);
      EXPECT_TRUE(marks.contains(d[1])) << std::hex << int(c);
      const char16_t other =
          QChar(c).isUpper() ? QChar(c).toLower().unicode() : QChar(c).toUpper().unicode();
      EXPECT_TRUE(written.count(other)) << "pair of " << std::hex << int(c);
      ++marked;
    } else {
      EXPECT_TRUE(QStringLiteral("aeiouyAEIOUY").contains(base)) << std::hex << int(c);
      bool tone = false;
      for (QChar m : d.mid(1)) tone = tone || tones.contains(m);
      EXPECT_TRUE(tone) << std::hex << int(c);
      ++vietnamese;
    }
    described.insert(c);
  }
  EXPECT_EQ(marked, 40);
  EXPECT_EQ(vietnamese, 76);

  std::set<char16_t> table;
  for (const auto& [c, n] : written) table.insert(c);
  EXPECT_EQ(table, described);
  EXPECT_EQ(guest::tokenEncodingTable().size(), 295);
}

TEST(TokenTable, SharingOfTokens) {
  int shared = 0, casePairs = 0, single = 0, decodeOnly = 0;
  std::set<std::set<char16_t>> otherPairs;
  std::set<char16_t> singles;
  for (const TokenRow& r : guest::tokenRows()) {
    const auto chars = charsOf(r);
    if (chars.size() == 2) {
      ++shared;
      if (isCasePair(r.first, r.second))
        ++casePairs;
      else
        otherPairs.insert({r.first, r.second});
    } else if (chars.size() == 1) {
      ++single;
      singles.insert(chars[0]);
    } else {
      ++decodeOnly;
    }
  }
  EXPECT_EQ(shared, 140);
  EXPECT_EQ(casePairs, 138);
  // The Turkish dotless i with the capital I with dot above; the capital schwa with the
  // capital reversed E.
  EXPECT_EQ(otherPairs, (std::set<std::set<char16_t>>{{0x131, 0x130}, {0x18F, 0x18E}}));
  EXPECT_EQ(single, 15);
  EXPECT_EQ(singles, (std::set<char16_t>{0xE4, 0xF6, 0xFC, 0xDF,  // ä ö ü ß
                                         0xDE, 0xFE,              // Þ þ
                                         0x1ECA, 0x1ECB,          // Ị ị
                                         0x259,                   // ə
                                         0x1F0, 0x138, 0x149,     // ǰ ĸ ŉ
                                         0x13D, 0x13F, 0x178}));  // Ľ Ŀ Ÿ
  EXPECT_EQ(decodeOnly, 2);
}

TEST(TokenTable, Decoding) {
  int capitalDecodes = 0;
  std::map<char16_t, int> tokensPerLetter;
  for (const TokenRow& r : guest::tokenRows()) {
    ++tokensPerLetter[r.decode];
    const auto chars = charsOf(r);
    if (chars.size() == 2 && isCasePair(r.first, r.second)) {
      EXPECT_TRUE(r.decode == r.first || r.decode == r.second) << r.token;
      if (r.decode == r.first) ++capitalDecodes;
    } else if (chars.size() == 2) {
      EXPECT_EQ(r.decode, r.first == 0x130 ? 0x131 : 0x18F) << r.token;  // ı; Ə
    } else if (chars.size() == 1) {
      EXPECT_EQ(r.decode, chars[0]) << r.token;
    } else {
      // Decode-only: a second token of a small letter that another token writes.
      EXPECT_TRUE(QChar(r.decode).isLower()) << r.token;
      EXPECT_FALSE(guest::tokenOf(QChar(r.decode)).isEmpty()) << r.token;
      EXPECT_EQ(guest::DecodeTokens(guest::tokenOf(QChar(r.decode))), QString(QChar(r.decode)));
    }
  }
  EXPECT_EQ(capitalDecodes, 2);
  int german = 0, small = 0, capital = 0;
  for (const auto& [c, n] : tokensPerLetter) {
    if (isGerman(c))
      ++german;
    else if (QChar(c).isUpper())
      ++capital;
    else if (QChar(c).isLower())
      ++small;
  }
  EXPECT_EQ(tokensPerLetter.size(), 155u);
  EXPECT_EQ(german, 4);
  EXPECT_EQ(small, 143);
  EXPECT_EQ(capital, 8);
  EXPECT_EQ(guest::tokenDecodingTable().size(), 157);
}

TEST(TokenTable, DisplayView) {
  int differing = 0;
  std::map<char16_t, int> tokensPerLetter;
  for (const TokenRow& r : guest::tokenRows()) {
    EXPECT_EQ(r.display == 0, isGerman(r.decode)) << r.token;
    if (r.display == 0) continue;
    ++tokensPerLetter[r.display];
    if (r.display != r.decode) {
      ++differing;
      // One of the two case pairs that decode to their capital shows the small letter.
      EXPECT_TRUE(isCasePair(r.first, r.second)) << r.token;
      EXPECT_EQ(r.decode, r.first) << r.token;
      EXPECT_EQ(r.display, r.second) << r.token;
    }
  }
  EXPECT_EQ(differing, 1);
  int small = 0, capital = 0, doubled = 0;
  for (const auto& [c, n] : tokensPerLetter) {
    QChar(c).isUpper() ? ++capital : ++small;
    if (n == 2) {
      ++doubled;
      EXPECT_TRUE(QChar(c).isLower());
    }
    EXPECT_LE(n, 2);
  }
  EXPECT_EQ(tokensPerLetter.size(), 151u);
  EXPECT_EQ(small, 144);
  EXPECT_EQ(capital, 7);
  EXPECT_EQ(doubled, 2);
  EXPECT_EQ(guest::tokenDisplayTable().size(), 153);
}

TEST(TokenTable, SearchViewIsTheDisplayReversedWithTheEncodersTokens) {
  const auto& search = guest::tokenSearchTable();
  EXPECT_EQ(search.size(), 151);
  std::set<QString> displayLetters;
  for (const auto& row : guest::tokenDisplayTable().rows()) displayLetters.insert(row.to);
  std::set<QString> searchLetters;
  for (const auto& row : search.rows()) {
    searchLetters.insert(row.from);
    EXPECT_EQ(row.to, guest::tokenOf(row.from[0])) << row.from.toStdString();
    EXPECT_EQ(guest::DecodeTokensForDisplay(row.to), row.from);
  }
  EXPECT_EQ(searchLetters, displayLetters);

  // The search-text encoder's table: the search view plus every other letter of the
  // encoding table except ä, ö, ü and ß, each with its stored token.
  const auto& wide = guest::searchEncodingTable();
  EXPECT_EQ(wide.size(), 291);
  for (const auto& row : search.rows()) EXPECT_EQ(*wide.find(row.from), row.to);
  for (const auto& row : guest::tokenEncodingTable().rows()) {
    const QString* token = wide.find(row.from);
    if (isGerman(row.from[0].unicode()))
      EXPECT_EQ(token, nullptr);
    else
      EXPECT_TRUE(token && *token == row.to) << row.from.toStdString();
  }
}

TEST(TokenTable, AllViewsAreOrderFree) {
  for (const auto* table :
       {&guest::tokenEncodingTable(), &guest::tokenDecodingTable(), &guest::tokenDisplayTable(),
        &guest::tokenSearchTable(), &guest::searchEncodingTable()})
    EXPECT_TRUE(guest::ReplacementTable::isOrderFree(table->rows()));
}

// The page for other stations lists exactly the rows of the table, in order.
TEST(TokenTable, DocumentationListsEveryRow) {
  const QString doc = testsupport::sourcePath(QStringLiteral("docs/token-table.md"));
  const auto bytes = platform::readFileBytes(doc);
  ASSERT_TRUE(bytes.has_value()) << doc.toStdString();
  const QString text = QString::fromUtf8(*bytes);
  const QRegularExpression rowLine(QStringLiteral("^\\| `([a-z0-9]+)` \\|(.*)\\|(.*)\\|(.*)\\|$"),
                                   QRegularExpression::MultilineOption);
  const QRegularExpression code(QStringLiteral("U\\+([0-9A-F]{4}) (\\S)"));
  auto codes = [&](const QString& cell) {
    std::vector<char16_t> out;
    for (auto it = code.globalMatch(cell); it.hasNext();) {
      const auto m = it.next();
      const char16_t c = char16_t(m.captured(1).toUInt(nullptr, 16));
      EXPECT_EQ(m.captured(2), QString(QChar(c)));
      out.push_back(c);
    }
    return out;
  };
  const auto rows = guest::tokenRows();
  std::size_t i = 0;
  for (auto it = rowLine.globalMatch(text); it.hasNext(); ++i) {
    const auto m = it.next();
    ASSERT_LT(i, rows.size());
    const TokenRow& r = rows[i];
    EXPECT_EQ(m.captured(1), tok(r));
    EXPECT_EQ(codes(m.captured(2)), charsOf(r)) << r.token;
    EXPECT_EQ(codes(m.captured(3)), std::vector<char16_t>{r.decode}) << r.token;
    EXPECT_EQ(codes(m.captured(4)),
              r.display ? std::vector<char16_t>{r.display} : std::vector<char16_t>{})
        << r.token;
  }
  EXPECT_EQ(i, rows.size());
}

}  // namespace
