// Enrolment and deletion of a guest's fingers with a scanner library double: the companion
// started with the guest's key and the station's settings and its answer, the companion's
// own run, the in-process enrolment, and the deletion from the local and shared databases.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>
#include <QThread>
#include <future>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "biometrics/fingerprint_fixture.h"
#include "biometrics/tessivo.h"
#include "biometrics/userinfoform.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "support/data_root.h"
#include "support/qt_print.h"

namespace {

namespace fp = platform::fingerprint;
using testsupport::Branch;
using testsupport::fingerRecord;
using testsupport::KeyA;
using testsupport::KeyB;
using testsupport::SharedFolder;
using Scripted = testsupport::FingerprintDouble::Scripted;

const QString Enrolled = QStringLiteral("Finger gescannt. Bitte Identifikation prüfen.");
const QString Companion = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\Tessivo.exe");

QString clIni() {
  return DataFolder::file(QStringLiteral("cl.ini"));
}

class Enrolment : public testsupport::FingerprintConsole {
 protected:
  void SetUp() override {
    FingerprintConsole::SetUp();
    // The companion is a real process and the console's wait for it counts on the manual
    // clock: a sleep while a companion started lasts until it has ended, or, when it is one
    // that hangs, until it has begun to hang.
    clock_.setSleepHook([this](int) { awaitCompanion(); });
    database("FP10001.mdb", {});
    cMain& c = console();
    c.datarecord[0]->setText(KeyA);
    c.Timer1->setInterval(1000);
    c.TimerRestart->setInterval(1000);
  }
  // The companion: a script that tells its process id, then answers `value` in cl.ini
  // (nothing for an empty one).
  static void companion(const QString& value, const QString& extra = {}) {
    platform::deleteFile(companionPidFile());
    QString script =
        QStringLiteral("#!/bin/sh\necho $$ > '%1'\n").arg(platform::mapPath(companionPidFile())) +
        extra;
    if (!value.isEmpty())
      script += QStringLiteral("printf '[temp]\\r\\nEnroll=%1\\r\\n' > '%2'\n")
                    .arg(value, platform::mapPath(clIni()));
    testsupport::putFile(Companion, script.toUtf8());
  }
  static QString answer() {
    return iniDateien::GetINISetting(clIni(), "temp", "Enroll", QStringLiteral("(none)"));
  }
  static QString companionPidFile() { return DataFolder::file(QStringLiteral("companion.pid")); }
  // The process id the companion told; 0 before it did.
  static qint64 companionPid() {
    return platform::readFileBytes(companionPidFile())
        .value_or(QByteArray())
        .trimmed()
        .toLongLong();
  }
  void awaitCompanion() {
    const QList<platform::ProgramStart>& starts = platform::ProcessRecorder::starts();
    if (starts.isEmpty() || starts.last().systemPath != Companion || !starts.last().started) return;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
      const qint64 pid = companionPid();
      if (pid > 0 && (companionHangs_ || !platform::programRunning(pid))) return;
      if (waited.elapsed() > 30000) {
        ADD_FAILURE() << "the companion did not " << (companionHangs_ ? "start" : "end");
        return;
      }
      QThread::msleep(5);
    }
  }
  bool companionHangs_ = false;
};

