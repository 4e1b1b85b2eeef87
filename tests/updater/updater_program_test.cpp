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
#include "platform/x11_windows.h"
#include "updater_fixture.h"

// Brings Xlib in: after every Qt header.
#include "platform/x11_test_server.h"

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

// Starts the built updater on the test's data root; `display`: on that X server instead of
// the offscreen platform.
void startUpdater(QProcess& updater, const QByteArray& display = QByteArray()) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUENDAL_ROOT"), platform::rootFolder());
  if (!display.isEmpty()) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    // The X keyboard library copies names with strndup from buffers without an end mark,
    // within their length; the sanitizer's strict string checks take that for a read past
    // the buffer. Not a fault of ours, and not one: the check is off for this program.
    const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty())
      env.insert(QStringLiteral("ASAN_OPTIONS"),
                 sanitizer + QStringLiteral(":strict_string_checks=0"));
  }
  updater.setProcessEnvironment(env);
  updater.setProcessChannelMode(QProcess::ForwardedChannels);
  updater.start(QStringLiteral(MERVANE_EXE), {});
  ASSERT_TRUE(updater.waitForStarted(30000));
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

// The shown top-level window of the process with that title on the X server; 0 when there
// is none.
Window shownWindowOf(Display* display, qint64 pid, const QByteArray& title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  const auto property = [display](Window w, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    QByteArray value;
    if (XGetWindowProperty(display, w, XInternAtom(display, name, False), 0, 1024, False, type,
                           &actual, &format, &items, &after, &data) == Success &&
        data) {
      value = QByteArray(reinterpret_cast<const char*>(data),
                         int(format == 32 ? items * sizeof(long) : items * (format / 8)));
      XFree(data);
    }
    return value;
  };
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    const QByteArray owner = property(children[i], "_NET_WM_PID", XA_CARDINAL);
    if (owner.size() < int(sizeof(long)) || *reinterpret_cast<const long*>(owner.data()) != pid)
      continue;
    if (property(children[i], "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)) == title)
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// An update whose client cannot start here (a Windows program): the updater writes it
// into the update log and stands with its message instead of ending as if all went well.
// On an X server of the test's own its message box is a window the test sees and closes.
TEST(UpdaterProgramFailure, AClientThatCannotStartIsNotPassedOverSilently) {
  testsupport::x11::TestServer& x = testsupport::x11::TestServer::get();
  if (!x.available()) GTEST_SKIP() << "no Xvfb on this machine";
  put(kClient, standInClient("old"), 0755);
  put(kTemp + QStringLiteral("quendal_cl.exe"), QByteArray("MZ\x90\0\3\0\0\0", 8));
  put(kTemp + QStringLiteral("liesmich.txt"), "neu");
  put(kTemp + QStringLiteral("mervane.exe"), "updater new");

  QProcess updater;
  startUpdater(updater, x.display());
  const auto logged = [] {
    return platform::readTextFile(kLog).value_or(QString()).contains(
        QStringLiteral("_Client nicht gestartet: "
                       "c:\\ProgramData\\Qor\\quendal\\quendal_cl.exe 0\r\n"));
  };
  EXPECT_TRUE(waitUntil(logged, 30000))
      << platform::readTextFile(kLog).value_or(QString()).toStdString();
  // Its message box holds it: the box of the updater is up ...
  Display* probe = XOpenDisplay(x.display().constData());
  ASSERT_NE(probe, nullptr);
  Window box = 0;
  const bool shown = waitUntil(
      [&] { return (box = shownWindowOf(probe, updater.processId(), "QUENDAL - Fehler")) != 0; },
      30000);
  XCloseDisplay(probe);
  if (!shown) updater.kill();
  ASSERT_TRUE(shown) << "no message box came up";
  // ... and once it is closed the updater ends with a failure, not as if the client had
  // started.
  const QByteArray savedDisplay = qgetenv("DISPLAY");
  x.use();
  platform::X11Desk desk;
  EXPECT_TRUE(desk.sendKeys(box, QStringLiteral("%{F4}")));
  if (savedDisplay.isNull())
    qunsetenv("DISPLAY");
  else
    qputenv("DISPLAY", savedDisplay);
  const bool ended = updater.waitForFinished(30000);
  if (!ended) updater.kill();
  ASSERT_TRUE(ended) << "the closed box did not end the updater";
  EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(updater.exitCode(), 1);
  EXPECT_FALSE(QFile::exists(clientRecord()));
  EXPECT_EQ(guardOwner(), 0);
}

}  // namespace
