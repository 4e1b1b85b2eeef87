#include "guest/guest_files.h"

#include <QMultiHash>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/parallel.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/memory.h"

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

// How many threads for `count` items of which each thread should get at least
// `perThread`, at most `threads` (0: one per core).
qsizetype threadsFor(qsizetype count, qsizetype perThread, int threads = 0) {
  const qsizetype limit = threads > 0 ? qsizetype(threads) : cores();
  return std::clamp<qsizetype>(std::min(limit, count / perThread), 1, 16);
}

// An accepted line of a guest file: its bytes, and, when they are not plain ASCII without
// "%" (bytes that are their own text), its text as acceptedGuestFileLines gives it.
struct AcceptedLine {
  const char* bytes = nullptr;
  qsizetype size = 0;
  QString text;  // null for a plain line
  bool plain() const { return text.isNull(); }
};

// Whether bytes [p, p + n) make an accepted line; `plain` tells whether they are their
// own text.
bool accepted(const char* p, qsizetype n, bool& plain) {
  if (n < MinimumLineLength) return false;
  unsigned char any = 0;
  bool percent = false;
  for (qsizetype k = 0; k < n; ++k) {
    const char c = p[k];
    if (c == '<' || c == '>') return false;
    percent = percent || c == '%';
    any |= static_cast<unsigned char>(c);
  }
  plain = !percent && any < 0x80;
  return true;
}

// The text of an accepted line's bytes: ANSI converted, "%20" as one blank.
QString acceptedText(const char* p, qsizetype n) {
  const std::array<char16_t, 256>& units = ansiUnits();
  QString line(n, Qt::Uninitialized);
  auto* d = reinterpret_cast<char16_t*>(line.data());
  qsizetype w = 0;
  for (qsizetype k = 0; k < n;) {
    if (p[k] == '%' && k + 3 <= n && p[k + 1] == '2' && p[k + 2] == '0') {
      d[w++] = u' ';  // "%20", replaced left to right like QString::replace
      k += 3;
    } else {
      d[w++] = units[static_cast<unsigned char>(p[k++])];
    }
  }
  if (w != n) line.truncate(w);
  return line;
}

