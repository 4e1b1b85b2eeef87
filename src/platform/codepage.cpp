#include "platform/codepage.h"

#include <array>

namespace platform {
namespace {

// Windows-1252 0x80–0x9F; the five unassigned bytes keep their C1 control.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80–87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88–8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90–97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98–9F
};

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

}  // namespace platform
