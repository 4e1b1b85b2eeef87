#include "startup/guest_file.h"

#include <array>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace startup {

namespace {

enum class ByteKind : unsigned char { Other, Digit, Dash, Blank };

// What each ANSI byte is to a guest file line: a digit or a dash of a record, a blank (the
// byte's character is white space, as a blank line holds nothing else), or anything else.
const std::array<ByteKind, 256>& byteKinds() {
  static const std::array<ByteKind, 256> kinds = [] {
    std::array<ByteKind, 256> k{};
    for (int b = 0; b < 256; ++b) {
      if (b >= '0' && b <= '9')
        k[std::size_t(b)] = ByteKind::Digit;
      else if (b == '-')
        k[std::size_t(b)] = ByteKind::Dash;
      else if (platform::ansiChar(static_cast<unsigned char>(b)).isSpace())
        k[std::size_t(b)] = ByteKind::Blank;
    }
    return k;
  }();
  return kinds;
}

// A line of a guest file (without its line end) is a record: digits and dashes only, not
// starting with a dash, 16 fields (15 "---" separators found left to right, or 16 when the
// line ends in one).
enum class LineKind { Blank, Record, Other };

LineKind lineKind(const char* p, qsizetype n) {
  const std::array<ByteKind, 256>& kinds = byteKinds();
  bool blank = true;
  bool record = n > 0 && p[0] != '-';
  for (qsizetype i = 0; i < n; ++i) {
    const ByteKind kind = kinds[static_cast<unsigned char>(p[i])];
    blank = blank && kind == ByteKind::Blank;
    record = record && (kind == ByteKind::Digit || kind == ByteKind::Dash);
    if (!blank && !record) return LineKind::Other;
  }
  if (blank) return LineKind::Blank;
  qsizetype fields = 1;
  for (qsizetype i = 0; i + 3 <= n;) {
    if (p[i] == '-' && p[i + 1] == '-' && p[i + 2] == '-') {
      ++fields;
      i += 3;
    } else {
      ++i;
    }
  }
  const bool endsInSeparator = n >= 3 && p[n - 1] == '-' && p[n - 2] == '-' && p[n - 3] == '-';
  return fields == 16 || (fields == 17 && endsInSeparator) ? LineKind::Record : LineKind::Other;
}

// Whether every line that is not blank is a guest record, and whether there is one.
struct FileScan {
  bool whole = true;
  bool records = false;
};

FileScan scanGuestFile(QByteArrayView bytes) {
  const char* data = bytes.data();
  const qsizetype size = bytes.size();
  FileScan scan;
  for (qsizetype begin = 0; begin <= size;) {
    qsizetype end = begin;
    while (end < size && data[end] != '\n') ++end;
    qsizetype n = end - begin;
    if (n > 0 && data[begin + n - 1] == '\r') --n;
    switch (lineKind(data + begin, n)) {
      case LineKind::Other:
        scan.whole = false;
        return scan;
      case LineKind::Record:
        scan.records = true;
        break;
      case LineKind::Blank:
        break;
    }
    begin = end + 1;
  }
  return scan;
}

}  // namespace

bool isGuestFileReply(const QByteArray& reply) {
  const FileScan scan = scanGuestFile(reply);
  return scan.whole && scan.records;
}

bool isWholeGuestFile(QByteArrayView bytes) {
  return scanGuestFile(bytes).whole;
}

bool isWholeGuestFileAt(const QString& systemPath) {
  if (!platform::pathExists(systemPath)) return true;
  const auto file = platform::MappedFile::open(systemPath);
  return file && isWholeGuestFile(file->bytes());
}

}  // namespace startup
