// The two programs as they are shipped: the built updater installs the built client from
// the temp folder and starts it; the client comes up and takes its single-instance guard.
// They meet only through the data folder and the process start.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "platform/ini.h"
#include "platform/singleinstance.h"
#include "updater_fixture.h"

namespace {

using namespace updatertest;

// The process holding the client's guard; 0 when no living process holds it. Read from
// the lock file, without trying to take the guard (which a client starting at that moment
// would take for a running one).
qint64 guardOwner() {
  QLockFile lock(platform::SingleInstance::lockPath(QStringLiteral("quendal_cl")));
  qint64 pid = 0;
  QString host;
  QString app;
  if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0) return 0;
  return ::kill(pid_t(pid), 0) == 0 ? pid : 0;
}

// Ends the client the updater started, when the test is over.
class ClientEnd {
 public:
  ~ClientEnd() {
    const qint64 pid = guardOwner();
    if (pid <= 0) return;
    ::kill(pid_t(pid), SIGTERM);
    if (!waitUntil([pid] { return ::kill(pid_t(pid), 0) != 0; }, 5000)) ::kill(pid_t(pid), SIGKILL);
  }
};

// Starts the built updater on the test's data root.
void startUpdater(QProcess& updater) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUENDAL_ROOT"), platform::rootFolder());
  updater.setProcessEnvironment(env);
  updater.setProcessChannelMode(QProcess::ForwardedChannels);
  updater.start(QStringLiteral(MERVANE_EXE), {});
  ASSERT_TRUE(updater.waitForStarted(10000));
}

// The mode the update files arrive with: as built, or as a download leaves them (no file
// of a download is executable).
class UpdaterProgram : public ::testing::TestWithParam<mode_t> {};

TEST_P(UpdaterProgram, InstallsAndStartsTheBuiltClient) {
  const mode_t mode = GetParam();
  // An offline station with an older client; the update brings the built one.
  put(kClient, standInClient("old"), 0755);
  iniDateien::SaveINISetting(kData + QStringLiteral("cl.ini"), "OFFLINE", "A", "1");
  platform::makeFolder(kTemp);
  const QString update = kTemp + QStringLiteral("quendal_cl.exe");
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUENDAL_CL_EXE), platform::mapPath(update)));
  setMode(update, mode);
  put(kTemp + QStringLiteral("liesmich.txt"), "neu", mode & 0666);
  put(kTemp + QStringLiteral("mervane.exe"), "updater new", mode);
  const ClientEnd clientEnd;

  QProcess updater;
  startUpdater(updater);
  ASSERT_TRUE(updater.waitForFinished(60000)) << "the updater did not end";
  EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(updater.exitCode(), 0);

  // The client was installed (not the stand-in), and it is the one that came up.
  EXPECT_EQ(contentOf(kClient), contentOf(QStringLiteral(QUENDAL_CL_EXE)));
  EXPECT_TRUE(platform::listFiles(kTemp).isEmpty());
  ASSERT_TRUE(waitUntil([] { return guardOwner() > 0; }, 30000)) << "the client did not come up";
  EXPECT_TRUE(platform::SingleInstance(QStringLiteral("quendal_cl")).isAnotherRunning());
  EXPECT_FALSE(QFile::exists(clientRecord()));
  const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(guardOwner()));
  EXPECT_EQ(exe, platform::mapPath(kClient));
  EXPECT_FALSE(platform::pathExists(kLog));
}

INSTANTIATE_TEST_SUITE_P(Modes, UpdaterProgram, ::testing::Values(mode_t(0755), mode_t(0644)),
                         [](const auto& info) {
                           return info.param == 0755 ? std::string("AsBuilt")
                                                     : std::string("AsDownloaded");
                         });

// An update whose client cannot start here (a Windows program): the updater writes it
// into the update log and stands with its message instead of ending as if all went well.
TEST(UpdaterProgramFailure, AClientThatCannotStartIsNotPassedOverSilently) {
  put(kClient, standInClient("old"), 0755);
  put(kTemp + QStringLiteral("quendal_cl.exe"), QByteArray("MZ\x90\0\3\0\0\0", 8));
  put(kTemp + QStringLiteral("liesmich.txt"), "neu");
  put(kTemp + QStringLiteral("mervane.exe"), "updater new");

  QProcess updater;
  startUpdater(updater);
  const auto logged = [] {
    return platform::readTextFile(kLog).value_or(QString()).contains(
        QStringLiteral("_Client nicht gestartet: "
                       "c:\\ProgramData\\Qor\\quendal\\quendal_cl.exe 0\r\n"));
  };
  const bool wasLogged = waitUntil(logged, 30000);
  // Its message box holds it: it has not ended, let alone with 0.
  const bool ended = updater.waitForFinished(1000);
  if (!ended) {
    updater.kill();
    updater.waitForFinished(5000);
  }
  EXPECT_TRUE(wasLogged) << platform::readTextFile(kLog).value_or(QString()).toStdString();
  EXPECT_FALSE(ended && updater.exitStatus() == QProcess::NormalExit && updater.exitCode() == 0)
      << "the updater ended as if the client had started";
  EXPECT_FALSE(QFile::exists(clientRecord()));
  EXPECT_EQ(guardOwner(), 0);
}

}  // namespace
