// The one-pass replacement against the row-by-row rule: every row replaces all of its
// occurrences, scanning from the first character, rows one after another in table order.
#include <gtest/gtest.h>

#include <QStringList>
#include <random>

#include "guest/char_token_code.h"
#include "guest/replacement_table.h"

namespace {

using guest::ReplacementTable;

QString rowByRow(const std::vector<ReplacementTable::Row>& rows, QString text) {
  for (const auto& row : rows) text.replace(row.from, row.to, Qt::CaseSensitive);
  return text;
}

// Random texts built from the pieces that matter at token boundaries: whole sources and
// targets of the table, their fragments, doubled letters, digits, x and y, blanks,
// letters outside the table and a character beyond the basic plane.
QString randomText(std::mt19937& rng, const std::vector<ReplacementTable::Row>& rows) {
  static const QStringList plain = {QStringLiteral("a"),  QStringLiteral("e"),
                                    QStringLiteral("ee"), QStringLiteral("x"),
                                    QStringLiteral("y"),  QStringLiteral("1"),
                                    QStringLiteral("9"),  QStringLiteral("0"),
                                    QStringLiteral(" "),  QStringLiteral("-"),
                                    QStringLiteral("Ä"),  QStringLiteral("é"),
                                    QStringLiteral("Ж"),  QString::fromUtf8("\U0001F600"),
                                    QStringLiteral("oe"), QStringLiteral("u")};
  std::uniform_int_distribution<int> len(0, 24), kind(0, 4);
  std::uniform_int_distribution<std::size_t> pickRow(0, rows.size() - 1);
  std::uniform_int_distribution<qsizetype> pickPlain(0, plain.size() - 1);
  QString out;
  for (int n = len(rng); n > 0; --n) {
    const auto& row = rows[pickRow(rng)];
    switch (kind(rng)) {
      case 0:
        out += row.from;
        break;
      case 1:
        out += row.to;
        break;
      case 2:
        out += row.from.left(std::max<qsizetype>(1, row.from.size() - 1));
        break;
      case 3:
        out += row.from.mid(1);
        break;
      default:
        out += plain[pickPlain(rng)];
        break;
    }
  }
  return out;
}

struct View {
  const char* name;
  const ReplacementTable& table;
};

TEST(ReplacementTable, OnePassEqualsRowByRowOnRandomTexts) {
  const View views[] = {{"encoding", guest::tokenEncodingTable()},
                        {"decoding", guest::tokenDecodingTable()},
                        {"display", guest::tokenDisplayTable()},
                        {"search", guest::tokenSearchTable()},
                        {"search encoder", guest::searchEncodingTable()}};
  std::mt19937 rng(20240611);
  for (const View& v : views) {
    // Sources of the other direction too, so that encoding sees tokens and decoding sees
    // letters.
    std::vector<ReplacementTable::Row> material = v.table.rows();
    for (const auto& row : guest::tokenEncodingTable().rows()) material.push_back(row);
    for (const auto& row : guest::tokenDecodingTable().rows()) material.push_back(row);
    std::vector<ReplacementTable::Row> reversed(v.table.rows().rbegin(), v.table.rows().rend());
    int changed = 0;
    for (int i = 0; i < 2000; ++i) {
      const QString text = randomText(rng, material);
      const QString onePass = v.table.apply(text);
      ASSERT_EQ(onePass, rowByRow(v.table.rows(), text)) << v.name << ": " << text.toStdString();
      ASSERT_EQ(onePass, rowByRow(reversed, text)) << v.name << ": " << text.toStdString();
      changed += onePass != text;
    }
    EXPECT_GT(changed, 1000) << v.name;  // the texts really exercised the rows
  }
}

TEST(ReplacementTable, TokensNextToTheirOwnLetters) {
  const QString e1 = guest::tokenOf(QChar(0x113));  // ē
  const QString e2 = guest::tokenOf(QChar(0x115));  // ĕ
  ASSERT_EQ(e1, u"ee1");
  struct Case {
    QString in, out;
  } cases[] = {
      {e1 + e2, QString::fromUtf16(u"ēĕ")},
      {QStringLiteral("ee") + e1, QString::fromUtf16(u"eeē")},
      {e1 + QStringLiteral("ee"), QString::fromUtf16(u"ēee")},
      {QStringLiteral("eeee1"), QString::fromUtf16(u"eeē")},
      {QStringLiteral("eex1"), QString(QChar(0x14B))},  // ŋ: the x series, not "ee" + "x1"
      {QStringLiteral("eexx1"), QString::fromUtf16(u"ee\u1E8D")},  // "ee" then ẍ
      {QStringLiteral("ee0"), QStringLiteral("ee0")},
      {QStringLiteral("EE1"), QStringLiteral("EE1")},
      {QStringLiteral("e e1"), QStringLiteral("e e1")},
  };
  for (const auto& c : cases) EXPECT_EQ(guest::DecodeTokens(c.in), c.out) << c.in.toStdString();
}

TEST(ReplacementTable, UnchangedTextSharesItsData) {
  const QString text = QStringLiteral("Mustermann Anna 01.01.1990 Äpfelstraße");
  const QString out = guest::tokenDecodingTable().apply(text);
  EXPECT_EQ(out, text);
  EXPECT_EQ(out.constData(), text.constData());  // no copy when nothing was replaced
  EXPECT_EQ(guest::tokenEncodingTable().apply(QString()), QString());
}

TEST(ReplacementTable, OrderFreeCheck) {
  using Rows = std::vector<ReplacementTable::Row>;
  struct Case {
    Rows rows;
    bool orderFree;
  } cases[] = {
      {{{"aa1", "ä"}, {"bb1", "b"}}, true},
      {{{"ab", "x"}, {"bc", "y"}}, false},  // "abc": ab then bc overlap
      {{{"abc", "x"}, {"b", "y"}}, false},  // one inside the other
      {{{"aba", "x"}}, false},              // overlaps a copy of itself
      {{{"a", "x"}, {"a", "y"}}, false},    // twice
      {{{"", "x"}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplacementTable::isOrderFree(c.rows), c.orderFree);

  // Where rows do overlap, the one pass takes the leftmost source, the longer one first.
  const ReplacementTable t(Rows{{"b", "1"}, {"ab", "2"}, {"abc", "3"}});
  EXPECT_EQ(t.apply("abcab b"), u"32 1");
}

}  // namespace
