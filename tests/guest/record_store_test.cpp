// Storing, deleting and re-storing a guest against the loopback central server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <span>

#include "admission/oasis_state.h"
#include "admission/oasis_todo.h"
#include "admission/oasistemp.h"
#include "devices/qn_chipcard.h"
#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/guest_record.h"
#include "guest/hall_station.h"
#include "guest/record_codec.h"
#include "platform/clock.h"
#include "platform/document_scanner.h"
#include "platform/files.h"
#include "platform/http_async.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "registration/gastcontrol.h"
#include "registration/gastneu.h"
#include "registration/mrz_main.h"
#include "startup/branch_stamps.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/station_marks.h"
#include "support/central_server_fixture.h"
#include "support/click.h"
#include "support/full_disk.h"
#include "support/late_look.h"
#include "support/other_guest.h"
#include "support/paced_peer.h"
#include "support/qt_print.h"
#include "support/running_clock.h"
#include "support/sync_record.h"
#include "support/tick_watch.h"
#include "support/wait.h"

using iniDateien::GetINISetting;
using iniDateien::SaveINISetting;

namespace {

const QString Key = QStringLiteral("AMMrAaxy01021980Bnxyxyxy");
const QString StoreFailed =
    QStringLiteral("Fehler beim speichern. Bitte überprüfen Sie die Internetverbindung.");
const QString AddPath = QStringLiteral("DATA/addclientF.cgi");
const QString StampPath = QStringLiteral("DATA/timestampF.cgi");
const QString DeletePath = QStringLiteral("DATA/delclientF.cgi");
// What a road asks before it sends: the branch's change stamp, and its file when the stamp
// is not the one the station's copy was taken at.
const QString StampGet = QStringLiteral("DATA/kunde7/timestamp/10002.ini");
const QString BranchGet = QStringLiteral("DATA/kunde7/data/10002.ini");

// The guest as the new-guest form copies him into the console.
void typeGuestInto(cMain& c, const QString& family, const QString& houseNumber) {
  c.clearfields();
  c.datarecord[1]->setText(family);
  c.datarecord[2]->setText("Anna");
  c.datarecord[5]->setText("01.02.1980");
  c.datarecord[6]->setText("Bonn");
  c.datarecord[11]->setText(houseNumber);
  c.show();
  c.SaveDatensatz->show();
}

// Staff click the console's "Speichern", where it is shown.
void clickSave(cMain& c) {
  testsupport::clickShown(c.SaveDatensatz);
}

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
    // The station's copy of its branch was taken at the server's stamp: a store asks the
    // stamp, and reads the file only once it is another.
    server().writeFile(StampGet, "15.01.2026%2008:00:00");
    SaveINISetting(startup::StationMarksFile(), "temp", startup::SeenStampKey("10002"),
                   "15.01.2026%2008:00:00");
    stationSetUp();
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    CentralServerFixture::TearDown();
  }

  // The requests a road sent, without what it asked before its first record request (the
  // branch's change stamp and file, which the hall tests below look at).
  std::vector<sim::RecordedRequest> sentRequests() {
    std::vector<sim::RecordedRequest> out;
    bool sending = false;
    for (const sim::RecordedRequest& r : server().requests()) {
      sending = sending || r.path.endsWith(QLatin1String(".cgi"));
      if (r.path.startsWith(QLatin1String("DATA/kunde7/timestamp/")) ||
          (!sending && r.path.startsWith(QLatin1String("DATA/kunde7/data/"))))
        continue;
      out.push_back(r);
    }
    return out;
  }
  QStringList sentPaths() {
    QStringList out;
    for (const sim::RecordedRequest& r : sentRequests()) out << r.path;
    return out;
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
    typeGuestInto(console(), family, houseNumber);
  }

  // The server's guest lines of branch 10002, decoded; `held`: as they stand now, the
  // requests the server holds left held (else they are carried out first).
  std::vector<guest::GuestFields> serverGuests(const QString& branch = "10002", bool held = false) {
    std::vector<guest::GuestFields> out;
    const QString file = "DATA/kunde7/data/" + branch + ".ini";
    const QByteArray bytes =
        (held ? server().peekFile(file) : server().readFile(file)).value_or(QByteArray());
    for (const QByteArray& line : bytes.split('\n')) {
      const QString text = QString::fromLatin1(line).trimmed();
      if (!text.isEmpty()) out.push_back(guest::DecodeRecordFields(text, u"hall7").fields);
    }
    return out;
  }

  // The new guest's stamp is refused: until it goes again, another station, whose copy the
  // server's stamp still speaks for, registers him once more. Once the stamp is confirmed,
  // the station looks at the file beside the console (the look gets `look`, nullopt: the
  // file as it is), and the guest ends there once.
  void newGuestRegisteredAgainBeforeHisStamp(const std::optional<sim::Failure>& look) {
    cMain& c = console();
    c.StampAgainMs = 600000;  // the stamp goes again when the test says
    typeGuest("Schulz");
    server().failNext(StampPath, sim::Failure::htmlErrorUpper());
    clickSave(c);
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    ASSERT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");
    const QByteArray line = server().readFile(BranchGet).value_or("").trimmed();
    server().writeFile(BranchGet, line + "\r\n" + line + "\r\n");  // registered again
    EXPECT_EQ(c.unsettledRecords(), 0);  // nothing of him is held meanwhile
    server().clearRequests();
    if (look) server().failNext(BranchGet, *look);
    c.SendPendingStamps();
    WAIT_EQ(c.stampsOnTheirWay(), 0);
    EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "");
    // The settling looks for him at once, and keeps him while the file shows him twice, or
    // while the look gets no answer.
    WAIT_EQ(server().requestPaths().count(BranchGet), 1);
    WAIT_TRUE(!c.settling().settling());
    EXPECT_EQ(c.unsettledRecords(), 1);
    for (int window = 0; window < 6 && c.unsettledRecords() > 0; ++window) {
      WAIT_TRUE(!c.settling().settling());
      clock_.advance(c.LateWindowMs);
      c.SettleRecords();
      WAIT_TRUE(!c.settling().settling());
    }
    EXPECT_EQ(c.unsettledRecords(), 0);
    ASSERT_EQ(serverGuests().size(), 1u);
    EXPECT_EQ(serverGuests().front()[1], "Schulz");
    EXPECT_EQ(c.spielerdata[0].size(), 1);
  }

  testsupport::RunningClock clock_{QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0))};
};

TEST_F(RecordStore, StoreSendsRecordThenStampAndJoinsTheList) {
  typeGuest();
  cMain& c = console();
  clickSave(c);

  EXPECT_EQ(sentPaths(), (QStringList{AddPath, StampPath}));
  const auto requests = sentRequests();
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
  clickSave(c);
  EXPECT_TRUE(server().requestPaths().isEmpty());
  EXPECT_EQ(c.Meldung->text(), "Daten bereits vorhanden.");
  EXPECT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_EQ(c.datarecord[7]->text(), "");  // plain text again
}

TEST_F(RecordStore, MissingInputAndKeyInsideAnotherGuestsField) {
  cMain& c = console();
  typeGuest("M");
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), "Es fehlen Eingaben. Bitte überprüfen !");
  EXPECT_TRUE(server().requestPaths().isEmpty());
  EXPECT_TRUE(c.SaveDatensatz->isVisibleTo(&c));
  EXPECT_EQ(c.datarecord[7]->text(), "");

  // Another guest whose notes happen to hold this key is another guest.
  c.spielerdata[0].append("ZZZZ---Other---Guest---" + Key + "---");
  typeGuest();
  clickSave(c);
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
    clickSave(c);
    // No stamp. A store without any reply may have been carried out all the same: the
    // branch file is read beside the console at once, and once more later.
    const bool noReply = k.failure.kind == sim::Failure::Kind::Refuse;
    EXPECT_EQ(c.Meldung->text(), noReply ? StoreFailed + guest::UnsettledNote() : StoreFailed)
        << k.what;
    if (noReply)
      WAIT_EQ(sentPaths(), (QStringList{AddPath, "DATA/kunde7/data/10002.ini"}));
    else
      EXPECT_EQ(sentPaths(), QStringList{AddPath}) << k.what;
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
  clickSave(c);
  ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  server().clearRequests();

  typeGuest("Schulz");
  c.datarecord[10]->setText("x" + QString(60, ' ') + "y");
  clickSave(c);
  EXPECT_TRUE(server().requestPaths().isEmpty());
  EXPECT_TRUE(c.scontact.isEmpty());
  EXPECT_TRUE(c.Meldung->text().contains("Feld 10")) << c.Meldung->text();
  EXPECT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.IDCode.isEmpty()) << c.IDCode;

  // A key that cannot be scrambled (a high letter where the street's digits give a large
  // tail) leaves no identity behind that names the guest stored before: a change of the
  // guest on screen then deletes nobody.
  typeGuest(QStringLiteral("Ärger"));
  c.datarecord[9]->setText("9 Weg 9");
  clickSave(c);
  EXPECT_TRUE(c.Meldung->text().contains("Feld 0")) << c.Meldung->text();
  EXPECT_TRUE(c.IDCode.isEmpty()) << c.IDCode;
  c.changedata_Click();
  EXPECT_FALSE(server().requestPaths().contains(DeletePath)) << server().requestPaths().join(",");
  EXPECT_EQ(serverGuests().size(), 1u);
}

TEST_F(RecordStore, NoFieldCarriesTheListSeparatorToTheServer) {
  // However the text reached the fields (here as a document, a card or a recall file
  // writes them), a field that would split the list line elsewhere is not stored.
  const struct {
    int field;
    const char* text;
  } cases[] = {
      {10, "Cola---Raucher"}, {1, "Meier-"}, {9, "-Hauptstr."}, {13, "04A1----B2"}, {11, "-"}};
  cMain& c = console();
  for (const auto& k : cases) {
    server().clearRequests();
    typeGuest();
    c.datarecord[k.field]->setText(QString::fromUtf8(k.text));
    clickSave(c);
    EXPECT_TRUE(server().requestPaths().isEmpty()) << k.text;
    EXPECT_TRUE(c.Meldung->text().contains(QRegularExpression(
        QStringLiteral("^Datensatz nicht gespeichert: Feld ([0-9]+, )*%1 ").arg(k.field))))
        << k.text << ": " << c.Meldung->text();
    EXPECT_TRUE(c.scontact.isEmpty()) << k.text;
    EXPECT_TRUE(c.IDCode.isEmpty()) << k.text;
    EXPECT_EQ(c.spielerdata[0].size(), 0) << k.text;
    EXPECT_TRUE(serverGuests().empty()) << k.text;
  }
  // A dash inside a field is no separator.
  typeGuest("Meier-Schulz");
  c.datarecord[10]->setText("Cola - Raucher");
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[10], "Cola - Raucher");
}

TEST_F(RecordStore, TypedSeparatorIsRefusedWhereItWasTyped) {
  cMain& c = console();
  c.show();
  QApplication::setActiveWindow(&c);
  for (int i : {10, 11}) c.datarecord[i]->setEnabled(true);
  c.datarecord[10]->setFocus(Qt::OtherFocusReason);
  c.datarecord[10]->setText("Cola---Raucher");
  c.datarecord[11]->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(c.Meldung->text(),
            "Bitte Eingabe überprüfen - kein \"---\" und kein \"-\" am Anfang oder Ende.");
  EXPECT_EQ(QApplication::focusWidget(), c.datarecord[10]);
  EXPECT_EQ(c.datarecord[10]->text(), "Cola---Raucher");  // kept for the user to correct

  // The same on the new-guest form, where guests are typed.
  GastNeu& form = GastNeu::instance();
  form.show();
  QApplication::setActiveWindow(&form);
  form.datarecord[1]->setFocus(Qt::OtherFocusReason);
  form.datarecord[1]->setText("Meier- ");
  form.datarecord[2]->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(form.Meldung->text(), c.Meldung->text());
  EXPECT_EQ(QApplication::focusWidget(), form.datarecord[1]);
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
  clickSave(console());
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
  void SetUp() override {
    RecordStore::SetUp();
    console().LateWindowMs = 300;
  }
  // A stored guest, loaded on the console as the search leaves it.
  void storedGuest(const QString& status) {
    typeGuest();
    console().datarecord[15]->setText(status);
    clickSave(console());
    ASSERT_EQ(console().Meldung->text(), "Datensatz am Server angelegt.");
    ASSERT_EQ(serverGuests(status.section(';', 1, 1)).size(), 1u);
    lateLookEnds();
    server().clearRequests();
  }
  // The deletes and stores the server saw since its requests were last cleared.
  QStringList recordRequests() {
    QStringList out;
    for (const QString& path : server().requestPaths())
      if (path == DeletePath || path == AddPath) out << path;
    return out;
  }
  // The late look of the station's last store ends: nothing is owed any more.
  void lateLookEnds() { lateLookEnds(console()); }
  void lateLookEnds(cMain& c) { testsupport::lateLookEnds(c, clock_); }
  // The check of the guest on screen with the register, which answers "0"; the hold of an
  // earlier check has run out.
  void checkWithTheRegister() {
    cMain& c = console();
    c.OASISaktiv->setChecked(true);
    c.last->setText("-");
    platform::MsgBoxScript::queueModal([](QWidget* form) {
      admission::todo::write(admission::todo::RES, "frei");
      admission::todo::write(admission::todo::State, "0");
      static_cast<OASIStemp*>(form)->TimerLook_Timer();
    });
    c.CheckIt_Click();
    c.OASISaktiv->setChecked(false);
  }
};

TEST_F(RecordChange, NewCardIsDeletedAndStoredWithItsStatus) {
  const QString status = "01.01.2026 09:00:00;10002;2;31.12.2026";
  storedGuest(status);
  cMain& c = console();
  const QString idCode = c.IDCode;
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();

  EXPECT_EQ(sentPaths(), (QStringList{DeletePath, DeletePath, AddPath, StampPath}));
  EXPECT_EQ(sentRequests().at(0).rawQuery, ("hall7---10002---" + idCode).toLatin1());
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[13], "04A1B2C3");
  EXPECT_EQ(serverGuests().front()[15], status);
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).contains("---04A1B2C3---"));
}

