// Saves of the console killed halfway. A console runs in a child process on the test's data
// root and is killed (kill -9) inside a settings save or inside the save of its last
// admissions: the station file then holds one whole save, never keys of two, and the next
// start sends that save to the central server; the last-admissions list stands whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/branch_settings.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"
#include "support/data_root.h"
#include "support/fingerprint_double.h"
#include "support/message_centre.h"

namespace {

using startup::SettingKey;
using startup::StoredForm;

const QString Folder = QStringLiteral("kunde1");
const QString Branch = QStringLiteral("10001");
const QString Customer = QStringLiteral("Spielhalle Kunde");
const QString ServerCopy = QStringLiteral("DATA/kunde1/x10001.ini");
const QString Upload = QStringLiteral("DATA/addfilialini.cgi");
const QString LastGuests = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\ltemp.ini");
// A fingerprint folder with its database file, and one without.
const QString FingerprintFolder = QStringLiteral("c:\\FP Daten");
const QString EmptyFolder = QStringLiteral("c:\\FP leer");

// A start of the console as the updater starts it: the load with the station load.
cMain& startConsole() {
  start& st = start::instance();
  st.quendalverz = Folder;
  st.Kunde = Customer;
  st.wait = QStringLiteral("0");  // no countdown
  static std::unique_ptr<testsupport::FingerprintDouble> scanners;
  scanners.reset();
  scanners = std::make_unique<testsupport::FingerprintDouble>(QStringList{"A1B2C3"});
  cMain& console = cMain::instance();
  console.Load();
  // The window blocker would act on the machine's real windows.
  console.TimerWinBlock->stop();
  EXPECT_TRUE(testsupport::messagesSettled());
  return console;
}

// --- The marks of a settings save ---

// The keys whose values tell the save: every text the save writes into the station file,
// and the station entries (through their address). They stand before and after the keys
// of the fingerprint folder, in the save's order.
bool marked(const SettingKey& row) {
  return row.store == startup::SettingsStore::Branch && !row.loadOnly &&
         (row.form == StoredForm::Text || row.form == StoredForm::Station);
}

QString mark(const QString& key, int save) {
  return QStringLiteral("s%1_%2").arg(save).arg(key);
}

// Every marked control gets the mark of the save.
void markControls(int save) {
  cMain& c = cMain::instance();
  for (const SettingKey& row : startup::branchSettingsSchema()) {
    if (!marked(row)) continue;
    if (row.form == StoredForm::Station) {
      c.GIP[row.key.mid(1).toInt()]->setText(mark(row.key, save));
      continue;
    }
    QWidget* form = row.formName() == QLatin1String("Settings")
                        ? static_cast<QWidget*>(&Settings::instance())
                        : static_cast<QWidget*>(&c);
    auto* edit = form->findChild<QLineEdit*>(row.controlName());
    ASSERT_NE(edit, nullptr) << row.control.toStdString();
    edit->setText(mark(row.key, save));
  }
}

// The saves the marked keys of a settings text come from, each with its keys; a key
// without a mark counts as save 0.
QMap<int, QStringList> savesIn(QByteArrayView settings) {
  QMap<int, QStringList> saves;
  for (const SettingKey& row : startup::branchSettingsSchema()) {
    if (!marked(row)) continue;
    const auto stored = platform::ini::findValue(settings, row.section, row.key);
    QString value = stored ? platform::ini::readResult(*stored) : QString();
    if (row.form == StoredForm::Station) value = value.section(QLatin1Char('-'), 1, 1);
    const QString end = QLatin1Char('_') + row.key;
    int save = 0;
    if (value.startsWith(QLatin1Char('s')) && value.endsWith(end))
      save = value.mid(1, value.size() - 1 - end.size()).toInt();
    saves[save] << row.key;
  }
  return saves;
}

std::string describe(const QMap<int, QStringList>& saves) {
  QStringList parts;
  for (auto it = saves.begin(); it != saves.end(); ++it)
    parts << QStringLiteral("save %1: %2").arg(it.key()).arg(it.value().join(u' '));
  return parts.join(QStringLiteral("; ")).toStdString();
}

// The one save a settings text holds whole; 0 when it holds keys of several, or unmarked.
int wholeSave(QByteArrayView settings) {
  const QMap<int, QStringList> saves = savesIn(settings);
  return saves.size() == 1 ? saves.firstKey() : 0;
}

// --- The child station ---

// The data root a child runs on, as the parent gives it; false when not run as a child.
bool onParentsRoot() {
  const QByteArray root = qgetenv("QUENDAL_TEST_KILL_ROOT");
  if (root.isEmpty()) return false;
  qputenv("QUENDAL_ROOT", root);
  return true;
}

// Waits for the parent's word on the standard input.
void awaitParent() {
  std::string line;
  std::getline(std::cin, line);
}

// Answers the child's message boxes as staff do, with their default button, except the one
// that says the fingerprint file is missing: that one stays open, the save halfway
// through, and the child says "inside".
class BoxAnswers : public QObject {
 public:
  BoxAnswers() { qApp->installEventFilter(this); }
  ~BoxAnswers() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(object) : nullptr;
    if (!box) return false;
    if (box->text() == startup::SaveText::NoFingerprintFile) {
      std::cout << "inside" << std::endl;
    } else {
      QTimer::singleShot(0, box, [box] {
        if (QPushButton* answer = box->defaultButton()) QTest::mouseClick(answer, Qt::LeftButton);
      });
    }
    return false;
  }
};

