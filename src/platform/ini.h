#pragma once
// INI files with the Windows profile semantics, one value at a time, or several values that
// belong together in one replacement of the file.
//
// Every setting, download stamp and hand-off value lives in INI files that companion
// programs read and write too, so nothing is cached: every read parses the file as it is
// on disk at that moment, and every write reads, changes and replaces the file at once.
// A write replaces the file atomically (temporary file in the same folder, then rename),
// so another program sees the old or the new file, never a half-written one.
//
// The file format, as Windows reads and writes it:
// - ANSI (Windows-1252) bytes. Lines end in CRLF, LF or a lone CR; all three read.
// - "[name]" opens a section. Blanks before "[" and around the name inside the brackets
//   are ignored, the name ends at the last "]" of the line, and text after it is ignored.
//   A line that starts with "[" but has no "]" is no section header.
// - "key=value" is a value of the section above it. Blanks (space, tab) around the key and
//   around the value are ignored. A value enclosed in a matching pair of double or single
//   quotes is read without them ("\"a b\"" reads as "a b").
// - A line whose first non-blank character is ";" is a comment. Comments, lines without
//   "=" and lines before the first section are never read as values, and a write keeps
//   them exactly as they are.
// - Section and key names match without regard to case. When a section or a key stands
//   more than once, the first one in the file wins: a read returns it, a write replaces it.
//
// A read gives at most 1023 characters (the system's read buffer of 1024 with its NUL)
// and stops at the first NUL character. A missing file, section or key gives the default
// and creates nothing; a key with nothing after "=" gives the empty text.
//
// A write keeps every other byte of the file: the changed key's line keeps everything up
// to and including its "=" and gets the new value; a new key goes after the last
// non-blank line of its section; a new section goes at the end. New lines use the line
// end the file already uses (its first one), CRLF in a new file; a last line without line
// end gets one before anything is added after it. Missing folders are created. The value
// is written as given (blanks and quotes included), except that it ends at its first CR,
// LF or NUL: a line break in a value would otherwise inject further lines - keys or
// whole sections - into the file.
//
// A read reports no failure: a file that cannot be read reads as the default. A write
// tells whether the value now stands in the file; a value that cannot be written is lost
// (callers that hand something over through the file must not go on as if it had been
// written). A write never touches a file it could not read first.
// Names that could never be read back are refused (a read gives the default, a write
// leaves the file alone): an empty section or key name, a name with CR, LF or NUL, a key
// with "=", a key that starts with ";" or "[".

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <optional>

#include "platform/files.h"

namespace iniDateien {

// Writes key = value into the section of the file (a system path, e.g.
// "c:\ProgramData\Qor\quendal\cl.ini"); creates folders, file and section when missing.
// True when the file now holds the value: written, or standing there already.
bool SaveINISetting(const QString& file, const QString& section, const QString& key,
                    const QString& value);

// One value of a write of several.
struct IniValue {
  QString section;
  QString key;
  QString value;
};

// Writes the values into the file in one replacement of the file, so that the file holds
// all of them or (a failed write, a crash) none: a reader, and the station after a kill,
// never sees some of them with the file's older values beside. The file ends byte for byte
// as one SaveINISetting per value, in the given order, would leave it. A value whose names
// are not usable is left out. True when the file now holds what the values write (written,
// or standing there already) and every name was usable; no values write nothing (true).
bool SaveINISettings(const QString& file, const QList<IniValue>& values);

// Writes key = value as SaveINISetting does, into a small file of the station's own that no
// companion program reads: the file is written in place (platform::writeFileInPlace) rather
// than replaced, and the write outlives what `outlives` says. Nothing is written when the
// file holds the value already.
bool SaveINISettingInPlace(const QString& file, const QString& section, const QString& key,
                           const QString& value, platform::Outlives outlives);

// The value of key in the section of the file, or the default converted to text when
// the file, the section or the key is missing. The default may be any value: a text, a
// number (5 -> "5", 1.5 -> "1.5"), a bool ("True"/"False"); an empty QVariant is the
// empty text. Like any read it goes through the code page, is cut at its first NUL and
// to 1023 characters, and (as Windows does with a default) loses its trailing blanks.
QString GetINISetting(const QString& file, const QString& section, const QString& key,
                      const QVariant& defaultValue = QVariant());

}  // namespace iniDateien

// The pure parts of the INI layer: they work on a file's bytes and touch no disk.
namespace platform::ini {

// Characters a read returns at most.
inline constexpr qsizetype MaxRead = 1023;

// True when a section / key name can be written and read back (see above).
bool usableSection(QStringView section);
bool usableKey(QStringView key);

// The stored value of the key in the section of the file content: the bytes after the
// first "=", without surrounding blanks and quotes. nullopt when the section or the key
// is missing (or a name is not usable).
std::optional<QByteArray> findValue(QByteArrayView content, QStringView section, QStringView key);

// The file content with key = value written into the section as SaveINISetting writes
// it. The content comes back unchanged when a name is not usable.
QByteArray withValue(QByteArrayView content, QStringView section, QStringView key,
                     QStringView value);
// The file content with every value written into it in turn, as withValue writes each.
QByteArray withValues(QByteArrayView content, const QList<iniDateien::IniValue>& values);

// The names of the keys of the section (of every section of that name), in file order,
// each once (without regard to case), as the file holds them.
QStringList keysOf(QByteArrayView content, QStringView section);
// The content without the lines of the keys (matched without regard to case) in every
// section of that name; every other byte stays.
QByteArray withoutKeys(QByteArrayView content, QStringView section, const QStringList& keys);

// What a read returns for stored bytes: converted from ANSI, cut at the first NUL and
// to MaxRead characters.
QString readResult(QByteArrayView stored);

// The text of a default as GetINISetting returns it.
QString defaultText(const QVariant& defaultValue);

// Whether the content is an INI text: at least one section line ("[name]", nothing after
// the bracket), every other line that is not blank a key=value line with a key or a
// comment (";" or "#"). A server's error text ("File Not Found", "OK", a number) is not.
bool isIniText(QByteArrayView content);

}  // namespace platform::ini
