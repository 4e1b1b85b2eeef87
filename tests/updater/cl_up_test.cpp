// The updater's window: the installation of an update, its refusals, the template rule,
// the ticks up to the client start, and the copies that fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <optional>

#include "cl_up.h"
#include "platform/clock.h"
#include "platform/logo.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "support/link_targets.h"
#include "updater_fixture.h"

namespace {

using namespace updatertest;
using platform::MsgBoxScript;
using platform::ProcessRecorder;
using platform::WindowStyle;

const QString kReader = kData + QStringLiteral("VIZ\\Vossum.exe");
const QString kTemplateFolder = QStringLiteral("C:\\QUENDAL\\");
const QStringList kTemplates = {QStringLiteral("1_Gast_erfassen.docx"),
                                QStringLiteral("2_Spielersperre.docx"),
                                QStringLiteral("3_Hausverbot.docx")};

// The templates and an installed, read-only stand-in client.
void installStation() {
  put(kClient, standInClient("old"), 0555);
  for (const QString& name : kTemplates) put(kData + name, "template " + name.toLatin1());
}

// An update of three files: a new client, a readme and the updater's own file.
void leaveSmallUpdate() {
  put(kTemp + QStringLiteral("quendal_cl.exe"), standInClient("new"), 0755);
  put(kTemp + QStringLiteral("liesmich.txt"), "neu");
  put(kTemp + QStringLiteral("mervane.exe"), "updater new", 0755);
}

// The registry value the updater writes at every start.
std::optional<QVariant> exclusionValue() {
  return Registry::ReadRegValue(Registry::Root::HKEY_LOCAL_MACHINE,
                                "SYSTEM\\CurrentControlSet\\Services\\luafv\\Parameters",
                                "ExcludedExtensionsAdd");
}

bool clientStarted() {
  for (const auto& start : ProcessRecorder::starts())
    if (start.systemPath.endsWith(QStringLiteral("quendal_cl.exe"))) return true;
  return false;
}

// Empties the data root between the rows of a table.
void freshRoot() {
  const QString root = platform::rootFolder();
  QDir(root).removeRecursively();
  QDir().mkpath(root);
}

// Writes a file into a folder under a name as it is, which the path layer would take
// apart ("\" and ".." in it).
// A file of the folder under a name given as the bytes it has on the disk (which need not
// be text).
void putNamed(const QString& systemFolder, const QByteArray& name, const QByteArray& bytes) {
  ASSERT_TRUE(platform::makeFolder(systemFolder));
  const QByteArray path = QFile::encodeName(platform::mapPath(systemFolder)) + '/' + name;
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
  ::close(fd);
  ASSERT_TRUE(written);
}

bool namedExists(const QString& systemFolder, const QByteArray& name) {
  const QByteArray path = QFile::encodeName(platform::mapPath(systemFolder)) + '/' + name;
  return ::access(path.constData(), F_OK) == 0;
}

// A fresh data root with an installed station and a small update, nothing recorded yet.
void freshStation() {
  freshRoot();
  MsgBoxScript::clear();
  ProcessRecorder::clear();
  installStation();
  leaveSmallUpdate();
}

void tickToTheEnd(cl_up& form) {
  for (int tick = 0; tick < 6 && !form.ended(); ++tick) form.Timer1_Timer();
}

TEST(UpdaterRun, InstallsTheUpdateAndStartsTheClientAtTheSixthTick) {
  platform::ManualClock clock;
  platform::ClockGuard clockGuard(&clock);
  installStation();
  put(kReader, "reader old", 0444);
  put(kData + QStringLiteral("mervane.exe"), "updater old", 0755);
  put(kData + QStringLiteral("Kiosk.exe"), "kiosk old", 0444);
  leaveSmallUpdate();
  put(kTemp + QStringLiteral("Vossum.exe"), "reader new", 0755);
  put(kTemp + QStringLiteral("Kiosk.exe"), "kiosk new", 0644);
  put(kTemp + QStringLiteral("Brantik.exe"), "#!/bin/sh\n", 0755);  // new on the station
  put(kTemp + QStringLiteral(".versteckt"), "hidden");

  cl_up form;
  form.Load();

  EXPECT_EQ(exclusionValue(), QVariant(QStringLiteral("mdb ini")));
  EXPECT_TRUE(MsgBoxScript::shown().isEmpty());
  // The read-only files were overwritten; the updater's own file was not copied.
  EXPECT_EQ(contentOf(kClient), standInClient("new"));
  EXPECT_EQ(contentOf(kData + QStringLiteral("Kiosk.exe")), "kiosk new");
  EXPECT_EQ(modeOf(kData + QStringLiteral("Kiosk.exe")), 0755);  // a program, as downloaded
  EXPECT_EQ(contentOf(kData + QStringLiteral("liesmich.txt")), "neu");
  EXPECT_EQ(contentOf(kData + QStringLiteral("mervane.exe")), "updater old");
  // A program new on the station can start: it keeps its mode.
  EXPECT_EQ(modeOf(kData + QStringLiteral("Brantik.exe")), 0755);
  // The reader program twice: into VIZ and into the data folder.
  EXPECT_EQ(contentOf(kReader), "reader new");
  EXPECT_EQ(contentOf(kData + QStringLiteral("Vossum.exe")), "reader new");
  // A new template folder gets the three templates.
  for (const QString& name : kTemplates)
    EXPECT_EQ(contentOf(kTemplateFolder + name), "template " + name.toLatin1());
  // What was listed is gone from temp, the updater's own file too; the hidden file is no
  // update file: it stays, refused, and the log says so.
  EXPECT_TRUE(platform::listFiles(kTemp).isEmpty())
      << platform::listFiles(kTemp).join(' ').toStdString();
  EXPECT_TRUE(platform::pathExists(kTemp + QStringLiteral(".versteckt")));
  EXPECT_FALSE(platform::pathExists(kData + QStringLiteral(".versteckt")));
  EXPECT_EQ(platform::readTextFile(kLog).value_or(QString()),
            QStringLiteral("15.01.2026_10:00:00_Update-Datei abgelehnt: temp\\.versteckt\r\n"));
  // The companion installer was started minimised; the client not yet.
  ASSERT_EQ(ProcessRecorder::starts().size(), 1);
  EXPECT_EQ(ProcessRecorder::starts()[0].systemPath,
            QStringLiteral("C:\\ProgramData\\Qor\\quendal\\Himbrek.exe"));
  EXPECT_EQ(ProcessRecorder::starts()[0].style, WindowStyle::Minimized);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.Timer1->interval(), 500);

