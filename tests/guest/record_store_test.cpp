// Storing, deleting and re-storing a guest against the loopback central server.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <span>

#include "guest/field_scramble.h"
#include "guest/guest_record.h"
#include "guest/record_codec.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"
#include "support/qt_print.h"

using iniDateien::GetINISetting;
using iniDateien::SaveINISetting;

namespace {

const QString Key = QStringLiteral("AMMrAaxy01021980Bnxyxyxy");
const QString StoreFailed =
    QStringLiteral("Fehler beim speichern. Bitte überprüfen Sie die Internetverbindung.");
const QString AddPath = QStringLiteral("DATA/addclientF.cgi");
const QString StampPath = QStringLiteral("DATA/timestampF.cgi");
const QString DeletePath = QStringLiteral("DATA/delclientF.cgi");

class RecordStore : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    sim::Customer customer;
    customer.loginId = "hall7";
    customer.folder = "kunde7";
    customer.hallName = "Halle Mitte";
    customer.customerName = "Spielhallen Nord GmbH";
    customer.branchLines = {"Nord---x---10001", "Mitte---x---10002", "Sued---x---10003"};
    ASSERT_TRUE(sim::addCustomer(serverDir(), customer));
    stationSetUp();
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    CentralServerFixture::TearDown();
  }

  // The station's cl.ini and log-in, in the current data root.
  void stationSetUp() {
    SaveINISetting(startup::clIni(), "start", "Server",
                   QStringLiteral("127.0.0.1:%1").arg(server().port()));
    SaveINISetting(startup::clIni(), "start", "FL", "10002");
    start& s = start::instance();
    s.quendalID = "hall7";
    s.quendalverz = "kunde7";
    s.flics = QStringList{"Nord---10001", "Sued---10003"};
    s.flicstoload = QStringList{"Mitte---10002"};
    cMain::instance().flic = "10002";
  }

  cMain& console() { return cMain::instance(); }

  // The guest as the new-guest form copies it in.
  void typeGuest(const QString& family = "Meier", const QString& houseNumber = "5") {
    cMain& c = console();
    c.clearfields();
    c.datarecord[1]->setText(family);
    c.datarecord[2]->setText("Anna");
    c.datarecord[5]->setText("01.02.1980");
    c.datarecord[6]->setText("Bonn");
    c.datarecord[11]->setText(houseNumber);
  }

  // The server's guest lines of branch 10002, decoded.
  std::vector<guest::GuestFields> serverGuests(const QString& branch = "10002") {
    std::vector<guest::GuestFields> out;
    const QByteArray bytes =
        server().readFile("DATA/kunde7/data/" + branch + ".ini").value_or(QByteArray());
    for (const QByteArray& line : bytes.split('\n')) {
      const QString text = QString::fromLatin1(line).trimmed();
      if (!text.isEmpty()) out.push_back(guest::DecodeRecordFields(text, u"hall7").fields);
    }
    return out;
  }

  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0))};
};