TEST_F(Enrolment, TheCompanionGetsTheGuestAndTheSettingsAndItsAnswerIsShown) {
  cMain& c = console();
  int reloads = 0;
  c.OperationEntered = [&reloads](const char* op) {
    if (QLatin1String(op) == QLatin1String("LoadFPDatabases")) ++reloads;
  };
  c.FPQ->setCurrentIndex(4);  // 50
  struct Case {
    const char* value;
    const char* message;
    const char* quality;  // Label32 afterwards
    bool reloaded;
  };
  const Case cases[] = {
      {"ok", "Finger gescannt. Bitte Identifikation prüfen.", "0", true},
      {"", "Moment bitte...", "0", false},  // no answer: "-" stays
      {"N", "Kein Finger aufgelegt ?", "0", false},
      {"45Q", "Schlechter Fingerscan ! Quality nur - 45.    Muss mind. 50 betragen.", "45", false},
      {"Q", "Schlechter Fingerscan ! Quality nur - 0.    Muss mind. 50 betragen.", "0", false},
      {"M", "Bitte Finger mittig auflegen !", "0", false},
      {"OK", "Moment bitte...", "0", false},
      {"E", "Fehler beim Speichern in Datenbank", "0", false},
      {"S", "Scanner nicht gefunden", "0", false},
      {"R", "Fehler beim Erfassen des Fingers !", "0", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    c.datarecord[0]->setText(KeyA);
    c.Label32->setText("0");
    reloads = 0;
    companion(k.value);
    platform::ProcessRecorder::clear();
    scanners_.released.clear();
    scanners_.claimed.clear();
    c.FPenroll_Click();

    EXPECT_EQ(c.Meldung->text(), QString::fromUtf8(k.message));
    EXPECT_EQ(c.Label32->text(), k.quality);
    EXPECT_EQ(reloads, k.reloaded ? 1 : 0);
    EXPECT_EQ(c.datarecord[0]->text(), k.reloaded ? QString() : KeyA);
    if (QByteArray(k.value).isEmpty()) {
      EXPECT_EQ(answer(), "-");
    }
    ASSERT_EQ(platform::ProcessRecorder::starts().size(), 1);
    const platform::ProgramStart& start = platform::ProcessRecorder::starts()[0];
    EXPECT_EQ(start.systemPath, Companion);
    EXPECT_EQ(start.style, platform::WindowStyle::Hide);
    EXPECT_EQ(start.args,
              QStringList{KeyA + "---0---10001---" + Settings::instance().Dir1->chosenPath() +
                          "---50---0---A1B2C3"});
    // The counter's scanner is the companion's while it runs.
    fp::Handle counter = 0;
    scanners_.scannerHandle(0, counter);
    EXPECT_EQ(scanners_.released, QList<fp::Handle>{counter});
    EXPECT_EQ(scanners_.claimed, QList<fp::Handle>{counter});
    EXPECT_TRUE(c.FPpic->isHidden());
    EXPECT_TRUE(c.Timer1->isActive());
  }
}

TEST_F(Enrolment, AHangingCompanionIsEndedAndTheConsoleStaysUsableMeanwhile) {
  cMain& c = console();
  c.EnrollTimeoutMs = 990;
  companionHangs_ = true;
  companion({}, QStringLiteral("exec sleep 300\n"));
  bool panelUpDuringWait = false;
  QTimer::singleShot(0, &c, [&] { panelUpDuringWait = !c.FPpic->isHidden(); });
  c.FPenroll_Click();

  EXPECT_TRUE(panelUpDuringWait);  // events ran while the console waited
  const qint64 pid = companionPid();
  ASSERT_GT(pid, 0);
  // Ended by the console: it goes long before its own end.
  EXPECT_TRUE(QTest::qWaitFor([pid] { return !platform::programRunning(pid); }, 30000));
  EXPECT_EQ(c.Meldung->text(), "Moment bitte...");
  EXPECT_TRUE(c.FPpic->isHidden());
  EXPECT_TRUE(c.Timer1->isActive());
  EXPECT_TRUE(c.TimerRestart->isActive());

  // Without a companion the console goes on at once, the same way.
  platform::deleteFile(Companion);
  c.TimerRestart->stop();
  c.FPenroll_Click();
  EXPECT_TRUE(c.FPpic->isHidden());
  EXPECT_TRUE(c.TimerRestart->isActive());
  EXPECT_EQ(answer(), "-");
}

// --- The companion's run and the in-process enrolment ------------------------------------

TEST_F(Enrolment, TheCompanionStoresTheFingerWhereEveryStationFindsIt) {
  // Another station stored a finger since this station copied the files at its start.
  database("FP10001.mdb", {});
  const QString shared = biometrics::sharedDatabasePath(SharedFolder, "FP10001.mdb");
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(shared, db), fp::status::Ok);
  fp::addData(db, fingerRecord(KeyB, "finger-b", Branch));
  fp::closeDatabase(db);

  biometrics::EnrollRequest request;
  request.guestKey = KeyA;
  request.hasStoredFinger = true;
  request.branch = Branch;
  request.folder = SharedFolder;
  request.minimumQuality = 45;
  request.scanner = "A1B2C3";
  struct Case {
    const char* name;
    Scripted touch;
    QString scanner;
    const char* answer;
  };
  const Case cases[] = {
      {"no finger in time", {"x", fp::status::Timeout}, "A1B2C3", "N"},
      {"not centred", {"x", fp::status::Ok, fp::status::RetryCentre}, "A1B2C3", "M"},
      {"unusable", {"x", fp::status::Ok, fp::status::RetryGeneral}, "A1B2C3", "R"},
      {"reader failed", {"x", fp::status::DeviceError}, "A1B2C3", "R"},
      {"below the minimum", {"x", fp::status::Ok, fp::status::Ok, 30}, "A1B2C3", "30Q"},
      {"no such scanner", {"x"}, "kein Scanner", "S"},
      {"enrolled", {"finger-a"}, "A1B2C3", "ok"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    scanners_.touches = {k.touch};
    request.scanner = k.scanner;
    EXPECT_EQ(biometrics::runEnrolment(request), k.answer);
    EXPECT_FALSE(scanners_.initialized());
  }
  // Both copies hold the other station's finger and the new one.
  for (const QString& file : {shared, biometrics::localDatabasePath("FP10001.mdb")})
    EXPECT_EQ(users(file), QStringList({KeyB, KeyA})) << file;
  ASSERT_EQ(fp::openDatabase(shared, db), fp::status::Ok);
  fp::Record r;
  fp::dataByIndex(db, 1, r);
  fp::closeDatabase(db);
  EXPECT_EQ(r.fingerIndex, 1);
  EXPECT_EQ(r.template1, "finger-a");
  EXPECT_EQ(r.memo, Branch);

  // From the command line: the answer goes to cl.ini; no database, no "ok".
  platform::deleteFile(shared);
  platform::deleteFile(biometrics::localDatabasePath("FP10001.mdb"));
  scanners_.touches = {{"finger-a"}};
  request.scanner = "A1B2C3";
  EXPECT_EQ(biometrics::enrolFromCommandLine(biometrics::enrollArguments(request).split(' ')), "E");
  EXPECT_EQ(answer(), "E");
  EXPECT_EQ(biometrics::enrolFromCommandLine({"nonsense"}), "E");
}

TEST_F(Enrolment, TheConsolesOwnEnrolmentAddsToTheSharedDatabase) {
  cMain& c = console();
  struct Case {
    const char* name;
    Scripted touch;
    bool databaseThere;
    const char* message;
  };
  const Case cases[] = {
      {"finger not read",
       {"x", fp::status::DeviceError},
       true,
       "Fehler beim Erfassen des Fingers !"},
      {"no database", {"finger-a"}, false, "Fehler beim Speichern in Datenbank"},
      {"stored", {"finger-a"}, true, "Finger gescannt. Bitte Identifikation prüfen."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.databaseThere)
      database("FP10001.mdb", {});
    else
      for (const QString& f : {biometrics::sharedDatabasePath(SharedFolder, "FP10001.mdb"),
                               biometrics::localDatabasePath("FP10001.mdb")})
        platform::deleteFile(f);
    c.datarecord[0]->setText(KeyA);
    c.btnSelectionDelete->show();  // the guest has a finger stored
    scanners_.touches = {k.touch};
    c.EnrollFinger();
    EXPECT_EQ(c.Meldung->text(), QString::fromUtf8(k.message));
    EXPECT_TRUE(c.FPpic->isHidden());
  }
  EXPECT_EQ(users(biometrics::sharedDatabasePath(SharedFolder, "FP10001.mdb")), QStringList{KeyA});
  EXPECT_EQ(listedUsers(), QStringList{KeyA});
}

TEST_F(Enrolment, TwoStationsAddingAtOnceKeepBothFingers) {
  database("FP10001.mdb", {});
  const QString shared = biometrics::sharedDatabasePath(SharedFolder, "FP10001.mdb");
  // The other station takes the lock, renews its copy, adds its finger once this station
  // has come to the lock (it reads the lock to see whose it is) and publishes, all on a
  // thread of its own.
  std::promise<void> renewed;
  std::thread other([&] {
    const QString lockPath = platform::mapPath(shared + ".lck");
    QLockFile lock(lockPath);
    ASSERT_TRUE(lock.tryLock(0));
    const QString copy = platform::mapPath(DataFolder::file("other-station.mdb"));
    ASSERT_TRUE(QFile::copy(platform::mapPath(shared), copy));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    EXPECT_GE(::inotify_add_watch(watch, QFile::encodeName(lockPath).constData(), IN_OPEN), 0);
    renewed.set_value();
    pollfd looked{watch, POLLIN, 0};
    EXPECT_EQ(::poll(&looked, 1, 30000), 1) << "this station did not come to the lock";
    ::close(watch);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other-station");
      db.setDatabaseName(copy);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Fingerprints (UserID, Template1, Memo) "
                                        "VALUES ('%1', x'01', '10001')")
                             .arg(KeyB)));
    }
    QSqlDatabase::removeDatabase("other-station");
    ASSERT_TRUE(QFile::remove(platform::mapPath(shared)));
    ASSERT_TRUE(QFile::rename(copy, platform::mapPath(shared)));
  });
  renewed.get_future().wait();
  EXPECT_EQ(biometrics::addToSharedDatabase("FP10001.mdb", SharedFolder,
                                            fingerRecord(KeyA, "finger-a", Branch)),
            fp::status::Ok);
  other.join();
  EXPECT_EQ(users(shared), QStringList({KeyB, KeyA}));
  EXPECT_FALSE(platform::pathExists(shared + ".lck"));

  // A lock that stays longer than the wait: the finger is not stored, and said so.
  QLockFile held(platform::mapPath(shared + ".lck"));
  ASSERT_TRUE(held.tryLock(0));
  const biometrics::SharedChange waited("FP10001.mdb", SharedFolder, 50);
  EXPECT_FALSE(waited.locked());
}

