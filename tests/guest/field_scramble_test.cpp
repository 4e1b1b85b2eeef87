// Field scrambling of stored guest fields and log-in values.
#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <cmath>

#include "guest/field_scramble.h"
#include "platform/codepage.h"

namespace {

QString ansi(QByteArrayView bytes) {
  return platform::fromAnsi(bytes);
}

TEST(FieldScramble, TailValue) {
  struct Case {
    const char* text;
    double value;
    int shift;
  } cases[] = {
      {"1990", 90, 90}, {"Haus 07", 7, 7}, {"ab", 0, 0},   {"5a", 5, 5}, {"a5", 0, 0}, {" 5", 5, 5},
      {"-5", -5, -5},   {"+5", 5, 5},      {"7", 7, 7},    {"", 0, 0},   {"x.", 0, 0}, {"5.", 5, 5},
      {"2.5", .5, 1},   {"1.4", .4, 0},    {"1.6", .6, 1}, {"--", 0, 0}, {"-.", 0, 0}, {"5 ", 5, 5},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(guest::TailValue(QString::fromLatin1(c.text)), c.value) << c.text;
    EXPECT_EQ(guest::TailShift(QString::fromLatin1(c.text)), c.shift) << c.text;
  }
}

TEST(FieldScramble, KnownScrambledTexts) {
  // "Ab12": tail 12; A 65+12-1+3 = 79 "O", b 98+12-2+3 = 111 "o", 1 49+12-3+3 = 61 "=",
  // 2 50+12-4+3 = 61 "=".
  EXPECT_EQ(guest::ScrambleText(QStringLiteral("Ab12"), 3, true), u"3Oo==12");
  EXPECT_EQ(guest::UnscrambleText(QStringLiteral("3Oo==12")), u"Ab12");
  // Field 0 under login "AB5xyz": key 5, no key digit.
  EXPECT_EQ(guest::ScrambleText(QStringLiteral("Ab12"), 5, false), u"Qq??12");
  EXPECT_EQ(guest::DecodeField(0, QStringLiteral("Qq??12"), u"AB5xyz"), u"Ab12");
  // Bytes above 0x7F scramble by their Windows-1252 code: "€" is 0x80, "ÿ" 0xFF.
  EXPECT_EQ(guest::ScrambleText(ansi("\x80\x41"), 1, true), ansi("1\x80\x40\x80\x41"));
}

TEST(FieldScramble, LoginKeyDigit) {
  struct Case {
    const char* id;
    int key;
  } cases[] = {{"AB5xyz", 5}, {"009", 9}, {"120", 0}, {"xyQ12", 0}, {"12", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(guest::LoginKeyDigit(QString::fromLatin1(c.id)), c.key);
}

// Round trips for every field index under several login IDs, bytes 0x80–0xFF included.
TEST(FieldScramble, RoundTripsForLoginIdsAndFields) {
  QStringList fields = {
      QStringLiteral("Mustermann"),
      QStringLiteral("ll5ukasz Joe1rg"),
      QStringLiteral("01.01.1990"),
      QStringLiteral("Hauptstrasse 12"),
      QStringLiteral("4xy"),
      QStringLiteral("ab"),
      QStringLiteral("-5"),
      QStringLiteral("Preis 2.5"),  // a tail of ".5" comes back too
      QStringLiteral("Preis 2.7"),
      QStringLiteral("01.01.2024 10:00:00;12;0"),
      QStringLiteral("P"),  // one character
      QString(),
      ansi("\xC4pfel \xD6l \xDC"),
  };
  for (int b = 0x80; b <= 0xFF; b += 8) {  // every byte 0x80–0xFF, in groups of eight
    QByteArray bytes;
    for (int k = b; k < b + 8; ++k) bytes.append(char(k));
    fields << ansi(bytes);
  }
  const QString logins[] = {QStringLiteral("AB5xyz"), QStringLiteral("009"),
                            QStringLiteral("xyQ12"), QStringLiteral("12"), QString()};
  QRandomGenerator random(42);
  int cases = 0, stored = 0;
  for (const QString& login : logins) {
    for (int p = 0; p < 16; ++p) {
      for (const QString& plain : fields) {
        const auto scrambled = guest::EncodeField(p, plain, login, random);
        // Refused only where no key can keep the codes within 0–255 (field 0 has one key).
        bool fits = false;
        for (int key = p == 0 ? guest::LoginKeyDigit(login) : 1; key <= 9 && !fits; ++key) {
          fits = guest::ScrambleText(plain, key, p != 0).has_value();
          if (p == 0) break;
        }
        ASSERT_EQ(scrambled.has_value(), fits) << p << " " << login.toStdString() << " "
                                               << platform::toAnsi(plain).toHex().toStdString();
        ++cases;
        if (!scrambled) continue;
        ++stored;
        if (p == 0) {
          EXPECT_EQ(scrambled->size(),
                    plain.isEmpty() ? 0 : plain.size() + std::min<int>(2, plain.size()));
        } else {
          EXPECT_TRUE(scrambled->at(0) >= u'1' && scrambled->at(0) <= u'9');
        }
        EXPECT_EQ(guest::DecodeField(p, *scrambled, login), plain)
            << "login " << login.toStdString() << " field " << p << " " << plain.toStdString();
        // Through the wire form as well.
        const QString wire = guest::WireCodes(*scrambled);
        EXPECT_EQ(guest::WireCodesToText(wire), *scrambled);
      }
    }
  }
  EXPECT_GT(stored, cases - 5);  // only field 0 with 0xF8.. under key 9 cannot be stored
}

TEST(FieldScramble, ShortFields) {
  QRandomGenerator random(7);
  const auto empty = guest::EncodeField(4, QString(), u"AB5", random);
  ASSERT_TRUE(empty && empty->size() == 1);  // the key digit alone
  EXPECT_EQ(guest::EncodeField(0, QString(), u"AB5", random), QString());
  const auto one = guest::EncodeField(12, QStringLiteral("P"), u"AB5", random);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->size(), 3);
  EXPECT_EQ(one->back(), u'P');
  EXPECT_EQ(guest::DecodeField(12, *one, u"AB5"), u"P");  // a one-character field is kept
  EXPECT_EQ(guest::DecodeField(3, QStringLiteral("7"), u"AB5"), u"");
  EXPECT_EQ(guest::DecodeField(3, QStringLiteral("7x"), u"AB5"), u"");
}

TEST(FieldScramble, KeysAreDrawnAnewAndAllDecode) {
  QRandomGenerator random(1234);
  QSet<QChar> keys;
  for (int i = 0; i < 200; ++i) {
    const auto s = guest::EncodeField(1, QStringLiteral("Mustermann"), u"AB5", random);
    ASSERT_TRUE(s.has_value());
    keys.insert(s->at(0));
    EXPECT_EQ(guest::DecodeField(1, *s, u"AB5"), u"Mustermann");
  }
  EXPECT_EQ(keys.size(), 9);
  // Field 0 is scrambled without chance.
  EXPECT_EQ(guest::EncodeField(0, QStringLiteral("Ka1ll5"), u"AB5", random),
            guest::EncodeField(0, QStringLiteral("Ka1ll5"), u"AB5", random));
}

// The system computes the codes in floating point and rounds half to even; for every tail
// but ".5" the whole-number shift gives exactly those codes, so records scrambled by other
// stations read the same.
TEST(FieldScramble, SameCodesAsFloatingPointForFractionalTails) {
  for (const char* tail : {"0.1", "0.3", "0.4", "0.6", "0.7", "0.9", "-3", "99"}) {
    const QString plain = QStringLiteral("Wert ") + QLatin1StringView(tail);
    const double r = guest::TailValue(plain);
    for (int key = 1; key <= 9; ++key) {
      const auto s = guest::ScrambleText(plain, key, true);
      ASSERT_TRUE(s.has_value());
      for (int i = 1; i <= plain.size(); ++i) {
        const double code = std::nearbyint(plain[i - 1].unicode() + r - i + key);
        EXPECT_EQ(platform::ansiCode(s->at(i)), int(code)) << tail;
      }
    }
  }
}

TEST(FieldScramble, CodesOutOfRange) {
  QRandomGenerator random(99);
  // "ÿÿ" only fits with key 1: whatever key is drawn, the stored text uses 1 and decodes.
  for (int i = 0; i < 30; ++i) {
    const auto s = guest::EncodeField(10, ansi("\xFF\xFF"), u"AB5", random);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->at(0), u'1');
    EXPECT_EQ(guest::DecodeField(10, *s, u"AB5"), ansi("\xFF\xFF"));
  }
  // A blank far into a long field cannot be scrambled with any key: refused, not stored
  // with another field's text.
  const QString longNote = QString(50, QLatin1Char('a')) + QStringLiteral(" b");
  EXPECT_FALSE(guest::EncodeField(10, longNote, u"AB5", random).has_value());
  for (int key = 1; key <= 9; ++key)
    EXPECT_FALSE(guest::ScrambleText(longNote, key, true).has_value());
  EXPECT_FALSE(guest::EncodeField(0, longNote, u"AB5", random).has_value());
  // A character outside the code page is refused, not stored as "?".
  for (const QString& foreign :
       {QStringLiteral("Иванов"), QStringLiteral("Łódź"), QStringLiteral("a\u4e2d")}) {
    EXPECT_FALSE(guest::EncodeField(1, foreign, u"AB5", random).has_value())
        << foreign.toStdString();
    EXPECT_FALSE(guest::EncodeField(0, foreign, u"AB5", random).has_value())
        << foreign.toStdString();
  }
  // Unscrambled codes out of range give no character.
  EXPECT_EQ(guest::UnscrambleText(QStringLiteral("9\x01"
                                                 "ab")),
            u"");
}

TEST(FieldScramble, StoredLoginValues) {
  const auto scrambled = guest::ScrambleText(QStringLiteral("geheim42"), 4, true);
  ASSERT_TRUE(scrambled.has_value());
  const QString stored = guest::WireCodes(*scrambled);
  EXPECT_EQ(guest::decodierPWD(stored), u"geheim42");
  EXPECT_EQ(guest::DecodeField(guest::ModePassword, *scrambled, {}), u"geheim42");
  EXPECT_EQ(guest::decodierPWD(QString()), u"");
  EXPECT_EQ(guest::decodierPWD(stored + QStringLiteral("-300")), std::nullopt);
  EXPECT_EQ(guest::decodierPWD(QStringLiteral("52-65.4-66-67")),
            guest::DecodeField(99, QStringLiteral("4ABC"), {}));
}

QString wireLine(const guest::GuestFields& fields, QStringView login, QRandomGenerator& random) {
  QStringList parts;
  for (int p = 0; p < 16; ++p)
    parts << guest::WireCodes(*guest::EncodeField(p, fields[p], login, random));
  return parts.join(QStringLiteral("---"));
}

TEST(FieldScramble, DownloadedRecordLines) {
  guest::GuestFields fields;
  for (int p = 0; p < 16; ++p) fields[p] = QStringLiteral("Feld%1 wert").arg(p);
  fields[0] = QStringLiteral("Ka1ll5ee401011990");
  fields[3] = QStringLiteral("xy");
  QRandomGenerator random(5);
  const QString line = wireLine(fields, u"AB5xyz", random);

  const auto decoded = guest::DecodeRecordFields(line, u"AB5xyz");
  EXPECT_TRUE(decoded.complete());
  EXPECT_EQ(decoded.fields, fields);
  EXPECT_EQ(guest::DecodeRecordLine(line, u"AB5xyz"),
            QStringList(fields.begin(), fields.end()).join(QStringLiteral("---")) +
                QStringLiteral("---"));

  // Extra parts have no effect.
  EXPECT_EQ(guest::DecodeRecordFields(line + QStringLiteral("---65-66---67"), u"AB5xyz").fields,
            fields);

  // Fewer parts: the missing fields are empty, and the line says it is incomplete.
  const QString cut = line.left(line.indexOf(QStringLiteral("---")) + 3) +
                      guest::WireCodes(*guest::ScrambleText(QStringLiteral("Nur"), 2, true));
  const auto partial = guest::DecodeRecordFields(cut, u"AB5xyz");
  EXPECT_FALSE(partial.complete());
  EXPECT_EQ(partial.parts, 2);
  EXPECT_EQ(partial.fields[0], fields[0]);
  EXPECT_EQ(partial.fields[1], u"Nur");
  for (int p = 2; p < 16; ++p) EXPECT_EQ(partial.fields[p], u"") << p;

  // A piece of letters is code 0 at that place.
  const auto letters = guest::WireCodesToText(u"52-ab-70-71");
  EXPECT_EQ(letters, QString(QChar(u'4')) + QChar(0) + QStringLiteral("FG"));
  EXPECT_EQ(guest::WireCodesToText(u""), u"");
  EXPECT_EQ(guest::WireCodesToText(u"65-999-66"), u"AB");
}

}  // namespace