  // Five ticks of progress; meanwhile no client can come up.
  QString dots = QStringLiteral("Moment bitte.");
  for (int tick = 1; tick <= 5; ++tick) {
    form.Timer1_Timer();
    dots += QLatin1Char('.');
    EXPECT_EQ(form.Label2->text(), dots);
    EXPECT_EQ(form.Label1->text(), QString::number(tick));
  }
  EXPECT_FALSE(clientStarted());
  EXPECT_TRUE(ProcessRecorder::exits().isEmpty());
  EXPECT_TRUE(platform::SingleInstance(QStringLiteral("quendal_cl")).isAnotherRunning());

  // The sixth tick starts the new client with "0", maximised, and ends the updater.
  form.Timer1_Timer();
  EXPECT_EQ(form.Label2->text(), dots + QLatin1Char('.'));
  ASSERT_EQ(ProcessRecorder::starts().size(), 2);
  const platform::ProgramStart client = ProcessRecorder::starts()[1];
  EXPECT_EQ(client.systemPath, QStringLiteral("c:\\ProgramData\\Qor\\quendal\\quendal_cl.exe"));
  EXPECT_EQ(client.args, QStringList{QStringLiteral("0")});
  EXPECT_EQ(client.style, WindowStyle::Maximized);
  EXPECT_TRUE(client.started);
  EXPECT_EQ(ProcessRecorder::exits(), (QList<platform::ExitCall>{{platform::ExitKind::End, 0}}));
  EXPECT_TRUE(form.ended());
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_EQ(clientRan(), "new 0");
}

