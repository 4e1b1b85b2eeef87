#pragma once
// Whole-file and log-line access for the system's text files (ANSI on disk).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>

#include "platform/owned_folders.h"

namespace platform {

// Every read of a station file refuses a link and anything that is no plain file, without
// waiting: a named pipe or a device in the file's place reads as a file that cannot be read
// (one open, which follows no link and does not wait, and one look at what it opened).

// Reads a whole file; nullopt when it is missing or cannot be read.
std::optional<QByteArray> readFileBytes(const QString& systemPath);

// A whole file's bytes mapped into memory read-only, for files read once that run to tens
// of megabytes: no copy is made. The bytes stay valid while the object lives; files are
// replaced by renaming (writeFileAtomic), which leaves a mapping of the old file intact.
class MappedFile {
 public:
  // nullopt when the file is missing or cannot be read.
  static std::optional<MappedFile> open(const QString& systemPath);
  // The bytes, as a view that does not own them.
  const QByteArray& bytes() const { return bytes_; }

 private:
  std::shared_ptr<const char> mapping_;  // the mapped bytes, unmapped with the last copy
  QByteArray bytes_;
};
// The same, converted from ANSI.
std::optional<QString> readTextFile(const QString& systemPath);

// Replaces the file's whole content atomically: the bytes go to a temporary file in the
// same folder, which then takes the file's place, so a reader sees the old or the new
// content, never a half-written one. Missing folders are created. Every byte is on the
// disk before the file takes the target's place: False on failure (a full disk included),
// and then the old file stands unchanged.
//
// No write follows a link: a symbolic link (or a folder, or a device) where the file
// belongs is no station file, and the write is refused (false), the link left as it is.
//
// The file keeps its mode (permission bits) across the write, but never wider than a new
// file of the program may be: a new file gets the usual mode (0666 less the umask; the
// programs set 077, so their files are their account's alone), and a rewrite keeps no
// permission the umask takes away, whatever mode the old file had (the execute bits go with
// the read bits). A private one (see markPrivate) gets 0600. A file whose owner may not
// write it is read-only and is not replaced, whoever runs the program (root included).
bool writeFileAtomic(const QString& systemPath, const QByteArray& bytes);
bool writeTextFileAtomic(const QString& systemPath, const QString& text);

// Copies a whole file into place as writeFileAtomic writes one: the target holds its old or
// the new content, never a half-written one, and a read-only target is not replaced. The
// copy takes the source's permission bits (a program stays a program), as a copy on the
// station takes the source's attributes. False when the source is missing or unreadable or
// the target cannot be written; the old target then stands unchanged. A link in the
// source's place is not read through either, nor anything but a plain file. The bytes go
// over in pieces, so a file of any size is copied in bounded memory, and the holes of a
// sparse file stay holes; the old target stays whole until the copy is done.
bool copyFileAtomic(const QString& fromSystemPath, const QString& toSystemPath);

// Copies a file of an installation into place as copyFileAtomic does, and the copy is a
// program wherever a program is expected: besides the source's permission bits it keeps
// the execute bits of the file it replaces (a downloaded program often comes without them),
// and a file named as a program (".exe") may be run by whoever may read it. Only its owner
// may write it, whatever the download left: group and others lose their write bits. A
// source that another account owns is not installed (false): it may be anything.
bool installFileAtomic(const QString& fromSystemPath, const QString& toSystemPath);

// Gives the file normal attributes: its read-only flag is cleared (its owner may write it).
// The station's hidden and system flags have no counterpart here. False when the file is
// missing, no plain file (a link is not followed) or its mode cannot be changed.
bool setNormalAttributes(const QString& systemPath);

// Marks the file as private for the rest of the run: it holds credentials, so nobody but
// its owner may read it. The atomic writer creates it with mode 0600 and takes group and
// other access away on every write; an existing file loses them at once. The mark is for
// the path, matched without regard to case as every system path is; the file need not
// exist yet. The start-up marks the station's credential files before anything writes.
// A link in the file's place is not followed.
void markPrivate(const QString& systemPath);

// What closing a folder found.
struct ClosedFolder {
  // The folder, or one on the way to it from the data root, is not the account's own (see
  // owned_folders.h): nothing was made, changed or searched.
  std::optional<RefusedFolder> refused;
  // What another account left beneath the folder while it was open, as system paths (the
  // folder's path, "\" and the names; "/" below a native path), sorted without regard to case, for
  // the caller to put aside and say: the symbolic links (no station file is one), the folders
  // another account owns (what lies in them may be theirs: they are not searched) and everything
  // else another account owns: plain files (a program among them), named pipes, sockets,
  // devices.
  QStringList links;
  QStringList othersFolders;
  QStringList othersFiles;
};

// Closes a folder to everybody but its owner (mode 0700), creating it when missing: what
// lies beneath it can then be reached by no other account, whatever the files' own modes.
// The folders on the way to it must be the account's own, and so must the folder itself
// (its own mode is what the closing mends). Its sub-folders of the account's own are closed
// as well; what another account left in it stays, and is named (see ClosedFolder). No link
// is followed. Each folder is closed before it is searched, so nothing another account
// leaves in it afterwards escapes the search.
ClosedFolder markPrivateFolder(const QString& systemPath);

// What an interrupted atomic write leaves beside its target: the temporary file
// "<target>.XXXXXX", six letters A-Z or a-z in place of the X (the name the writer gives
// it, as QSaveFile did in earlier versions; where the file system has nameless files it
// gets a name only for the moment before it takes the target's place, elsewhere for the
// whole write). True when the file name is
// such a leftover of a file whose name matches the target pattern (a name or a wildcard
// such as "*.ini", without regard to case).
bool isWriteLeftover(QStringView fileName, QStringView targetPattern);

// Deletes the leftovers of interrupted atomic writes of the files the path names: its
// folder part is the folder, its file name part the target pattern ("c:\x\*.ini",
// "c:\x\cl.ini"). Nothing else in the folder is touched, sub-folders are not searched.
// Returns how many were deleted; a missing folder is no error. Nothing is deleted through a
// link, nor in a folder that is not the account's own (see owned_folders.h).
int removeWriteLeftovers(const QString& systemPathPattern);

// Puts a damaged file (or whatever stands in its place) aside instead of overwriting it:
// renames it to "<name>.beschaedigt", or "<name>.beschaedigt2", ... when that is taken.
// The new system path; empty when nothing stands there or it could not be renamed.
QString setAside(const QString& systemPath);
// Puts it aside and says so, as staff are told: "<system path> (beiseitegelegt als <new
// system path>)", or "<system path> (nicht beiseitegelegt)" when it could not be renamed.
QString setAsideSaid(const QString& systemPath);

// Log files: opens for appending (created when missing), writes the line in ANSI and a
// CRLF line end, closes. False when the file could not be written, or when a link or
// anything but a plain file stands in its place (it is not written through). The line is written
// whole or not at all (what a full disk let through is taken back), and when the file does
// not end in a line end (a line a crash left part-written) the new line starts on a line
// of its own.
bool appendLine(const QString& systemPath, const QString& line);

// A file that grows by rows and has bytes marked in place (the station's owed entrance log
// lines).
//
// Writes `bytes` at byte `at` of the file, where its last whole part ends, and cuts what
// stood after it (the part-written rest of a write cut short): the file then ends with
// them. A missing file is created (with `at` 0), missing folders too. False when the file
// is shorter than `at`, when a link or anything but a plain file stands in its place (it
// is not written through), or when the bytes do not all go in (a full disk shows at the
// write or the sync); the file then ends at `at` again. The bytes are on the disk before
// it returns (and so is every earlier write into the file).
bool writeFileTail(const QString& systemPath, qint64 at, const QByteArray& bytes);
// What a write in place outlives: a kill of the program at any moment, or a power cut as
// well (the bytes are then on the disk before the write returns).
enum class Outlives { Kill, PowerCut };

// Replaces the whole content of a small file of the station's own, which no companion
// program reads, in place: no temporary file and no rename. A kill at any moment leaves
// the old content or the new one, perhaps followed by blanks (read them as nothing): the
// new bytes go in with one write, padded with blanks over what the old content held beyond
// them, and the blanks are cut after. A missing file is created, missing folders too.
// False when a link or anything but a plain file stands in its place (it is not written
// through), or when the disk has no room for the new bytes: the old content then stands.
bool writeFileInPlace(const QString& systemPath, const QByteArray& bytes, Outlives outlives);
// Writes `bytes` over the file's own bytes from byte `at` on. False when the file is
// missing, no plain file (a link is not written through), or ends before `at` +
// bytes.size(): nothing is written then. Outlives a kill at once, a power cut once the
// next writeFileTail into the file (or the system) has put it on the disk: for marks whose
// loss costs only time.
bool overwriteFileBytes(const QString& systemPath, qint64 at, const QByteArray& bytes);

// The plain files of a folder, as a file list shows them: names in alphabetical order
// without regard to case, hidden files left out (names beginning with "." and the owner
// files "~$…" an office program keeps beside an open document). Empty when the folder
// is missing.
QStringList listFiles(const QString& systemFolder);
// Every file of the folder (no folders, links or devices), hidden ones and owner files
// included, sorted the same way. A name whose bytes are no text holds the replacement
// character U+FFFD where they did not decode. Only the account's own files: what another
// account owns is no file of the station's (closing the folder puts it aside and names it,
// see markPrivateFolder).
QStringList listEveryFile(const QString& systemFolder);
// What else of the account's own stands in the folder that is neither a file, a folder nor
// a link: named pipes, sockets and devices, which no station file is. Named and sorted as
// listEveryFile does.
QStringList listSpecialFiles(const QString& systemFolder);

}  // namespace platform
