#pragma once
// Only what the station's account owns is trusted. The folders from the file system's root
// down to a folder the programs use are checked as a careful log-in daemon checks the way to
// a user's files before it trusts them: each must be a real folder (no link), owned by the
// running account or by root. From the data root down nobody else may write in them (no
// write bit for group or others). Above the data root another account may write in a folder
// only when it is sticky (as /tmp is): there it can neither rename nor delete what is not its
// own, and the next folder down must be the account's own. A folder that fails is refused,
// and nothing is read, written, started or deleted through it. So no other account can
// rename a folder on the way and put one of its own in its place after the check.
//
// A folder that is not there yet is no fault: in a folder that nobody else may write in, only
// the account (or root) can make it, and one another account made in a sticky folder is
// refused as soon as it is looked at. The folders are opened one by one from the root down,
// each below the one opened before and no link followed, so a folder swapped for a link
// meanwhile is not followed either.

#include <QString>
#include <optional>

struct stat;

namespace platform {

enum class FolderFault {
  Link,          // a symbolic link stands in the folder's place
  NotAFolder,    // a file or anything else stands there
  OtherAccount,  // another account owns it
  OpenToOthers,  // group or others may write in it
  Unreadable,    // it cannot be looked at
};

// A folder that is not the account's own, and why.
struct RefusedFolder {
  // As the station names it ("c:\ProgramData\Qor", "c:\QUENDAL"); the data root and the
  // folders above it by their native paths.
  QString folder;
  FolderFault fault;
  bool operator==(const RefusedFolder&) const = default;
};

// The fault as staff are told it ("ist eine Verknüpfung").
QString faultText(FolderFault fault);
// "<folder> (<fault>)".
QString refusalText(const RefusedFolder& refused);

// Whether what the file status describes belongs to the account: the running account or
// root owns it.
bool ownedByAccount(const struct stat& st);

// How the last folder of the way is judged: as every other one, or without its mode, which
// the caller is about to close to everybody but its owner.
enum class LastFolder { Judged, ClosedNext };

// The first folder from the file system's root down to the one the system path names (that
// one included) that is not the account's own; nullopt when each of them that exists is.
std::optional<RefusedFolder> refusedFolderOnWay(const QString& systemFolder,
                                                LastFolder last = LastFolder::Judged);

// Opens the folder the system path names for reading its entries, once every folder on the
// way to it is found the account's own: a descriptor the caller closes. -1 when the folder
// is missing or refused (`refused`, when given, then says which folder failed).
int openOwnedFolder(const QString& systemFolder, std::optional<RefusedFolder>* refused = nullptr,
                    LastFolder last = LastFolder::Judged);

}  // namespace platform