// Run in a child process by the settings test below: the console saves its settings with
// the marks of save QUENDAL_TEST_SAVE, says "saved", waits for the parent's word, and saves
// again with the marks of the next save (with the folder without a fingerprint file when
// QUENDAL_TEST_NO_FP_FILE is set), until it is killed.
TEST(SaveKillChild, DISABLED_SavesSettingsUntilKilled) {
  if (!onParentsRoot()) GTEST_SKIP();
  const int first = qEnvironmentVariableIntValue("QUENDAL_TEST_SAVE");
  cMain& c = startConsole();
  platform::MsgBoxScript::uninstall();
  BoxAnswers answers;
  c.show();
  c.setuppic->show();
  ASSERT_TRUE(c.overwsave->isVisible());
  Settings& s = Settings::instance();
  for (int save : {first, first + 1}) {
    if (save > first) awaitParent();
    ASSERT_NO_FATAL_FAILURE(markControls(save));
    const bool noFile = save > first && qEnvironmentVariableIsSet("QUENDAL_TEST_NO_FP_FILE");
    s.Dir1->setPath(noFile ? EmptyFolder : FingerprintFolder);
    QTest::mouseClick(c.overwsave, Qt::LeftButton);
    std::cout << "saved" << std::endl;
  }
  QTest::qWait(600000);
}

// Run in a child process by the first-save test below: the console starts with the marks of
// save QUENDAL_TEST_SAVE in its controls, says "ready", and at the parent's word saves its
// settings through the shown button, until it is killed.
TEST(SaveKillChild, DISABLED_SavesOnceUntilKilled) {
  if (!onParentsRoot()) GTEST_SKIP();
  cMain& c = startConsole();
  platform::MsgBoxScript::uninstall();
  BoxAnswers answers;
  c.RecordTimeoutMs = 600000;  // a held upload is still on its way at the kill
  c.show();
  c.setuppic->show();
  ASSERT_TRUE(c.overwsave->isVisible());
  ASSERT_NO_FATAL_FAILURE(markControls(qEnvironmentVariableIntValue("QUENDAL_TEST_SAVE")));
  Settings::instance().Dir1->setPath(FingerprintFolder);
  std::cout << "ready" << std::endl;
  awaitParent();
  QTest::mouseClick(c.overwsave, Qt::LeftButton);
  std::cout << "saved" << std::endl;
  QTest::qWait(600000);
}