// After a register query the console shows the guest as the register was asked about him
// (umlauts written out). A road that then stores him, or changes him, stores him under his
// own names and his own key: no second record, no record under another key.
TEST_F(RecordChange, AfterARegisterQueryTheGuestIsStoredUnderHisOwnNames) {
  struct Case {
    const char* road;
    std::function<void(cMain&)> run;
  };
  const Case cases[] = {
      {"a card assigned (changed)",
       [](cMain& c) {
         c.datarecord[13]->setText("04A1B2C3");
         c.changedata_Click();
       }},
      // "Speichern" is hidden once he is stored: the store itself, as the change road
      // calls it after its delete.
      {"stored again", [](cMain& c) { c.SaveDatensatz_Click(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.road);
    cMain& c = console();
    c.spielerdata[0].clear();
    platform::deleteFile(serverDir() + "/DATA/kunde7/data/10002.ini");
    typeGuest("Müller");
    c.datarecord[15]->setText("01.01.2026 09:00:00;10002;0");
    clickSave(c);
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    const QString key = c.datarecord[0]->text();
    server().clearRequests();

    checkWithTheRegister();
    ASSERT_EQ(admission::OASISState, 0);
    ASSERT_EQ(c.datarecord[1]->text(), "Mueller");

    k.run(c);
    const std::vector<guest::GuestFields> stored = serverGuests();
    ASSERT_EQ(stored.size(), 1u);
    guest::GuestFields own;
    own[1] = QStringLiteral("Müller");
    guest::EncodeDatensatz(std::span<QString>(own));
    EXPECT_EQ(stored.front()[1], own[1]);
    EXPECT_EQ(c.datarecord[0]->text(), key);
    EXPECT_EQ(c.spielerdata[0].size(), 1);
  }
}

// What the console remembers of a checked guest's own names is his alone: a guest typed
// after the screen was cleared keeps the names he was typed with, even where one of them
// is the checked guest's name as the register was asked about it; a guest checked a second
// time while he still stands on screen as the first check left him keeps his own names.
TEST_F(RecordChange, OwnNamesOfACheckedGuestGoToNoOtherGuestNorAreLostOnASecondCheck) {
  struct Case {
    const char* what;
    std::function<void(cMain&)> between;  // after the first check, before the store
    QString family;                       // as the stored record must hold it
  };
  const Case cases[] = {
      {"the screen cleared, a new guest typed whose name is written that way",
       [](cMain& c) { typeGuestInto(c, "Mueller", "5"); }, "Mueller"},
      {"the guest checked again as the first check left him",
       [&](cMain& c) {
         ASSERT_EQ(c.datarecord[1]->text(), "Mueller");
         checkWithTheRegister();
         ASSERT_EQ(admission::OASISState, 0);
       },
       QString::fromUtf8("Müller")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    cMain& c = console();
    c.spielerdata[0].clear();
    platform::deleteFile(serverDir() + "/DATA/kunde7/data/10002.ini");
    // A guest typed at the counter and checked before he is stored.
    typeGuest("Müller");
    c.datarecord[15]->setText("01.01.2026 09:00:00;10002;0");
    checkWithTheRegister();
    ASSERT_EQ(admission::OASISState, 0);
    ASSERT_EQ(c.datarecord[1]->text(), "Mueller");

    k.between(c);
    clickSave(c);
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    const std::vector<guest::GuestFields> stored = serverGuests();
    ASSERT_EQ(stored.size(), 1u);
    guest::GuestFields expected;
    expected[1] = k.family;
    guest::EncodeDatensatz(std::span<QString>(expected));
    EXPECT_EQ(stored.front()[1], expected[1]);
    c.clearfields();
  }
}

TEST_F(RecordStore, StampNamesTheBranchWhoseFileChanged) {
  // A guest of another of the customer's branches, stored from this station: the record
  // goes into that branch's file, and that is the stamp other stations compare.
  typeGuest();
  cMain& c = console();
  c.datarecord[15]->setText("01.01.2026 09:00:00;10001;0");
  clickSave(c);
  ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(sentPaths(), (QStringList{AddPath, StampPath}));
  EXPECT_EQ(sentRequests().at(1).rawQuery, "hall7---10001---15.01.2026%2010:00:00");
  EXPECT_EQ(serverGuests("10001").size(), 1u);
  EXPECT_EQ(server().readFile("DATA/kunde7/timestamp/10001.ini"), "15.01.2026%2010:00:00");
  EXPECT_EQ(server().readFile("DATA/kunde7/timestamp/10002.ini"),
            "15.01.2026%2008:00:00");  // unchanged
}

// Run in a child process by the test below: a new guest stored, its stamp confirmed and its
// settling done, between two marks in the sync record. The copy on disk lacks the guest: the
// store owes the branch's download at the next start as well as its stamp.
TEST_F(RecordStore, DISABLED_SyncChildStoresAGuest) {
  if (qgetenv("QUENDAL_TEST_SYNC_ROOT").isEmpty()) GTEST_SKIP();
  cMain& c = console();
  typeGuest();
  testsupport::markInRecord("store-begins");
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  WAIT_TRUE(c.stampsOnTheirWay() == 0 && c.unsettledRecords() == 0 && !c.settling().settling());
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", "-"), "");
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", startup::SeenStampKey("10002"), "-"),
            "");
  testsupport::markInRecord("store-ends");
}

// What a change of the guest on screen (his card) puts on the disk.
TEST_F(RecordChange, DISABLED_SyncChildChangesAGuest) {
  if (qgetenv("QUENDAL_TEST_SYNC_ROOT").isEmpty()) GTEST_SKIP();
  storedGuest("01.01.2026 09:00:00;10002;0");
  cMain& c = console();
  WAIT_TRUE(c.stampsOnTheirWay() == 0 && c.unsettledRecords() == 0 && !c.settling().settling());
  testsupport::markInRecord("store-begins");
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  WAIT_TRUE(c.stampsOnTheirWay() == 0 && c.unsettledRecords() == 0 && !c.settling().settling());
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", "-"), "");
  testsupport::markInRecord("store-ends");
}

// A store without reply that the settling finds carried out while its stamp is refused: the
// record leaves unsettled.ini, and the stamp still owed is then named by the marks alone.
TEST_F(RecordStore, DISABLED_SyncChildSettlesAStoreWhoseStampIsRefused) {
  if (qgetenv("QUENDAL_TEST_SYNC_ROOT").isEmpty()) GTEST_SKIP();
  cMain& c = console();
  typeGuest();
  server().setFailure(StampPath, sim::Failure::refuse());
  server().failNext(AddPath, sim::Failure::timeoutLate());
  testsupport::markInRecord("store-begins");
  clickSave(c);
  WAIT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  WAIT_TRUE(c.unsettledRecords() == 0 && !c.settling().settling());
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", "-"), "10002");
  testsupport::markInRecord("store-ends");
}

// A store syncs two files of the station's own: unsettled.ini before the request goes, and
// lookpending.ini before the record leaves it (also where the settling ends it). The stamp owed
// meanwhile is in the station marks too, written for a kill only: those two name its branch, and a
// start after a power cut owes the stamps of what they name. Once neither names a stamp still owed,
// the marks are synced. A change writes its road down before its deletes, and the line it stores
// (its scrambled fields drawn anew) before the store. (The station's copies of the branch files and
// cl.ini are the system's own files, written as before.)
TEST(StoreSyncs, AStoreSyncsTwoFilesOfItsOwnAndTheMarksOnlyWhenTheyAloneNameTheStamp) {
  struct Case {
    const char* child;
    QStringList synced;
  };
  const Case cases[] = {
      {"RecordStore.DISABLED_SyncChildStoresAGuest", {"unsettled.ini", "lookpending.ini"}},
      {"RecordChange.DISABLED_SyncChildChangesAGuest",
       {"unsettled.ini", "unsettled.ini", "lookpending.ini"}},
      {"RecordStore.DISABLED_SyncChildSettlesAStoreWhoseStampIsRefused",
       {"unsettled.ini", "lookpending.ini"}},
  };
  // The station's data folder as it lies below a data root (the child's root is its own).
  const QString dataFolder =
      QDir(platform::rootFolder()).relativeFilePath(platform::mapPath(DataFolder::file("x")));
  const QString stationsFiles = u'/' + dataFolder.chopped(1);
  static const QRegularExpression systemsFile(QStringLiteral("^(cl|\\d+)\\.ini$"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.child);
    const testsupport::RecordedChild child = testsupport::recordedChild(c.child);
    QStringList synced;
    for (const QString& path :
         testsupport::syncedFiles(child.lines, "store-begins", "store-ends")) {
      const QString name = path.section(u'/', -1);
      if (path.contains(stationsFiles) && !systemsFile.match(name).hasMatch()) synced << name;
    }
    EXPECT_EQ(synced, c.synced) << child.lines.join('\n').toStdString();
  }
}

TEST_F(RecordStore, LostStampIsSentAgainWithTheNextStoreAndAtTheNextStart) {
  cMain& c = console();
  typeGuest();
  server().failNext(StampPath, sim::Failure::refuse());
  clickSave(c);
  ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(server().readFile("DATA/kunde7/timestamp/10002.ini"),
            "15.01.2026%2008:00:00");  // unchanged
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");

  // Sent again, a refusal keeps it pending.
  server().clearRequests();
  server().failNext(StampPath, sim::Failure::replyWith("ERROR bad date"));
  c.SendPendingStamps();  // beside the console
  WAIT_EQ(c.stampsOnTheirWay(), 0);
  EXPECT_EQ(server().requestPaths(), QStringList{StampPath});
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");
  // The console of the next start sends it as it loads the branches.
  clock_.setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0)));
  server().clearRequests();
  forms::unloadAll();
  stationSetUp();
  console().Read_Settings();
  WAIT_EQ(console().stampsOnTheirWay(), 0);
  EXPECT_EQ(server().requestPaths().count(StampPath), 1) << server().requestPaths().join(",");
  EXPECT_EQ(server().readFile("DATA/kunde7/timestamp/10002.ini"), "15.01.2026%2010:30:00");
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "");
  server().clearRequests();
  console().SendPendingStamps();  // nothing left to send
  EXPECT_EQ(console().stampsOnTheirWay(), 0);
  EXPECT_TRUE(server().requestPaths().isEmpty());

  // A store of another branch's guest also sends what is still pending.
  cMain& next = console();
  typeGuest("Schulz");
  server().failNext(StampPath, sim::Failure::timeoutLate());
  clickSave(next);
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");
  server().clearRequests();
  typeGuest("Weber");
  next.datarecord[15]->setText("01.01.2026 09:00:00;10001;0");
  clickSave(next);
  // 10002's stamp confirmed, the station looks at its file beside the console for the guest
  // stored while it was owed.
  WAIT_EQ(sentPaths(), (QStringList{AddPath, StampPath, StampPath, BranchGet}));
  EXPECT_TRUE(sentRequests().at(1).query().startsWith("hall7---10001---"));
  EXPECT_TRUE(sentRequests().at(2).query().startsWith("hall7---10002---"));
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "");
}

TEST_F(RecordStore, AStampTheServerDidNotConfirmGoesAgainSoonByItself) {
  // Until the stamp moves, the other stations of the hall take their copies as current and
  // would register the guest once more: a refused stamp goes again beside the console, the
  // wait doubling, without waiting for the next store or start.
  cMain& c = console();
  c.StampAgainMs = 100;
  typeGuest();
  server().failNext(StampPath, sim::Failure::htmlErrorUpper());
  server().failNext(StampPath, sim::Failure::refuse());
  server().failNext(StampPath, sim::Failure::replyWith("ERROR"));
  QElapsedTimer took;
  took.start();
  clickSave(c);
  ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");
  WAIT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), QString());
  EXPECT_EQ(server().requestPaths().count(StampPath), 4);
  EXPECT_GE(took.elapsed(), 100 + 200 + 400);
  EXPECT_EQ(server().readFile("DATA/kunde7/timestamp/10002.ini"), "15.01.2026%2010:00:00");
  EXPECT_FALSE(c.stampAgainDue());
  // Confirmed: the wait starts short again.
  EXPECT_EQ(c.hallStation().stampFailuresInARow(), 0);
}

// The look owed after a store whose stamp the server did not confirm cannot be written down
// (something else stands where lookpending.ini goes): staff are told not to end the program.
// Once the stamp is confirmed nothing is owed, and a store whose stamp is confirmed at once
// says nothing of it. A store carried out after its time-out, found by the settling beside
// the console, sends its stamp only then: the guest still on screen says it too.
TEST_F(RecordStore, ALookThatCannotBeWrittenDownIsSaidWhileItsStampIsOwed) {
  cMain& c = console();
  c.StampAgainMs = 100;
  ASSERT_TRUE(QDir().mkpath(platform::mapPath(guest::OwedLooksPath())));
  const QString note = guest::LookNotKeptNote();
  ASSERT_TRUE(note.contains("lookpending.ini"));
  enum class Stamp { Refused, Confirmed, AfterTheSettling };
  const struct {
    const char* what;
    Stamp stamp;
    const char* family;
  } cases[] = {{"refused", Stamp::Refused, "Meier"},
               {"confirmed", Stamp::Confirmed, "Schulz"},
               {"sent after the settling found the store", Stamp::AfterTheSettling, "Weber"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    typeGuest(k.family);
    if (k.stamp == Stamp::Refused) server().failNext(StampPath, sim::Failure::refuse());
    if (k.stamp == Stamp::AfterTheSettling) server().failNext(AddPath, sim::Failure::timeoutLate());
    clickSave(c);
    if (k.stamp == Stamp::AfterTheSettling) {
      EXPECT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
      WAIT_TRUE(c.unsettledRecords() == 0 && !c.settling().settling());
      EXPECT_EQ(c.datarecord[1]->text(), k.family);
    }
    EXPECT_EQ(c.Meldung->text(),
              "Datensatz am Server angelegt." + (k.stamp == Stamp::Confirmed ? "" : note));
    WAIT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), QString());
  }
}

TEST_F(RecordStore, TheStampOwedIsTheOneRefusedNotOneAsManyAsBefore) {
  // A stamp of branch 10001 is still owed from before. A guest of 10002 is stored: both
  // stamps go, the server refuses 10002's and takes 10001's. Then 10002's stamp is owed, and
  // not 10001's, or no other station would ever download the new guest; it goes again beside
  // the console until the server takes it. So also when the data disk was full as the store
  // went, so that 10002's stamp could not be written down as owed before it, and had room
  // again before the stamp: as many stamps are owed as before, but another one.
  const struct {
    const char* what;
    bool fullDisk;
    QString family;
    QTime at;
    QString owedAsTheStoreWent;
  } cases[] = {
      {"the stamp written down as owed before the store", false, "Meier", QTime(10, 0, 0),
       "10001,10002"},
      {"the disk full as the store went, with room again before its stamp", true, "Schulz",
       QTime(10, 10, 0), "10001"},
  };
  cMain& c = console();
  c.StampAgainMs = 100;
  std::unique_ptr<testsupport::FullDisk> disk;
  // The server's choice, which may free the disk, goes before the disk does.
  const auto chooserGone = qScopeGuard([&] { server().clearFailures(); });
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    clock_.setNow(QDateTime(QDate(2026, 1, 15), k.at));
    const QByteArray stamp = "15.01.2026%20" + k.at.toString("HH:mm:ss").toLatin1();
    SaveINISetting(startup::StationMarksFile(), "temp", "StampPending", "10001");
    server().writeFile(StampGet, "15.01.2026%2008:00:00");
    if (k.fullDisk) {
      // The file of the station's marks fills its last page of the disk to the end: what it
      // owes more needs a page the full disk does not have.
      const QString marks = platform::mapPath(startup::StationMarksFile());
      SaveINISetting(startup::StationMarksFile(), "temp", "fill",
                     QString(int(4096 - QFileInfo(marks).size() - 7), QLatin1Char('x')));
      ASSERT_EQ(QFileInfo(marks).size(), 4096);
      disk = std::make_unique<testsupport::FullDisk>(DataFolder::Path, std::nullopt, "512k");
      if (!disk->mounted() || !disk->fill()) {
        std::cout << k.what << ": cannot be made here" << std::endl;
        continue;
      }
    }
    // The server refuses 10002's first stamp, and frees the disk as the store arrives.
    struct Seen {
      std::atomic<bool> refused = false;
      std::mutex mutex;
      QString owedAsTheStoreWent;
    };
    const auto seen = std::make_shared<Seen>();
    server().setFailureChooser([seen, room = disk.get()](const sim::RecordedRequest& r) {
      if (r.path == AddPath) {
        const std::lock_guard lock(seen->mutex);
        seen->owedAsTheStoreWent =
            GetINISetting(startup::StationMarksFile(), "temp", "StampPending", "");
        if (room) room->makeRoom();
      }
      if (r.path == StampPath && r.query().startsWith("hall7---10002---") &&
          !seen->refused.exchange(true))
        return sim::Failure::refuse();
      return sim::Failure::none();
    });
    typeGuest(k.family);
    clickSave(c);
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    ASSERT_TRUE(seen->refused.load());
    {
      const std::lock_guard lock(seen->mutex);
      ASSERT_EQ(seen->owedAsTheStoreWent, k.owedAsTheStoreWent);
    }
    EXPECT_EQ(server().readFile("DATA/kunde7/timestamp/10001.ini"), stamp);
    EXPECT_EQ(server().readFile(StampGet), "15.01.2026%2008:00:00");  // not yet
    EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");
    // Sent again beside the console, and confirmed: nothing is owed.
    WAIT_EQ(server().readFile(StampGet), stamp);
    WAIT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), QString());
    WAIT_EQ(c.stampsOnTheirWay(), 0);
    // The look its confirmation owes ends before the next case fills the disk.
    WAIT_TRUE(!c.settling().settling() && c.unsettledRecords() == 0);
    server().clearFailures();
  }
}

TEST_F(RecordStore, ANewGuestRegisteredAgainElsewhereBeforeHisStampWentStandsOnceAfterIt) {
  // Once the stamp is confirmed, the station looks at the file: the guest stands there twice.
  newGuestRegisteredAgainBeforeHisStamp(std::nullopt);
}

TEST_F(RecordStore, ANewGuestRegisteredAgainWhoseLookGotNoReplyStandsOnceAfterIt) {
  // The look after the stamp gets no reply: it tells nothing, and the settling looks again.
  newGuestRegisteredAgainBeforeHisStamp(sim::Failure::refuse());
}

TEST_F(RecordStore, TimedOutStoreThatTheServerCarriedOutCountsAsStoredOnce) {
  cMain& c = console();
  // Carried out before the client looks: the branch file, read beside the console at once,
  // shows it stored.
  typeGuest();
  server().failNext(AddPath, sim::Failure::timeoutLate());
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  WAIT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(c.unsettledRecords(), 0);
  EXPECT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(server().readFile("DATA/kunde7/timestamp/10002.ini").has_value());
}

TEST_F(RecordStore, StoreCarriedOutAfterTheTimeOutIsListedAndStampedLater) {
  // A busy server: the store is carried out after the client gave up on it and after the
  // client's own look at the branch file, before the look that follows.
  cMain& c = console();
  c.LateWindowMs = 3000;  // the second store below comes well within it
  typeGuest("Schulz");
  server().failNext(AddPath, sim::Failure::timeoutLate(1));
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  EXPECT_EQ(c.spielerdata[0].size(), 0);
  // The stamp waits for the next start should the station be ended before it is settled.
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");

  // Stored again at once: nothing goes out while the first one may still land.
  server().clearRequests();
  typeGuest("Schulz");
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  EXPECT_FALSE(server().requestPaths().contains(AddPath));

  // Settled once the server can no longer be busy with it: listed, stamped (beside the
  // console), told.
  ASSERT_TRUE(QTest::qWaitFor(
      [&c] { return c.unsettledRecords() == 0 && c.stampsOnTheirWay() == 0; }, 20000));
  EXPECT_EQ(serverGuests().size(), 1u);
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).contains("---Schulz---"));
  EXPECT_EQ(server().readFile("DATA/kunde7/timestamp/10002.ini"), "15.01.2026%2010:00:00");
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "");
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");

  // Stored again now: the guest is there, nothing is sent.
  server().clearRequests();
  typeGuest("Schulz");
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), "Daten bereits vorhanden.");
  EXPECT_FALSE(server().requestPaths().contains(AddPath));
  EXPECT_EQ(serverGuests().size(), 1u);
}

TEST_F(RecordStore, StoreNeverCarriedOutIsSentAgainAsTheNoteSays) {
  // No reply, and the server never carried it out: after its looks the settling sends the
  // record again, as the note promised, and the guest is stored once.
  cMain& c = console();
  c.LateWindowMs = 300;
  server().writeFile("DATA/kunde7/data/10002.ini", "");
  typeGuest("Schulz");
  server().failNext(AddPath, sim::Failure::refuse());
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  EXPECT_EQ(server().requestPaths().count(AddPath), 1);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return c.unsettledRecords() == 0 && server().inHand() == 0; }, 20000));
  EXPECT_EQ(server().requestPaths().count(AddPath), 2);
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[1], "Schulz");
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).contains("---Schulz---"));
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  // Stored again now: the guest is there, nothing is sent.
  typeGuest("Schulz");
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), "Daten bereits vorhanden.");
  EXPECT_EQ(serverGuests().size(), 1u);
}

TEST_F(RecordStore, AStampConfirmedLateSpeaksNotForAChangeOwedSinceIt) {
  // The settling stamps the store it found beside the console; that stamp's OK comes late,
  // after another store whose own stamp was refused: the branch's stamp stays owed.
  cMain& c = console();
  c.StampAgainMs = 600000;  // the refused stamp does not go again within this test
  typeGuest("Schulz");
  server().failNext(AddPath, sim::Failure::timeoutLate());
  server().failNext(StampPath, sim::Failure::delay(3000));
  clickSave(c);
  WAIT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_EQ(c.stampsOnTheirWay(), 1);
  typeGuest("Weber");
  server().failNext(StampPath, sim::Failure::refuse());
  clickSave(c);
  ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");
  WAIT_EQ(c.stampsOnTheirWay(), 0);
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");
}

TEST_F(RecordStore, TheSettlingWaitsForTheServerBesideTheConsoleAndKeepsItsOrder) {
  // The settling reads and sends beside the console: while the server keeps its look at the
  // branch file back, the console goes on, and nothing more is sent for the guest. Then
  // window by window a read, and after the looks the record once more, in that order.
  cMain& c = console();
  c.LateWindowMs = 60000;      // the settling's timer does not fire by itself here
  c.RecordTimeoutMs = 600000;  // the kept-back read ends when the server lets it go
  typeGuest("Weber");          // another guest of the branch, stored as usual
  clickSave(c);
  ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  // The station's copy is the server's once its stamp is there: the next store asks only
  // the stamp.
  WAIT_EQ(c.stampsOnTheirWay(), 0);
  SaveINISetting(startup::StationMarksFile(), "temp", startup::SeenStampKey("10002"),
                 QString::fromLatin1(server().readFile(StampGet).value_or("")));
  server().clearRequests();
  clock_.advance(20000);  // the next guest at the desk
  typeGuest("Schulz");
  server().failNext(AddPath, sim::Failure::refuse());  // no reply, nothing carried out
  server().failNext(BranchGet, sim::Failure::holdLate());
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  WAIT_EQ(server().lateCount(), 1);
  EXPECT_TRUE(c.settling().settling());
  // Meanwhile the guest's store is pressed again: held, nothing goes out.
  typeGuest("Schulz");
  clickSave(c);
  EXPECT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  EXPECT_EQ(server().requestPaths().count(AddPath), 1);
  // Let go without a reply: that look told nothing, and spent none of the window's looks.
  server().carryOutLate();
  WAIT_TRUE(!c.settling().settling());
  EXPECT_EQ(c.unsettledRecords(), 1);

  server().clearRequests();
  // The looks, the store, and the look that shows it alone.
  for (int window = 0; window <= guest::SettleLooks + 1; ++window) {
    clock_.advance(60000);
    c.SettleRecords();
    WAIT_TRUE(!c.settling().settling());
  }
  // The stamp of the settled store goes beside the console.
  WAIT_EQ(c.stampsOnTheirWay(), 0);
  EXPECT_EQ(server().requestPaths(), (QStringList{BranchGet, BranchGet, BranchGet, BranchGet,
                                                  AddPath, BranchGet, StampPath}));
  EXPECT_EQ(c.unsettledRecords(), 0);
  ASSERT_EQ(serverGuests().size(), 2u);
  EXPECT_EQ(serverGuests().back()[1], "Schulz");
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
  // Both files changed: both stamps are set.
  EXPECT_EQ(sentPaths(), (QStringList{DeletePath, DeletePath, AddPath, StampPath, StampPath}));
  EXPECT_TRUE(sentRequests().at(3).query().startsWith("hall7---10002---"));
  EXPECT_TRUE(sentRequests().at(4).query().startsWith("hall7---77777---"));
  EXPECT_EQ(server().readFile("DATA/kunde7/timestamp/10002.ini"), "15.01.2026%2010:00:00");
  // The guest was stored into 77777 within the same second: its stamp is a second later, so
  // that a station whose copy was taken at the first one sees the change.
  EXPECT_EQ(server().readFile("DATA/kunde7/timestamp/77777.ini"), "15.01.2026%2010:00:01");
}

