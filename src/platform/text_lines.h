#pragma once
// Splitting a file's bytes into lines without losing any byte: CRLF, LF and a lone CR all
// end a line, and each line keeps where its line end lies.

#include <QByteArrayView>
#include <QList>

namespace platform {

// One line of a buffer: its content [begin, end) and its line end [end, next).
struct TextLine {
  qsizetype begin;
  qsizetype end;
  qsizetype next;
};

inline QList<TextLine> splitTextLines(QByteArrayView content) {
  QList<TextLine> lines;
  const qsizetype n = content.size();
  qsizetype begin = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = content[i];
    if (c != '\r' && c != '\n') continue;
    const qsizetype next = (c == '\r' && i + 1 < n && content[i + 1] == '\n') ? i + 2 : i + 1;
    lines.append({begin, i, next});
    begin = next;
    i = next - 1;
  }
  if (begin < n) lines.append({begin, n, n});
  return lines;
}

// Blanks of the INI and registry text formats: space and tab.
inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The bytes without blanks at either end.
inline QByteArrayView trimBlanks(QByteArrayView bytes) {
  qsizetype begin = 0;
  qsizetype end = bytes.size();
  while (begin < end && isBlank(bytes[begin])) ++begin;
  while (end > begin && isBlank(bytes[end - 1])) --end;
  return bytes.sliced(begin, end - begin);
}

}  // namespace platform
