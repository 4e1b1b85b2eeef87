#pragma once
// What the fuzz targets share: a check that stops the run with the broken rule, and the
// fuzz bytes as the texts the client gets from files and the wire.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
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

// The data root of the run: a folder of its own below $TMPDIR (else /tmp), named after the
// target, set as QUENDAL_ROOT and removed when the run ends.
inline void useTemporaryRoot(const char* target) {
  QByteArray root = qgetenv("TMPDIR");
  if (root.isEmpty()) root = "/tmp";
  root += "/quendal-" + QByteArray(target) + "-fuzz-XXXXXX";
  if (!mkdtemp(root.data())) std::abort();
  qputenv("QUENDAL_ROOT", root);
  std::atexit([] { QDir(QString::fromLocal8Bit(qgetenv("QUENDAL_ROOT"))).removeRecursively(); });
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Writes the fuzz bytes as the file a target reads; a file that cannot be written stops the
// run (the target would test nothing).
inline void writeInput(const QString& nativePath, const QByteArray& content) {
  QFile f(nativePath);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
    std::abort();
}

// The bytes as the client reads a file or a reply: Windows-1252, one character per byte.
inline QString ansiText(const std::uint8_t* data, std::size_t size) {
  return platform::fromAnsi(bytesOf(data, size));
}

// The blanks of the INI and registry text formats: space and tab.
inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The bytes without blanks at either end.
inline QByteArray trimmed(const QByteArray& bytes) {
  qsizetype begin = 0, end = bytes.size();
  while (begin < end && isBlank(bytes[begin])) ++begin;
  while (end > begin && isBlank(bytes[end - 1])) --end;
  return bytes.mid(begin, end - begin);
}

// The lines of a file's bytes: CR LF, LF and a lone CR end a line; a last line without line
// end counts, an empty rest after the last line end does not.
inline QList<QByteArray> byteLines(const QByteArray& content) {
  QList<QByteArray> lines;
  qsizetype begin = 0;
  for (qsizetype i = 0; i < content.size(); ++i) {
    if (content[i] != '\r' && content[i] != '\n') continue;
    lines << content.mid(begin, i - begin);
    if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  if (begin < content.size()) lines << content.mid(begin);
  return lines;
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