TEST_F(RecordChange, AGuestStaffMoveToAnotherBranchLeavesTheOldBranchsFile) {
  // Staff write another of the customer's branches into the status: the record is asked for
  // and deleted where it stands, and stored once, in the new branch's file.
  storedGuest("01.01.2026 09:00:00;10002;2;31.12.2027");
  cMain& c = console();
  c.datarecord[15]->setText("01.01.2026 09:00:00;10003;2;31.12.2027");
  c.changedata_Click();
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_TRUE(serverGuests("10002").empty());
  ASSERT_EQ(serverGuests("10003").size(), 1u);
  EXPECT_EQ(serverGuests("10003").front()[15], "01.01.2026 09:00:00;10003;2;31.12.2027");
  for (const sim::RecordedRequest& r : sentRequests())
    if (r.path == DeletePath)
      EXPECT_TRUE(r.query().startsWith("hall7---10002---")) << r.query().toStdString();
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).endsWith(";10003;2;31.12.2027---"));
}

TEST_F(RecordChange, GuestOfAnotherBranchWhoseDeleteComesLateIsNotLostToARefusedStore) {
  // The guest moves from a branch that is none of the customer's to ours. A delete of the
  // old file is carried out only after the client gave up on it, after the change is
  // through and before its settling looks at the branch file, and the new file refuses
  // the store: the old record must not be put back before the late delete has shown.
  const struct {
    const char* what;
    int lateDeletes;  // deletes carried out late, from the first
  } cases[] = {
      {"first delete late", 1},
      {"both deletes late", 2},
  };
  for (const auto& k : cases) {
    server().writeFile("DATA/kunde7/data/10002.ini", "");
    server().writeFile("DATA/kunde7/data/77777.ini", "");
    console().spielerdata[0].clear();
    cMain& c = console();
    c.flic = "77777";
    storedGuest("01.01.2026 09:00:00;77777;1;31.12.2026");
    c.flic = "10002";
    for (int i = 0; i < k.lateDeletes; ++i)
      server().failNext(DeletePath, sim::Failure::timeoutLate(100));
    server().failNext(AddPath, sim::Failure::replyWith("ERROR write failed"));
    c.datarecord[13]->setText("04A1B2C3");
    c.changedata_Click();
    ASSERT_EQ(server().lateCount(), k.lateDeletes) << k.what;
    server().carryOutLate();  // the late deletes are carried out
    ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000)) << k.what;
    const auto ours = serverGuests("10002");
    const auto theirs = serverGuests("77777");
    ASSERT_EQ(ours.size() + theirs.size(), 1u) << k.what;
    // The new file refused the guest: he stands in his previous form, and the station
    // holds him so.
    ASSERT_EQ(theirs.size(), 1u) << k.what;
    EXPECT_EQ(theirs.front()[13], "xy") << k.what;
    ASSERT_EQ(c.spielerdata[0].size(), 1) << k.what;
    EXPECT_FALSE(c.spielerdata[0].at(0).contains("---04A1B2C3---")) << k.what;
    server().clearFailures();
  }
}

TEST_F(RecordChange, EveryTimeOutEndsWithTheGuestOnTheServerOnce) {
  // The server carries out a request the client gave up on: before the next request it
  // gets (late 0), or only after one more (late 1). Requests of a change: delete, delete,
  // store, stamp.
  const struct {
    const char* what;
    QString path;
    int skip;  // requests of that path that pass first
    sim::Failure failure;
  } cases[] = {
      {"first delete", DeletePath, 0, sim::Failure::timeoutLate(0)},
      {"first delete, later", DeletePath, 0, sim::Failure::timeoutLate(1)},
      {"second delete", DeletePath, 1, sim::Failure::timeoutLate(0)},
      {"second delete, later", DeletePath, 1, sim::Failure::timeoutLate(1)},
      {"store", AddPath, 0, sim::Failure::timeoutLate(0)},
      {"store, later", AddPath, 0, sim::Failure::timeoutLate(1)},
      {"stamp", StampPath, 0, sim::Failure::timeoutLate(0)},
  };
  for (const auto& k : cases) {
    console().spielerdata[0].clear();
    server().writeFile("DATA/kunde7/data/10002.ini", "");
    storedGuest("01.01.2026 09:00:00;10002;2");
    cMain& c = console();
    for (int i = 0; i < k.skip; ++i) server().failNext(k.path, sim::Failure::none());
    server().failNext(k.path, k.failure);
    c.datarecord[13]->setText("04A1B2C3");
    c.changedata_Click();
    // A request whose outcome the client could not see is settled from the branch file.
    ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000));
    EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.") << k.what;
    const auto guests = serverGuests();
    ASSERT_EQ(guests.size(), 1u) << k.what;
    EXPECT_EQ(guests.front()[13], "04A1B2C3") << k.what;
    EXPECT_EQ(guests.front()[15], "01.01.2026 09:00:00;10002;2") << k.what;
    ASSERT_EQ(c.spielerdata[0].size(), 1) << k.what;
    EXPECT_TRUE(c.spielerdata[0].at(0).contains("---04A1B2C3---")) << k.what;
    server().clearFailures();
  }
}

TEST_F(RecordChange, DeleteAnsweredAfterTheTimeOutDoesNotTakeTheNewRecordWithIt) {
  // The first delete of a change is carried out after the client gave up on it: by a busy
  // server that keeps it without a reply past the client's own time-out (5 s) and carries
  // it out after the client's look at the branch file, or only after three more requests.
  // The new record has the identity the late delete names: it must not be on the server
  // before the delete is, or the ban goes with it.
  const struct {
    const char* what;
    sim::Failure failure;
  } cases[] = {
      {"held past the client's time-out, carried out after its look", sim::Failure::holdLate(1)},
      {"carried out three requests later", sim::Failure::timeoutLate(3)},
  };
  for (const auto& k : cases) {
    console().spielerdata[0].clear();
    server().writeFile("DATA/kunde7/data/10002.ini", "");
    storedGuest("01.01.2026 09:00:00;10002;2;31.12.2026");
    cMain& c = console();
    server().failNext(DeletePath, k.failure);
    c.datarecord[13]->setText("04A1B2C3");
    c.changedata_Click();
    // Nothing stored while the delete may still land; the station keeps the guest.
    EXPECT_FALSE(server().requestPaths().contains(AddPath)) << k.what;
    EXPECT_EQ(c.Meldung->text(), "Fehler beim löschen !" + guest::UnsettledNote()) << k.what;
    ASSERT_EQ(c.spielerdata[0].size(), 1) << k.what;

    ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000)) << k.what;
    const auto guests = serverGuests();
    ASSERT_EQ(guests.size(), 1u) << k.what;
    EXPECT_EQ(guests.front()[13], "04A1B2C3") << k.what;
    EXPECT_EQ(guests.front()[15], "01.01.2026 09:00:00;10002;2;31.12.2026") << k.what;
    ASSERT_EQ(c.spielerdata[0].size(), 1) << k.what;
    EXPECT_TRUE(c.spielerdata[0].at(0).contains("---04A1B2C3---")) << k.what;
    EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.") << k.what;
    server().clearFailures();
  }
}

TEST_F(RecordChange, ChangedKeyWhoseSettlingStoreComesLateIsStoredOnce) {
  // The change gives the guest a new key (another place of birth). Its first delete is
  // carried out after the client gave up on it; the settling then sends the new record,
  // and that store too is carried out only after the client gave up on it. The looks that
  // follow must find the new record under its own key, not send it again.
  storedGuest("01.01.2026 09:00:00;10002;2;31.12.2026");
  cMain& c = console();
  // The delete after the client's look at the branch file, the store before the next look.
  server().failNext(DeletePath, sim::Failure::timeoutLate(1));
  server().failNext(AddPath, sim::Failure::timeoutLate());
  c.datarecord[6]->setText("Kiel");
  c.changedata_Click();
  EXPECT_FALSE(server().requestPaths().contains(AddPath));
  ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000));
  // The late store has arrived and is carried out, with anything else still on its way.
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return server().requestPaths().contains(AddPath) && server().inHand() == 0; },
      20000));
  const auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[6], "Kiel");
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).contains("---Kiel---")) << c.spielerdata[0].at(0);
}

TEST_F(RecordChange, AStationEndedBeforeTheSettlingSettlesAtItsNextStart) {
  // The delete is carried out only after the station was ended: the next start reads the
  // branch file and puts the changed record in, so the ban is not lost.
  storedGuest("01.01.2026 09:00:00;10002;2;31.12.2026");
  cMain& c = console();
  c.LateWindowMs = 60000;
  server().failNext(DeletePath, sim::Failure::timeoutLate(100));
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();
  EXPECT_FALSE(server().requestPaths().contains(AddPath));
  forms::unloadAll();
  server().carryOutLate();
  ASSERT_TRUE(serverGuests().empty());  // the late delete took the guest

  stationSetUp();
  cMain& next = console();
  next.LateWindowMs = 300;
  next.Read_Settings();
  ASSERT_TRUE(QTest::qWaitFor([&next] { return next.unsettledRecords() == 0; }, 20000));
  const auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[13], "04A1B2C3");
  EXPECT_EQ(guests.front()[15], "01.01.2026 09:00:00;10002;2;31.12.2026");
  EXPECT_FALSE(platform::pathExists(DataFolder::file("unsettled.ini")));
}

TEST_F(RecordChange, DeleteNeverCarriedOutEndsInThePreviousRecord) {
  // No reply and never carried out: after its looks the change ends in the record the
  // server still holds, and the station knows it.
  storedGuest("01.01.2026 09:00:00;10002;2");
  cMain& c = console();
  const QString line = c.spielerdata[0].at(0);
  c.LateWindowMs = 100;
  server().failNext(DeletePath, sim::Failure::refuse());
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();
  ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000));
  EXPECT_EQ(server().requestPaths().count(AddPath), 0);
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[13], "xy");
  EXPECT_EQ(c.spielerdata[0].lines(), QStringList{line});
  EXPECT_EQ(c.Meldung->text(), guest::PreviousRecordRestoredNote().trimmed());
}

TEST_F(RecordChange, RestoreCarriedOutAfterTheLookIsFoundBeforeTheGuestIsStoredAgain) {
  storedGuest("01.01.2026 09:00:00;10002;2");
  cMain& c = console();
  const guest::GuestFields before = serverGuests().front();
  // The new record is refused; the restore of the previous one gets no reply and is
  // carried out only after the client looked for it.
  server().failNext(AddPath, sim::Failure::replyWith("ERROR write failed"));
  server().failNext(AddPath, sim::Failure::timeoutLate(1));
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();
  EXPECT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  // The station keeps the guest as it had it meanwhile.
  ASSERT_EQ(c.spielerdata[0].size(), 1);

  // Settled from the branch file: the previous record is there, once, and nothing more
  // was sent for it.
  server().clearRequests();
  ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000));
  EXPECT_FALSE(server().requestPaths().contains(AddPath)) << server().requestPaths().join(",");
  EXPECT_EQ(c.Meldung->text(), guest::PreviousRecordRestoredNote().trimmed());
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[13], before[13]);
  ASSERT_EQ(c.spielerdata[0].size(), 1);

  // The change then goes through as any change does.
  c.changedata_Click();
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[13], "04A1B2C3");
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).contains("---04A1B2C3---"));
}

TEST_F(RecordChange, BothDeletesTimedOutAndCarriedOutKeepTheGuest) {
  storedGuest("01.01.2026 09:00:00;10002;2;31.12.2026");
  cMain& c = console();
  server().failNext(DeletePath, sim::Failure::timeoutLate());
  server().failNext(DeletePath, sim::Failure::timeoutLate());
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();
  // The second delete found nothing left to take: it could still come, so the new record
  // waits for the settling.
  ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000));
  const auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[13], "04A1B2C3");
  EXPECT_EQ(guests.front()[15], "01.01.2026 09:00:00;10002;2;31.12.2026");
  EXPECT_EQ(c.spielerdata[0].size(), 1);
}

TEST_F(RecordChange, ARecordThatCouldNotBeStoredAgainIsNotDeleted) {
  storedGuest("01.01.2026 09:00:00;10002;2");
  cMain& c = console();
  const auto before = serverGuests();
  // A card number that would carry the list separator, a missing family name.
  const std::pair<int, const char*> cases[] = {{13, "04A1---B2"}, {13, "04A1-"}, {1, "M"}};
  for (const auto& [index, text] : cases) {
    const QString kept = c.datarecord[index]->text();
    c.datarecord[index]->setText(text);
    c.changedata_Click();
    EXPECT_TRUE(server().requestPaths().isEmpty()) << text;
    EXPECT_EQ(serverGuests(), before) << text;
    EXPECT_EQ(c.spielerdata[0].size(), 1) << text;
    EXPECT_FALSE(c.Meldung->text().isEmpty()) << text;
    c.datarecord[index]->setText(kept);
  }
}

TEST_F(RecordChange, FailedStoreAfterTheDeletePutsThePreviousRecordBack) {
  storedGuest("01.01.2026 09:00:00;10002;0");
  cMain& c = console();
  const guest::GuestFields before = serverGuests().front();
  const QString line = c.spielerdata[0].at(0);
  c.datarecord[13]->setText("04A1B2C3");
  server().failNext(AddPath, sim::Failure::empty());
  c.changedata_Click();

  EXPECT_EQ(sentPaths(), (QStringList{DeletePath, DeletePath, AddPath, AddPath}));
  EXPECT_TRUE(c.Meldung->text().startsWith(StoreFailed)) << c.Meldung->text();
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front(), before);
  EXPECT_EQ(c.spielerdata[0].lines(), QStringList{line});

  // With the server gone after the delete the previous record is sent again once it is
  // back; the station keeps the guest meanwhile.
  server().clearRequests();
  c.datarecord[13]->setText("04A1B2C4");
  server().failNext(AddPath, sim::Failure::empty());
  server().failNext(AddPath, sim::Failure::refuse());
  c.changedata_Click();
  EXPECT_TRUE(serverGuests().empty());
  EXPECT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  EXPECT_EQ(c.spielerdata[0].lines(), QStringList{line});
  ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000));
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front(), before);
  EXPECT_EQ(c.spielerdata[0].size(), 1);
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

  // In neither list: nothing to restore from, so the new record is sent again until the
  // server takes it.
  c.spielerdata[1].clear();
  c.datarecord[13]->setText("04A1B2C4");
  server().failNext(AddPath, sim::Failure::empty());
  c.changedata_Click();
  EXPECT_TRUE(serverGuests().empty());
  EXPECT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000));
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[13], "04A1B2C4");
  EXPECT_EQ(c.spielerdata[0].size(), 1);
}

TEST_F(RecordChange, FailedDeleteKeepsTheGuestAndStoresNothing) {
  storedGuest("01.01.2026 09:00:00;10002;0");
  cMain& c = console();
  const auto before = serverGuests();
  c.datarecord[13]->setText("04A1B2C3");
  server().setFailure(DeletePath, sim::Failure::replyWith("OK"));  // capitals: a failure
  c.changedata_Click();
  EXPECT_EQ(sentPaths(), (QStringList{DeletePath, DeletePath}));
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

// The search of the guest as staff run it: his names, then the search button.
void searchAgain(cMain& c, const QString& family, const QString& first = "anna") {
  c.clearfields();
  c.suchfeld->setText(family);
  c.suchfeld2->setText(first);
  c.suchen_Click();
}

TEST_F(RecordChange, AnEmptyReplyOfTheBranchFileIsNoProofTheGuestIsGone) {
  // The delete gets no reply and is never carried out. When the settling's last look finds
  // the file empty once, that is no proof the old record went: the next read shows it, and
  // the change ends in the record the server holds, not in a second one beside it.
  const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2026";
  storedGuest(ban);
  // The station's copy is not the server's (another station stamped since): the change
  // reads the file before it sends.
  server().writeFile(StampGet, "15.01.2026%2009:30:00");
  cMain& c = console();
  const QString path = "DATA/kunde7/data/10002.ini";
  server().failNext(DeletePath, sim::Failure::refuse());
  // The change's own look, then the settling's three; the fifth read comes back empty.
  for (int i = 0; i < 4; ++i) server().failNext(path, sim::Failure::none());
  server().failNext(path, sim::Failure::empty());
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return c.unsettledRecords() == 0 && server().inHand() == 0; }, 20000));
  EXPECT_GE(server().requestPaths().count(path), 6);
  const auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[15], ban);
  EXPECT_EQ(c.spielerdata[0].size(), 1);
}

// The ban goes on, its store gets no reply and is carried out late; the list still shows
// the guest unbanned. A card is then given to the guest as the search showed him, once the
// server can no longer be busy with the ban. The ban is found by the change's own settling,
// or by the settling's round between the search and the change while the screen kept the
// fields without it: either way the card change does not go on with those fields.
class ChangeAfterLateBan : public RecordChange {
 protected:
  void changeOnTheUnbannedScreen(bool roundAfterSearch) {
    storedGuest("01.01.2026 09:00:00;10002;0");
    cMain& c = console();
    c.LateWindowMs = 60000;  // the settling's timer does not fire by itself here
    const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2026";
    server().failNext(AddPath, sim::Failure::timeoutLate(1000));
    c.datarecord[15]->setText(ban);
    c.changedata_Click();
    ASSERT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
    server().carryOutLate();
    ASSERT_EQ(serverGuests().size(), 1u);
    ASSERT_EQ(serverGuests().front()[15], ban);

    if (!roundAfterSearch) clock_.advance(60000);  // the window is over
    searchAgain(c, "meier");
    ASSERT_EQ(c.datarecord[15]->text(), "01.01.2026 09:00:00;10002;0");  // the list's form
    if (roundAfterSearch) {
      clock_.advance(60000);  // the window is over: the settling's round
      c.SettleRecords();
      ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000));
      ASSERT_EQ(c.spielerdata[0].size(), 1);
      ASSERT_TRUE(c.spielerdata[0].at(0).endsWith(ban + "---"));
    }
    server().clearRequests();
    c.datarecord[13]->setText("04A1B2C3");  // as the card reader puts it in
    c.changedata_Click();
    if (!roundAfterSearch) {
      // The change is held while its guest is settled beside the console.
      EXPECT_EQ(c.Meldung->text(), "Fehler beim löschen !" + guest::UnsettledNote());
      WAIT_EQ(c.Meldung->text(), guest::SettledMeanwhileText());
    }
    // Settled to the ban: shown, and nothing was deleted or stored over it.
    EXPECT_FALSE(server().requestPaths().contains(DeletePath));
    EXPECT_FALSE(server().requestPaths().contains(AddPath));
    EXPECT_EQ(c.Meldung->text(), guest::SettledMeanwhileText());
    EXPECT_EQ(c.datarecord[15]->text(), ban);
    ASSERT_EQ(serverGuests().size(), 1u);
    EXPECT_EQ(serverGuests().front()[15], ban);
    // The card given again, to the guest as shown now: once, with his ban.
    c.datarecord[13]->setText("04A1B2C3");
    c.changedata_Click();
    EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    const auto guests = serverGuests();
    ASSERT_EQ(guests.size(), 1u);
    EXPECT_EQ(guests.front()[15], ban);
    EXPECT_EQ(guests.front()[13], "04A1B2C3");
    ASSERT_EQ(c.spielerdata[0].size(), 1);
    EXPECT_TRUE(c.spielerdata[0].at(0).endsWith(ban + "---"));
  }
};

