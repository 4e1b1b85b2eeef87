// The document reader's hand-off files without a window: the MRZ lines and layouts, the
// birth year's century, the VIZ elements, the document-text conversion with its 165 token
// rows (and their page for the reader program), and when the housekeeping tick takes a
// file that may still be being written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "guest/char_token_code.h"
#include "guest/viz_token_table.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "registration/document_handoff.h"
#include "registration/mrz_samples.h"
#include "support/build_paths.h"
#include "support/qt_print.h"

namespace {

namespace ho = registration::handoff;
using namespace testsupport::mrz;
using Kind = ho::HandOffWatch::Kind;

const QDate Today(2026, 1, 15);

std::optional<QString> text(const char* s) {
  return QString::fromUtf8(s);
}

TEST(MrzLines, OnlyLinesLongerThanTenCharactersInOrder) {
  const QByteArray content = "[MRZ]\r\n0123456789\r\n0123456789A\n\rlone CR line\rlast one!!!";
  EXPECT_EQ(ho::MrzLines(content), (QStringList{"0123456789A", "lone CR line", "last one!!!"}));
  EXPECT_TRUE(ho::MrzLines("").isEmpty());
  // ANSI on disk: 0xC4 is Ä.
  EXPECT_EQ(ho::MrzLines("\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"),
            QStringList{QString(11, QChar(0xC4))});
}

TEST(MrzReading, TheThreeLayoutsAndWhatAMissingSeparatorLeaves) {
  struct Case {
    const char* name;
    QStringList lines;
    std::optional<QString> family, first, birth;
  };
  const Case cases[] = {
      {"TD3 passport: the state's D<< is passed over",
       {Td3Name, Td3Data},
       text("ABCDE"),
       text("FGH<IJK"),
       text("02.01.1980")},
      {"TD1 identity card",
       {Td1Top, Td1Data, Td1Name},
       text("ABCDE"),
       text("FGH<IJK"),
       text("01.02.1960")},
      {"TD2 document",
       {Td2Name, Td2Data},
       text("MUSTERMANN"),
       text("ERIKA<ANNA"),
       text("12.08.2004")},
      {"TD1 first names to the end of the line lose its last character",
       {Td1Top, Td1Data, QStringLiteral("MUSTERMANN<<ERIKA<ANNA<MARIAXY")},
       text("MUSTERMANN"),
       text("ERIKA<ANNA<MARIAX"),
       text("01.02.1960")},
      {"TD3 first names to the end of the line are taken whole",
       {QStringLiteral("P<D<<ABCDEFGHIJKLMNOPQRS<<TUVWXYZABCDEFGHIJK"), Td3Data},
       text("ABCDEFGHIJKLMNOPQRS"),
       text("TUVWXYZABCDEFGHIJK"),
       text("02.01.1980")},
      {"TD1 name line without any separator: no names",
       {Td1Top, Td1Data, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCD")},
       {},
       {},
       text("01.02.1960")},
      {"TD3 name line with the separator only in the state code: no names",
       {QStringLiteral("P<D<<ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLM"), Td3Data},
       {},
       {},
       text("02.01.1980")},
      {"TD1 name line ending in its only separator",
       {Td1Top, Td1Data, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZAB<<")},
       text("ABCDEFGHIJKLMNOPQRSTUVWXYZAB"),
       {},
       text("01.02.1960")},
      {"second line too short for the birth date",
       {Td3Name, QStringLiteral("C01X00T478D<<80")},
       text("ABCDE"),
       text("FGH<IJK"),
       {}},
      {"one line", {Td3Name}, {}, {}, {}},
      {"four lines", {Td3Name, Td3Data, Td3Name, Td3Data}, {}, {}, {}},
      {"no lines", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ho::FieldFill fill = ho::ReadMrz(c.lines, Today);
    EXPECT_EQ(fill[1], c.family);
    EXPECT_EQ(fill[2], c.first);
    EXPECT_EQ(fill[5], c.birth);
    for (int i : {0, 3, 4, 6, 7, 8, 9, 10, 11}) EXPECT_FALSE(fill[i].has_value()) << i;
  }
}

TEST(MrzReading, TheBirthYearGetsTheLatestCenturyNotInTheFuture) {
  struct Case {
    const char* yymmdd;
    std::optional<QString> birth;
  };
  const Case cases[] = {
      {"800102", text("02.01.1980")},
      {"080115", text("15.01.2008")},  // 18 today
      {"260115", text("15.01.2026")},  // born today
      {"260116", text("16.01.1926")},  // tomorrow in this century
      {"991231", text("31.12.1999")},
      {"000229", text("29.02.2000")},
      {"023102", text("02.31.2002")},  // no such day: judged by the year, the field check tells
      {"80<<<<", text("1980")},        // month and day unknown: the year alone
      {"8001<<", text("1980")},
      {"27<<<<", text("1927")},
      {"<<<<<<", {}},
      {"8A0102", {}},
      {"80AB02", {}},
      {"80010", {}},
      {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ho::MrzBirthDate(QString::fromLatin1(c.yymmdd), Today), c.birth) << c.yymmdd;
}

TEST(MrzReading, CompleteOnlyAsOneOfTheThreeLayouts) {
  EXPECT_TRUE(ho::MrzComplete(mrzFile({Td3Name, Td3Data})));
  EXPECT_TRUE(ho::MrzComplete(mrzFile({Td1Top, Td1Data, Td1Name})));
  EXPECT_TRUE(ho::MrzComplete(mrzFile({Td2Name, Td2Data})));
  // Without the line end after the last line.
  EXPECT_TRUE(ho::MrzComplete(platform::toAnsi(Td3Name + QStringLiteral("\r\n") + Td3Data)));
  // Still being written: within a line, or before the last line of an identity card.
  const QByteArray whole = mrzFile({Td3Name, Td3Data});
  for (qsizetype cut = 1; cut < whole.size() - 2; ++cut)
    EXPECT_FALSE(ho::MrzComplete(whole.left(cut))) << cut;
  EXPECT_FALSE(ho::MrzComplete(mrzFile({Td1Top, Td1Data})));
  // Mixed lengths and other text.
  EXPECT_FALSE(ho::MrzComplete(mrzFile({Td3Name, Td2Data})));
  EXPECT_FALSE(ho::MrzComplete("Das ist kein Ausweis, nur ein Text.\r\n"));
  EXPECT_FALSE(ho::MrzComplete(""));
}

TEST(VizReading, ElementsToTheirFields) {
  struct Case {
    const char* name;
    const char* text;
    std::array<std::optional<QString>, 5> fields;  // fields 1, 2, 3, 6, 5
  };
  const Case cases[] = {
      {"five elements",
       "ABC<<DEF<GHI<<xy<<XYZ<<01.02.1980",
       {text("ABC"), text("DEF<GHI"), text("xy"), text("XYZ"), text("01.02.1980")}},
      {"line end after the birth date",
       "ABC<<DEF<<G<<P<<01.02.1980\r\n",
       {text("ABC"), text("DEF"), text("G"), text("P"), text("01.02.1980")}},
      {"a line break inside stays with its element",
       "ABC\r\n<<DEF<<G<<P<<01.02.1980",
       {text("ABC\r\n"), text("DEF"), text("G"), text("P"), text("01.02.1980")}},
      {"three elements leave birth place and date",
       "ABC<<DEF<<GHI",
       {text("ABC"), text("DEF"), text("GHI"), {}, {}}},
      {"further elements are not read",
       "A<<B<<C<<D<<01.02.1980<<more<<and more",
       {text("A"), text("B"), text("C"), text("D"), text("01.02.1980")}},
      {"no separator: one element", "NURNAME", {text("NURNAME"), {}, {}, {}, {}}},
      {"empty file: nothing", "", {}},
  };
  static constexpr int targets[] = {1, 2, 3, 6, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ho::FieldFill fill = ho::ReadViz(QString::fromUtf8(c.text));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fill[targets[i]], c.fields[i]) << targets[i];
    for (int i : {0, 4, 7, 8, 9, 10, 11}) EXPECT_FALSE(fill[i].has_value()) << i;
  }
}

TEST(VizReading, CompleteOnceTheLastElementHasEnded) {
  const QString whole = QStringLiteral("ABCDE<<FGHIJ<<xy<<BERLIN<<01.02.1960");
  EXPECT_TRUE(ho::VizComplete(whole));
  EXPECT_TRUE(ho::VizComplete(whole + QStringLiteral("\r\n")));
  EXPECT_TRUE(ho::VizComplete(QStringLiteral("A<<B<<C<<D<<xy\n")));
  EXPECT_TRUE(ho::VizComplete(QStringLiteral("A<<B<<C<<D<<xy<<")));
  for (qsizetype cut = 0; cut < whole.size(); ++cut)
    EXPECT_FALSE(ho::VizComplete(whole.left(cut))) << cut;
  EXPECT_FALSE(ho::VizComplete(QStringLiteral("ABC<<DEF<<GHI\r\n")));
}

// The conversion of one field: tokens, then "xy", then lower case.
TEST(VizConversion, EdgeCases) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"xy", ""},
      {"XY", "xy"},      // not the placeholder: only set in lower case
      {"Maxy", "maxy"},  // the placeholder inside a longer text stays
      {"xyxy", "xyxy"},
      {"", ""},
      {"ANDRvizqe1", "andré"},  // a token next to ordinary letters
      {"JOSvizqe1 MARIA", "josé maria"},
      {"vizqa1vizqa2vizqe1vizqe2", "áàéè"},  // tokens next to each other
      {"vizqo1vizqo2vizqu1vizqu2", "óòúù"},
      {"VIZQE1", "vizqe1"},  // capitals are no token, and stay text
      {"vizqi1", "vizqi1"},  // no token for the i
      {"vizqe", "vizqe"},
      {"Mue1LLER", "müller"},  // the record code's tokens too
      {"STRAss1E", "straße"},
      {"ae1oe1ue1ss1", "äöüß"},
      {"ll5odz", "łodz"},
      {"ee6", "ə"},               // a row yielding a capital, then lower case
      {"Ae1", "ae1"},             // a capital first letter makes no token
      {"\xC3\xA9MILE", "émile"},  // letters as letters stay, lower case
  };
  for (const Case& c : cases)
    EXPECT_EQ(ho::ConvertVizText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  // The console's decoder (records and its own reading of VIZ.ini) leaves the reader's
  // six-character tokens as they are.
  EXPECT_EQ(guest::DecodeTokens(QStringLiteral("JOSvizqe1")), QStringLiteral("JOSvizqe1"));
  EXPECT_EQ(guest::DecodeVizTokens(QStringLiteral("JOSvizqe1")), QStringLiteral(u"JOS\u00E9"));
}

TEST(VizTokenTable, TheRecordCodeWithTheReadersEightTokensAfterTheGermanLetters) {
  const auto& rows = guest::vizTokenTable().rows();
  ASSERT_EQ(rows.size(), 165u);
  const auto& decoding = guest::tokenDecodingTable().rows();
  ASSERT_EQ(decoding.size(), 157u);
  // Rows 1 to 4: ä, ö, ü, ß with the record code's tokens.
  const QString german = QStringLiteral(u"\u00E4\u00F6\u00FC\u00DF");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].to, german.mid(i, 1));
    EXPECT_EQ(rows[i].from, guest::tokenOf(german[i])) << i;
  }
  // Rows 5 to 12: the reader's eight, lower-case vowels; the record code has none of them.
  const auto accents = guest::vizAccentTokens();
  ASSERT_EQ(accents.size(), 8u);
  const QRegularExpression shape(QStringLiteral("^([a-z]{4})([aeou])([12])$"));
  QString prefix;
  for (int i = 0; i < 8; ++i) {
    const auto& row = rows[4 + i];
    EXPECT_EQ(row.from, QString::fromLatin1(accents[i].token));
    EXPECT_EQ(row.to, QString(QChar(accents[i].letter)));
    const auto m = shape.match(row.from);
    ASSERT_TRUE(m.hasMatch()) << row.from.toStdString();
    if (prefix.isEmpty()) prefix = m.captured(1);
    EXPECT_EQ(m.captured(1), prefix);
    // The base vowel with the acute (1) or the grave (2) accent.
    const QString letter = row.to.normalized(QString::NormalizationForm_D);
    EXPECT_EQ(letter.left(1), m.captured(2));
    EXPECT_EQ(letter.mid(1), QString(QChar(m.captured(3) == "1" ? 0x0301 : 0x0300)));
    EXPECT_TRUE(row.to.isLower());
    EXPECT_TRUE(guest::tokenOf(row.to[0]).isEmpty()) << row.from.toStdString();
    EXPECT_TRUE(guest::tokenOf(row.to.toUpper()[0]).isEmpty()) << row.from.toStdString();
  }
  // Rows 13 to 165: the other decoding rows, in their order.
  std::vector<guest::ReplacementTable::Row> rest;
  for (const auto& row : decoding)
    if (!german.contains(row.to)) rest.push_back(row);
  ASSERT_EQ(rest.size(), 153u);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ(rows[12 + i].from, rest[i].from) << i;
    EXPECT_EQ(rows[12 + i].to, rest[i].to) << i;
  }
  // One pass equals the row-by-row chain: no token inside or overlapping another, every
  // letter outside ASCII.
  EXPECT_TRUE(guest::ReplacementTable::isOrderFree(rows));
  for (const auto& row : rows) {
    EXPECT_EQ(row.to.size(), 1);
    EXPECT_GT(row.to[0].unicode(), 0x7F) << row.from.toStdString();
  }
}

