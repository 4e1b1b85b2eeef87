// One admission check while the hall goes on around it: guest A is checked at the counter
// and waits for the register (the companion's stand-in as a real process), while the gate
// poll (its real timer against the loopback IO modules) reports a bell at gate 2 whose
// fingerprint identification would load guest B, the document reader form hands over B's
// document, and a recall file asks for B. The verdict, the entrance log line and the door
// belong to A; what arrived meanwhile is taken up after the check, not lost.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "admission/oasis_state.h"
#include "admission/oasis_todo.h"
#include "admission/oasistemp.h"
#include "biometrics/fingerprint_store.h"
#include "devices/qn_chipcard.h"
#include "gate_fixture.h"
#include "guest/guest_record.h"
#include "platform/document_scanner.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "registration/listed_guest.h"
#include "registration/mrz_main.h"
#include "support/qt_print.h"
#include "support/register_stand_in.h"

namespace {

using devicestest::GateSide;
using devicestest::waitFor;
namespace docfield = platform::docfield;

const QString Clean = QStringLiteral("01.01.2020 10:00:00;10002;0");
const QString HouseBan = QStringLiteral("01.01.2020 10:00:00;10002;1;31.12.2026");
const QString SharedFolder = QStringLiteral("c:\\FPShare");

class AdmissionRoad : public GateSide {
 protected:
  void SetUp() override {
    GateSide::SetUp();
    ASSERT_TRUE(QFileInfo(testsupport::registerStandInExecutable()).isExecutable())
        << testsupport::registerStandInExecutable();
    ASSERT_TRUE(platform::makeFolder(DataFolder::Path));
    platform::installDocumentScanner(&documents_);
    admission::OASISState = -1;
    cMain& c = console();
    c.flic = QStringLiteral("10002");
    c.last->setText(QStringLiteral("-"));
    c.OASISaktiv->setChecked(true);
    Settings::instance().abj->setCurrentIndex(0);
    Settings::instance().Gpic->setChecked(false);
    for (int i = 0; i < 6; ++i) {
      c.R1a[i]->setChecked(true);  // every point switches its door on admission
      c.Sa[i]->setChecked(false);  // a found guest is checked by the button
      c.PicZu[i]->show();
    }
    for (QCheckBox* atOnce : c.GIS) atOnce->setChecked(false);
    c.spielerdata[0].clear();
  }
  void TearDown() override {
    console().TimerInputs->stop();
    console().TimerRestart->stop();
    if (companion_.state() != QProcess::NotRunning) {
      companion_.kill();
      EXPECT_TRUE(companion_.waitForFinished(30000));
    }
    platform::installDocumentScanner(nullptr);
    admission::OASISState = -1;
    GateSide::TearDown();
  }

  void startCompanion(int delayMs) {
    companion_.start(testsupport::registerStandInExecutable(),
                     {"--state", "0", "--res", "{NN} frei", "--delay", QString::number(delayMs),
                      "--poll", "20"});
    ASSERT_TRUE(companion_.waitForStarted(30000));
  }

  // Guest B's finger in the branch database, and gate 2's scanner waiting for it.
  void fingerAtGate2(const QString& keyB) {
    namespace fp = platform::fingerprint;
    cMain& c = console();
    platform::makeFolder(DataFolder::Data);
    platform::makeFolder(SharedFolder);
    Settings::instance().Dir1->setPath(SharedFolder);
    const QString name = QStringLiteral("FP10002.mdb");
    const QString shared = biometrics::sharedDatabasePath(SharedFolder, name);
    platform::deleteFile(shared);
    ASSERT_TRUE(fp::createDatabase(shared));
    fp::Handle db = 0;
    ASSERT_EQ(fp::openDatabase(shared, db), fp::status::Ok);
    fp::Record record;
    record.userId = keyB;
    record.template1 = "finger-b";
    record.memo = QStringLiteral("10002");
    ASSERT_EQ(fp::addData(db, record), fp::status::Ok);
    fp::closeDatabase(db);
    ASSERT_TRUE(biometrics::refreshLocalCopy(name, SharedFolder));
    c.FPFileList = QStringList{name};
    c.LoadFPDatabases();
    c.FPSN[2]->setCurrentIndex(2);  // "BBBBBB"
    scanners_.touch("finger-b");
  }

