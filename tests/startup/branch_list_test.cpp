/*
 * Checks how lines of branch text become entries, how a window of at most eleven list positions is
 * laid around the own branch, and how that window is moved out of the list. The list strings join
 * name and id with "---", so the own branch is found by the id part.
 */
#include <gtest/gtest.h>

#include "startup/branch_list.h"

namespace {

// Position and id stay convertible: entry i carries id 100 + i, so "F10---110" in an expectation
// means position 10.
QStringList numbered(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) list << QStringLiteral("F%1---%2").arg(i).arg(100 + i);
  return list;
}

TEST(BranchList, ParsesLinesOfElevenCharactersOrMore) {
  const QString text = QStringLiteral(
      "Halle Nord---x---7\r\n"  // 18 characters
      "A---xx---12\n"           // exactly 11
      "A---x---123\r"           // 11, lone CR
      "A---x---12\r\n"          // 10: skipped
      "no separators here\n"    // no third field: skipped
      "Boese---x---..\\cl\n"    // an id that is no plain name: skipped
      "Boese---x---7 8\n"
      "Boese---x---a/b\n"
      "\n");
  const auto entries = startup::parseBranchList(text);
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].listText(), "Halle Nord---7");
  EXPECT_EQ(entries[1].id, "12");
  EXPECT_EQ(entries[2].id, "123");
}

TEST(BranchList, WindowAroundOwnBranch) {
  struct Case {
    int count, own, low, high;
  } cases[] = {
      {20, 2, 0, 10},   {20, 18, 9, 19}, {5, 2, 0, 4},    {20, 0, 0, 10},  {30, 0, 0, 10},
      {30, 15, 10, 20}, {3, 1, 0, 2},    {11, 10, 0, 10}, {12, 11, 1, 11}, {1, 0, 0, 0},
  };
  // Five positions each side where possible, otherwise shifted to fit: 15 of 30 gives 10 to 20, 18
  // of 20 gives 9 to 19.
  for (const auto& c : cases) {
    const auto w = startup::branchWindow(c.count, c.own);
    EXPECT_EQ(w.low, c.low) << c.count << "/" << c.own;
    EXPECT_EQ(w.high, c.high) << c.count << "/" << c.own;
  }
  // Low 0 and high 0 already mean one entry, so an empty list needs high below low.
  EXPECT_LT(startup::branchWindow(0, 0).high, startup::branchWindow(0, 0).low);
}

TEST(BranchList, TakeWindowMovesEntriesLastPositionFirst) {
  QStringList flics = numbered(30);
  const QStringList taken = startup::takeWindow(flics, "100");  // own branch at position 0
  ASSERT_EQ(taken.size(), 11);
  EXPECT_EQ(taken.first(), "F10---110");
  EXPECT_EQ(taken.last(), "F0---100");
  ASSERT_EQ(flics.size(), 19);
  EXPECT_EQ(flics.first(), "F11---111");
  EXPECT_EQ(flics.last(), "F29---129");

  QStringList three = numbered(3);
  EXPECT_EQ(startup::takeWindow(three, "101"), (QStringList{"F2---102", "F1---101", "F0---100"}));
  EXPECT_TRUE(three.isEmpty());

  // No entry matches the own branch: the window starts at position 0.
  QStringList twenty = numbered(20);
  const QStringList unmatched = startup::takeWindow(twenty, "999");
  EXPECT_EQ(unmatched.first(), "F10---110");
  EXPECT_EQ(twenty.first(), "F11---111");

  QStringList empty;
  EXPECT_TRUE(startup::takeWindow(empty, "1").isEmpty());
}

TEST(BranchList, OwnPositionComparesTheWholeBranchId) {
  // "A---17" also ends in 7; comparing only the end of the text would return 0 instead of 1.
  const QStringList flics{"A---17", "B---7", "C---7"};
  EXPECT_EQ(startup::ownBranchPosition(flics, "7"), 1);
  EXPECT_EQ(startup::ownBranchPosition(flics, ""), 0);
}

}  // namespace