// A lock another station left: one that stopped midway (a crashed station, or a process of
// this machine that is gone) is taken over; a live station's recent lock is waited for.
TEST_F(Enrolment, ALockLeftByAStationThatStoppedIsTakenOver) {
  database("FP10001.mdb", {});
  const QString lockPath =
      platform::mapPath(biometrics::sharedDatabasePath(SharedFolder, "FP10001.mdb") + ".lck");
  const struct {
    const char* what;
    QByteArray content;
    qint64 ageMs;
    bool taken;
  } cases[] = {
      {"another station's, two minutes old", "4242\nquendal_cl\nstation-7\n", 120000, true},
      {"another station's, ten seconds old", "4242\nquendal_cl\nstation-7\n", 10000, false},
      {"this machine's, its process gone",
       "999999999\nquendal_cl\n" + QSysInfo::machineHostName().toUtf8() + "\n", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      QFile lock(lockPath);
      ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
      lock.write(c.content);
      lock.close();
      ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
      ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addMSecs(-c.ageMs),
                                   QFileDevice::FileModificationTime));
    }
    {
      const biometrics::SharedChange change("FP10001.mdb", SharedFolder, 50);
      EXPECT_EQ(change.locked(), c.taken);
    }
    EXPECT_EQ(QFile::exists(lockPath), !c.taken);
    QFile::remove(lockPath);
  }
}