  // The document of guest B laid on the reader (photos off: the data side completes it).
  static platform::DocumentSide documentOfB() {
    platform::DocumentSide side;
    side.fields = {{docfield::DocumentType, "ID"},          {docfield::IssuingState, "D"},
                   {docfield::DocumentNumber, "T22000129"}, {docfield::Surname, "SCHULZ"},
                   {docfield::GivenNames, "BERTA"},         {docfield::Nationality, "DEU"},
                   {docfield::BirthDate, "19750403"},       {docfield::Sex, "F"},
                   {docfield::ExpiryDate, "20310315"}};
    return side;
  }

  // The modal wait in real time, with the console's timers running: `during` runs once
  // the window shows. The window's look for the register's answer holds meanwhile, so that
  // the wait lasts as long as `during` takes; then, once the companion has answered, the
  // look goes on, and the wait ends when the window unloads itself.
  void queueWait(std::function<void()> during) {
    platform::MsgBoxScript::queueModal([this, during](QWidget* form) {
      QPointer<OASIStemp> wait = qobject_cast<OASIStemp*>(form);
      ASSERT_TRUE(wait);
      waited_ = true;
      wait->TimerLook->stop();
      if (during) during();
      EXPECT_TRUE(waitFor(
          [] {
            namespace todo = admission::todo;
            return todo::read(todo::State) != todo::Nothing;
          },
          30000))
          << "the companion did not answer";
      ASSERT_TRUE(wait);
      wait->TimerLook->start();
      EXPECT_TRUE(waitFor([&] { return !wait; }, 30000)) << "the wait did not end";
    });
  }

  static QStringList entranceLog() {
    const auto text = platform::readTextFile(QString(DataFolder::Log) + "2026_1_10002.ini");
    return text ? text->split("\r\n", Qt::SkipEmptyParts) : QStringList();
  }
  static bool green() {
    return console().backg->palette().color(QPalette::Window) == QColor(0x00, 0xC0, 0x00);
  }

  // Guest A put on the console by the search, the check started by its button.
  void checkFromTheCounter(const QString& family) {
    cMain& c = console();
    c.show();
    // As the console's load leaves them.
    c.suchfeld->setEnabled(true);
    c.suchen->setEnabled(true);
    ASSERT_TRUE(c.suchen->isVisible());
    c.suchfeld->setText(family);
    QTest::mouseClick(c.suchen, Qt::LeftButton);
    ASSERT_EQ(c.datarecord[1]->text(), family)
        << c.Meldung->text().toStdString() << " hits " << c.suchenergebnis.size() << " list "
        << c.spielerdata[0].size();
    c.Inputhelper->setText("I");
    ASSERT_TRUE(c.CheckIt->isVisible());
    QTest::mouseClick(c.CheckIt, Qt::LeftButton);
  }

  // Whether gate 2's fingerprint identification has run.
  bool identifiedAtGate2() {
    for (const QString& e : events())
      if (e.startsWith("fingerprint 1 at G2")) return true;
    return false;
  }

