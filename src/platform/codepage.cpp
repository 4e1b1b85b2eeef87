#include "platform/codepage.h"

#include <array>
#include <utility>

namespace platform {
namespace {

// Windows-1252 0x80–0x9F; the five unassigned bytes keep their C1 control.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80–87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88–8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90–97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98–9F
};

// Letters without a decomposition of their own, and the plain letters written for them.
constexpr std::pair<char16_t, const char*> kPlainLetters[] = {
    {0x0141, "L"}, {0x0142, "l"},  {0x0110, "D"},  {0x0111, "d"},  {0x0126, "H"},
    {0x0127, "h"}, {0x0131, "i"},  {0x0166, "T"},  {0x0167, "t"},  {0x0138, "k"},
    {0x013F, "L"}, {0x0140, "l"},  {0x0180, "b"},  {0x0197, "I"},  {0x01B6, "z"},
    {0x01B5, "Z"}, {0x0195, "hv"}, {0x0149, "'n"}, {0x0132, "IJ"}, {0x0133, "ij"},
};

// The plain letters of a character outside the code page, or an empty text when it has
// none: a letter whose decomposition (compatibility forms included) is letters of the code
// page and marks.
QString plainLetters(QChar c) {
  for (const auto& [letter, plain] : kPlainLetters)
    if (c.unicode() == letter) return QString::fromLatin1(plain);
  if (!c.isLetter()) return QString();
  QString plain;
  for (QChar part : QString(c).normalized(QString::NormalizationForm_KD)) {
    if (part.isMark()) continue;
    if (!part.isLetter() || ansiCode(part) < 0) return QString();
    plain += part;
  }
  return plain;
}

}  // namespace

QChar ansiChar(unsigned char code) {
  if (code >= 0x80 && code <= 0x9F) return QChar(kHigh[code - 0x80]);
  return QChar(char16_t(code));
}

int ansiCode(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (int i = 0; i < int(kHigh.size()); ++i)
    if (kHigh[i] == u) return 0x80 + i;
  return -1;
}

QByteArray toAnsi(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const int code = ansiCode(c);
    if (code >= 0) {
      out.append(char(code));
    } else {
      // A surrogate pair is one character outside the code page, not two.
      if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
      out.append(AnsiReplacement);
    }
  }
  return out;
}

QString fromAnsi(QByteArrayView bytes) {
  QString out;
  out.resize(bytes.size());
  QChar* d = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i)
    d[i] = ansiChar(static_cast<unsigned char>(bytes[i]));
  return out;
}

QString withAnsiLetters(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (ansiCode(c) >= 0) {
      out += c;
      continue;
    }
    const QString plain = plainLetters(c);
    if (plain.isEmpty())
      out += c;
    else
      out += plain;
  }
  return out;
}

std::optional<QString> firstBeyondAnsi(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (ansiCode(c) >= 0 || !plainLetters(c).isEmpty()) continue;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      return text.mid(i, 2).toString();
    return QString(c);
  }
  return std::nullopt;
}

}  // namespace platform
