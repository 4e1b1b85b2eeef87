/*
 * Shifts each character code of a field by its position, a key digit and the number in the field's
 * last two characters, and undoes that shift again. EncodeField picks the key and calls
 * ScrambleText, whose result WireCodes can write as decimal codes. For a record line the way back
 * is a split at "---", then WireCodesToText, DecodeField and UnscrambleText for each part. Nothing
 * is kept between calls, so field 0 needs a login ID with the same key digit for decoding as for
 * encoding.
 */
#include "guest/field_scramble.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

#include "platform/codepage.h"

namespace guest {
namespace {

constexpr QLatin1StringView kFieldSeparator("---");

// Narrower than QChar::isDigit, which also accepts digits of other scripts: the digit value is
// found by subtracting '0', which only works for ASCII digits.
bool isAsciiDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int keyOf(QChar c) {
  return isAsciiDigit(c) ? c.unicode() - '0' : 0;
}

// Codes of a plain text in Windows-1252; nullopt when a character lies outside it (it
// would be stored as "?", and two different guests could come out the same).
std::optional<QByteArray> codesOf(const QString& text) {
  for (QChar c : text)
    if (platform::ansiCode(c) < 0) return std::nullopt;
  return platform::toAnsi(text);
}

// Codes of a scrambled text, which holds only characters of codes 0–255; -1 for anything
// else a caller may have put there.
int codeOf(QChar c) {
  return platform::ansiCode(c);
}

}  // namespace

double LeadingNumber(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  double value = 0;
  double scale = 0;  // 0 before the decimal point
  bool digit = false;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (isAsciiDigit(c)) {
      digit = true;
      // For "12.5" the value grows 1, 12, then the point sets scale to 0.1 and 5 adds 0.5. A
      // nonzero scale also makes a second point end the number.
      if (scale == 0) {
        value = value * 10 + (c.unicode() - '0');
      } else {
        value += (c.unicode() - '0') * scale;
        scale /= 10;
      }
    } else if (c == QLatin1Char('.') && scale == 0) {
      scale = 0.1;
    } else {
      break;
    }
  }
  if (!digit) return 0;
  return negative ? -value : value;
}

double TailValue(QStringView text) {
  return LeadingNumber(text.right(2));
}

// Two characters hold at least "-9" and at most "99", so the shift stays within that range and the
// conversion to int cannot overflow.
int TailShift(QStringView text) {
  return int(std::floor(TailValue(text) + 0.5));
}

int LoginKeyDigit(QStringView loginId) {
  return loginId.size() >= 3 ? keyOf(loginId[2]) : 0;
}

std::optional<QString> ScrambleText(const QString& plain, int key, bool withKeyDigit) {
  const std::optional<QByteArray> ansiCodes = codesOf(plain);
  if (!ansiCodes) return std::nullopt;
  const QByteArray& codes = *ansiCodes;
  const QString ansi = platform::fromAnsi(codes);
  const int shift = TailShift(ansi);
  QString out;
  out.reserve(codes.size() + 3);
  // The key must be 0–9 here, because UnscrambleText reads it back from a single digit.
  if (withKeyDigit) out.append(QChar(u'0' + key));
  for (qsizetype i = 0; i < codes.size(); ++i) {
    // With key 3, "AB12" has shift 12: 'A' gives 65 + 12 - 1 + 3 = 79 and '2' gives 50 + 12 - 4 +
    // 3 = 61, so the result is "3OO==12". The cast keeps codes above 127 positive where char is
    // signed.
    const int code = static_cast<unsigned char>(codes[i]) + shift - int(i + 1) + key;
    if (code < 0 || code > 255) return std::nullopt;
    out.append(platform::ansiChar(static_cast<unsigned char>(code)));
  }
  out.append(ansi.right(2));
  return out;
}

QString UnscrambleText(const QString& u) {
  if (u.size() < 3) return QString();
  // TailShift would count the scrambled character as part of the tail here.
  if (u.size() == 3) return u.right(1);  // one character: it stands in the tail as it is
  const int key = keyOf(u[0]);
  const int shift = TailShift(u);
  const QStringView body = QStringView(u).mid(1, u.size() - 3);
  QString out;
  out.reserve(body.size());
  for (qsizetype i = 0; i < body.size(); ++i) {
    const int scrambled = codeOf(body[i]);
    // A skipped character still uses up its index, so those after it are shifted back by their own
    // positions.
    if (scrambled < 0) continue;
    const int code = scrambled - shift + int(i + 1) - key;
    if (code < 0 || code > 255) continue;
    out.append(platform::ansiChar(static_cast<unsigned char>(code)));
  }
  return out;
}