  QProcess companion_;
  platform::ScriptedDocumentScanner documents_;
  bool waited_ = false;
};

TEST_F(AdmissionRoad, VerdictLogLineAndDoorBelongToTheCheckedGuest) {
  // Each road that loads a guest arrives alone, then all of them together.
  enum Road { Bell = 1, Document = 2, Recall = 4 };
  struct Case {
    const char* what;
    QString statusA, statusB;
    bool admitted;
    int roads;
  };
  const Case cases[] = {
      {"A clean, B under a house ban, all roads", Clean, HouseBan, true, Bell | Document | Recall},
      {"A under a house ban, B clean, all roads", HouseBan, Clean, false, Bell | Document | Recall},
      {"A clean, B under a house ban, the bell at gate 2 alone", Clean, HouseBan, true, Bell},
      {"A clean, B under a house ban, the document alone", Clean, HouseBan, true, Document},
      {"A clean, B under a house ban, the recall alone", Clean, HouseBan, true, Recall},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    cMain& c = console();
    c.spielerdata[0].clear();
    platform::deleteFile(QString(DataFolder::Log) + "2026_1_10002.ini");
    const QString keyA = testsupport::listGuest("Meier", "Anna", "01.02.1980", k.statusA);
    const QString keyB = testsupport::listGuest("Schulz", "Berta", "03.04.1975", k.statusB);
    fingerAtGate2(keyB);
    MRZ_Main::instance().Show();
    MRZ_Main::instance().Searchfield->clear();
    startCompanion(1000);
    clearRequests();
    clearEvents();
    c.last->setText("-");
    c.InputMtxt->clear();
    c.TimerInputs->start(150);
    c.TimerRestart->start(1000);
    waited_ = false;

    queueWait([&] {
      // While A waits: the bell at gate 2, B's document on the reader, the recall of B.
      if (k.roads & Bell) gate(2).scriptStatus("0;1;0;0");
      if (k.roads & Document) documents_.layOn(documentOfB());
      if (k.roads & Recall)
        platform::writeFileAtomic(DataFolder::file("ldatrec.ini"),
                                  ("[DATA]\r\nID=" + keyB + "\r\n").toLatin1());
      // The bell is reported by the poll while the register is still being asked; the
      // document is read meanwhile too.
      if (k.roads & Bell) {
        EXPECT_TRUE(waitFor([&] { return c.InputMtxt->text() == "Klingel an Einlass 2"; }));
        // Its identification waits for the check.
        EXPECT_FALSE(identifiedAtGate2());
      }
      if (k.roads & Document)
        EXPECT_TRUE(waitFor([] { return !MRZ_Main::instance().Searchfield->text().isEmpty(); }));
    });
    checkFromTheCounter("Meier");
    ASSERT_TRUE(waited_);

    // The verdict is A's: his own status decided it.
    EXPECT_EQ(green(), k.admitted);
    EXPECT_EQ(c.datarecord[0]->text(), keyA);
    const QStringList log = entranceLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(keyA + "_15.01.2026_")) << log[0];
    EXPECT_TRUE(log[0].endsWith(k.admitted ? "_1_10002" : "_0_10002")) << log[0];
    // The door: A's point (the counter, relay 1 on gate 1's module), nobody else's.
    EXPECT_EQ(switches(), k.admitted ? QStringList{"ON 1"} : QStringList{})
        << switches().join(", ").toStdString();

    // What arrived meanwhile is taken up once the check has ended: B comes onto the
    // screen by that road, after A's line.
    if (k.roads & Bell)
      EXPECT_TRUE(waitFor([&] { return identifiedAtGate2(); }));
    else
      EXPECT_TRUE(waitFor([&] { return c.datarecord[0]->text() == keyB; }));
    if (k.roads & Recall)
      EXPECT_TRUE(waitFor([] { return !platform::pathExists(DataFolder::file("ldatrec.ini")); }));
    EXPECT_EQ(entranceLog(), log);

    c.TimerInputs->stop();
    c.TimerRestart->stop();
    companion_.kill();
    ASSERT_TRUE(companion_.waitForFinished(30000));
    gate(2).scriptStatus("0;0;0;0");
    // The door's release, so that the next case starts with every door closed.
    if (c.pendingRelease() >= 0) c.RTimer1_Timer();
    c.Timer1->stop();
    c.clearfields();
  }
}

// A bell during the wait rings at once and keeps its text: after the check the status line
// tells of it again.
TEST_F(AdmissionRoad, ABellDuringTheWaitRingsAtOnceAndIsToldAfterTheCheck) {
  cMain& c = console();
  testsupport::listGuest("Meier", "Anna", "01.02.1980", Clean);
  startCompanion(1000);
  c.TimerInputs->start(150);
  QStringList heardDuringWait;
  queueWait([&] {
    gate(3).scriptStatus("0;1;0;0");
    EXPECT_TRUE(waitFor([&] { return c.Meldung->text() == "Es hat geklingel ! Einlass 3"; }));
    heardDuringWait = events();
  });
  checkFromTheCounter("Meier");
  EXPECT_TRUE(heardDuringWait.contains("sound Ring01.wav"))
      << heardDuringWait.join(", ").toStdString();
  EXPECT_TRUE(heardDuringWait.contains("page 4")) << heardDuringWait.join(", ").toStdString();
  EXPECT_TRUE(green());
  EXPECT_TRUE(waitFor([&] { return c.Meldung->text() == "Es hat geklingel ! Einlass 3"; }))
      << c.Meldung->text();
  EXPECT_EQ(switches(), QStringList{"ON 1"});
}

}  // namespace