// Run in a child process by the list test below: the console starts, says "ready", and at
// the parent's word admits the guest QUENDAL_TEST_FAMILY, until it is killed.
TEST(SaveKillChild, DISABLED_AdmitsUntilKilled) {
  if (!onParentsRoot()) GTEST_SKIP();
  cMain& c = startConsole();
  ASSERT_TRUE(Settings::instance().lfive->isChecked());
  c.Inputhelper->setText("I");
  c.RecordTimeoutMs = 600000;
  std::cout << "ready" << std::endl;
  awaitParent();
  c.clearfields();
  const QString family = qEnvironmentVariable("QUENDAL_TEST_FAMILY");
  c.datarecord[0]->setText(family.left(2).toUpper() + "xy01021980");
  c.datarecord[1]->setText(family);
  c.datarecord[2]->setText("Anna");
  c.datarecord[5]->setText("01.02.1980");
  c.datarecord[15]->setText("01.01.2020 10:00:00;10003;0");
  c.show();
  c.CheckIt->show();
  QTest::mouseClick(c.CheckIt, Qt::LeftButton);
  std::cout << "admitted" << std::endl;
  QTest::qWait(600000);
}

// The parent's side: the child process on this test's data root, killed where the test
// says.
class Child {
 public:
  Child(const QString& test, const QMap<QString, QString>& values) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUENDAL_TEST_KILL_ROOT", platform::rootFolder());
    // The child's own temporary files stay inside this test's root.
    env.insert("TMPDIR", platform::rootFolder());
    for (auto it = values.begin(); it != values.end(); ++it) env.insert(it.key(), it.value());
    process_.setProcessEnvironment(env);
    process_.start(QCoreApplication::applicationFilePath(),
                   {"--gtest_also_run_disabled_tests", "--gtest_filter=SaveKillChild." + test});
  }
  ~Child() {
    if (process_.state() != QProcess::NotRunning) kill();
  }

  // Reads the child's output up to the line; false when it ends or takes too long.
  bool said(const QByteArray& line, int ms = 120000) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
      while (process_.canReadLine())
        if (process_.readLine().trimmed() == line) return true;
      if (process_.state() == QProcess::NotRunning) return false;
      process_.waitForReadyRead(100);
    }
    return false;
  }
  // The parent's word, on its way before the call returns.
  void tell() {
    process_.write("go\n");
    process_.waitForBytesWritten(30000);
  }
  // Kills the child, unless it is dead already; true when it ended by a kill.
  bool kill() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      if (!process_.waitForFinished(30000)) return false;
    }
    return process_.exitStatus() == QProcess::CrashExit;
  }
  QProcess& process() { return process_; }
  std::string errors() { return process_.readAllStandardError().toStdString(); }

 private:
  QProcess process_;
};

// Sees a file of a data folder replaced: its new content renamed into its place.
class Replacements {
 public:
  explicit Replacements(const QString& systemFile)
      : name_(QFileInfo(platform::mapPath(systemFile)).fileName()),
        fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    const QByteArray folder = QFile::encodeName(QFileInfo(platform::mapPath(systemFile)).path());
    watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, folder.constData(), IN_MOVED_TO) >= 0;
  }
  ~Replacements() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Waits for the next replacement of the file; false when none came in time.
  bool next(int ms = 120000) {
    const QDeadlineTimer deadline(ms);
    alignas(inotify_event) char buffer[16384];
    while (watching_ && !deadline.hasExpired()) {
      pollfd events{fd_, POLLIN, 0};
      if (::poll(&events, 1, int(std::clamp<qint64>(deadline.remainingTime(), 0, 1000))) <= 0)
        continue;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && QFile::decodeName(event->name) == name_) return true;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  QString name_;
  int fd_;
  bool watching_ = false;
};