TEST_F(ChangeAfterLateBan, FoundByTheChangesOwnSettling) {
  changeOnTheUnbannedScreen(false);
}

TEST_F(ChangeAfterLateBan, FoundByTheSettlingsRoundAfterTheSearch) {
  changeOnTheUnbannedScreen(true);
}

TEST_F(RecordChange, ASecondChangeWhileAKeyChangeIsUnsettledWaitsForIt) {
  // "Meier" becomes "Meiers"; the store gets no reply. The list still shows "Meier", and
  // staff find him so and put a ban on: nothing goes out for the guest before the first
  // change is settled, whichever key the screen shows him under.
  storedGuest("01.01.2026 09:00:00;10002;0");
  cMain& c = console();
  c.LateWindowMs = 2000;
  server().failNext(AddPath, sim::Failure::timeoutLate(1000));
  c.datarecord[1]->setText("Meiers");
  c.changedata_Click();
  ASSERT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2026";
  const struct {
    const char* what;
    std::function<void()> show;
  } screens[] = {
      {"as the change left the screen", [] {}},
      {"found again under the listed key", [&] { searchAgain(c, "meier"); }},
  };
  for (const auto& k : screens) {
    SCOPED_TRACE(k.what);
    k.show();
    server().clearRequests();
    c.datarecord[15]->setText(ban);
    c.changedata_Click();
    // The road may look at the branch file for him (the settling's look); it sends nothing.
    EXPECT_TRUE(recordRequests().isEmpty()) << recordRequests().join(",").toStdString();
    EXPECT_EQ(c.Meldung->text(), "Fehler beim löschen !" + guest::UnsettledNote());
  }
  server().carryOutLate();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return c.unsettledRecords() == 0 && server().inHand() == 0; }, 20000));
  auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[1], "Meiers");
  // The ban then goes on the guest as he stands: once.
  searchAgain(c, "meiers");
  ASSERT_EQ(c.datarecord[1]->text(), "Meiers");
  c.datarecord[15]->setText(ban);
  c.changedata_Click();
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[1], "Meiers");
  EXPECT_EQ(guests.front()[15], ban);
  EXPECT_EQ(c.spielerdata[0].size(), 1);
}

TEST_F(RecordChange, AKeyChangeWhoseDeletesAreRefusedLeavesNoSecondRecord) {
  // Both deletes refused, the new key not in the list: the store goes, as the change road
  // runs every step, and the old record stands beside the new one. The settling takes the
  // old one away once the server lets it; the new one stays.
  const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2026";
  storedGuest(ban);
  cMain& c = console();
  server().setFailure(DeletePath, sim::Failure::replyWith("ERROR locked"));
  c.datarecord[1]->setText("Meiers");
  c.changedata_Click();
  EXPECT_EQ(sentPaths(), (QStringList{DeletePath, DeletePath, AddPath, StampPath}));
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt." + guest::OldRecordStillStoredNote());
  EXPECT_EQ(serverGuests().size(), 2u);
  const guest::GuestFields stored = serverGuests().back();
  server().clearFailures();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return c.unsettledRecords() == 0 && server().inHand() == 0; }, 20000));
  const auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front(), stored);
  EXPECT_EQ(guests.front()[15], ban);
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).contains("---Meiers---"));
}

TEST_F(RecordChange, AKeyChangeWhoseDeletesAreRefusedAndWhoseStoreLandsLateLeavesNoSecondRecord) {
  // Both deletes answered other than "ok" (an empty body, an error page), the store of the
  // new key without reply and carried out only after the road's look at the branch file:
  // the old record is still to go once the new one stands.
  const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2026";
  storedGuest(ban);
  cMain& c = console();
  server().failNext(DeletePath, sim::Failure::empty());
  server().failNext(DeletePath, sim::Failure::htmlErrorUpper());
  server().failNext(AddPath, sim::Failure::timeoutLate(1000));
  c.datarecord[5]->setText("23.04.1990");
  c.changedata_Click();
  EXPECT_EQ(sentPaths().mid(0, 3), (QStringList{DeletePath, DeletePath, AddPath}));
  EXPECT_TRUE(c.Meldung->text().endsWith(guest::UnsettledNote())) << c.Meldung->text();
  ASSERT_EQ(serverGuests().size(), 2u);  // the late store has landed beside the old record
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return c.unsettledRecords() == 0 && server().inHand() == 0; }, 20000));
  const auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[5], "23.04.1990");
  EXPECT_EQ(guests.front()[15], ban);
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).contains("---23.04.1990---")) << c.spielerdata[0].at(0);
}

// --- Settling across the station's end --------------------------------------------------

const QString BranchPath = QStringLiteral("DATA/kunde7/data/10002.ini");
const QString Ban = QStringLiteral("01.01.2026 09:00:00;10002;2;31.12.2026");
const QString Card = QStringLiteral("04A1B2C3");

class RecordSettlingRestart : public RecordChange {
 protected:
  // The station's data and the server's branch file emptied, and no fault left set.
  void afresh() {
    forms::unloadAll();
    server().writeFile(BranchPath, "");
    platform::deleteFile(DataFolder::file("unsettled.ini"));
    server().clearRequests();
    server().clearFailures();
  }
  // A station of its own: a child process running the disabled test `childTest` of this
  // binary on this data root (`change` for it in QUENDAL_TEST_CHANGE), killed once the
  // server holds one of its requests.
  void killWhileARequestIsHeld(const QString& childTest, const QString& change = {}) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUENDAL_TEST_SETTLING_ROOT", platform::rootFolder());
    env.insert("QUENDAL_TEST_CHANGE", change);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=" + childTest});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server().lateCount() == 1 || child.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAll().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
  }
  // A change of the banned guest whose delete the server holds without reply, carried out
  // only when the test says; the station is ended before it settles.
  void changeWithHeldDeleteThenEnd() {
    storedGuest(Ban);
    cMain& c = console();
    c.LateWindowMs = 60000;
    server().failNext(DeletePath, sim::Failure::timeoutLate(1000));
    c.datarecord[13]->setText(Card);
    c.changedata_Click();
    ASSERT_FALSE(server().requestPaths().contains(AddPath));
    ASSERT_EQ(c.unsettledRecords(), 1);
    forms::unloadAll();
  }
  // The next start of the station, with a window the test can wait through.
  cMain& restart(int windowMs = 2000) {
    stationSetUp();
    cMain& next = console();
    next.LateWindowMs = windowMs;
    next.Read_Settings();
    return next;
  }
  // Waits until the settling read the branch file once more than it had.
  void waitForALook() {
    const qsizetype seen = server().requestPaths().count(BranchPath);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server().requestPaths().count(BranchPath) > seen; }, 30000));
  }
  // The end of every road: the server through with every request, nothing left unsettled,
  // and the guest there once with his ban and card, on the server and in the lists.
  void expectTheGuestOnceWithHisBan(cMain& c) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.unsettledRecords() == 0 && server().inHand() == 0; },
                                60000));
    const auto guests = serverGuests();
    ASSERT_EQ(guests.size(), 1u);
    EXPECT_EQ(guests.front()[13], Card);
    EXPECT_EQ(guests.front()[15], Ban);
    ASSERT_EQ(c.spielerdata[0].size(), 1);
    EXPECT_TRUE(c.spielerdata[0].at(0).contains("---" + Card + "---"));
    EXPECT_TRUE(c.spielerdata[0].at(0).endsWith(Ban + "---"));
  }
};

TEST_F(RecordSettlingRestart, ALateDeleteAfterARestartDoesNotTakeTheLastRecord) {
  changeWithHeldDeleteThenEnd();
  cMain& next = restart();
  // The first look after the start: the delete has not landed, the old record stands. It is
  // not yet the end of the road: the delete may still come, and now it does.
  waitForALook();
  server().carryOutLate();
  expectTheGuestOnceWithHisBan(next);
}

TEST_F(RecordSettlingRestart, AGuestOwedToTheServerIsListedFromTheStart) {
  changeWithHeldDeleteThenEnd();
  server().carryOutLate();  // the delete was carried out while the station was ended
  ASSERT_TRUE(serverGuests().empty());
  cMain& next = restart();
  // Listed before the settling's first window: a search finds him with his ban.
  ASSERT_EQ(next.spielerdata[0].size(), 1);
  EXPECT_TRUE(next.spielerdata[0].at(0).contains("---" + Card + "---"));
  EXPECT_TRUE(next.spielerdata[0].at(0).endsWith(Ban + "---"));
  EXPECT_EQ(next.unsettledRecords(), 1);
  expectTheGuestOnceWithHisBan(next);
}

// This station gives the guest a card; its delete gets no reply and is carried out late,
// after another station, on a list without the card, banned him. The late delete takes the
// banned form away, and the file holds nothing of him. Whether the station saw that form at
// a look of its settling or in the file its next start downloaded, the form goes back, with
// the card: the ban stays.
class LateDeleteAfterAnotherStationsBan : public RecordSettlingRestart {
 protected:
  // The card's change, its delete held; then the other station's banned form in the file.
  void cardChangeThenAnotherStationsBan(int windowMs) {
    storedGuest("01.01.2026 09:00:00;10002;0");
    guest::GuestFields banned = serverGuests().front();
    banned[15] = Ban;
    cMain& c = console();
    c.LateWindowMs = windowMs;
    server().failNext(DeletePath, sim::Failure::timeoutLate(1000));
    c.datarecord[13]->setText(Card);
    c.changedata_Click();
    ASSERT_FALSE(server().requestPaths().contains(AddPath));
    ASSERT_EQ(c.unsettledRecords(), 1);
    QRandomGenerator random(7);
    const guest::WireRecord wire = guest::BuildWireRecord(banned, u"hall7", random);
    ASSERT_TRUE(wire.ok());
    server().writeFile(BranchPath, (wire.text + "\r\n").toLatin1());
  }
};

TEST_F(LateDeleteAfterAnotherStationsBan, SeenAtALookOfTheSettling) {
  cardChangeThenAnotherStationsBan(500);
  waitForALook();
  ASSERT_EQ(console().unsettledRecords(), 1);
  server().carryOutLate();
  expectTheGuestOnceWithHisBan(console());
}

TEST_F(LateDeleteAfterAnotherStationsBan, SeenInTheFileTheNextStartDownloaded) {
  cardChangeThenAnotherStationsBan(60000);
  forms::unloadAll();
  stationSetUp();
  start& s = start::instance();
  s.flicsall = QStringList{"10002"};
  s.flicsfetched.clear();
  s.Load_Clientdata("10002");
  ASSERT_EQ(s.flicsfetched, QStringList{"10002"});
  cMain& next = console();
  next.LateWindowMs = 500;
  next.Read_Settings();
  server().carryOutLate();
  ASSERT_TRUE(serverGuests().empty());
  expectTheGuestOnceWithHisBan(next);
}

// A guest another station moved to 10003 while this station's ban of him was left to the
// settling. The settling finds him there and settles him there: it deletes him and stores
// his form with the ban. Killed between that delete and that store, the station's next start
// puts him back into 10003 with the ban, not into the file he left.
TEST_F(RecordSettlingRestart, AStationKilledWhileSettlingAMovedGuestEndsHimWhereHeWasMoved) {
  const QString otherFile = QStringLiteral("DATA/kunde7/data/10003.ini");
  const QString moved = QStringLiteral("01.01.2026 09:00:00;10003;0");
  start::instance().flicsall = QStringList{"10001", "10002", "10003"};
  server().writeFile(otherFile, "");
  storedGuest("01.01.2026 09:00:00;10002;0");
  cMain& c = console();
  c.LateWindowMs = 60000;
  guest::GuestFields fields = serverGuests().front();
  server().failNext(AddPath, sim::Failure::refuse());
  c.datarecord[15]->setText(Ban);
  c.changedata_Click();
  ASSERT_EQ(c.unsettledRecords(), 1);
  forms::unloadAll();
  // The other station's move, on its older list; another guest stays in 10002.
  QRandomGenerator random(7);
  fields[15] = moved;
  server().writeFile(otherFile,
                     (guest::BuildWireRecord(fields, u"hall7", random).text + "\r\n").toLatin1());
  guest::GuestFields other = fields;
  other[0] = "ZWWr" + fields[0].mid(4);
  other[1] = "Wagner";
  other[15] = "01.01.2026 08:00:00;10002;0";
  server().writeFile(BranchPath,
                     (guest::BuildWireRecord(other, u"hall7", random).text + "\r\n").toLatin1());

  server().failNext(AddPath, sim::Failure::holdLate(1000));
  killWhileARequestIsHeld("RecordSettlingChild.DISABLED_SettlesUntilKilled");
  ASSERT_TRUE(serverGuests("10003", true).empty());  // deleted there, its store held

  cMain& next = restart();
  start::instance().flicsall = QStringList{"10001", "10002", "10003"};
  WAIT_TRUE(next.unsettledRecords() == 0 && !next.settling().settling());
  const auto there = serverGuests("10003", true);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there.front()[1], fields[1]);
  EXPECT_EQ(there.front()[15], "01.01.2026 09:00:00;10003;2;31.12.2026");
  const auto left = serverGuests("10002", true);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front()[1], "Wagner");
}

// The station of a child process on the data root its parent gives it, its requests
// waiting as long as it takes; nullptr when run without one.
cMain* stationInChild() {
  const QByteArray root = qgetenv("QUENDAL_TEST_SETTLING_ROOT");
  if (root.isEmpty()) return nullptr;
  qputenv("QUENDAL_ROOT", root);
  start& s = start::instance();
  s.quendalID = "hall7";
  s.quendalverz = "kunde7";
  s.flics = QStringList{"Nord---10001", "Sued---10003"};
  s.flicstoload = QStringList{"Mitte---10002"};
  s.flicsall = QStringList{"10001", "10002", "10003"};
  cMain& c = cMain::instance();
  c.flic = "10002";
  c.RecordTimeoutMs = 600000;
  return &c;
}

// Run in a child process by the test below: the station starts on the data root it is
// given and settles what unsettled.ini holds, until it is killed.
TEST(RecordSettlingChild, DISABLED_SettlesUntilKilled) {
  cMain* station = stationInChild();
  if (!station) GTEST_SKIP();
  cMain& c = *station;
  c.LateWindowMs = 100;
  c.Read_Settings();
  std::cout << "go" << std::endl;
  QTest::qWait(600000);
}

TEST_F(RecordSettlingRestart, APutBackSentWhenTheStationWasKilledIsNotStoredTwice) {
  // The banned guest's change: the delete was carried out, his record is still to be put
  // back. The station sends it, the slow server holds it, and the station is killed.
  storedGuest(Ban);
  const QByteArray wire = server().readFile(BranchPath).value_or("").trimmed();
  ASSERT_FALSE(wire.isEmpty());
  server().writeFile(BranchPath, "");
  forms::unloadAll();
  ASSERT_TRUE(
      platform::writeFileAtomic(DataFolder::file("unsettled.ini"), "10002;1;0;" + wire + "\r\n"));
  server().clearRequests();
  server().failNext(AddPath, sim::Failure::holdLate(1000));

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUENDAL_TEST_SETTLING_ROOT", platform::rootFolder());
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=RecordSettlingChild.DISABLED_SettlesUntilKilled"});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return server().requestPaths().contains(AddPath) || child.state() == QProcess::NotRunning;
      },
      60000));
  ASSERT_EQ(child.state(), QProcess::Running) << child.readAll().toStdString();
  child.kill();
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(server().lateCount(), 1);  // the put-back, on its way

  // The next start looks at the branch file first; the held put-back lands after that look.
  cMain& next = restart();
  waitForALook();
  server().carryOutLate();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return next.unsettledRecords() == 0 && server().inHand() == 0; }, 60000));
  const auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[15], Ban);
  ASSERT_EQ(next.spielerdata[0].size(), 1);
  EXPECT_TRUE(next.spielerdata[0].at(0).endsWith(Ban + "---"));
}

// Run in a child process by the test below: the station stores a new guest, its requests
// waiting as long as it takes, and settles what got no reply, until it is killed.
TEST(RecordSettlingChild, DISABLED_StoresUntilKilled) {
  cMain* station = stationInChild();
  if (!station) GTEST_SKIP();
  cMain& c = *station;
  c.LateWindowMs = 100;
  typeGuestInto(c, "Schulz", "5");
  clickSave(c);
  QTest::qWait(600000);
}

