// A station's whole fingerprint road through libfprint's virtual readers: fingers of guests
// enrolled by the companion program, then identifications at the counter; on the storage
// reader (fingers named by text) and on the image reader (drawn fingers whose minutiae
// libfprint finds and matches).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <functional>
#include <future>

#include "biometrics/fingerprint_fixture.h"
#include "biometrics/virtual_image.h"
#include "biometrics/virtual_reader.h"
#include "devices/chipcard_support.h"
#include "devices/fake_pcsc.h"
#include "support/data_root.h"
#include "support/qt_print.h"

namespace {

namespace fp = platform::fingerprint;

using testsupport::Branch;
using testsupport::fingerRecord;
using testsupport::installCompanion;
using testsupport::KeyA;

const QString& Found = testsupport::GuestFound;

class VirtualStation : public testsupport::FingerprintConsole {
 protected:
  void SetUp() override {
    fp::install(nullptr);  // the real library, which finds the virtual reader
    FingerprintConsole::SetUp();
    platform::installClock(nullptr);
    // The companion reads a virtual reader of its own.
    installCompanion("FP_VIRTUAL_DEVICE_STORAGE", companionReader_.path());
    cMain& c = console();
    c.EnrollTimeoutMs = 60000;
    ASSERT_EQ(c.BIOMINI->count(), 1);
    guest(KeyA, "Müller", "Jürgen");
    database("FP10001.mdb", {});
    database("FP20002.mdb", {});
    c.LoadFPDatabases();
  }
  void TearDown() override {
    EXPECT_EQ(fp::library().openMatchers(), 0);
    FingerprintConsole::TearDown();
  }

  // The companion takes the finger in five touches.
  void enrol(const QString& finger) {
    cMain& c = console();
    c.suchfeld->setText(KeyA);
    c.suchen_Click();
    ASSERT_EQ(c.datarecord[0]->text(), KeyA);
    auto sent = companionReader_.sendLater(QList<QByteArray>(5, "SCAN " + finger.toUtf8()), 30000);
    c.FPenroll_Click();
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(c.Meldung->text(), "Finger gescannt. Bitte Identifikation prüfen.");
  }
  void identify(const QList<QByteArray>& commands) {
    cMain& c = console();
    c.clearfields();
    auto sent = reader_.sendLater(commands);
    c.FPIdent_Click();
    EXPECT_TRUE(sent.get());
  }

  testsupport::VirtualReader reader_;
  testsupport::VirtualReader companionReader_{"QUENDAL_COMPANION_READER"};
};

TEST_F(VirtualStation, TwoFingersEnrolledByTheCompanionAreFoundAtTheCounter) {
  cMain& c = console();
  enrol("finger-1");
  enrol("finger-2");
  const QString local = biometrics::localDatabasePath("FP10001.mdb");
  EXPECT_EQ(users(local), QStringList({KeyA, KeyA}));
  EXPECT_EQ(users(biometrics::sharedDatabasePath(testsupport::SharedFolder, "FP10001.mdb")),
            QStringList({KeyA, KeyA}));

  // The prints the companion enrolled live in its reader; the counter's reader is told.
  identify({"INSERT finger-1", "INSERT finger-2", "SCAN finger-2"});
  EXPECT_EQ(c.datarecord[0]->text(), KeyA);
  EXPECT_EQ(c.Meldung->text(), Found);
  EXPECT_EQ(c.FPNOEXIST->text(), "2");
  identify({"SCAN finger-1"});
  EXPECT_EQ(c.datarecord[0]->text(), KeyA);

  identify({"SCAN nobody"});
  EXPECT_EQ(c.Meldung->text(), "Finger NICHT gefunden.");
  identify({"RETRY 2"});
  EXPECT_EQ(c.Meldung->text(), "Finger mittig auflegen");

  // The same print in a second branch's file: libfprint reports the first match only, so
  // with several hits allowed the guest is still found once.
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(local, db), fp::status::Ok);
  fp::Record first;
  ASSERT_EQ(fp::dataByIndex(db, 0, first), fp::status::Ok);
  fp::Record second;
  ASSERT_EQ(fp::dataByIndex(db, 1, second), fp::status::Ok);
  fp::closeDatabase(db);
  // The second finger was enrolled for a guest who had one already.
  EXPECT_EQ(first.fingerIndex, 0);
  EXPECT_EQ(second.fingerIndex, 1);
  database("FP20002.mdb", {fingerRecord(KeyA, first.template1, "20002")});
  c.LoadFPDatabases();
  c.FPD->setChecked(true);
  identify({"SCAN finger-1"});
  EXPECT_EQ(c.Meldung->text(), Found);
  EXPECT_EQ(c.datarecord[0]->text(), KeyA);
}

