// The flowing text layout of the paper forms on a page whose characters have a fixed width:
// where each piece of a text lands (page, x, y), for long words, break characters,
// alignment, blocks of every width, page space and new pages; and the whole-unit rounding.
#include <gtest/gtest.h>

#include <QStringList>
#include <climits>

#include "platform/numbers.h"
#include "platform/printing.h"
#include "support/qt_print.h"

namespace {

// A printer page of 40 x 30 units whose every character (code unit) is `charWidth` wide and
// `lineHeight` high; it records each printed piece as "page:x:y:text".
class FixedPitchPage : public platform::TextPage {
 public:
  // With the defaults a text's width equals its number of code units, and a page takes seven lines
  // from its top edge, since 7 * 4 = 28 fits into 30 and 32 does not.
  double charWidth = 1;
  double lineHeight = 4;
  // The printing place is kept as a fraction, so a test can tell whether the layout rounded a
  // position before printing.
  double x = 0;
  double y = 0;
  int page = 1;
  QStringList printed;

  double currentX() override { return x; }
  double currentY() override { return y; }
  void setCurrentX(double v) override { x = v; }
  void setCurrentY(double v) override { y = v; }
  double scaleWidth() override { return 40; }
  double scaleHeight() override { return 30; }
  // Counts UTF-16 code units, so an emoji is two units wide, and a lone CR or LF has a width like
  // every other character.
  double textWidth(const QString& text) override { return text.size() * charWidth; }
  // The text plays no part, so an empty line is as high as a full one.
  double textHeight(const QString&) override { return lineHeight; }
  // Records the place first and moves afterwards. Going back to x = 0 means that a second piece
  // recorded at 1:5:6 proves the left edge was set again, while its y of 6 is the start 2 plus one
  // line height.
  void print(const QString& text) override {
    // The text is filled in last: arg() replaces the lowest marker left, so a text that itself
    // contained "%1" would otherwise be changed by the next call.
    printed << QStringLiteral("%1:%2:%3:%4").arg(page).arg(x).arg(y).arg(text);
    x = 0;
    y += lineHeight;
  }
  // Puts the place at the page's corner, so pieces expected at "2:5:0" also show that the block's
  // left edge is kept on the new page.
  void newPage() override {
    ++page;
    x = 0;
    y = 0;
  }
};

// The cases are filled by position. The two sizes come last and have defaults, so only the case
// that needs another width, three units per character, has to name one.
struct LayoutCase {
  const char* name;
  QString text;
  // Zero and negative sizes have meanings of their own: a width of 0 runs to the page's right edge
  // and a negative one leaves that much free on the right; a negative height leaves a margin at
  // the bottom.
  qint32 xPos, yPos, maxWidth, maxHeight;
  bool pageBreaks;
  // 1 sets the pieces to the right edge and 2 centres them; the case with 7 shows another value
  // falling back to the left.
  qint16 align;
  // Compared as a whole list, so a missing, extra or misplaced piece fails the case; an empty list
  // means that nothing may be printed.
  QStringList expected;  // "page:x:y:text"
  double charWidth = 1;
  double lineHeight = 4;
};

TEST(MultilineText, PiecesLandWhereTheLayoutPutsThem) {
  // The literal is split before the b because a hexadecimal escape takes in every hex digit that
  // follows: joined, \x80 and b would be read as one escape.
  const QString wideWord = QString::fromUtf8(
      "a\xF0\x9F\x98\x80"
      "b");  // a, an emoji, b
  // Worked places: from x 5 with width 9, "aaa bbb " is 8 wide, so it starts at 5 + 9 - 8 = 6 when
  // right-aligned and at 5 + 1 / 2 = 5.5 when centred. Width 0 from x 32 leaves 40 - 32 = 8 units,
  // and so does -2 from x 30. From y 20, ten units remain, enough for two lines of 4; a height of
  // -6 leaves four units, one line, before the page changes.
  const LayoutCase cases[] = {
      {"a line exactly as wide as the block is printed whole",
       "abcdefghij",
       5,
       2,
       10,
       0,
       true,
       0,
       {"1:5:2:abcdefghij"}},
      {"a wider line is cut after its last break character that fits",
       "aaa bbb ccc",
       5,
       2,
       9,
       0,
       true,
       0,
       {"1:5:2:aaa bbb ", "1:5:6:ccc"}},
      {"a break character right after the cut begins the next piece",
       "aaaa bb",
       5,
       2,
       4,
       0,
       true,
       0,
       {"1:5:2:aaaa", "1:5:6: bb"}},
      {"a hyphen stays at the end of the line",
       "Gluecks-spielsucht",
       5,
       2,
       10,
       0,
       true,
       0,
       {"1:5:2:Gluecks-", "1:5:6:spielsucht"}},
      {"a word wider than the block is cut at the width",
       "abcdefghijkl",
       5,
       2,
       5,
       0,
       true,
       0,
       {"1:5:2:abcde", "1:5:6:fghij", "1:5:10:kl"}},
      {"a long word after a break goes to the next line, then is cut",
       "ab cdefghijkl",
       5,
       2,
       5,
       0,
       true,
       0,
       {"1:5:2:ab ", "1:5:6:cdefg", "1:5:10:hijkl"}},
      {"a block narrower than one character places one character per line",
       "abc",
       5,
       2,
       2,
       0,
       true,
       0,
       {"1:5:2:a", "1:5:6:b", "1:5:10:c"},
       3},
      {"a block of width 0 places one character per line",
       "ab",
       40,
       2,
       0,
       0,
       true,
       0,
       {"1:40:2:a", "1:40:6:b"}},
      {"a block of negative width too, and an empty line stays a line",
       "a\r\n\r\nb",
       5,
       2,
       -50,
       0,
       true,
       0,
       {"1:5:2:a", "1:5:6:", "1:5:10:b"}},
      {"a rest of blanks only is dropped", "abcd    ", 5, 2, 4, 0, true, 0, {"1:5:2:abcd"}},
      {"a text ending in CR LF has a last, empty line",
       "ab\r\n",
       5,
       2,
       10,
       0,
       true,
       0,
       {"1:5:2:ab", "1:5:6:"}},
      {"an empty text has no line", "", 5, 2, 10, 0, true, 0, {}},
      {"a lone CR or LF is an ordinary character",
       "a\rb\nc",
       5,
       2,
       10,
       0,
       true,
       0,
       {"1:5:2:a\rb\nc"}},
      {"a character of two code units is never split",
       wideWord,
       5,
       2,
       2,
       0,
       true,
       0,
       {"1:5:2:a", "1:5:6:" + wideWord.mid(1, 2), "1:5:10:b"}},
      {"right-aligned pieces end at the block's right edge, a trailing blank included",
       "aaa bbb ccc",
       5,
       2,
       9,
       0,
       true,
       1,
       {"1:6:2:aaa bbb ", "1:11:6:ccc"}},
      {"centred pieces stand in the middle, at unrounded places",
       "aaa bbb ccc",
       5,
       2,
       9,
       0,
       true,
       2,
       {"1:5.5:2:aaa bbb ", "1:8:6:ccc"}},
      {"other alignments are left",
       "aaa bbb ccc",
       5,
       2,
       9,
       0,
       true,
       7,
       {"1:5:2:aaa bbb ", "1:5:6:ccc"}},
      {"0 as the width runs to the page's right edge",
       "aaaa bbbb",
       32,
       2,
       0,
       0,
       true,
       0,
       {"1:32:2:aaaa ", "1:32:6:bbbb"}},
      {"a negative width keeps a right margin",
       "aaaa bbbb",
       30,
       2,
       -2,
       0,
       true,
       0,
       {"1:30:2:aaaa ", "1:30:6:bbbb"}},
      {"the line that no longer fits starts a new page at its top edge",
       "a\r\nb\r\nc\r\nd",
       5,
       20,
       10,
       0,
       true,
       0,
       {"1:5:20:a", "1:5:24:b", "2:5:0:c", "2:5:4:d"}},
      {"a line as high as the remaining height still fits on the page",
       "a\r\nb\r\nc",
       5,
       22,
       10,
       0,
       true,
       0,
       {"1:5:22:a", "1:5:26:b", "2:5:0:c"}},
      {"without new pages the printing stops before the line that does not fit",
       "a\r\nb\r\nc\r\nd",
       5,
       20,
       10,
       0,
       false,
       0,
       {"1:5:20:a", "1:5:24:b"}},
      {"a block height never adds a page",
       "a\r\nb\r\nc",
       5,
       20,
       10,
       8,
       true,
       0,
       {"1:5:20:a", "1:5:24:b"}},
      {"a bottom margin applies on every page",
       "a\r\nb\r\nc",
       5,
       20,
       10,
       -6,
       true,
       0,
       {"1:5:20:a", "2:5:0:b", "2:5:4:c"}},
      {"the wrapped pieces of one line run on over the new page",
       "aaa bbb ccc",
       5,
       22,
       4,
       0,
       true,
       0,
       {"1:5:22:aaa ", "1:5:26:bbb ", "2:5:0:ccc"}},
  };
  // Each case gets a fresh page, because place, page number and recorded pieces would otherwise
  // carry over into the next one.
  for (const LayoutCase& c : cases) {
    FixedPitchPage page;
    page.charWidth = c.charWidth;
    page.lineHeight = c.lineHeight;
    platform::PrintMultilineText(page, c.text, c.xPos, c.yPos, c.maxWidth, c.maxHeight,
                                 c.pageBreaks, c.align);
    EXPECT_EQ(page.printed, c.expected) << c.name;
  }
}

TEST(MultilineText, ZeroTakesTheCurrentPlaceRoundedHalfToEven) {
  FixedPitchPage page;
  // Together with the 8.5 further down this pins the rounding: both become 8, while rounding
  // halves up would give 8 and 9 and cutting off would give 7 and 8. The first piece, nine letters
  // and a blank, fills the width of 10 exactly.
  page.x = 7.5;  // the left edge 8
  page.y = 2.5;  // the top 2 (the block's height counts from there) while the first line
                 // is printed where the printer stands
  platform::PrintMultilineText(page, QStringLiteral("aaaaaaaaa bbb"), 0, 0, 10, 0, true, 0);
  EXPECT_EQ(page.printed, QStringList({"1:8:2.5:aaaaaaaaa ", "1:8:6.5:bbb"}));

  // Right alignment from a rounded left edge: 8 + 10 - 3.
  FixedPitchPage right;
  // Rounded up to 9, the edge would put the piece at 16 instead of 15.
  right.x = 8.5;  // 8
  platform::PrintMultilineText(right, QStringLiteral("bbb"), 0, 3, 10, 0, true, 1);
  EXPECT_EQ(right.printed, QStringList({"1:15:3:bbb"}));
}

// The rounded height decides how many lines fit, while the printing place moves on by the real
// one. At 4.5 the seventh line starts at 1 + 6 * 4.5 = 28 and still belongs to the first page,
// because seven lines count as 28 of the 29 units.
TEST(MultilineText, LineHeightsAreWholeUnitsRoundedHalfToEven) {
  // Ten lines from the top 1 of a 30-unit page: the remaining height is 29.
  const QString text = QStringLiteral("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
  struct HeightCase {
    double lineHeight;
    int onFirstPage;
  } cases[] = {
      {4.5, 7},  // counts as 4: seven lines take 28 (rounding the half up would give 5)
      {5.5, 4},  // counts as 6: four lines take 24
      {4.4, 7},
      {4.6, 5},
  };
  for (const HeightCase& c : cases) {
    FixedPitchPage page;
    page.lineHeight = c.lineHeight;
    platform::PrintMultilineText(page, text, 5, 1, 10, 0, true, 0);
    // No line may be lost at a page change. It has to stop the test on failure, since the next
    // checks index into the list.
    ASSERT_EQ(page.printed.size(), 10) << c.lineHeight;
    // The count is also the index of the first piece after the page change, so these two checks
    // pin the break from both sides.
    EXPECT_TRUE(page.printed[c.onFirstPage - 1].startsWith("1:")) << c.lineHeight;
    EXPECT_TRUE(page.printed[c.onFirstPage].startsWith("2:5:0:")) << c.lineHeight;
  }
}

TEST(MultilineText, AtMost32767LinesOfOneText) {
  FixedPitchPage page;
  // Lines without height use up no page, so the end of the printing can only come from the limit
  // on the number of lines.
  page.lineHeight = 0;
  // Makes 32768 lines, one more than the limit: 32767 times x and a final y, which must not
  // appear.
  QString text = QStringLiteral("x\r\n").repeated(32767) + QStringLiteral("y");
  platform::PrintMultilineText(page, text, 5, 1, 10, 0, true, 0);
  ASSERT_EQ(page.printed.size(), 32767);
  EXPECT_TRUE(page.printed.last().endsWith(":x"));
}

// The function changes both arguments: whatever stands after the line's last break character moves
// to the front of the rest. From "abc def" and "xyz" come "abc " and "defxyz", so no character is
// lost or doubled.
TEST(MultilineText, WrapWordBreakMovesTheCutWord) {
  struct Case {
    QString rest, line, restAfter, lineAfter;
  } cases[] = {
      {"", "abc def", "", "abc def"},        // nothing was cut
      {" x", "abc def", " x", "abc def"},    // the rest begins with a break character
      {"xyz", "abc def", "defxyz", "abc "},  // the blank stays at the end of the line
      {"xyz", "abcdef", "xyz", "abcdef"},    // no break character: cut at the width
      {"z", "a(b", "bz", "a("},              // opening parenthesis breaks
      {"z", "a)b", "z", "a)b"},              // closing parenthesis does not
      {"z", "a\tb", "z", "a\tb"},            // nor a tab
      {"z", "a/b+c", "cz", "a/b+"},          // the last break character counts
  };
  for (const Case& c : cases) {
    // Copies, because the call overwrites its arguments and the failure message needs the
    // originals.
    QString rest = c.rest;
    QString line = c.line;
    platform::WrapWordBreak(rest, line);
    EXPECT_EQ(rest, c.restAfter) << c.rest << " " << c.line;
    EXPECT_EQ(line, c.lineAfter) << c.rest << " " << c.line;
  }
  // The whole set is tested one by one, so a character dropped from it is noticed; the next loop
  // holds a sample that must stay outside.
  const QString breaks = QStringLiteral(" .,;:-_!?(/+");
  for (QChar ch : breaks) EXPECT_TRUE(platform::isBreakCharacter(ch)) << QString(ch);
  for (QChar ch : QStringLiteral("a)\t*&0")) EXPECT_FALSE(platform::isBreakCharacter(ch));
}

TEST(MultilineText, WholeNumbersRoundHalvesToTheEvenNeighbour) {
  // A half goes to the even side for negative values too, so -2.5 gives -2 and -3.5 gives -4.
  // Values beyond the range of int stop at its ends. 2147483646.5 lies just inside: its even
  // neighbour is 2147483646, whereas rounding up would give INT_MAX.
  const std::pair<double, int> cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {1.4999, 1},
      {1.5001, 2},
      {-0.4, 0},
      {4e9, INT_MAX},
      {-4e9, INT_MIN},
      {2147483646.5, 2147483646},
  };
  for (const auto& [value, whole] : cases) EXPECT_EQ(platform::wholeNumber(value), whole) << value;
}

}  // namespace
