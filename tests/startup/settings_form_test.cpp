// The settings form's own behaviour (tabs, linked boxes, hygiene expiry) and the station and
// device settings load that fills the administrator panel.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "startup/branch_settings.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"
#include "support/data_root.h"
#include "support/fingerprint_double.h"
#include "support/qt_print.h"
#include "support/wait.h"

namespace {

using testsupport::putFile;

class SettingsForm : public ::testing::Test {
 protected:
  void TearDown() override { forms::unloadAll(); }
  Settings& form() {
    Settings& s = Settings::instance();
    s.Load();
    return s;
  }
};

TEST_F(SettingsForm, SixTabsOverSevenPages) {
  Settings& s = form();
  EXPECT_EQ(s.windowTitle(), "QUENDAL-Spielerschutz");
  EXPECT_EQ(s.Caption->text(), "Erweiterte Einstellungen");
  QStringList tabs;
  for (int i = 0; i < s.TabStrip1->count(); ++i) tabs << s.TabStrip1->tabText(i);
  EXPECT_EQ(tabs, QStringList({"Allgemein", "Speicherpfade", "People Counter", "Hygienekonzept",
                               "Listen", "Sentrik"}));
  EXPECT_EQ(s.visiblePage(), 0);
  EXPECT_EQ(s.height(), startup::twipsToPixels(7605));

  s.TabStrip1->setCurrentIndex(3);  // a click on "Hygienekonzept"
  EXPECT_EQ(s.visiblePage(), 3);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(!s.Picture1[i]->isHidden(), i == 3) << i;
  s.ShowTab(4);  // the tab already chosen: its page again
  EXPECT_EQ(s.visiblePage(), 3);
  EXPECT_EQ(s.TabStrip1->currentIndex(), 3);
  s.ShowTab(6);
  EXPECT_EQ(s.visiblePage(), 5);
  // The controls of each page live on it.
  EXPECT_TRUE(s.Picture1[0]->isAncestorOf(s.CovidLogFile));
  EXPECT_TRUE(s.Picture1[1]->isAncestorOf(s.Dir1));
  EXPECT_TRUE(s.Picture1[2]->isAncestorOf(s.PCountQNoIP[3]));
  EXPECT_TRUE(s.Picture1[3]->isAncestorOf(s.HIP[5]));
  EXPECT_TRUE(s.Picture1[4]->isAncestorOf(s.KListe[4]));
  EXPECT_TRUE(s.Picture1[5]->isAncestorOf(s.SKpwd));
  EXPECT_FALSE(s.Picture1[0]->isAncestorOf(s.overwsave));
}

// The entries of a folder list as shown, top to bottom.
QStringList entries(const QListWidget* list) {
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
  return names;
}

// A double-click as the mouse gives it: a click, then the second press within the time.
void doubleClick(QListWidget* list, const QListWidgetItem* item) {
  const QPoint at = list->visualItemRect(item).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QListWidgetItem* entry(QListWidget* list, const QString& name) {
  const auto found = list->findItems(name, Qt::MatchExactly);
  return found.size() == 1 ? found.first() : nullptr;
}

// The storage paths page as staff know the drive and folder lists: the way from the drive
// down to the open folder, then its sub-folders; a double-click opens an entry, a click
// chooses it; the drives are the station's. A folder chosen deep down (the data folder as
// the fingerprint folder, read back after a restart) leaves the way back up.
TEST_F(SettingsForm, StoragePathsListTheWayUpAndOpenFoldersOnDoubleClick) {
  DataFolder::create();
  ASSERT_TRUE(platform::makeFolder("d:\\Ablage"));
  Settings& s = form();
  // What the settings load gives the lists after a restart with the data folder chosen.
  ASSERT_TRUE(s.Dir1->setPath(QString(DataFolder::Data)));
  ASSERT_TRUE(s.GpicP->setPath(QString(DataFolder::Pics)));
  ASSERT_TRUE(s.FoPath->setPath("c:\\ProgramData"));
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  QTest::mouseClick(s.TabStrip1, Qt::LeftButton, {}, s.TabStrip1->tabRect(1).center());
  ASSERT_TRUE(s.Dir1->isVisible());

  EXPECT_EQ(entries(s.Dir1), QStringList({"c:\\", "ProgramData", "Qor", "quendal", "data"}));
  EXPECT_EQ(entries(s.GpicP), QStringList({"c:\\", "ProgramData", "Qor", "quendal", "pics"}));
  EXPECT_EQ(entries(s.FoPath), QStringList({"c:\\", "ProgramData", "Qor"}));
  EXPECT_EQ(s.Dir1->toolTip(), "c:\\ProgramData\\Qor\\quendal\\data");

  // Nothing chosen: the open folder counts.
  EXPECT_EQ(s.Dir1->chosenPath(), "c:\\ProgramData\\Qor\\quendal\\data");
  // A double-click on "quendal" opens it: the way up to it, then its sub-folders.
  QListWidgetItem* up = entry(s.Dir1, "quendal");
  ASSERT_NE(up, nullptr);
  doubleClick(s.Dir1, up);
  EXPECT_EQ(s.Dir1->path(), "c:\\ProgramData\\Qor\\quendal");
  const QStringList opened = entries(s.Dir1);
  ASSERT_GE(opened.size(), 5);
  EXPECT_EQ(opened.mid(0, 4), QStringList({"c:\\", "ProgramData", "Qor", "quendal"}));
  EXPECT_TRUE(opened.contains("data"));
  EXPECT_TRUE(opened.contains("pics"));
  EXPECT_EQ(s.Dir1->chosenPath(), "c:\\ProgramData\\Qor\\quendal");
  // A click on a parent chooses it without opening it.
  QListWidgetItem* qor = entry(s.Dir1, "Qor");
  ASSERT_NE(qor, nullptr);
  QTest::mouseClick(s.Dir1->viewport(), Qt::LeftButton, {}, s.Dir1->visualItemRect(qor).center());
  EXPECT_EQ(s.Dir1->chosenPath(), "c:\\ProgramData\\Qor");
  EXPECT_EQ(s.Dir1->path(), "c:\\ProgramData\\Qor\\quendal");

  // The drives of the station, and a drive chosen opens its top folder.
  QStringList drives;
  for (int i = 0; i < s.Drive2->count(); ++i) drives << s.Drive2->itemText(i);
  EXPECT_EQ(drives, QStringList({"c:", "d:"}));
  EXPECT_EQ(s.Drive2->currentText(), "c:");
  s.Drive2->setCurrentIndex(1);
  EXPECT_EQ(s.Dir1->path(), "d:\\");
  EXPECT_EQ(entries(s.Dir1), QStringList({"d:\\", "Ablage"}));
}

TEST_F(SettingsForm, AttendanceListBoxUnticksItsDependants) {
  Settings& s = form();
  s.DC->setChecked(true);
  s.CovidLogFile->click();
  ASSERT_TRUE(s.CovidLogFile->isChecked());
  EXPECT_FALSE(s.DC->isChecked());

  s.covid3G->setChecked(true);
  s.CovidVoll->setChecked(true);
  s.DC->setChecked(true);
  s.CovidLogFile->setChecked(false);
  EXPECT_FALSE(s.covid3G->isChecked());
  EXPECT_FALSE(s.CovidVoll->isChecked());
  EXPECT_TRUE(s.DC->isChecked());
}

TEST_F(SettingsForm, HygieneBoxesNamesAndOneSensorForTwoDoors) {
  Settings& s = form();
  s.HS[3]->setText("Fehler Spender");
  s.HS[3]->setChecked(true);
  EXPECT_EQ(s.HS[3]->text(), "Fehler Spender");
  s.HS[3]->setChecked(false);
  EXPECT_EQ(s.HS[3]->text(), "Einlass 3 Spender");
  s.HS[0]->setChecked(true);
  EXPECT_EQ(s.HS[0]->text(), "Theke Spender");
  s.HT[0]->setChecked(true);
  EXPECT_EQ(s.HT[0]->text(), "Theke Thermalsensor");
  s.HT[4]->setChecked(true);
  s.HT[4]->setChecked(false);
  EXPECT_EQ(s.HT[4]->text(), "Einlass 4 Thermalsensor");

  s.HIP[2]->setText("44");
  s.HS[1]->setChecked(true);
  s.HT[1]->setChecked(false);
  s.HT[2]->setChecked(true);
  s.S1T2->setChecked(true);
  EXPECT_EQ(s.HIP[2]->text(), "");
  EXPECT_FALSE(s.HIP[2]->isEnabled());
  EXPECT_TRUE(s.HS[2]->isChecked());
  EXPECT_FALSE(s.HT[2]->isChecked());
  s.S1T2->setChecked(false);
  EXPECT_TRUE(s.HIP[2]->isEnabled());
  EXPECT_EQ(s.HIP[2]->text(), "");
}

TEST_F(SettingsForm, HygieneExpiryClearsItsOwnPointAndPointTwoThroughPointOne) {
  Settings& s = form();
  auto flags = [&] {
    QString out;
    for (int i = 0; i < 6; ++i) out += s.H1[i]->text() + s.H2[i]->text();
    return out;
  };
  for (int i = 0; i < 6; ++i) {
    s.H1[i]->setText("1");
    s.H2[i]->setText("1");
    s.TimerH[i]->start(30000);
  }
  s.TimerH_Timer(2);
  EXPECT_EQ(flags(), "111100111111");
  EXPECT_FALSE(s.TimerH[2]->isActive());
  EXPECT_TRUE(s.TimerH[1]->isActive());
  s.TimerH_Timer(1);
  EXPECT_EQ(flags(), "110000111111");  // S1T2 off: point 2 already clear, 1 now
  s.S1T2->setChecked(true);
  for (int i = 0; i < 6; ++i) s.H1[i]->setText("1"), s.H2[i]->setText("1");
  s.TimerH_Timer(1);
  EXPECT_EQ(flags(), "110000111111");
  EXPECT_TRUE(s.TimerH[4]->isActive());
}

TEST_F(SettingsForm, CloseShowsTheEndButtonAndSavesNothing) {
  cMain& c = cMain::instance();
  c.flic = "10001";
  const QByteArray stored = "[settings]\r\nSKIP=127.0.0.2\r\n";
  putFile(startup::branchSettingsPath(c.flic), stored);
  Settings& s = form();
  s.Show();
  c.ende->hide();
  s.SKIP->setText("127.0.0.3");
  s.setend_Click();
  EXPECT_FALSE(s.isVisible());
  EXPECT_FALSE(c.ende->isHidden());
  EXPECT_EQ(platform::readFileBytes(startup::branchSettingsPath("10001")), stored);
  s.Command1_Click();
  ASSERT_EQ(platform::ProcessRecorder::shellOpens().size(), 1);
  EXPECT_EQ(platform::ProcessRecorder::shellOpens()[0].target,
            "c:\\ProgramData\\Qor\\quendal\\CovidLog");
}

// The station and device settings load, offline (no server needed).
class StationLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    startup::OfflineMode = 1;
    putFile(startup::clIni(), "[start]\r\nFL=5\r\n");
    start::instance().wait = "0";
  }
  void TearDown() override {
    forms::unloadAll();
    startup::OfflineMode = 0;
  }
  // The backup is what an offline start restores.
  static void backup(const QByteArray& settings) {
    putFile(startup::branchSettingsBackupPath("5"), "[settings]\r\n" + settings);
  }
  cMain& load(const QStringList& scanners, int pager = 0) {
    cMain& c = cMain::instance();
    scanners_.reset();  // the double of an earlier load goes first
    scanners_ = std::make_unique<testsupport::FingerprintDouble>(scanners);
    c.FindHIDDevice = [pager] { return pager; };
    c.Load();
    return c;
  }
  std::unique_ptr<testsupport::FingerprintDouble> scanners_;  // the connected scanners
};

