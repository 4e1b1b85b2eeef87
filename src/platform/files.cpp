#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "platform/codepage.h"
#include "platform/paths.h"

namespace platform {

namespace {

// The native paths of the private files.
struct PrivateFiles {
  QMutex mutex;
  QStringList paths;
};

PrivateFiles& privateFiles() {
  static PrivateFiles files;
  return files;
}

bool isPrivate(const QString& native) {
  PrivateFiles& files = privateFiles();
  const QMutexLocker lock(&files.mutex);
  return files.paths.contains(native, Qt::CaseInsensitive);
}

// What stands at the path, a link not followed.
enum class Standing { Nothing, File, Link, Other, Unknown };

Standing standing(const QByteArray& path, mode_t* mode = nullptr) {
  struct stat st;
  if (::lstat(path.constData(), &st) != 0)
    return errno == ENOENT ? Standing::Nothing : Standing::Unknown;
  if (mode) *mode = st.st_mode & 0777;
  if (S_ISLNK(st.st_mode)) return Standing::Link;
  return S_ISREG(st.st_mode) ? Standing::File : Standing::Other;
}

// The permission bits of the plain file at the path; nullopt when it is missing, no plain
// file, or a link (which the station's files never are: it is not followed).
std::optional<mode_t> fileMode(const QString& native) {
  mode_t mode = 0;
  if (standing(QFile::encodeName(native), &mode) != Standing::File) return std::nullopt;
  return mode;
}

// Gives the plain file at the path the mode, never through a link; false when something
// else stands there or the mode cannot be set.
bool changeMode(const QString& native, mode_t mode) {
  const int fd = ::open(QFile::encodeName(native).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  ::chmod(("/proc/self/fd/" + QByteArray::number(fd)).constData(), mode) == 0;
  ::close(fd);
  return ok;
}

constexpr mode_t OwnerOnly = 0700;

}  // namespace

namespace {

// Opens a station file for reading: no link is followed and nothing waits on a named pipe
// or a device in its place; `st` then tells what was opened. -1 when it is missing or no
// plain file.
int openStationFile(const QString& native, struct stat& st) {
  const int fd =
      ::open(QFile::encodeName(native).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  ::close(fd);
  return -1;
}

// Reads the file to its end; `size` is what it held when it was opened.
std::optional<QByteArray> readToEnd(int fd, off_t size) {
  QByteArray bytes(qsizetype(size), Qt::Uninitialized);
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;  // it got shorter meanwhile
    done += n;
  }
  bytes.truncate(done);
  // What was added meanwhile.
  char more[4096];
  for (;;) {
    const ssize_t n = ::read(fd, more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(more, n);
  }
}

}  // namespace

std::optional<QByteArray> readFileBytes(const QString& systemPath) {
  struct stat st {};
  const int fd = openStationFile(mapPath(systemPath), st);
  if (fd < 0) return std::nullopt;
  auto bytes = readToEnd(fd, st.st_size);
  ::close(fd);
  return bytes;
}

std::optional<MappedFile> MappedFile::open(const QString& systemPath) {
  struct stat st {};
  const int fd = openStationFile(mapPath(systemPath), st);
  if (fd < 0) return std::nullopt;
  MappedFile mapped;
  const size_t size = size_t(st.st_size);
  void* data = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (data != MAP_FAILED) {
    mapped.mapping_.reset(static_cast<const char*>(data),
                          [size](const char* bytes) { ::munmap(const_cast<char*>(bytes), size); });
    mapped.bytes_ = QByteArray::fromRawData(mapped.mapping_.get(), qsizetype(size));
  } else if (size > 0) {
    // A file that cannot be mapped is read.
    auto bytes = readToEnd(fd, st.st_size);
    if (!bytes) {
      ::close(fd);
      return std::nullopt;
    }
    mapped.bytes_ = std::move(*bytes);
  }
  ::close(fd);
  return mapped;
}

std::optional<QString> readTextFile(const QString& systemPath) {
  auto bytes = readFileBytes(systemPath);
  if (!bytes) return std::nullopt;
  return fromAnsi(*bytes);
}

namespace {

// Writes all the bytes; false on a short write that cannot go on (a full disk).
bool writeAll(int fd, const QByteArray& bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// The name a temporary file takes beside its target: "<target>.XXXXXX", six letters.
QByteArray leftoverName(const QByteArray& target) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  QByteArray name = target + '.';
  for (int i = 0; i < 6; ++i)
    name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
  return name;
}

// Gives the nameless file of the descriptor a name beside the target; the name, empty when
// none could be given.
QByteArray nameTheFile(int fd, const QByteArray& target) {
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray name = leftoverName(target);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
      return name;
    if (errno != EEXIST) break;
  }
  return QByteArray();
}

// A new temporary file beside the target, opened for writing; -1 when none can be made.
// Where the file system has nameless files, it has no name until it is written whole (and
// `name` stays empty), so no reader of the folder ever sees it.
int createTemporary(const QByteArray& target, QByteArray& name) {
  const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
  const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = leftoverName(target);
    const int named =
        ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (named >= 0) return named;
    if (errno != EEXIST) break;
  }
  name.clear();
  return -1;
}

// The widest mode a rewritten file may keep: what a new file of the program gets (the
// temporary file `fd` was just made with 0666 less the umask), with the execute bits where
// it may be read.
mode_t widestMode(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0600;
  const mode_t created = st.st_mode & 0666;
  return created | ((created & 0444) >> 2);
}

// The atomic writer behind writeFileAtomic and copyFileAtomic: `fill` writes the content
// into the new file. The file gets `newMode` when given, else keeps its own (a new file:
// 0666 less the umask); never more than a new file of the program gets (see widestMode).
//
// Every byte is on the disk before the file takes the target's place: a write that fails
// (a full disk shows at the write or at the sync) leaves the old file as it was. Nothing
// is written through a link: a link (or a folder, or a device) in the target's place is no
// station file, and the write is refused; the rename replaces the entry itself, never what
// a link planted meanwhile points to.
bool writeAtomic(const QString& native, const std::function<bool(int fd)>& fill,
                 std::optional<mode_t> newMode) {
  QDir().mkpath(QFileInfo(native).absolutePath());
  const QByteArray target = QFile::encodeName(native);
  mode_t oldMode = 0;
  std::optional<mode_t> mode;
  switch (standing(target, &oldMode)) {
    case Standing::Nothing:
      break;
    case Standing::File:
      // A file its owner may not write is read-only, for root as well.
      if (!(oldMode & S_IWUSR)) return false;
      mode = oldMode;
      break;
    default:
      return false;
  }
  if (newMode) mode = newMode;
  if (isPrivate(native)) mode = mode ? *mode & OwnerOnly : mode_t(0600);
  QByteArray name;
  const int fd = createTemporary(target, name);
  if (fd < 0) return false;
  if (mode) mode = *mode & widestMode(fd);
  // The mode is set before any byte is in the file.
  bool ok = (!mode || ::fchmod(fd, *mode) == 0) && fill(fd) && ::fdatasync(fd) == 0;
  if (ok && name.isEmpty()) {
    name = nameTheFile(fd, target);
    ok = !name.isEmpty();
  }
  ok = ok && ::rename(name.constData(), target.constData()) == 0;
  if (!ok && !name.isEmpty()) ::unlink(name.constData());
  ::close(fd);
  return ok;
}

}  // namespace

bool writeFileAtomic(const QString& systemPath, const QByteArray& bytes) {
  return writeAtomic(
      mapPath(systemPath), [&bytes](int fd) { return writeAll(fd, bytes); }, std::nullopt);
}

namespace {

// Writes all the bytes at the offset; false on a short write that cannot go on.
bool writeAllAt(int fd, const char* bytes, size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, bytes, count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= size_t(n);
    offset += n;
  }
  return true;
}

// Copies the first `size` bytes of the file `from` into the empty file `to` piece by piece,
// in bounded memory; the holes of a sparse file stay holes.
bool copyBytes(int from, int to, off_t size) {
  constexpr size_t Piece = 256 * 1024;
  const std::unique_ptr<char[]> buffer(new char[Piece]);
  for (off_t at = 0; at < size;) {
    // The next stretch that holds data; a file system that cannot tell holds data all along.
    off_t data = ::lseek(from, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // only a hole is left
    if (data < 0) data = at;
    off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0) hole = size;
    hole = std::min(hole, size);
    for (at = data; at < hole;) {
      const ssize_t n = ::pread(from, buffer.get(), size_t(std::min<off_t>(Piece, hole - at)), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || !writeAllAt(to, buffer.get(), size_t(n), at)) return false;
      at += n;
    }
  }
  return ::ftruncate(to, size) == 0;
}

// Whose source a copy takes: anybody's, or only the account's own (see ownedByAccount).
enum class Source { Any, Own };

// Copies the source over the target through the atomic writer; the copy gets the mode
// `modeFor` gives for the target's native path and the source's permission bits. A link in
// the source's place is not followed, and anything but a plain file is not read: no station
// file is one. The owner is looked at on the file opened, not by its name.
bool copyAtomic(const QString& fromSystemPath, const QString& toSystemPath,
                mode_t (*modeFor)(const QString& target, mode_t mode), Source source) {
  struct stat st {};
  const int from = openStationFile(mapPath(fromSystemPath), st);
  if (from < 0) return false;
  if (source == Source::Own && !ownedByAccount(st)) {
    ::close(from);
    return false;
  }
  const QString to = mapPath(toSystemPath);
  const bool ok = writeAtomic(
      to, [from, &st](int fd) { return copyBytes(from, fd, st.st_size); },
      modeFor(to, st.st_mode & 0777));
  ::close(from);
  return ok;
}

constexpr mode_t ExecuteBits = 0111;
constexpr mode_t OthersWrite = 0022;

mode_t sameMode(const QString&, mode_t mode) {
  return mode;
}

// A program stays a program, and an installed file is written by its owner alone, however
// loose the mode the download left.
mode_t installedMode(const QString& target, mode_t mode) {
  mode_t bits = fileMode(target).value_or(0) & ExecuteBits;
  if (target.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) bits |= (mode & 0444) >> 2;
  return (mode | bits) & ~OthersWrite;
}

}  // namespace

