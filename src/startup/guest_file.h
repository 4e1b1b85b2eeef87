#pragma once
// Recognising a downloaded branch guest data file.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace startup {

// True when a server reply is a branch guest data file that may replace the station's
// copy: every line that is not blank is a guest record and there is at least one. An
// empty reply is no guest file: a branch file without any guest cannot be told from a
// reply lost on the way by one reply alone (see isEmptyGuestFileReply).
// The reply is taken as the ANSI bytes that came, in one pass and without copying a line.
bool isGuestFileReply(const QByteArray& reply);
// True when a reply holds no guest at all: empty, or blank lines only. The file of a branch
// whose last guest went reads so; the start believes it when a second read says the same.
bool isEmptyGuestFileReply(const QByteArray& reply);

// True when the station's copy of a branch guest file decodes: every line that is not
// blank is a guest record (an empty file, a branch without guests, decodes). A copy cut
// short, or holding other bytes, does not, and is fetched again whatever the stamps say.
bool isWholeGuestFile(QByteArrayView bytes);
// The same for the file on disk; a missing file counts as whole (it is fetched anyway).
bool isWholeGuestFileAt(const QString& systemPath);

// What the start finds of a station copy: none, one that decodes (isWholeGuestFile), one
// that does not (or cannot be read).
enum class CopyState { Missing, Whole, Damaged };
// The state of each copy, in the order of the paths; the copies are read side by side.
std::vector<CopyState> guestFileCopyStates(const QStringList& systemPaths);

}  // namespace startup
