// The console's fingerprint part with a scanner library double: the start and stop of the
// library, the record list of every database, and the identification at the counter with
// its messages, hits, displays and failures.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "biometrics/fingerprint_fixture.h"
#include "devices/lcd_probe.h"
#include "devices/pty_port.h"
#include "platform/ini.h"
#include "startup/system_log.h"
#include "support/qt_print.h"

namespace {

namespace fp = platform::fingerprint;
using testsupport::Branch;
using testsupport::fingerRecord;
using testsupport::KeyA;
using testsupport::KeyB;
using Scripted = testsupport::FingerprintDouble::Scripted;

const QString& Found = testsupport::GuestFound;

class Fingerprints : public testsupport::FingerprintConsole {
 protected:
  static QStringList entries(const QComboBox* list) {
    QStringList texts;
    for (int k = 0; k < list->count(); ++k) texts << list->itemText(k);
    return texts;
  }
  static QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int k = 0; k < list->count(); ++k) texts << list->item(k)->text();
    return texts;
  }
};

TEST_F(Fingerprints, TheLibraryStartListsEveryScannerAndTheStopClosesWhatIsOpen) {
  cMain& c = console();
  EXPECT_EQ(entries(c.BIOMINI), QStringList({"A1B2C3", "XY1"}));  // a short id is taken whole
  for (const QComboBox* list : c.FPSN)
    EXPECT_EQ(entries(list), QStringList({"kein Scanner", "A1B2C3", "XY1"}));
  EXPECT_EQ(c.txtMessage->toPlainText(), "UFS_Init: OK\n");
  // Each scanner gets the time of a touch; centre detection only when ticked.
  EXPECT_EQ(scanners_.parameters, (QList<std::pair<int, int>>{{201, 5000}, {201, 5000}}));
  fp::Handle first = 0;
  scanners_.scannerHandle(0, first);
  EXPECT_EQ(c.hScanner, first);

  c.FPC->setChecked(true);
  scanners_.parameters.clear();
  c.btnInit_Click();  // a second start adds the scanners again
  EXPECT_EQ(scanners_.parameters.count({301, 1}), 2);
  EXPECT_EQ(c.BIOMINI->count(), 4);

  c.OpenFPDatabase("FP10001.mdb");  // nothing there: the matcher alone
  EXPECT_NE(c.hMatcher, 0);
  c.ClearMessage();
  c.btnUninit_Click();
  EXPECT_EQ(c.hMatcher, 0);
  EXPECT_FALSE(scanners_.initialized());
  EXPECT_EQ(c.txtMessage->toPlainText(), "UFS_Uninit: OK\nUFM_Delete: OK\n");

  // A library that does not start: the reason, and no scanner anywhere.
  forms::unloadAll();
  cMain& fresh = console();
  scanners_.initResult = fp::status::NotInitialized;
  fresh.btnInit_Click();
  EXPECT_EQ(fresh.FPmeldung->text(), "UFS_Init: " + fp::errorText(fp::status::NotInitialized));
  EXPECT_EQ(fresh.BIOMINI->count(), 0);
  EXPECT_EQ(fresh.txtMessage->toPlainText(), "");
}

TEST_F(Fingerprints, TheRecordListShowsEveryDatabaseAndMarksTheOwnBranch) {
  fp::Record two = fingerRecord(KeyB, "finger-b", "20002", 1);
  two.template2 = "second";
  database("FP10001.mdb", {fingerRecord(KeyA, "finger-a", Branch)});
  database("FP20002.mdb", {two, fingerRecord("Memo user", "", "Memo")});
  database("FP100015.mdb", {});
  cMain& c = console();
  c.FPFileList = {"FP10001.mdb", "FP20002.mdb", "FP100015.mdb", "FPMissing.mdb"};
  c.ClearMessage();
  c.LoadFPDatabases();

  QStringList rows;
  for (int r = 0; r < c.lvDatabaseList->topLevelItemCount(); ++r) {
    QStringList cells;
    for (int k = 0; k < 6; ++k) cells << c.lvDatabaseList->topLevelItem(r)->text(k);
    rows << cells.join('|');
  }
  EXPECT_EQ(rows, QStringList({"1|" + KeyA + "|0|O|X|10001", "1|" + KeyB + "|1|O|O|20002",
                               "2|Memo user|0|X|X|Memo"}));
  // One handle per file; the later file whose path holds the branch id is the own one.
  ASSERT_EQ(c.databaselist->count(), 4);
  EXPECT_EQ(c.localDatabase->text(), c.databaselist->item(2)->text());
  EXPECT_EQ(c.databaselist->item(3)->text(), "0");  // a missing file has no handle
  EXPECT_EQ(c.txtMessage->toPlainText().count("UFD_Close: OK"), 3);
  EXPECT_EQ(c.txtMessage->toPlainText().count("UFM_Delete: OK"), 4);

  // No files: empty lists, the own branch's handle as it was.
  c.FPFileList.clear();
  c.LoadFPDatabases();
  EXPECT_EQ(c.lvDatabaseList->topLevelItemCount(), 0);
  EXPECT_EQ(c.databaselist->count(), 0);
  EXPECT_FALSE(c.localDatabase->text().isEmpty());
}

