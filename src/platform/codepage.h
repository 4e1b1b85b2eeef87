#pragma once
// The ANSI code page of the system (Windows-1252) at the boundary of files and the wire.
//
// Every byte 0x00–0xFF has exactly one character: the 27 letters and signs that
// Windows-1252 places in 0x80–0x9F, and for its five unassigned bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) the C1 control of the same number, as Windows itself converts them. So
// bytes -> text -> bytes is the identity for every byte string.
//
// A character outside the code page becomes "?" (0x3F), as Windows' default character
// does; national letters of guest data never get here, they travel as tokens.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace platform {

inline constexpr char AnsiReplacement = '?';

// The ANSI code of a character, or -1 when the code page has no such character.
int ansiCode(QChar c);

// The character of an ANSI code (0–255).
QChar ansiChar(unsigned char code);

QByteArray toAnsi(QStringView text);
QString fromAnsi(QByteArrayView bytes);

// The text with every letter that the code page lacks written as its plain letter, as
// Windows' best fit writes it: "ł" l, "č" c, "ő" o, "Ł" L, "ǅ" Dz. Every character the code
// page has stays as it is; what has no letter of the code page in it (Cyrillic, Greek,
// signs such as "→") stays too, and toAnsi would still make it "?".
QString withAnsiLetters(QStringView text);

// The first character of the text that neither the code page nor withAnsiLetters can carry
// (a surrogate pair as one character); nullopt when every one of them goes through.
std::optional<QString> firstBeyondAnsi(QStringView text);

}  // namespace platform