// Calls take(p, n) for each line of bytes [begin, end) of `data` (of `size` bytes), without
// its line end; `begin` is where a line starts and `end` is where one starts or the end of
// the data.
template <class Take>
void forEachLine(const char* data, qsizetype begin, qsizetype end, qsizetype size,
                 const Take& take) {
  qsizetype lineBegin = begin;
  for (qsizetype i = begin; i < end; ++i) {
    // To the next line end: a guest line runs to hundreds of bytes, found by memchr.
    const auto* lf = static_cast<const char*>(std::memchr(data + i, '\n', std::size_t(end - i)));
    const qsizetype next = lf ? qsizetype(lf - data) : end;
    const auto* cr = static_cast<const char*>(std::memchr(data + i, '\r', std::size_t(next - i)));
    i = cr ? qsizetype(cr - data) : next;
    if (i >= end) break;
    const char c = data[i];
    take(data + lineBegin, i - lineBegin);
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
    lineBegin = i + 1;
  }
  if (lineBegin < end) take(data + lineBegin, end - lineBegin);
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

// Removes every later copy of an item from `items` (a random-access sequence), keeping
// the order: the hashes first, on several threads (a file of 100,000 guests holds over a
// hundred megabytes of text), then one pass that keeps each item not kept before,
// comparing items only where the hashes agree.
template <class Items, class Hash, class Same>
void keepFirstCopies(Items& items, const Hash& hashOf, const Same& same) {
  const qsizetype count = qsizetype(items.size());
  std::vector<std::size_t> hashes(static_cast<std::size_t>(count));
  runInParts(count, std::clamp<qsizetype>(count / 5000, 1, cores()),
             [&](qsizetype, qsizetype begin, qsizetype end) {
               for (qsizetype i = begin; i < end; ++i) hashes[std::size_t(i)] = hashOf(items[i]);
             });
  QMultiHash<std::size_t, qsizetype> kept;  // hash -> position of a kept item
  kept.reserve(count);
  qsizetype next = 0;  // items before this position are kept and stay where they are
  for (qsizetype i = 0; i < count; ++i) {
    const std::size_t hash = hashes[std::size_t(i)];
    bool repeated = false;
    for (auto it = kept.constFind(hash); it != kept.cend() && it.key() == hash && !repeated; ++it)
      repeated = same(items[it.value()], items[i]);
    if (repeated) continue;
    if (next != i) items[next] = std::move(items[i]);
    kept.insert(hash, next);
    ++next;
  }
  items.resize(next);
}

// Where the slices of file bytes begin that the threads cut into lines: line starts, about
// a megabyte or more apart, at most `threads` slices (0: one per core); the last entry is
// the end of the data.
std::vector<qsizetype> lineSlices(const QByteArray& fileBytes, int threads) {
  const char* data = fileBytes.constData();
  const qsizetype size = fileBytes.size();
  const qsizetype parts = threadsFor(size, qsizetype(1) << 20, threads);
  std::vector<qsizetype> bounds(std::size_t(parts) + 1, size);
  bounds[0] = 0;
  for (qsizetype t = 1; t < parts; ++t)
    bounds[std::size_t(t)] =
        std::max(bounds[std::size_t(t - 1)], nextLineStart(data, t * (size / parts), size));
  return bounds;
}

// A piece of a wire field ("-"-separated) as its code, as WireCodesToText reads it; -1
// when it gives no character. One to three plain digits are read directly (by far the
// usual piece); everything else goes through LeadingNumber like the plain decoder.
template <class Char>
int wirePieceCode(const Char* p, qsizetype n) {
  if (n >= 1 && n <= 3) {
    int value = 0;
    qsizetype k = 0;
    for (; k < n && p[k] >= '0' && p[k] <= '9'; ++k) value = value * 10 + (p[k] - '0');
    if (k == n) return value <= 255 ? value : -1;
  }
  double code = 0;
  if constexpr (std::is_same_v<Char, char>)
    code = std::nearbyint(LeadingNumber(QString::fromLatin1(p, n)));
  else
    code = std::nearbyint(LeadingNumber(QStringView(reinterpret_cast<const QChar*>(p), n)));
  if (code < 0 || code > 255) return -1;
  return static_cast<unsigned char>(code);
}

int digitValue(char16_t c) {
  return c >= u'0' && c <= u'9' ? c - u'0' : 0;
}

}  // namespace

QStringList acceptedGuestFileLines(const QByteArray& fileBytes) {
  return acceptedGuestFileLines(fileBytes, 0);
}