std::optional<QString> EncodeField(int p, const QString& fieldText, QStringView loginId,
                                   QRandomGenerator& random) {
  if (p == 0) return ScrambleText(fieldText, LoginKeyDigit(loginId), false);

  int key = int(9 * random.generateDouble() + 1);
  if (auto out = ScrambleText(fieldText, key, true)) return out;

  // Keys that keep every code within 0–255: lowest <= key <= highest.
  const std::optional<QByteArray> ansiCodes = codesOf(fieldText);
  if (!ansiCodes) return std::nullopt;
  const QByteArray& codes = *ansiCodes;
  const int shift = TailShift(platform::fromAnsi(codes));
  // For "ü0" the shift is 0 and 'ü' has base 252 - 1 = 251, so highest drops to 4 and keys 1 to 4
  // remain.
  int lowest = 1, highest = 9;
  for (qsizetype i = 0; i < codes.size(); ++i) {
    const int base = static_cast<unsigned char>(codes[i]) + shift - int(i + 1);
    lowest = std::max(lowest, -base);
    highest = std::min(highest, 255 - base);
  }
  // This must come before the draw, since bounded needs a positive limit.
  if (lowest > highest) return std::nullopt;
  key = lowest + int(random.bounded(highest - lowest + 1));
  return ScrambleText(fieldText, key, true);
}

QString DecodeField(int p, const QString& scrambled, QStringView loginId) {
  if (p != 0) return UnscrambleText(scrambled);
  const QChar keyChar = loginId.size() >= 3 ? loginId[2] : QLatin1Char('0');
  return UnscrambleText(keyChar + scrambled);
}

std::optional<QString> decodierPWD(const QString& stored) {
  QString scrambled;
  // An empty piece reads as code 0, so without this check an empty value could gain a character.
  if (!stored.isEmpty()) {
    for (const QStringView piece : QStringView(stored).tokenize(u'-')) {
      // The number stays a double until the range check, so a long run of digits is rejected
      // before any conversion to a small integer.
      const double code = std::nearbyint(LeadingNumber(piece));
      if (code < 0 || code > 255) return std::nullopt;
      scrambled.append(platform::ansiChar(static_cast<unsigned char>(code)));
    }
  }
  return DecodeField(ModePassword, scrambled, {});
}

QString WireCodes(const QString& scrambled) {
  QString out;
  out.reserve(scrambled.size() * 4);
  for (qsizetype i = 0; i < scrambled.size(); ++i) {
    if (i > 0) out.append(QLatin1Char('-'));
    const int code = codeOf(scrambled[i]);
    // A replacement is written instead of leaving the character out, because decoding depends on
    // every character's position.
    out.append(QString::number(code < 0 ? int(platform::AnsiReplacement) : code));
  }
  return out;
}

QString WireCodesToText(QStringView wireField) {
  QString out;
  if (wireField.isEmpty()) return out;
  for (const QStringView piece : wireField.tokenize(u'-')) {
    const double code = std::nearbyint(LeadingNumber(piece));
    if (code < 0 || code > 255) continue;
    out.append(platform::ansiChar(static_cast<unsigned char>(code)));
  }
  return out;
}

DecodedRecordLine DecodeRecordFields(QStringView wireLine, QStringView loginId) {
  DecodedRecordLine result;
  for (const QStringView part : wireLine.tokenize(kFieldSeparator)) {
    // Parts beyond the last field are still counted, so the caller can tell a line that is too
    // long.
    if (result.parts < GuestFieldCount)
      result.fields[result.parts] = DecodeField(result.parts, WireCodesToText(part), loginId);
    ++result.parts;
  }
  // Missing fields stay empty; field 0 of an empty key is empty as well.
  return result;
}

// The count of parts is dropped here, so a short wire line looks like one with empty fields;
// DecodeRecordFields tells them apart.
QString DecodeRecordLine(QStringView wireLine, QStringView loginId) {
  const DecodedRecordLine decoded = DecodeRecordFields(wireLine, loginId);
  QString line;
  for (const QString& field : decoded.fields) {
    line.append(field);
    line.append(kFieldSeparator);
  }
  return line;
}

}  // namespace guest