// --- The image reader ----------------------------------------------------------------------

class ImageStation : public testsupport::FingerprintConsole {
 protected:
  void SetUp() override {
    fp::install(nullptr);
    FingerprintConsole::SetUp();
    platform::installClock(nullptr);
    installCompanion("FP_VIRTUAL_IMAGE", companionReader_.path(), companionReader_.asks());
    cMain& c = console();
    c.EnrollTimeoutMs = 60000;
    c.FPIdent->setEnabled(true);  // as the console's start leaves them
    c.suchen->setEnabled(true);
    ASSERT_EQ(c.BIOMINI->count(), 1);
    guest(KeyA, "Müller", "Jürgen");
    guest(testsupport::KeyB, "Schulz", "Anna");
    database("FP10001.mdb", {});
    database("FP20002.mdb", {});
    c.LoadFPDatabases();
  }
  void TearDown() override {
    EXPECT_EQ(fp::library().openMatchers(), 0);
    FingerprintConsole::TearDown();
  }

  // The guest searched, then the finger enrolled by the companion from five touches;
  // another `session` puts the finger elsewhere on the reader.
  void enrol(const QString& key, const testsupport::SyntheticFinger& finger, int session) {
    cMain& c = console();
    c.suchfeld->setText(key);
    c.suchen_Click();
    ASSERT_EQ(c.datarecord[0]->text(), key);
    QList<QByteArray> touches;
    for (int k = 0; k < 5; ++k)
      touches << finger.touch(2 * k - 4 + session, k - 2 - session, 10, unsigned(k + 10 * session));
    auto sent = companionReader_.sendLater(touches, 30000);
    ASSERT_FALSE(c.FPenroll->isHidden());
    QTest::mouseClick(c.FPenroll, Qt::LeftButton);
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(c.Meldung->text(), "Finger gescannt. Bitte Identifikation prüfen.");
  }
  // One touch at the counter, by the button "Identifikation".
  void identify(const QByteArray& touch) {
    cMain& c = console();
    c.clearfields();
    auto sent = reader_.sendLater({touch});
    ASSERT_FALSE(c.FPIdent->isHidden());
    QTest::mouseClick(c.FPIdent, Qt::LeftButton);
    EXPECT_TRUE(sent.get());
  }
  // One touch taken by `start` (the button, a gate's request). Once the reader waits for
  // the finger, `meanwhile` runs on the console's thread at every tick until it returns
  // true; only then is the finger put on.
  void identifyWhile(const QByteArray& touch, const std::function<void()>& start,
                     const std::function<bool()>& meanwhile) {
    const qint64 asked = reader_.asksSoFar();
    std::future<bool> sent;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (sent.valid() || reader_.asksSoFar() <= asked || !meanwhile()) return;
      sent = reader_.sendLater({touch}, 30000, asked);
    });
    watch.start(5);
    start();
    watch.stop();
    ASSERT_TRUE(sent.valid()) << "the finger was never put on";
    EXPECT_TRUE(sent.get());
  }

  testsupport::ImageReader reader_;
  testsupport::ImageReader companionReader_{"QUENDAL_COMPANION_IMAGE", "QUENDAL_COMPANION_ASKS"};
};