QStringList acceptedGuestFileLines(const QByteArray& fileBytes, int threads) {
  // Files of 100,000 guests run to tens of megabytes: the lines are cut and converted
  // straight from the bytes (every ANSI byte is one UTF-16 unit, and line ends, "<", ">"
  // and "%20" are plain ASCII, so this equals converting the whole text first), on
  // several threads for slices that begin at line starts.
  const char* data = fileBytes.constData();
  const qsizetype size = fileBytes.size();
  const std::vector<qsizetype> bounds = lineSlices(fileBytes, threads);
  const qsizetype parts = qsizetype(bounds.size()) - 1;
  std::vector<QStringList> found(static_cast<std::size_t>(parts));
  runInParts(parts, parts, [&](qsizetype t, qsizetype, qsizetype) {
    QStringList& out = found[std::size_t(t)];
    forEachLine(data, bounds[std::size_t(t)], bounds[std::size_t(t) + 1], size,
                [&](const char* p, qsizetype n) {
                  bool plain = false;
                  if (accepted(p, n, plain))
                    out.append(plain ? QString::fromLatin1(p, n) : acceptedText(p, n));
                });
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
  keepFirstCopies(
      lines, [](const QString& line) { return std::size_t(qHash(line)); },
      std::equal_to<QString>());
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
namespace {

// The list line of a wire line of `size` units at `wire`: UTF-16 units, or bytes of plain
// ASCII (which are their own units).
template <class Char>
QString listLineFromWire(const Char* wire, qsizetype size, QStringView loginId) {
  const std::array<char16_t, 256>& units = ansiUnits();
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
      while (sep + 3 <= size && !(wire[sep] == '-' && wire[sep + 1] == '-' && wire[sep + 2] == '-'))
        ++sep;
      if (sep + 3 > size) sep = -1;
      const qsizetype end = sep < 0 ? size : sep;
      // WireCodesToText: "-"-separated pieces; an empty part has none.
      if (end > pos) {
        qsizetype piece = pos;
        for (qsizetype i = pos; i <= end; ++i) {
          if (i < end && wire[i] != '-') continue;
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

}  // namespace

QString guestListLineFromWire(QStringView wireLine, QStringView loginId) {
  return listLineFromWire(reinterpret_cast<const char16_t*>(wireLine.data()), wireLine.size(),
                          loginId);
}

QStringList guestListLinesFromWire(const QStringList& rawLines, const QString& loginId,
                                   int threads) {
  const qsizetype count = rawLines.size();
  std::vector<QString> decoded(static_cast<std::size_t>(count));
  std::vector<char> skipped(static_cast<std::size_t>(count), 0);
  runInParts(count, threadsFor(count, 2000, threads),
             [&](qsizetype, qsizetype begin, qsizetype end) {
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

namespace guest {

namespace {

// A hash of an accepted line's text, the same for a plain line as for a converted one of
// the same text: a text of ASCII units is hashed as its bytes; any other text cannot equal
// a plain line and is hashed as it is.
std::size_t textHash(const AcceptedLine& line) {
  if (line.plain()) return qHashBits(line.bytes, std::size_t(line.size));
  const QString& text = line.text;
  QByteArray ascii(text.size(), Qt::Uninitialized);
  for (qsizetype k = 0; k < text.size(); ++k) {
    const char16_t unit = text[k].unicode();
    if (unit >= 0x80) return qHash(text);
    ascii[k] = char(unit);
  }
  return qHashBits(ascii.constData(), std::size_t(ascii.size()));
}

bool sameText(const AcceptedLine& a, const AcceptedLine& b) {
  if (a.plain() && b.plain())
    return a.size == b.size && std::memcmp(a.bytes, b.bytes, std::size_t(a.size)) == 0;
  if (!a.plain() && !b.plain()) return a.text == b.text;
  const AcceptedLine& bytes = a.plain() ? a : b;
  const QString& text = a.plain() ? b.text : a.text;
  if (text.size() != bytes.size) return false;
  for (qsizetype k = 0; k < bytes.size; ++k)
    if (text[k].unicode() != static_cast<unsigned char>(bytes.bytes[k])) return false;
  return true;
}

}  // namespace

namespace {

// The decoded lines of a file's bytes, in file order, handed to sinks: the work is cut into
// `parts` runs of consecutive lines, run t fills sinks[t] through add(sink, line).
// The same as decoding removeRepeatedLines(acceptedGuestFileLines(...)) with
// guestListLinesFromWire, without making every raw line a string first: a wire line is
// plain ASCII as a rule, and its bytes are decoded where they lie in the file.
template <class Sink, class Add>
std::vector<Sink> decodeFile(const QByteArray& fileBytes, bool removeRepeated,
                             const QString& loginId, int threads, const Add& add) {
  const char* data = fileBytes.constData();
  const qsizetype size = fileBytes.size();
  const std::vector<qsizetype> bounds = lineSlices(fileBytes, threads);
  const qsizetype slices = qsizetype(bounds.size()) - 1;
  std::vector<std::vector<AcceptedLine>> found(static_cast<std::size_t>(slices));
  runInParts(slices, slices, [&](qsizetype t, qsizetype, qsizetype) {
    std::vector<AcceptedLine>& out = found[std::size_t(t)];
    forEachLine(data, bounds[std::size_t(t)], bounds[std::size_t(t) + 1], size,
                [&](const char* p, qsizetype n) {
                  bool plain = false;
                  if (!accepted(p, n, plain)) return;
                  out.push_back({p, n, plain ? QString() : acceptedText(p, n)});
                });
  });
  std::vector<AcceptedLine> lines;
  {
    std::size_t total = 0;
    for (const auto& part : found) total += part.size();
    lines.reserve(total);
    for (auto& part : found)
      for (AcceptedLine& line : part) lines.push_back(std::move(line));
  }
  if (removeRepeated) keepFirstCopies(lines, textHash, sameText);

  const qsizetype count = qsizetype(lines.size());
  const qsizetype parts = threadsFor(count, 2000, threads);
  std::vector<Sink> sinks(static_cast<std::size_t>(parts));
  runInParts(count, parts, [&](qsizetype t, qsizetype begin, qsizetype end) {
    Sink& sink = sinks[std::size_t(t)];
    for (qsizetype i = begin; i < end; ++i) {
      const AcceptedLine& line = lines[std::size_t(i)];
      if (line.plain()) {
        if (std::string_view(line.bytes, std::size_t(line.size)).find("File Not") ==
            std::string_view::npos)
          add(sink, listLineFromWire(line.bytes, line.size, loginId));
      } else if (!isFileNotFoundLine(line.text)) {
        add(sink, guestListLineFromWire(line.text, loginId));
      }
    }
  });
  return sinks;
}

}  // namespace

QStringList guestListLinesOfFile(const QByteArray& fileBytes, bool removeRepeated,
                                 const QString& loginId, int threads) {
  std::vector<QStringList> parts = decodeFile<QStringList>(
      fileBytes, removeRepeated, loginId, threads,
      [](QStringList& out, QString&& line) { out.append(std::move(line)); });
  QStringList out;
  for (QStringList& part : parts) out.append(std::move(part));
  return out;
}

namespace {

// The search list of one file's bytes, its work on at most `threads` threads (0: all
// cores): each thread puts its lines straight into a list of its own, and the lists are
// joined in order, so no decoded line is kept as a string.
GuestList fileList(const QByteArray& fileBytes, bool removeRepeated, const QString& loginId,
                   int threads) {
  std::vector<GuestList> parts =
      decodeFile<GuestList>(fileBytes, removeRepeated, loginId, threads,
                            [](GuestList& part, QString&& line) { part.append(line); });
  GuestList list;
  for (GuestList& part : parts) list.append(std::move(part));
  return list;
}

// Files up to this size are decoded side by side, up to one per core, sharing the cores;
// a larger file has all cores to itself, so that the lists of several such files are not
// held at once besides the whole list.
constexpr qsizetype SmallFileBytes = qsizetype(256) << 20;

}  // namespace

std::vector<bool> appendGuestFiles(GuestList& list, const QStringList& systemPaths,
                                   bool removeRepeated, const QString& loginId) {
  // The files are mapped, not copied, and the list makes room for all of them first (a
  // wire line of about 600 bytes gives about 200 bytes of each form of its list line; room
  // not used costs no memory), so it is not copied as it grows.
  platform::mapLargeBlocks();
  std::vector<std::optional<platform::MappedFile>> files;
  qint64 bytes = 0;
  for (const QString& path : systemPaths) {
    files.push_back(platform::MappedFile::open(path));
    if (files.back()) bytes += files.back()->bytes().size();
  }
  list.reserve(list.size() + qsizetype(bytes / 500), std::size_t(bytes / 3));
  std::vector<bool> read(files.size(), false);
  auto small = [&](std::size_t i) {
    return files[i] && files[i]->bytes().size() <= SmallFileBytes;
  };
  for (std::size_t i = 0; i < files.size();) {
    if (!files[i]) {
      ++i;
      continue;
    }
    read[i] = true;
    if (!small(i)) {
      list.append(fileList(files[i]->bytes(), removeRepeated, loginId, 0));
      files[i].reset();
      ++i;
      continue;
    }
    // A run of small files (and missing ones), up to one per core.
    std::vector<std::size_t> run;
    std::size_t next = i;
    for (; next < files.size() && qsizetype(run.size()) < cores() && (!files[next] || small(next));
         ++next)
      if (files[next]) run.push_back(next);
    std::vector<GuestList> lists(run.size());
    runInParts(qsizetype(run.size()), qsizetype(run.size()),
               [&](qsizetype t, qsizetype, qsizetype) {
                 lists[std::size_t(t)] =
                     fileList(files[run[std::size_t(t)]]->bytes(), removeRepeated, loginId,
                              int(std::max<qsizetype>(1, cores() / qsizetype(run.size()))));
               });
    for (std::size_t k = 0; k < run.size(); ++k) {
      list.append(std::move(lists[k]));
      read[run[k]] = true;
      files[run[k]].reset();
    }
    i = next;
  }
  return read;
}

}  // namespace guest
