#include "platform/numbers.h"

#include <QByteArray>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>

namespace platform {

namespace {

bool isBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

double leadingNumber(QStringView text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && isBlank(text[i])) ++i;

  QByteArray number;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') number.append('-');
    ++i;
  }
  bool anyDigit = false;
  bool point = false;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (isDigit(c)) {
      anyDigit = true;
      number.append(char(c.unicode()));
    } else if (c == u'.' && !point) {
      point = true;
      number.append('.');
    } else {
      break;
    }
  }
  if (!anyDigit) return 0.0;

  // The collected text is a plain decimal ("-", digits, at most one "."); from_chars reads
  // it without regard to the station's locale. Only its range can go beyond a double:
  // a whole part beyond it is too large, a fraction below it reads as 0.
  double value = 0.0;
  const auto result =
      std::from_chars(number.constData(), number.constData() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    const bool negative = number.startsWith('-');
    qsizetype digit = negative ? 1 : 0;
    while (digit < number.size() && number[digit] == '0') ++digit;
    const bool large = digit < number.size() && number[digit] != '.';
    if (!large) return 0.0;
    return negative ? -DBL_MAX : DBL_MAX;
  }
  if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
  if (value == 0.0) return 0.0;  // no negative zero for "-0"
  return value;
}

int leadingInt(QStringView text) {
  return wholeNumber(leadingNumber(text));
}

int wholeNumber(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  const double below = std::floor(value);
  const double rest = value - below;
  double rounded = below;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1.0;
  return int(rounded);
}

}  // namespace platform
