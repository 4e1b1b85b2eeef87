// The registry store on any file: the fuzz bytes are the store file of HKEY_CURRENT_USER,
// and the reads and writes of ReadRegValue/RegKeyExists/SaveRegString/SaveRegDWord must keep
// the rules of platform/registry.h.
//
// - A read gives what a plain reader of the documented format finds: the first value of
//   that name (case-blind) in a section of that key (path case-blind, separators as they
//   come), a quoted text with its escapes undone or "dword:" and up to eight hex digits;
//   anything else is no value.
// - A written value reads back as the store keeps it (a text up to its first NUL, through
//   the code page), its key exists, and every other value reads as before.
// - A write leaves no temporary file behind, and writing it again changes nothing.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <cstdlib>
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace {

using fuzz::byteLines;
using fuzz::isBlank;
using fuzz::trimmed;

constexpr Registry::Root kRoot = Registry::Root::HKEY_CURRENT_USER;
const QString kRootName = QStringLiteral("HKEY_CURRENT_USER");
constexpr int kMaxLookups = 8;

// A quoted text starting at `pos`: its bytes with "\x" read as x ("\r", "\n" as the line
// ends), and `pos` just after its closing quote; nullopt without one.
std::optional<QByteArray> unquote(const QByteArray& line, qsizetype& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  QByteArray out;
  for (qsizetype i = pos + 1; i < line.size(); ++i) {
    if (line[i] == '"') {
      pos = i + 1;
      return out;
    }
    if (line[i] == '\\' && i + 1 < line.size()) {
      ++i;
      out += line[i] == 'r' ? '\r' : line[i] == 'n' ? '\n' : line[i];
    } else {
      out += line[i];
    }
  }
  return std::nullopt;
}

std::optional<QVariant> plainData(const QByteArray& data) {
  const QByteArray d = trimmed(data);
  if (d.startsWith('"')) {
    qsizetype pos = 0;
    const auto text = unquote(d, pos);
    if (!text || pos != d.size()) return std::nullopt;
    return QVariant(platform::fromAnsi(*text));
  }
  if (d.size() < 7 || d.size() > 14 || d.left(6).toLower() != "dword:") return std::nullopt;
  quint32 number = 0;
  for (char c : d.mid(6)) {
    const int digit = QByteArray("0123456789abcdef").indexOf(char(QChar::toLower(uint(uchar(c)))));
    if (digit < 0) return std::nullopt;
    number = number * 16 + quint32(digit);
  }
  return QVariant::fromValue<quint32>(number);
}

// The key path below the root that a section name stands for, or nullopt for another root.
std::optional<QString> pathBelowRoot(const QString& section) {
  const QString normal = section.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
  if (normal.compare(kRootName, Qt::CaseInsensitive) == 0) return QString();
  if (normal.size() > kRootName.size() && normal.at(kRootName.size()) == u'\\' &&
      normal.left(kRootName.size()).compare(kRootName, Qt::CaseInsensitive) == 0)
    return normal.mid(kRootName.size() + 1);
  return std::nullopt;
}

// One value line of the file, read plainly.
struct Entry {
  std::optional<QString> key;  // the key path below the root; none for another root
  QString name;
  QByteArray data;
};

std::vector<Entry> plainEntries(const QByteArray& content) {
  std::vector<Entry> entries;
  std::optional<QString> key;
  bool inSection = false;
  for (const QByteArray& line : byteLines(content)) {
    const QByteArray t = trimmed(line);
    if (t.isEmpty()) continue;
    if (t.front() == '[') {
      const qsizetype open = line.indexOf('[');
      const qsizetype close = line.lastIndexOf(']');
      if (close > open) {
        key = pathBelowRoot(platform::fromAnsi(line.mid(open + 1, close - open - 1)));
        inSection = true;
      }
      continue;
    }
    qsizetype pos = 0;
    while (isBlank(line[pos])) ++pos;
    QString name;
    if (line[pos] == '@') {
      ++pos;
    } else {
      const auto quoted = unquote(line, pos);
      if (!quoted) continue;
      name = platform::fromAnsi(*quoted);
    }
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') continue;
    if (inSection) entries.push_back({key, name, line.mid(pos + 1)});
  }
  return entries;
}

bool usable(const QString& text) {
  return !text.contains(u'\0');
}

std::optional<QVariant> plainRead(const std::vector<Entry>& entries, const QString& key,
                                  const QString& name) {
  for (const Entry& e : entries)
    if (e.key && e.key->compare(key, Qt::CaseInsensitive) == 0 &&
        e.name.compare(name, Qt::CaseInsensitive) == 0)
      return plainData(e.data);
  return std::nullopt;
}

QString storeFile() {
  return Registry::storeFile(kRoot);
}

QByteArray fileBytes() {
  QFile f(storeFile());
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

struct Lookup {
  QString key;
  QString name;
  std::optional<QVariant> value;  // as read before the write
};

// What the store keeps of a text: up to its first NUL, through the code page.
QString storedText(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return platform::fromAnsi(platform::toAnsi(nul < 0 ? text : text.left(nul)));
}

void checkWrite(const QString& key, const QString& name, const QVariant& data,
                std::vector<Lookup>& others) {
  if (data.typeId() == QMetaType::QString)
    Registry::SaveRegString(kRoot, key, name, data.toString());
  else
    Registry::SaveRegDWord(kRoot, key, name, data.toUInt());
  const QByteArray after = fileBytes();

  const QVariant expected =
      data.typeId() == QMetaType::QString ? QVariant(storedText(data.toString())) : data;
  FUZZ_CHECK(Registry::ReadRegValue(kRoot, key, name) == expected,
             "a written value reads back as stored");
  FUZZ_CHECK(Registry::RegKeyExists(kRoot, key), "a written value's key exists");
  FUZZ_CHECK(
      QDir(QFileInfo(storeFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size() == 1,
      "no temporary file stays behind");
  for (Lookup& o : others) {
    if (o.key.compare(key, Qt::CaseInsensitive) == 0 &&
        o.name.compare(name, Qt::CaseInsensitive) == 0) {
      o.value = expected;
      continue;
    }
    FUZZ_CHECK(platform::registry::findValue(after, kRootName, o.key, o.name) == o.value,
               "a write leaves the other values as they were");
  }

  if (data.typeId() == QMetaType::QString)
    Registry::SaveRegString(kRoot, key, name, data.toString());
  else
    Registry::SaveRegDWord(kRoot, key, name, data.toUInt());
  FUZZ_CHECK(fileBytes() == after, "writing the same value again changes nothing");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useTemporaryRoot("registry");
  QDir().mkpath(QFileInfo(storeFile()).absolutePath());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray content = fuzz::bytesOf(data, size);
  fuzz::writeInput(storeFile(), content);

  // Reads of the values the file holds below the root, and of one it may not hold.
  const std::vector<Entry> entries = plainEntries(content);
  std::vector<Lookup> lookups;
  for (const Entry& e : entries) {
    if (lookups.size() >= kMaxLookups) break;
    if (!e.key || !usable(*e.key) || !usable(e.name)) continue;
    lookups.push_back({*e.key, e.name, plainRead(entries, *e.key, e.name)});
  }
  const QString explorer =
      QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
  lookups.push_back({explorer, QStringLiteral("EnableBalloonTips"),
                     plainRead(entries, explorer, QStringLiteral("EnableBalloonTips"))});
  for (const Lookup& l : lookups) {
    FUZZ_CHECK(Registry::ReadRegValue(kRoot, l.key, l.name) == l.value,
               "a read gives the first matching value");
    if (l.value) FUZZ_CHECK(Registry::RegKeyExists(kRoot, l.key), "a value's key exists");
  }

  // Writes: the whole file as a text over a value of the file, a number beside it, a text
  // into a new key.
  const Lookup some = lookups[size % lookups.size()];
  checkWrite(some.key, some.name, QVariant(platform::fromAnsi(content)), lookups);
  checkWrite(some.key, QStringLiteral("FuzzNeu"), QVariant::fromValue<quint32>(quint32(size)),
             lookups);
  checkWrite(QStringLiteral("Software\\Fuzz\\Neu"), QString(), QVariant(QStringLiteral("Wert")),
             lookups);
  return 0;
}