TEST_F(ImageStation, FingersEnrolledByTheCompanionAreFoundByTheirMinutiae) {
  cMain& c = console();
  const testsupport::SyntheticFinger fingerA(301), fingerB(302), stranger(309);
  enrol(KeyA, fingerA, 0);
  enrol(KeyA, fingerA, 3);  // the same finger enrolled once more
  enrol(testsupport::KeyB, fingerB, 1);
  EXPECT_EQ(users(biometrics::localDatabasePath("FP10001.mdb")),
            QStringList({KeyA, KeyA, testsupport::KeyB}));

  // Other touches than those enrolled: moved, with other noise. While the finger is read and
  // matched the console runs on, and a click on its search does nothing: the search is
  // clicked once the reader has asked for the finger, and only then is the finger put on.
  int searches = 0;
  QObject::connect(c.suchen, &QPushButton::clicked, [&searches] { ++searches; });
  bool clickedMeanwhile = false;
  c.clearfields();
  ASSERT_FALSE(c.FPIdent->isHidden());
  identifyWhile(
      fingerA.touch(5, -4, 12, 99), [&] { QTest::mouseClick(c.FPIdent, Qt::LeftButton); },
      [&] {
        QTest::mouseClick(c.suchen, Qt::LeftButton);
        clickedMeanwhile = true;
        return true;
      });
  EXPECT_TRUE(clickedMeanwhile);
  EXPECT_EQ(searches, 0);
  EXPECT_EQ(c.datarecord[0]->text(), KeyA);
  EXPECT_EQ(c.Meldung->text(), Found);
  EXPECT_EQ(c.FPNOEXIST->text(), "2");
  QTest::mouseClick(c.suchen, Qt::LeftButton);  // outside an identification it counts
  EXPECT_EQ(searches, 1);
  identify(fingerB.touch(-3, 5, 12, 98));
  EXPECT_EQ(c.datarecord[0]->text(), testsupport::KeyB);
  identify(stranger.touch(0, 0, 12, 97));
  EXPECT_EQ(c.datarecord[0]->text(), "");
  EXPECT_EQ(c.Meldung->text(), "Finger NICHT gefunden.");

  // Several hits allowed: the finger enrolled twice is still one hit, as libfprint names
  // the first matching print only.
  c.FPD->setChecked(true);
  identify(fingerA.touch(-2, 2, 12, 96));
  EXPECT_EQ(c.datarecord[0]->text(), KeyA);
}

// A card laid on the counter's reader while gate 2's finger is read and matched: the match
// loads its guest for gate 2; the card waits and is read after it, for the counter.
TEST_F(ImageStation, ACardLaidOnDuringAGateIdentificationIsReadAfterIt) {
  cMain& c = console();
  const testsupport::SyntheticFinger fingerA(311);
  enrol(KeyA, fingerA, 0);

  const QString acr = QStringLiteral("ACS ACR122U PICC Interface 00 00");
  devicestest::FakePcsc cards;
  cards.setReaders({acr});
  platform::pcsc::install(&cards);
  struct Uninstall {
    ~Uninstall() {
      forms::Unload<QN_chipcard>();
      platform::pcsc::install(nullptr);
    }
  } uninstall;
  devicestest::listCardGuest(QStringLiteral("Karte"), QStringLiteral("04A1B2C3D4E5F6"));
  QN_chipcard& reader = QN_chipcard::instance();
  reader.Load();
  ASSERT_TRUE(reader.Timer1->isActive());
  // Its first look finds no card, so the next card is read.
  ASSERT_TRUE(QTest::qWaitFor([&reader] { return reader.Label4->text().isEmpty(); }, 30000));

  QStringList shown;  // every guest the screen shows, in turn
  QObject::connect(c.datarecord[0], &QLineEdit::textChanged, [&shown](const QString& key) {
    if (!key.isEmpty()) shown << key;
  });
  c.FPSN[2]->setCurrentIndex(1);
  c.clearfields();
  int connectsBefore = -1;
  QString loaded, point;
  identifyWhile(
      fingerA.touch(4, -3, 12, 77),
      [&] {
        c.Inputhelper->setText(QStringLiteral("G2"));  // as gate 2's request sets it
        c.GateFingerprint(2);
        loaded = c.datarecord[0]->text();
        point = c.Inputhelper->text();
      },
      // The card goes on, and the finger only once the card reader has been at the card.
      [&] {
        if (connectsBefore < 0) {
          connectsBefore = cards.connects;
          cards.layOn(acr, QByteArray::fromHex("04A1B2C3D4E5F69000"));
        }
        return cards.connects > connectsBefore;
      });
  EXPECT_EQ(loaded, KeyA);
  EXPECT_EQ(point, "G2");
  EXPECT_EQ(c.Meldung->text(), Found);
  // The card is read once the identification has ended, at the counter.
  EXPECT_TRUE(QTest::qWaitFor([&c] { return c.datarecord[0]->text() == "KEYKarte"; }, 30000))
      << c.datarecord[0]->text().toStdString();
  EXPECT_EQ(c.Inputhelper->text(), "I");
  EXPECT_EQ(shown, QStringList({KeyA, QStringLiteral("KEYKarte")}));
}

