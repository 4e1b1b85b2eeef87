/*
 * Turns Windows-style paths into native ones below a single root folder and does the file work on
 * the results. Mapping looks at the disk for each component's spelling, so the same input can map
 * differently once folders have been made or removed. Creating, testing and deleting one file hand
 * the mapped path to Qt. Emptying a folder instead goes through openOwnedFolder and works on the
 * descriptor it returns.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/owned_folders.h"

namespace platform {

QString rootFolder() {
  const QByteArray root = qgetenv("QUENDAL_ROOT");
  if (!root.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(root));
  return QDir::homePath() + QStringLiteral("/.quendal");
}

namespace {

// The entry of `folder` whose name equals `component` without regard to case; the
// exact name wins when several differ only in case.
QString matchComponent(const QString& folder, const QString& component) {
  const QDir dir(folder);
  // Nothing can be matched in a missing folder, so from the first missing component on, mapPath
  // appends the rest as given.
  if (!dir.exists()) return component;
  if (QFileInfo::exists(folder + QLatin1Char('/') + component)) return component;
  const QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries)
    if (entry.compare(component, Qt::CaseInsensitive) == 0) return entry;
  return component;
}

}  // namespace

QString mapPath(const QString& systemPath) {
  // Tested before the separators change: afterwards a UNC path given with backslashes would start
  // with "/" as well and come back unmapped.
  if (systemPath.startsWith(QLatin1Char('/'))) return systemPath;
  QString path = systemPath;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Remembered here because SkipEmptyParts drops the empty part behind a final separator.
  const bool trailing = path.endsWith(QLatin1Char('/'));

  QString result = rootFolder();
  QStringList parts;
  if (path.startsWith(QLatin1String("//"))) {
    result += QStringLiteral("/unc");
    parts = path.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  } else if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter()) {
    result += QLatin1Char('/') + path.at(0).toLower();
    parts = path.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  } else {
    // A relative path is taken relative to the root's drive c:.
    result += QStringLiteral("/c");
    parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  }
  // "." stays where it is and ".." goes up one component, never above the drive (or the
  // UNC folder), so no system path leads out of the root.
  const qsizetype top = result.size();
  for (const QString& part : parts) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      const qsizetype slash = result.lastIndexOf(QLatin1Char('/'));
      // With the root "/r" and drive c, top is 4. From "/r/c/QUENDAL" the last slash is at 4, so
      // ".." leaves "/r/c"; a second ".." finds it at 2 and changes nothing.
      if (slash >= top) result.truncate(slash);
      continue;
    }
    result += QLatin1Char('/') + matchComponent(result, part);
  }
  if (trailing) result += QLatin1Char('/');
  return result;
}

bool isSystemPath(QStringView path) {
  const auto separator = [](QChar c) { return c == u'\\' || c == u'/'; };
  // isLetter also takes letters of other scripts, hence the limit to ASCII.
  if (path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128)
    return path.size() == 2 || separator(path[2]);
  return path.size() > 2 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

bool makeFolder(const QString& systemPath) {
  const QString native = mapPath(systemPath);
  return QDir().mkpath(native);
}

bool pathExists(const QString& systemPath) {
  return QFileInfo::exists(mapPath(systemPath));
}

int deleteFilesWhere(const QString& systemFolder,
                     const std::function<bool(const QString& name)>& which) {
  const int fd = openOwnedFolder(systemFolder);
  if (fd < 0) return 0;
  // On success the stream takes over the descriptor and closedir closes it; after a failure it
  // still has to be closed by hand.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return 0;
  }
  int deleted = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    // Status and deletion both go by the raw name relative to the open descriptor, so the folder's
    // path is not looked up again. `which` is asked about regular files alone, and a file that
    // cannot be deleted is left out of the count.
    if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        which(QFile::decodeName(name)) && ::unlinkat(fd, name.constData(), 0) == 0)
      ++deleted;
  }
  ::closedir(dir);
  return deleted;
}

void deleteFilesIn(const QString& systemFolder) {
  // Hidden files stay.
  deleteFilesWhere(systemFolder, [](const QString& name) { return !name.startsWith(u'.'); });
}

bool deleteFile(const QString& systemPath) {
  const QString native = mapPath(systemPath);
  if (!QFileInfo::exists(native)) return true;
  return QFile::remove(native);
}

}  // namespace platform

namespace DataFolder {
void create() {
  platform::makeFolder(Path);
  for (const QLatin1String& sub : SubFolders) platform::makeFolder(sub);
}
}  // namespace DataFolder
