/*
 * Checks the mapping of Windows-style paths to native paths below a root folder, and the file
 * helpers that work through this mapping. Tests name files by their system path and then look at
 * the outcome either through the platform functions or directly with QDir and QFile below root().
 * Some compare a whole folder listing, so they need a root without files left over from other
 * tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/files.h"
#include "platform/paths.h"

namespace {

QString root() {
  return platform::rootFolder();
}

// The drive letter becomes a lower-case folder, while the other components keep the given case.
// That holds as long as no entry with another spelling exists below the root, since an existing
// one would win. Doubled separators collapse, a trailing one stays, and a share goes below /unc.
TEST(PathMapping, DriveAndSeparators) {
  struct Case {
    const char* system;
    const char* native;  // below the root
  } cases[] = {
      {"c:\\ProgramData\\Qor\\quendal\\cl.ini", "/c/ProgramData/Qor/quendal/cl.ini"},
      {"C:\\ProgramData\\Qor\\quendal\\cl.ini", "/c/ProgramData/Qor/quendal/cl.ini"},
      {"c:/ProgramData/Qor/quendal/cl.ini", "/c/ProgramData/Qor/quendal/cl.ini"},
      {"C:\\QUENDAL", "/c/QUENDAL"},
      {"c:\\snapshot\\", "/c/snapshot/"},
      {"D:\\x\\\\y", "/d/x/y"},
      {"\\\\server\\share\\FP1.mdb", "/unc/server/share/FP1.mdb"},
      {"c:\\a\\.\\b\\..\\c.ini", "/c/a/c.ini"},
      // ".." never leads above the drive, so nothing leaves the root.
      {"c:\\ProgramData\\Qor\\quendal\\data\\..\\..\\..\\..\\..\\x.ini", "/c/x.ini"},
      {"c:\\..\\..\\etc\\passwd", "/c/etc/passwd"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::mapPath(QString::fromLatin1(c.system)), root() + QLatin1String(c.native))
        << c.system;
}

TEST(PathMapping, ComponentsMatchExistingEntriesWithoutRegardToCase) {
  // The folders are made through QDir with a native path, so the unusual spelling reaches the disk
  // as written and differs from the one mapPath is asked for.
  ASSERT_TRUE(QDir().mkpath(root() + "/c/programdata/QOR/Quendal"));
  QFile f(root() + "/c/programdata/QOR/Quendal/CL.INI");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_EQ(platform::mapPath("c:\\ProgramData\\Qor\\quendal\\cl.ini"),
            root() + "/c/programdata/QOR/Quendal/CL.INI");
  // A missing component keeps the given case below the matched ones.
  EXPECT_EQ(platform::mapPath("C:\\PROGRAMDATA\\qor\\quendal\\Data\\7.ini"),
            root() + "/c/programdata/QOR/Quendal/Data/7.ini");
  EXPECT_TRUE(platform::pathExists("c:\\programdata\\qor\\QUENDAL\\cl.ini"));
}

TEST(PathMapping, SystemPathsAreDriveAndUncPathsOnly) {
  // After the colon must come a separator or the end: "c:" counts, "c:x" does not. A share needs
  // exactly two leading separators and then a name, so three in a row fail.
  const std::pair<const char*, bool> cases[] = {
      {"c:", true},          {"c:\\", true},     {"C:\\QUENDAL", true}, {"d:/x", true},
      {"\\\\srv\\fp", true}, {"//srv/fp", true}, {"", false},           {"/etc", false},
      {"Formulare", false},  {"..\\x", false},   {"\\x", false},        {"\\\\\\x", false},
      {"cx:\\a", false},     {"c:x", false},     {"1:\\a", false}};
  for (const auto& [path, system] : cases)
    EXPECT_EQ(platform::isSystemPath(QString::fromLatin1(path)), system) << path;
}

TEST(PathMapping, NativePathPassesThrough) {
  EXPECT_EQ(platform::mapPath("/tmp/x/Y.ini"), "/tmp/x/Y.ini");
}

TEST(DataFolderTest, CreatesAllSubFolders) {
  DataFolder::create();
  for (const char* sub : {"log", "data", "COVIDlog", "pics", "temp", "face", "VIZ", "OASIS"})
    EXPECT_TRUE(QDir(root() + "/c/ProgramData/Qor/quendal/" + sub).exists()) << sub;
  EXPECT_EQ(DataFolder::file("cl.ini"), QString("c:\\ProgramData\\Qor\\quendal\\cl.ini"));
}

TEST(FolderCleanup, DeletesPlainFilesOnly) {
  // File names are added straight onto this value, so it has to end in a separator.
  const QString temp = DataFolder::Temp;
  ASSERT_TRUE(platform::writeFileAtomic(temp + "a.exe", "x"));
  ASSERT_TRUE(platform::writeFileAtomic(temp + ".hidden", "x"));
  ASSERT_TRUE(platform::makeFolder(temp + "sub"));
  // The folder now holds a plain file, a dot file and a sub folder, so the checks below can tell a
  // sweep of plain files from one that takes everything.
  platform::deleteFilesIn(temp);
  EXPECT_FALSE(platform::pathExists(temp + "a.exe"));
  EXPECT_TRUE(platform::pathExists(temp + ".hidden"));
  EXPECT_TRUE(platform::pathExists(temp + "sub"));
  platform::deleteFilesIn("c:\\does\\not\\exist");  // no error
}

TEST(Files, AppendLineAddsCrlfLinesInAnsi) {
  const QString log = DataFolder::Log + QString("sys_2026_1_7.ini");
  ASSERT_TRUE(platform::appendLine(log, QString::fromUtf8("01.01.2026_10:00:00_Start €")));
  ASSERT_TRUE(platform::appendLine(log, "zwei"));
  // The euro sign is the single byte 0x80 in Windows-1252 but three bytes in UTF-8, so text
  // written without conversion would fail here. The last line ends in CRLF too, which lets the
  // next append start on a fresh line.
  EXPECT_EQ(*platform::readFileBytes(log),
            QByteArray("01.01.2026_10:00:00_Start \x80\r\nzwei\r\n"));
}

TEST(Files, AtomicWriteLeavesNoTemporaryAndReplacesWhole) {
  const QString file = DataFolder::file("ltemp.ini");
  // The first text is longer on purpose: writing "second" over it in place without cutting the
  // file would leave "secondversion, long".
  ASSERT_TRUE(platform::writeFileAtomic(file, "first version, long"));
  ASSERT_TRUE(platform::writeFileAtomic(file, "second"));
  EXPECT_EQ(*platform::readFileBytes(file), QByteArray("second"));
  const QStringList entries = QDir(root() + "/c/ProgramData/Qor/quendal").entryList(QDir::Files);
  EXPECT_EQ(entries, QStringList{"ltemp.ini"});
}

TEST(Files, FailedWriteLeavesNoTemporary) {
  // A folder stands where the file should go: the write fails and nothing is left behind.
  const QString folder = root() + "/c/ProgramData/Qor/quendal";
  // The inner folder keeps x.ini from being empty, so neither a rename nor a plain folder removal
  // can make room for the file.
  ASSERT_TRUE(QDir().mkpath(folder + "/x.ini/inner"));
  EXPECT_FALSE(platform::writeFileAtomic(DataFolder::file("x.ini"), "bad"));
  // The filter takes in hidden entries and folders, so a temporary with a dot name would show up
  // as well. The one entry left is the folder x.ini itself.
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"x.ini"});
  // A missing file reads as nullopt, which callers can tell from an empty file.
  EXPECT_FALSE(platform::readFileBytes(DataFolder::file("missing.ini")).has_value());
}

}  // namespace