TEST_F(RecordStore, StoreSendsRecordThenStampAndJoinsTheList) {
  typeGuest();
  cMain& c = console();
  c.SaveDatensatz->show();
  c.SaveDatensatz_Click();

  EXPECT_EQ(server().requestPaths(), (QStringList{AddPath, StampPath}));
  const auto requests = server().requests();
  const QByteArray add = requests.at(0).rawQuery;
  ASSERT_TRUE(add.startsWith("hall7;10002;")) << add.toStdString();
  const guest::GuestFields sent =
      guest::DecodeRecordFields(QString::fromLatin1(add.mid(12)), u"hall7").fields;
  guest::GuestFields expected;
  expected[0] = Key;
  expected[1] = "Meier";
  expected[2] = "Anna";
  expected[5] = "01.02.1980";
  expected[6] = "Bonn";
  expected[7] = expected[8] = expected[9] = "xy";
  expected[3] = expected[4] = expected[10] = expected[12] = expected[13] = expected[14] = "xy";
  expected[11] = "5xy";
  expected[15] = "15.01.2026 10:00:00;10002;0";
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(requests.at(1).rawQuery, "hall7---10002---15.01.2026%2010:00:00");

  // The server holds the record, its stamp and the client the identity of it.
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front(), expected);
  EXPECT_EQ(server().readFile("DATA/kunde7/timestamp/10002.ini"), "15.01.2026%2010:00:00");
  EXPECT_EQ(c.IDCode, QString::fromLatin1(add.mid(12)).section("---", 0, 0));

  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_EQ(c.spielerdata[0].at(0), guest::GuestListLineOf(expected));
  EXPECT_EQ(c.datarecord[0]->text(), Key);
  EXPECT_EQ(c.datarecord[7]->text(), "");
  EXPECT_EQ(c.datarecord[11]->text(), "5");
  for (int i = 0; i <= 11; ++i) EXPECT_FALSE(c.datarecord[i]->isEnabled()) << i;
  EXPECT_FALSE(c.SaveDatensatz->isVisibleTo(&c));
  EXPECT_EQ(GetINISetting(startup::clIni(), "temp", "timestamp", ""), "01.01.2013 01:00:00");

  // The same guest again is refused locally; nothing goes to the server.
  server().clearRequests();
  typeGuest();
  c.SaveDatensatz_Click();
  EXPECT_TRUE(server().requestPaths().isEmpty());
  EXPECT_EQ(c.Meldung->text(), "Daten bereits vorhanden.");
  EXPECT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_EQ(c.datarecord[7]->text(), "");  // plain text again
}

TEST_F(RecordStore, MissingInputAndKeyInsideAnotherGuestsField) {
  cMain& c = console();
  typeGuest("M");
  c.SaveDatensatz->show();
  c.SaveDatensatz_Click();
  EXPECT_EQ(c.Meldung->text(), "Es fehlen Eingaben. Bitte überprüfen !");
  EXPECT_TRUE(server().requestPaths().isEmpty());
  EXPECT_TRUE(c.SaveDatensatz->isVisibleTo(&c));
  EXPECT_EQ(c.datarecord[7]->text(), "");

  // Another guest whose notes happen to hold this key is another guest.
  c.spielerdata[0].append("ZZZZ---Other---Guest---" + Key + "---");
  typeGuest();
  c.SaveDatensatz_Click();
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(c.spielerdata[0].size(), 2);
}

TEST_F(RecordStore, RepliesOtherThanOKLeaveEverythingAsItWas) {
  const struct {
    const char* what;
    sim::Failure failure;
  } cases[] = {
      {"OK with line break", sim::Failure::replyWith("OK\r\n")},
      {"lower case", sim::Failure::replyWith("ok")},
      {"HTML page", sim::Failure::htmlErrorUpper()},
      {"empty", sim::Failure::empty()},
      {"refused", sim::Failure::refuse()},
  };
  cMain& c = console();
  for (const auto& k : cases) {
    server().clearRequests();
    c.spielerdata[0].clear();
    typeGuest("Meier", "");
    server().failNext(AddPath, k.failure);
    c.SaveDatensatz_Click();
    EXPECT_EQ(c.Meldung->text(), StoreFailed) << k.what;
    EXPECT_EQ(server().requestPaths(), QStringList{AddPath}) << k.what;  // no stamp
    EXPECT_EQ(c.spielerdata[0].size(), 0) << k.what;
    EXPECT_TRUE(serverGuests().empty()) << k.what;
    // The record stays in its stored form, without the save button.
    EXPECT_EQ(c.datarecord[7]->text(), "xy") << k.what;
    EXPECT_EQ(c.datarecord[11]->text(), "") << k.what;
    EXPECT_EQ(c.datarecord[0]->text(), Key) << k.what;
    EXPECT_FALSE(c.SaveDatensatz->isVisibleTo(&c)) << k.what;
    EXPECT_FALSE(GetINISetting(startup::clIni(), "temp", "timestamp", "").startsWith("01.01.2013"));
  }
}

