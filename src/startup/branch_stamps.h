#pragma once
// The change stamps of the branch guest files, as the station judges them.
//
// Each entrance PC of a hall runs on its own clock, and the server's stamp of a branch is
// the clock of whichever PC stored last. So the station never compares the server's stamp
// with a time of its own: it keeps the stamp text exactly as the server showed it when the
// station's copy of the branch file was taken (the station mark "seenstamp" + branch id), and
// the branch has changed whenever the server shows another text. Before the station sends
// a record request of its own into a branch's file it empties that key: the copy no longer
// holds what the server holds, and a station ended before it could fetch the file again
// downloads it at its next start, whatever the server's stamp then says. The download
// stamp of the system ("timestamp" + branch id, the station's own time) is still written
// beside it.

#include <QString>
#include <optional>

namespace startup {

// The station mark (station_marks.h) of a branch's stamp as last seen.
QString SeenStampKey(const QString& branchId);

// The server's change stamp of a branch, as the station keeps it: the reply trimmed of
// white space, when it reads as the system's date and time ("%20" for the blank); nullopt
// for no reply, an error page, an empty reply or any other text.
std::optional<QString> StampOfReply(const std::optional<QString>& reply);

// Whether the branch's guest file is to be downloaded, from the reply to its stamp request
// and the stamp as last seen (empty: none, or a download is owed). A stamp that cannot be
// read (no reply, an error page, an empty reply, a text that is no date) calls for one as
// well: a ban stored since must not wait for a stamp the station could read.
bool StampCallsForDownload(const std::optional<QString>& reply, const QString& seen);

// The stamp texts the station saw on the server at a stamp's address (BranchStampUrl) in this
// run, read there or confirmed as its own, the last one last.
void NoteStampOnServer(const QString& stampUrl, const QString& stamp);
QStringList StampsOnServer(const QString& stampUrl);
// The text of a change stamp the station sends at `now` ("dd.MM.yyyy hh:mm:ss"): never one of
// the texts it saw on the server (`seen`, the blank as "%20" or not), at which another
// station's copy may have been taken. The stations' clocks stand apart, and one stamp text
// from two clocks, or from two changes within a second, would hide a change: such a text
// becomes the next second that is none of them.
QString NextStampText(const QString& now, const QStringList& seen);

// The address of a branch's change stamp on the server.
QString BranchStampUrl(const QString& customerFolder, const QString& branchId);

// The stamp as last seen of a branch (empty when none, or a download is owed).
QString SeenStamp(const QString& branchId);
void SetSeenStamp(const QString& branchId, const QString& stamp);
// Written before a record request goes out into the branch's file; false when the mark
// could not be written.
bool OweDownload(const QString& branchId);

}  // namespace startup
