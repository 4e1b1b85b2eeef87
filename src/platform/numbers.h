#pragma once
// Numbers read from texts: settings, stored codes, the tail of a field.
//
// A number read from a text is its leading decimal number: leading blanks (space, tab,
// CR, LF) are skipped, then an optional sign ("+" or "-"), then ASCII digits with at most
// one decimal point ("."), up to the first other character. When no digit was read the
// number is 0. Nothing else counts: no exponent, no "&H" prefix, no thousands separator,
// and a blank inside the number ends it ("12 34" is 12, "- 5" is 0).

#include <QStringView>

namespace platform {

// The leading decimal number of the text; 0 when it has none. A number too large for a
// double comes back as the largest finite double of its sign; never -0.
double leadingNumber(QStringView text);

// The leading decimal number rounded to an int the way the system stores a number into
// an integer variable: to the nearest whole number, a half to the even neighbour
// ("2.5" is 2, "3.5" is 4, "-2.5" is -2). Numbers beyond the int range are clamped to
// INT_MIN / INT_MAX instead of overflowing.
int leadingInt(QStringView text);

// A real number stored into an integer variable: to the nearest whole number, a half to the
// even neighbour (2.5 is 2, 3.5 is 4, -2.5 is -2); beyond the int range clamped to INT_MIN /
// INT_MAX; not a number gives 0.
int wholeNumber(double value);

}  // namespace platform
