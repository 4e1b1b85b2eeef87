#include "platform/owned_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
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

// How a folder's mode is judged: as a folder of the station's (nobody else may write in it),
// as one above the data root (others may write in it when it is sticky: there they can
// neither rename nor delete what is not theirs, and the next folder down is judged as the
// account's own), or not at all (the caller is about to close it).
enum class Mode { Own, Above, ClosedNext };

std::optional<FolderFault> judge(const struct stat& st, Mode mode) {
  if (S_ISLNK(st.st_mode)) return FolderFault::Link;
  if (!S_ISDIR(st.st_mode)) return FolderFault::NotAFolder;
  if (!ownedByAccount(st)) return FolderFault::OtherAccount;
  const bool open = st.st_mode & (S_IWGRP | S_IWOTH);
  if (open && (mode == Mode::Own || (mode == Mode::Above && !(st.st_mode & S_ISVTX))))
    return FolderFault::OpenToOthers;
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

// One folder of a way: its name in the folder above it, how it is judged, and how a refusal
// names it.
struct Step {
  QByteArray name;
  Mode mode;
  QString shown;
};

// The folders from the file system's root down to the folder the system path names: the
// folders above the data root, the data root, and those below it.
QList<Step> stepsTo(const QString& systemFolder, LastFolder last) {
  const QString root = QDir::cleanPath(QDir(rootFolder()).absolutePath());
  QString native = mapPath(systemFolder);
  while (native.size() > 1 && native.endsWith(QLatin1Char('/'))) native.chop(1);
  const bool belowRoot = native == root || native.startsWith(root + QLatin1Char('/'));
  const QStringList above =
      belowRoot ? root.split(QLatin1Char('/'), Qt::SkipEmptyParts) : QStringList();
  const QStringList parts =
      (belowRoot ? native.mid(root.size()) : native).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QList<Step> steps{{"/", belowRoot && above.isEmpty() ? Mode::Own : Mode::Above, "/"}};
  for (qsizetype i = 0; i < above.size(); ++i)
    steps.append({QFile::encodeName(above.at(i)), i == above.size() - 1 ? Mode::Own : Mode::Above,
                  QLatin1Char('/') + above.first(i + 1).join(QLatin1Char('/'))});
  for (qsizetype i = 0; i < parts.size(); ++i)
    steps.append({QFile::encodeName(parts.at(i)), belowRoot ? Mode::Own : Mode::Above,
                  nameOf(root, parts, i + 1, belowRoot)});
  if (steps.size() > 1 && last == LastFolder::ClosedNext) steps.last().mode = Mode::ClosedNext;
  return steps;
}

// Walks the way down to the folder, each folder opened below the one before and no link
// followed.
Way walk(const QString& systemFolder, LastFolder last) {
  int fd = AT_FDCWD;
  for (const Step& step : stepsTo(systemFolder, last)) {
    const int next =
        ::openat(fd, step.name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::optional<FolderFault> fault;
    if (next < 0) {
      if (errno != ENOENT) fault = whyNotAFolder(fd, step.name.constData());
    } else {
      struct stat st {};
      fault = ::fstat(next, &st) == 0 ? judge(st, step.mode) : FolderFault::Unreadable;
    }
    if (fd >= 0) ::close(fd);
    fd = next;
    if (fault) {
      if (fd >= 0) ::close(fd);
      return {-1, RefusedFolder{step.shown, *fault}};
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
