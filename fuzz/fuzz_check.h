#pragma once
// What the fuzz targets share: a check that stops the run with the broken rule, and the
// fuzz bytes as the texts the client gets from files and the wire.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"

// Stops the run when a rule is broken: libFuzzer then keeps the input as a crash.
#define FUZZ_CHECK(condition, what)                                                          \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "\nBroken rule at %s:%d: %s\n  (%s)\n", __FILE__, __LINE__, what, \
                   #condition);                                                              \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)

namespace fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The bytes as the client reads a file or a reply: Windows-1252, one character per byte.
inline QString ansiText(const std::uint8_t* data, std::size_t size) {
  return platform::fromAnsi(bytesOf(data, size));
}

// The lines of a text as the client cuts them: CR LF, LF and a lone CR end a line; a last
// line without line end counts, an empty rest after the last line end does not.
inline QStringList plainLines(const QString& text) {
  QStringList lines;
  qsizetype begin = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines << text.mid(begin, i - begin);
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    begin = i + 1;
  }
  if (begin < text.size()) lines << text.mid(begin);
  return lines;
}

}  // namespace fuzz