TEST_F(RecordSettlingRestart, AStoreHeldWhenTheStationWasKilledIsLookedForNotSentAgain) {
  // A new guest's store gets no reply and is never carried out; after its looks the
  // settling sends the record once more, the slow server holds that store, and the station
  // is killed. The held store lands late: after the next start's first look, or within its
  // window before that look. The next start sends nothing about the guest before its window
  // has passed, then looks first, and finds him stored: he stands once, beside the guest who
  // stood there before, and nothing is stored again.
  typeGuest("Weber");
  clickSave(console());
  ASSERT_EQ(console().Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_NO_FATAL_FAILURE(lateLookEnds());
  const QByteArray before = server().readFile(BranchPath).value_or("").trimmed();
  constexpr int Window = 3000;
  const struct {
    const char* what;
    bool afterTheFirstLook;
  } cases[] = {
      {"the held store lands after the next start's first look", true},
      {"the held store lands within the next start's window", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    afresh();
    server().writeFile(BranchPath, before + "\r\n");
    server().failNext(AddPath, sim::Failure::refuse());        // no reply, nothing carried out
    server().failNext(AddPath, sim::Failure::holdLate(1000));  // the settling's, held
    ASSERT_NO_FATAL_FAILURE(
        killWhileARequestIsHeld("RecordSettlingChild.DISABLED_StoresUntilKilled"));
    ASSERT_EQ(server().requestPaths().count(AddPath), 2);
    server().clearRequests();
    // When the next start's first look arrives at the server, counted from before the start.
    QElapsedTimer sinceStart;
    sinceStart.start();
    const auto firstLookAt = std::make_shared<std::atomic<qint64>>(-1);
    server().setFailureChooser([firstLookAt, sinceStart](const sim::RecordedRequest& r) {
      qint64 none = -1;
      if (r.path == BranchPath) firstLookAt->compare_exchange_strong(none, sinceStart.elapsed());
      return sim::Failure::none();
    });
    cMain& next = restart(Window);
    if (k.afterTheFirstLook) {
      ASSERT_NO_FATAL_FAILURE(waitForALook());
    }
    server().carryOutLate();
    WAIT_TRUE(next.unsettledRecords() == 0 && server().inHand() == 0);
    QStringList about;  // the next start's requests about the guest, in order
    for (const QString& path : server().requestPaths())
      if (path == BranchPath || path == AddPath || path == DeletePath) about << path;
    ASSERT_FALSE(about.isEmpty());
    EXPECT_EQ(about.first(), BranchPath);
    EXPECT_EQ(about.count(BranchPath), about.size()) << about.join(",").toStdString();
    EXPECT_GE(firstLookAt->load(), Window);
    const auto guests = serverGuests();
    ASSERT_EQ(guests.size(), 2u);
    EXPECT_EQ(guests.at(0)[1], "Weber");
    EXPECT_EQ(guests.at(1)[1], "Schulz");
    EXPECT_EQ(next.spielerdata[0].lines().filter("---Schulz---").size(), 1);
  }
}

TEST_F(RecordSettlingRestart, WhatCannotBeWrittenDownIsSaidAndKeptToWriteAgain) {
  const QString file = platform::mapPath(DataFolder::file("unsettled.ini"));
  // The data folder on a small disk of its own, filled up.
  std::unique_ptr<testsupport::FullDisk> disk;
  const auto fullDisk = [&](std::optional<int> moreFiles) {
    disk = std::make_unique<testsupport::FullDisk>(DataFolder::Path, moreFiles, "512k");
    return disk->mounted() && disk->fill();
  };
  const struct {
    const char* what;
    std::function<bool()> block;
    std::function<void()> free;
  } cases[] = {
      {"a folder in the file's place", [&] { return QDir().mkpath(file); },
       [&] { QDir(file).removeRecursively(); }},
      {"a full disk that takes no file more", [&] { return fullDisk(0); },
       [&] { disk->makeRoom(); }},
      // The file is made, its bytes do not go in.
      {"a full disk to the last byte", [&] { return fullDisk(std::nullopt); },
       [&] { disk->makeRoom(); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    server().writeFile(BranchPath, "");
    console().spielerdata[0].clear();
    storedGuest(Ban);
    if (!k.block()) {
      std::cout << k.what << ": cannot be made here" << std::endl;
      continue;
    }
    // Unmounted however the case ends.
    const auto unmount = qScopeGuard([&] { disk.reset(); });
    cMain& c = console();
    c.LateWindowMs = 1000;
    server().failNext(DeletePath, sim::Failure::timeoutLate(1000));
    c.datarecord[13]->setText(Card);
    c.changedata_Click();
    // Not the usual note: staff read that the station could not write it down.
    EXPECT_EQ(c.Meldung->text(), "Fehler beim löschen !" + guest::UnsettledNotKeptNote());
    EXPECT_EQ(c.unsettledRecords(), 1);
    // Kept meanwhile, and written once the place is free again.
    k.free();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return platform::readTextFile(DataFolder::file("unsettled.ini"))
              .value_or(QString())
              .startsWith("10002;1;0;" + c.IDCode + "---");
        },
        30000));
    server().carryOutLate();
    expectTheGuestOnceWithHisBan(c);
  }
}

TEST_F(RecordSettlingRestart, ADamagedUnsettledFileIsKeptAsideAndSaid) {
  // What is to be put back, and two lines that are none: bytes of no line, a line cut off.
  storedGuest(Ban);
  const QByteArray wire = server().readFile(BranchPath).value_or("").trimmed();
  server().writeFile(BranchPath, "");
  forms::unloadAll();
  const QByteArray damaged =
      "10002;1;0;" + wire + "\r\n\x13\xff\x80 ;;\r\n10002;1;0;" + wire.left(wire.size() / 2);
  ASSERT_TRUE(platform::writeFileAtomic(DataFolder::file("unsettled.ini"), damaged));
  platform::MsgBoxScript::clear();
  cMain& next = restart(300);
  const QString aside = DataFolder::file("unsettled.ini") + ".defekt";
  EXPECT_EQ(platform::readFileBytes(aside), damaged);
  ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
  EXPECT_EQ(platform::MsgBoxScript::last().text, guest::UnsettledDamagedText(aside));
  EXPECT_EQ(platform::MsgBoxScript::last().title, platform::MsgTitle::QuendalError);
  // The line that could be read is settled as ever.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return next.unsettledRecords() == 0 && server().inHand() == 0; }, 60000));
  const auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[15], Ban);
}

// Run in a child process by the test below: the station stores the banned guest and then
// changes him (the field and text from QUENDAL_TEST_CHANGE), its requests waiting as long
// as it takes, until it is killed.
TEST(RecordChangeChild, DISABLED_ChangesUntilKilled) {
  cMain* station = stationInChild();
  if (!station) GTEST_SKIP();
  cMain& c = *station;
  typeGuestInto(c, "Meier", "5");
  c.datarecord[15]->setText(Ban);
  clickSave(c);
  const QStringList change = QString::fromLocal8Bit(qgetenv("QUENDAL_TEST_CHANGE")).split('=');
  c.datarecord[change.at(0).toInt()]->setText(change.at(1));
  c.changedata_Click();
  QTest::qWait(600000);
}

TEST_F(RecordSettlingRestart, AStationKilledInsideAChangeKeepsTheGuestAndHisBan) {
  // The station is killed while a delete of the change is held by the server; the delete is
  // carried out while the station is down. Its next start finds the change written down
  // and stores the changed guest, with his ban.
  const struct {
    const char* what;
    int field;
    QString text;
    int deletesAnswered;  // before the one held
  } cases[] = {
      {"a card, the first delete held", 13, Card, 0},
      {"a card, the second delete held", 13, Card, 1},
      {"another family name, the first delete held", 1, "Meiers", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    afresh();
    for (int i = 0; i < k.deletesAnswered; ++i) server().failNext(DeletePath, sim::Failure::none());
    server().failNext(DeletePath, sim::Failure::holdLate(1000));
    ASSERT_NO_FATAL_FAILURE(killWhileARequestIsHeld("RecordChangeChild.DISABLED_ChangesUntilKilled",
                                                    QString::number(k.field) + "=" + k.text));
    server().carryOutLate();  // the held delete lands while the station is down
    ASSERT_TRUE(serverGuests().empty());

    cMain& next = restart(300);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return next.unsettledRecords() == 0 && server().inHand() == 0; }, 60000));
    const auto guests = serverGuests();
    ASSERT_EQ(guests.size(), 1u);
    EXPECT_EQ(guests.front()[k.field], k.text);
    EXPECT_EQ(guests.front()[15], Ban);
    ASSERT_EQ(next.spielerdata[0].size(), 1);
    EXPECT_TRUE(next.spielerdata[0].at(0).endsWith(Ban + "---"));
  }
}

TEST_F(RecordSettlingRestart, AGuestRegisteredAnewWhileAKilledChangeWasOwedKeepsHisBanAndCard) {
  // The station gives the banned guest a card and is killed while its delete is held; the
  // delete lands while it is down. Another station, whose list lacks the guest now, registers
  // him anew (another phone, no ban, no card). The killed station's next start finds his new
  // form in the file: it stays, and it takes the ban and the card staff were told of.
  afresh();
  server().failNext(DeletePath, sim::Failure::holdLate(1000));
  ASSERT_NO_FATAL_FAILURE(
      killWhileARequestIsHeld("RecordChangeChild.DISABLED_ChangesUntilKilled", "13=" + Card));
  server().carryOutLate();
  ASSERT_TRUE(serverGuests().empty());
  // The guest as the killed station wanted him, read from what it wrote down.
  const guest::UnsettledFile owed = guest::ParseUnsettledFile(
      platform::readTextFile(DataFolder::file("unsettled.ini")).value_or(QString()));
  ASSERT_EQ(owed.lines.size(), 1);
  guest::GuestFields anew = guest::DecodeRecordFields(owed.lines[0].wire, u"hall7").fields;
  ASSERT_EQ(anew[13], Card);
  anew[10] = "0221777";
  anew[13] = "xy";
  anew[15] = "15.01.2026 11:30:00;10002;0";
  QRandomGenerator random(7);
  const guest::WireRecord wire = guest::BuildWireRecord(anew, u"hall7", random);
  ASSERT_TRUE(wire.ok());
  server().writeFile(BranchPath, (wire.text + "\r\n").toLatin1());
  server().clearRequests();

  cMain& next = restart(300);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return next.unsettledRecords() == 0 && server().inHand() == 0; }, 60000));
  const auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[10], anew[10]);
  EXPECT_EQ(guests.front()[13], Card);
  EXPECT_EQ(guests.front()[15], "15.01.2026 11:30:00;10002;2;31.12.2026");
  ASSERT_EQ(next.spielerdata[0].size(), 1);
  EXPECT_TRUE(next.spielerdata[0].at(0).endsWith(";10002;2;31.12.2026---"));
}

// Run in a child process by the test below: the station stores the banned guest, its
// search opens the document check, and staff complete the contact data and save, the
// requests waiting as long as it takes, until it is killed.
TEST(RecordChangeChild, DISABLED_ChecksDocumentUntilKilled) {
  cMain* station = stationInChild();
  if (!station) GTEST_SKIP();
  cMain& c = *station;
  GastControl::RequestTimeoutMs = 600000;
  typeGuestInto(c, "Meier", "5");
  c.datarecord[15]->setText(Ban);
  clickSave(c);
  c.clearfields();
  Settings::instance().DC->setChecked(true);
  c.suchfeld->setText(Key);
  c.suchen_Click();
  GastControl& form = GastControl::instance();
  const std::pair<int, const char*> fields[] = {
      {7, "53111"}, {8, "Bonn"}, {9, "Markt"}, {10, "0228123"}, {11, "5"}};
  for (const auto& [i, text] : fields) form.datarecord[i]->setText(text);
  form.Dokument->setCurrentIndex(1);
  if (!form.isVisible() || form.SaveDatensatz->isHidden()) return;  // the parent waits in vain
  QTest::mouseClick(form.SaveDatensatz, Qt::LeftButton);
  QTest::qWait(600000);
}

TEST_F(RecordSettlingRestart, AStationKilledInsideADocumentCheckKeepsTheGuestAndHisBan) {
  // The station is killed while a request of the document check's save is held by the
  // server; the request is carried out while the station is down. Its next start finds the
  // save written down and ends with the checked guest, with his ban.
  const struct {
    const char* what;
    QString held;
  } cases[] = {
      {"the delete held", DeletePath},
      {"the create held", AddPath},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    afresh();
    server().failNext(AddPath, sim::Failure::none());  // the guest stored first
    server().failNext(k.held, sim::Failure::holdLate(1000));
    ASSERT_NO_FATAL_FAILURE(
        killWhileARequestIsHeld("RecordChangeChild.DISABLED_ChecksDocumentUntilKilled"));
    server().carryOutLate();  // the held request lands while the station is down

    cMain& next = restart(300);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return next.unsettledRecords() == 0 && server().inHand() == 0; }, 60000));
    const auto guests = serverGuests();
    ASSERT_EQ(guests.size(), 1u);
    EXPECT_EQ(guests.front()[7], "53111");
    EXPECT_EQ(guests.front()[12], "Personalausweis");
    EXPECT_EQ(guests.front()[15], Ban);
    ASSERT_EQ(next.spielerdata[0].size(), 1);
    EXPECT_TRUE(next.spielerdata[0].at(0).endsWith(Ban + "---"));
  }
}

TEST_F(RecordSettlingRestart, AChangeOwedAcrossTheEndKeepsWhatMustGo) {
  // The change's delete gets no reply and is never carried out; the station is ended
  // before the settling. At the next start the old record still stands: the change ends in
  // it, whatever key the change gave the guest, and no second record is stored beside it.
  const struct {
    const char* what;
    int field;
    QString text;
  } cases[] = {
      {"a card", 13, Card},
      {"another family name", 1, "Meiers"},
      {"another birth date", 5, "02.02.1980"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    forms::unloadAll();
    stationSetUp();
    server().writeFile(BranchPath, "");
    console().spielerdata[0].clear();
    storedGuest(Ban);
    const std::vector<guest::GuestFields> before = serverGuests();
    cMain& c = console();
    c.LateWindowMs = 60000;
    server().failNext(DeletePath, sim::Failure::refuse());
    c.datarecord[k.field]->setText(k.text);
    c.changedata_Click();
    ASSERT_FALSE(server().requestPaths().contains(AddPath));
    ASSERT_EQ(c.unsettledRecords(), 1);
    forms::unloadAll();

    cMain& next = restart(300);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return next.unsettledRecords() == 0 && server().inHand() == 0; }, 60000));
    EXPECT_EQ(serverGuests(), before);
    EXPECT_EQ(next.spielerdata[0].size(), 1);
  }
}

// --- A hall of stations --------------------------------------------------------------------
//
// Other entrance PCs of the hall store into the same branch file, each by its own clock; here
// they are the server's file and stamp written as such a station's requests leave them.
class HallStations : public RecordChange {
 protected:
  const QString StampFile = QStringLiteral("DATA/kunde7/timestamp/10002.ini");
  const QString BranchFile = QStringLiteral("DATA/kunde7/data/10002.ini");

  // Another station replaces the guest's record by `fields` (stored form) and stamps the
  // branch with its own clock, which stands minutes behind this station's.
  void anotherStationStores(guest::GuestFields fields, const QByteArray& otherClock) {
    QRandomGenerator random(7);
    const guest::WireRecord wire = guest::BuildWireRecord(fields, u"hall7", random);
    ASSERT_TRUE(wire.ok());
    server().writeFile(BranchFile, (wire.text + "\r\n").toLatin1());
    server().writeFile(StampFile, otherClock);
  }
  // Another station adds `fields` (stored form) to the branch file and stamps the branch.
  void anotherStationAdds(const guest::GuestFields& fields, const QByteArray& otherClock) {
    QRandomGenerator random(3);
    const guest::WireRecord wire = guest::BuildWireRecord(fields, u"hall7", random);
    ASSERT_TRUE(wire.ok());
    server().writeFile(BranchFile,
                       server().readFile(BranchFile).value_or("") + wire.text.toLatin1() + "\r\n");
    server().writeFile(StampFile, otherClock);
  }
  // The station's copy as a download at its start leaves it: taken at the server's stamp.
  void copyTakenNow() {
    SaveINISetting(startup::StationMarksFile(), "temp", startup::SeenStampKey("10002"),
                   QString::fromLatin1(server().readFile(StampFile).value_or("")));
  }
  // The customer has two branches, 10002 and 10003; the guest is stored into 10002 alone,
  // and the station's copy is taken after it.
  const QString OtherFile = QStringLiteral("DATA/kunde7/data/10003.ini");
  void guestInTheFirstOfTwoFiles() {
    console().spielerdata[0].clear();
    server().writeFile(BranchFile, "");
    server().writeFile(OtherFile, "");
    start::instance().flicsall = QStringList{"10002", "10003"};
    storedGuest("01.01.2026 09:00:00;10002;0");
    copyTakenNow();
  }
  // The next window passes: the owed late looks read, and the settling looks in its turn.
  void nextWindow(cMain& c) {
    clock_.advance(c.LateWindowMs);
    c.hallStation().LookLate();
    WAIT_TRUE(c.hallStation().lateLooksOnTheirWay() == 0);
    c.settling().SettleRecords();
    WAIT_TRUE(!c.settling().settling() && server().inHand() == 0);
  }
  // The branch file holds another station's guests, about `bytes` of them.
  QByteArray fileOfOtherGuests(qsizetype bytes) {
    const QByteArray wire = testsupport::OtherStationsGuestLine();
    QByteArray file;
    while (file.size() < bytes) file += wire + "\r\n";
    server().writeFile(BranchFile, file);
    return file;
  }
  // The station is ended and started again on its data root: its start downloads 10002 and
  // takes up what it owes.
  cMain& startedAgain() {
    forms::unloadAll();
    stationSetUp();
    start& s = start::instance();
    s.flicsall = QStringList{"10002"};
    s.Load_Clientdata("10002");
    cMain& c = console();
    c.LateWindowMs = 300;
    c.Read_Settings();
    return c;
  }
  // The console asks the server through `line`.
  void throughLine(const testsupport::PacedPeer& line) {
    SaveINISetting(startup::clIni(), "start", "Server",
                   QStringLiteral("127.0.0.1:%1").arg(line.port()));
  }
  // The console asks through `line`, which brings the branch file `chunkBytes` every quarter
  // second. Gives the file's path as the line knows it.
  QString branchFileOverSlowLine(testsupport::PacedPeer& line, int chunkBytes) {
    const QString file = "quendal/" + BranchFile;
    line.pace(file, {.chunkBytes = chunkBytes, .intervalMs = 250, .fromUpstream = true});
    throughLine(line);
    return file;
  }
  // The guest with his card, stored and found again by staff's search on the shown console
  // of a station with a card reader: the button that takes his card off is shown, and the
  // clear-timer counts.
  void guestWithCardFound() {
    cMain& c = console();
    QN_chipcard::instance().Timer1->setInterval(500);
    typeGuest();
    c.datarecord[13]->setText(Card);
    clickSave(c);
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    copyTakenNow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    searchAgain(c, "meier");
    ASSERT_EQ(c.datarecord[13]->text(), Card);
    ASSERT_TRUE(c.chip_save[1]->isVisible());
    ASSERT_TRUE(c.Timer1->isActive());
    lateLookEnds();
    server().clearRequests();
  }
  // Staff take the card off (the button, and once more to confirm) while the server answers
  // the check before the road `checkMs` late; `meanwhile` happens as the road waits.
  void takeCardOffWhileTheCheckIsSlow(int checkMs, const std::function<void()>& meanwhile = {}) {
    cMain& c = console();
    server().failNext(StampFile, sim::Failure::delay(checkMs));
    QTest::mouseClick(c.chip_save[1], Qt::LeftButton);
    ASSERT_EQ(server().requestPaths(), QStringList());  // asked first, then confirmed
    if (meanwhile) QTimer::singleShot(0, &c, meanwhile);
    QTest::mouseClick(c.chip_save[1], Qt::LeftButton);
  }
};

TEST_F(HallStations, AChangeOnAnOlderListStoresNothingOverAnotherStationsBan) {
  storedGuest("01.01.2026 09:00:00;10002;0");
  copyTakenNow();
  cMain& c = console();
  // Another station, its clock four minutes behind, bans the guest.
  guest::GuestFields banned = serverGuests().front();
  const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2027";
  banned[15] = ban;
  anotherStationStores(banned, "15.01.2026%2009:56:02");
  server().clearRequests();

  c.datarecord[13]->setText("04A1B2C3");  // a card, given on this station's older list
  c.changedata_Click();

  EXPECT_TRUE(recordRequests().isEmpty()) << server().requestPaths().join(",").toStdString();
  EXPECT_EQ(c.Meldung->text(), guest::SettledMeanwhileText());
  EXPECT_EQ(c.datarecord[15]->text(), ban);
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[15], ban);
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).endsWith(ban + "---"));
  // The card given again to the guest as shown now: stored once, with his ban.
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[15], ban);
  EXPECT_EQ(serverGuests().front()[13], "04A1B2C3");
}

TEST_F(HallStations, AStampAsTheCopyWasTakenCostsOneShortRequestAndReadsNoFile) {
  storedGuest("01.01.2026 09:00:00;10002;0");
  copyTakenNow();
  server().clearRequests();
  cMain& c = console();
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(server().requestPaths(),
            (QStringList{StampFile, DeletePath, DeletePath, AddPath, StampPath}));
}

