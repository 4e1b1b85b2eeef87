#include <gtest/gtest.h>

#include <QStringList>

#include "guest/char_token_code.h"
#include "guest/record_codec.h"
#include "guest/search_text.h"

namespace {

QString u16(const char16_t* s) {
  return QString::fromUtf16(s);
}

// The stored list line of a guest and a case-blind word search over it, as the console's
// search does.
bool found(const QString& searchText, const guest::GuestFields& stored) {
  QString line;
  for (const QString& f : stored) line += f + QStringLiteral("---");
  line = guest::RestoreGermanLetters(line);
  for (const QString& word : searchText.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (!line.contains(word, Qt::CaseInsensitive)) return false;
  return true;
}

TEST(SearchText, Modes) {
  const QString gap(guest::ResultKeyGap, QLatin1Char(' '));
  const QString entry = u16(u"łukasz anna 01.01.1990 kraków") + gap + QStringLiteral("Ka1ll5");
  struct Case {
    int mode;
    QString selected, field, want;
  } cases[] = {
      {1, entry, QStringLiteral("ignored"),
       QStringLiteral("ll5ukasz anna 01.01.1990 kraków Ka1ll5")},
      {1, u16(u"kowalski jan 01.01.1990 ") + gap + QStringLiteral("K1"), QString(),
       QStringLiteral("kowalski jan 01.01.1990  K1")},  // no town: two blanks
      {1, QString(85, QLatin1Char(' ')), QString(), QString(7, QLatin1Char(' '))},
      {2, QStringLiteral("ignored"), u16(u"Wałęsa  Łukasz"),
       QStringLiteral("Wall5ee4sa  ll5ukasz")},
      {2, QString(), u16(u"Müller Straße ÄÖÜ"), u16(u"Müller Straße ÄÖÜ")},
      {2, QString(), gap, gap},  // blanks typed into the field stay
      {0, entry, QStringLiteral("abc"), QString()},
      {3, entry, QStringLiteral("abc"), QString()},
      {-1, entry, QStringLiteral("abc"), QString()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(guest::EncodeSuchtext(c.mode, c.selected, c.field), c.want) << c.mode;
}

TEST(SearchText, EncodingAgainChangesOnlyNewLetters) {
  const QString first = guest::EncodeSuchtext(2, QString(), u16(u"wałęsa"));
  const QString again = guest::EncodeSuchtext(2, QString(), first + u16(u" łukasz"));
  EXPECT_EQ(again, u"wall5ee4sa ll5ukasz");
}

TEST(SearchText, TypedNamesFindTheStoredGuest) {
  guest::GuestFields stored;
  stored[0] = QStringLiteral("Wa1ll5ee4sa");
  stored[1] = u16(u"Wałęsa");
  stored[2] = u16(u"Łukasz Jörg");
  stored[8] = u16(u"Świnoujście");
  guest::EncodeDatensatz(stored);

  const char16_t* typed[] = {
      u"wałęsa łukasz",  // small letters, as the result list shows them
      u"Wałęsa Łukasz",  // a national capital whose token decodes to the small letter
      u"WAŁĘSA ŁUKASZ",
      u"jörg",  // ä, ö, ü, ß stay letters and match the list line
      u"świnoujście",   u"ŚWINOUJŚCIE",
  };
  for (const char16_t* t : typed)
    EXPECT_TRUE(found(guest::EncodeSuchtext(2, QString(), u16(t)), stored))
        << QString::fromUtf16(t).toStdString();
  EXPECT_FALSE(found(guest::EncodeSuchtext(2, QString(), u16(u"Walesa")), stored));
}

// Every letter the result list can show becomes again the token of the stored line.
TEST(SearchText, EveryDisplayedLetterTurnsBackIntoItsStoredToken) {
  for (const auto& row : guest::tokenDisplayTable().rows()) {
    const QString shown = guest::DecodeTokensForDisplay(row.from);
    ASSERT_EQ(shown.size(), 1);
    const QString back = guest::EncodeSuchtext(2, QString(), shown);
    EXPECT_EQ(back, guest::tokenOf(shown[0])) << row.from.toStdString();
    EXPECT_EQ(guest::DecodeTokensForDisplay(back), shown) << row.from.toStdString();
  }
  // Picking an entry searches with its display text and key in token text.
  const QString entry = guest::DecodeTokensForDisplay(QStringLiteral("ee8 ss3 ll5")) +
                        QString(guest::ResultKeyGap, QLatin1Char(' ')) + QStringLiteral("K");
  EXPECT_EQ(guest::EncodeSuchtext(1, entry, QString()), u"ee8 ss3 ll5 K");
}

}  // namespace
