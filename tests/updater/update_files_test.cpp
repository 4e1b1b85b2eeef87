// The updater's checks and copies: which files a full installation has, and copies that
// never leave a half-written target.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <optional>

#include "update_files.h"
#include "updater_fixture.h"

namespace {

using namespace updatertest;
using updater::CopyResult;
using updater::RequiredFile;
using Place = RequiredFile::Place;

TEST(RequiredFiles, PresentAsTheStationFindsThem) {
  struct Case {
    const char* what;
    RequiredFile file;
    std::function<void()> setUp;
    bool present;
  };
  const RequiredFile client{Place::DataFolder, QLatin1String("quendal_cl.exe")};
  const Case cases[] = {
      {"client file", client, [] { put(kClient, "x"); }, true},
      {"client file named in another case", client,
       [] { put(kData + QStringLiteral("Quendal_CL.EXE"), "x"); }, true},
      {"no client file", client, [] { platform::makeFolder(kData); }, false},
      {"hidden client file", client, [] { put(kData + QStringLiteral(".quendal_cl.exe"), "x"); },
       false},
      {"a folder of that name", client, [] { platform::makeFolder(kClient); }, false},
      {"library the loader finds",
       {Place::SystemLibrary, QLatin1String("libQt6Core.so.6")},
       [] {},
       true},
      {"library nowhere",
       {Place::SystemLibrary, QLatin1String("libquendal-fehlt.so.1")},
       [] {},
       false},
      {"a path is no library name",
       {Place::SystemLibrary, QLatin1String("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6")},
       [] {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::deleteFile(kClient);
    c.setUp();
    EXPECT_EQ(updater::isPresent(kData, c.file), c.present);
    platform::deleteFile(kData + QStringLiteral("Quendal_CL.EXE"));
    platform::deleteFile(kData + QStringLiteral(".quendal_cl.exe"));
    QDir(platform::mapPath(kClient)).removeRecursively();
  }
}

// The shipped list names the client first and libraries that exist (a misspelt name would
// refuse every update).
TEST(RequiredFiles, ShippedListIsFoundOnAFullInstallation) {
  EXPECT_EQ(updater::firstMissing(kData, updater::RequiredFiles), &updater::RequiredFiles[0]);
  put(kClient, "x", 0755);
  const RequiredFile* missing = updater::firstMissing(kData, updater::RequiredFiles);
  EXPECT_EQ(missing, nullptr) << (missing ? missing->name.data() : "");
}

// Every library the built client's program needs beyond the C and C++ runtime is on the
// list: a client linked against a library the list lacks would pass the check of a station
// where it cannot start.
TEST(RequiredFiles, NameEveryLibraryTheBuiltClientNeeds) {
#ifdef QUENDAL_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitized client is not the shipped one";
#endif
  QProcess objdump;
  objdump.start(QStringLiteral("objdump"), {QStringLiteral("-p"), QStringLiteral(QUENDAL_CL_EXE)});
  ASSERT_TRUE(objdump.waitForFinished(30000));
  ASSERT_EQ(objdump.exitCode(), 0);
  static const QRegularExpression needed(QStringLiteral("^\\s*NEEDED\\s+(\\S+)\\s*$"),
                                         QRegularExpression::MultilineOption);
  static const QRegularExpression runtime(
      QStringLiteral("^(libc|libm|libstdc\\+\\+|libgcc_s|ld-linux.*)\\.so"));
  QStringList listed;
  for (const RequiredFile& file : updater::RequiredFiles)
    if (file.place == Place::SystemLibrary) listed << file.name;
  QStringList libraries;
  for (const auto& match :
       needed.globalMatch(QString::fromLocal8Bit(objdump.readAllStandardOutput())))
    libraries << match.captured(1);
  ASSERT_FALSE(libraries.isEmpty());
  for (const QString& library : libraries) {
    if (runtime.match(library).hasMatch()) continue;
    EXPECT_TRUE(listed.contains(library))
        << library.toStdString() << " is missing from RequiredFiles in updater/update_files.h";
  }
}

TEST(RequiredFiles, TheFirstMissingInOrderIsNamed) {
  put(kClient, "x");
  const RequiredFile files[] = {
      {Place::DataFolder, QLatin1String("quendal_cl.exe")},
      {Place::SystemLibrary, QLatin1String("libquendal-a.so.1")},
      {Place::SystemLibrary, QLatin1String("libquendal-b.so.1")},
  };
  EXPECT_EQ(updater::firstMissing(kData, files), &files[1]);
}

TEST(CopyOver, ReplacesWholeOrNotAtAll) {
  struct Case {
    const char* what;
    std::optional<mode_t> source;  // the new file in temp, when there
    std::optional<mode_t> target;  // the old file, when there
    QString to;
    CopyResult result;
    QByteArray after;
    int modeAfter;
  };
  const QString from = kTemp + QStringLiteral("Zelmor.exe");
  const QString installed = kData + QStringLiteral("Zelmor.exe");
  const Case cases[] = {
      {"nothing to copy", {}, 0644, installed, CopyResult::NoSource, "old", 0644},
      {"read-only target", 0755, 0444, installed, CopyResult::Failed, "old", 0444},
      {"writable target takes the source's mode", 0755, 0600, installed, CopyResult::Copied, "new",
       0755},
      {"new target in a new folder",
       0640,
       {},
       kData + QStringLiteral("neu\\Zelmor.exe"),
       CopyResult::Copied,
       "new",
       0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& file : {from, c.to}) {
      if (platform::pathExists(file)) setMode(file, 0644);
      platform::deleteFile(file);
    }
    if (c.source) put(from, "new", *c.source);
    if (c.target) put(c.to, "old", *c.target);
    EXPECT_EQ(updater::copyOver(from, c.to), c.result);
    EXPECT_EQ(contentOf(c.to), c.after);
    EXPECT_EQ(modeOf(c.to), c.modeAfter);
  }
}

}  // namespace