// --- Identification ----------------------------------------------------------------------

class Identification : public Fingerprints {
 protected:
  void SetUp() override {
    Fingerprints::SetUp();
    guest(KeyA, "Müller", "Jürgen");
    guest(KeyB, "Schulz", "Anna");
  }
  // Branch 10001 holds guest A's finger and a finger with a short user id, 20002 guest B's.
  void standardFiles() {
    database("FP10001.mdb", {fingerRecord(KeyA, "finger-a", Branch),
                             fingerRecord(KeyA.left(23), "finger-short", Branch)});
    database("FP20002.mdb", {fingerRecord(KeyB, "finger-b", "20002")});
  }
  void identify(const Scripted& touch) {
    cMain& c = console();
    c.LoadFPDatabases();
    c.clearfields();
    scanners_.touches = {touch};
    c.FPIdent_Click();
  }
};

TEST_F(Identification, OneScanIsComparedWithEveryDatabaseAndOneGuestIsSearched) {
  struct Case {
    const char* name;
    Scripted touch;
    bool severalAllowed;         // FPD
    bool fingerAInBothFiles;     // 20002 holds A's finger too, stored for guest B
    int minimumQuality;          // FPQ index
    fp::Status identifyFailure;  // of the matcher
    const char* message;
    QString searched;  // the guest on screen afterwards
  };
  const Case cases[] = {
      {"guest A", {"finger-a"}, false, false, 0, fp::status::Ok, "", KeyA},
      {"guest B in the second file", {"finger-b"}, false, false, 0, fp::status::Ok, "", KeyB},
      {"unknown finger", {"nobody"}, false, false, 0, fp::status::Ok, "Finger NICHT gefunden.", ""},
      {"a 23-character user id is no hit",
       {"finger-short"},
       false,
       false,
       0,
       fp::status::Ok,
       "Finger NICHT gefunden.",
       ""},
      {"several hits with FPD",
       {"finger-a"},
       true,
       true,
       0,
       fp::status::Ok,
       "Mehrere Finger gefunden.",
       ""},
      {"without FPD the first file's hit is searched",
       {"finger-a"},
       false,
       true,
       0,
       fp::status::Ok,
       "",
       KeyA},
      {"one hit with FPD", {"finger-b"}, true, false, 0, fp::status::Ok, "", KeyB},
      {"no finger in time",
       {"x", fp::status::Timeout},
       false,
       false,
       0,
       fp::status::Ok,
       "Finger aufgelegt ? Fehler aufgetreten.",
       ""},
      {"quality below the minimum",
       {"finger-a", fp::status::Ok, fp::status::Ok, 30},
       false,
       false,
       3,
       fp::status::Ok,
       "Schlechter Fingerscan ! Quality nur - 30.    Muss mind. 45 betragen.",
       ""},
      {"quality equal to the minimum passes",
       {"finger-a", fp::status::Ok, fp::status::Ok, 45},
       false,
       false,
       3,
       fp::status::Ok,
       "",
       KeyA},
      {"finger not centred",
       {"finger-a", fp::status::Ok, fp::status::RetryCentre},
       false,
       false,
       0,
       fp::status::Ok,
       "Finger mittig auflegen",
       ""},
      {"finger lifted too soon",
       {"finger-a", fp::status::Ok, fp::status::RetryTooShort},
       false,
       false,
       0,
       fp::status::Ok,
       "Finger auflegen",
       ""},
      {"the matcher fails",
       {"finger-b"},
       false,
       false,
       0,
       fp::status::DeviceError,
       "Fingerprint Fehler aufgetretet.",
       ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cMain& c = console();
    c.FPFileList.clear();
    standardFiles();
    if (k.fingerAInBothFiles)
      database("FP20002.mdb",
               {fingerRecord(KeyB, "finger-b", "20002"), fingerRecord(KeyB, "finger-a", "20002")});
    c.FPD->setChecked(k.severalAllowed);
    c.FPQ->setCurrentIndex(k.minimumQuality);
    scanners_.identifyResult = k.identifyFailure;
    scanners_.galleries.clear();
    identify(k.touch);

    EXPECT_EQ(c.datarecord[0]->text(), k.searched);
    EXPECT_EQ(c.Meldung->text(), k.searched.isEmpty() ? QString::fromUtf8(k.message) : Found);
    EXPECT_TRUE(c.FPpic->isHidden());
    // One touch, compared with the prints of both files.
    ASSERT_EQ(scanners_.galleries.size(), 1);
    EXPECT_EQ(scanners_.galleries[0].size(), k.fingerAInBothFiles ? 4 : 3);
  }
  EXPECT_EQ(console().Label32->text(), "100");
}

TEST_F(Identification, ADatabaseThatCannotBeReadIsNamedAndPassedOver) {
  cMain& c = console();
  standardFiles();
  database("FP30003.mdb", {fingerRecord(KeyB, "finger-c", "30003")});
  c.LoadFPDatabases();
  const QString broken = biometrics::localDatabasePath("FP20002.mdb");
  const QString systemLog = startup::systemLogFile(QDate(2026, 1, 15), Branch);
  struct Case {
    const char* name;
    QByteArray file;  // what the local copy of FP20002.mdb holds; empty: none
    const char* finger;
    QString searched;
    const char* message;  // without a guest found
  };
  const Case cases[] = {
      {"missing copy",
       {},
       "finger-b",
       "",
       "Finger NICHT gefunden. Datenbank nicht lesbar: FP20002.mdb"},
      // The files after the broken one are searched too.
      {"not a database", "garbage", "finger-c", KeyB, ""},
      {"hit before it", "garbage", "finger-a", KeyA, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    platform::deleteFile(broken);
    if (!k.file.isEmpty()) platform::writeFileAtomic(broken, k.file);
    c.clearfields();
    c.ClearMessage();
    scanners_.touches = {{k.finger}};
    scanners_.galleries.clear();
    c.FPIdent_Click();
    EXPECT_EQ(c.datarecord[0]->text(), k.searched);
    EXPECT_EQ(c.Meldung->text(), k.searched.isEmpty() ? QString::fromUtf8(k.message) : Found);
    EXPECT_TRUE(c.txtMessage->toPlainText().contains("FP20002.mdb: The database cannot be opened"));
    ASSERT_EQ(scanners_.galleries.size(), 1);
    EXPECT_EQ(scanners_.galleries[0], QList<QByteArray>({"finger-a", "finger-short", "finger-c"}));
  }
  // Named once in the system log.
  const auto log = platform::readFileBytes(systemLog);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->count("Fingerprint-Datenbank FP20002.mdb nicht lesbar"), 1) << log->toStdString();

  // A print damaged inside a sound file matches nothing; it is named with its serial.
  database("FP20002.mdb",
           {fingerRecord(KeyB, "finger-b", "20002"), fingerRecord(KeyB, "beschaedigt", "20002")});
  c.LoadFPDatabases();
  scanners_.unreadable = {"beschaedigt"};
  for (int run = 0; run < 2; ++run) {
    c.ClearMessage();
    scanners_.touches = {{"finger-a"}};
    c.FPIdent_Click();
    EXPECT_EQ(c.datarecord[0]->text(), KeyA);
    EXPECT_TRUE(c.txtMessage->toPlainText().contains(
        "Fingerabdruck nicht lesbar: FP20002.mdb, Serial 2\n"));
  }
  EXPECT_EQ(platform::readFileBytes(systemLog)->count(
                "Fingerabdruck nicht lesbar: FP20002.mdb, Serial 2"),
            1);
}

TEST_F(Identification, RunsThatTakeNoTouch) {
  cMain& c = console();
  standardFiles();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"fingerprints off", [&] { c.FPaktiv->setChecked(false); }, "vorher"},
      {"no scanner at the counter, one at a gate",
       [&] {
         c.FPSN[0]->setCurrentIndex(0);
         c.FPSN[2]->setCurrentIndex(1);
       },
       "Scanner nicht gefunden"},
      {"the scanner cannot be had", [&] { scanners_.handleResult = fp::status::NoScanner; },
       "UFS_Init ERROR"},
      {"a door is open", [&] { c.PicAuf[3]->show(); }, "vorher"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c.Meldung->setText("vorher");
    k.arrange();
    scanners_.touches = {{"finger-a"}};
    c.FPIdent_Click();
    EXPECT_EQ(c.Meldung->text(), QString::fromUtf8(k.message));
    EXPECT_TRUE(scanners_.galleries.isEmpty());
    EXPECT_EQ(c.Inputhelper->text(), "I");
    EXPECT_TRUE(c.FPpic->isHidden());
    // Put back for the next case.
    c.FPaktiv->setChecked(true);
    c.FPSN[0]->setCurrentIndex(1);
    c.FPSN[2]->setCurrentIndex(0);
    scanners_.handleResult = fp::status::Ok;
    c.PicAuf[3]->hide();
  }
}

