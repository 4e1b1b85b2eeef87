// The updater on any name a file in the update folder can have: the fuzz bytes are the
// name, as the file list decodes it from the disk or as the station's code page reads it.
//
// - A name is refused exactly when it begins with "." or "~$" or holds a folder separator,
//   "..", a control character or an undecodable byte; taking the refused names out keeps
//   the others in their order.
// - A name that is kept leads, joined to the data folder or to the update folder, to a
//   file directly in that folder: never to a file of another folder.
// - Its log line is one line, whatever the name holds.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "fuzz_check.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "update_files.h"

namespace {

const QString kData = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\");

QString gDataFolder;    // native
QString gUpdateFolder;  // native

bool expectedPlain(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1String("~$")) ||
      name.contains(QLatin1String("..")))
    return false;
  for (QChar c : name)
    if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c.unicode() < 0x20 ||
        c.unicode() == 0x7F || c.unicode() == 0xFFFD)
      return false;
  return true;
}

void checkName(const QString& name) {
  const bool plain = updater::isPlainFileName(name);
  FUZZ_CHECK(plain == expectedPlain(name), "a name is refused exactly for its separators");

  QStringList names = {QStringLiteral("a.exe"), name, QStringLiteral("b.txt")};
  const QStringList refused = updater::takeUnsafeNames(names);
  FUZZ_CHECK(names.size() + refused.size() == 3, "no name is lost or added");
  FUZZ_CHECK(names.first() == QLatin1String("a.exe") && names.last() == QLatin1String("b.txt"),
             "plain names stay in their order");
  FUZZ_CHECK(refused.isEmpty() == plain, "the name is taken out exactly when refused");
  if (!plain) return;

  const QFileInfo installed(platform::mapPath(kData + name));
  FUZZ_CHECK(installed.absolutePath() == gDataFolder, "an installed file stays in the data folder");
  const QFileInfo update(platform::mapPath(kData + updater::UpdatePrefix + name));
  FUZZ_CHECK(update.absolutePath() == gUpdateFolder, "an update file stays in the update folder");
}

void checkLogLine(const QString& name) {
  const QString log = kData + updater::FailureLog;
  platform::deleteFile(log);
  updater::logUpdate(kData, updater::NameRefused, updater::UpdatePrefix + name);
  const QByteArray written = platform::readFileBytes(log).value_or(QByteArray());
  FUZZ_CHECK(written.endsWith("\r\n"), "the line is written whole");
  const QByteArray line = written.chopped(2);
  FUZZ_CHECK(!line.contains('\r') && !line.contains('\n'), "the entry is one line");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useTemporaryRoot("update-names");
  platform::makeFolder(kData + updater::UpdateFolder);
  gDataFolder = QFileInfo(platform::mapPath(kData + QStringLiteral("x"))).absolutePath();
  gUpdateFolder = QFileInfo(platform::mapPath(kData + updater::UpdatePrefix + QStringLiteral("x")))
                      .absolutePath();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  for (const QString& name : {QFile::decodeName(bytes), fuzz::ansiText(data, size)}) {
    checkName(name);
    checkLogLine(name);
  }
  return 0;
}