// --- Deletion ----------------------------------------------------------------------------

class Deletion : public testsupport::FingerprintConsole {
 protected:
  void SetUp() override {
    FingerprintConsole::SetUp();
    database("FP10001.mdb",
             {fingerRecord(KeyA, "a1", Branch), fingerRecord(KeyA + "X", "ax", Branch)});
    database("FP20002.mdb", {fingerRecord(KeyA, "a2", "20002"), fingerRecord(KeyB, "b1", "20002")});
    database("FPData.mdb", {fingerRecord(KeyB, "b2", "Memo")});
    console().LoadFPDatabases();
  }
  void deleteFingersOf(const QString& key) {
    cMain& c = console();
    c.datarecord[0]->setText(key);
    c.btnSelectionDelete->show();
    c.btnSelectionDelete_Click();
  }
  // The user ids of a file, local copy and shared file alike.
  std::optional<QStringList> both(const QString& file) {
    const auto local = users(biometrics::localDatabasePath(file));
    EXPECT_EQ(local, users(biometrics::sharedDatabasePath(SharedFolder, file))) << file;
    return local;
  }
};

TEST_F(Deletion, EveryFingerOfTheGuestGoesFromEachFileItsMemoNames) {
  // Another station stored a finger in the shared file after this station's start.
  const QString shared = biometrics::sharedDatabasePath(SharedFolder, "FP10001.mdb");
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(shared, db), fp::status::Ok);
  fp::addData(db, fingerRecord("ANDERESTATION000000000001", "c1", Branch));
  fp::closeDatabase(db);

  cMain& c = console();
  deleteFingersOf(KeyA);
  EXPECT_EQ(c.Meldung->text(), "Fingerabdrücke wurden gelöscht.");
  EXPECT_EQ(both("FP10001.mdb"), QStringList({KeyA + "X", "ANDERESTATION000000000001"}));
  EXPECT_EQ(both("FP20002.mdb"), QStringList{KeyB});
  EXPECT_EQ(both("FPData.mdb"), QStringList{KeyB});
  EXPECT_FALSE(listedUsers().contains(KeyA));
  EXPECT_TRUE(c.btnSelectionDelete->isHidden());
  EXPECT_EQ(c.FPNOEXIST->text(), "0");
  EXPECT_FALSE(c.FPenroll->isHidden());  // a scanner is chosen at the counter

  // A memo "Memo" names FPData.
  deleteFingersOf(KeyB);
  EXPECT_EQ(both("FP20002.mdb"), QStringList{});
  EXPECT_EQ(both("FPData.mdb"), QStringList{});
}

