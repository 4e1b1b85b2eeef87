/*
 * Keeps registry keys and values in one text file per root, in the style of REGEDIT4 export files.
 * A read loads the file, walks its lines to the wanted section and value and decodes the data; a
 * write builds a new text with that one value replaced or added and stores it whole. The functions
 * in platform::registry work only on the bytes passed in, while those in Registry add the folder
 * check and the file access. Both reading and writing bring names into the same normal form and
 * compare them without regard to case, so what was written is found again. Nothing is cached
 * between calls.
 */
#include "platform/registry.h"

#include <QFileInfo>
#include <QList>
#include <algorithm>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/owned_folders.h"
#include "platform/paths.h"
#include "platform/text_lines.h"

namespace platform::registry {

namespace {

using platform::isBlank;
using platform::trimBlanks;

QStringView upToNul(QStringView text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? text : text.first(nul);
}

// Text as the store holds it: up to the first NUL, through the code page.
QString normalText(QStringView text) {
  // The same conversion a name goes through when written and read back, so a lookup compares with
  // what the file can really hold.
  return fromAnsi(toAnsi(upToNul(text)));
}

// Line ends must be escaped because the store is parsed line by line; a raw one would cut the
// value in two. The text a"b\c is written as "a\"b\\c".
QByteArray quoted(QStringView text) {
  QByteArray out("\"");
  for (char c : toAnsi(upToNul(text))) {
    switch (c) {
      case '\\':
        out.append("\\\\");
        break;
      case '"':
        out.append("\\\"");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\n':
        out.append("\\n");
        break;
      default:
        out.append(c);
    }
  }
  out.append('"');
  return out;
}

// Reads a quoted text that starts at `pos` (on its opening quote); on success `pos` is
// just after the closing quote.
std::optional<QByteArray> unquote(QByteArrayView line, qsizetype& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  QByteArray out;
  for (qsizetype i = pos + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      pos = i + 1;
      return out;
    }
    // An escaped quote does not close the text, so "ab\" counts as unclosed and gives nullopt,
    // with `pos` unchanged.
    if (c == '\\' && i + 1 < line.size()) {
      const char e = line[++i];
      out.append(e == 'r' ? '\r' : e == 'n' ? '\n' : e);
    } else {
      out.append(c);
    }
  }
  return std::nullopt;  // no closing quote
}

using Line = platform::TextLine;
constexpr auto splitLines = platform::splitTextLines;

// Other covers blank lines, the heading and whatever cannot be parsed; such lines do not end a
// section.
enum class Kind { Other, Key, Value };

struct Parsed {
  Kind kind = Kind::Other;
  QString name;           // key: the full path "ROOT\...", value: the value name
  qsizetype equals = -1;  // value: offset of "=" within the line
};

Parsed parseLine(QByteArrayView line) {
  Parsed p;
  qsizetype first = 0;
  while (first < line.size() && isBlank(line[first])) ++first;
  if (first == line.size()) return p;
  if (line[first] == '[') {
    // The last bracket closes the name, because key names are written unescaped and may hold "]"
    // themselves: [HKEY_CURRENT_USER\a]b] names the key a]b.
    const qsizetype close = line.lastIndexOf(']');
    if (close > first) {
      p.kind = Kind::Key;
      p.name = fromAnsi(line.sliced(first + 1, close - first - 1));
    }
    return p;
  }
  qsizetype pos = first;
  // "@" stands for the key's default value; its name stays empty, so a lookup with an empty value
  // name finds it.
  if (line[first] == '@') {
    ++pos;
  } else {
    const auto name = unquote(line, pos);
    if (!name) return p;
    p.name = fromAnsi(*name);
  }
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  // A fresh result, since p may already carry a name that a line of kind Other should not have.
  if (pos >= line.size() || line[pos] != '=') return Parsed{};
  p.kind = Kind::Value;
  p.equals = pos;
  return p;
}

std::optional<QVariant> parseData(QByteArrayView data) {
  data = trimBlanks(data);
  if (data.startsWith('"')) {
    qsizetype pos = 0;
    const auto text = unquote(data, pos);
    // The data was trimmed, so the closing quote must be its last byte; "a" followed by anything
    // else is rejected.
    if (!text || pos != data.size()) return std::nullopt;
    return QVariant(fromAnsi(*text));
  }
  static constexpr QByteArrayView dword("dword:");
  // Allows one to eight digits after the six characters of the prefix, so 7 to 14 in all:
  // "dword:0000000a" has 14 and gives 10.
  if (data.size() <= dword.size() || data.size() > dword.size() + 8 ||
      QString::fromLatin1(data.first(dword.size()))
              .compare(QLatin1String(dword.data(), dword.size()), Qt::CaseInsensitive) != 0)
    return std::nullopt;
  // Hex digits only: the number reader would also take a sign, blanks or "0x".
  const QByteArrayView digits = data.sliced(dword.size());
  const auto hexDigit = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  if (!std::all_of(digits.begin(), digits.end(), hexDigit)) return std::nullopt;
  // Eight hex digits at most fit into 32 bits, so after the checks above the conversion cannot
  // fail.
  return QVariant::fromValue<quint32>(digits.toByteArray().toUInt(nullptr, 16));
}

// The key path of a section name "ROOT\path" when ROOT is the wanted root.
std::optional<QString> pathBelow(const QString& sectionName, QStringView rootName) {
  const QString normal = normalKeyPath(sectionName);
  if (normal.compare(rootName, Qt::CaseInsensitive) == 0) return QString();
  if (normal.size() > rootName.size() && normal.at(rootName.size()) == u'\\' &&
      QStringView(normal).first(rootName.size()).compare(rootName, Qt::CaseInsensitive) == 0)
    return normal.mid(rootName.size() + 1);
  return std::nullopt;
}

// Key paths go between the brackets unescaped, so a line end would break the section line, and a
// NUL would silently shorten the path to another key. Value names need no such test: quoted()
// escapes or cuts them.
bool usablePath(QStringView keyPath) {
  for (QChar c : keyPath)
    if (c == u'\0' || c == u'\r' || c == u'\n') return false;
  return true;
}

// Line indexes, -1 when not found. A key line without a value line means the value can be added to
// that section.
struct Location {
  qsizetype valueLine = -1;
  qsizetype keyLine = -1;
};

// A key may have several sections: the first is remembered as the place for additions, but the
// search goes on through the others, and the first matching value wins.
Location locate(QByteArrayView content, const QList<Line>& lines, QStringView rootName,
                const QString& path, const QString& valueName) {
  Location loc;
  bool inKey = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const Parsed p = parseLine(content.sliced(lines[i].begin, lines[i].end - lines[i].begin));
    if (p.kind == Kind::Key) {
      const auto below = pathBelow(p.name, rootName);
      inKey = below && below->compare(path, Qt::CaseInsensitive) == 0;
      if (inKey && loc.keyLine < 0) loc.keyLine = i;
    } else if (p.kind == Kind::Value && inKey &&
               p.name.compare(valueName, Qt::CaseInsensitive) == 0) {
      loc.valueLine = i;
      return loc;
    }
  }
  return loc;
}