// Kills a child station right after it replaced a file of its data folder, before it does
// anything more there: the first file the child opens in that folder once the file was
// replaced waits in the kernel (a fanotify permission event) until the child is dead. Needs
// the right to watch a file system (root): armed() tells whether it could be set up.
class KillAfterReplacement {
 public:
  KillAfterReplacement(const QString& systemFile, qint64 child)
      : native_(QFile::encodeName(platform::mapPath(systemFile))), child_(pid_t(child)) {
    struct stat st {};
    if (::stat(native_.constData(), &st) != 0) return;
    before_ = st.st_ino;
    fd_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    const QByteArray folder = QFile::encodeName(QFileInfo(platform::mapPath(systemFile)).path());
    if (::fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                        folder.constData()) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    thread_ = std::thread([this] { answer(); });
  }
  ~KillAfterReplacement() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);  // lets any open still waiting go on
  }
  KillAfterReplacement(const KillAfterReplacement&) = delete;
  KillAfterReplacement& operator=(const KillAfterReplacement&) = delete;

  bool armed() const { return fd_ >= 0; }
  // Waits until the child was killed so; false when it was not in time.
  bool killed(int ms = 120000) const {
    return QTest::qWaitFor([this] { return killed_.load(); }, ms);
  }

 private:
  bool replaced() const {
    struct stat st {};
    return ::stat(native_.constData(), &st) == 0 && st.st_ino != before_;
  }
  // Answers every open in the folder: the child's from the replacement on are refused, the
  // child killed before the first answer; every other one is let through.
  void answer() {
    alignas(fanotify_event_metadata) char buffer[8192];
    while (!stop_) {
      pollfd events{fd_, POLLIN, 0};
      if (::poll(&events, 1, 100) <= 0) continue;
      ssize_t left = ::read(fd_, buffer, sizeof buffer);
      for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
           left > 0 && FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        if (event->fd < 0) continue;
        fanotify_response response{event->fd, FAN_ALLOW};
        if (event->pid == child_ && (killed_ || replaced())) {
          if (!killed_) ::kill(child_, SIGKILL);
          killed_ = true;
          response.response = FAN_DENY;
        }
        [[maybe_unused]] const ssize_t written = ::write(fd_, &response, sizeof response);
        ::close(event->fd);
      }
    }
  }

  const QByteArray native_;
  const pid_t child_;
  ino_t before_ = 0;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> killed_{false};
  std::thread thread_;
};

class SaveKill : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    startup::OfflineMode = 0;
    ASSERT_TRUE(sim::addCustomer(serverDir(), {"k1", Folder, "Halle", Customer, {}}));
    ASSERT_NO_FATAL_FAILURE(neverSaved());
  }
  void TearDown() override {
    forms::unloadAll();
    CentralServerFixture::TearDown();
  }

  // The fingerprint folders a save may name: one with its database file, one without.
  static void fingerprintFolders() {
    ASSERT_TRUE(platform::makeFolder(FingerprintFolder));
    testsupport::putFile(FingerprintFolder + QStringLiteral("\\FPData.mdb"), "db");
    ASSERT_TRUE(platform::makeFolder(EmptyFolder));
  }
  // A station that never saved its settings: cl.ini names the server and the branch, no
  // upload is owed, and the server holds its first copy of the branch's settings.
  void neverSaved() {
    testsupport::putFile(startup::clIni(),
                         QStringLiteral("[start]\r\nServer=127.0.0.1:%1\r\nFL=%2\r\n")
                             .arg(server().port())
                             .arg(Branch)
                             .toLatin1());
    ASSERT_TRUE(server().writeFile(ServerCopy, "[settings],SKIP=127.0.0.1"));
  }

  static QByteArray stationFile() {
    return platform::readFileBytes(startup::branchSettingsPath(Branch)).value_or(QByteArray());
  }
  // The settings the server holds for the branch, as a download gives them.
  QByteArray serverSettings() {
    const auto stored = server().readFile(ServerCopy);
    return startup::storedSettingsFromReply(QString::fromLatin1(stored.value_or(QByteArray())))
        .value_or(QByteArray());
  }
  static QString pending() {
    return iniDateien::GetINISetting(startup::clIni(), "temp", "SettingsPending", "0");
  }

  // The last-admissions list as the console's start reads it.
  static QStringList lastAdmissions() {
    QStringList list;
    for (int k = 0; k <= 10; ++k) {
      const QString entry =
          iniDateien::GetINISetting(LastGuests, "L5", QString::number(k), QStringLiteral("-"));
      if (entry != QLatin1String("-")) list << entry;
    }
    return list;
  }
};

