// The INI layer on any file: the fuzz bytes are the file, and the reads and writes of
// GetINISetting/SaveINISetting must keep the rules of platform/ini.h.
//
// - A read gives what a plain reader of the documented format finds (first section and
//   first key win, names case-blind, blanks and one pair of quotes around the value off),
//   at most 1023 characters and no NUL; a missing key gives the default.
// - A written value reads back as the format stores it: cut at its first line break or
//   NUL, blanks and a pair of quotes off. A value without any of these reads back as it is.
// - A write changes one stretch of the file that holds no line end, leaves every other key
//   as it read before, leaves no temporary file behind, and writing it again changes
//   nothing.

#include <QDir>
#include <QFile>
#include <QVariant>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace {

using fuzz::byteLines;
using fuzz::isBlank;
using fuzz::trimmed;

const QString kFile = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\fuzz.ini");
const QVariant kDefault(42);
const QString kDefaultText = QStringLiteral("42");
constexpr qsizetype kMaxRead = 1023;
constexpr int kMaxLookups = 8;

QString gFolder;  // the native folder of kFile

QByteArray withoutQuotes(const QByteArray& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

QString readText(const QByteArray& stored) {
  QString text = platform::fromAnsi(stored);
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  if (nul >= 0) text.truncate(nul);
  return text.left(kMaxRead);
}

// One key line of the file, read plainly.
struct Entry {
  QString section;
  QString key;
  QByteArray value;  // blanks and quotes already off
};

std::vector<Entry> plainEntries(const QByteArray& content) {
  std::vector<Entry> entries;
  std::optional<QString> section;  // none before the first header
  for (const QByteArray& line : byteLines(content)) {
    const QByteArray t = trimmed(line);
    if (t.isEmpty() || t.front() == ';') continue;
    if (t.front() == '[') {
      const qsizetype open = line.indexOf('[');
      const qsizetype close = line.lastIndexOf(']');
      if (close > open) section = platform::fromAnsi(trimmed(line.mid(open + 1, close - open - 1)));
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || !section) continue;
    entries.push_back({*section, platform::fromAnsi(trimmed(line.left(equals))),
                       withoutQuotes(trimmed(line.mid(equals + 1)))});
  }
  return entries;
}

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Names the layer takes: not empty, no line break or NUL (keys from a file hold no "=").
bool usable(const QString& name) {
  return !name.isEmpty() && !name.contains(u'\0');
}

QString plainRead(const std::vector<Entry>& entries, const QString& section, const QString& key) {
  for (const Entry& e : entries)
    if (sameName(e.section, section) && sameName(e.key, key)) return readText(e.value);
  return kDefaultText;
}

// What a read gives after the value was written.
QString readAfterWrite(const QString& value) {
  qsizetype n = 0;
  while (n < value.size() && value[n] != u'\r' && value[n] != u'\n' && value[n] != u'\0') ++n;
  return readText(withoutQuotes(trimmed(platform::toAnsi(value.left(n)))));
}

// A value that must come back exactly as it was written.
bool readsBackAsItIs(const QString& value) {
  if (value.size() > kMaxRead || value.isEmpty()) return value.isEmpty();
  for (QChar c : value)
    if (c == u'\r' || c == u'\n' || c == u'\0' || platform::ansiCode(c) < 0) return false;
  const QChar first = value.front(), last = value.back();
  if (first == u' ' || first == u'\t' || last == u' ' || last == u'\t') return false;
  return !(value.size() >= 2 && (first == u'"' || first == u'\'') && last == first);
}

QByteArray fileBytes() {
  QFile f(platform::mapPath(kFile));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The bytes a write removed: what lies between the longest common start and end.
QByteArray removedStretch(const QByteArray& before, const QByteArray& after) {
  qsizetype head = 0;
  const qsizetype shorter = std::min(before.size(), after.size());
  while (head < shorter && before[head] == after[head]) ++head;
  qsizetype tail = 0;
  while (tail < shorter - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  return before.mid(head, before.size() - head - tail);
}

struct Lookup {
  QString section;
  QString key;
  QString value;  // as read before the write
};

void checkWrite(const QString& section, const QString& key, const QString& value,
                std::vector<Lookup>& others) {
  const QByteArray before = fileBytes();
  iniDateien::SaveINISetting(kFile, section, key, value);
  const QByteArray after = fileBytes();

  const QString read = iniDateien::GetINISetting(kFile, section, key, kDefault);
  FUZZ_CHECK(read == readAfterWrite(value), "a written value reads back as stored");
  if (readsBackAsItIs(value)) FUZZ_CHECK(read == value, "a plain value round-trips exactly");
  FUZZ_CHECK(!removedStretch(before, after).contains('\r') &&
                 !removedStretch(before, after).contains('\n'),
             "a write removes no line end");
  FUZZ_CHECK(QDir(gFolder).entryList(QDir::Files | QDir::Hidden).size() == 1,
             "no temporary file stays behind");
  for (Lookup& o : others) {
    if (sameName(o.section, section) && sameName(o.key, key)) {
      o.value = read;
      continue;
    }
    // Read from the bytes already at hand: the disk read is checked above.
    const auto stored = platform::ini::findValue(after, o.section, o.key);
    FUZZ_CHECK((stored ? platform::ini::readResult(*stored) : kDefaultText) == o.value,
               "a write leaves the other keys as they were");
  }

  iniDateien::SaveINISetting(kFile, section, key, value);
  FUZZ_CHECK(fileBytes() == after, "writing the same value again changes nothing");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useTemporaryRoot("ini");
  platform::makeFolder(QStringLiteral("c:\\ProgramData\\Qor\\quendal\\"));
  gFolder = platform::mapPath(QStringLiteral("c:\\ProgramData\\Qor\\quendal"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray content = fuzz::bytesOf(data, size);
  fuzz::writeInput(platform::mapPath(kFile), content);

  // Reads of the keys the file holds, and of [start] Server, held or not.
  const std::vector<Entry> entries = plainEntries(content);
  std::vector<Lookup> lookups;
  for (const Entry& e : entries) {
    if (lookups.size() >= kMaxLookups) break;
    if (!usable(e.section) || !usable(e.key)) continue;
    lookups.push_back({e.section, e.key, plainRead(entries, e.section, e.key)});
  }
  lookups.push_back({QStringLiteral("start"), QStringLiteral("Server"),
                     plainRead(entries, QStringLiteral("start"), QStringLiteral("Server"))});
  for (const Lookup& l : lookups) {
    const QString read = iniDateien::GetINISetting(kFile, l.section, l.key, kDefault);
    FUZZ_CHECK(read == l.value, "a read gives the first matching key's value");
    FUZZ_CHECK(read.size() <= kMaxRead && !read.contains(u'\0'),
               "a read gives at most 1023 characters and no NUL");
  }

  // Writes: over a key of the file (with the whole file as the value), a new key in a
  // section of the file, a new section.
  const Lookup some = lookups[size % lookups.size()];
  checkWrite(some.section, some.key, platform::fromAnsi(content), lookups);
  checkWrite(some.section, QStringLiteral("FuzzNeu"), QStringLiteral("Wert 1"), lookups);
  const QList<QByteArray> lines = byteLines(content);
  checkWrite(QStringLiteral("FuzzSektion"), QStringLiteral("Wert"),
             lines.isEmpty() ? QString() : platform::fromAnsi(lines.back()), lookups);
  return 0;
}
