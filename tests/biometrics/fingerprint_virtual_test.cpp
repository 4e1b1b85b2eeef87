// A station's whole fingerprint road through libfprint's virtual readers: fingers of guests
// enrolled by the companion program, then identifications at the counter; on the storage
// reader (fingers named by text) and on the image reader (drawn fingers whose minutiae
// libfprint finds and matches).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <future>

#include "biometrics/fingerprint_fixture.h"
#include "biometrics/virtual_image.h"
#include "biometrics/virtual_reader.h"
#include "support/data_root.h"
#include "support/qt_print.h"

namespace {

namespace fp = platform::fingerprint;

// The enrolment companion, started by the console, on a virtual reader of its own: the
// reader's variable names its socket; where the reader is an image reader, the companion
// tells its asks for a finger to that reader's file.
void installCompanion(const char* readerVariable, const QByteArray& socket,
                      const QByteArray& asks = {}) {
  const QString tellAsks =
      asks.isEmpty()
          ? QString()
          : QStringLiteral("QUENDAL_FINGER_ASKS='%1' ").arg(QString::fromLocal8Bit(asks));
  testsupport::putFile(DataFolder::file("Tessivo.exe"),
                       QStringLiteral("#!/bin/sh\n%1='%2' %3exec '%4' \"$@\"\n")
                           .arg(QLatin1String(readerVariable), QString::fromLocal8Bit(socket),
                                tellAsks, QStringLiteral(TESSIVO_EXE))
                           .toUtf8());
}
using testsupport::Branch;
using testsupport::fingerRecord;
using testsupport::KeyA;

const QString Found = QStringLiteral(
    "Datensatz gefunden. Bitte vergleichen Sie die Daten mit dem Personalausweis und starten "
    "dann die Prüfung ?");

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
  std::future<bool> sent;
  const QString asks = QString::fromLocal8Bit(reader_.asks());
  const qint64 asked = QFileInfo(asks).size();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, c.suchen, [&] {
    if (clickedMeanwhile || QFileInfo(asks).size() <= asked) return;
    QTest::mouseClick(c.suchen, Qt::LeftButton);
    clickedMeanwhile = true;
    // The sender waits for an ask from now on: the reader's ask is passed on to it.
    sent = reader_.sendLater({fingerA.touch(5, -4, 12, 99)});
    QFile file(asks);
    EXPECT_TRUE(file.open(QIODevice::Append) && file.write("+") == 1);
  });
  watch.start(5);
  c.clearfields();
  ASSERT_FALSE(c.FPIdent->isHidden());
  QTest::mouseClick(c.FPIdent, Qt::LeftButton);
  watch.stop();
  EXPECT_TRUE(clickedMeanwhile);
  ASSERT_TRUE(sent.valid());
  EXPECT_TRUE(sent.get());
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

}  // namespace
