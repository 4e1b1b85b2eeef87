/*
 * Looks up and edits INI settings directly in the ANSI bytes of a file. Lookups and edits split
 * the bytes into lines and classify them with parseLine; no parsed model is kept between calls. An
 * edit copies the original bytes around the change, so comments, order and line ends elsewhere
 * survive. Saving runs the values through withValue one after another and writes the result only
 * when needed; reading falls back to a default shaped like a stored value.
 */
#include "platform/ini.h"

#include <QFileInfo>
#include <QList>
#include <algorithm>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text_lines.h"

namespace platform::ini {

namespace {

using platform::isBlank;
using platform::trimBlanks;

// Strips spaces and tabs only, unlike QString::trimmed, which would also take line breaks off the
// ends. The result is a view into the caller's text.
QStringView trimBlanks(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  return text.sliced(begin, end - begin);
}

// A break inside a name would split its line in two when written, and the name could not be found
// again.
bool hasLineBreakOrNul(QStringView text) {
  for (QChar c : text)
    if (c == u'\r' || c == u'\n' || c == u'\0') return true;
  return false;
}

using Line = platform::TextLine;
constexpr auto splitLines = platform::splitTextLines;

enum class Kind { Other, Section, Value };

// What a line is, with the section name or the key name (blanks trimmed).
struct Parsed {
  Kind kind = Kind::Other;
  // A view into the parsed content, so it must not outlive those bytes.
  QByteArrayView name;
  qsizetype equals = -1;  // offset of "=" within the line, for values
};

// Only the first "=" splits a line: "Port = 8=0" gives the name "Port" and equals 5, leaving "8=0"
// to the value. Blank lines, ";" comments and lines without "=" stay Other, while "=5" is a Value
// with an empty name.
Parsed parseLine(QByteArrayView line) {
  Parsed p;
  qsizetype first = 0;
  while (first < line.size() && isBlank(line[first])) ++first;
  if (first == line.size()) return p;
  if (line[first] == '[') {
    // The last "]" closes the name, so "[a]b]" names the section "a]b" and text behind that
    // bracket is ignored. Without a closing bracket the line is Other, even if it holds "=".
    const qsizetype close = line.lastIndexOf(']');
    if (close > first) {
      p.kind = Kind::Section;
      p.name = trimBlanks(line.sliced(first + 1, close - first - 1));
    }
    return p;
  }
  if (line[first] == ';') return p;
  const qsizetype equals = line.indexOf('=');
  if (equals < 0) return p;
  p.kind = Kind::Value;
  p.name = trimBlanks(line.first(equals));
  p.equals = equals;
  return p;
}

bool sameName(QByteArrayView stored, const QString& wanted) {
  return fromAnsi(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

// A requested name as the file would hold it: blanks trimmed, through the code page.
QString normalName(QStringView name) {
  // A letter the code page lacks changes in the conversion; comparing the changed form lets the
  // name match what an earlier write stored.
  return fromAnsi(toAnsi(trimBlanks(name)));
}

// Where the key stands in the file: the index of its line, or of the header of the
// first matching section when the key is missing there; -1 for both when the section is
// missing.
struct Location {
  qsizetype keyLine = -1;
  qsizetype sectionLine = -1;
};

// Sections of the same name count as one: if the first lacks the key, later ones are still
// searched, and the first matching key line wins. Both names must already have passed through
// normalName. Keys above the first header never match.
Location locate(QByteArrayView content, const QList<Line>& lines, const QString& section,
                const QString& key) {
  Location loc;
  bool inSection = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArrayView line = content.sliced(lines[i].begin, lines[i].end - lines[i].begin);
    const Parsed p = parseLine(line);
    if (p.kind == Kind::Section) {
      inSection = sameName(p.name, section);
      if (inSection && loc.sectionLine < 0) loc.sectionLine = i;
    } else if (p.kind == Kind::Value && inSection && sameName(p.name, key)) {
      loc.keyLine = i;
      return loc;
    }
  }
  return loc;
}

// The first line end found decides for the whole file, so added lines match its style; content
// without one gets CR LF.
QByteArray lineEndOf(QByteArrayView content, const QList<Line>& lines) {
  for (const Line& l : lines)
    if (l.next > l.end) return content.sliced(l.end, l.next - l.end).toByteArray();
  return QByteArrayLiteral("\r\n");
}

// The value as it is written: up to its first CR, LF or NUL, in ANSI.
QByteArray storedValue(QStringView value) {
  // Cutting here keeps a multi-line value from adding lines of its own to the file.
  qsizetype n = 0;
  while (n < value.size() && value[n] != u'\r' && value[n] != u'\n' && value[n] != u'\0') ++n;
  return toAnsi(value.first(n));
}

}  // namespace

bool usableSection(QStringView section) {
  return !trimBlanks(section).isEmpty() && !hasLineBreakOrNul(section);
}

// Refuses names that parseLine could not read back as a key: "=" would end the name early, a
// leading ";" makes a comment and a leading "[" a header.
bool usableKey(QStringView key) {
  const QStringView name = trimBlanks(key);
  return !name.isEmpty() && !hasLineBreakOrNul(key) && !name.contains(u'=') &&
         !name.startsWith(u';') && !name.startsWith(u'[');
}

std::optional<QByteArray> findValue(QByteArrayView content, QStringView section, QStringView key) {
  if (!usableSection(section) || !usableKey(key)) return std::nullopt;
  const QList<Line> lines = splitLines(content);
  const Location loc = locate(content, lines, normalName(section), normalName(key));
  if (loc.keyLine < 0) return std::nullopt;
  const Line& l = lines[loc.keyLine];
  const QByteArrayView line = content.sliced(l.begin, l.end - l.begin);
  QByteArrayView value = trimBlanks(line.sliced(parseLine(line).equals + 1));
  // One matching pair of quotes comes off after trimming, so quoted edge blanks survive: "' x '"
  // gives " x ". A lone quote or a mismatched pair stays.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.sliced(1, value.size() - 2);
  return value.toByteArray();
}

QByteArray withValue(QByteArrayView content, QStringView section, QStringView key,
                     QStringView value) {
  // An unusable name leaves the content unchanged; saveValues reports the failure, not this
  // function.
  if (!usableSection(section) || !usableKey(key)) return content.toByteArray();
  const QList<Line> lines = splitLines(content);
  const Location loc = locate(content, lines, normalName(section), normalName(key));
  const QByteArray eol = lineEndOf(content, lines);
  const QByteArray stored = storedValue(value);

  QByteArray out;
  out.reserve(content.size() + stored.size() + key.size() + section.size() + 8);

  if (loc.keyLine >= 0) {
    // Replace what follows the "=" on the key's line, keep everything else.
    const Line& l = lines[loc.keyLine];
    const QByteArrayView line = content.sliced(l.begin, l.end - l.begin);
    // For "Port = 80" at offset 0 the "=" is at 5, so valueStart is 6 and writing 81 gives "Port
    // =81". The blank after "=" goes with the old value.
    const qsizetype valueStart = l.begin + parseLine(line).equals + 1;
    out.append(content.first(valueStart));
    out.append(stored);
    out.append(content.sliced(l.end));
    return out;
  }

  const QByteArray keyLine = toAnsi(trimBlanks(key)) + '=' + stored;
  if (loc.sectionLine >= 0) {
    // After the section's last non-blank line (the header itself when it has none).
    qsizetype after = loc.sectionLine;
    // Stopping at the last non-blank line keeps the blank lines before the next header below the
    // new key. With "[A]", "x=1", "", "[B]", the key lands right after "x=1".
    for (qsizetype i = loc.sectionLine + 1; i < lines.size(); ++i) {
      const QByteArrayView line = content.sliced(lines[i].begin, lines[i].end - lines[i].begin);
      if (parseLine(line).kind == Kind::Section) break;
      if (!trimBlanks(line).isEmpty()) after = i;
    }
    const Line& l = lines[after];
    out.append(content.first(l.next));
    if (l.next == l.end) out.append(eol);  // the file's last line had no line end
    out.append(keyLine);
    out.append(eol);
    out.append(content.sliced(l.next));
    return out;
  }

  // The section is missing, so it is added at the end, after closing an unfinished last line that
  // would otherwise run into the header.
  out.append(content);
  if (!lines.isEmpty() && lines.back().next == lines.back().end) out.append(eol);
  out.append('[');
  out.append(toAnsi(trimBlanks(section)));
  out.append(']');
  out.append(eol);
  out.append(keyLine);
  out.append(eol);
  return out;
}

namespace {

// Calls `each` with every value line of the sections named `section`: its line and key.
template <typename Each>
void forValuesOf(QByteArrayView content, QStringView section, Each each) {
  if (!usableSection(section)) return;
  const QString wanted = normalName(section);
  const QList<Line> lines = splitLines(content);
  bool inSection = false;
  for (const Line& l : lines) {
    const Parsed p = parseLine(content.sliced(l.begin, l.end - l.begin));
    if (p.kind == Kind::Section) inSection = sameName(p.name, wanted);
    if (p.kind == Kind::Value && inSection) each(l, fromAnsi(p.name));
  }
}

}  // namespace

// Keys come in file order, gathered over all sections of that name; a repeated key is listed once,
// in its first spelling.
QStringList keysOf(QByteArrayView content, QStringView section) {
  QStringList keys;
  forValuesOf(content, section, [&keys](const Line&, const QString& key) {
    if (!keys.contains(key, Qt::CaseInsensitive)) keys << key;
  });
  return keys;
}

// Copies the stretches between removed lines, so every duplicate of a key goes, line end included.
// The names in `keys` are compared as given, without trimming; an unusable section yields an
// unchanged copy.
QByteArray withoutKeys(QByteArrayView content, QStringView section, const QStringList& keys) {
  QByteArray out;
  qsizetype kept = 0;  // where the bytes not yet copied begin
  forValuesOf(content, section, [&](const Line& l, const QString& key) {
    if (!keys.contains(key, Qt::CaseInsensitive)) return;
    out.append(content.sliced(kept, l.begin - kept));
    kept = l.next;
  });
  out.append(content.sliced(kept));
  return out;
}

QByteArray withValues(QByteArrayView content, const QList<iniDateien::IniValue>& values) {
  QByteArray out = content.toByteArray();
  // Each step parses the previous result, so several keys of a new section share one header, and
  // the last of two values for a key wins.
  for (const iniDateien::IniValue& v : values) out = withValue(out, v.section, v.key, v.value);
  return out;
}

QString readResult(QByteArrayView stored) {
  QString text = fromAnsi(stored);
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  if (nul >= 0) text.truncate(nul);
  // Counted after the conversion, in QString characters rather than stored bytes.
  if (text.size() > MaxRead) text.truncate(MaxRead);
  return text;
}

QString defaultText(const QVariant& defaultValue) {
  QString text;
  // QVariant would spell a bool "true" or "false" in lower case.
  if (defaultValue.typeId() == QMetaType::Bool)
    text = defaultValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  else
    text = defaultValue.toString();
  // The default takes the same trip through the code page as a stored value. The NUL cut comes
  // before the trimming, so blanks in front of a NUL go too; leading blanks stay.
  QByteArray bytes = toAnsi(text);
  const qsizetype nul = bytes.indexOf('\0');
  if (nul >= 0) bytes.truncate(nul);
  while (!bytes.isEmpty() && isBlank(bytes.back())) bytes.chop(1);
  return readResult(bytes);
}

// One foreign line rejects the text, and at least one header is required. "[a] x" fails here
// although parseLine takes it as a section, because the line must end in "]".
bool isIniText(QByteArrayView content) {
  bool section = false;
  for (const Line& l : splitLines(content)) {
    const QByteArrayView line = trimBlanks(content.sliced(l.begin, l.end - l.begin));
    if (line.isEmpty() || line.front() == ';' || line.front() == '#') continue;
    const Parsed p = parseLine(line);
    if (p.kind == Kind::Section && line.back() == ']') {
      section = true;
      continue;
    }
    if (p.kind != Kind::Value || p.name.isEmpty()) return false;
  }
  return section;
}

}  // namespace platform::ini

namespace iniDateien {

bool SaveINISetting(const QString& file, const QString& section, const QString& key,
                    const QString& value) {
  return SaveINISettings(file, {{section, key, value}});
}

namespace {

// Writes the values into the file's content and the result with `write`.
template <typename Write>
bool saveValues(const QString& file, const QList<IniValue>& values, Write write) {
  const auto usable = [](const IniValue& v) {
    return platform::ini::usableSection(v.section) && platform::ini::usableKey(v.key);
  };
  if (values.isEmpty()) return true;
  const bool allUsable = std::all_of(values.begin(), values.end(), usable);
  // With no usable name the file is not touched. In a mixed list the usable values are still
  // written, but the result is false.
  if (std::none_of(values.begin(), values.end(), usable)) return false;
  QByteArray content;
  const bool exists = QFileInfo::exists(platform::mapPath(file));
  if (exists) {
    // A file that is there but cannot be read is left alone rather than replaced by a
    // file that holds only the new values.
    auto bytes = platform::readFileBytes(file);
    if (!bytes) return false;
    content = std::move(*bytes);
  }
  const QByteArray updated = platform::ini::withValues(content, values);
  // Unchanged content is not written again, so the file keeps its time stamp.
  if (updated == content && exists) return allUsable;
  return write(updated) && allUsable;
}

}  // namespace

bool SaveINISettings(const QString& file, const QList<IniValue>& values) {
  return saveValues(file, values, [&file](const QByteArray& bytes) {
    return platform::writeFileAtomic(file, bytes);
  });
}

// Differs from SaveINISettings only in the writer; the checks and the result follow the same
// rules.
bool SaveINISettingInPlace(const QString& file, const QString& section, const QString& key,
                           const QString& value, platform::Outlives outlives) {
  return saveValues(file, {{section, key, value}}, [&](const QByteArray& bytes) {
    return platform::writeFileInPlace(file, bytes, outlives);
  });
}

QString GetINISetting(const QString& file, const QString& section, const QString& key,
                      const QVariant& defaultValue) {
  const auto bytes = platform::readFileBytes(file);
  if (bytes) {
    const auto value = platform::ini::findValue(*bytes, section, key);
    // A key present with an empty value returns empty text; the default serves only a missing key,
    // an unusable name or a file that could not be read.
    if (value) return platform::ini::readResult(*value);
  }
  return platform::ini::defaultText(defaultValue);
}

}  // namespace iniDateien
