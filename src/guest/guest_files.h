#pragma once
// Reading a branch guest data file (clientdata.ini) into the console's raw list and turning
// its wire lines into search list lines.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace guest {

// The accepted lines of a guest data file's bytes (ANSI), in file order: a line ends at
// CR LF, LF or CR; a line of fewer than 11 characters or with "<" or ">" anywhere is
// dropped; "%20" becomes one blank in every accepted line (the length test counts the line
// before that).
QStringList acceptedGuestFileLines(const QByteArray& fileBytes);

// Removes every later copy of a line (case-sensitive, character for character); the first
// copy of each line stays where it was and the rest keep their order.
void removeRepeatedLines(QStringList& lines);

// Whether the duplicate removal is on for a cl.ini [start] GDup value: off only for "0".
bool duplicateRemovalOn(const QString& gdupValue);

// The search list line of one raw guest data line: decoded and unscrambled field by field,
// each field followed by "---", the tokens of ä, ö, ü and ß turned into the letters in
// every field but the key. `loginId` gives the key digit of field 0.
QString guestListLineFromWire(QStringView wireLine, QStringView loginId);

// The search list lines of raw lines, in their order, without the "File Not" lines. The
// lines are decoded on several threads; the result is the same as one after another.
QStringList guestListLinesFromWire(const QStringList& rawLines, const QString& loginId);

// Whether a raw line is an error text of the server rather than a guest ("File Not").
bool isFileNotFoundLine(QStringView line);

}  // namespace guest
