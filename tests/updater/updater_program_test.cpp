// The two programs as they are shipped: the built updater installs the built client from
// the temp folder and starts it; the client comes up and takes its single-instance guard.
// They meet only through the data folder and the process start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>

#include "platform/ini.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "platform/x11_windows.h"
#include "updater_fixture.h"

// Brings Xlib in: after every Qt header.
#include "platform/x11_test_server.h"
#include "support/build_paths.h"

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
// the offscreen platform; `inChild`: run in the updater's process before its program starts.
void startUpdater(QProcess& updater, const QByteArray& display = QByteArray(),
                  const std::function<void()>& inChild = {}) {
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
  if (inChild) updater.setChildProcessModifier(inChild);
  updater.start(testsupport::builtFile(QStringLiteral(MERVANE_EXE)), {});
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
  ASSERT_TRUE(QFile::copy(testsupport::builtFile(QStringLiteral(QUENDAL_CL_EXE)),
                          platform::mapPath(update)));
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
  EXPECT_EQ(contentOf(kClient), contentOf(testsupport::builtFile(QStringLiteral(QUENDAL_CL_EXE))));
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

// Every file and folder below the native folder, the folder included, whose group or
// others may write it: "<relative path> <mode>", one a line.
std::string openToOthers(const QString& native) {
  QStringList open;
  const auto look = [&](const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode) &&
        (st.st_mode & 0022))
      open << QDir(native).relativeFilePath(path) + ' ' + QString::number(st.st_mode & 0777, 8);
  };
  look(native);
  for (QDirIterator it(native,
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
       it.hasNext();)
    look(it.next());
  return open.join(u'\n').toStdString();
}

// A download that left its files writable by everybody, and an updater started with no
// umask at all: nothing the updater installs or writes (the client, the update log's and
// the registry's files, the folders it makes) may be written by another account.
TEST(UpdaterProgramModes, NothingItWritesIsOpenToOtherAccountsUnderAnyUmask) {
  // The station's own folders as an installation leaves them: root's alone to write in.
  const mode_t mask = ::umask(022);
  put(kClient, standInClient("old"), 0755);
  put(kTemp + QStringLiteral("quendal_cl.exe"), standInClient("new"), 0777);
  put(kTemp + QStringLiteral("liesmich.txt"), "neu", 0666);
  put(kTemp + QStringLiteral("Kiosk.exe"), "kiosk", 0666);
  put(kTemp + QStringLiteral("mervane.exe"), "updater new", 0777);
  // Hidden: no update file; the update log says it was refused.
  put(kTemp + QStringLiteral(".versteckt"), "hidden", 0600);
  ::umask(mask);

  QProcess updater;
  startUpdater(updater, QByteArray(), [] { ::umask(0); });
  ASSERT_TRUE(updater.waitForFinished(60000)) << "the updater did not end";
  EXPECT_EQ(updater.exitCode(), 0);
  EXPECT_EQ(clientRan(), "new 0");

  EXPECT_EQ(contentOf(kData + QStringLiteral("Kiosk.exe")), "kiosk");
  EXPECT_TRUE(platform::pathExists(kLog));
  EXPECT_TRUE(QFile::exists(Registry::storeFile(Registry::Root::HKEY_LOCAL_MACHINE)));
  EXPECT_EQ(openToOthers(platform::rootFolder()), "");
}

// A sparse file of the size (no disk is used for its holes) with `head` at its start and
// `tail` at its end.
void putSparse(const QString& systemPath, qint64 size, const QByteArray& head,
               const QByteArray& tail) {
  QFile f(platform::mapPath(systemPath));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(head), head.size());
  ASSERT_TRUE(f.resize(size));
  ASSERT_TRUE(f.seek(size - tail.size()));
  ASSERT_EQ(f.write(tail), tail.size());
  f.close();
  setMode(systemPath, 0755);
}

// The bytes of a file at an offset, read without reading the whole file.
QByteArray bytesAt(const QString& systemPath, qint64 offset, qint64 count) {
  QFile f(platform::mapPath(systemPath));
  if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) return "<unreadable>";
  return f.read(count);
}

// An update file of any size installs in bounded memory: the updater, held to 1.5 GB of
// address space, copies a 2 GB file. One that cannot be written whole (here the file-size
// limit stops it) fails cleanly: the old client stays whole and starts, and the update log
// names the copy.
TEST(UpdaterProgramHugeFile, InstallsInBoundedMemoryOrFailsCleanly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized program reserves more address space than the limit allows";
#endif
  constexpr qint64 kHuge = 2LL << 30;
  constexpr rlim_t kAddressSpace = 1536ULL << 20;
  const QByteArray tail = "-das Ende-";
  struct Case {
    const char* what;
    QString file;  // the update file of 2 GB
    rlim_t fileSizeLimit;
    QByteArray clientRan;
    QString logged;
  };
  const Case cases[] = {
      {"a 2 GB data file", QStringLiteral("daten.bin"), RLIM_INFINITY, "new 0", QString()},
      {"a 2 GB client the disk cannot take", QStringLiteral("quendal_cl.exe"), 256ULL << 20,
       "old 0",
       QStringLiteral("_Update nicht kopiert: c:\\ProgramData\\Qor\\quendal\\quendal_cl.exe\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(platform::rootFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(platform::rootFolder()));
    put(kClient, standInClient("old"), 0755);
    put(kTemp + QStringLiteral("quendal_cl.exe"), standInClient("new"), 0755);
    put(kTemp + QStringLiteral("liesmich.txt"), "neu");
    put(kTemp + QStringLiteral("mervane.exe"), "updater new", 0755);
    const QByteArray head =
        c.file == QLatin1String("quendal_cl.exe") ? standInClient("new") : QByteArray("Anfang-");
    putSparse(kTemp + c.file, kHuge, head, tail);
    const rlim_t fileSizeLimit = c.fileSizeLimit;

    QProcess updater;
    startUpdater(updater, QByteArray(), [fileSizeLimit] {
      // Only plain system calls here: this runs between fork and exec.
      rlimit limit{kAddressSpace, kAddressSpace};
      ::setrlimit(RLIMIT_AS, &limit);
      limit = {fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending it
    });
    ASSERT_TRUE(updater.waitForFinished(120000)) << "the updater did not end";
    EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(updater.exitCode(), 0);
    EXPECT_EQ(clientRan(), c.clientRan);
    const QString log = platform::readTextFile(kLog).value_or(QString());
    if (c.logged.isEmpty()) {
      EXPECT_TRUE(log.isEmpty()) << log.toStdString();
      const QString installed = kData + c.file;
      EXPECT_EQ(QFileInfo(platform::mapPath(installed)).size(), kHuge);
      EXPECT_EQ(bytesAt(installed, 0, head.size()), head);
      EXPECT_EQ(bytesAt(installed, kHuge - tail.size(), tail.size()), tail);
    } else {
      EXPECT_TRUE(log.endsWith(c.logged)) << log.toStdString();
      EXPECT_EQ(contentOf(kClient), standInClient("old"));
    }
    EXPECT_FALSE(platform::pathExists(kTemp + c.file));
  }
}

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