TEST_F(HallStations, AGuestAnotherStationRegisteredIsFoundNotStoredTwice) {
  // This station's list lacks him: another station registered him after its start.
  typeGuest();
  console().datarecord[15]->setText("15.01.2026 09:58:00;10002;2;31.12.2027");
  clickSave(console());
  ASSERT_EQ(serverGuests().size(), 1u);
  const guest::GuestFields theirs = serverGuests().front();
  cMain& c = console();
  c.spielerdata[0].clear();
  server().writeFile(StampFile, "15.01.2026%2009:58:00");
  server().clearRequests();

  typeGuest();
  clickSave(c);

  EXPECT_TRUE(recordRequests().isEmpty()) << server().requestPaths().join(",").toStdString();
  EXPECT_EQ(c.Meldung->text(), "Daten bereits vorhanden.");
  EXPECT_EQ(c.lastStoreEnd(), cMain::StoreEnd::Duplicate);
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front(), theirs);
  // He is found as the server holds him: with the other station's ban.
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).endsWith("15.01.2026 09:58:00;10002;2;31.12.2027---"));
  searchAgain(c, "meier");
  EXPECT_EQ(c.datarecord[15]->text(), "15.01.2026 09:58:00;10002;2;31.12.2027");
}

TEST_F(HallStations, AGuestAnotherStationChangedOrDeletedIsNotStoredAgainFromAnOlderList) {
  const struct {
    const char* what;
    bool keyChanged;  // else deleted
  } cases[] = {{"his family name corrected", true}, {"deleted", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    server().writeFile(BranchFile, "");
    console().spielerdata[0].clear();
    storedGuest("01.01.2026 09:00:00;10002;0");
    guest::GuestFields other = serverGuests().front();
    if (k.keyChanged) {
      other[1] = "Meiers";
      other[0] = guest::BuildGuestKey(other);
      anotherStationStores(other, "15.01.2026%2009:56:02");
    } else {
      // Deleted, while another guest stays in the file.
      other[1] = "Schulz";
      other[0] = guest::BuildGuestKey(other);
      anotherStationStores(other, "15.01.2026%2009:56:02");
    }
    server().clearRequests();
    cMain& c = console();
    c.datarecord[13]->setText("04A1B2C3");
    c.changedata_Click();
    EXPECT_TRUE(recordRequests().isEmpty()) << server().requestPaths().join(",").toStdString();
    EXPECT_EQ(c.Meldung->text(), guest::ChangedElsewhereText());
    // The old form is no longer offered to staff.
    EXPECT_TRUE(c.spielerdata[0].positionsOfKey(Key).empty());
    ASSERT_EQ(serverGuests().size(), 1u);
    EXPECT_EQ(serverGuests().front()[1], k.keyChanged ? "Meiers" : "Schulz");
  }
}

TEST_F(HallStations, WhenTheServerCannotSayWhatItHoldsNothingGoesOut) {
  storedGuest("01.01.2026 09:00:00;10002;0");
  server().setFailure(StampFile, sim::Failure::refuse());
  server().setFailure(BranchFile, sim::Failure::htmlErrorUpper());
  cMain& c = console();
  c.datarecord[13]->setText("04A1B2C3");
  c.changedata_Click();
  EXPECT_TRUE(recordRequests().isEmpty());
  EXPECT_EQ(c.Meldung->text(), StoreFailed);
  EXPECT_EQ(serverGuests().front()[13], "xy");
  // A new guest the same.
  typeGuest("Schulz");
  clickSave(c);
  EXPECT_TRUE(recordRequests().isEmpty());
  EXPECT_EQ(c.Meldung->text(), StoreFailed);
  EXPECT_EQ(c.lastStoreEnd(), cMain::StoreEnd::NotStored);
}

// The station is ended between a store the server answered and its change stamp: the
// server's stamp never moves, and the station's copy lacks what it stored. The download the
// store owes is written down before the store goes out, so the next start fetches the branch.
TEST_F(HallStations, AKillBetweenAStoreAndItsStampDownloadsTheBranchAtTheNextStart) {
  server().writeFile(StampFile, "15.01.2026%2008:00:00");
  copyTakenNow();
  std::atomic<bool> owedBeforeTheStore{false};
  std::atomic<bool> stampOwedBeforeTheStore{false};
  std::mutex atTheKillMutex;
  QString pendingAtTheKill;
  server().setFailureChooser([&](const sim::RecordedRequest& request) {
    if (request.path == AddPath) {
      owedBeforeTheStore =
          GetINISetting(startup::StationMarksFile(), "temp", startup::SeenStampKey("10002"), "-")
              .isEmpty();
      stampOwedBeforeTheStore =
          GetINISetting(startup::StationMarksFile(), "temp", "StampPending", "") == "10002";
    }
    // The station is killed as its stamp request arrives: the stamp is never carried out,
    // and its cl.ini stays as it is then.
    if (request.path != StampPath) return sim::Failure::none();
    const std::lock_guard<std::mutex> lock(atTheKillMutex);
    pendingAtTheKill = GetINISetting(startup::StationMarksFile(), "temp", "StampPending", "");
    return sim::Failure::refuse();
  });
  typeGuest();
  console().datarecord[15]->setText("01.01.2026 09:00:00;10002;2;31.12.2027");
  clickSave(console());
  ASSERT_EQ(console().Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_TRUE(owedBeforeTheStore);
  EXPECT_TRUE(stampOwedBeforeTheStore);
  server().clearFailures();
  {
    const std::lock_guard<std::mutex> lock(atTheKillMutex);
    SaveINISetting(startup::StationMarksFile(), "temp", "StampPending", pendingAtTheKill);
  }
  SaveINISetting(startup::clIni(), "temp", "timestamp10002", "15.01.2026 10:00:00");
  forms::unloadAll();
  clock_.setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0)));
  stationSetUp();
  start& s = start::instance();
  s.flicsall = QStringList{"10002"};
  s.flicsalltoload.clear();
  s.Check_Timestamps();
  EXPECT_EQ(s.flicsalltoload, QStringList{"10002"});
  s.Load_Clientdata("10002");
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", startup::SeenStampKey("10002"), ""),
            "15.01.2026%2008:00:00");
  cMain& next = console();
  next.spielerdata[0].clear();
  next.LoadGuestLists({"10002"});
  ASSERT_EQ(next.spielerdata[0].size(), 1);
  EXPECT_TRUE(next.spielerdata[0].at(0).endsWith(";10002;2;31.12.2027---"));
  // The stamp the store owed goes at this start: the other stations of the hall, whose
  // copies the server's old stamp speaks for, download the ban at their next look.
  next.Read_Settings();
  WAIT_EQ(next.stampsOnTheirWay(), 0);
  EXPECT_EQ(server().readFile(StampFile), "15.01.2026%2010:30:00");
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "");
}

// This station bans the guest: the server carries out the store, but the stamp is refused, or
// the station is ended as the stamp arrives. Another station, whose copy the server's unmoved
// stamp still speaks for, gives him a card on its older list: its form without the ban takes
// the place of this one's, and its own stamp goes. Once this station's stamp is confirmed
// (beside the console, or at its next start), it looks for what it stored: the guest stands
// there once, with the card and the ban.
TEST_F(HallStations, ABanWhoseStampWasNotConfirmedOutlivesAChangeMadeOnAnOlderList) {
  const struct {
    const char* what;
    bool ended;
  } cases[] = {{"the stamp refused, then confirmed", false},
               {"the station ended as its stamp arrives", true}};
  const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2027";
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    server().writeFile(BranchFile, "");
    console().spielerdata[0].clear();
    storedGuest("01.01.2026 09:00:00;10002;0");
    copyTakenNow();
    guest::GuestFields older = serverGuests().front();
    cMain& c = console();
    c.StampAgainMs = 600000;  // the stamp goes again when the test says
    server().failNext(StampPath, sim::Failure::refuse());
    c.datarecord[15]->setText(ban);
    c.changedata_Click();
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    ASSERT_EQ(serverGuests().size(), 1u);
    ASSERT_EQ(serverGuests().front()[15], ban);
    ASSERT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");
    older[13] = Card;
    anotherStationStores(older, "15.01.2026%2009:56:02");
    server().clearRequests();

    if (!k.ended) c.SendPendingStamps();
    cMain& after = k.ended ? startedAgain() : c;
    WAIT_TRUE(after.stampsOnTheirWay() == 0 && after.unsettledRecords() == 0 &&
              !after.settling().settling() && server().inHand() == 0 &&
              serverGuests().size() == 1u && serverGuests().front()[15] == ban);
    EXPECT_EQ(serverGuests().front()[13], Card);
    EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "");
    ASSERT_NO_FATAL_FAILURE(lateLookEnds(after));
    ASSERT_EQ(after.spielerdata[0].size(), 1);
    EXPECT_TRUE(after.spielerdata[0].at(0).contains("---" + Card + "---"));
    EXPECT_TRUE(after.spielerdata[0].at(0).endsWith(ban + "---"));
  }
}

// This station corrects the guest's family name (a new key); the server carries out the
// change, but its stamp is refused. Another station, on its older list, bans him under his old
// name: staff there are told the ban is stored. Once this station's stamp is confirmed, it
// looks for what it stored and finds the guest twice: he stays once, under the new name, with
// the ban.
TEST_F(HallStations, AKeyChangeWhoseStampWasNotConfirmedKeepsABanStoredUnderTheOldKey) {
  storedGuest("01.01.2026 09:00:00;10002;0");
  copyTakenNow();
  guest::GuestFields older = serverGuests().front();
  cMain& c = console();
  c.StampAgainMs = 600000;
  server().failNext(StampPath, sim::Failure::refuse());
  c.datarecord[1]->setText("Schulz");
  c.changedata_Click();
  ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  ASSERT_EQ(serverGuests().size(), 1u);
  ASSERT_EQ(serverGuests().front()[1], "Schulz");
  // The other station's ban, stored beside the new name.
  const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2027";
  older[15] = ban;
  QRandomGenerator random(7);
  const guest::WireRecord banned = guest::BuildWireRecord(older, u"hall7", random);
  ASSERT_TRUE(banned.ok());
  server().writeFile(BranchFile, server().readFile(BranchFile).value_or("").trimmed() + "\r\n" +
                                     banned.text.toLatin1() + "\r\n");
  server().writeFile(StampFile, "15.01.2026%2009:56:02");
  server().clearRequests();

  c.SendPendingStamps();
  WAIT_TRUE(c.stampsOnTheirWay() == 0 && c.unsettledRecords() == 0 && !c.settling().settling() &&
            server().inHand() == 0 && serverGuests().size() == 1u &&
            serverGuests().front()[15] == ban);
  EXPECT_EQ(serverGuests().front()[1], "Schulz");
  ASSERT_EQ(c.spielerdata[0].size(), 1);
  EXPECT_TRUE(c.spielerdata[0].at(0).contains("---Schulz---"));
  EXPECT_TRUE(c.spielerdata[0].at(0).endsWith(ban + "---"));
}

// Another station gave the guest a new key on a list without this station's store, whose
// stamp the server refused: the store put him back under the old key beside that station's
// form, or that station's roads took it away and changed more than one field of him. At the
// look after the stamp he ends once, in that station's form, with this store's card.
TEST_F(HallStations, AStoreMadeBeforeAnotherStationsKeyChangeEndsInThatStationsForm) {
  const QString card = QStringLiteral("04C0FFEE");
  const struct {
    const char* name;
    bool oursStands;  // this store's line still stands under the old key
    bool withCard;    // this store gives a card (else a phone number)
  } cases[] = {{"beside it, a card", true, true},
               {"beside it, a phone number", true, false},
               {"taken away, a card", false, true},
               {"taken away, a phone number", false, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    cMain& c = console();
    c.spielerdata[0].clear();
    server().writeFile(BranchFile, "");
    storedGuest("01.01.2026 09:00:00;10002;0");
    copyTakenNow();
    c.StampAgainMs = 600000;
    // The other station's form: his family name changed (a new key), and where this store's
    // line went, his birth date as well.
    guest::GuestFields theirs = serverGuests().front();
    theirs[1] = "Schulz";
    if (!k.oursStands) theirs[5] = "03.03.1970";
    theirs[0] = guest::BuildGuestKey(theirs);
    QRandomGenerator random(7);
    const guest::WireRecord other = guest::BuildWireRecord(theirs, u"hall7", random);
    ASSERT_TRUE(other.ok());
    const QByteArray theirLine = other.text.toLatin1() + "\r\n";
    if (k.oursStands) server().writeFile(BranchFile, theirLine);
    server().failNext(StampPath, sim::Failure::refuse());
    if (k.withCard)
      c.datarecord[13]->setText(card);
    else
      c.datarecord[10]->setText("0228123");
    c.changedata_Click();
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    if (!k.oursStands) server().writeFile(BranchFile, theirLine);
    ASSERT_EQ(serverGuests().size(), k.oursStands ? 2u : 1u);
    server().writeFile(StampFile, "15.01.2026%2009:56:02");

    c.SendPendingStamps();
    WAIT_TRUE(c.stampsOnTheirWay() == 0 && c.unsettledRecords() == 0 && !c.settling().settling() &&
              server().inHand() == 0);
    const auto guests = serverGuests();
    ASSERT_EQ(guests.size(), 1u);
    EXPECT_EQ(guests.front()[1], "Schulz");
    EXPECT_EQ(guests.front()[13], k.withCard ? card : "xy");
    ASSERT_EQ(c.spielerdata[0].size(), 1);
    EXPECT_TRUE(c.spielerdata[0].at(0).contains("---Schulz---"));
    ASSERT_NO_FATAL_FAILURE(lateLookEnds());
    server().clearFailures();
  }
}

// This station's change is carried out, but its stamp is not confirmed. Another station,
// on a list without it, changes the guest too: its delete takes this store, its own store
// gets no reply, and it puts back the form it knew (its change told as failed). Staff here
// were told the change is stored: the guest standing in the form this change replaced gets
// it again, at the look after the stamp or, where the form came back after that look, once
// the settling's looks are through; across a restart too. A ban that form lacks is what
// staff who saw it make by lifting it: it stays lifted.
TEST_F(HallStations, AStoreUndoneByARoadOnAnOlderListGoesInAgain) {
  const QString ban = QStringLiteral("01.01.2026 09:00:00;10002;2;31.12.2027");
  const struct {
    const char* name;
    int field;
    QString value;
    bool ended;         // the station ended as its stamp arrives, or after its look
    bool afterTheLook;  // the form before comes back after the look after the stamp
    bool lifted;        // the form before is the stored one with its ban lifted
  } cases[] = {
      {"a phone number, the stamp refused", 10, "0228123", false, false, false},
      {"a new family name, the station ended", 1, "Schulz", true, false, false},
      {"a phone number, back after the look, the station ended", 10, "0228123", true, true, false},
      {"a ban, lifted on another station", 15, ban, false, false, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    console().spielerdata[0].clear();
    server().writeFile(BranchFile, "");
    storedGuest("01.01.2026 09:00:00;10002;0");
    copyTakenNow();
    const guest::GuestFields older = serverGuests().front();
    cMain& c = console();
    c.StampAgainMs = 600000;  // the stamp goes again when the test says
    server().failNext(StampPath, sim::Failure::refuse());
    c.datarecord[k.field]->setText(k.value);
    c.changedata_Click();
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    ASSERT_EQ(serverGuests().size(), 1u);
    ASSERT_EQ(serverGuests().front()[k.field], k.value);
    // The other station's road: this store gone, the form it replaced back in its place.
    if (k.afterTheLook) {
      server().writeFile(BranchFile, "");
      server().writeFile(StampFile, "15.01.2026%2009:56:02");
      server().clearRequests();
      c.SendPendingStamps();
      WAIT_TRUE(c.stampsOnTheirWay() == 0 && server().requestPaths().contains(BranchGet) &&
                !c.settling().settling());
      ASSERT_EQ(c.unsettledRecords(), 1);
    }
    anotherStationStores(older, "15.01.2026%2009:57:02");
    server().clearRequests();

    if (!k.ended) c.SendPendingStamps();
    cMain& after = k.ended ? startedAgain() : c;
    const QString ends = k.lifted ? older[k.field] : k.value;
    WAIT_TRUE(after.stampsOnTheirWay() == 0 && after.unsettledRecords() == 0 &&
              !after.settling().settling() && server().inHand() == 0 &&
              serverGuests().size() == 1u && serverGuests().front()[k.field] == ends);
    ASSERT_NO_FATAL_FAILURE(lateLookEnds(after));
    ASSERT_EQ(after.spielerdata[0].size(), 1);
    EXPECT_TRUE(after.spielerdata[0].at(0).contains(QStringLiteral("---%1---").arg(ends)));
    server().clearFailures();
  }
}

// A new guest's store without reply, carried out and found by the settling: its stamp goes
// only then, and is refused, or the station ends before it. Another station's check reads the
// stamp as it was and registers him as well. Once this station's stamp is confirmed (later,
// or at its next start), it looks at the file: he stands once.
TEST_F(HallStations, ANewGuestSettledBeforeHisStampStandsOnceWhereAnotherStationRegisteredHim) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "the station ended before its stamp" : "the stamp refused");
    console().spielerdata[0].clear();
    server().writeFile(BranchFile, "");
    copyTakenNow();
    cMain& c = console();
    c.StampAgainMs = 600000;  // the stamp goes again when the test says
    server().failNext(AddPath, sim::Failure::timeoutLate());
    server().failNext(StampPath, sim::Failure::refuse());
    typeGuest("Schulz");
    clickSave(c);
    ASSERT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
    WAIT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    WAIT_TRUE(c.unsettledRecords() == 0 && c.stampsOnTheirWay() == 0);
    ASSERT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "10002");
    ASSERT_EQ(serverGuests().size(), 1u);
    // The other station registers him too, with a document of its own, and stamps.
    guest::GuestFields theirs = serverGuests().front();
    theirs[12] = "Reisepass";
    theirs[15] = "15.01.2026 09:57:02;10002;0";
    ASSERT_NO_FATAL_FAILURE(anotherStationAdds(theirs, "15.01.2026%2009:57:02"));
    ASSERT_EQ(serverGuests().size(), 2u);

    if (!ended) c.SendPendingStamps();
    cMain& after = ended ? startedAgain() : c;
    WAIT_TRUE(after.stampsOnTheirWay() == 0 && after.unsettledRecords() == 0 &&
              !after.settling().settling() && server().inHand() == 0 &&
              serverGuests().size() == 1u);
    EXPECT_EQ(serverGuests().front()[1], "Schulz");
    ASSERT_NO_FATAL_FAILURE(lateLookEnds(after));
    EXPECT_EQ(after.spielerdata[0].lines().filter("---Schulz---").size(), 1);
    server().clearFailures();
  }
}

// A stamp confirmed at once owes no look then: a store costs one read of the branch file, a
// window after its stamp, and nothing is sent when it stands as it went.
// A store whose stamp is confirmed at once is read for once more a window later where it
// carries a ban (only such a store goes in again when it is found nowhere); any other owes no
// look and reads nothing more.
TEST_F(HallStations, AStoreWithABanWhoseStampIsConfirmedAtOnceReadsTheFileOnceAWindowLater) {
  for (const bool banned : {true, false}) {
    SCOPED_TRACE(banned ? "with a ban" : "without a ban");
    cMain& c = console();
    c.spielerdata[0].clear();
    server().writeFile(BranchFile, "");
    storedGuest(banned ? "01.01.2026 09:00:00;10002;2;31.12.2027" : "01.01.2026 09:00:00;10002;0");
    copyTakenNow();
    server().clearRequests();
    c.datarecord[13]->setText(Card);
    c.changedata_Click();
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    WAIT_TRUE(!c.settling().settling() && c.stampsOnTheirWay() == 0);
    EXPECT_EQ(server().requestPaths().count(BranchFile), 0);
    EXPECT_EQ(c.unsettledRecords(), 0);
    // Owed in this run alone: the file holds no look.
    EXPECT_EQ(c.hallStation().owedLooks().looks().size(), banned ? 1 : 0);
    EXPECT_FALSE(platform::pathExists(DataFolder::file("lookpending.ini")));
    server().clearRequests();
    // A window passes for either store (lateLookEnds has nothing to do without a look).
    clock_.advance(c.LateWindowMs);
    c.hallStation().LookLate();
    ASSERT_NO_FATAL_FAILURE(lateLookEnds());
    // Read (again only where a loaded machine let a read run out), nothing sent.
    EXPECT_EQ(server().requestPaths().count(BranchFile) >= 1, banned);
    EXPECT_EQ(server().requestPaths().count(BranchFile), server().requestPaths().size());
    EXPECT_EQ(c.unsettledRecords(), 0);
  }
}

