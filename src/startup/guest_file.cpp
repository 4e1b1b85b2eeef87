#include "startup/guest_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <thread>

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

// The line as a blank line or another one, when it holds a byte that no record holds.
LineKind blankOrOther(const char* p, qsizetype n) {
  const std::array<ByteKind, 256>& kinds = byteKinds();
  for (qsizetype i = 0; i < n; ++i)
    if (kinds[static_cast<unsigned char>(p[i])] != ByteKind::Blank) return LineKind::Other;
  return LineKind::Blank;
}

LineKind lineKind(const char* p, qsizetype n) {
  if (n == 0) return LineKind::Blank;
  // One pass without branches on the bytes: digits and dashes only, and the "---"
  // separators counted as found left to right (the third dash of a run completes one, the
  // sixth the next, ...).
  bool other = false;
  qsizetype separators = 0;
  unsigned inRun = 0;  // dashes of the current run since its last separator
  for (qsizetype i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const bool dash = c == '-';
    other |= !dash && static_cast<unsigned char>(c - '0') > 9;
    inRun = dash ? (inRun == 2 ? 0 : inRun + 1) : 0;
    separators += dash && inRun == 0;
  }
  if (other) return blankOrOther(p, n);
  if (p[0] == '-') return LineKind::Other;
  const bool endsInSeparator = n >= 3 && p[n - 1] == '-' && p[n - 2] == '-' && p[n - 3] == '-';
  return separators == 15 || (separators == 16 && endsInSeparator) ? LineKind::Record
                                                                   : LineKind::Other;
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
    const void* lineEnd =
        begin < size ? std::memchr(data + begin, '\n', size_t(size - begin)) : nullptr;
    const qsizetype end = lineEnd ? static_cast<const char*>(lineEnd) - data : size;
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

bool isEmptyGuestFileReply(const QByteArray& reply) {
  const FileScan scan = scanGuestFile(reply);
  return scan.whole && !scan.records;
}

bool isWholeGuestFile(QByteArrayView bytes) {
  return scanGuestFile(bytes).whole;
}

bool isWholeGuestFileAt(const QString& systemPath) {
  if (!platform::pathExists(systemPath)) return true;
  const auto file = platform::MappedFile::open(systemPath);
  return file && isWholeGuestFile(file->bytes());
}

std::vector<CopyState> guestFileCopyStates(const QStringList& systemPaths) {
  std::vector<CopyState> states(std::size_t(systemPaths.size()), CopyState::Missing);
  std::atomic<qsizetype> next{0};
  auto work = [&] {
    for (qsizetype i = next++; i < systemPaths.size(); i = next++) {
      const QString& path = systemPaths.at(i);
      if (!platform::pathExists(path)) continue;
      states[std::size_t(i)] = isWholeGuestFileAt(path) ? CopyState::Whole : CopyState::Damaged;
    }
  };
  const qsizetype helpers =
      std::min<qsizetype>(systemPaths.size(), std::max(1u, std::thread::hardware_concurrency())) -
      1;
  std::vector<std::thread> threads;
  for (qsizetype t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  return states;
}

}  // namespace startup
