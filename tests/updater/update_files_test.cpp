// The updater's checks and copies: which files a full installation has, and copies that
// never leave a half-written target.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <optional>

#include "support/build_paths.h"
#include "update_files.h"
#include "updater_fixture.h"

namespace {

using namespace updatertest;
using updater::CopyResult;
using updater::RequiredFile;
using Place = RequiredFile::Place;

const QString kPlugins = QStringLiteral("c:\\plugins\\");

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
      {"plugin Qt finds", {Place::QtPlugin, QLatin1String("platforms/libqxcb.so")}, [] {}, true},
      {"plugin of a kind Qt has none of",
       {Place::QtPlugin, QLatin1String("platforms/libqquendal.so")},
       [] {},
       false},
      {"plugin file that does not load",
       {Place::QtPlugin, QLatin1String("platforms/libqkaputt.so")},
       [] { put(kPlugins + QStringLiteral("platforms\\libqkaputt.so"), "kein ELF"); },
       false},
      {"plugin as a library name",
       {Place::SystemLibrary, QLatin1String("libqxcb.so")},
       [] {},
       false},
  };
  // A plugin folder of the station's own, searched after Qt's.
  ASSERT_TRUE(platform::makeFolder(kPlugins + QStringLiteral("platforms")));
  QCoreApplication::addLibraryPath(platform::mapPath(kPlugins));
  const auto dropFolder =
      qScopeGuard([] { QCoreApplication::removeLibraryPath(platform::mapPath(kPlugins)); });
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

// The list matches the built client both ways. Every library its program needs beyond the
// C and C++ runtime is on it, and a plugin of every kind its Qt libraries load for it: a
// client needing what the list lacks would pass the check of a station where it cannot
// start. And everything on it is needed: an entry the client no longer needs would refuse
// every update on a station without it.
TEST(RequiredFiles, MatchWhatTheBuiltClientNeeds) {
#ifdef QUENDAL_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitized client is not the shipped one";
#endif
  QProcess objdump;
  objdump.start(QStringLiteral("objdump"),
                {QStringLiteral("-p"), testsupport::builtFile(QStringLiteral(QUENDAL_CL_EXE))});
  ASSERT_TRUE(objdump.waitForFinished(30000));
  ASSERT_EQ(objdump.exitCode(), 0);
  static const QRegularExpression needed(QStringLiteral("^\\s*NEEDED\\s+(\\S+)\\s*$"),
                                         QRegularExpression::MultilineOption);
  static const QRegularExpression runtime(
      QStringLiteral("^(libc|libm|libstdc\\+\\+|libgcc_s|ld-linux.*)\\.so"));
  QStringList libraries;
  for (const auto& match :
       needed.globalMatch(QString::fromLocal8Bit(objdump.readAllStandardOutput())))
    if (!runtime.match(match.captured(1)).hasMatch()) libraries << match.captured(1);
  ASSERT_FALSE(libraries.isEmpty());

  QStringList listed;
  QStringList plugins;
  for (const RequiredFile& file : updater::RequiredFiles) {
    if (file.place == Place::SystemLibrary) listed << file.name;
    if (file.place == Place::QtPlugin) plugins << file.name;
  }
  for (const QString& library : libraries)
    EXPECT_TRUE(listed.contains(library))
        << library.toStdString() << " is missing from RequiredFiles in updater/update_files.h";
  for (const QString& library : listed)
    EXPECT_TRUE(libraries.contains(library))
        << library.toStdString() << " in RequiredFiles is not needed by the client";

  // The plugins the client's Qt libraries load as it runs, by the folder of their kind.
  struct Kind {
    const char* folder;
    const char* loadedBy;
  };
  const Kind kinds[] = {
      {"platforms", "libQt6Gui.so.6"},
      {"sqldrivers", "libQt6Sql.so.6"},
      {"multimedia", "libQt6Multimedia.so.6"},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.folder);
    const QString folder = QLatin1String(kind.folder) + QLatin1Char('/');
    const auto ofKind = std::count_if(plugins.begin(), plugins.end(),
                                      [&](const QString& p) { return p.startsWith(folder); });
    EXPECT_EQ(ofKind, libraries.contains(QLatin1String(kind.loadedBy)) ? 1 : 0)
        << "the client " << (libraries.contains(QLatin1String(kind.loadedBy)) ? "needs" : "lacks")
        << " " << kind.loadedBy;
  }
  for (const QString& plugin : plugins)
    EXPECT_TRUE(std::any_of(std::begin(kinds), std::end(kinds),
                            [&](const Kind& k) {
                              return plugin.startsWith(QLatin1String(k.folder) + QLatin1Char('/'));
                            }))
        << plugin.toStdString() << " in RequiredFiles is of a kind the client does not load";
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
    QString name;                  // the file's name in temp and where it goes
    std::optional<mode_t> source;  // the new file in temp, when there
    std::optional<mode_t> target;  // the old file, when there
    int modeAfter;                 // of the target
    CopyResult result = CopyResult::Copied;
    QString to = {};  // empty: the data folder + name
  };
  const QString zelmor = QStringLiteral("Zelmor.exe");
  const QString readme = QStringLiteral("liesmich.txt");
  const QString library = QStringLiteral("libquendal.so.1");
  const Case cases[] = {
      {"nothing to copy", zelmor, {}, 0644, 0644, CopyResult::NoSource},
      {"read-only target", zelmor, 0755, 0444, 0444, CopyResult::Failed},
      {"writable target takes the source's mode", zelmor, 0755, 0600, 0755},
      // A download leaves a program without its execute bits: it must stay runnable.
      {"downloaded program over a program", zelmor, 0644, 0755, 0755},
      {"downloaded program new on the station", zelmor, 0644, {}, 0755},
      {"program an earlier update left unrunnable", zelmor, 0644, 0644, 0755},
      {"program named in capitals", QStringLiteral("BRANTIK.EXE"), 0640, {}, 0750},
      {"private program stays private", zelmor, 0600, {}, 0700},
      {"downloaded library over a runnable one", library, 0644, 0755, 0755},
      {"text file stays a text file", readme, 0644, 0644, 0644},
      // Whatever the download left, only the owner may write what is installed.
      {"world-writable program", zelmor, 0777, 0755, 0755},
      {"group-writable program new on the station", zelmor, 0775, {}, 0755},
      {"world-writable text file", readme, 0666, 0644, 0644},
      {"new text file", readme, 0600, {}, 0600},
      {"new target in a new folder",
       zelmor,
       0640,
       {},
       0750,
       CopyResult::Copied,
       kData + QStringLiteral("neu\\Zelmor.exe")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString from = kTemp + c.name;
    const QString to = c.to.isEmpty() ? kData + c.name : c.to;
    for (const QString& file : {from, to}) {
      if (platform::pathExists(file)) setMode(file, 0644);
      platform::deleteFile(file);
    }
    if (c.source) put(from, "new", *c.source);
    if (c.target) put(to, "old", *c.target);
    EXPECT_EQ(updater::copyOver(from, to), c.result);
    EXPECT_EQ(contentOf(to), c.result == CopyResult::Copied ? QByteArray("new") : "old");
    EXPECT_EQ(modeOf(to), c.modeAfter);
  }
}

}  // namespace