// A branch file of another program's where one serial stands on two guests' records: it is
// no file to search or delete in, and the station says it cannot read it.
TEST_F(ImageStation, AFileWhoseSerialRepeatsNamesNoGuestAndLosesNoFinger) {
  cMain& c = console();
  const testsupport::SyntheticFinger fingerB(321);
  enrol(testsupport::KeyB, fingerB, 0);
  fp::Handle db = 0;
  fp::Record printOfB;
  ASSERT_EQ(fp::openDatabase(biometrics::localDatabasePath("FP10001.mdb"), db), fp::status::Ok);
  ASSERT_EQ(fp::dataByIndex(db, 0, printOfB), fp::status::Ok);
  fp::closeDatabase(db);
  ASSERT_EQ(printOfB.userId, testsupport::KeyB);
  database("FP10001.mdb", {});

  // Serial 1 twice: guest A with bytes that are no print, guest B with his finger.
  const QString shared = biometrics::sharedDatabasePath(testsupport::SharedFolder, "FP20002.mdb");
  auto sql = [&shared](const QString& statement, const QVariantList& values = {}) {
    int rows = -1;
    {
      QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "other-program");
      file.setDatabaseName(platform::mapPath(shared));
      EXPECT_TRUE(file.open());
      QSqlQuery q(file);
      q.prepare(statement);
      for (const QVariant& v : values) q.addBindValue(v);
      EXPECT_TRUE(q.exec()) << statement.toStdString();
      if (q.next()) rows = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("other-program");
    return rows;
  };
  platform::deleteFile(shared);
  sql("CREATE TABLE Fingerprints (Serial INTEGER, UserID TEXT, FingerIndex INTEGER, "
      "Template1 BLOB, Template2 BLOB, Memo TEXT)");
  sql("INSERT INTO Fingerprints VALUES (1, ?, 0, x'4A554E4B', x'', '20002'), "
      "(1, ?, 0, ?, x'', '20002')",
      {KeyA, testsupport::KeyB, printOfB.template1});
  ASSERT_TRUE(biometrics::refreshLocalCopy("FP20002.mdb", testsupport::SharedFolder));
  c.LoadFPDatabases();

  // B's finger does not load A.
  identify(fingerB.touch(-2, 3, 12, 66));
  EXPECT_NE(c.datarecord[0]->text(), KeyA);
  EXPECT_EQ(c.Meldung->text(), "Finger NICHT gefunden. Datenbank nicht lesbar: FP20002.mdb");

  // Deleting A's fingers takes nothing of B's.
  c.show();
  c.datarecord[0]->setText(KeyA);
  c.btnSelectionDelete->show();
  QTest::mouseClick(c.btnSelectionDelete, Qt::LeftButton);
  EXPECT_EQ(sql("SELECT count(*) FROM Fingerprints WHERE UserID = ?", {testsupport::KeyB}), 1);
  EXPECT_NE(c.Meldung->text(), "Fingerabdrücke wurden gelöscht.");
}

}  // namespace