bool copyFileAtomic(const QString& fromSystemPath, const QString& toSystemPath) {
  return copyAtomic(fromSystemPath, toSystemPath, sameMode, Source::Any);
}

bool installFileAtomic(const QString& fromSystemPath, const QString& toSystemPath) {
  return copyAtomic(fromSystemPath, toSystemPath, installedMode, Source::Own);
}

bool setNormalAttributes(const QString& systemPath) {
  const QString native = mapPath(systemPath);
  const std::optional<mode_t> mode = fileMode(native);
  if (!mode) return false;
  return (*mode & S_IWUSR) || changeMode(native, *mode | S_IWUSR);
}

bool writeTextFileAtomic(const QString& systemPath, const QString& text) {
  return writeFileAtomic(systemPath, toAnsi(text));
}

namespace {

bool caseBlindLess(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Searches the folder `dirfd` (closed here): the links, the folders of another account and
// whatever else another account owns that lie beneath it go into `found`, as system paths
// below `systemFolder`; the account's own sub-folders are closed and searched in turn. No
// link is followed.
void searchBeneath(int dirfd, const QString& systemFolder, ClosedFolder& found) {
  DIR* dir = ::fdopendir(dirfd);
  if (!dir) {
    ::close(dirfd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A native folder (the registry's) keeps native separators.
    const QChar separator = systemFolder.startsWith(u'/') ? u'/' : u'\\';
    const QString systemPath = systemFolder + separator + QFile::decodeName(name);
    if (S_ISLNK(st.st_mode)) {
      found.links << systemPath;
    } else if (S_ISDIR(st.st_mode) && !ownedByAccount(st)) {
      found.othersFolders << systemPath;
    } else if (!ownedByAccount(st)) {
      found.othersFiles << systemPath;
    } else if (S_ISDIR(st.st_mode)) {
      const int sub =
          ::openat(::dirfd(dir), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      if ((st.st_mode & 0777) != OwnerOnly) ::fchmod(sub, OwnerOnly);
      searchBeneath(sub, systemPath, found);
    }
  }
  ::closedir(dir);
}

}  // namespace

ClosedFolder markPrivateFolder(const QString& systemPath) {
  // Without a closing separator, so that the folder's own entry is judged.
  QString folder = systemPath;
  while (folder.endsWith(u'\\') || folder.endsWith(u'/')) folder.chop(1);
  ClosedFolder found;
  int fd = openOwnedFolder(folder, &found.refused, LastFolder::ClosedNext);
  if (fd < 0 && !found.refused) {
    QDir().mkpath(mapPath(folder));
    fd = openOwnedFolder(folder, &found.refused, LastFolder::ClosedNext);
  }
  if (fd < 0) return found;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != OwnerOnly) ::fchmod(fd, OwnerOnly);
  searchBeneath(fd, folder, found);
  std::sort(found.links.begin(), found.links.end(), caseBlindLess);
  std::sort(found.othersFolders.begin(), found.othersFolders.end(), caseBlindLess);
  std::sort(found.othersFiles.begin(), found.othersFiles.end(), caseBlindLess);
  return found;
}

void markPrivate(const QString& systemPath) {
  const QString native = mapPath(systemPath);
  {
    PrivateFiles& files = privateFiles();
    const QMutexLocker lock(&files.mutex);
    if (!files.paths.contains(native, Qt::CaseInsensitive)) files.paths << native;
  }
  if (const auto mode = fileMode(native); mode && (*mode & ~OwnerOnly))
    changeMode(native, *mode & OwnerOnly);
}

bool isWriteLeftover(QStringView fileName, QStringView targetPattern) {
  constexpr qsizetype Letters = 6;
  const qsizetype dot = fileName.size() - Letters - 1;
  if (dot < 1 || fileName[dot] != u'.') return false;
  for (QChar c : fileName.sliced(dot + 1))
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
  const QRegularExpression target =
      QRegularExpression::fromWildcard(targetPattern, Qt::CaseInsensitive);
  return target.match(fileName.first(dot)).hasMatch();
}

int removeWriteLeftovers(const QString& systemPathPattern) {
  const qsizetype slash =
      std::max(systemPathPattern.lastIndexOf(u'\\'), systemPathPattern.lastIndexOf(u'/'));
  if (slash < 0) return 0;
  const QString pattern = systemPathPattern.mid(slash + 1);
  return deleteFilesWhere(systemPathPattern.left(slash + 1), [&pattern](const QString& name) {
    return isWriteLeftover(name, pattern);
  });
}

QString setAside(const QString& systemPath) {
  const QString native = mapPath(systemPath);
  if (!QFileInfo::exists(native) && !QFileInfo(native).isSymLink()) return QString();
  for (int n = 1; n < 1000; ++n) {
    const QString suffix =
        QStringLiteral(".beschaedigt") + (n > 1 ? QString::number(n) : QString());
    if (QFileInfo::exists(native + suffix) || QFileInfo(native + suffix).isSymLink()) continue;
    if (::rename(QFile::encodeName(native).constData(),
                 QFile::encodeName(native + suffix).constData()) != 0)
      return QString();
    return systemPath + suffix;
  }
  return QString();
}

QString setAsideSaid(const QString& systemPath) {
  const QString aside = setAside(systemPath);
  return systemPath + (aside.isEmpty()
                           ? QStringLiteral(" (nicht beiseitegelegt)")
                           : QStringLiteral(" (beiseitegelegt als ") + aside + QLatin1Char(')'));
}

bool appendLine(const QString& systemPath, const QString& line) {
  const QString native = mapPath(systemPath);
  QDir().mkpath(QFileInfo(native).absolutePath());
  // Never through a link, and never waiting on a pipe or a device in the log's place.
  const int fd = ::open(QFile::encodeName(native).constData(),
                        O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const off_t before = ok ? info.st_size : 0;
  QByteArray bytes = toAnsi(line) + "\r\n";
  // A line that a crash left part-written keeps its own line: the new one starts on the
  // next.
  char last = '\n';
  if (ok && before > 0 && ::pread(fd, &last, 1, before - 1) != 1) ok = false;
  if (last != '\n') bytes.prepend("\r\n");
  bool begun = false;
  for (qsizetype done = 0; ok && done < bytes.size();) {
    begun = true;
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += n;
  }
  // Whole or not at all: what a full disk let through of the line is taken back.
  if (!ok && begun) (void)!::ftruncate(fd, before);
  ::close(fd);
  return ok;
}

namespace {

// Opens the plain file for writing in place, never through a link and never waiting on a
// pipe or a device in its place; -1 when it cannot, with its size in `size`.
int openInPlace(const QString& native, int flags, off_t& size) {
  const int fd = ::open(QFile::encodeName(native).constData(),
                        O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = info.st_size;
  return fd;
}

}  // namespace

bool writeFileTail(const QString& systemPath, qint64 at, const QByteArray& bytes) {
  const QString native = mapPath(systemPath);
  QDir().mkpath(QFileInfo(native).absolutePath());
  off_t size = 0;
  const int fd = openInPlace(native, O_CREAT, size);
  if (fd < 0) return false;
  bool ok = size >= at;
  if (ok) {
    ok = writeAllAt(fd, bytes.constData(), size_t(bytes.size()), off_t(at)) &&
         ::ftruncate(fd, off_t(at + bytes.size())) == 0 && ::fdatasync(fd) == 0;
    // What went in of the bytes is taken back.
    if (!ok) (void)!::ftruncate(fd, off_t(at));
  }
  ::close(fd);
  return ok;
}

bool writeFileInPlace(const QString& systemPath, const QByteArray& bytes, Outlives outlives) {
  const QString native = mapPath(systemPath);
  QDir().mkpath(QFileInfo(native).absolutePath());
  off_t size = 0;
  const int fd = openInPlace(native, O_CREAT, size);
  if (fd < 0) return false;
  // Room for the new bytes first: a full disk then leaves the old content as it was.
  const int room =
      bytes.size() > size ? ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) : 0;
  bool ok = room == 0 || (errno != ENOSPC && errno != EDQUOT);
  if (ok) {
    QByteArray padded = bytes;
    if (padded.size() < size) padded.append(QByteArray(qsizetype(size) - padded.size(), ' '));
    ok = writeAllAt(fd, padded.constData(), size_t(padded.size()), 0) &&
         ::ftruncate(fd, off_t(bytes.size())) == 0 &&
         (outlives == Outlives::Kill || ::fdatasync(fd) == 0);
  }
  ::close(fd);
  return ok;
}

bool overwriteFileBytes(const QString& systemPath, qint64 at, const QByteArray& bytes) {
  off_t size = 0;
  const int fd = openInPlace(mapPath(systemPath), 0, size);
  if (fd < 0) return false;
  const bool ok = at >= 0 && size >= at + bytes.size() &&
                  writeAllAt(fd, bytes.constData(), size_t(bytes.size()), off_t(at));
  ::close(fd);
  return ok;
}

namespace {

// The names of the folder's entries of the account's own whose mode (a link not followed)
// `take` takes, sorted without regard to case. Read from the folder itself: Qt's listings
// pass over a name whose bytes do not decode.
QStringList namesIn(const QString& systemFolder, bool (*take)(mode_t mode)) {
  QStringList names;
  const QByteArray folder = QFile::encodeName(mapPath(systemFolder));
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        ownedByAccount(info) && take(info.st_mode))
      names << QFile::decodeName(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), caseBlindLess);
  return names;
}

}  // namespace

QStringList listEveryFile(const QString& systemFolder) {
  return namesIn(systemFolder, [](mode_t mode) { return S_ISREG(mode); });
}

QStringList listSpecialFiles(const QString& systemFolder) {
  return namesIn(systemFolder,
                 [](mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode); });
}

QStringList listFiles(const QString& systemFolder) {
  QStringList files =
      QDir(mapPath(systemFolder)).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  files.removeIf([](const QString& name) { return name.startsWith(QLatin1String("~$")); });
  return files;
}

}  // namespace platform