TEST_F(Deletion, ARecordAnotherStationDeletedAfterTheListingCountsAsDeleted) {
  // Another station deletes the guest's record in FP10001 after this station listed it.
  const QString shared = biometrics::sharedDatabasePath(SharedFolder, "FP10001.mdb");
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(shared, db), fp::status::Ok);
  fp::Record first;
  ASSERT_EQ(fp::dataByIndex(db, 0, first), fp::status::Ok);
  ASSERT_EQ(first.userId, KeyA);
  ASSERT_EQ(fp::removeDataBySerial(db, first.serial), fp::status::Ok);
  fp::closeDatabase(db);
  ASSERT_TRUE(listedUsers().contains(KeyA));

  // Staff press "delete" for the guest on screen: his other record goes too, and the list
  // shows what the files now hold.
  cMain& c = console();
  c.show();
  c.datarecord[0]->setText(KeyA);
  c.btnSelectionDelete->show();
  ASSERT_TRUE(c.btnSelectionDelete->isVisible());
  QTest::mouseClick(c.btnSelectionDelete, Qt::LeftButton);
  EXPECT_EQ(c.Meldung->text(), "Fingerabdrücke wurden gelöscht.");
  EXPECT_EQ(both("FP10001.mdb"), QStringList{KeyA + "X"});
  EXPECT_EQ(both("FP20002.mdb"), QStringList{KeyB});
  EXPECT_FALSE(listedUsers().contains(KeyA));
  EXPECT_TRUE(listedUsers().contains(KeyA + "X"));
}

TEST_F(Deletion, MoreThanTwoFingersAndAMemoThatNamesNoFile) {
  database("FP10001.mdb", {fingerRecord(KeyA, "a1", Branch), fingerRecord(KeyA, "a3", Branch),
                           fingerRecord(KeyA, "a4", Branch)});
  database("FP20002.mdb", {fingerRecord(KeyA, "a2", "30003"), fingerRecord(KeyB, "b1", "20002")});
  cMain& c = console();
  c.LoadFPDatabases();
  deleteFingersOf(KeyA);
  EXPECT_EQ(c.Meldung->text(), "Fingerabdrücke wurden gelöscht.");
  EXPECT_EQ(both("FP10001.mdb"), QStringList{});
  // The record goes from the file it stands in, whatever its memo says.
  EXPECT_EQ(both("FP20002.mdb"), QStringList{KeyB});
}