// Added lines take the ending of the first terminated line, so a file with plain LF stays that
// way; CR LF is used when there is none to copy.
QByteArray lineEndOf(QByteArrayView content, const QList<Line>& lines) {
  for (const Line& l : lines)
    if (l.next > l.end) return content.sliced(l.end, l.next - l.end).toByteArray();
  return QByteArrayLiteral("\r\n");
}

}  // namespace

QString normalKeyPath(QStringView keyPath) {
  return keyPath.toString().split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

// The variant's type picks the form: a QString is quoted, anything else is taken as an unsigned
// number, padded to eight digits, so 10 gives dword:0000000a.
QByteArray dataText(const QVariant& data) {
  if (data.typeId() == QMetaType::QString) return quoted(data.toString());
  return "dword:" + QByteArray::number(data.toUInt(), 16).rightJustified(8, '0');
}

// Handles three cases in turn: the value exists and its data is replaced, its key exists and a
// line is added there, or a new section goes to the end. An unusable path returns the content
// unchanged, which save() takes as nothing to write.
QByteArray withValue(QByteArrayView content, QStringView rootName, QStringView keyPath,
                     QStringView valueName, const QVariant& data) {
  if (!usablePath(keyPath)) return content.toByteArray();
  const QString path = normalText(normalKeyPath(keyPath));
  const QString name = normalText(valueName);
  const QList<Line> lines = splitLines(content);
  const Location loc = locate(content, lines, rootName, path, name);
  const QByteArray eol = lineEndOf(content, lines);
  const QByteArray dataBytes = dataText(data);

  QByteArray out;
  if (loc.valueLine >= 0) {
    const Line& l = lines[loc.valueLine];
    // The offset is relative to the line, hence the added begin. Only the bytes between "=" and
    // the line end change; the name keeps its spelling and the line its ending.
    const qsizetype equals = parseLine(content.sliced(l.begin, l.end - l.begin)).equals + l.begin;
    out.append(content.first(equals + 1));
    out.append(dataBytes);
    out.append(content.sliced(l.end));
    return out;
  }

  const QByteArray valueLine = (name.isEmpty() ? QByteArray("@") : quoted(name)) + '=' + dataBytes;
  if (loc.keyLine >= 0) {
    qsizetype after = loc.keyLine;
    for (qsizetype i = loc.keyLine + 1; i < lines.size(); ++i) {
      const QByteArrayView line = content.sliced(lines[i].begin, lines[i].end - lines[i].begin);
      if (parseLine(line).kind == Kind::Key) break;
      if (!trimBlanks(line).isEmpty()) after = i;
    }
    const Line& l = lines[after];
    out.append(content.first(l.next));
    // A last line without an ending needs one first, or the new value would be glued to it.
    if (l.next == l.end) out.append(eol);
    out.append(valueLine);
    out.append(eol);
    out.append(content.sliced(l.next));
    return out;
  }

  if (lines.isEmpty()) {
    out.append("REGEDIT4");
    out.append(eol);
  } else {
    out.append(content);
    if (lines.back().next == lines.back().end) out.append(eol);
  }
  // Leaves a blank line before the new section.
  out.append(eol);
  out.append('[');
  out.append(toAnsi(rootName));
  if (!path.isEmpty()) out.append('\\' + toAnsi(path));
  out.append(']');
  out.append(eol);
  out.append(valueLine);
  out.append(eol);
  return out;
}

std::optional<QVariant> findValue(QByteArrayView content, QStringView rootName, QStringView keyPath,
                                  QStringView valueName) {
  if (!usablePath(keyPath)) return std::nullopt;
  const QList<Line> lines = splitLines(content);
  const Location loc =
      locate(content, lines, rootName, normalText(normalKeyPath(keyPath)), normalText(valueName));
  if (loc.valueLine < 0) return std::nullopt;
  const Line& l = lines[loc.valueLine];
  const QByteArrayView line = content.sliced(l.begin, l.end - l.begin);
  // Data that is neither quoted text nor a dword also gives nullopt, so a caller cannot tell it
  // from a missing value.
  return parseData(line.sliced(parseLine(line).equals + 1));
}

bool keyExists(QByteArrayView content, QStringView rootName, QStringView keyPath) {
  if (!usablePath(keyPath)) return false;
  const QString path = normalText(normalKeyPath(keyPath));
  // The root itself exists even when the store is empty.
  if (path.isEmpty()) return true;
  for (const Line& l : splitLines(content)) {
    const Parsed p = parseLine(content.sliced(l.begin, l.end - l.begin));
    if (p.kind != Kind::Key) continue;
    const auto below = pathBelow(p.name, rootName);
    if (!below) continue;
    if (below->compare(path, Qt::CaseInsensitive) == 0) return true;
    // A deeper section proves its parents: [HKEY_CURRENT_USER\a\b] makes the key a exist. The
    // backslash test keeps a section ab from proving a.
    if (below->size() > path.size() && below->at(path.size()) == u'\\' &&
        QStringView(*below).first(path.size()).compare(path, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

}  // namespace platform::registry

namespace Registry {

namespace {

// Whether the store's folder, and every folder on the way to it, is the account's own: a
// store in a folder that is a link, another account's or open to others is neither read nor
// written.
bool storeTrusted() {
  return !platform::refusedFolderOnWay(storeFolder());
}

void save(Root root, const QString& keyPath, const QString& valueName, const QVariant& data) {
  if (!storeTrusted()) return;
  const QString file = storeFile(root);
  QByteArray content;
  if (QFileInfo::exists(file)) {
    auto bytes = platform::readFileBytes(file);
    if (!bytes) return;  // never replace a store that could not be read
    content = std::move(*bytes);
  }
  const QByteArray updated =
      platform::registry::withValue(content, rootName(root), keyPath, valueName, data);
  // Saving a value that is already there leaves the file untouched.
  if (updated == content) return;
  platform::writeFileAtomic(file, updated);
}

// A refused folder and a missing or unreadable file all read as an empty store. save() does not
// use this, because it must tell a missing file from an unreadable one.
QByteArray contentOf(Root root) {
  if (!storeTrusted()) return QByteArray();
  return platform::readFileBytes(storeFile(root)).value_or(QByteArray());
}

}  // namespace

// The name serves both as the file name and as the start of every section written, so changing it
// would cut off existing stores. The return after the switch also covers a value outside the enum.
QString rootName(Root root) {
  switch (root) {
    case Root::HKEY_LOCAL_MACHINE:
      return QStringLiteral("HKEY_LOCAL_MACHINE");
    case Root::HKEY_CURRENT_USER:
      break;
  }
  return QStringLiteral("HKEY_CURRENT_USER");
}

QString storeFolder() {
  return platform::rootFolder() + QStringLiteral("/registry");
}

QString storeFile(Root root) {
  return storeFolder() + QLatin1Char('/') + rootName(root) + QStringLiteral(".reg");
}

// Text that looks like a number is still stored quoted and comes back as a QString.
void SaveRegString(Root root, const QString& keyPath, const QString& valueName,
                   const QString& text) {
  save(root, keyPath, valueName, QVariant(text));
}

void SaveRegDWord(Root root, const QString& keyPath, const QString& valueName, quint32 number) {
  save(root, keyPath, valueName, QVariant::fromValue<quint32>(number));
}

// The result holds a QString or a quint32, depending on how the data is written in the store; the
// file is read afresh on each call.
std::optional<QVariant> ReadRegValue(Root root, const QString& keyPath, const QString& valueName) {
  return platform::registry::findValue(contentOf(root), rootName(root), keyPath, valueName);
}

bool RegKeyExists(Root root, const QString& keyPath) {
  return platform::registry::keyExists(contentOf(root), rootName(root), keyPath);
}

}  // namespace Registry
