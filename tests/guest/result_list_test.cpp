// The hits of a search as the console keeps them and the result list's model over them:
// the lines stay as they were found whatever the search list does afterwards, the entries
// are listed in the lines' order (a line without an entry gets no row), and the quick
// judgement of which lines get an entry agrees with making the entry.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <functional>
#include <numeric>

#include "guest/guest_list.h"
#include "guest/result_list.h"
#include "guest/word_search.h"
#include "guests/guest_generator.h"

namespace {

QString listLine(const QString& key, const QString& family, const QString& first,
                 const QString& birth, const QString& town) {
  return key + "---" + family + "---" + first + "---xy---xy---" + birth + "---Berlin---10115---" +
         town + "---Hauptstr.---030123---5---Personalausweis---xy---xy---0-01.01.2020---";
}

QStringList someLines(int count) {
  QStringList lines;
  for (int i = 0; i < count; ++i)
    lines << listLine(QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')),
                      QStringLiteral("Gast%1").arg(i), QStringLiteral("Ma1lgorzata"),
                      QStringLiteral("01.02.1980"), i % 3 ? QStringLiteral("Ort") : "xy");
  return lines;
}

guest::GuestList listOf(const QStringList& lines) {
  guest::GuestList list;
  list.append(lines);
  return list;
}

std::vector<qsizetype> positions(std::initializer_list<qsizetype> list) {
  return std::vector<qsizetype>(list);
}

TEST(HitLines, StayAsFoundWhateverTheListDoesAfterwards) {
  const QStringList lines = someLines(10);
  struct Change {
    const char* name;
    std::function<void(guest::GuestList&)> apply;
  };
  const Change changes[] = {
      {"a line before the hits removed", [](guest::GuestList& l) { l.removeAt(0); }},
      {"a hit removed", [](guest::GuestList& l) { l.removeAt(5); }},
      {"lines appended", [](guest::GuestList& l) { l.append(someLines(3)); }},
      {"one line appended", [](guest::GuestList& l) { l.append(QStringLiteral("neu---x---")); }},
      {"the list cleared and filled anew",
       [](guest::GuestList& l) {
         l.clear();
         l.append(someLines(4));
       }},
      {"another list taken in",
       [](guest::GuestList& l) {
         guest::GuestList other = listOf(someLines(2));
         l.append(std::move(other));
       }},
  };
  // Few hits are copied, most of the list's lines share its bytes: both ways stand.
  const std::vector<qsizetype> hitSets[] = {positions({2, 5}), positions({0, 1, 2, 3, 5, 6, 7, 9})};
  for (const std::vector<qsizetype>& hitSet : hitSets) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) + ", hits " + std::to_string(hitSet.size()));
      guest::GuestList list = listOf(lines);
      const guest::HitLines hits = list.hitLinesAt(hitSet);
      const guest::GuestList before = list;  // a copy of the list has bytes of its own
      change.apply(list);
      QStringList expected;
      for (const qsizetype p : hitSet) expected << lines.at(p);
      EXPECT_EQ(hits.lines(), expected);
      ASSERT_EQ(hits.size(), qsizetype(hitSet.size()));
      EXPECT_EQ(hits.at(1), lines.at(hitSet[1]));
      EXPECT_EQ(before.lines(), lines);
      // The list itself went on as it would have without the hits.
      guest::GuestList plain = listOf(lines);
      change.apply(plain);
      EXPECT_EQ(list.lines(), plain.lines());
    }
  }
}

TEST(HitLines, ACopyTakesALineWithoutTheOriginal) {
  const guest::GuestList list = listOf(someLines(6));
  const guest::HitLines found = list.hitLinesAt(positions({1, 2, 3, 4, 5}));
  guest::HitLines picked = found;
  picked.clear();
  picked.append(QStringLiteral("Gre5ta---\u0141ukasz---"));  // beyond ASCII as well
  EXPECT_EQ(picked.lines(), QStringList{QStringLiteral("Gre5ta---\u0141ukasz---")});
  EXPECT_EQ(found.size(), 5);
  EXPECT_EQ(found.at(0), list.at(1));
  guest::HitLines more = found;
  more.append(QStringLiteral("x---"));
  EXPECT_EQ(more.size(), 6);
  EXPECT_EQ(more.at(5), QStringLiteral("x---"));
  EXPECT_EQ(more.at(4), list.at(5));
  EXPECT_EQ(found.size(), 5);
  EXPECT_TRUE(guest::HitLines().isEmpty());
  EXPECT_TRUE(list.hitLinesAt({}).isEmpty());
}