TEST_F(Deletion, OnlyTheGuestsOwnRecordGoesThoughSerialsAndMemosRepeatAcrossFiles) {
  // Serial 1 in both files; the memo "100" is part of both file names.
  database("FP100.mdb", {fingerRecord(KeyA, "a", "100")});
  database("FP1000.mdb", {fingerRecord(KeyB, "b", "1000")});
  cMain& c = console();
  c.LoadFPDatabases();
  deleteFingersOf(KeyA);
  EXPECT_EQ(c.Meldung->text(), "Fingerabdrücke wurden gelöscht.");
  EXPECT_EQ(both("FP100.mdb"), QStringList{});
  EXPECT_EQ(both("FP1000.mdb"), QStringList{KeyB});

  // The shared file was replaced after the list was read: its serial 1 is now another
  // guest's, which stays. The guest's own record is gone already: that is no fault.
  database("FP100.mdb", {fingerRecord(KeyA, "a", "100")});
  c.LoadFPDatabases();
  database("FP100.mdb", {fingerRecord(KeyB, "b", "100")});
  deleteFingersOf(KeyA);
  EXPECT_EQ(c.Meldung->text(), "Fingerabdrücke wurden gelöscht.");
  EXPECT_EQ(both("FP100.mdb"), QStringList{KeyB});
}

TEST_F(Deletion, AGuestWithoutFingersAndAnUnreadableDatabase) {
  cMain& c = console();
  c.FPSN[0]->setCurrentIndex(0);
  c.FPenroll->hide();
  deleteFingersOf("NIEMAND0000000000000000001");
  EXPECT_EQ(c.Meldung->text(), "Moment bitte...");
  EXPECT_TRUE(c.btnSelectionDelete->isHidden());
  EXPECT_EQ(both("FP10001.mdb"), QStringList({KeyA, KeyA + "X"}));

  const QString shared = biometrics::sharedDatabasePath(SharedFolder, "FP10001.mdb");
  platform::writeFileAtomic(shared, "kaputt");
  deleteFingersOf(KeyA);
  EXPECT_EQ(c.Meldung->text(), "Fehler beim löschen !!!");
  EXPECT_EQ(platform::readFileBytes(shared), QByteArray("kaputt"));
  EXPECT_EQ(users(biometrics::sharedDatabasePath(SharedFolder, "FP20002.mdb")),
            QStringList({KeyA, KeyB}));
  EXPECT_TRUE(c.FPenroll->isHidden());  // no scanner at the counter
}

}  // namespace

namespace {

// The record operations on the row selected in the record list, each on the open database.
TEST_F(Deletion, RecordOperationsOnTheSelectedRow) {
  cMain& c = console();
  c.OpenFPDatabase("FP10001.mdb");
  c.UpdateDatabaseList();
  c.ClearMessage();
  auto log = [&c] { return c.txtMessage->toPlainText(); };

  c.VerifyFinger();                                      // nothing selected
  c.lvDatabaseList->topLevelItem(0)->setSelected(true);  // serial 1 of FP10001: KeyA, "a1"
  scanners_.touches = {{"a1"}, {"b1"}};
  c.VerifyFinger();
  c.VerifyFinger();
  EXPECT_EQ(log(), "Select data\nVerification succeed (Serial = 1)\nVerification failed\n");

  c.ClearMessage();
  platform::MsgBoxScript::queueModal([](QWidget* form) {
    static_cast<UserInfoForm*>(form)->txtMemo->setText("neu");
    static_cast<UserInfoForm*>(form)->btnOK_Click();
  });
  c.UpdateUserInfo();
  platform::MsgBoxScript::queueModal(
      [](QWidget* form) { static_cast<UserInfoForm*>(form)->btnCancel_Click(); });
  c.UpdateUserInfo();
  EXPECT_EQ(log(),
            "Update user data\nUserID and FingerIndex will not be updated\n"
            "UFD_UpdateDataBySerial: OK\n"
            "Update user data\nUserID and FingerIndex will not be updated\n"
            "User data input is cancelled by user\n");
  EXPECT_FALSE(UserInfoForm::instance().txtUserID->isEnabled());
  fp::Record r;
  ASSERT_EQ(fp::dataBySerial(c.hDatabase, 1, r), fp::status::Ok);
  EXPECT_EQ(r.memo, "neu");
  EXPECT_EQ(r.template1, "a1");

  c.ClearMessage();
  c.RemoveAllFPData();
  EXPECT_TRUE(log().startsWith("UFD_RemoveAllData: OK\n"));
  c.CloseFPDatabase();
  EXPECT_EQ(users(biometrics::localDatabasePath("FP10001.mdb")), QStringList{});
}

}  // namespace
