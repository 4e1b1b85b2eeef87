#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// The permission bits of the file (following a link, as the writer does); nullopt when it
// is missing or no plain file.
std::optional<mode_t> fileMode(const QString& native) {
  struct stat st;
  if (::stat(QFile::encodeName(native).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return st.st_mode & 0777;
}

constexpr mode_t OwnerOnly = 0700;

}  // namespace

std::optional<QByteArray> readFileBytes(const QString& systemPath) {
  QFile f(mapPath(systemPath));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

std::optional<MappedFile> MappedFile::open(const QString& systemPath) {
  MappedFile mapped;
  mapped.file_ = std::make_shared<QFile>(mapPath(systemPath));
  if (!mapped.file_->open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = mapped.file_->size();
  if (size == 0) return mapped;
  if (uchar* data = mapped.file_->map(0, size)) {
    mapped.bytes_ = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    return mapped;
  }
  // A file that cannot be mapped is read.
  mapped.bytes_ = mapped.file_->readAll();
  if (mapped.file_->error() != QFileDevice::NoError) return std::nullopt;
  return mapped;
}

std::optional<QString> readTextFile(const QString& systemPath) {
  auto bytes = readFileBytes(systemPath);
  if (!bytes) return std::nullopt;
  return fromAnsi(*bytes);
}

namespace {

// The atomic writer behind writeFileAtomic and copyFileAtomic. The file gets `newMode` when
// given, else keeps its own (a new file: 0666 less the umask).
bool writeAtomic(const QString& native, const QByteArray& bytes, std::optional<mode_t> newMode) {
  QDir().mkpath(QFileInfo(native).absolutePath());
  // QSaveFile copies the old file's permissions as QFileInfo reports them, which for root
  // adds owner read and write (0444 became 0644), and it gives a new file 0666 less the
  // umask. So the mode is set here, on the temporary file before any byte is in it.
  std::optional<mode_t> mode = fileMode(native);
  if (mode && !(*mode & S_IWUSR)) return false;
  if (newMode) mode = newMode;
  if (isPrivate(native)) mode = mode ? *mode & OwnerOnly : mode_t(0600);
  QSaveFile f(native);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (mode && ::fchmod(f.handle(), *mode) != 0) {
    f.cancelWriting();
    return false;
  }
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

}  // namespace

bool writeFileAtomic(const QString& systemPath, const QByteArray& bytes) {
  return writeAtomic(mapPath(systemPath), bytes, std::nullopt);
}

namespace {

// Copies the source over the target through the atomic writer; the copy gets the source's
// permission bits and the `extra` bits the target's native path and that mode call for.
bool copyAtomic(const QString& fromSystemPath, const QString& toSystemPath,
                mode_t (*extra)(const QString& target, mode_t mode)) {
  const QString from = mapPath(fromSystemPath);
  const std::optional<mode_t> mode = fileMode(from);
  if (!mode) return false;
  const auto bytes = readFileBytes(from);
  const QString to = mapPath(toSystemPath);
  return bytes && writeAtomic(to, *bytes, *mode | (extra ? extra(to, *mode) : 0));
}

constexpr mode_t ExecuteBits = 0111;

mode_t keepRunnable(const QString& target, mode_t mode) {
  mode_t bits = fileMode(target).value_or(0) & ExecuteBits;
  if (target.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) bits |= (mode & 0444) >> 2;
  return bits;
}

}  // namespace

bool copyFileAtomic(const QString& fromSystemPath, const QString& toSystemPath) {
  return copyAtomic(fromSystemPath, toSystemPath, nullptr);
}

bool installFileAtomic(const QString& fromSystemPath, const QString& toSystemPath) {
  return copyAtomic(fromSystemPath, toSystemPath, keepRunnable);
}

bool setNormalAttributes(const QString& systemPath) {
  const QString native = mapPath(systemPath);
  const std::optional<mode_t> mode = fileMode(native);
  if (!mode) return false;
  return (*mode & S_IWUSR) || ::chmod(QFile::encodeName(native).constData(), *mode | S_IWUSR) == 0;
}

bool writeTextFileAtomic(const QString& systemPath, const QString& text) {
  return writeFileAtomic(systemPath, toAnsi(text));
}

void markPrivateFolder(const QString& systemPath) {
  const QString native = mapPath(systemPath);
  QDir().mkpath(native);
  const QByteArray path = QFile::encodeName(native);
  struct stat st;
  if (::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) != OwnerOnly)
    ::chmod(path.constData(), OwnerOnly);
}

void markPrivate(const QString& systemPath) {
  const QString native = mapPath(systemPath);
  {
    PrivateFiles& files = privateFiles();
    const QMutexLocker lock(&files.mutex);
    if (!files.paths.contains(native, Qt::CaseInsensitive)) files.paths << native;
  }
  if (const auto mode = fileMode(native); mode && (*mode & ~OwnerOnly))
    ::chmod(QFile::encodeName(native).constData(), *mode & OwnerOnly);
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
  QDir dir(mapPath(systemPathPattern.left(slash + 1)));
  int removed = 0;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
    if (isWriteLeftover(name, pattern) && dir.remove(name)) ++removed;
  return removed;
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

bool appendLine(const QString& systemPath, const QString& line) {
  const QString native = mapPath(systemPath);
  QDir().mkpath(QFileInfo(native).absolutePath());
  const int fd =
      ::open(QFile::encodeName(native).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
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

QStringList listEveryFile(const QString& systemFolder) {
  // Read from the folder itself: Qt's listings pass over a name whose bytes do not decode.
  QStringList names;
  const QByteArray folder = QFile::encodeName(mapPath(systemFolder));
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::lstat((folder + '/' + name).constData(), &info) == 0 && S_ISREG(info.st_mode))
      names << QFile::decodeName(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return names;
}

QStringList listFiles(const QString& systemFolder) {
  QStringList files =
      QDir(mapPath(systemFolder)).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  files.removeIf([](const QString& name) { return name.startsWith(QLatin1String("~$")); });
  return files;
}

}  // namespace platform