// A download that left the update writable by everybody, installed by an updater with no
// umask to narrow what it writes: each installed file may be written by its owner alone,
// whatever mode the download or the file it replaces had, and a program stays a program.
TEST(UpdaterRun, InstalledFilesAreWrittenByTheirOwnerAloneUnderAnyUmask) {
  platform::ManualClock clock;
  platform::ClockGuard clockGuard(&clock);
  put(kClient, standInClient("old"), 0777);
  put(kReader, "reader old", 0666);
  for (const QString& name : kTemplates) put(kData + name, "template " + name.toLatin1(), 0666);
  put(kTemp + QStringLiteral("quendal_cl.exe"), standInClient("new"), 0777);
  put(kTemp + QStringLiteral("liesmich.txt"), "neu", 0666);
  put(kTemp + QStringLiteral("mervane.exe"), "updater new", 0777);
  put(kTemp + QStringLiteral("Vossum.exe"), "reader new", 0776);
  put(kTemp + QStringLiteral("Kiosk.exe"), "kiosk new", 0666);
  put(kTemp + QStringLiteral("daten.bin"), "daten", 0662);

  const mode_t mask = ::umask(0);
  cl_up form;
  form.Load();
  ::umask(mask);

  struct Installed {
    QString file;
    int mode;
  };
  QList<Installed> installed = {
      {kClient, 0755},
      {kData + QStringLiteral("liesmich.txt"), 0644},
      {kData + QStringLiteral("Kiosk.exe"), 0755},
      {kData + QStringLiteral("daten.bin"), 0640},
      {kReader, 0755},
      {kData + QStringLiteral("Vossum.exe"), 0755},
  };
  for (const QString& name : kTemplates) installed.append({kTemplateFolder + name, 0644});
  for (const Installed& file : installed) {
    SCOPED_TRACE(file.file.toStdString());
    EXPECT_NE(contentOf(file.file), "<missing>");
    EXPECT_EQ(QString::number(modeOf(file.file), 8).toStdString(),
              QString::number(file.mode, 8).toStdString());
  }
}

// The window: the system's logo in the middle of the screen, the two lines below it.
TEST(UpdaterRun, ShowsTheSystemLogoInTheMiddle) {
  installStation();
  leaveSmallUpdate();
  cl_up form;
  form.Load();

  const QPixmap shown = form.Picture1->pixmap();
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(form.Picture1->text().isEmpty());
  const QImage logo = platform::QuendalLogo();
  EXPECT_EQ(shown.toImage().convertToFormat(logo.format()), logo);
  EXPECT_EQ(form.Picture1->size(), shown.deviceIndependentSize().toSize());
  EXPECT_LE(std::abs(form.Picture1->geometry().center().x() - form.width() / 2), 1);
  EXPECT_LE(std::abs(form.Picture1->geometry().center().y() - form.height() / 2), 1);
  EXPECT_EQ(form.Label2->x(), form.Picture1->x());
  EXPECT_GT(form.Label2->y(), form.Picture1->geometry().bottom());
  EXPECT_TRUE(form.Picture1->isVisible());
}