TEST_F(RecordStore, FieldThatCannotBeScrambledSendsNothing) {
  cMain& c = console();
  // A first store leaves a complete request behind.
  typeGuest();
  c.SaveDatensatz_Click();
  ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  server().clearRequests();

  typeGuest("Schulz");
  c.datarecord[10]->setText("x" + QString(60, ' ') + "y");
  c.SaveDatensatz_Click();
  EXPECT_TRUE(server().requestPaths().isEmpty());
  EXPECT_TRUE(c.scontact.isEmpty());
  EXPECT_TRUE(c.Meldung->text().contains("Feld 10")) << c.Meldung->text();
  EXPECT_EQ(c.spielerdata[0].size(), 1);
}

TEST_F(RecordStore, GuestOfOneStationReachesTheOtherAfterItsNextStart) {
  QTemporaryDir rootA, rootB;
  auto useRoot = [&](const QTemporaryDir& root) {
    forms::unloadAll();
    qputenv("QUENDAL_ROOT", root.path().toLocal8Bit());
    stationSetUp();
  };

  useRoot(rootB);
  ASSERT_TRUE(start::instance().LoginCentralServer());

  clock_.setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 5, 0)));
  useRoot(rootA);
  typeGuest();
  console().SaveDatensatz_Click();
  ASSERT_EQ(console().Meldung->text(), "Datensatz am Server angelegt.");
  const QString storedLine = console().spielerdata[0].at(0);

  clock_.setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 10, 0)));
  useRoot(rootB);
  ASSERT_TRUE(start::instance().LoginCentralServer());
  const QString branchFile =
      platform::readTextFile(DataFolder::Data + QStringLiteral("10002.ini")).value_or("<none>");
  QStringList lines = branchFile.split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << branchFile;
  EXPECT_EQ(guest::DecodeRecordLine(lines.at(0), u"hall7"), storedLine);
  forms::unloadAll();
}

class RecordChange : public RecordStore {
 protected:
  // A stored guest, loaded on the console as the search leaves it.
  void storedGuest(const QString& status) {
    typeGuest();
    console().datarecord[15]->setText(status);
    console().SaveDatensatz_Click();
    ASSERT_EQ(console().Meldung->text(), "Datensatz am Server angelegt.");
    ASSERT_EQ(serverGuests(status.section(';', 1, 1)).size(), 1u);
    server().clearRequests();
  }
};

TEST_F(RecordChange, NewCardIsDeletedAndStoredWithItsStatus) {
  const QString status = "01.01.2026 09:00:00;10002;2;31.12.2026";
  storedGuest(status);
  cMain& c = console();
  const QString idCode = c.IDCode;
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();

  EXPECT_EQ(server().requestPaths(), (QStringList{DeletePath, DeletePath, AddPath, StampPath}));
  EXPECT_EQ(server().requests().at(0).rawQuery, ("hall7---10002---" + idCode).toLatin1());
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[13], "04A1B2C3");
  EXPECT_EQ(serverGuests().front()[15], status);
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).contains("---04A1B2C3---"));
}

TEST_F(RecordChange, GuestOfAnotherBranchBecomesOursAndKeepsItsBan) {
  // Stored under a branch that is none of the customer's.
  cMain& c = console();
  c.flic = "77777";
  storedGuest("01.01.2026 09:00:00;77777;1;31.12.2026");
  c.flic = "10002";
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(c.datarecord[15]->text(), "01.01.2026 09:00:00;10002;1;31.12.2026");
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[15], "01.01.2026 09:00:00;10002;1;31.12.2026");
  EXPECT_TRUE(serverGuests("77777").empty());
}

