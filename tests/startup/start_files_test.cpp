// The start's care of the station's files: leftovers of interrupted writes go, the files
// that hold credentials become private.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>

#include "admission/oasis_login.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "startup/forms.h"
#include "startup/start.h"
#include "support/link_targets.h"

namespace {

using iniDateien::SaveINISetting;

int modeOf(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(platform::mapPath(path)).constData(), &st) != 0) return -1;
  return int(st.st_mode & 0777);
}

class StartFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    oldMask_ = ::umask(022);
    SaveINISetting(startup::clIni(), "OFFLINE", "A", "1");
    SaveINISetting(startup::clIni(), "start", "FL", "10002");
  }
  void TearDown() override {
    forms::unloadAll();
    startup::OfflineMode = 0;
    ::umask(oldMask_);
  }
  mode_t oldMask_ = 0;
};

TEST_F(StartFiles, LeftoversOfTheClientsFilesGoOthersStay) {
  const QString dataFolder = DataFolder::Path;
  const QString data = DataFolder::Data;
  const QString hkcu = Registry::storeFile(Registry::Root::HKEY_CURRENT_USER);
  const QString hklm = Registry::storeFile(Registry::Root::HKEY_LOCAL_MACHINE);
  const QStringList leftovers = {dataFolder + "cl.ini.zmEiUq",
                                 dataFolder + "OASISToDo.INI.AbCdEf",
                                 data + "10001.ini.uXanch",
                                 data + "FP10002.mdb.qwErty",
                                 DataFolder::Face + QStringLiteral("del.ini.Abcdef"),
                                 hkcu + ".XyzXyz",
                                 hklm + ".AAAAAA"};
  const QStringList others = {dataFolder + "notes.txt.abcdef", data + "10001.ini.bak",
                              data + "10001.ini", DataFolder::Pics + QStringLiteral("x.ini.abcdef"),
                              QStringLiteral("C:\\QUENDAL\\form.ini.abcdef")};
  for (const QString& path : leftovers + others) ASSERT_TRUE(platform::writeFileAtomic(path, "x"));

  start::instance().Load();

  for (const QString& path : leftovers)
    EXPECT_FALSE(platform::pathExists(path)) << qPrintable(path);
  for (const QString& path : others) EXPECT_TRUE(platform::pathExists(path)) << qPrintable(path);
}

TEST_F(StartFiles, CredentialFilesArePrivateFromTheStartOn) {
  const QString working = DataFolder::file(QStringLiteral("10002.ini"));
  const QString backup = QString(DataFolder::Data) + QStringLiteral("10002c.ini");
  const QString ldat = DataFolder::file(QStringLiteral("ldat.ini"));
  const QString guests = QString(DataFolder::Data) + QStringLiteral("10002.ini");
  for (const QString& path : {working, backup, ldat, guests})
    ASSERT_TRUE(platform::writeFileAtomic(path, "[settings]\r\n"));
  ASSERT_EQ(modeOf(startup::clIni()), 0644);
  ASSERT_EQ(modeOf(DataFolder::Path), 0755);

  start::instance().Load();

  // Files written before this version lose group and other access at the start.
  EXPECT_EQ(modeOf(startup::clIni()), 0600);
  // The data folder is closed to other accounts: the guest files, fingerprints and logs in
  // it are out of their reach whatever their own mode.
  EXPECT_EQ(modeOf(DataFolder::Path), 0700);
  EXPECT_EQ(modeOf(working), 0600);
  EXPECT_EQ(modeOf(backup), 0600);
  // A new one is private from its creation on.
  SaveINISetting(admission::oasisToDoFile(), "LOG", "P", "geheim");
  EXPECT_EQ(modeOf(admission::oasisToDoFile()), 0600);
  // The others keep the usual mode.
  EXPECT_EQ(modeOf(ldat), 0644);
  EXPECT_EQ(modeOf(guests), 0644);
  SaveINISetting(DataFolder::file(QStringLiteral("temp.ini")), "temp", "wb", "x");
  EXPECT_EQ(modeOf(DataFolder::file(QStringLiteral("temp.ini"))), 0644);
}

// Links planted in the data folder while it was open to others, where station files belong:
// put aside at the start, before anything reads or writes them, and staff are told which
// ones and where they now lie. Nothing is written through them.
TEST_F(StartFiles, LinksInTheDataFolderArePutAsideAndSaid) {
  const testsupport::LinkTargets to;
  ASSERT_TRUE(to.reset());
  const QString clientdata = DataFolder::file(QStringLiteral("clientdata.ini"));
  const QString sysLog = QString(DataFolder::Log) + QStringLiteral("sys_2026_1_10002.ini");
  ASSERT_TRUE(to.plant(clientdata, to.othersFile));
  ASSERT_TRUE(to.plant(sysLog, to.missing));
  platform::MsgBoxScript::clear();

  start::instance().Load();

  ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
  const platform::ShownMsgBox box = platform::MsgBoxScript::last();
  EXPECT_EQ(box.title, "QUENDAL - Fehler");
  for (const QString& link : {clientdata, sysLog}) {
    EXPECT_TRUE(box.text.contains(link + " (beiseitegelegt als " + link + ".beschaedigt)"))
        << box.text.toStdString();
    EXPECT_FALSE(QFileInfo(platform::mapPath(link)).isSymLink());
  }
  EXPECT_EQ(QFileInfo(platform::mapPath(clientdata + ".beschaedigt")).symLinkTarget(),
            to.othersFile);
  EXPECT_TRUE(to.untouched());
  EXPECT_EQ(modeOf(DataFolder::Path), 0700);
}

}  // namespace