// Each refusal shows its text and ends the program before anything is copied; the registry
// value is written all the same.
TEST(UpdaterRun, RefusesWithoutCopying) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    QString text;  // empty: no refusal
    QString title;
  };
  const QString note = QStringLiteral("QUENDAL Update Hinweis");
  std::optional<platform::SingleInstance> runningClient;
  const Case cases[] = {
      {"the client runs", [&] { runningClient.emplace(QStringLiteral("quendal_cl")); },
       QStringLiteral("Bitte beenden Sie zuerst die QUENDAL Software !"),
       QStringLiteral("Hinweis")},
      {"two update files", [] { platform::deleteFile(kTemp + QStringLiteral("liesmich.txt")); },
       QStringLiteral("Installationsdateien nicht gefunden."), note},
      {"a hidden third file does not count",
       [] {
         platform::deleteFile(kTemp + QStringLiteral("liesmich.txt"));
         put(kTemp + QStringLiteral(".liesmich.txt"), "neu");
       },
       QStringLiteral("Installationsdateien nicht gefunden."), note},
      {"a refused name does not count",
       [] {
         platform::deleteFile(kTemp + QStringLiteral("liesmich.txt"));
         putNamed(kTemp, QByteArray("x\\..\\liesmich.txt"), "neu");
       },
       QStringLiteral("Installationsdateien nicht gefunden."), note},
      {"no client installed", [] { platform::deleteFile(kClient); },
       QStringLiteral("Bitte installieren Sie zuerst die Vollversion."), note},
      {"three update files are enough", [] {}, QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runningClient.reset();
    freshStation();
    c.setUp();
    const QByteArray clientBefore = contentOf(kClient);

    cl_up form;
    form.Load();

    EXPECT_EQ(exclusionValue(), QVariant(QStringLiteral("mdb ini")));
    if (c.text.isEmpty()) {
      EXPECT_TRUE(MsgBoxScript::shown().isEmpty());
      EXPECT_FALSE(form.ended());
      EXPECT_EQ(contentOf(kClient), standInClient("new"));
      continue;
    }
    ASSERT_EQ(MsgBoxScript::shown().size(), 1);
    EXPECT_EQ(MsgBoxScript::last().text, c.text);
    EXPECT_EQ(MsgBoxScript::last().title, c.title);
    EXPECT_EQ(MsgBoxScript::last().buttons, platform::MsgButtons::OK);
    EXPECT_EQ(ProcessRecorder::exits(), (QList<platform::ExitCall>{{platform::ExitKind::End, 0}}));
    EXPECT_TRUE(form.ended());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Timer1->isActive());
    // Nothing copied, nothing started, the update left where it was.
    EXPECT_EQ(contentOf(kClient), clientBefore);
    EXPECT_FALSE(platform::pathExists(kData + QStringLiteral("liesmich.txt")));
    EXPECT_TRUE(platform::pathExists(kTemp + QStringLiteral("mervane.exe")));
    EXPECT_TRUE(ProcessRecorder::starts().isEmpty());
    EXPECT_TRUE(platform::listFiles(kTemplateFolder).isEmpty());
  }
}

