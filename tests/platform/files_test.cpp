#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "support/other_account.h"

namespace {

const QString kCl = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\cl.ini");
const QString kLdat = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\ldat.ini");

// The permission bits of the file behind the system path; -1 when it is missing.
int modeOf(const QString& systemPath) {
  struct stat st;
  if (::stat(QFile::encodeName(platform::mapPath(systemPath)).constData(), &st) != 0) return -1;
  return int(st.st_mode & 0777);
}

void setMode(const QString& systemPath, mode_t mode) {
  ASSERT_EQ(::chmod(QFile::encodeName(platform::mapPath(systemPath)).constData(), mode), 0);
}

// A new plain file gets 0666 less the umask; the tests run with the usual 022, so that
// "private" and "usual" differ.
class FileMode : public ::testing::Test {
 protected:
  void SetUp() override { oldMask_ = ::umask(022); }
  void TearDown() override { ::umask(oldMask_); }
  mode_t oldMask_ = 0;
};

TEST_F(FileMode, RewriteKeepsTheModeAndLeavesAReadOnlyFileAlone) {
  struct Case {
    mode_t before;
    bool replaced;
  } cases[] = {
      {0640, true},
      {0755, true},
      {0604, true},
      {0200, true},
      // The owner may not write it: not replaced, for root neither.
      {0444, false},
      {0400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::number(c.before, 8).toStdString());
    ASSERT_TRUE(platform::writeFileAtomic(kLdat, "old"));
    setMode(kLdat, c.before);
    EXPECT_EQ(platform::writeFileAtomic(kLdat, "new"), c.replaced);
    EXPECT_EQ(modeOf(kLdat), int(c.before));
    setMode(kLdat, 0600);
    EXPECT_EQ(platform::readFileBytes(kLdat), QByteArray(c.replaced ? "new" : "old"));
    ASSERT_TRUE(platform::deleteFile(kLdat));
  }
}

TEST_F(FileMode, PrivateFileIsTheOwnersOnlyFromItsCreationOn) {
  const QString oasis = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\OASISToDo.INI");
  // Marked before the files exist, in another spelling than the writers use.
  platform::markPrivate(QStringLiteral("C:\\PROGRAMDATA\\qor\\Quendal\\CL.INI"));
  platform::markPrivate(oasis);

  iniDateien::SaveINISetting(kCl, "start", "ID", "hall7");
  ASSERT_TRUE(platform::writeFileAtomic(oasis, "[LOG]\r\nP=geheim\r\n"));
  ASSERT_TRUE(platform::writeFileAtomic(kLdat, "[DATA]\r\nID=1\r\n"));
  EXPECT_EQ(modeOf(kCl), 0600);
  EXPECT_EQ(modeOf(oasis), 0600);
  EXPECT_EQ(modeOf(kLdat), 0644);

  // Rewrites keep it so; group or other access given in between is taken away again, the
  // owner's own bits stay.
  iniDateien::SaveINISetting(kCl, "start", "log", "1");
  EXPECT_EQ(modeOf(kCl), 0600);
  setMode(oasis, 0744);
  iniDateien::SaveINISetting(oasis, "LOG", "P", "");
  EXPECT_EQ(modeOf(oasis), 0700);
  ASSERT_TRUE(platform::writeFileAtomic(kLdat, "[DATA]\r\nID=2\r\n"));
  EXPECT_EQ(modeOf(kLdat), 0644);
  EXPECT_EQ(iniDateien::GetINISetting(kCl, "start", "ID"), "hall7");
}

TEST_F(FileMode, MarkingAnExistingFileTakesGroupAndOtherAccessAwayAtOnce) {
  const QString backup = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\data\\10001c.ini");
  ASSERT_TRUE(platform::writeFileAtomic(backup, "[settings]\r\nPW=x\r\n"));
  ASSERT_TRUE(platform::writeFileAtomic(kLdat, "[DATA]\r\n"));
  ASSERT_EQ(modeOf(backup), 0644);
  platform::markPrivate(backup);
  EXPECT_EQ(modeOf(backup), 0600);
  EXPECT_EQ(modeOf(kLdat), 0644);
  EXPECT_EQ(platform::readFileBytes(backup), QByteArray("[settings]\r\nPW=x\r\n"));
}

TEST(WriteLeftover, NameRule) {
  struct Case {
    const char* name;
    const char* target;
    bool leftover;
  } cases[] = {
      // Names QSaveFile gave its temporary files.
      {"cl.ini.zmEiUq", "*.ini", true},
      {"10001.ini.uXanch", "*.ini", true},
      {"OASISToDo.INI.ABCDEF", "*.ini", true},
      {"FP10001.mdb.abcdef", "FP*.mdb", true},
      {"HKEY_CURRENT_USER.reg.QwErTy", "HKEY_CURRENT_USER.reg", true},
      {"cl.ini.zmEiUq", "CL.INI", true},
      // Anything else.
      {"cl.ini", "*.ini", false},
      {"cl.ini.zmEiU", "*.ini", false},
      {"cl.ini.zmEiUqx", "*.ini", false},
      {"cl.ini.zmEi1q", "*.ini", false},
      {"cl.ini.zmEiÜq", "*.ini", false},
      {"cl.ini_zmEiUq", "*.ini", false},
      {"cl.ini.bak", "*.ini", false},
      {".zmEiUq", "*", false},
      {"notes.txt.zmEiUq", "*.ini", false},
      {"FP10001.mdb.abcdef", "*.ini", false},
      {"10001.ini.mdb.abcdef", "*.ini", false},
      {"HKEY_LOCAL_MACHINE.reg.QwErTy", "HKEY_CURRENT_USER.reg", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::isWriteLeftover(QString::fromUtf8(c.name), QString::fromUtf8(c.target)),
              c.leftover)
        << c.name << " / " << c.target;
}

TEST(WriteLeftover, RemovesOnlyTheLeftoversOfTheNamedFiles) {
  const QString folder = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\");
  const QStringList kept = {"cl.ini",          "cl.ini.bak", "notes.txt.zmEiUq",
                            "ldat.ini.12345a", ".hidden",    "FP1.mdb.abcdef"};
  const QStringList leftovers = {"cl.ini.zmEiUq", "ldat.ini.AbCdEf", ".x.ini.qwerty"};
  for (const QString& name : kept + leftovers)
    ASSERT_TRUE(platform::writeFileAtomic(folder + name, "x"));
  // A folder and a link named like leftovers are no temporary files.
  ASSERT_TRUE(platform::makeFolder(folder + "data.ini.abcdef"));
  const QString native = platform::mapPath(folder);
  ASSERT_TRUE(QFile::link(native + "cl.ini", native + "link.ini.abcdef"));

  EXPECT_EQ(platform::removeWriteLeftovers(folder + "*.ini"), leftovers.size());

  QStringList left =
      QDir(native).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  QStringList expected = kept + QStringList{"data.ini.abcdef", "link.ini.abcdef"};
  left.sort();
  expected.sort();
  EXPECT_EQ(left, expected);
  EXPECT_EQ(platform::removeWriteLeftovers("c:\\missing\\*.ini"), 0);
}

// An update file another account owns may be anything: it is not installed, and the file it
// would replace stays as it was. A plain copy (a shared fingerprint database) takes it.
TEST(InstallFile, AnUpdateFileOfAnotherAccountIsNotInstalled) {
  if (!testsupport::canChangeOwners())
    GTEST_SKIP() << "files cannot be given to another account here: not tried";
  const QString update = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\temp\\Zelmor.exe");
  const QString target = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\Zelmor.exe");
  ASSERT_TRUE(platform::writeFileAtomic(update, "#!/bin/sh\necho theirs\n"));
  ASSERT_TRUE(platform::writeFileAtomic(target, "#!/bin/sh\necho ours\n"));
  ASSERT_TRUE(testsupport::giveToOtherAccount(platform::mapPath(update)));

  EXPECT_FALSE(platform::installFileAtomic(update, target));
  EXPECT_EQ(platform::readFileBytes(target), "#!/bin/sh\necho ours\n");

  const QString copy = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\data\\Zelmor.kopie");
  EXPECT_TRUE(platform::copyFileAtomic(update, copy));
  EXPECT_EQ(platform::readFileBytes(copy), "#!/bin/sh\necho theirs\n");
}

}  // namespace
