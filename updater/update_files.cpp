#include "update_files.h"
#include <QFile>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/libraries.h"

namespace updater {

bool isPresent(const QString& dataFolder, const RequiredFile& file) {
  switch (file.place) {
    case RequiredFile::Place::DataFolder:
      return platform::listFiles(dataFolder).contains(file.name, Qt::CaseInsensitive);
    case RequiredFile::Place::SystemLibrary:
      return platform::libraryAvailable(file.name);
  }
  return false;
}

const RequiredFile* firstMissing(const QString& dataFolder, std::span<const RequiredFile> files) {
  for (const RequiredFile& file : files)
    if (!isPresent(dataFolder, file)) return &file;
  return nullptr;
}

CopyResult copyOver(const QString& fromSystemPath, const QString& toSystemPath) {
  if (!platform::pathExists(fromSystemPath)) return CopyResult::NoSource;
  return platform::copyFileAtomic(fromSystemPath, toSystemPath) ? CopyResult::Copied
                                                                : CopyResult::Failed;
}

void logFailedCopy(const QString& dataFolder, const QString& targetSystemPath) {
  platform::appendLine(dataFolder + FailureLog,
                       platform::nowDate() + QLatin1Char('_') + platform::nowTime() +
                           QStringLiteral("_Update nicht kopiert: ") + targetSystemPath);
}

void countPause() {
  volatile int count = 0;
  for (int i = 1; i <= 2'000'000; ++i) count = i;
}

}  // namespace updater