// Two bells at one gate during the wait: the first passes the hygiene test (and opens the
// door at once), the second finds the measures used up. The first one's identification of
// the guest at the gate is not dropped for the second one's text: it runs after the check,
// and the status line then tells of the missing measures.
TEST_F(AdmissionRoad, ALaterBellAtTheSameGateKeepsTheEarlierBellsIdentification) {
  cMain& c = console();
  Settings& s = Settings::instance();
  testsupport::listGuest("Meier", "Anna", "01.02.1980", Clean);
  fingerAtGate2(testsupport::listGuest("Schulz", "Berta", "03.04.1975", Clean));
  clearEvents();
  s.HS[2]->setChecked(true);   // a dispenser at gate 2
  c.GIS[1]->setChecked(true);  // gate 2 opens at the bell
  startCompanion(1500);
  c.TimerInputs->start(150);
  queueWait([&] {
    point(2).scriptStatus("0;1");
    EXPECT_TRUE(waitFor([&] { return s.H1[2]->text() == "1"; }));
    point(2).scriptStatus("0;0");
    gate(2).scriptStatus("0;1;0;0");
    EXPECT_TRUE(waitFor([&] { return c.Meldung->text() == "Es hat geklingel ! Einlass 2"; }));
    gate(2).scriptStatus("0;0;0;0");
    c.Meldung->clear();
    EXPECT_TRUE(waitFor([&] { return c.Meldung->text().isEmpty() && !c.gatePollRunning(); }));
    gate(2).scriptStatus("0;1;0;0");
    EXPECT_TRUE(
        waitFor([&] { return c.Meldung->text() == "Fehlende Hygienemaßnamen Tür/Gate 2"; }));
    gate(2).scriptStatus("0;0;0;0");
  });
  checkFromTheCounter("Meier");
  EXPECT_TRUE(green());
  EXPECT_TRUE(waitFor([&] { return identifiedAtGate2(); }));
  EXPECT_TRUE(waitFor([&] { return c.Meldung->text() == "Fehlende Hygienemaßnamen Tür/Gate 2"; }))
      << c.Meldung->text();
  c.TimerInputs->stop();
  if (c.pendingRelease() >= 0) c.RTimer1_Timer();
}

// A bell at gate 2 asks for the guest's card there (two readers) and makes gate 2 the input
// point; the guest on screen is checked for it. The gate's card wait runs out during the
// register wait and puts the input point back to the counter: the door that opens is still
// gate 2's, where the check began.
TEST_F(AdmissionRoad, TheDoorIsThatOfThePointTheCheckBeganAt) {
  cMain& c = console();
  pcsc_.setReaders({QStringLiteral("ACS ACR122U PICC Interface 00 00"),
                    QStringLiteral("HID Global veriCLASS Reader 01 00")});
  c.FPSN[2]->setCurrentIndex(0);  // no finger at gate 2: the card is asked for
  testsupport::listGuest("Meier", "Anna", "01.02.1980", Clean);
  c.show();
  c.suchfeld->setEnabled(true);
  c.suchen->setEnabled(true);
  c.suchfeld->setText("Meier");
  QTest::mouseClick(c.suchen, Qt::LeftButton);
  ASSERT_EQ(c.datarecord[1]->text(), "Meier");
  clearRequests();
  c.TimerInputs->start(150);
  gate(2).scriptStatus("0;1;0;0");
  ASSERT_TRUE(waitFor([&] { return c.Inputhelper->text() == "G2"; }));
  gate(2).scriptStatus("0;0;0;0");
  c.TimerInputs->stop();
  ASSERT_TRUE(QN_chipcard::instance().Timer3->isActive());
  startCompanion(6500);
  QString pointDuringWait;
  queueWait([&] {
    EXPECT_TRUE(waitFor([&] { return c.Inputhelper->text() == "I"; }));
    pointDuringWait = c.Inputhelper->text();
  });
  ASSERT_TRUE(c.CheckIt->isVisible());
  QTest::mouseClick(c.CheckIt, Qt::LeftButton);
  ASSERT_TRUE(waited_);
  EXPECT_EQ(pointDuringWait, "I");
  EXPECT_TRUE(green());
  EXPECT_EQ(switches(), QStringList{"ON 2"}) << switches().join(", ").toStdString();
  if (c.pendingRelease() >= 0) c.RTimer1_Timer();
}