// Another station's delete without reply may land long after it went: after this station's
// store (a card on a banned guest, told stored) and its stamp, confirmed at once, unseen by that
// station's
// settling, which puts back its own form once its looks are through. A window after the stamp
// this station looks at the file once more, and sends nothing then. A form that stands is left
// as it is: one made on the store, one where staff took the card off seeing it, and one without
// the card in its place (which may be a lift with a change as well). A guest found nowhere is
// looked for again a window apart, as often as a store without reply waits, holding none of
// the station's roads: a road of another station made on the store (its delete landed, its
// store still owed) ends within them and stands as it is, also where it took the card off with
// a change; a store taken away goes in again after them. A store without a ban is not put back
// so: over such a road, it would read to that station's settling as a lift of its ban.
TEST_F(HallStations, AStoreFoundNowhereAtTheLateLooksGoesInAgainAfterTheWindows) {
  enum class Found {
    Nothing,
    FormWithoutCard,
    FormOnTheStore,
    CardTakenOff,
    OnTheStoreLater,
    CardOffWithAChangeLater
  };
  const struct {
    const char* what;
    Found found;
    bool banned = true;
  } cases[] = {{"taken away", Found::Nothing},
               {"taken away, a store without a ban", Found::Nothing, false},
               {"another form without the card in its place", Found::FormWithoutCard},
               {"a form made on it", Found::FormOnTheStore},
               {"the card taken off", Found::CardTakenOff},
               {"a form made on it, stored within the windows", Found::OnTheStoreLater},
               {"the card taken off with a change, stored within the windows",
                Found::CardOffWithAChangeLater}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    cMain& c = console();
    c.spielerdata[0].clear();
    server().writeFile(BranchFile, "");
    storedGuest(k.banned ? "01.01.2026 09:00:00;10002;2;31.12.2027"
                         : "01.01.2026 09:00:00;10002;0");
    const guest::GuestFields older = serverGuests().front();
    guest::GuestFields otto = older;
    otto[1] = "Fremd";
    otto[2] = "Otto";
    otto[15] = "15.01.2026 09:56:02;10002;0";
    otto[0] = guest::BuildGuestKey(otto);
    ASSERT_NO_FATAL_FAILURE(anotherStationAdds(otto, "15.01.2026%2009:56:02"));
    const QByteArray ottoLine = server().readFile(BranchFile).value_or("").split('\n').at(1);
    copyTakenNow();
    c.datarecord[13]->setText(Card);
    c.changedata_Click();
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    WAIT_TRUE(c.stampsOnTheirWay() == 0 && !c.settling().settling());
    ASSERT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "");
    ASSERT_EQ(c.unsettledRecords(), 0);
    // The settling's windows do not pass by themselves: the test moves the clock.
    c.LateWindowMs = 60000;

    // The late delete takes the store; the other station's settling has not stored yet, or
    // its form stands in the store's place.
    guest::GuestFields theirs = older;
    if (k.found == Found::FormWithoutCard || k.found == Found::CardOffWithAChangeLater)
      theirs[10] = "0228123";
    if (k.found == Found::FormOnTheStore || k.found == Found::OnTheStoreLater)
      theirs[13] = Card, theirs[10] = "0228123";
    QByteArray theirLine;
    {
      QRandomGenerator random(5);
      const guest::WireRecord wire = guest::BuildWireRecord(theirs, u"hall7", random);
      ASSERT_TRUE(wire.ok());
      theirLine = wire.text.toLatin1() + "\r\n";
    }
    const bool later =
        k.found == Found::OnTheStoreLater || k.found == Found::CardOffWithAChangeLater;
    const bool standsAtOnce = k.found != Found::Nothing && !later;
    server().writeFile(BranchFile, ottoLine + "\n" + (standsAtOnce ? theirLine : QByteArray()));
    server().clearRequests();
    clock_.advance(c.LateWindowMs);
    c.hallStation().LookLate();
    const auto meier = [&] {
      std::vector<guest::GuestFields> found;
      for (const guest::GuestFields& g : serverGuests())
        if (g[1] == "Meier") found.push_back(g);
      return found;
    };
    WAIT_TRUE(c.hallStation().lateLooksOnTheirWay() == 0 && !c.settling().settling() &&
              server().inHand() == 0);
    // A store with a ban is read for, and nothing sent at once; a guest found nowhere is owed
    // another look, and the station's roads on him are not held. A store without a ban owes
    // no look.
    EXPECT_EQ(server().requestPaths().count(BranchFile) >= 1, k.banned);
    EXPECT_TRUE(recordRequests().isEmpty()) << recordRequests().join(",").toStdString();
    EXPECT_EQ(meier().size(), standsAtOnce ? 1u : 0u);
    EXPECT_EQ(c.unsettledRecords(), 0);
    EXPECT_EQ(c.hallStation().owedLooks().looks().isEmpty(), standsAtOnce || !k.banned);

    // The other station's store lands before those looks are through.
    if (later) {
      ASSERT_NO_FATAL_FAILURE(nextWindow(c));
      EXPECT_TRUE(recordRequests().isEmpty()) << recordRequests().join(",").toStdString();
      EXPECT_EQ(c.unsettledRecords(), 0);
      server().writeFile(BranchFile, ottoLine + "\n" + theirLine);
    }
    for (int window = 0;
         window <= guest::SettleLooks + 2 &&
         (c.unsettledRecords() > 0 || !c.hallStation().owedLooks().looks().isEmpty());
         ++window)
      ASSERT_NO_FATAL_FAILURE(nextWindow(c));
    WAIT_TRUE(c.unsettledRecords() == 0 && c.stampsOnTheirWay() == 0);
    if (!k.banned) {
      EXPECT_TRUE(meier().empty());
      EXPECT_TRUE(recordRequests().isEmpty()) << recordRequests().join(",").toStdString();
      continue;
    }
    const bool phoned = k.found != Found::Nothing && k.found != Found::CardTakenOff;
    const bool carded = k.found != Found::FormWithoutCard && k.found != Found::CardTakenOff &&
                        k.found != Found::CardOffWithAChangeLater;
    ASSERT_EQ(meier().size(), 1u);
    EXPECT_EQ(meier().front()[13], carded ? Card : older[13]);
    EXPECT_EQ(meier().front()[10], phoned ? "0228123" : older[10]);
    EXPECT_EQ(serverGuests().size(), 2u);
    // Only the store taken away was sent again.
    EXPECT_EQ(recordRequests().isEmpty(), k.found != Found::Nothing)
        << recordRequests().join(",").toStdString();
    ASSERT_EQ(c.spielerdata[0].lines().filter("---Meier---").size(), 1);
    // What went in again owes its own late look, which finds it standing.
    ASSERT_NO_FATAL_FAILURE(lateLookEnds(c));
  }
}

// The station's own stores move the branch's stamp, not its copy's age: stores in a row read
// the short stamp alone, and the file only once another station stored since.
TEST_F(HallStations, OwnStoresInARowReadNoFileUntilAnotherStationStores) {
  copyTakenNow();
  server().clearRequests();
  cMain& c = console();
  for (const char* family : {"Meier", "Schulz", "Lange"}) {
    typeGuest(family);
    clickSave(c);
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.") << family;
  }
  EXPECT_EQ(server().requestPaths().count(BranchFile), 0)
      << server().requestPaths().join(",").toStdString();
  EXPECT_EQ(server().requestPaths().count(StampFile), 3);
  // The copy on disk lacks the stores: the next start downloads the branch all the same.
  EXPECT_EQ(startup::SeenStamp("10002"), "");
  // Another station stores and stamps: the next store reads the file, once.
  guest::GuestFields theirs = serverGuests().front();
  theirs[1] = "Fremd";
  ASSERT_NO_FATAL_FAILURE(anotherStationAdds(theirs, "15.01.2026%2009:56:02"));
  server().clearRequests();
  for (const char* family : {"Vogel", "Krause"}) {
    typeGuest(family);
    clickSave(c);
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.") << family;
  }
  EXPECT_EQ(server().requestPaths().count(BranchFile), 1)
      << server().requestPaths().join(",").toStdString();
  EXPECT_EQ(serverGuests().size(), 6u);
}

// A server that takes the requests and says nothing, or a slow line: the store road holds the
// console for the system's own store request alone, and ends within six seconds. What the
// station asks before the store waits beside the console, its events going on.
TEST_F(HallStations, ASilentServerOrASlowLineHoldsTheStoreRoadNoLongerThanItsStore) {
  testsupport::PacedPeer line;
  ASSERT_TRUE(line.start(server().port()));
  const int serverPort = server().port();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString message;
    bool checkWaitsBeside;  // the check's wait is most of the road: the console is not held
  };
  const Case cases[] = {
      {"the server says nothing to any request",
       [&] { server().setFailure("*", sim::Failure::holdLate()); }, StoreFailed, true},
      {"the server says nothing from the store on",
       [&] { server().failNext(AddPath, sim::Failure::holdLate()); },
       StoreFailed + guest::UnsettledNote(), false},
      {"a slow store, and the stamp after it unanswered",
       [&] {
         server().failNext(AddPath, sim::Failure::delay(4000));
         server().failNext(StampPath, sim::Failure::holdLate());
       },
       "Datensatz am Server angelegt.", false},
      {"another station stored, and a slow line brings the file",
       [&] {
         server().writeFile(StampFile, "15.01.2026%2009:56:02");
         fileOfOtherGuests(600 * 1024);
         branchFileOverSlowLine(line, 48 * 1024);
       },
       "Datensatz am Server angelegt.", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    server().writeFile(StampFile, "15.01.2026%2008:00:00");
    copyTakenNow();
    cMain& c = console();
    typeGuest(k.what == cases[3].what ? "Langsam" : "Still");
    k.arrange();
    testsupport::TickWatch ticks;
    // How long the road held the console, less the time it stood ready while other programs
    // had the processors (a loaded machine's, not the road's).
    qint64 roadMs = -1;
    qint64 readyMs = 0;
    QTimer::singleShot(0, &c, [&] {
      QElapsedTimer road;
      road.start();
      const testsupport::SchedulerCounts before = testsupport::schedulerCounts();
      clickSave(c);
      readyMs = testsupport::schedulerCounts().waited - before.waited;
      roadMs = road.elapsed();
    });
    WAIT_TRUE(roadMs >= 0);
    EXPECT_LE(roadMs - readyMs, 6000) << roadMs << " ms, " << readyMs << " ms of them ready";
    EXPECT_EQ(c.Meldung->text(), k.message);
    if (k.checkWaitsBeside) EXPECT_LT(ticks.longestHeld(), 1000);
    // What the road left beside the console ends before the next case.
    WAIT_TRUE(c.stampsOnTheirWay() == 0 && !c.settling().settling());
    server().clearFailures();
    server().carryOutLate();
    SaveINISetting(startup::clIni(), "start", "Server",
                   QStringLiteral("127.0.0.1:%1").arg(serverPort));
    forms::unloadAll();
    stationSetUp();
    server().writeFile(BranchFile, "");
  }
}

// Staff take a found guest's card off while the server is slow to answer the check before
// the road. The clear-timer ticks on meanwhile, well past its count: the screen the road
// works on stays as it is, and the road stores the guest staff changed.
TEST_F(HallStations, TheClearTimerLeavesTheScreenOfARoadWaitingForItsCheck) {
  guestWithCardFound();
  cMain& c = console();
  int ticks = 0;
  const QMetaObject::Connection counting =
      QObject::connect(c.Timer1, &QTimer::timeout, [&ticks] { ++ticks; });
  const auto stopCounting = qScopeGuard([&] { QObject::disconnect(counting); });
  c.Timer1->setInterval(20);  // its count of 15 runs out in a third of the check's wait
  takeCardOffWhileTheCheckIsSlow(2500);
  EXPECT_GT(ticks, 15);
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(c.datarecord[0]->text(), Key);
  EXPECT_EQ(c.datarecord[1]->text(), "Meier");
  EXPECT_EQ(c.datarecord[13]->text(), "");
  EXPECT_EQ(server().requestPaths(),
            (QStringList{StampFile, DeletePath, DeletePath, AddPath, StampPath}));
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[1], "Meier");
  EXPECT_EQ(serverGuests().front()[13], "xy");  // no card
}

// The check before the road waits beside the console, and that wait is not the road's hold:
// after a check of two and a half seconds, the change's requests still get the console for
// their time-out, the stamp as well, which the road then ends with confirmed.
TEST_F(HallStations, TheWaitForTheCheckLeavesTheRoadItsHoldForTheStamp) {
  guestWithCardFound();
  cMain& c = console();
  c.RecordTimeoutMs = 4000;  // more than the six seconds' hold leaves after the check's wait
  server().failNext(StampPath, sim::Failure::delay(1000));  // the stamp's reply comes late
  takeCardOffWhileTheCheckIsSlow(2500);
  EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  EXPECT_EQ(server().requestPaths(),
            (QStringList{StampFile, DeletePath, DeletePath, AddPath, StampPath}));
  EXPECT_EQ(c.stampsOnTheirWay(), 0);
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "StampPending", ""), "");
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[13], "xy");
  WAIT_EQ(c.stampsOnTheirWay(), 0);  // nothing of the road is left beside the console
}

// Another guest arrives while a road waits for its check (a recall, a document on the
// reader): he is loaded once the road has ended. The road stores the guest it was made on
// and leaves the other one as he was; then the console shows the other one.
class GuestArrivingDuringARoad : public HallStations {
 protected:
  void SetUp() override {
    HallStations::SetUp();
    typeGuest("Schulz");
    clickSave(console());
    ASSERT_EQ(console().Meldung->text(), "Datensatz am Server angelegt.");
    other_ = console().datarecord[0]->text();
  }
  // `arrives` brings in the guest Schulz as the road waits.
  void roadWithAnotherGuestArriving(const std::function<void()>& arrives) {
    guestWithCardFound();
    cMain& c = console();
    takeCardOffWhileTheCheckIsSlow(2500, arrives);
    EXPECT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    EXPECT_EQ(c.datarecord[0]->text(), Key);
    EXPECT_EQ(recordRequests(), (QStringList{DeletePath, DeletePath, AddPath}));
    const std::vector<guest::GuestFields> stored = serverGuests();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0][0], other_);
    EXPECT_EQ(stored[1][0], Key);
    EXPECT_EQ(stored[1][13], "xy");  // no card
    WAIT_EQ(c.datarecord[0]->text(), other_);
  }
  QString other_;
};

TEST_F(GuestArrivingDuringARoad, ARecall) {
  cMain& c = console();
  c.TimerRestart->start(50);
  const auto stopTicking = qScopeGuard([&c] { c.TimerRestart->stop(); });
  const QString recall = DataFolder::file("ldatrec.ini");
  roadWithAnotherGuestArriving([&] {
    ASSERT_TRUE(platform::writeFileAtomic(recall, ("[DATA]\r\nID=" + other_ + "\r\n").toLatin1()));
  });
  EXPECT_FALSE(platform::pathExists(recall));
}

TEST_F(GuestArrivingDuringARoad, ADocumentOnTheReader) {
  platform::ScriptedDocumentScanner scanner;
  platform::installDocumentScanner(&scanner);
  const auto uninstall = qScopeGuard([] { platform::installDocumentScanner(nullptr); });
  Settings::instance().Gpic->setChecked(false);
  MRZ_Main::instance().Show();
  platform::DocumentSide side;
  side.fields = {
      {platform::docfield::DocumentType, "ID"},          {platform::docfield::IssuingState, "D"},
      {platform::docfield::DocumentNumber, "T22000129"}, {platform::docfield::Surname, "SCHULZ"},
      {platform::docfield::GivenNames, "ANNA"},          {platform::docfield::Nationality, "DEU"},
      {platform::docfield::BirthDate, "19800201"},       {platform::docfield::Sex, "F"},
      {platform::docfield::ExpiryDate, "20310315"}};
  roadWithAnotherGuestArriving([&] { scanner.layOn(side); });
}

// A store without reply on a slow line: each read of the branch file takes longer than the
// settling's window and than the time-out (its bytes keep flowing). The settling still ends
// in as few reads as its windows allow: here the first look shows the store carried out.
TEST_F(HallStations, AStoreWithoutReplyOnASlowLineSettlesInFewReads) {
  fileOfOtherGuests(600 * 1024);
  copyTakenNow();
  testsupport::PacedPeer line;
  ASSERT_TRUE(line.start(server().port()));
  const QString file = branchFileOverSlowLine(line, 24 * 1024);  // 96 KB/s: six seconds a read
  cMain& c = console();
  c.LateWindowMs = 300;
  typeGuest("Langsam");
  server().failNext(AddPath, sim::Failure::holdLate());
  clickSave(c);
  ASSERT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  WAIT_TRUE_WITHIN(c.unsettledRecords() == 0, 60000);
  EXPECT_EQ(line.outcome(file).requests, 1);
  EXPECT_TRUE(line.outcome(file).complete);
  qsizetype ours = 0;
  for (const guest::GuestFields& guest : serverGuests()) ours += guest[1] == "Langsam";
  EXPECT_EQ(ours, 1);
  WAIT_TRUE(c.stampsOnTheirWay() == 0 && !c.settling().settling());
}

// The settling's look at a hall's branch file in which the guest stands under none of his keys
// decodes every line to find him under another: beside the console, which it does not hold.
// Held on the console, the decoding would hold it at once for as long as it takes this
// program here (a sanitized build and a loaded machine take many times longer); the console
// may hold no more than half of that.
TEST_F(HallStations, TheSettlingsLookThroughAWholeBranchFileDoesNotHoldTheConsole) {
  const std::optional<QStringList> lines =
      guest::BranchFileLinesOfBytes(fileOfOtherGuests(7 * 1024 * 1024));
  copyTakenNow();
  ASSERT_TRUE(lines && lines->size() > 10000);
  const QString loginId = start::instance().quendalID;
  const qint64 decodeMs = testsupport::busyMsOf([&] {
    qsizetype decoded = 0;
    for (const QString& line : *lines)
      decoded += guest::RestoreGermanLetters(guest::DecodeRecordLine(line, loginId)).size();
    ASSERT_GT(decoded, 0);
  });
  cMain& c = console();
  typeGuest("Weg");
  server().failNext(AddPath, sim::Failure::refuse());  // no reply, and never carried out
  clickSave(c);
  ASSERT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  testsupport::TickWatch ticks;
  WAIT_EQ(server().requestPaths().count(BranchFile), 1);  // its first look
  // A sanitized build on a loaded machine decodes for many seconds.
  WAIT_TRUE_WITHIN(!c.settling().settling(), 120000);
  EXPECT_LT(ticks.longestBusy(), decodeMs / 2)
      << "longest gap " << ticks.longestGap() << " ms, decoding " << decodeMs << " ms";
  EXPECT_EQ(c.unsettledRecords(), 1);  // the look told nothing yet
}