// The page for the reader program lists exactly the eight tokens.
TEST(VizTokenTable, DocumentationListsTheEightTokens) {
  const QString doc = testsupport::sourcePath(QStringLiteral("docs/token-table.md"));
  const auto bytes = platform::readFileBytes(doc);
  ASSERT_TRUE(bytes.has_value()) << doc.toStdString();
  const QRegularExpression row(
      QStringLiteral("^\\| U\\+([0-9A-F]{4}) (\\S) \\| `([a-z0-9]+)` \\|$"),
      QRegularExpression::MultilineOption);
  std::vector<std::pair<char16_t, QString>> listed;
  for (auto it = row.globalMatch(QString::fromUtf8(*bytes)); it.hasNext();) {
    const auto m = it.next();
    const char16_t code = char16_t(m.captured(1).toUInt(nullptr, 16));
    EXPECT_EQ(m.captured(2), QString(QChar(code)));
    listed.emplace_back(code, m.captured(3));
  }
  const auto accents = guest::vizAccentTokens();
  ASSERT_EQ(listed.size(), accents.size());
  for (std::size_t i = 0; i < accents.size(); ++i) {
    EXPECT_EQ(listed[i].first, accents[i].letter);
    EXPECT_EQ(listed[i].second, QString::fromLatin1(accents[i].token));
  }
}