TEST_F(Identification, TheTimersRestAndTheDisplaysShowTheOutcome) {
  testsupport::PtyPort display(3);
  ASSERT_TRUE(display.ok());
  cMain& c = console();
  c.LCD[0]->clear();
  c.LCD[0]->addItems({"No LCD", "Com1", "Com2", "Com3"});
  c.Check_LCDPort(1, 3);
  ASSERT_EQ(c.LCD[0]->currentIndex(), 3);
  display.read(2 + 2 + 12);  // the probe's commands and screen 7
  auto screen = [](int n) {
    return devices::LCDSetSector(devices::lcdScreenSector(n)) + devices::LCDShowImage();
  };
  standardFiles();
  c.Timer1->setInterval(1000);
  c.TimerInputs->setInterval(150);
  c.TimerInputs->start();
  c.TimerRestart->start(1000);
  QList<bool> runningDuringTouch;
  scanners_.duringTouch = [&] {
    for (QTimer* t : {c.Timer1, c.RTimer1, c.TimerWinBlock, c.TimerInputs, c.TimerRestart})
      runningDuringTouch << t->isActive();
  };

  struct Case {
    const char* name;
    Scripted touch;
    int minimumQuality;
    QList<int> screens;
  };
  const Case cases[] = {
      {"no hit", {"nobody"}, 0, {2}},
      {"quality too low", {"finger-a", fp::status::Ok, fp::status::Ok, 20}, 1, {1, 13}},
      {"capture failed", {"x", fp::status::DeviceError}, 0, {1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c.FPQ->setCurrentIndex(k.minimumQuality);
    start::instance().TComm[0] = "5";
    runningDuringTouch.clear();
    scanners_.touches = {k.touch};
    c.LoadFPDatabases();
    scanners_.galleries.clear();
    c.FPIdent_Click();
    EXPECT_EQ(runningDuringTouch, QList<bool>(5, false));
    QByteArray expected;
    for (int n : k.screens) expected += screen(n);
    EXPECT_EQ(display.read(expected.size()), expected);
    EXPECT_EQ(start::instance().TComm[0], "0");
    // Every timer with an interval runs again; RTimer1 has none.
    EXPECT_TRUE(c.Timer1->isActive());
    EXPECT_TRUE(c.TimerInputs->isActive());
    EXPECT_TRUE(c.TimerRestart->isActive());
    EXPECT_FALSE(c.RTimer1->isActive());
  }
  devices::closeAllLcdPorts();
}

TEST_F(Identification, TheHousekeepingWaitsWhileAGateIdentificationRuns) {
  standardFiles();
  cMain& c = console();
  c.LoadFPDatabases();
  c.clearfields();
  c.FPSN[2]->setCurrentIndex(1);
  const QString recall = DataFolder::file("ldatrec.ini");
  c.Timer1->start(20);
  c.TimerRestart->start(20);
  // The ticks of both timers, counted after their handlers.
  QObject ticks;
  int clearTicks = 0, restartTicks = 0;
  QObject::connect(c.Timer1, &QTimer::timeout, &ticks, [&] { ++clearTicks; });
  QObject::connect(c.TimerRestart, &QTimer::timeout, &ticks, [&] { ++restartTicks; });
  // While the finger is read, a recall request comes in and the auto-clear is due (its timer
  // runs again, as a bell at another gate starts it); both timers tick twice meanwhile, so
  // either could have acted.
  QString shownDuringTouch = "<no touch>";
  QString clearCountDuringTouch;
  scanners_.duringTouch = [&] {
    iniDateien::SaveINISetting(recall, "DATA", "ID", KeyB);
    c.T1helper->setText("15");
    c.Timer1->start();
    const int clearBefore = clearTicks, restartBefore = restartTicks;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return clearTicks >= clearBefore + 2 && restartTicks >= restartBefore + 2; }, 30000));
    shownDuringTouch = c.datarecord[0]->text();
    clearCountDuringTouch = c.T1helper->text();
  };
  scanners_.touches = {{"finger-a"}};
  c.GateFingerprint(2);
  EXPECT_EQ(shownDuringTouch, "");
  EXPECT_EQ(clearCountDuringTouch, "15");  // not cleared, the count held
  EXPECT_TRUE(platform::pathExists(recall));
  EXPECT_EQ(c.datarecord[0]->text(), KeyA);  // identified, and not cleared away
  EXPECT_EQ(c.Meldung->text(), Found);
  // After the identification the recall request is taken up.
  scanners_.duringTouch = nullptr;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !platform::pathExists(recall); }, 30000));
  EXPECT_EQ(c.datarecord[0]->text(), KeyB);
  c.Timer1->stop();
  c.TimerRestart->stop();
}

}  // namespace
