#pragma once
// Whole-file and log-line access for the system's text files (ANSI on disk).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// Reads a whole file; nullopt when it is missing or cannot be read.
std::optional<QByteArray> readFileBytes(const QString& systemPath);
// The same, converted from ANSI.
std::optional<QString> readTextFile(const QString& systemPath);

// Replaces the file's whole content atomically: the bytes go to a temporary file in the
// same folder, which then takes the file's place, so a reader sees the old or the new
// content, never a half-written one. Missing folders are created. False on failure, and
// then the old file stands unchanged.
bool writeFileAtomic(const QString& systemPath, const QByteArray& bytes);
bool writeTextFileAtomic(const QString& systemPath, const QString& text);

// Log files: opens for appending (created when missing), writes the line in ANSI and a
// CRLF line end, closes. False when the file could not be written.
bool appendLine(const QString& systemPath, const QString& line);

// The plain files of a folder, as a file list shows them: names in alphabetical order
// without regard to case, hidden files left out (names beginning with "." and the owner
// files "~$…" an office program keeps beside an open document). Empty when the folder
// is missing.
QStringList listFiles(const QString& systemFolder);

}  // namespace platform