TEST(ResultEntries, TheQuickJudgementAgreesWithTheEntry) {
  // Names, birth dates and towns around the shortest display text that is listed, with
  // tokens that shrink to one letter each ("ee3" is one letter, "eex9" one letter, ...).
  const QStringList families = {"",      "A",         "Ab",        "ee3",      "ue1ue1",
                                "Meier", "ee3ee3ee3", "ss3ll5ee8", "eex9eex9", "Ab---"};
  const QStringList firsts = {"", "B", "ee3x", "Anna"};
  const QStringList births = {"", "1", "1.1.1", "01.02.1980"};
  const QStringList towns = {"xy", "", "ue1", "Ort", "ss3ss3"};
  int listed = 0, notListed = 0;
  for (const QString& family : families)
    for (const QString& first : firsts)
      for (const QString& birth : births)
        for (const QString& town : towns) {
          const QString line = listLine("K1", family, first, birth, town);
          const bool entry = !guest::resultEntry(line).isEmpty();
          EXPECT_EQ(guest::hasResultEntry(line), entry) << line.toStdString();
          ++(entry ? listed : notListed);
        }
  // Lines cut short and odd ones.
  for (const QString& line : {QString(), QStringLiteral("K1"), QStringLiteral("K1---A---B"),
                              QStringLiteral("K1---Abcdefghijk"), QStringLiteral("---------"),
                              QStringLiteral("K1---ee3ee3ee3ee3ee3ee3ee3ee3ee3ee3ee3---")}) {
    const bool entry = !guest::resultEntry(line).isEmpty();
    EXPECT_EQ(guest::hasResultEntry(line), entry) << line.toStdString();
    ++(entry ? listed : notListed);
  }
  EXPECT_GT(listed, 100);
  EXPECT_GT(notListed, 100);

  // The generator's guests (tokens of every kind).
  QRandomGenerator random(5);
  for (const QString& line : sim::generatedGuestLines(2000, "10001", "ab3xyz", random))
    EXPECT_EQ(guest::hasResultEntry(line), !guest::resultEntry(line).isEmpty());
}

TEST(ResultModel, ListsTheEntriesOfTheLinesInOrderAndSkipsLinesWithoutOne) {
  QStringList lines = someLines(50000);
  // Lines whose display text is too short: no row, the rows behind them move up.
  const QString shortLine = listLine("KS", "A", "B", "1", "xy");
  ASSERT_TRUE(guest::resultEntry(shortLine).isEmpty());
  lines[10] = shortLine;
  lines[49999] = shortLine;
  const guest::GuestList list = listOf(lines);
  std::vector<qsizetype> all(std::size_t(list.size()));
  std::iota(all.begin(), all.end(), 0);

  guest::ResultModel model;
  model.setLines(list.hitLinesAt(all));
  ASSERT_EQ(model.rowCount(), 49998);
  for (const int row : {0, 9, 10, 25000, 49997}) {
    const QString line = lines.at(row < 10 ? row : row + 1);
    EXPECT_EQ(model.index(row, 0).data().toString(), guest::resultEntry(line)) << row;
    EXPECT_EQ(model.index(row, 0).data(Qt::EditRole).toString(), guest::resultEntry(line));
    EXPECT_EQ(model.lineAt(row), line) << row;
  }
  EXPECT_FALSE(model.index(49998, 0).data().isValid());
  EXPECT_EQ(model.lineAt(49998), QString());
  EXPECT_EQ(model.lineAt(-1), QString());

  // Every line with its entry: row r is line r.
  model.setLines(list.hitLinesAt(positions({3, 4, 5})));
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.lineAt(2), lines.at(5));
  model.clear();
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
