#pragma once
// Reading a branch guest data file (clientdata.ini) into the console's raw list and turning
// its wire lines into search list lines.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "guest/guest_list.h"

namespace guest {

// The accepted lines of a guest data file's bytes (ANSI), in file order: a line ends at
// CR LF, LF or CR; a line of fewer than 11 characters or with "<" or ">" anywhere is
// dropped; "%20" becomes one blank in every accepted line (the length test counts the line
// before that).
QStringList acceptedGuestFileLines(const QByteArray& fileBytes);

// The accepted lines of file bytes, cut on at most `threads` threads (0: one per core).
QStringList acceptedGuestFileLines(const QByteArray& fileBytes, int threads);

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
QStringList guestListLinesFromWire(const QStringList& rawLines, const QString& loginId,
                                   int threads = 0);

// Whether a raw line is an error text of the server rather than a guest ("File Not").
bool isFileNotFoundLine(QStringView line);

// The search list lines of one guest data file's bytes, as reading the file and decoding
// its lines give them: the accepted lines, later copies of a line removed when
// `removeRepeated`, decoded. `threads` caps the threads the file's work runs on (0: as many
// as the machine has cores), for callers that run several files side by side.
QStringList guestListLinesOfFile(const QByteArray& fileBytes, bool removeRepeated,
                                 const QString& loginId, int threads = 0);

// Appends the search list lines of the guest data files to `list`, file after file in the
// order of `systemPaths`, each file's lines those that guestListLinesOfFile gives; gives
// for each file whether it was read (a missing or unreadable file adds nothing). The files
// are decoded side by side on the machine's cores.
std::vector<bool> appendGuestFiles(GuestList& list, const QStringList& systemPaths,
                                   bool removeRepeated, const QString& loginId);

}  // namespace guest