enum class KillAt {
  FingerprintBox,  // the save asks for the fingerprint folder's file, halfway through its keys
  StationFile,     // the station file is first replaced in the save
  HeldUpload,      // the server holds the save's upload
};
// A case of the kill tests: where the child is killed.
struct Kill {
  const char* what;
  KillAt at;
};

TEST_F(SaveKill, AKillInsideASettingsSaveLeavesOneWholeSaveToUpload) {
  // Every upload is refused, so each save is owed. A child console saves (save a, whole),
  // then saves again (save b) and is killed inside that save. The station file then holds
  // every marked key of one of the two saves, and the next start sends that save: the
  // server's copy holds it whole.
  ASSERT_NO_FATAL_FAILURE(fingerprintFolders());
  const Kill kills[] = {
      {"while the fingerprint box is open", KillAt::FingerprintBox},
      {"at the first replacement of the station file", KillAt::StationFile},
      {"at the first replacement of the station file, again", KillAt::StationFile},
      {"at the first replacement of the station file, a third time", KillAt::StationFile},
      {"while the server holds the upload", KillAt::HeldUpload},
  };
  int saveA = 1;
  for (const auto& k : kills) {
    SCOPED_TRACE(k.what);
    const int saveB = saveA + 1;
    server().clearFailures();
    server().setFailure(Upload, sim::Failure::htmlErrorUpper());
    QMap<QString, QString> env{{"QUENDAL_TEST_SAVE", QString::number(saveA)}};
    if (k.at == KillAt::FingerprintBox) env.insert("QUENDAL_TEST_NO_FP_FILE", "1");
    Child child("DISABLED_SavesSettingsUntilKilled", env);
    ASSERT_TRUE(child.said("saved")) << child.errors();
    ASSERT_EQ(wholeSave(stationFile()), saveA) << describe(savesIn(stationFile()));
    ASSERT_EQ(pending(), "1");

    Replacements replaced(startup::branchSettingsPath(Branch));
    if (k.at == KillAt::HeldUpload) server().failNext(Upload, sim::Failure::holdLate());
    child.tell();
    switch (k.at) {
      case KillAt::FingerprintBox:
        ASSERT_TRUE(child.said("inside")) << child.errors();
        break;
      case KillAt::StationFile:
        ASSERT_TRUE(replaced.next()) << child.errors();
        break;
      case KillAt::HeldUpload:
        ASSERT_TRUE(QTest::qWaitFor([&] { return server().lateCount() == 1; }, 120000))
            << child.errors();
        break;
    }
    ASSERT_TRUE(child.kill());

    const QByteArray left = stationFile();
    const int save = wholeSave(left);
    EXPECT_TRUE(save == saveA || save == saveB) << describe(savesIn(left));
    EXPECT_EQ(pending(), "1");

    // The next start, the server taking uploads again, sends what the station holds.
    server().clearFailures();
    server().clearRequests();
    startConsole();
    EXPECT_TRUE(server().requestPaths().contains(Upload));
    EXPECT_EQ(savesIn(serverSettings()), savesIn(left)) << describe(savesIn(serverSettings()));
    EXPECT_EQ(pending(), "0");
    forms::unloadAll();
    saveA += 2;
  }
}