// Holds request workers until released, at the latest when it goes.
class HeldWorkers {
 public:
  // Holds every worker that is free now, and `more` that take their turn as others end.
  explicit HeldWorkers(int more) {
    QThreadPool& workers = platform::requestWorkers();
    for (int n = workers.maxThreadCount() - workers.activeThreadCount() + more; n > 0; --n)
      workers.start([this] { gate_.wait(); });
  }
  ~HeldWorkers() {
    release();
    platform::requestWorkers().waitForDone();
  }
  HeldWorkers(const HeldWorkers&) = delete;
  HeldWorkers& operator=(const HeldWorkers&) = delete;
  void release() {
    if (!std::exchange(released_, true)) open_.set_value();
  }

 private:
  std::promise<void> open_;
  std::shared_future<void> gate_ = open_.get_future().share();
  bool released_ = false;
};

// The settling's look through the branch file decodes it beside the console, which meanwhile
// may load or unload forms: the decoding reads none. Here every request worker is held while
// the file comes over a slow line, and the one its read leaves is taken next: the decoding
// waits its turn. The forms are all unloaded (as at the end of a run), and only then does the
// decoding run.
TEST_F(HallStations, TheSettlingsLookBesideTheConsoleReadsNoForm) {
  fileOfOtherGuests(300 * 1024);
  copyTakenNow();
  testsupport::PacedPeer line;
  ASSERT_TRUE(line.start(server().port()));
  const QString file = branchFileOverSlowLine(line, 100 * 1024);
  cMain& c = console();
  typeGuest("Weg");
  server().failNext(AddPath, sim::Failure::refuse());
  clickSave(c);
  ASSERT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
  WAIT_EQ(line.outcome(file).requests, 1);  // the look's read is on its way
  HeldWorkers held(1);
  // The decoding's hand-over to the console (the watchers of every kind of result share one
  // meta-object: told apart by their type).
  auto decoding = [&c]() -> QFutureWatcher<guest::SettlingPeers::Rekeyed>* {
    for (QFutureWatcherBase* watcher : c.findChildren<QFutureWatcherBase*>())
      if (auto* ours = dynamic_cast<QFutureWatcher<guest::SettlingPeers::Rekeyed>*>(watcher))
        return ours;
    return nullptr;
  };
  WAIT_TRUE(decoding() != nullptr);
  ASSERT_FALSE(decoding()->future().isFinished());
  forms::unloadAll();
  ASSERT_FALSE(forms::exists<start>());
  held.release();
  ASSERT_TRUE(platform::requestWorkers().waitForDone(60000));
  EXPECT_FALSE(forms::exists<start>());  // no form was looked up, and none made anew
}

// A guest moved from another branch's file into ours, whose two deletes there both fail:
// the old record's delete is owed and settled in its own file; meanwhile the station no
// longer offers the old form.
TEST_F(HallStations, AMoveWhoseOldDeletesFailOwesTheDeleteInTheOldBranchsFile) {
  const sim::Failure failures[] = {sim::Failure::htmlErrorUpper(), sim::Failure::replyWith("ERROR"),
                                   sim::Failure::empty()};
  for (const sim::Failure& failure : failures) {
    server().writeFile(BranchFile, "");
    server().writeFile("DATA/kunde7/data/77777.ini", "");
    console().spielerdata[0].clear();
    cMain& c = console();
    c.flic = "77777";
    storedGuest("01.01.2026 09:00:00;77777;0");
    c.flic = "10002";
    server().failNext(DeletePath, failure);
    server().failNext(DeletePath, failure);
    c.datarecord[1]->setText("Meiers");  // a new key, and a ban with it
    c.datarecord[15]->setText("01.01.2026 09:00:00;77777;2;31.12.2027");
    c.changedata_Click();
    EXPECT_EQ(c.Meldung->text(),
              "Datensatz am Server angelegt." + guest::OldRecordStillStoredNote());
    ASSERT_EQ(serverGuests("10002").size(), 1u);
    EXPECT_EQ(serverGuests("10002").front()[1], "Meiers");
    // The unbanned old form is found no more.
    searchAgain(c, "meier");
    EXPECT_NE(c.datarecord[15]->text(), "01.01.2026 09:00:00;77777;0");
    ASSERT_EQ(c.unsettledRecords(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000));
    EXPECT_TRUE(serverGuests("77777").empty());
    ASSERT_EQ(serverGuests("10002").size(), 1u);
    EXPECT_EQ(serverGuests("10002").front()[15], "01.01.2026 09:00:00;10002;2;31.12.2027");
    EXPECT_EQ(c.spielerdata[0].size(), 1);
    // The banned store's late look finds it and ends before the next case empties the file.
    lateLookEnds(c);
  }
}

// The move's old deletes got no reply and were never carried out: the delete is owed in the
// old branch's file. The settling's first read of that file answers with an empty body. That
// is no proof that the delete was carried out: the delete still goes, and the old record does
// not stand beside the new one.
TEST_F(HallStations, AnEmptyReadOfTheOldBranchsFileEndsNoOwedDelete) {
  const QString OldFile = QStringLiteral("DATA/kunde7/data/77777.ini");
  server().writeFile(OldFile, "");
  cMain& c = console();
  c.flic = "77777";
  storedGuest("01.01.2026 09:00:00;77777;0");
  c.flic = "10002";
  server().failNext(DeletePath, sim::Failure::refuse());
  server().failNext(DeletePath, sim::Failure::refuse());
  c.datarecord[1]->setText("Meiers");  // a new key, and a ban with it
  c.datarecord[15]->setText("01.01.2026 09:00:00;77777;2;31.12.2027");
  c.changedata_Click();
  ASSERT_EQ(c.unsettledRecords(), 1);
  ASSERT_EQ(serverGuests("10002").size(), 1u);
  ASSERT_EQ(serverGuests("77777").size(), 1u);  // the old record, still there
  server().clearRequests();
  server().failNext(OldFile, sim::Failure::empty());
  WAIT_EQ(c.unsettledRecords(), 0);
  EXPECT_EQ(server().requestPaths().count(OldFile), 1);
  EXPECT_EQ(server().requestPaths().count(DeletePath), 1);
  EXPECT_TRUE(serverGuests("77777").empty());
  ASSERT_EQ(serverGuests("10002").size(), 1u);
  EXPECT_EQ(serverGuests("10002").front()[1], "Meiers");
  EXPECT_EQ(c.spielerdata[0].size(), 1);
}

// This station bans the guest; its delete is carried out, but its store gets no reply and
// never arrives. Before its settling looks, another station (on its older list) moves him to
// the customer's other branch, now and then correcting his family name with it (a new key).
// The settling finds him nowhere in his own branch's file: it looks in the others before it
// stores him again, and he ends once, where he was moved, with the ban. Whether other guests
// stand in the old file or none does not change that.
// This station's change of a guest is left to the settling (its delete went without reply and
// was carried out); the branch file, the guest's only line gone, reads empty at every look.
// Meanwhile another station bans him: its store lands after this station's last look. The
// settling stores its own form with no delete before it (one by his identity would take the
// ban away), and the look that sorts the two forms out keeps the ban.
TEST_F(HallStations, AStoreOfAnotherStationAfterTheLastEmptyLookKeepsItsBan) {
  const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2027";
  storedGuest("01.01.2026 09:00:00;10002;0");
  cMain& c = console();
  guest::GuestFields banned = serverGuests().front();
  server().failNext(DeletePath, sim::Failure::timeoutLate());
  c.datarecord[10]->setText("0228123");
  c.changedata_Click();
  ASSERT_EQ(c.unsettledRecords(), 1);
  ASSERT_TRUE(serverGuests().empty());  // the delete carried out
  server().clearRequests();
  server().setFailure(BranchFile, sim::Failure::empty());
  banned[15] = ban;
  anotherStationStores(banned, "15.01.2026%2008:00:00");
  WAIT_TRUE(server().requestPaths().contains(AddPath));
  server().setFailure(BranchFile, sim::Failure::none());
  WAIT_TRUE(c.unsettledRecords() == 0 && !c.settling().settling() && server().inHand() == 0);
  const auto guests = serverGuests();
  ASSERT_EQ(guests.size(), 1u);
  EXPECT_EQ(guests.front()[15], ban);
}

TEST_F(HallStations, AGuestAnotherStationMovedWhileABanWasUnsettledEndsMovedWithTheBan) {
  const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2027";
  const struct {
    bool othersThere, rekeyed;
  } cases[] = {{true, false}, {false, false}, {true, true}};
  for (const auto& k : cases) {
    const bool othersThere = k.othersThere;
    SCOPED_TRACE((othersThere ? "other guests in the old file" : "the old file empty") +
                 std::string(k.rekeyed ? ", a new key" : ""));
    cMain& c = console();
    guestInTheFirstOfTwoFiles();
    guest::GuestFields moved = serverGuests().front();
    moved[15] = "01.01.2026 09:00:00;10003;0";
    if (k.rekeyed) {
      moved[0] = moved[0].left(1) + "XX" + moved[0].mid(3);
      moved[1] = "Meiers";
    }
    server().failNext(AddPath, sim::Failure::refuse());
    c.datarecord[15]->setText(ban);
    c.changedata_Click();
    ASSERT_EQ(c.unsettledRecords(), 1);
    ASSERT_TRUE(serverGuests().empty());
    // The other station's move: nothing of him is left in 10002 (this station's delete took
    // it), he stands in 10003 as its older list showed him.
    QRandomGenerator random(7);
    const guest::WireRecord wire = guest::BuildWireRecord(moved, u"hall7", random);
    ASSERT_TRUE(wire.ok());
    server().writeFile(OtherFile, (wire.text + "\r\n").toLatin1());
    if (othersThere) {
      guest::GuestFields other = moved;
      other[0] = "ZWWr" + moved[0].mid(4);  // another guest's key
      other[1] = "Wagner";
      other[2] = "Zora";
      other[15] = "01.01.2026 08:00:00;10002;0";
      const guest::WireRecord otherWire = guest::BuildWireRecord(other, u"hall7", random);
      server().writeFile(BranchFile, (otherWire.text + "\r\n").toLatin1());
    }
    WAIT_TRUE(c.unsettledRecords() == 0 && !c.settling().settling() && server().inHand() == 0);
    EXPECT_EQ(serverGuests().size(), othersThere ? 1u : 0u);
    for (const guest::GuestFields& g : serverGuests()) EXPECT_EQ(g[1].toStdString(), "Wagner");
    ASSERT_EQ(serverGuests("10003").size(), 1u);
    EXPECT_EQ(serverGuests("10003").front()[15].toStdString(),
              "01.01.2026 09:00:00;10003;2;31.12.2027");
    int listed = 0;
    for (const QString& line : c.spielerdata[0].lines())
      if (!line.contains("---Zora---")) {
        ++listed;
        EXPECT_TRUE(line.endsWith(";10003;2;31.12.2027---")) << line.toStdString();
      }
    EXPECT_EQ(listed, 1);
    ASSERT_NO_FATAL_FAILURE(lateLookEnds());
    server().clearFailures();
  }
}

// A ban stored and confirmed at once, and the guest then moved to the customer's other file by
// another station: the late look finds him nowhere in the old file, hands him to the settling
// after its windows and ends there. The settling finds him moved, with the ban; nothing reads
// the old file for him any more.
TEST_F(HallStations, ALateLookThatHandsTheGuestToTheSettlingEndsThere) {
  const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2027";
  cMain& c = console();
  guestInTheFirstOfTwoFiles();
  c.LateWindowMs = 60000;  // the windows pass as the test moves the clock
  c.datarecord[15]->setText(ban);
  c.changedata_Click();
  ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  WAIT_TRUE(c.stampsOnTheirWay() == 0 && !c.settling().settling());
  ASSERT_EQ(c.hallStation().owedLooks().looks().size(), 1);
  server().clearRequests();

  // The other station's move: out of 10002, into 10003 with the ban.
  guest::GuestFields moved = serverGuests().front();
  moved[15] = "01.01.2026 09:00:00;10003;2;31.12.2027";
  QRandomGenerator random(7);
  const guest::WireRecord wire = guest::BuildWireRecord(moved, u"hall7", random);
  ASSERT_TRUE(wire.ok());
  server().writeFile(BranchFile, "");
  server().writeFile(OtherFile, (wire.text + "\r\n").toLatin1());
  // The look's windows, then the settling's.
  for (int window = 0; window < guest::SettleLooks; ++window)
    ASSERT_NO_FATAL_FAILURE(nextWindow(c));
  ASSERT_EQ(c.unsettledRecords(), 1);
  for (int window = 0; window <= guest::SettleLooks && c.unsettledRecords() > 0; ++window)
    ASSERT_NO_FATAL_FAILURE(nextWindow(c));
  WAIT_TRUE(c.unsettledRecords() == 0 && c.stampsOnTheirWay() == 0);
  EXPECT_TRUE(serverGuests("10002").empty());
  ASSERT_EQ(serverGuests("10003").size(), 1u);
  EXPECT_EQ(serverGuests("10003").front()[15], moved[15]);
  EXPECT_TRUE(recordRequests().isEmpty()) << recordRequests().join(",").toStdString();

  // Handed over, the look is owed no more: the windows after it read nothing.
  EXPECT_TRUE(c.hallStation().owedLooks().looks().isEmpty());
  server().clearRequests();
  for (int window = 0; window < 2; ++window) ASSERT_NO_FATAL_FAILURE(nextWindow(c));
  EXPECT_EQ(server().requestPaths().count(BranchFile), 0)
      << server().requestPaths().join(",").toStdString();
  EXPECT_EQ(c.unsettledRecords(), 0);
}

// A road that moves the guest and a road made on a list that had not yet seen the move, each
// carried out without reply, leave him in two of the customer's files. The settling of either
// ends him once, in the file he was moved out of (stored there after the move's delete), with
// the card and the ban either form carries; the other file keeps nothing of him.
TEST_F(HallStations, AGuestLeftInTwoFilesByAMoveAndAStaleRoadEndsOnceInTheFileHeLeft) {
  const QString card = QStringLiteral("04C0FFEE");
  const QString ban = QStringLiteral("01.01.2026 09:00:00;10002;2;31.12.2027");
  const struct {
    const char* name;
    bool thisStationMoves;
  } cases[] = {{"this station moves him, another stores him in the old file", true},
               {"another station moves him, this one stores him in the old file", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    cMain& c = console();
    guestInTheFirstOfTwoFiles();
    QRandomGenerator random(7);
    guest::GuestFields theirs = serverGuests().front();
    theirs[13] = card;  // the other station's form carries a card
    // This station's road: the store gets no reply and is carried out late.
    server().failNext(AddPath, sim::Failure::timeoutLate());
    if (k.thisStationMoves) {
      c.datarecord[15]->setText("01.01.2026 09:00:00;10003;0");
    } else {
      c.datarecord[15]->setText(ban);
      // The other station's move: out of 10002 before this road, into 10003.
      theirs[15] = "01.01.2026 09:00:00;10003;0";
      const guest::WireRecord moved = guest::BuildWireRecord(theirs, u"hall7", random);
      ASSERT_TRUE(moved.ok());
      server().writeFile(OtherFile, (moved.text + "\r\n").toLatin1());
    }
    c.changedata_Click();
    ASSERT_EQ(c.unsettledRecords(), 1);
    if (k.thisStationMoves) {
      // The other station's road on its older list stores him into 10002 again, after this
      // station's delete there; this station's store into 10003 lands meanwhile.
      ASSERT_EQ(serverGuests("10003").size(), 1u);
      const guest::WireRecord stale = guest::BuildWireRecord(theirs, u"hall7", random);
      ASSERT_TRUE(stale.ok());
      server().writeFile(BranchFile, (stale.text + "\r\n").toLatin1());
    }
    ASSERT_EQ(serverGuests("10002").size() + serverGuests("10003").size(), 2u);
    WAIT_TRUE(c.unsettledRecords() == 0 && !c.settling().settling() && server().inHand() == 0);
    ASSERT_TRUE(serverGuests("10003").empty());
    const auto guests = serverGuests("10002");
    ASSERT_EQ(guests.size(), 1u);
    EXPECT_EQ(guests.front()[13], card);
    if (!k.thisStationMoves) EXPECT_EQ(guests.front()[15], ban);
    server().clearFailures();
  }
}

// The same two roads, each answered at once: neither goes to the settling, and both stamps
// are confirmed. The move's late look, a window after its stamp, finds him standing in the
// file he left as well, and he ends once there, with the ban the other station's road put on.
// A move that meets nothing there ends as it went and reads nothing more; one found nowhere
// (another station's road on it took him, its store still owed) is not put back.
TEST_F(HallStations, AMoveAndAStaleRoadAnsweredAtOnceLeaveTheGuestOnceWithTheBan) {
  const QString ban = QStringLiteral("01.01.2026 09:00:00;10002;2;31.12.2027");
  const QString moved = QStringLiteral("01.01.2026 09:00:00;10003;0");
  enum class Then { StaleBanInTheOldFile, Nothing, TakenAway };
  const struct {
    const char* name;
    Then then;
  } cases[] = {{"another station bans him in the old file", Then::StaleBanInTheOldFile},
               {"the move alone", Then::Nothing},
               {"another station's road takes him away", Then::TakenAway}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    cMain& c = console();
    guestInTheFirstOfTwoFiles();
    c.LateWindowMs = 60000;  // the windows pass as the test moves the clock
    guest::GuestFields theirs = serverGuests().front();
    c.datarecord[15]->setText(moved);
    c.changedata_Click();
    ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
    WAIT_TRUE(c.stampsOnTheirWay() == 0 && !c.settling().settling());
    ASSERT_EQ(c.unsettledRecords(), 0);
    if (k.then == Then::StaleBanInTheOldFile) {
      // Its delete found nothing left of him in 10002; its store went in after the move's.
      theirs[15] = ban;
      anotherStationAdds(theirs, "15.01.2026 08:00:00");
    } else if (k.then == Then::TakenAway) {
      server().writeFile(OtherFile, "");
    }
    for (int window = 0; window <= guest::SettleLooks + 1; ++window)
      ASSERT_NO_FATAL_FAILURE(nextWindow(c));
    WAIT_TRUE(c.unsettledRecords() == 0 && c.stampsOnTheirWay() == 0);
    EXPECT_TRUE(c.hallStation().owedLooks().looks().isEmpty());
    const auto left = serverGuests("10002");
    const auto there = serverGuests("10003");
    switch (k.then) {
      case Then::StaleBanInTheOldFile:
        EXPECT_TRUE(there.empty());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left.front()[15], ban);
        break;
      case Then::Nothing:
        EXPECT_TRUE(left.empty());
        ASSERT_EQ(there.size(), 1u);
        EXPECT_EQ(there.front()[15], moved);
        break;
      case Then::TakenAway:
        EXPECT_TRUE(left.empty());
        EXPECT_TRUE(there.empty());
        break;
    }
    // The look ended: the windows after it read neither file.
    server().clearRequests();
    ASSERT_NO_FATAL_FAILURE(nextWindow(c));
    EXPECT_EQ(server().requestPaths().count(BranchFile), 0);
    EXPECT_EQ(server().requestPaths().count(OtherFile), 0);
  }
}

}  // namespace
