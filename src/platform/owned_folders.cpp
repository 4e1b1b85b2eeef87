#include "platform/owned_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cerrno>

#include "platform/paths.h"

namespace platform {

QString faultText(FolderFault fault) {
  switch (fault) {
    case FolderFault::Link:
      return QStringLiteral("ist eine Verknüpfung");
    case FolderFault::NotAFolder:
      return QStringLiteral("ist kein Ordner");
    case FolderFault::OtherAccount:
      return QStringLiteral("gehört einem anderen Benutzerkonto");
    case FolderFault::OpenToOthers:
      return QStringLiteral("ist für andere Benutzerkonten beschreibbar");
    case FolderFault::Unreadable:
      break;
  }
  return QStringLiteral("kann nicht geprüft werden");
}

QString refusalText(const RefusedFolder& refused) {
  return refused.folder + QStringLiteral(" (") + faultText(refused.fault) + QLatin1Char(')');
}

bool ownedByAccount(const struct stat& st) {
  return st.st_uid == ::geteuid() || st.st_uid == 0;
}

namespace {

// The name the station gives the folder of the first `count` parts below the data root:
// "c:\ProgramData" for "c", "ProgramData"; "\\server\share" for "unc", "server", "share".
// A folder outside the data root keeps its native path.
QString nameOf(const QString& root, const QStringList& parts, qsizetype count, bool belowRoot) {
  if (!belowRoot) return QLatin1Char('/') + parts.first(count).join(QLatin1Char('/'));
  if (count == 0) return root;
  const QString& first = parts.first();
  if (first.size() == 1 && first.at(0).isLetter()) {
    QString name = first + QLatin1Char(':');
    for (qsizetype i = 1; i < count; ++i) name += QLatin1Char('\\') + parts.at(i);
    return name;
  }
  if (first == QLatin1String("unc") && count > 1)
    return QStringLiteral("\\\\") + parts.sliced(1, count - 1).join(QLatin1Char('\\'));
  return root + QLatin1Char('/') + parts.first(count).join(QLatin1Char('/'));
}

std::optional<FolderFault> judge(const struct stat& st, bool judgeMode) {
  if (S_ISLNK(st.st_mode)) return FolderFault::Link;
  if (!S_ISDIR(st.st_mode)) return FolderFault::NotAFolder;
  if (!ownedByAccount(st)) return FolderFault::OtherAccount;
  if (judgeMode && (st.st_mode & (S_IWGRP | S_IWOTH))) return FolderFault::OpenToOthers;
  return std::nullopt;
}

// Why the entry could not be opened as a folder.
FolderFault whyNotAFolder(int dirfd, const char* name) {
  struct stat st {};
  if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return FolderFault::Link;
    if (!S_ISDIR(st.st_mode)) return FolderFault::NotAFolder;
  }
  return FolderFault::Unreadable;
}

// The way down to a folder: the last folder opened (O_PATH), or -1 with the folder that
// failed, or -1 without one when a folder on the way is missing.
struct Way {
  int fd = -1;
  std::optional<RefusedFolder> refused;
};

Way walk(const QString& systemFolder, LastFolder last) {
  const QString root = rootFolder();
  QString native = mapPath(systemFolder);
  while (native.size() > 1 && native.endsWith(QLatin1Char('/'))) native.chop(1);
  const bool belowRoot = native == root || native.startsWith(root + QLatin1Char('/'));
  const QStringList parts =
      (belowRoot ? native.mid(root.size()) : native).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  int fd = -1;
  // -1: the data root itself (or the file system's root for a folder outside it).
  for (qsizetype i = -1; i < parts.size(); ++i) {
    const QByteArray name = i >= 0      ? QFile::encodeName(parts.at(i))
                            : belowRoot ? QFile::encodeName(root)
                                        : "/";
    const int dirfd = i >= 0 ? fd : AT_FDCWD;
    const int next =
        ::openat(dirfd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::optional<FolderFault> fault;
    if (next < 0) {
      if (errno != ENOENT) fault = whyNotAFolder(dirfd, name.constData());
    } else {
      struct stat st {};
      const bool judged = i < parts.size() - 1 || last == LastFolder::Judged;
      fault = ::fstat(next, &st) == 0 ? judge(st, judged) : FolderFault::Unreadable;
    }
    if (fd >= 0) ::close(fd);
    fd = next;
    if (fault) {
      if (fd >= 0) ::close(fd);
      return {-1, RefusedFolder{nameOf(root, parts, i + 1, belowRoot), *fault}};
    }
    if (fd < 0) return {};  // missing from here on
  }
  return {fd, std::nullopt};
}

}  // namespace

std::optional<RefusedFolder> refusedFolderOnWay(const QString& systemFolder, LastFolder last) {
  const Way way = walk(systemFolder, last);
  if (way.fd >= 0) ::close(way.fd);
  return way.refused;
}

int openOwnedFolder(const QString& systemFolder, std::optional<RefusedFolder>* refused,
                    LastFolder last) {
  const Way way = walk(systemFolder, last);
  if (refused) *refused = way.refused;
  if (way.fd < 0) return -1;
  const int fd = ::openat(way.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::close(way.fd);
  return fd;
}

}  // namespace platform
