/*
 * Looks for the files an installation needs, replaces single files, sorts out unusable names and
 * writes the update log. The functions keep nothing in memory between calls; what they share is
 * the data folder on disk. copyOver only returns its result and leaves logging to the caller,
 * while closeFolder logs through logUpdate itself.
 */
#include "update_files.h"
#include <QFile>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/libraries.h"

namespace updater {

bool isPresent(const QString& dataFolder, const RequiredFile& file) {
  switch (file.place) {
    case RequiredFile::Place::DataFolder:
      // The folder is listed afresh on each call, and "QUENDAL_CL.EXE" also satisfies
      // "quendal_cl.exe".
      return platform::listFiles(dataFolder).contains(file.name, Qt::CaseInsensitive);
    case RequiredFile::Place::SystemLibrary:
      return platform::libraryAvailable(file.name);
    case RequiredFile::Place::QtPlugin:
      return platform::qtPluginAvailable(file.name);
  }
  return false;
}

const RequiredFile* firstMissing(const QString& dataFolder, std::span<const RequiredFile> files) {
  // The returned pointer points into the caller's array, so that array must outlive it; an empty
  // span gives nullptr.
  for (const RequiredFile& file : files)
    if (!isPresent(dataFolder, file)) return &file;
  return nullptr;
}

CopyResult copyOver(const QString& fromSystemPath, const QString& toSystemPath) {
  // Tested first so that a missing source is told apart from a failed copy: CopyUpdateFiles logs
  // it only for files it had listed.
  if (!platform::pathExists(fromSystemPath)) return CopyResult::NoSource;
  return platform::installFileAtomic(fromSystemPath, toSystemPath) ? CopyResult::Copied
                                                                   : CopyResult::Failed;
}

bool isPlainFileName(QStringView name) {
  // Two dots are refused anywhere in the name, so "a..b.txt" fails although it names no other
  // folder.
  if (name.isEmpty() || name.startsWith(u'.') || name.startsWith(u"~$") || name.contains(u".."))
    return false;
  for (QChar c : name)
    if (c == u'\\' || c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F ||
        c == QChar::ReplacementCharacter)
      return false;
  return true;
}

QStringList takeUnsafeNames(QStringList& names) {
  QStringList unsafe;
  names.removeIf([&unsafe](const QString& name) {
    if (isPlainFileName(name)) return false;
    unsafe << name;
    return true;
  });
  return unsafe;
}

void logUpdate(const QString& dataFolder, QLatin1String words, const QString& subject) {
  QString shown = subject;
  for (QChar& c : shown)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
  const QString log = dataFolder + FailureLog;
  platform::makeFolder(log.left(log.lastIndexOf(QLatin1Char('\\'))));
  platform::appendLine(log, platform::nowDate() + QLatin1Char('_') + platform::nowTime() +
                                QLatin1Char('_') + words + shown);
}

std::optional<platform::RefusedFolder> closeFolder(const QString& dataFolder,
                                                   const QString& systemFolder) {
  const platform::ClosedFolder closed = platform::markPrivateFolder(systemFolder);
  // All are put aside before the first is written down: the log may be one of them.
  QStringList links;
  for (const QString& link : closed.links) links << platform::setAsideSaid(link);
  QStringList folders;
  for (const QString& folder : closed.othersFolders) folders << platform::setAsideSaid(folder);
  QStringList files;
  for (const QString& file : closed.othersFiles) files << platform::setAsideSaid(file);
  for (const QString& line : links) logUpdate(dataFolder, LinkRefused, line);
  for (const QString& line : folders) logUpdate(dataFolder, OthersFolderRefused, line);
  for (const QString& line : files) logUpdate(dataFolder, OthersFileRefused, line);
  return closed.refused;
}

void countPause() {
  // volatile keeps the compiler from dropping a loop whose result nobody reads.
  volatile int count = 0;
  for (int i = 1; i <= 2'000'000; ++i) count = i;
}

}  // namespace updater
