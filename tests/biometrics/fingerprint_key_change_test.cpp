// A guest whose key changes on the console (a family name corrected) keeps her fingerprints
// and pictures: the change road against the loopback central server moves her prints to the
// new key in every branch database, shared file and local copy alike, so her finger finds
// her again. A database that cannot take the change keeps her prints under the old key, and
// staff are told.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "biometrics/fingerprint_fixture.h"
#include "biometrics/fingerprint_rules.h"
#include "biometrics/virtual_reader.h"
#include "central_server.h"
#include "guest/field_scramble.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "support/data_root.h"
#include "support/qt_print.h"

namespace {

namespace fp = platform::fingerprint;
using testsupport::Branch;
using testsupport::fingerRecord;
using testsupport::SharedFolder;

const QString Stored = QStringLiteral("Datensatz am Server angelegt.");
const QString LoginId = QStringLiteral("ab3xyz");

// The station of branch 10001, its guests stored on the loopback central server.
class KeyChange : public testsupport::FingerprintConsole {
 protected:
  void SetUp() override {
    ASSERT_TRUE(serverDir_.isValid());
    server_ = std::make_unique<sim::CentralServer>(serverDir_.path());
    ASSERT_TRUE(server_->start());
    sim::Customer customer;
    customer.loginId = LoginId;
    customer.folder = "kunde1";
    customer.hallName = "Halle Nord";
    customer.customerName = "Spielhallen Nord GmbH";
    customer.branchLines = {"Nord---x---" + Branch};
    ASSERT_TRUE(sim::addCustomer(serverDir_.path(), customer));
    FingerprintConsole::SetUp();
    iniDateien::SaveINISetting(startup::clIni(), "start", "Server",
                               QStringLiteral("127.0.0.1:%1").arg(server_->port()));
    iniDateien::SaveINISetting(startup::clIni(), "start", "FL", Branch);
    start::instance().quendalverz = "kunde1";
    start::instance().flics = QStringList{"Nord---" + Branch};
  }
  void TearDown() override {
    FingerprintConsole::TearDown();
    server_->stop();
  }

  // Anna of that family name, alone on the server and found again by the console's search:
  // the guest staff have on screen. Her key, as the server holds it.
  QString storedGuest(const QString& family = "Meier") {
    server_->writeFile("DATA/kunde1/data/" + Branch + ".ini", "");
    cMain& c = console();
    c.spielerdata[0].clear();
    c.clearfields();
    c.datarecord[1]->setText(family);
    c.datarecord[2]->setText("Anna");
    c.datarecord[5]->setText("01.02.1980");
    c.datarecord[6]->setText("Bonn");
    c.datarecord[11]->setText("5");
    c.SaveDatensatz_Click();
    EXPECT_EQ(c.Meldung->text(), Stored);
    const QString key = serverKeys().value(0);
    search(key);
    return key;
  }
  void search(const QString& key) {
    cMain& c = console();
    c.suchfeld->setText(key);
    c.suchen_Click();
    EXPECT_EQ(c.datarecord[0]->text(), key);
  }
  // Staff correct the family name of the guest on screen; the change road stores her anew.
  void changeFamilyName(const QString& family) {
    cMain& c = console();
    c.datarecord[1]->setText(family);
    c.changedata_Click();
    EXPECT_EQ(c.Meldung->text(), Stored);
  }
  // The keys of the guests the server holds for the branch.
  QStringList serverKeys() {
    QStringList keys;
    const QByteArray file =
        server_->readFile("DATA/kunde1/data/" + Branch + ".ini").value_or(QByteArray());
    for (const QByteArray& line : file.split('\n'))
      if (!line.trimmed().isEmpty())
        keys << guest::DecodeRecordFields(QString::fromLatin1(line.trimmed()), LoginId).fields[0];
    return keys;
  }

