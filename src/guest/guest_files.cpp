#include "guest/guest_files.h"

#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "platform/codepage.h"

namespace guest {

namespace {

constexpr qsizetype MinimumLineLength = 11;

// The UTF-16 unit of every ANSI code (platform::ansiChar as a table the loops can index).
const std::array<char16_t, 256>& ansiUnits() {
  static const std::array<char16_t, 256> units = [] {
    std::array<char16_t, 256> u{};
    for (int code = 0; code < 256; ++code)
      u[std::size_t(code)] = platform::ansiChar(static_cast<unsigned char>(code)).unicode();
    return u;
  }();
  return units;
}

// Runs work(t, begin, end) for `parts` consecutive slices [begin, end) of [0, count) on as
// many threads (the calling thread runs the last one). `parts` is at least 1.
template <class Work>
void runInParts(qsizetype count, qsizetype parts, const Work& work) {
  if (parts <= 1) {
    work(0, 0, count);
    return;
  }
  const qsizetype chunk = (count + parts - 1) / parts;
  std::vector<std::thread> pool;
  pool.reserve(std::size_t(parts - 1));
  for (qsizetype t = 0; t + 1 < parts; ++t)
    pool.emplace_back(work, t, std::min(count, t * chunk), std::min(count, (t + 1) * chunk));
  work(parts - 1, std::min(count, (parts - 1) * chunk), count);
  for (std::thread& thread : pool) thread.join();
}

// How many threads `count` items of which each thread should get at least `perThread`.
qsizetype threadsFor(qsizetype count, qsizetype perThread) {
  const qsizetype cores = std::max<qsizetype>(1, qsizetype(std::thread::hardware_concurrency()));
  return std::clamp<qsizetype>(std::min(cores, count / perThread), 1, 16);
}

// The accepted line of bytes [p, p + n), appended to `out` (see acceptedGuestFileLines).
void acceptLine(const char* p, qsizetype n, QStringList& out) {
  if (n < MinimumLineLength) return;
  bool percent = false;
  for (qsizetype k = 0; k < n; ++k) {
    const char c = p[k];
    if (c == '<' || c == '>') return;
    percent = percent || c == '%';
  }
  const std::array<char16_t, 256>& units = ansiUnits();
  QString line(n, Qt::Uninitialized);
  auto* d = reinterpret_cast<char16_t*>(line.data());
  qsizetype w = 0;
  for (qsizetype k = 0; k < n;) {
    if (percent && p[k] == '%' && k + 3 <= n && p[k + 1] == '2' && p[k + 2] == '0') {
      d[w++] = u' ';  // "%20", replaced left to right like QString::replace
      k += 3;
    } else {
      d[w++] = units[static_cast<unsigned char>(p[k++])];
    }
  }
  if (w != n) line.truncate(w);
  out.append(std::move(line));
}

// The accepted lines of bytes [begin, end) of `data` (of `size` bytes); `begin` is where a
// line starts and `end` is where one starts or the end of the data.
void acceptLines(const char* data, qsizetype begin, qsizetype end, qsizetype size,
                 QStringList& out) {
  qsizetype lineBegin = begin;
  for (qsizetype i = begin; i < end; ++i) {
    const char c = data[i];
    if (c != '\n' && c != '\r') continue;
    acceptLine(data + lineBegin, i - lineBegin, out);
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
    lineBegin = i + 1;
  }
  if (lineBegin < end) acceptLine(data + lineBegin, end - lineBegin, out);
}

// The first line start at or after `from`: behind the first line end there (a CR LF
// counts as one line end). A '\n' found first whose '\r' lies before `from` ends that
// CR LF, so what follows it is a line start as well.
qsizetype nextLineStart(const char* data, qsizetype from, qsizetype size) {
  for (qsizetype i = from; i < size; ++i) {
    if (data[i] == '\n') return i + 1;
    if (data[i] == '\r') return i + 1 < size && data[i + 1] == '\n' ? i + 2 : i + 1;
  }
  return size;
}

// A piece of a wire field ("-"-separated) as its code, as WireCodesToText reads it; -1
// when it gives no character. One to three plain digits are read directly (by far the
// usual piece); everything else goes through LeadingNumber like the plain decoder.
int wirePieceCode(const char16_t* p, qsizetype n) {
  if (n >= 1 && n <= 3) {
    int value = 0;
    qsizetype k = 0;
    for (; k < n && p[k] >= u'0' && p[k] <= u'9'; ++k) value = value * 10 + (p[k] - u'0');
    if (k == n) return value <= 255 ? value : -1;
  }
  const double code =
      std::nearbyint(LeadingNumber(QStringView(reinterpret_cast<const QChar*>(p), n)));
  if (code < 0 || code > 255) return -1;
  return static_cast<unsigned char>(code);
}

int digitValue(char16_t c) {
  return c >= u'0' && c <= u'9' ? c - u'0' : 0;
}

}  // namespace

QStringList acceptedGuestFileLines(const QByteArray& fileBytes) {
  // Files of 100,000 guests run to tens of megabytes: the lines are cut and converted
  // straight from the bytes (every ANSI byte is one UTF-16 unit, and line ends, "<", ">"
  // and "%20" are plain ASCII, so this equals converting the whole text first), on
  // several threads for slices that begin at line starts.
  const char* data = fileBytes.constData();
  const qsizetype size = fileBytes.size();
  const qsizetype parts = threadsFor(size, qsizetype(1) << 20);
  std::vector<qsizetype> bounds(std::size_t(parts) + 1, size);
  bounds[0] = 0;
  for (qsizetype t = 1; t < parts; ++t)
    bounds[std::size_t(t)] =
        std::max(bounds[std::size_t(t - 1)], nextLineStart(data, t * (size / parts), size));
  std::vector<QStringList> found(static_cast<std::size_t>(parts));
  runInParts(parts, parts, [&](qsizetype t, qsizetype, qsizetype) {
    acceptLines(data, bounds[std::size_t(t)], bounds[std::size_t(t) + 1], size,
                found[std::size_t(t)]);
  });
  if (parts == 1) return std::move(found[0]);
  qsizetype total = 0;
  for (const QStringList& part : found) total += part.size();
  QStringList lines;
  lines.reserve(total);
  for (QStringList& part : found) lines.append(std::move(part));
  return lines;
}

void removeRepeatedLines(QStringList& lines) {
  QSet<QString> seen;
  seen.reserve(lines.size());
  qsizetype kept = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (seen.contains(lines[i])) continue;
    seen.insert(lines[i]);
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.resize(kept);
}

bool duplicateRemovalOn(const QString& gdupValue) {
  return gdupValue != QLatin1StringView("0");
}

// The same text as RestoreGermanLetters(DecodeRecordLine(wireLine, loginId)), which stays
// the reference (tests compare the two). That composition builds several strings per
// field and reads every code through a double; at start-up it runs for every guest of
// every branch, so this walks the line once: the codes of a field into a small buffer,
// unscrambled straight into the list line, the German letters restored in place, and one
// QString made at the end.
QString guestListLineFromWire(QStringView wireLine, QStringView loginId) {
  const std::array<char16_t, 256>& units = ansiUnits();
  const auto* wire = reinterpret_cast<const char16_t*>(wireLine.data());
  const qsizetype size = wireLine.size();
  // Field 0 is unscrambled with the login ID's third character as its key digit.
  const char16_t fieldZeroKey = loginId.size() >= 3 ? loginId[2].unicode() : u'0';

  QVarLengthArray<char16_t, 512> out;
  QVarLengthArray<unsigned char, 256> codes;
  qsizetype pos = 0;
  bool more = true;  // a part starts at pos
  for (int p = 0; p < GuestFieldCount; ++p) {
    // The part: up to the next "---" (or the end of the line).
    codes.clear();
    if (more) {
      qsizetype sep = pos;
      while (sep + 3 <= size &&
             !(wire[sep] == u'-' && wire[sep + 1] == u'-' && wire[sep + 2] == u'-'))
        ++sep;
      if (sep + 3 > size) sep = -1;
      const qsizetype end = sep < 0 ? size : sep;
      // WireCodesToText: "-"-separated pieces; an empty part has none.
      if (end > pos) {
        qsizetype piece = pos;
        for (qsizetype i = pos; i <= end; ++i) {
          if (i < end && wire[i] != u'-') continue;
          const int code = wirePieceCode(wire + piece, i - piece);
          if (code >= 0) codes.append(static_cast<unsigned char>(code));
          piece = i + 1;
        }
      }
      more = sep >= 0;
      pos = sep + 3;
    }

    // UnscrambleText of the field's text u: for field 0 the key digit and the codes, for
    // the others the codes (whose first is the key digit).
    const qsizetype m = codes.size();
    const qsizetype n = m + (p == 0 ? 1 : 0);
    if (n == 3) {
      out.append(units[codes[m - 1]]);
    } else if (n > 3) {
      const int key = digitValue(p == 0 ? fieldZeroKey : units[codes[0]]);
      // TailShift of the last two characters; two digits (the usual tail) read directly.
      const char16_t tail[2] = {units[codes[m - 2]], units[codes[m - 1]]};
      const bool digits = tail[0] >= u'0' && tail[0] <= u'9' && tail[1] >= u'0' && tail[1] <= u'9';
      const int shift =
          digits ? (tail[0] - u'0') * 10 + (tail[1] - u'0') : TailShift(QStringView(tail, 2));
      const qsizetype first = p == 0 ? 0 : 1;  // the body: u without key digit and tail
      for (qsizetype i = 0; i < n - 3; ++i) {
        const int code = int(codes[first + i]) - shift + int(i + 1) - key;
        if (code >= 0 && code <= 255) out.append(units[std::size_t(code)]);
      }
    }
    out.append(u'-');
    out.append(u'-');
    out.append(u'-');
  }

  // RestoreGermanLetters: from the first "---" on, each token of ü, ö, ä or ß becomes its
  // letter, left to right. The line only gets shorter, so this works in place.
  const qsizetype total = out.size();
  char16_t* d = out.data();
  qsizetype r = 0;
  while (!(d[r] == u'-' && d[r + 1] == u'-' && d[r + 2] == u'-')) ++r;
  qsizetype w = r;
  while (r < total) {
    char16_t letter = 0;
    if (r + 2 < total && d[r + 2] == u'1') {
      const char16_t a = d[r], b = d[r + 1];
      if (b == u'e') {
        if (a == u'u')
          letter = u'\u00FC';
        else if (a == u'o')
          letter = u'\u00F6';
        else if (a == u'a')
          letter = u'\u00E4';
      } else if (a == u's' && b == u's') {
        letter = u'\u00DF';
      }
    }
    if (letter) {
      d[w++] = letter;
      r += 3;
    } else {
      d[w++] = d[r++];
    }
  }
  return QString(reinterpret_cast<const QChar*>(d), w);
}

QStringList guestListLinesFromWire(const QStringList& rawLines, const QString& loginId) {
  const qsizetype count = rawLines.size();
  std::vector<QString> decoded(static_cast<std::size_t>(count));
  std::vector<char> skipped(static_cast<std::size_t>(count), 0);
  runInParts(count, threadsFor(count, 2000), [&](qsizetype, qsizetype begin, qsizetype end) {
    for (qsizetype i = begin; i < end; ++i) {
      if (isFileNotFoundLine(rawLines[i]))
        skipped[std::size_t(i)] = 1;
      else
        decoded[std::size_t(i)] = guestListLineFromWire(rawLines[i], loginId);
    }
  });
  QStringList lines;
  lines.reserve(count);
  for (qsizetype i = 0; i < count; ++i)
    if (!skipped[std::size_t(i)]) lines.append(std::move(decoded[std::size_t(i)]));
  return lines;
}

bool isFileNotFoundLine(QStringView line) {
  return line.contains(QStringView(u"File Not"), Qt::CaseSensitive);
}

}  // namespace guest