// The templates go into the template folder only while it holds no file.
TEST(UpdaterRun, TemplatesOnlyIntoATemplateFolderWithoutFiles) {
  struct Case {
    const char* what;
    QStringList present;  // files in C:\QUENDAL before
    bool templatesCopied;
  };
  const Case cases[] = {
      {"no template folder", {}, true},
      {"an empty template folder", {QString()}, true},
      {"only a hidden file", {QStringLiteral(".notiz")}, true},
      {"another file", {QStringLiteral("notiz.txt")}, false},
      {"one of the templates", {QStringLiteral("2_Spielersperre.docx")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshRoot();
    installStation();
    leaveSmallUpdate();
    for (const QString& name : c.present) {
      if (name.isEmpty())
        platform::makeFolder(kTemplateFolder);
      else
        put(kTemplateFolder + name, "kept");
    }

    cl_up form;
    form.Load();

    for (const QString& name : kTemplates) {
      SCOPED_TRACE(name.toStdString());
      const QByteArray expected = c.templatesCopied          ? "template " + name.toLatin1()
                                  : c.present.contains(name) ? QByteArray("kept")
                                                             : QByteArray("<missing>");
      EXPECT_EQ(contentOf(kTemplateFolder + name), expected);
    }
  }
}

// An update without a reader program leaves the installed one alone; a missing companion
// installer does not stop the client start.
TEST(UpdaterRun, MissingOptionalFilesAreNoFailure) {
  installStation();
  put(kReader, "reader old", 0444);
  leaveSmallUpdate();

  cl_up form;
  form.Load();
  tickToTheEnd(form);

  EXPECT_EQ(contentOf(kReader), "reader old");
  EXPECT_FALSE(platform::pathExists(kLog));
  ASSERT_EQ(ProcessRecorder::starts().size(), 2);
  EXPECT_FALSE(ProcessRecorder::starts()[0].started);  // no Himbrek here
  EXPECT_TRUE(ProcessRecorder::starts()[1].started);
  EXPECT_EQ(clientRan(), "new 0");
}

// A client that does not start leaves the hall without one: the updater writes it into
// the update log, shows it and ends with a failure, instead of ending as if all went well.
TEST(UpdaterRun, AClientThatDoesNotStartIsLoggedShownAndFails) {
  struct Case {
    const char* what;
    QByteArray client;  // the client the update brings
    mode_t mode;
  };
  platform::ManualClock clock;
  platform::ClockGuard clockGuard(&clock);
  const Case cases[] = {
      {"a Windows program", QByteArray("MZ\x90\0\3\0\0\0", 8), 0755},
      {"a Windows program as downloaded", QByteArray("MZ\x90\0\3\0\0\0", 8), 0644},
      {"an empty file", QByteArray(), 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshStation();
    put(kTemp + QStringLiteral("quendal_cl.exe"), c.client, c.mode);

    cl_up form;
    form.Load();
    ASSERT_FALSE(form.ended());
    tickToTheEnd(form);

    ASSERT_EQ(ProcessRecorder::starts().size(), 2);
    EXPECT_FALSE(ProcessRecorder::starts()[1].started);
    EXPECT_EQ(platform::readTextFile(kLog).value_or(QString()),
              QStringLiteral("15.01.2026_10:00:00_Client nicht gestartet: "
                             "c:\\ProgramData\\Qor\\quendal\\quendal_cl.exe 0\r\n"));
    ASSERT_EQ(MsgBoxScript::shown().size(), 1);
    EXPECT_EQ(MsgBoxScript::last().text,
              QStringLiteral("Die QUENDAL Software konnte nicht gestartet werden."));
    EXPECT_EQ(MsgBoxScript::last().title, QStringLiteral("QUENDAL - Fehler"));
    EXPECT_EQ(MsgBoxScript::last().buttons, platform::MsgButtons::OK);
    // No tick runs while the box stands, and the end reports the failure.
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(ProcessRecorder::exits(), (QList<platform::ExitCall>{{platform::ExitKind::End, 1}}));
    EXPECT_TRUE(form.ended());
  }
}

// Update files whose names hold folder separators or "..", as some unpackers leave them,
// hidden names, office owner files and names that are no text are refused and written
// down; the station's own files, inside the data folder and out of it, stay as they were,
// and the plain update files are installed.
TEST(UpdaterRun, RefusesUpdateFileNamesThatLeadElsewhere) {
  struct Case {
    const char* what;
    QByteArray name;  // as on the disk
    QString logged;   // the name as the log shows it
  };
  const Case cases[] = {
      {"up out of temp and the data folder", "x\\..\\..\\cl.ini", {}},
      {"back down into the guest folder", "x\\..\\data\\1.ini", {}},
      {"into a sub-folder", "data\\1.ini", {}},
      {"two dots alone", "cl..ini", {}},
      {"a line break", "cl.ini\nx", QStringLiteral("cl.ini?x")},
      {"hidden, and up out of temp", "..\\cl.ini", {}},
      {"hidden", ".cl.ini", {}},
      {"an office program's owner file", "~$cl.ini", {}},
      {"a byte that is no text", "cl\xE4.ini", QStringLiteral("cl?.ini")},
  };
  platform::ManualClock clock;
  platform::ClockGuard clockGuard(&clock);
  const QString guestFile = kData + QStringLiteral("data\\1.ini");
  const QString above = QStringLiteral("c:\\ProgramData\\Qor\\");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshStation();
    put(kData + QStringLiteral("cl.ini"), "[OFFLINE]\r\nA=1\r\n");
    put(guestFile, "guest");
    putNamed(kTemp, c.name, "[OFFLINE]\r\nA=0\r\n");

    cl_up form;
    form.Load();
    tickToTheEnd(form);

    EXPECT_EQ(contentOf(kData + QStringLiteral("cl.ini")), "[OFFLINE]\r\nA=1\r\n");
    EXPECT_EQ(contentOf(guestFile), "guest");
    EXPECT_FALSE(platform::pathExists(above + QStringLiteral("cl.ini")));
    EXPECT_FALSE(platform::pathExists(above + QStringLiteral("data")));
    EXPECT_FALSE(namedExists(kData, c.name));
    EXPECT_TRUE(namedExists(kTemp, c.name));  // left in temp, untouched
    EXPECT_EQ(platform::readTextFile(kLog).value_or(QString()),
              QStringLiteral("15.01.2026_10:00:00_Update-Datei abgelehnt: temp\\") +
                  (c.logged.isEmpty() ? QString::fromLatin1(c.name) : c.logged) +
                  QStringLiteral("\r\n"));
    // The rest of the update went in, and the client started.
    EXPECT_EQ(contentOf(kData + QStringLiteral("liesmich.txt")), "neu");
    EXPECT_TRUE(MsgBoxScript::shown().isEmpty());
    EXPECT_EQ(clientRan(), "new 0");
  }
}

// ---- Links planted where the station's files belong ----

// A link planted in the data folder or in C:\QUENDAL (by another account while the folder
// was open) is not written through: it is put aside, the log says so, and the update
// goes where it belongs. Both folders are closed to other accounts.
TEST(UpdaterRun, PutsPlantedLinksAsideAndWritesThroughNone) {
  const testsupport::LinkTargets to;
  const QString firstTemplate = kTemplateFolder + kTemplates[0];
  struct Case {
    const char* what;
    QString link;    // where it is planted
    QString target;  // where it leads
    QString file;    // what stands in its place afterwards
    QByteArray content;
  };
  const Case cases[] = {
      {"an update target to a file of another account", kData + QStringLiteral("liesmich.txt"),
       to.othersFile, kData + QStringLiteral("liesmich.txt"), "neu"},
      {"an update target to a folder", kData + QStringLiteral("liesmich.txt"), to.folder,
       kData + QStringLiteral("liesmich.txt"), "neu"},
      {"the reader program to a file of another account", kReader, to.othersFile, kReader,
       "reader new"},
      {"the update log to a file of another account", kLog, to.othersFile, {}, {}},
      // Named as the updater makes the folder.
      {"a template to nothing", QStringLiteral("c:\\QUENDAL\\") + kTemplates[0], to.missing,
       firstTemplate, "template " + kTemplates[0].toLatin1()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ManualClock clock;
    platform::ClockGuard clockGuard(&clock);
    freshStation();
    put(kTemp + QStringLiteral("Vossum.exe"), "reader new", 0755);
    ASSERT_TRUE(to.reset());
    ASSERT_TRUE(to.plant(c.link, c.target));
    const QString native = platform::mapPath(c.link);

    cl_up form;
    form.Load();

    EXPECT_TRUE(to.untouched());
    // Put aside, and said.
    EXPECT_EQ(QFileInfo(native + QStringLiteral(".beschaedigt")).symLinkTarget(), c.target);
    EXPECT_EQ(platform::readTextFile(kLog).value_or(QString()),
              QStringLiteral("15.01.2026_10:00:00_Verkn\u00fcpfung abgelehnt: ") + c.link +
                  QStringLiteral(" (beiseitegelegt als ") + c.link +
                  QStringLiteral(".beschaedigt)\r\n"));
    // The update went where it belongs.
    if (!c.file.isEmpty()) {
      EXPECT_FALSE(QFileInfo(platform::mapPath(c.file)).isSymLink());
      EXPECT_EQ(contentOf(c.file), c.content);
    }
    EXPECT_EQ(contentOf(kClient), standInClient("new"));
    EXPECT_EQ(modeOf(kData), 0700);
    EXPECT_EQ(modeOf(kTemplateFolder), 0700);
  }
}

// ---- Copies that fail ----

enum class Fault { UnwritableDataFolder, WriteCutOffMidway };

std::string faultName(Fault fault) {
  return fault == Fault::UnwritableDataFolder ? "UnwritableDataFolder" : "WriteCutOffMidway";
}
void PrintTo(Fault fault, std::ostream* os) {
  *os << faultName(fault);
}

// Makes a folder unwritable, for root too (which passes over permission bits): read-only
// bits and, where the file system has it, the immutable flag. Puts it back on destruction.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const QString& native) : native_(native) {
    const QByteArray path = QFile::encodeName(native_);
    ::chmod(path.constData(), 0555);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &oldFlags_) == 0) {
      int flags = oldFlags_ | FS_IMMUTABLE_FL;
      immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
  ~UnwritableFolder() {
    const QByteArray path = QFile::encodeName(native_);
    if (immutable_) {
      const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
      if (fd >= 0) {
        ::ioctl(fd, FS_IOC_SETFLAGS, &oldFlags_);
        ::close(fd);
      }
    }
    ::chmod(path.constData(), 0755);
  }
  // Whether a new file really cannot be made in it.
  bool holds() const {
    QFile probe(native_ + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly)) return true;
    probe.remove();
    return false;
  }

 private:
  QString native_;
  int oldFlags_ = 0;
  bool immutable_ = false;
};