  QTemporaryDir serverDir_;
  std::unique_ptr<sim::CentralServer> server_;
};

// --- At the counter, through libfprint's virtual reader -----------------------------------

class KeyChangeAtTheCounter : public KeyChange {
 protected:
  void SetUp() override {
    fp::install(nullptr);  // the real library, which finds the virtual reader
    KeyChange::SetUp();
    platform::installClock(nullptr);
    testsupport::installCompanion("FP_VIRTUAL_DEVICE_STORAGE", companionReader_.path());
    cMain& c = console();
    c.EnrollTimeoutMs = 60000;
    ASSERT_EQ(c.BIOMINI->count(), 1);
    database("FP10001.mdb", {});
    database("FP20002.mdb", {});
    c.LoadFPDatabases();
    c.FPIdent->setEnabled(true);  // as the console's start leaves it
    c.show();
  }
  void TearDown() override {
    EXPECT_EQ(fp::library().openMatchers(), 0);
    KeyChange::TearDown();
  }

  testsupport::VirtualReader reader_;
  testsupport::VirtualReader companionReader_{"QUENDAL_COMPANION_READER"};
};

TEST_F(KeyChangeAtTheCounter, HerFingerFindsHerUnderTheKeyOfHerCorrectedName) {
  cMain& c = console();
  const QString oldKey = storedGuest();
  // Staff enrol her finger through the companion.
  ASSERT_TRUE(c.FPenroll->isVisible());
  auto enrolled = companionReader_.sendLater(QList<QByteArray>(5, "SCAN finger-anna"));
  QTest::mouseClick(c.FPenroll, Qt::LeftButton);
  ASSERT_TRUE(enrolled.get());
  ASSERT_EQ(c.Meldung->text(), "Finger gescannt. Bitte Identifikation prüfen.");
  const QString shared = biometrics::sharedDatabasePath(SharedFolder, "FP10001.mdb");
  const QString local = biometrics::localDatabasePath("FP10001.mdb");
  ASSERT_EQ(users(shared), QStringList{oldKey});

  search(oldKey);
  changeFamilyName("Meiers");
  const QStringList keys = serverKeys();
  ASSERT_EQ(keys.size(), 1);
  const QString newKey = keys.front();
  ASSERT_NE(newKey, oldKey);
  EXPECT_EQ(c.datarecord[0]->text(), newKey);
  for (const QString& file : {shared, local}) EXPECT_EQ(users(file), QStringList{newKey}) << file;
  EXPECT_EQ(listedUsers(), QStringList{newKey});
  EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());

  // Her finger at the counter: the print the companion enrolled is told to the counter's
  // reader first.
  c.clearfields();
  ASSERT_TRUE(c.FPIdent->isVisible());
  auto scanned = reader_.sendLater({"INSERT finger-anna", "SCAN finger-anna"});
  QTest::mouseClick(c.FPIdent, Qt::LeftButton);
  ASSERT_TRUE(scanned.get());
  EXPECT_EQ(c.Meldung->text(), testsupport::GuestFound);
  EXPECT_EQ(c.datarecord[0]->text(), newKey);
  EXPECT_EQ(c.datarecord[1]->text(), "Meiers");
  EXPECT_EQ(c.FPNOEXIST->text(), "1");
}

// --- A database that cannot take the change -----------------------------------------------

// A file's records as "user id/print", in record order.
QStringList prints(const QString& systemPath) {
  QStringList out;
  fp::Handle db = 0;
  if (fp::openDatabase(systemPath, db) != fp::status::Ok) return {"(unreadable)"};
  int count = 0;
  fp::dataNumber(db, count);
  fp::Record r;
  for (int k = 0; k < count; ++k)
    if (fp::dataByIndex(db, k, r) == fp::status::Ok)
      out << r.userId + '/' + QString::fromLatin1(r.template1);
  fp::closeDatabase(db);
  return out;
}

// Both copies of a file hold the same records; those records.
QStringList bothCopies(const QString& file) {
  const QStringList local = prints(biometrics::localDatabasePath(file));
  EXPECT_EQ(local, prints(biometrics::sharedDatabasePath(SharedFolder, file))) << file;
  return local;
}