TEST_F(StationLoad, EntriesFillTheStationControls) {
  backup(
      "G0=--------\r\nG1=1-12-A1B2C3-1-1-2\r\nG2=0-254-kein%20Scanner-0-0-\r\nG3=1-abc\r\n"
      "G4=0-7-ZZ-AB-1-0-07\r\nGS1=1\r\nGS3=5\r\nFPaktiv=1\r\n");
  cMain& c = load({"A1B2C3", "ZZ-AB", "ZZ"});

  EXPECT_TRUE(c.GI[1]->isChecked());
  EXPECT_EQ(c.GIP[1]->text(), "12");
  EXPECT_EQ(c.FPSN[1]->currentText(), "A1B2C3");
  EXPECT_TRUE(c.Sa[1]->isChecked());
  EXPECT_TRUE(c.R1a[1]->isChecked());
  EXPECT_EQ(c.Cam[1]->text(), "2");
  EXPECT_FALSE(c.PicZu[1]->isHidden());
  EXPECT_FALSE(c.Gnr[1]->isHidden());
  EXPECT_FALSE(c.Label37->isHidden());
  EXPECT_FALSE(c.StatusEinlass->isHidden());
  ASSERT_NE(c.TimerInputs, nullptr);
  EXPECT_EQ(c.TimerInputs->interval(), 150);
  // The gate polling runs: its timer fires and its handler polls the gates.
  EXPECT_TRUE(c.TimerInputs->isActive());
  int polls = 0;
  c.OperationEntered = [&polls](const char* operation) {
    if (QLatin1String(operation) == QLatin1String("CheckGateInputs")) ++polls;
  };
  WAIT_TRUE(polls >= 2);
  c.OperationEntered = nullptr;

  // Default entry, octet 254 and a scanner stored with its blank: nothing ticked, no door.
  EXPECT_FALSE(c.GI[0]->isChecked());
  EXPECT_EQ(c.GIP[0]->text(), "");
  EXPECT_EQ(c.FPSN[0]->currentIndex(), 0);
  EXPECT_EQ(c.Cam[0]->text(), "0");
  EXPECT_TRUE(c.PicZu[2]->isHidden());
  EXPECT_EQ(c.FPSN[2]->currentText(), "kein Scanner");
  // Fewer than six elements leave the rest; "abc" is no address.
  EXPECT_TRUE(c.GI[3]->isChecked());
  EXPECT_TRUE(c.PicZu[3]->isHidden());
  EXPECT_EQ(c.FPSN[3]->currentIndex(), 0);
  // An entry written before dashes were kept apart: the dash in the scanner shifts it, as
  // it always did (the save now writes it as "%2D"): scanner "ZZ", search "AB" (0), relay
  // "1", camera "0".
  EXPECT_EQ(c.FPSN[4]->currentText(), "ZZ");
  EXPECT_FALSE(c.Sa[4]->isChecked());
  EXPECT_TRUE(c.R1a[4]->isChecked());
  EXPECT_EQ(c.Cam[4]->text(), "0");
  EXPECT_TRUE(c.GIS[1]->isChecked());
  EXPECT_FALSE(c.GIS[3]->isChecked());  // 5 is no check-box value
  EXPECT_TRUE(c.FPaktiv->isChecked());  // a scanner is chosen
}