// Files written by this process end at the limit (for root too), as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = nullptr;
};

class FailedCopy : public ::testing::TestWithParam<Fault> {};

// The old client stays whole and starts, the log names what was not copied, the rest of
// the update is installed as far as it can be.
TEST_P(FailedCopy, KeepsTheOldFileLogsItAndStillStartsTheClient) {
  platform::ManualClock clock;
  platform::ClockGuard clockGuard(&clock);
  installStation();
  // The new client is larger than what the cut-off write lets through.
  put(kTemp + QStringLiteral("quendal_cl.exe"),
      standInClient("new") + "# " + QByteArray(64 * 1024, 'x') + "\n", 0755);
  put(kTemp + QStringLiteral("liesmich.txt"), "neu");
  put(kTemp + QStringLiteral("mervane.exe"), "updater new", 0755);
  platform::makeFolder(kData + QStringLiteral("log"));

  cl_up form;
  QStringList notCopied;
  if (GetParam() == Fault::UnwritableDataFolder) {
    const UnwritableFolder unwritable(platform::mapPath(kData));
    if (!unwritable.holds()) GTEST_SKIP() << "no folder here can be made unwritable";
    form.Load();
    notCopied = {kData + QStringLiteral("liesmich.txt"), kClient};  // in the order listed
  } else {
    const FileSizeLimit limit(16 * 1024);
    form.Load();
    notCopied = {kClient};
    EXPECT_EQ(contentOf(kData + QStringLiteral("liesmich.txt")), "neu");
  }

  EXPECT_EQ(contentOf(kClient), standInClient("old"));
  EXPECT_EQ(modeOf(kClient), 0755);  // made writable for the copy, still a program
  // Nothing half-written beside it.
  for (const QString& name :
       QDir(platform::mapPath(kData)).entryList(QDir::Files | QDir::Hidden | QDir::System))
    EXPECT_FALSE(platform::isWriteLeftover(name, u"quendal_cl.exe")) << name.toStdString();
  QStringList lines;
  for (const QString& target : notCopied)
    lines << QStringLiteral("15.01.2026_10:00:00_Update nicht kopiert: ") + target;
  EXPECT_EQ(platform::readTextFile(kLog).value_or(QString()),
            lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  EXPECT_TRUE(platform::listFiles(kTemp).isEmpty());

  tickToTheEnd(form);
  EXPECT_EQ(clientRan(), "old 0");
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedCopy,
                         ::testing::Values(Fault::UnwritableDataFolder, Fault::WriteCutOffMidway),
                         [](const auto& info) { return faultName(info.param); });

}  // namespace
