/*
 * Pins down how text is read as a number: the leading decimal number of a string as a double, and
 * the same rounded to an int. Ordinary and odd inputs sit in tables of text and expected result,
 * which a loop converts from UTF-8 to QString and checks one by one. Single checks beside the
 * tables cover negative zero, foreign digits and texts of several hundred digits that are built at
 * run time.
 */
#include <gtest/gtest.h>

#include <QString>
#include <cfloat>
#include <climits>
#include <cmath>

#include "platform/numbers.h"

namespace {

TEST(LeadingNumber, ReadsTheLeadingDecimalNumber) {
  struct Case {
    const char* text;
    double number;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"5", 5},
      {"  12abc", 12},
      {"\t 7", 7},
      {"-3.5x", -3.5},
      {"+7", 7},
      {"1.2.3", 1.2},
      {".5", 0.5},
      {"-.25", -0.25},
      {"5.", 5},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"-.", 0},
      {"abc", 0},
      {"  -0012", -12},
      {"12 34", 12},
      {"- 5", 0},
      {"+-3", 0},
      {"3-4", 3},
      {"1e5", 1},
      {"&H10", 0},
      {"1,5", 1},
      {"01.01.2000", 1.01},
      {"0xFF", 0},
      {"00007", 7},
      {"123456789012", 123456789012.0},
      {"3\xc2\xa0", 3},  // a no-break space ends the number
  };
  // The text is streamed into the message because a failed check in a loop gives the same source
  // position for each row.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(platform::leadingNumber(QString::fromUtf8(c.text)), c.number)
        << '"' << c.text << '"';
  }
}

TEST(LeadingNumber, OnlyAsciiDigitsCount) {
  // Arabic-Indic and full-width digits are "other characters".
  EXPECT_EQ(platform::leadingNumber(QString::fromUtf8("\u0661\u0662")), 0);
  // The result 4 shows that reading stops at the full-width five; taking it as a digit would give
  // 45.
  EXPECT_EQ(platform::leadingNumber(QString::fromUtf8("4\uFF15")), 4);
}

TEST(LeadingNumber, NeverNegativeZeroAndNeverInfinite) {
  // signbit is needed because -0.0 == 0.0 is true, so a comparison with 0 would let a negative
  // zero pass.
  EXPECT_FALSE(std::signbit(platform::leadingNumber(u"-0")));
  EXPECT_FALSE(std::signbit(platform::leadingNumber(u"-0.000")));

  // 400 nines lie far above DBL_MAX (about 1.8e308), so a plain conversion would overflow to
  // infinity; the largest finite value of the same sign is expected instead.
  const QString huge(400, QLatin1Char('9'));
  EXPECT_EQ(platform::leadingNumber(huge), DBL_MAX);
  EXPECT_EQ(platform::leadingNumber(QLatin1Char('-') + huge), -DBL_MAX);
  // 309 is the shortest run of nines that overflows: 308 of them stay just below 1e308 and still
  // fit a double.
  EXPECT_EQ(platform::leadingNumber(QString(309, QLatin1Char('9')) + QStringLiteral(".5x")),
            DBL_MAX);
  // A fraction too small for a double is 0, a large one with a fraction is still large.
  EXPECT_EQ(platform::leadingNumber(QStringLiteral("-0.") + QString(400, QLatin1Char('0')) +
                                    QLatin1Char('1')),
            0.0);
  EXPECT_EQ(platform::leadingNumber(QStringLiteral("000") + huge + QStringLiteral(".001")),
            DBL_MAX);
}

// Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Rounding also counts at the
// limit: 2147483646.7 rounds up to INT_MAX itself.
TEST(LeadingInt, RoundsHalfToEvenAndClamps) {
  struct Case {
    const char* text;
    int number;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"42", 42},
      {"  -0012", -12},
      {"12 34", 12},
      {"2.4", 2},
      {"2.6", 3},
      {"2.5", 2},
      {"3.5", 4},
      {"0.5", 0},
      {"1.5", 2},
      {"-2.5", -2},
      {"-3.5", -4},
      {"-2.6", -3},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"99999999999999999999", INT_MAX},
      {"-99999999999999999999x", INT_MIN},
      {"2147483646.7", INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::leadingInt(QString::fromUtf8(c.text)), c.number) << '"' << c.text << '"';
  }
  EXPECT_EQ(platform::leadingInt(QString(400, QLatin1Char('9'))), INT_MAX);
}

}  // namespace