TEST_F(KeyChange, HerPrintsMoveWhereTheFileTakesTheChangeAndStayWhereItDoesNot) {
  const QString sharedFolder = platform::mapPath(SharedFolder);
  const QString sharedFP10001 =
      platform::mapPath(biometrics::sharedDatabasePath(SharedFolder, "FP10001.mdb"));
  const struct {
    const char* what;
    std::function<void()> fault, mend;
    QList<platform::MsgResult> answers;  // staff's answers to the boxes shown
    QString unchanged;                   // the files the box names
  } cases[] = {
      {"both files take the change", [] {}, [] {}, {}, {}},
      {"the shared file of 10001 is read-only, staff try again once",
       [&] { QFile::setPermissions(sharedFP10001, QFile::ReadOwner | QFile::ReadGroup); },
       [&] { QFile::setPermissions(sharedFP10001, QFile::ReadOwner | QFile::WriteOwner); },
       {platform::MsgResult::Retry, platform::MsgResult::Cancel},
       "FP10001.mdb"},
      {"the fingerprint folder cannot be reached",
       [&] { ASSERT_TRUE(QDir().rename(sharedFolder, sharedFolder + "-weg")); },
       [&] { ASSERT_TRUE(QDir().rename(sharedFolder + "-weg", sharedFolder)); },
       {platform::MsgResult::Cancel},
       "FP10001.mdb, FP20002.mdb"},
  };
  cMain& c = console();
  // The key her corrected name gives, as the server holds it for an Anna Meiers.
  const QString newKey = storedGuest("Meiers");
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const QString oldKey = storedGuest();
    // Her prints in both branches' files; the new key has a print of its own already (left
    // from an earlier record of that name), which stays beside hers.
    database("FP10001.mdb",
             {fingerRecord(oldKey, "anna-1", Branch), fingerRecord(newKey, "earlier", Branch)});
    database("FP20002.mdb", {fingerRecord("ANDERERGAST00000000000001", "other", "20002"),
                             fingerRecord(oldKey, "anna-2", "20002")});
    // Her picture and her document's; the new key has a document picture already.
    const QString pics = Settings::instance().GuestPictureFolder() + '\\';
    testsupport::putFile(pics + oldKey + ".jpg", "anna-bild");
    testsupport::putFile(pics + oldKey + "VIZ.jpg", "anna-ausweis");
    testsupport::putFile(pics + newKey + "VIZ.jpg", "frueher");
    c.LoadFPDatabases();
    search(oldKey);
    platform::MsgBoxScript::clear();
    for (platform::MsgResult answer : k.answers) platform::MsgBoxScript::queue(answer);
    k.fault();
    changeFamilyName("Meiers");
    k.mend();
    ASSERT_EQ(serverKeys(), QStringList{newKey});
    ASSERT_NE(newKey, oldKey);

    const QList<platform::ShownMsgBox>& boxes = platform::MsgBoxScript::shown();
    ASSERT_EQ(boxes.size(), k.answers.size());
    for (const platform::ShownMsgBox& box : boxes) {
      EXPECT_EQ(box.title, "QUENDAL - Fehler");
      EXPECT_EQ(box.buttons, platform::MsgButtons::RetryCancel);
      EXPECT_EQ(box.text, biometrics::printsNotMovedText(k.unchanged.split(", ")));
    }
    const QString in10001 = k.unchanged.contains("10001") ? oldKey : newKey;
    const QString in20002 = k.unchanged.contains("20002") ? oldKey : newKey;
    EXPECT_EQ(bothCopies("FP10001.mdb"), QStringList({in10001 + "/anna-1", newKey + "/earlier"}));
    EXPECT_EQ(bothCopies("FP20002.mdb"),
              QStringList({"ANDERERGAST00000000000001/other", in20002 + "/anna-2"}));
    // Her picture goes along, whatever the databases; of two document pictures neither is
    // lost.
    EXPECT_EQ(platform::readFileBytes(pics + newKey + ".jpg"), QByteArray("anna-bild"));
    EXPECT_FALSE(platform::pathExists(pics + oldKey + ".jpg"));
    EXPECT_EQ(platform::readFileBytes(pics + newKey + "VIZ.jpg"), QByteArray("frueher"));
    EXPECT_EQ(platform::readFileBytes(pics + oldKey + "VIZ.jpg"), QByteArray("anna-ausweis"));
    platform::deleteFile(pics + newKey + ".jpg");
  }
}

}  // namespace