TEST_F(StationLoad, WithoutScannersTheFingerprintSwitchIsOffAndThePagerMissing) {
  backup("FPaktiv=1\r\nG2=1-20\r\n");
  cMain& c = load({});
  EXPECT_FALSE(c.FPaktiv->isChecked());
  EXPECT_EQ(c.PagerDetected, 0);
  EXPECT_EQ(c.Pager->text(), "QUENDAL-Pager nicht gefunden");
  for (QPushButton* ruf : c.Ruf) EXPECT_TRUE(ruf->isHidden());
}

// The fingerprint step: no handle left open, the record list's six columns, the library
// stopped, every station back at "kein Scanner", the records listed, the library started
// (its scanners after "kein Scanner"), and only then the stations' scanners chosen.
TEST_F(StationLoad, FingerprintStepRunsInItsOrder) {
  backup("G1=1-12-345678\r\nG3=0-0-A1B2C3\r\n");
  cMain& c = cMain::instance();
  c.hScanner = 3;
  c.hDatabase = 4;
  c.hMatcher = 5;
  c.lvDatabaseList->addTopLevelItem(new QTreeWidgetItem(QStringList{"1", "OLDKEY"}));

  struct Seen {
    std::string operation;
    std::array<std::int32_t, 3> handles;
    int columns;
    int rows;
    QStringList scanners;  // FPSN(0) .. FPSN(5), each as "entries|selected"
  };
  std::vector<Seen> seen;
  c.OperationEntered = [&](const char* operation) {
    const std::string name(operation);
    if (name != "btnUninit_Click" && name != "LoadFPDatabases" && name != "btnInit_Click") return;
    QStringList scanners;
    for (const QComboBox* list : c.FPSN) {
      QStringList entries;
      for (int k = 0; k < list->count(); ++k) entries << list->itemText(k);
      scanners << entries.join(',') + '|' + QString::number(list->currentIndex());
    }
    seen.push_back({name,
                    {c.hScanner, c.hDatabase, c.hMatcher},
                    c.lvDatabaseList->columnCount(),
                    c.lvDatabaseList->topLevelItemCount(),
                    scanners});
  };
  // Serial numbers as the library reads them: the station lists get their last six
  // characters.
  load({"SN00A1B2C3", "BIOMINI-345678", "XY1"});
  c.OperationEntered = nullptr;

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].operation, "btnUninit_Click");
  EXPECT_EQ(seen[1].operation, "LoadFPDatabases");
  EXPECT_EQ(seen[2].operation, "btnInit_Click");
  // The handles are reset and the columns made before the library is stopped.
  EXPECT_EQ(seen[0].handles, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(seen[0].columns, 6);
  // The stop empties the record list; the lists hold only "kein Scanner" before the records
  // are listed and the library starts.
  EXPECT_EQ(seen[1].rows, 0);
  const QStringList reset(6, QStringLiteral("kein Scanner|0"));
  EXPECT_EQ(seen[1].scanners, reset);
  EXPECT_EQ(seen[2].scanners, reset);

  QStringList headers;
  QList<int> widths;
  for (int k = 0; k < c.lvDatabaseList->columnCount(); ++k) {
    headers << c.lvDatabaseList->headerItem()->text(k);
    widths << c.lvDatabaseList->columnWidth(k);
    EXPECT_EQ(c.lvDatabaseList->headerItem()->textAlignment(k) & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
  }
  EXPECT_EQ(headers,
            QStringList({"Serial", "UserID", "FingerIndex", "Template1", "Template2", "Memo"}));
  QList<int> twips;
  for (const int w : {500, 2500, 300, 300, 300, 1500}) twips << startup::twipsToPixels(w);
  EXPECT_EQ(widths, twips);

  // After the start every list holds "kein Scanner" and then the scanners in the library's
  // order; the stations' scanners are chosen from them.
  for (const QComboBox* list : c.FPSN) {
    QStringList entries;
    for (int k = 0; k < list->count(); ++k) entries << list->itemText(k);
    EXPECT_EQ(entries, QStringList({"kein Scanner", "A1B2C3", "345678", "XY1"}));
  }
  EXPECT_EQ(c.FPSN[1]->currentText(), "345678");
  EXPECT_EQ(c.FPSN[3]->currentText(), "A1B2C3");
  EXPECT_EQ(c.FPSN[0]->currentIndex(), 0);
  EXPECT_TRUE(c.FPaktiv->isChecked());
}

TEST_F(StationLoad, APagerShowsTheDeskAndTheTickedGates) {
  backup("G2=1-20\r\nG4=1-21\r\n");
  cMain& c = load({}, -1);
  EXPECT_EQ(c.Pager->text(), "QUENDAL-Pager AKTIV");
  QStringList shown;
  for (QPushButton* ruf : c.Ruf)
    if (!ruf->isHidden()) shown << ruf->text();
  EXPECT_EQ(shown, QStringList({"Tresen", "Gate 2", "Gate 4"}));
}

TEST_F(StationLoad, OfflineTheBackupIsRestoredAndOnlyTheOwnBranchLoaded) {
  backup("SKIP=127.0.0.8\r\n");
  cMain& c = load({});
  EXPECT_EQ(platform::readFileBytes(startup::branchSettingsPath("5")),
            platform::readFileBytes(startup::branchSettingsBackupPath("5")));
  EXPECT_EQ(Settings::instance().SKIP->text(), "127.0.0.8");
  EXPECT_EQ(c.flic, "5");
  // No gate input ticked: the gate polling stays off.
  EXPECT_FALSE(c.TimerInputs->isActive());
}

TEST_F(StationLoad, NumbersComeBackAsDecimalTextWithoutExponent) {
  backup("G1=1-12--0-0-1000000\r\nG2=0-13--0-0-12.50\r\nG3=0-14--0-0-x7\r\nHSEC=2500000\r\n");
  cMain& c = load({});
  EXPECT_EQ(c.Cam[1]->text(), "1000000");
  EXPECT_EQ(c.Cam[2]->text(), "12.5");
  EXPECT_EQ(c.Cam[3]->text(), "0");
  EXPECT_EQ(Settings::instance().Hsec->text(), "2500000");

  const struct {
    double number;
    const char* text;
  } cases[] = {{0, "0"},
               {30, "30"},
               {-3, "-3"},
               {1e6, "1000000"},
               {2.5, "2.5"},
               {12.5, "12.5"},
               {0.000001, "0.000001"},
               {123456789012345678.0, "123456789012345680"},
               {-0.25, "-0.25"}};
  for (const auto& k : cases) EXPECT_EQ(startup::decimalText(k.number), k.text) << k.number;
}

TEST_F(StationLoad, DisplayWatchdogStaysUnarmedWithoutDisplayAndAScreenParksItsCounter) {
  backup("G1=1-12\r\n");
  start& st = start::instance();
  // The design values: the watchdog off, its idle counter at "0", the others parked.
  EXPECT_EQ(st.TimerComm->interval(), 0);
  EXPECT_EQ(st.TComm, (std::array<QString, 6>{"0", "-1", "-1", "-1", "-1", "-1"}));
  cMain& c = load({});
  for (QComboBox* lcd : c.LCD) EXPECT_EQ(lcd->currentIndex(), 0);
  EXPECT_FALSE(st.TimerComm->isActive());
  EXPECT_EQ(st.TimerComm->interval(), 0);
  EXPECT_EQ(st.TComm[0], "0");
  // A screen shown on a gate's display parks the idle counter.
  c.ShowLCDScreen(7, 1);
  EXPECT_EQ(st.TComm[0], "-1");
  EXPECT_EQ(st.TComm[1], "-1");
}

}  // namespace