TEST_F(SaveKill, AFirstSaveKilledBeforeTheServerTookItOutlivesTheNextStart) {
  // A station that never saved: no upload is owed. Staff save the settings through the
  // form, and the station is killed before the server took them: right after the save
  // replaced the station file, or while the server holds the upload (and carries it out
  // only after the next start). The next start must not download the server's older copy
  // over the save: it sends the save, the server's copy ends as the save, and the station
  // file keeps it.
  ASSERT_NO_FATAL_FAILURE(fingerprintFolders());
  const Kill kills[] = {
      {"right after the save replaced the station file", KillAt::StationFile},
      {"while the server holds the upload", KillAt::HeldUpload},
  };
  int save = 1;
  for (const auto& k : kills) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(neverSaved());
    server().clearFailures();
    Child child("DISABLED_SavesOnceUntilKilled", {{"QUENDAL_TEST_SAVE", QString::number(save)}});
    ASSERT_TRUE(child.said("ready")) << child.errors();
    ASSERT_EQ(pending(), "0");
    ASSERT_EQ(wholeSave(stationFile()), 0) << describe(savesIn(stationFile()));

    std::optional<KillAfterReplacement> killer;
    if (k.at == KillAt::StationFile) {
      killer.emplace(startup::branchSettingsPath(Branch), child.process().processId());
      if (!killer->armed()) {
        std::cout << k.what << ": the file system cannot be watched here" << std::endl;
        continue;
      }
    } else {
      // Carried out once the server has served this many more requests (or is read).
      server().failNext(Upload, sim::Failure::holdLate(1000));
    }
    child.tell();
    if (killer) {
      ASSERT_TRUE(killer->killed()) << child.errors();
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return server().lateCount() == 1; }, 120000))
          << child.errors();
    }
    ASSERT_TRUE(child.kill());
    killer.reset();
    ASSERT_EQ(wholeSave(stationFile()), save) << describe(savesIn(stationFile()));

    startConsole();
    EXPECT_EQ(wholeSave(stationFile()), save) << describe(savesIn(stationFile()));
    server().carryOutLate();  // the held upload lands after the start
    EXPECT_EQ(wholeSave(serverSettings()), save) << describe(savesIn(serverSettings()));
    EXPECT_EQ(pending(), "0");
    forms::unloadAll();
    ++save;
  }
}

TEST_F(SaveKill, AKillInsideTheSaveOfTheLastAdmissionsLeavesTheListWhole) {
  // Five admissions stand in the list. A child console admits one guest more and is killed
  // when it first replaces ltemp.ini: the list then holds the five before the admission or
  // the five after it, never fewer.
  QStringList before;
  QByteArray file = "[L5]\r\n";
  for (int k = 0; k < 5; ++k) {
    before << QStringLiteral("08:0%1 - Anna  Alt%1 - ").arg(k).trimmed();
    file += QByteArray::number(k) + "=" + before.last().toLatin1() + "\r\n";
  }
  for (int k = 5; k <= 10; ++k) file += QByteArray::number(k) + "=-\r\n";
  testsupport::putFile(LastGuests, file);
  ASSERT_EQ(lastAdmissions(), before);

  for (const QString family : {"Meier", "Schulz", "Weber", "Fischer", "Wagner", "Becker"}) {
    SCOPED_TRACE(family.toStdString());
    Child child("DISABLED_AdmitsUntilKilled", {{"QUENDAL_TEST_FAMILY", family}});
    ASSERT_TRUE(child.said("ready")) << child.errors();
    Replacements replaced(LastGuests);
    child.tell();
    ASSERT_TRUE(replaced.next()) << child.errors();
    ASSERT_TRUE(child.kill());

    const QStringList list = lastAdmissions();
    const bool after = list.size() == 5 && list.mid(0, 4) == before.mid(1) &&
                       list.last().contains(QStringLiteral("Anna  ") + family);
    EXPECT_TRUE(list == before || after) << list.join(QStringLiteral(" | ")).toStdString();
    before = list;
  }
}

}  // namespace