TEST_F(RecordChange, FailedStoreAfterTheDeletePutsThePreviousRecordBack) {
  storedGuest("01.01.2026 09:00:00;10002;0");
  cMain& c = console();
  const guest::GuestFields before = serverGuests().front();
  const QString line = c.spielerdata[0].at(0);
  c.datarecord[13]->setText("04A1B2C3");
  server().failNext(AddPath, sim::Failure::empty());
  c.changedata_Click();

  EXPECT_EQ(server().requestPaths(), (QStringList{DeletePath, DeletePath, AddPath, AddPath}));
  EXPECT_TRUE(c.Meldung->text().startsWith(StoreFailed)) << c.Meldung->text();
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front(), before);
  EXPECT_EQ(c.spielerdata[0].lines(), QStringList{line});

  // With the server gone after the delete the guest stays on screen, ready to be stored.
  server().clearRequests();
  c.datarecord[13]->setText("04A1B2C4");
  server().failNext(AddPath, sim::Failure::empty());
  server().failNext(AddPath, sim::Failure::refuse());
  c.changedata_Click();
  EXPECT_TRUE(serverGuests().empty());
  EXPECT_TRUE(c.SaveDatensatz->isVisibleTo(&c));
  c.SaveDatensatz_Click();
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[13], "04A1B2C4");
}

TEST_F(RecordChange, FailedStoreRestoresFromTheSecondListOrKeepsTheGuestOnScreen) {
  storedGuest("01.01.2026 09:00:00;10002;0");
  cMain& c = console();
  const guest::GuestFields before = serverGuests().front();
  // The guest stands only in the second list.
  const QString line = c.spielerdata[0].at(0);
  c.spielerdata[0].clear();
  c.spielerdata[1].append(line);
  c.datarecord[13]->setText("04A1B2C3");
  server().failNext(AddPath, sim::Failure::empty());
  c.changedata_Click();
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front(), before);
  EXPECT_EQ(c.spielerdata[1].lines(), QStringList{line});

  // In neither list: nothing to restore from, so the guest stays ready to be stored.
  c.spielerdata[1].clear();
  c.datarecord[13]->setText("04A1B2C4");
  server().failNext(AddPath, sim::Failure::empty());
  c.changedata_Click();
  EXPECT_TRUE(serverGuests().empty());
  EXPECT_TRUE(c.SaveDatensatz->isVisibleTo(&c));
  EXPECT_TRUE(c.Meldung->text().contains("nicht mehr am Server gespeichert")) << c.Meldung->text();
  c.SaveDatensatz_Click();
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(serverGuests().size(), 1u);
}

TEST_F(RecordChange, FailedDeleteKeepsTheGuestAndStoresNothing) {
  storedGuest("01.01.2026 09:00:00;10002;0");
  cMain& c = console();
  const auto before = serverGuests();
  c.datarecord[13]->setText("04A1B2C3");
  server().setFailure(DeletePath, sim::Failure::replyWith("OK"));  // capitals: a failure
  c.changedata_Click();
  EXPECT_EQ(server().requestPaths(), (QStringList{DeletePath, DeletePath}));
  EXPECT_EQ(c.Meldung->text(), "Daten bereits vorhanden.");
  EXPECT_EQ(serverGuests(), before);
  EXPECT_EQ(c.spielerdata[0].size(), 1);
}

TEST_F(RecordChange, RemovalTakesEveryLineOfTheKeyFromBothLists) {
  cMain& c = console();
  c.datarecord[0]->setText(Key);
  for (guest::GuestList& list : c.spielerdata) {
    list.append(Key + "---a---");
    list.append(Key + "---b---");
    list.append("");
    list.append(Key.toLower() + "---c---");
    list.append(Key + "X---d---");
  }
  c.RemoveGuestFromLists();
  for (const guest::GuestList& list : c.spielerdata)
    EXPECT_EQ(list.lines(), (QStringList{"", Key.toLower() + "---c---", Key + "X---d---"}));
}

}  // namespace