TEST(HandOffWatch, ACompleteFileAtOnceAnyOtherOnceItHasStoppedChanging) {
  ho::HandOffWatch watch;
  // Complete by its content: taken at the first look, and again when it comes again.
  const QByteArray passport = mrzFile({Td3Name, Td3Data});
  EXPECT_TRUE(watch.ready(Kind::Mrz, passport));
  EXPECT_TRUE(watch.ready(Kind::Mrz, passport));

  // Not complete: taken when it has stayed the same for QuietTicks further ticks.
  const QByteArray text = "kein Ausweis";
  for (int tick = 0; tick < ho::HandOffWatch::QuietTicks; ++tick)
    EXPECT_FALSE(watch.ready(Kind::Mrz, text)) << tick;
  EXPECT_TRUE(watch.ready(Kind::Mrz, text));

  // A change starts the count again; so does a tick without the file or one that cannot
  // read it.
  const QByteArray half = passport.left(40);
  for (int tick = 0; tick < ho::HandOffWatch::QuietTicks - 1; ++tick)
    EXPECT_FALSE(watch.ready(Kind::Mrz, half));
  EXPECT_FALSE(watch.ready(Kind::Mrz, passport.left(41)));
  for (int tick = 0; tick < ho::HandOffWatch::QuietTicks - 1; ++tick)
    EXPECT_FALSE(watch.ready(Kind::Mrz, passport.left(41)));
  EXPECT_FALSE(watch.ready(Kind::Mrz, std::nullopt));
  EXPECT_FALSE(watch.ready(Kind::Mrz, passport.left(41)));

  // The two files are watched apart; an empty file is taken once it stays empty.
  for (int tick = 0; tick < ho::HandOffWatch::QuietTicks; ++tick) {
    EXPECT_FALSE(watch.ready(Kind::Viz, QByteArray()));
    EXPECT_EQ(watch.ready(Kind::Mrz, passport.left(41)), tick == ho::HandOffWatch::QuietTicks - 1);
  }
  EXPECT_TRUE(watch.ready(Kind::Viz, QByteArray()));
  EXPECT_TRUE(watch.ready(Kind::Viz, "ABC<<DEF<<xy<<ORT<<01.02.1960\r\n"));
}

}  // namespace
