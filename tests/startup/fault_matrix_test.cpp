// Every request to the central server against every way a reply goes wrong: nothing empty,
// an error page in either case, a refused connection, a time-out whose request the server
// carries out late, "OK" with a line break, an error text and a bare number. Whatever comes
// back, no station file is lost or replaced by something that is not such a file, no guest
// is lost on the server or stored there twice, and the staff read the message of the road.
// A subsystem that adds a request adds its road here. Damaged station files at the start
// close it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <iostream>

#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/guest_record.h"
#include "guest/hall_station.h"
#include "guest/record_codec.h"
#include "guest/record_settling.h"
#include "io_module.h"
#include "messages/message_rules.h"
#include "messages/messcenterf.h"
#include "people_counter.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "platform/windows.h"
#include "registration/gastcontrol.h"
#include "startup/branch_settings.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/station_marks.h"
#include "support/central_server_fixture.h"
#include "support/data_root.h"
#include "support/entrance_log.h"
#include "support/message_centre.h"
#include "support/other_guest.h"
#include "support/qt_print.h"
#include "support/running_clock.h"

using iniDateien::GetINISetting;
using iniDateien::SaveINISetting;
using testsupport::putFile;

namespace {

struct Fault {
  const char* name;
  sim::Failure failure;
};

const Fault Faults[] = {
    {"empty", sim::Failure::empty()},
    {"HTML upper case", sim::Failure::htmlErrorUpper()},
    {"HTML lower case", sim::Failure::htmlErrorLower()},
    {"refused", sim::Failure::refuse()},
    {"time-out, carried out late", sim::Failure::timeoutLate()},
    {"OK with line break", sim::Failure::replyWith("OK\r\n")},
    {"error text", sim::Failure::replyWith("ERROR unknown login ID")},
    {"bare number", sim::Failure::replyWith("12345678901")},
};

// The record requests wait TimeoutMs for a reply here (time enough for any reply of the
// loopback server on a busy machine); a late reply comes LateMs after its request, past the
// time-out and after the client's own next requests. The client looks at the branch file
// again WindowMs after a request went without reply.
constexpr int TimeoutMs = 1000;
constexpr int LateMs = 1500;
constexpr int WindowMs = 1000;

// The faults for a request that changes data on the server: those above, and a reply that
// comes after the time-out, once the client has gone on, with the request carried out.
const std::vector<Fault> ChangingFaults = [] {
  std::vector<Fault> faults(std::begin(Faults), std::end(Faults));
  faults.push_back({"late past the time-out", sim::Failure::delay(LateMs)});
  faults.push_back({"carried out three requests later", sim::Failure::timeoutLate(3)});
  return faults;
}();

const QString Folder = QStringLiteral("kunde7");
const QString Branch = QStringLiteral("10002");
const QString StopText = QStringLiteral(
    "Fehler - keine Internetverbindung oder Server nicht erreichbar. Bitte in wenigen Minuten "
    "erneut versuchen. ");
const QString StoredMessage = QStringLiteral("Datensatz am Server angelegt.");
const QString StoreFailed =
    QStringLiteral("Fehler beim speichern. Bitte überprüfen Sie die Internetverbindung.");

// A guest record line of 16 fields.
QByteArray guestLine(const char* first) {
  QByteArray line = first;
  for (int i = 1; i < 16; ++i) line += "---49";
  return line;
}

class FaultMatrix : public testsupport::CentralServerFixture {
 protected:
  // Another station of the hall stamps the branch (each time another text), as a file
  // written anew on the server comes with: the station's copy is then no longer current.
  void anotherStationStamps() {
    ++stamps_;
    server().writeFile(
        QStringLiteral("DATA/kunde7/timestamp/10002.ini"),
        QByteArray("15.01.2026%2007:") + QTime(0, 0).addSecs(stamps_).toString("mm:ss").toLatin1());
  }
  int stamps_ = 0;
  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    platform::setNetworkAdaptersForTest(QStringList{"001B2C0A0FFF"});
    platform::setWindowTitlesForTest(QStringList{});
    sim::Customer c{"hall7",
                    Folder,
                    "Halle Mitte",
                    "Spielhallen Nord GmbH",
                    {"Nord---x---10001", "Mitte---x---10002", "Sued---x---10003"}};
    ASSERT_TRUE(sim::addCustomer(serverDir(), c));
    password_ = guest::WireCodes(*guest::ScrambleText(QStringLiteral("geheim"), 4, true));
  }
  void TearDown() override {
    forms::unloadAll();
    platform::setWindowTitlesForTest(std::nullopt);
    platform::setNetworkAdaptersForTest(std::nullopt);
    platform::installClock(nullptr);
    CentralServerFixture::TearDown();
  }

  // The station as it stands before a start: its INI, a guest file and the branch settings
  // with the panel password; the server with newer guest files and settings.
  void station() {
    putFile(startup::clIni(), QStringLiteral("[start]\r\nServer=127.0.0.1:%1\r\nFL=%2\r\n"
                                             "log=1\r\nID=hall7\r\n")
                                  .arg(server().port())
                                  .arg(Branch)
                                  .toLatin1());
    SaveINISetting(startup::clIni(), "temp", "timestamp" + Branch, "01.01.2026 08:00:00");
    putFile(DataFolder::Data + Branch + ".ini", guestLine("65-66") + "\r\n");
    const QByteArray settings = "[clients]\r\npass=" + password_.toLatin1() + "\r\n";
    putFile(startup::branchSettingsPath(Branch), settings);
    putFile(startup::branchSettingsBackupPath(Branch), settings);
    server().writeFile("update/filial400.ini", "V 4.1.1");
    for (const char* id : {"10001", "10002", "10003"}) {
      server().writeFile(QStringLiteral("DATA/kunde7/data/%1.ini").arg(id), guestLine("67-68"));
      server().writeFile(QStringLiteral("DATA/kunde7/timestamp/%1.ini").arg(id),
                         "10.01.2026%2008:00:00");
    }
    server().writeFile("DATA/kunde7/x" + Branch + ".ini",
                       "[settings],Gpic=0,[clients],pass=" + password_.toLatin1());
  }

  start& runStart() {
    start& s = start::instance();
    s.Load();
    if (s.Timer2->isActive() && s.Timer2->interval() == 2502) s.Timer2_Timer();
    if (forms::exists<cMain>()) cMain::instance().TimerWinBlock->stop();
    return s;
  }

  // The station's files are each the old one or a whole new file of its kind.
  void expectStationFilesWhole(const std::string& what) {
    EXPECT_EQ(GetINISetting(startup::clIni(), "start", "FL", ""), Branch) << what;
    EXPECT_EQ(GetINISetting(startup::clIni(), "start", "ID", ""), "hall7") << what;
    const QByteArray guests =
        platform::readFileBytes(DataFolder::Data + Branch + ".ini").value_or("");
    EXPECT_TRUE(guests == guestLine("65-66") + "\r\n" || guests == guestLine("67-68") + "\r\n")
        << what << ": " << guests.constData();
    for (const QString& file :
         {startup::branchSettingsPath(Branch), startup::branchSettingsBackupPath(Branch)}) {
      const QByteArray bytes = platform::readFileBytes(file).value_or("");
      EXPECT_TRUE(platform::ini::isIniText(bytes)) << what << ": " << bytes.constData();
      EXPECT_EQ(GetINISetting(file, "clients", "pass", ""), password_) << what;
    }
  }

  QString password_;
  testsupport::RunningClock clock_{QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0))};
};

TEST_F(FaultMatrix, StartRoad) {
  // How the start ends when one of its requests meets a fault, in the order of Faults.
  // The update check asks again while nothing arrives (nothing, a cut connection, a
  // time-out) and stops the start on an answer that is no version text. A failed log-in
  // keeps the station at the log-in panel. The downloads leave the station's own copies
  // and the start goes on to the console.
  enum class End { Console, Stops, LogInPanel };
  constexpr End C = End::Console, S = End::Stops, L = End::LogInPanel;
  static_assert(std::size(Faults) == 8);
  const struct {
    const char* path;
    End ends[8];
  } rows[] = {
      {"update/filial400.ini", {C, S, S, C, C, S, S, S}},
      {"DATA/login.cgi", {L, L, L, L, L, L, L, L}},
      {"DATA/kunde7/timestamp/10002.ini", {C, C, C, C, C, C, C, C}},
      {"DATA/kunde7/data/10002.ini", {C, C, C, C, C, C, C, C}},
      {"DATA/kunde7/x10002.ini", {C, C, C, C, C, C, C, C}},
  };
  for (const auto& row : rows) {
    for (std::size_t f = 0; f < std::size(Faults); ++f) {
      const Fault& fault = Faults[f];
      const std::string what = std::string(row.path) + " / " + fault.name;
      station();
      server().clearRequests();
      server().failNext(QLatin1String(row.path), fault.failure);
      start& s = runStart();

      expectStationFilesWhole(what);
      const bool consoleOpen = forms::exists<cMain>() && cMain::instance().isVisible();
      const bool stopShown = s.Meldung->text() == StopText && s.Meldung->isVisibleTo(&s);
      switch (row.ends[f]) {
        case End::Console:
          EXPECT_TRUE(consoleOpen) << what;
          EXPECT_FALSE(stopShown) << what;
          break;
        case End::Stops:
          EXPECT_FALSE(consoleOpen) << what;
          EXPECT_TRUE(stopShown) << what;
          break;
        case End::LogInPanel:
          EXPECT_FALSE(consoleOpen) << what;
          EXPECT_FALSE(stopShown) << what;
          EXPECT_TRUE(s.RX->isVisibleTo(&s)) << what;
          break;
      }
      forms::unloadAll();
      server().clearFailures();
    }
  }
}

// The store, the change and the settings upload, with the guest shown on the console.
class FaultMatrixConsole : public FaultMatrix {
 protected:
  void SetUp() override {
    FaultMatrix::SetUp();
    station();
    start& s = start::instance();
    s.quendalID = "hall7";
    s.quendalverz = Folder;
    s.flics = QStringList{"Nord---10001", "Sued---10003"};
    s.flicstoload = QStringList{"Mitte---10002"};
    cMain::instance().flic = Branch;
    cMain::instance().RecordTimeoutMs = TimeoutMs;
    cMain::instance().LateWindowMs = WindowMs;
    cMain::instance().StampAgainMs = WindowMs;
    GastControl::RequestTimeoutMs = TimeoutMs;
    server().writeFile("DATA/kunde7/data/10002.ini", "");
  }
  void TearDown() override {
    GastControl::RequestTimeoutMs = 60000;
    FaultMatrix::TearDown();
  }

  // What a late request and the settling after it leave: waits until the server is through
  // with every request it got (a reply held back has come) and the client has settled every
  // record request it got no reply to.
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return server().inHand() == 0; }, 30000));
    cMain& c = cMain::instance();
    ASSERT_TRUE(QTest::qWaitFor(
        [&c] { return c.unsettledRecords() == 0 && c.stampsOnTheirWay() == 0; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return server().inHand() == 0; }, 30000));
    server().carryOutLate();
  }

  // The server's lines of a guest, by its record identity.
  QStringList serverLinesOf(const QString& idCode) {
    QStringList of;
    for (const QString& line : serverLines())
      if (guest::LineHasKey(line, idCode)) of << line;
    return of;
  }

  void typeGuest() {
    cMain& c = cMain::instance();
    c.clearfields();
    c.datarecord[1]->setText("Meier");
    c.datarecord[2]->setText("Anna");
    c.datarecord[5]->setText("01.02.1980");
    c.datarecord[6]->setText("Bonn");
  }

  QStringList serverLines() {
    QStringList lines;
    for (const QByteArray& line :
         server().readFile("DATA/kunde7/data/10002.ini").value_or("").split('\n'))
      if (!line.trimmed().isEmpty()) lines << QString::fromLatin1(line.trimmed());
    return lines;
  }
};

// Guests lost and stored twice over a record road's cells, reported at its end.
struct GuestTally {
  const char* road;
  int cells = 0;
  int lost = 0;
  int twice = 0;
  void count(qsizetype lines, bool mayBeMissing = false) {
    ++cells;
    if (lines == 0 && !mayBeMissing) ++lost;
    if (lines > 1) ++twice;
  }
  ~GuestTally() {
    std::cout << road << ": " << cells << " cells, " << lost << " guests lost, " << twice
              << " stored twice" << std::endl;
    EXPECT_GT(cells, 0) << road;
    EXPECT_EQ(lost, 0) << road;
    EXPECT_EQ(twice, 0) << road;
  }
};

TEST_F(FaultMatrixConsole, StoreRoad) {
  // The requests of a store: the record, the stamp, and the read of the branch file that
  // settles a store without reply (reached when the store itself gets none). After the road
  // and the settling, the server holds the guest at most once, the station lists it exactly
  // when the server holds it, and a guest on the server is stamped or its stamp is pending.
  const QString add = QStringLiteral("DATA/addclientF.cgi");
  const QString stamp = QStringLiteral("DATA/timestampF.cgi");
  const QString read = QStringLiteral("DATA/kunde7/data/10002.ini");
  const QString stampFile = QStringLiteral("DATA/kunde7/timestamp/10002.ini");
  GuestTally tally{"store road"};
  for (const QString& path : {add, stamp, read}) {
    for (const Fault& fault : ChangingFaults) {
      const std::string what = path.toStdString() + " / " + fault.name;
      cMain& c = cMain::instance();
      c.spielerdata[0].clear();
      server().writeFile(read, "");
      server().writeFile(stampFile, "01.01.2026%2008:00:00");
      server().clearRequests();
      if (path == read) server().failNext(add, sim::Failure::refuse());
      server().failNext(path, fault.failure);
      typeGuest();
      c.SaveDatensatz_Click();
      const QString key = c.datarecord[0]->text();
      const QString idCode = c.IDCode;
      const bool storedAtOnce = c.Meldung->text() == StoredMessage;
      settle();

      const QStringList lines = serverLinesOf(idCode);
      tally.count(lines.size(), true);  // a store that failed leaves none
      ASSERT_LE(lines.size(), 1) << what;
      // The station knows what the server holds.
      EXPECT_EQ(c.spielerdata[0].positionsOfKey(key).size(), size_t(lines.size())) << what;
      if (lines.isEmpty()) {
        EXPECT_FALSE(storedAtOnce) << what;
        EXPECT_TRUE(c.Meldung->text().startsWith(StoreFailed)) << what;
      } else {
        EXPECT_EQ(c.Meldung->text(), StoredMessage) << what;
        const bool stamped = server().readFile(stampFile) != "01.01.2026%2008:00:00";
        const bool pending =
            GetINISetting(startup::StationMarksFile(), "temp", "StampPending", "") == Branch;
        EXPECT_TRUE(stamped || pending) << what;
        // A stamp without reply or refused is kept, and goes again beside the console until
        // the server confirms it.
        if (path == stamp)
          EXPECT_TRUE(QTest::qWaitFor(
              [&] {
                return server().readFile(stampFile) != "01.01.2026%2008:00:00" &&
                       GetINISetting(startup::StationMarksFile(), "temp", "StampPending", "")
                           .isEmpty();
              },
              30000))
              << what;
      }
      SaveINISetting(startup::StationMarksFile(), "temp", "StampPending", "");
      server().clearFailures();
    }
  }
}

TEST_F(FaultMatrixConsole, LateLookRoad) {
  // The read of the branch file a window after a store's stamp, where another station's late
  // delete took the store meanwhile and where nothing did. A read that tells nothing, or finds
  // him nowhere, is read again a window later, as often as a store without reply waits, and
  // then hands him to the settling, which reads the file itself. The guest, stored with a ban,
  // stands once at the end, the station lists him, and nothing stays owed.
  const QString read = QStringLiteral("DATA/kunde7/data/10002.ini");
  const QByteArray other = testsupport::OtherStationsGuestLine() + "\r\n";
  GuestTally tally{"late look"};
  for (const bool taken : {true, false}) {
    for (const Fault& fault : Faults) {
      const std::string what = std::string(taken ? "taken away / " : "standing / ") + fault.name;
      cMain& c = cMain::instance();
      c.spielerdata[0].clear();
      server().writeFile(read, "");
      server().writeFile(QStringLiteral("DATA/kunde7/timestamp/10002.ini"),
                         "01.01.2026%2008:00:00");
      server().clearRequests();
      typeGuest();
      c.datarecord[15]->setText("01.01.2026 09:00:00;10002;2;31.12.2027");
      c.SaveDatensatz_Click();
      ASSERT_EQ(c.Meldung->text(), StoredMessage) << what;
      const QString key = c.datarecord[0]->text();
      const QString idCode = c.IDCode;
      ASSERT_EQ(serverLinesOf(idCode).size(), 1) << what;
      ASSERT_EQ(c.spielerdata[0].lines().filter(";10002;2;31.12.2027").size(), 1) << what;
      // Before the window has passed (no event has run since the stamp): another station's
      // guest beside him, or in his place.
      server().writeFile(read, other + (taken ? "" : server().readFile(read).value_or("")));
      server().failNext(read, fault.failure);
      guest::HallStation& station = c.hallStation();
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            return station.owedLooks().looks().isEmpty() && station.lateLooksOnTheirWay() == 0 &&
                   c.unsettledRecords() == 0 && !c.settling().settling();
          },
          60000))
          << what;
      settle();
      const QStringList lines = serverLinesOf(idCode);
      tally.count(lines.size());
      EXPECT_EQ(lines.size(), 1) << what;
      EXPECT_EQ(c.spielerdata[0].positionsOfKey(key).size(), 1u) << what;
      server().clearFailures();
    }
  }
}

TEST_F(FaultMatrixConsole, ChangeRoad) {
  // A change: delete, delete again, store, stamp; a refused store puts the previous record
  // back. Each of these requests meets each fault, and every store of the change at once
  // ("all stores"). After the road and the settling the server holds the guest exactly
  // once, in the old or the new form, with its ban; the station lists that very form and
  // says which it is.
  const QString del = QStringLiteral("DATA/delclientF.cgi");
  const QString add = QStringLiteral("DATA/addclientF.cgi");
  const QString stamp = QStringLiteral("DATA/timestampF.cgi");
  const QString status = QStringLiteral("01.01.2026 09:00:00;10002;2");
  // Before its first request the change asks the branch's change stamp, and, as another
  // station's stamp moved it, reads the branch file.
  const QString stampAsked = QStringLiteral("DATA/kunde7/timestamp/10002.ini");
  const QString fileAsked = QStringLiteral("DATA/kunde7/data/10002.ini");
  const struct {
    const char* name;
    QString path;
    int passing;        // requests of the path that pass first
    bool storeRefused;  // the new record is refused first (the road of the restore)
    bool standing;      // the fault stays for the whole road
  } requests[] = {
      {"stamp asked", stampAsked, 0, false, false},
      {"branch file asked", fileAsked, 0, false, false},
      {"first delete", del, 0, false, false},
      {"second delete", del, 1, false, false},
      {"store", add, 0, false, false},
      {"restore", add, 0, true, false},
      {"stamp", stamp, 0, false, false},
      {"all stores", add, 0, false, true},
  };
  GuestTally tally{"change road"};
  for (const auto& request : requests) {
    for (const Fault& fault : ChangingFaults) {
      if (request.standing && fault.failure.kind == sim::Failure::Kind::TimeoutLate) continue;
      const std::string what = std::string(request.name) + " / " + fault.name;
      cMain& c = cMain::instance();
      c.spielerdata[0].clear();
      server().writeFile("DATA/kunde7/data/10002.ini", "");
      anotherStationStamps();
      typeGuest();
      c.datarecord[15]->setText(status);
      c.SaveDatensatz_Click();
      ASSERT_EQ(c.Meldung->text(), StoredMessage) << what;
      const QString key = c.datarecord[0]->text();
      const QString idCode = c.IDCode;
      anotherStationStamps();
      server().clearRequests();
      for (int i = 0; i < request.passing; ++i)
        server().failNext(request.path, sim::Failure::none());
      if (request.storeRefused) server().failNext(add, sim::Failure::replyWith("ERROR full"));
      if (request.standing)
        server().setFailure(request.path, fault.failure);
      else
        server().failNext(request.path, fault.failure);
      c.datarecord[13]->setText("04A1B2C3");
      c.changedata_Click();
      server().clearFailures();
      settle();

      const QStringList lines = serverLinesOf(idCode);
      tally.count(lines.size());
      ASSERT_EQ(lines.size(), 1) << what << ": " << c.Meldung->text().toStdString();
      const guest::GuestFields stored = guest::DecodeRecordFields(lines.front(), u"hall7").fields;
      EXPECT_EQ(stored[15], status) << what;  // the ban stays
      const bool newForm = stored[13] == QLatin1String("04A1B2C3");
      EXPECT_TRUE(newForm || stored[13] == QLatin1String("xy")) << what;
      const std::vector<qsizetype> listed = c.spielerdata[0].positionsOfKey(key);
      ASSERT_EQ(listed.size(), 1u) << what;
      EXPECT_EQ(c.spielerdata[0].at(listed.front()),
                guest::RestoreGermanLetters(guest::DecodeRecordLine(lines.front(), u"hall7")))
          << what;
      EXPECT_EQ(c.Meldung->text() == StoredMessage, newForm)
          << what << ": " << c.Meldung->text().toStdString();
      SaveINISetting(startup::StationMarksFile(), "temp", "StampPending", "");
    }
  }
}

TEST_F(FaultMatrixConsole, DocumentCheckRoad) {
  // The document-check form's save: delete, stamp, create, stamp, and the reads of the
  // branch file that settle a delete or a create without reply (reached when that request
  // itself gets none). Whatever one of them meets, the guest is on the server once at the
  // end, with the ban kept: the new record when the form closed, otherwise the previous one
  // with the form open and the road's message.
  const QString del = QStringLiteral("DATA/delclientF.cgi");
  const QString add = QStringLiteral("DATA/addclientF.cgi");
  const QString stamp = QStringLiteral("DATA/timestampF.cgi");
  const QString read = QStringLiteral("DATA/kunde7/data/10002.ini");
  const QString status = QStringLiteral("01.01.2026 09:00:00;10002;2");
  const QString deleteFailed = QStringLiteral("Fehler beim löschen ! Internetverbindung ?");
  // The save asks the branch's change stamp first, and reads the file, as another station's
  // stamp moved it: that read passes where a later one is meant.
  const QString stampAsked = QStringLiteral("DATA/kunde7/timestamp/10002.ini");
  const struct {
    QString path;
    QString refusedBefore;
    bool askPasses;
  } roads[] = {{stampAsked, {}, false}, {read, {}, false}, {del, {}, false}, {add, {}, false},
               {stamp, {}, false},      {read, del, true}, {read, add, true}};
  Settings::instance().DC->setChecked(true);
  GuestTally tally{"document check road"};
  for (const auto& [path, refusedBefore, askPasses] : roads) {
    for (const Fault& fault : ChangingFaults) {
      const std::string what = path.toStdString() + (refusedBefore.isEmpty() ? "" : " after ") +
                               refusedBefore.toStdString() + " / " + fault.name;
      cMain& c = cMain::instance();
      c.spielerdata[0].clear();
      server().writeFile(read, "");
      anotherStationStamps();
      typeGuest();
      c.datarecord[15]->setText(status);
      c.SaveDatensatz_Click();
      ASSERT_EQ(c.Meldung->text(), StoredMessage) << what;
      const QString key = c.datarecord[0]->text();
      anotherStationStamps();
      c.clearfields();
      c.suchfeld->setText(key);
      c.suchen_Click();
      ASSERT_TRUE(forms::exists<GastControl>()) << what;
      GastControl& form = GastControl::instance();
      for (const auto& [i, text] :
           {std::pair{7, "53111"}, {8, "Bonn"}, {9, "Markt"}, {10, "0228123"}, {11, "5"}})
        form.datarecord[i]->setText(text);
      form.Dokument->setCurrentIndex(1);

      server().clearRequests();
      if (!refusedBefore.isEmpty()) server().failNext(refusedBefore, sim::Failure::refuse());
      if (askPasses) server().failNext(read, sim::Failure::none());
      server().failNext(path, fault.failure);
      form.SaveDatensatz_Click();
      // A request without reply is settled from the branch file.
      const bool formOpen = forms::exists<GastControl>();
      const QString message = formOpen ? form.Meldung->text() : QString();
      settle();

      const QStringList lines = serverLines();
      tally.count(lines.size());
      ASSERT_EQ(lines.size(), 1) << what;
      const guest::GuestFields stored = guest::DecodeRecordFields(lines.front(), u"hall7").fields;
      EXPECT_EQ(stored[15], status) << what;
      // The station lists the form the server holds.
      ASSERT_EQ(c.spielerdata[0].size(), 1) << what;
      EXPECT_EQ(c.spielerdata[0].at(0),
                guest::RestoreGermanLetters(guest::DecodeRecordLine(lines.front(), u"hall7")))
          << what;
      if (!formOpen) {
        EXPECT_EQ(stored[12], "Personalausweis") << what;
        EXPECT_EQ(c.datarecord[0]->text(), key) << what;  // searched again
      } else if (message.endsWith(guest::UnsettledNote())) {
        // Settled later: the previous record or the new one, whichever the server holds.
        EXPECT_TRUE(message == deleteFailed + guest::UnsettledNote() ||
                    message == StoreFailed + guest::UnsettledNote())
            << what << ": " << message.toStdString();
        EXPECT_TRUE(stored[12] == "xy" || stored[12] == "Personalausweis") << what;
        forms::Unload<GastControl>();
      } else {
        // The ask unanswered: nothing was sent.
        EXPECT_TRUE(message == deleteFailed || message == StoreFailed ||
                    message == StoreFailed + guest::PreviousRecordRestoredNote())
            << what << ": " << message.toStdString();
        EXPECT_EQ(stored[12], "xy") << what;  // the previous record
        forms::Unload<GastControl>();
      }
      SaveINISetting(startup::StationMarksFile(), "temp", "StampPending", "");
      server().clearFailures();
    }
  }
}

TEST_F(FaultMatrixConsole, SettingsUploadRoad) {
  // A save whose upload meets the fault, and a second save with another camera address
  // right after it, which the server takes. Only the exact "OK" counts for the first: the
  // staff read the failure and the save stays pending. Whatever the first upload did, and
  // however late, the server ends with the second save's values, and nothing stays pending.
  cMain& c = cMain::instance();
  c.Load();
  c.TimerWinBlock->stop();
  const QByteArray before = platform::readFileBytes(startup::branchSettingsPath(Branch)).value();
  const QString serverCopy = "DATA/kunde7/x" + Branch + ".ini";
  for (const Fault& fault : ChangingFaults) {
    const std::string what = fault.name;
    putFile(startup::branchSettingsPath(Branch), before);
    Settings::instance().SKIP->setText("127.0.0.21");
    server().failNext("DATA/addfilialini.cgi", fault.failure);
    EXPECT_FALSE(c.overwsave_Click()) << what;
    EXPECT_EQ(platform::MsgBoxScript::last().text, startup::SaveText::UploadFailed) << what;
    EXPECT_EQ(GetINISetting(startup::clIni(), "temp", "SettingsPending", ""), "1") << what;
    EXPECT_EQ(GetINISetting(startup::branchSettingsPath(Branch), "clients", "pass", ""), password_)
        << what;

    Settings::instance().SKIP->setText("127.0.0.22");
    EXPECT_TRUE(c.overwsave_Click()) << what;
    // The uploads again settle the save; the server is through with every upload it got.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
          return GetINISetting(startup::clIni(), "temp", "SettingsPending", "") == "0" &&
                 server().inHand() == 0;
        },
        30000))
        << what;
    server().carryOutLate();
    const QByteArray held = server().readFile(serverCopy).value_or("");
    EXPECT_TRUE(held.contains("SKIP=127.0.0.22")) << what << ": " << held.constData();
    EXPECT_FALSE(held.contains("SKIP=127.0.0.21")) << what;
    server().clearFailures();
  }
}

TEST_F(FaultMatrixConsole, ASilentServerGetsTheSettingsAgainInTheBackgroundAFewTimes) {
  // Every upload is held past the time-out and never answered in time. The save tells the
  // failure; the station sends the saved values again by itself, while the console goes on
  // handling its events, and gives up after a few re-sends: the values stay pending for the
  // next start, and no re-send is due any more.
  cMain& c = cMain::instance();
  c.Load();
  c.TimerWinBlock->stop();
  // Time enough for the console's events while the station still waits for a reply.
  c.RecordTimeoutMs = 3 * TimeoutMs;
  server().setFailure("DATA/addfilialini.cgi", sim::Failure::delay(5 * TimeoutMs));
  const auto uploads = [this] {
    return server().requestPaths().count(QStringLiteral("DATA/addfilialini.cgi"));
  };
  Settings::instance().SKIP->setText("127.0.0.23");
  EXPECT_FALSE(c.overwsave_Click());
  EXPECT_EQ(uploads(), 1);
  for (int again = 1; again <= guest::SettleLooks; ++again) {
    SCOPED_TRACE(again);
    ASSERT_TRUE(c.uploadAgainDue());
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads() == 1 + again; }, 60000));
    // The re-send is in the server's hands, and the station still waits for its reply (no
    // next one is due yet): the console runs its events meanwhile.
    bool handled = false;
    QTimer::singleShot(0, &c, [&handled] { handled = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled; }, 10000));
    EXPECT_GE(server().inHand(), 1);
    EXPECT_FALSE(c.uploadAgainDue());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.uploadAgainDue() || again == guest::SettleLooks; }, 60000));
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return server().inHand() == 0; }, 60000));
  EXPECT_FALSE(c.uploadAgainDue());
  EXPECT_EQ(uploads(), 1 + guest::SettleLooks);
  EXPECT_EQ(GetINISetting(startup::clIni(), "temp", "SettingsPending", ""), "1");
  server().clearFailures();
}

TEST_F(FaultMatrixConsole, EntranceLogRoad) {
  // Whatever the server answers to the log request, and however late, the admission stands
  // at once and the station keeps its own line. A request without any reply is looked up in
  // the server's log after the late window and sent again when the line is not there; any
  // reply but "OK" tells the line was not taken, and it goes again after the window. So the
  // server's copy holds every line, each once, in the order of the admissions.
  cMain& c = cMain::instance();
  c.Inputhelper->setText(QStringLiteral("I"));
  const QString writeLog = QStringLiteral("DATA/kunde7/writelog.cgi");
  const QString logFile = QStringLiteral("DATA/kunde7/log/2026_1_10002.ini");
  QStringList carried;
  int admissions = 0;
  const auto admit = [&](const std::string& what) {
    clock_.advance(1000);  // each line its own second: two lines of one second are one
    typeGuest();
    c.datarecord[15]->setText(QStringLiteral("01.01.2026 09:00:00;10002;0"));
    c.last->clear();
    c.CheckIt_Click();
    EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0x00, 0xC0, 0x00)) << what;
    const QStringList local = platform::readTextFile(QString(DataFolder::Log) + "2026_1_10002.ini")
                                  .value_or("")
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(local.size(), ++admissions) << what;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return c.entranceLogsWaiting() == 0 && server().inHand() == 0; }, 30000))
        << what;
    return local.last();
  };
  const auto serverLog = [&] {
    return QString::fromLatin1(server().readFile(logFile).value_or(""))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  };
  for (const Fault& fault : ChangingFaults) {
    const std::string what = fault.name;
    server().failNext(writeLog, fault.failure);
    carried << admit(what);
    EXPECT_EQ(serverLog().join('\n').toStdString(), carried.join('\n').toStdString()) << what;
    server().clearFailures();
  }
  // The look into the server's log after a request without reply, against every fault:
  // whether the line was carried out late or never, it ends on the server once.
  for (const bool late : {true, false}) {
    for (const Fault& fault : ChangingFaults) {
      const std::string what = std::string(late ? "carried out late" : "never carried out") +
                               " / log read / " + fault.name;
      server().failNext(writeLog, late ? sim::Failure::timeoutLate() : sim::Failure::refuse());
      server().failNext(logFile, fault.failure);
      carried << admit(what);
      EXPECT_EQ(serverLog().join('\n').toStdString(), carried.join('\n').toStdString()) << what;
      EXPECT_TRUE(server().requestPaths().contains(logFile)) << what;
      server().clearFailures();
    }
  }
}

TEST_F(FaultMatrixConsole, MessageCentreRoad) {
  // The message centre's requests: the list, the fetch of the newest message, the mark-read
  // and the post to the head office. Whatever one of them meets, no message is lost: none
  // can be marked read whose text did not arrive, the list and the console button show what
  // the server holds after a mark-read, and a post counts as sent only on "OK", its text
  // kept in the window for sending again.
  const QString older = QStringLiteral("2026_1_14_8:0_10002_0_");
  const QString newer = QStringLiteral("2026_1_15_9:30_10002_0_");
  const QString list = QStringLiteral("DATA/readmess.cgi");
  const QString fetch = "DATA/kunde7/mess/" + newer + ".ini";
  const QString mark = QStringLiteral("DATA/delmess.cgi");
  const QString post = QStringLiteral("DATA/addmess.cgi");
  const auto unread = [&] {
    return int(QDir(serverDir() + "/DATA/kunde7/mess")
                   .entryList({QStringLiteral("*_10002_0_.ini")}, QDir::Files)
                   .size());
  };
  cMain& c = cMain::instance();
  c.HalleName->setText(QStringLiteral("Halle Mitte"));
  for (const QString& path : {list, fetch, mark, post}) {
    for (const Fault& fault : Faults) {
      const std::string what = path.toStdString() + " / " + fault.name;
      server().clearFailures();
      forms::Unload<MessCenterF>();
      c.MessCenter->setText(QStringLiteral("Message Center"));
      server().writeFile("DATA/kunde7/mess/" + older + ".ini", "Alt");
      server().writeFile(fetch, "Neu_Zeile");
      if (path == list || path == fetch) server().failNext(path, fault.failure);
      MessCenterF& m = MessCenterF::instance();
      m.Show();
      ASSERT_TRUE(testsupport::messagesSettled()) << what;

      if (path == list) {
        // No list: closed and polling; both messages wait on the server.
        EXPECT_FALSE(m.isVisible()) << what;
        EXPECT_TRUE(m.Timer1->isActive()) << what;
        EXPECT_EQ(c.MessCenter->text(), messages::ButtonCaption(0)) << what;
        EXPECT_EQ(unread(), 2) << what;
        continue;
      }
      ASSERT_TRUE(m.isVisible()) << what;
      ASSERT_EQ(m.List2->currentItem()->text(), newer) << what;
      if (path == fetch) {
        const auto kind = fault.failure.kind;
        // No reply, an error page or nothing at all: no text to read, nothing to mark.
        const bool noText =
            kind == sim::Failure::Kind::Empty || kind == sim::Failure::Kind::Refuse ||
            kind == sim::Failure::Kind::TimeoutLate || kind == sim::Failure::Kind::HtmlErrorUpper ||
            kind == sim::Failure::Kind::HtmlErrorLower;
        EXPECT_EQ(m.messread->isHidden(), noText) << what;
        EXPECT_FALSE(m.Text1Text().contains(u'<')) << what;
        EXPECT_EQ(unread(), 2) << what;
      } else if (path == mark) {
        server().failNext(mark, fault.failure);
        m.messread_Click();
        ASSERT_TRUE(testsupport::messagesSettled()) << what;
        // Carried out only when the server did it late, before the list read after it.
        const int left = unread();
        EXPECT_EQ(left, fault.failure.kind == sim::Failure::Kind::TimeoutLate ? 1 : 2) << what;
        EXPECT_EQ(m.List2->count(), left) << what;
        EXPECT_EQ(c.MessCenter->text(), messages::ButtonCaption(left)) << what;
      } else {
        m.Command2_Click();
        m.setText1Text(QStringLiteral("Können Sie zurückrufen?"));
        server().failNext(post, fault.failure);
        m.sendmess_Click();
        ASSERT_TRUE(testsupport::messagesSettled()) << what;
        EXPECT_EQ(m.Licname->text(), QStringLiteral("Fehler beim versenden !!!")) << what;
        EXPECT_EQ(m.Text1Text(),
                  QStringLiteral("von Filiale: Halle Mitte\r\nKönnen Sie zurückrufen?"))
            << what;
        const QString file = QStringLiteral("DATA/kunde7/mess/2026_1_15_10:0_MAIN_0_.ini");
        // Carried out late, the message stands on the server whole, its "?" included.
        if (fault.failure.kind == sim::Failure::Kind::TimeoutLate) {
          const QString stored = QString::fromLatin1(server().readFile(file).value_or(""));
          EXPECT_EQ(messages::ShownText(stored),
                    QStringLiteral("von Filiale: Halle Mitte\r\nKoennen Sie zurueckrufen?"))
              << what;
        }
        // Pressed again, the message reaches the server, and only once; the window says
        // whether it was there already.
        m.sendmess_Click();
        ASSERT_TRUE(testsupport::messagesSettled()) << what;
        EXPECT_EQ(m.Licname->text(), fault.failure.kind == sim::Failure::Kind::TimeoutLate
                                         ? QStringLiteral("Nachricht war schon angekommen.")
                                         : QStringLiteral("Nachricht wurde versendet."))
            << what;
        EXPECT_EQ(server().readFile(file).value_or("").count("Koennen%20Sie%20zurueckrufen%3F"), 1)
            << what;
        QFile::remove(serverDir() + "/" + file);
      }
    }
  }
}

TEST_F(FaultMatrixConsole, MessageCentreLookAfterAPostWithoutReply) {
  // A post without any reply, stored by the server or not; pressed again, the station looks
  // at the list and at the message's file before it sends the message again, and one of
  // them meets the fault. A look that brings no list or no message text proves nothing:
  // nothing is sent and the window says so; whatever comes, the message stands on the
  // server once in the end.
  const QString list = QStringLiteral("DATA/readmess.cgi");
  const QString post = QStringLiteral("DATA/addmess.cgi");
  const QString file = QStringLiteral("DATA/kunde7/mess/2026_1_15_10:0_MAIN_0_.ini");
  const QString sent = QStringLiteral("Nachricht wurde versendet.");
  const QString found = QStringLiteral("Nachricht war schon angekommen.");
  const QString notKnown = QStringLiteral("Ankunft unklar - nicht doppelt gesendet !!!");
  cMain::instance().HalleName->setText(QStringLiteral("Halle Mitte"));
  for (const bool stored : {true, false}) {
    for (const QString& path : {list, file}) {
      for (const Fault& fault : Faults) {
        const std::string what = std::string(stored ? "stored" : "not stored") + " / " +
                                 path.toStdString() + " / " + fault.name;
        server().clearFailures();
        server().clearRequests();
        QFile::remove(serverDir() + "/" + file);
        forms::Unload<MessCenterF>();
        MessCenterF& m = MessCenterF::instance();
        m.Show();
        ASSERT_TRUE(testsupport::messagesSettled()) << what;
        m.Command2_Click();
        m.setText1Text(QStringLiteral("Können Sie zurückrufen?"));
        server().failNext(post, stored ? sim::Failure::timeoutLate() : sim::Failure::refuse());
        m.sendmess_Click();
        ASSERT_TRUE(testsupport::messagesSettled()) << what;
        ASSERT_EQ(m.Licname->text(), QStringLiteral("Fehler beim versenden !!!")) << what;

        server().failNext(path, fault.failure);
        m.sendmess_Click();
        ASSERT_TRUE(testsupport::messagesSettled()) << what;
        const auto kind = fault.failure.kind;
        const bool text = kind == sim::Failure::Kind::Reply;
        const bool nothing = kind == sim::Failure::Kind::Empty;
        // No list, or no message text: an empty list is a list, a text of a file is a text.
        const bool unknown = !(path == list ? nothing : text);
        EXPECT_EQ(m.Licname->text(), unknown ? notKnown : stored ? found : sent) << what;
        if (unknown) {
          EXPECT_EQ(server().readFile(file).has_value(), stored) << what;
          m.sendmess_Click();
          ASSERT_TRUE(testsupport::messagesSettled()) << what;
          EXPECT_EQ(m.Licname->text(), stored ? found : sent) << what;
        }
        EXPECT_EQ(server().readFile(file).value_or("").count("Koennen%20Sie%20zurueckrufen%3F"), 1)
            << what;
        EXPECT_EQ(int(server().requestPaths().count(post)), stored ? 1 : 2) << what;
      }
    }
  }
}

TEST_F(FaultMatrixConsole, PeopleCounterRoad) {
  // Every request to the hall's people counter against each way its reply goes wrong. No
  // fault is reported or leaves the operation: nothing empty means the counter is away
  // (signs kept, asked again after 20 s); any other text is read as far as it goes, and its
  // numbers decide open or full. The stop sign shows exactly when the next check is held
  // back. A fault on "IN" or "OUT" leaves the admission or the correction standing, and the
  // fresh "INMAX" after it shows the counter's own count.
  using Answer = sim::PeopleCounter::Answer;
  enum class Shown { Away, Open, Full };
  struct CounterFault {
    const char* name;
    Answer answer;
    Shown inmax;  // the panel after this reply to "INMAX" (80 shown as maximum before)
  };
  const CounterFault faults[] = {
      {"empty", Answer::empty(), Shown::Away},
      {"silence", Answer::silence(), Shown::Away},
      {"error page", Answer::errorPage(), Shown::Open},
      {"OK with line break", Answer::reply("OK\r\n"), Shown::Open},
      {"error text", Answer::reply("ERROR - counter busy"), Shown::Full},
      {"bare number", Answer::reply("12345678901"), Shown::Full},
  };
  const QString maximumText =
      QStringLiteral("Maximale Personenanzahl erreicht. Keine weitere Abfrage möglich.");

  sim::PeopleCounter counter(80, 23);
  ASSERT_TRUE(counter.startOnFreeAddress(100, 199)) << "no loopback address free at :8000";
  cMain& c = cMain::instance();
  Settings& s = Settings::instance();
  s.PCountAktiv->setChecked(true);
  s.PCountIP->setText(counter.address());
  s.PCountQNoIP[0]->setChecked(true);
  s.abj->setCurrentIndex(0);
  c.picPCount->show();
  c.Inputhelper->setText(QStringLiteral("I"));
  const auto admit = [&] {
    typeGuest();
    c.datarecord[15]->setText(QStringLiteral("01.01.2026 09:00:00;10002;0"));
    c.last->clear();
    c.CheckIt_Click();
  };

  for (const char* path : {"/INMAX", "/IN", "/OUT"}) {
    for (const CounterFault& fault : faults) {
      const std::string what = std::string(path) + " / " + fault.name;
      counter.setDefault(Answer::counter());
      counter.setPresent(23);
      c.PCountCAP(5);
      ASSERT_EQ(c.txtCap->text(), "23") << what;
      ASSERT_TRUE(c.picSTOP->isHidden()) << what;
      platform::MsgBoxScript::clear();
      counter.clearRequests();
      counter.script(fault.answer);

      if (QLatin1String(path) == QLatin1String("/INMAX")) {
        c.TimerPCount_Timer();
        EXPECT_EQ(counter.requests(), QStringList{"/INMAX"}) << what;
        const bool away = fault.inmax == Shown::Away;
        EXPECT_EQ(c.txtPCount->text() == "Server nicht erreichbar!", away) << what;
        EXPECT_EQ(c.TimerPCount->interval(), away ? 20000 : 5000) << what;
        EXPECT_EQ(c.picSTOP->isHidden(), fault.inmax != Shown::Full) << what;
      } else if (QLatin1String(path) == QLatin1String("/IN")) {
        admit();
        EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0x00, 0xC0, 0x00)) << what;
        EXPECT_EQ(counter.requests(), QStringList({"/IN", "/INMAX"})) << what;
      } else {
        c.picGO_DblClick();
        c.PCountPM[1]->click();
        EXPECT_EQ(counter.requests(), QStringList({"/OUT", "/INMAX"})) << what;
        for (const QPushButton* b : c.PCountPM) EXPECT_TRUE(b->isHidden()) << what;
      }
      if (QLatin1String(path) != QLatin1String("/INMAX")) {
        EXPECT_EQ(c.txtCap->text(), QString::number(counter.present())) << what;
        EXPECT_EQ(c.txtMAX->text(), "80") << what;
        EXPECT_EQ(c.TimerPCount->interval(), 5000) << what;
      }
      EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty()) << what;

      const bool stopShown = !c.picSTOP->isHidden();
      counter.clearRequests();
      admit();
      EXPECT_EQ(c.Meldung->text() == maximumText, stopShown) << what;
      EXPECT_EQ(counter.requests().isEmpty(), stopShown) << what;
    }
  }
}

// The console's IO and relay modules at 127.0.0.<last octet>, all on one port.
void addressModules(cMain& c, int port) {
  c.RIP0->setText("127");
  c.RIP1->setText("0");
  c.RIP->setText("0");
  c.RP->setText(QString::number(port));
}

const QString RelayOn = QStringLiteral("/outputaccess0?PW=&State=ON&");
const QString RelayOff = QStringLiteral("/outputaccess0?PW=&State=OFF&");

// The ways a relay module's reply to a switch goes wrong: whether it counts as an answer
// (a success status, whatever its body), whether the request reached the module, and
// whether it is an empty answer (a switch-on answered so switched nothing).
struct RelayFault {
  const char* name;
  std::function<void(sim::IoModule&)> apply;
  bool answered;
  bool sent;
  bool empty = false;
  // A switch-on with this reply switched, and needs its release.
  bool switchedOn() const { return answered && !empty; }
  bool released() const { return sent && !empty; }
};
const RelayFault RelayFaults[] = {
    {"empty", [](sim::IoModule& m) { m.scriptReply(200, ""); }, true, true, true},
    {"success, a page of HTML",
     [](sim::IoModule& m) { m.scriptReply(200, "<HTML><BODY>Relais 1: EIN</BODY></HTML>"); }, true,
     true},
    {"error page", [](sim::IoModule& m) { m.script(sim::IoModule::Answer::ErrorPage); }, false,
     true},
    {"error status, plain body", [](sim::IoModule& m) { m.scriptReply(500, "OK"); }, false, true},
    {"cut", [](sim::IoModule& m) { m.script(sim::IoModule::Answer::Silence); }, false, true},
    {"time-out, switched late",
     [](sim::IoModule& m) {
       m.setLateMs(3000);
       m.script(sim::IoModule::Answer::Late);
     },
     false, true},
    {"refused", [](sim::IoModule& m) { m.stop(); }, false, false},
};

// Door 4's relay module on loopback as the console addresses it, hold 0.2 s, a switch
// waited for 2 s.
bool startDoor4(sim::IoModule& relay, cMain& c) {
  if (!relay.start(84)) return false;
  addressModules(c, relay.port());
  c.GIP[4]->setText("84");
  c.R1sec->setText("0.2");
  c.RelayTimeoutMs = 2000;
  return true;
}

// The stations whose door switch-off the console still owes, as it keeps them for the next
// run.
QString owedRelayOffs() {
  return GetINISetting(startup::StationMarksFile(), "temp", "RelayOffPending", QString());
}

TEST_F(FaultMatrix, GateInputRoad) {
  // The status request of the gate and hygiene IO modules against every way its reply goes
  // wrong. Nothing is reported in a box and the console runs on. A module without an answer
  // (an error status whatever its body, a cut, a time-out, a refusal) reads "Fehler" (a gate)
  // or shows its sensors' error texts and keeps its flags (a hygiene point); either way the
  // other gate is handled without waiting for it. An answer that makes no sense (an empty
  // one included) is no event. The next answer shows the recovery.
  using Answer = sim::IoModule::Answer;
  struct ModuleFault {
    const char* name;
    std::function<void(sim::IoModule&)> apply;
    bool answered;
  };
  const ModuleFault faults[] = {
      {"empty", [](sim::IoModule& m) { m.scriptStatus(""); }, true},
      {"error page", [](sim::IoModule& m) { m.script(Answer::ErrorPage); }, false},
      {"error status, plain body", [](sim::IoModule& m) { m.scriptReply(500, "0;1;0;1"); }, false},
      {"success, a page of HTML",
       [](sim::IoModule& m) { m.scriptReply(200, "<html><body>0</body></html>"); }, true},
      {"cut", [](sim::IoModule& m) { m.script(Answer::Silence); }, false},
      {"time-out",
       [](sim::IoModule& m) {
         m.setLateMs(3000);
         m.script(Answer::Late);
       },
       false},
      {"refused", [](sim::IoModule& m) { m.stop(); }, false},
      {"error text", [](sim::IoModule& m) { m.scriptStatus("ERROR unknown"); }, true},
      {"bare number", [](sim::IoModule& m) { m.scriptStatus("12345678901"); }, true},
      {"line break", [](sim::IoModule& m) { m.scriptStatus("0;1\r\n"); }, true},
  };
  // Gates 2 and 3 and the hygiene point 2, each with its module on loopback.
  sim::IoModule gate2, gate3, point2;
  ASSERT_TRUE(gate2.start(82));
  const int port = gate2.port();
  ASSERT_TRUE(gate3.start(83, port));
  ASSERT_TRUE(point2.start(92, port));
  cMain& c = cMain::instance();
  Settings& s = Settings::instance();
  addressModules(c, port);
  c.GatePollTimeoutMs = 2000;
  for (int g : {2, 3}) {
    c.GIP[g]->setText(QString::number(80 + g));
    c.GI[g]->setChecked(true);
  }
  s.HIP[2]->setText("92");
  QList<int> alarms;
  c.PlayAlarm = [&alarms](int kind) { alarms << kind; };
  const auto waitTick = [&c] {
    return QTest::qWaitFor([&c] { return !c.gatePollRunning(); }, 30000);
  };
  // Ticks until the module's answer is taken up again.
  const auto recover = [&](const std::function<bool()> recovered) {
    QElapsedTimer waited;
    waited.start();
    while (!recovered() && waited.elapsed() < 30000) {
      c.TimerInputs_Timer();
      waitTick();
    }
    return recovered();
  };

  for (const bool hygiene : {false, true}) {
    sim::IoModule& faulty = hygiene ? point2 : gate2;
    s.HS[2]->setChecked(hygiene);
    for (const ModuleFault& fault : faults) {
      const std::string what = std::string(hygiene ? "point 2 / " : "gate 2 / ") + fault.name;
      s.H1[2]->setText(hygiene ? "1" : "0");
      alarms.clear();
      c.Meldung->clear();
      fault.apply(faulty);
      gate3.scriptStatus("0;1;0;0");
      c.TimerInputs_Timer();
      ASSERT_TRUE(waitTick()) << what;

      EXPECT_EQ(alarms, QList<int>{1}) << what;  // gate 3's bell, in the same tick
      EXPECT_EQ(c.Meldung->text(), "Es hat geklingel ! Einlass 3") << what;
      EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty()) << what;
      if (hygiene) {
        EXPECT_EQ(s.HS[2]->text() == "Fehler Spender", !fault.answered) << what;
        EXPECT_EQ(s.HT[2]->text() == "Fehler Thermalkamera", !fault.answered) << what;
        EXPECT_EQ(s.H1[2]->text(), "1") << what;
        EXPECT_EQ(s.H2[2]->text(), "0") << what;
      } else {
        EXPECT_EQ(c.GI[2]->text() == "Fehler", !fault.answered) << what;
      }

      if (std::string(fault.name) == "refused") {
        ASSERT_TRUE(faulty.start(hygiene ? 92 : 82, port)) << what;
      }
      if (!fault.answered) {
        if (hygiene) {
          EXPECT_TRUE(recover([&] { return s.HS[2]->text() == "Spender 2 OK-war Fehler"; }))
              << what;
          EXPECT_EQ(s.HT[2]->text(), "Thermalkamera 2 OK-war Fehler") << what;
        } else {
          EXPECT_TRUE(recover([&] { return c.GI[2]->text() == "OK-war Fehler"; })) << what;
        }
      }
      ASSERT_TRUE(waitTick()) << what;
      s.HS[2]->setText("Einlass 2 Spender");
      s.HT[2]->setText("Einlass 2 Thermalsensor");
      c.GI_Click(2);
    }
  }
}

TEST_F(FaultMatrix, RelayRoad) {
  // The switch-on of a door relay against every way its reply goes wrong. The status and an
  // empty answer decide, never what the body says: an error status, an empty answer, a cut,
  // a time-out or a refusal shows the door's failure text and leaves the door shown closed;
  // a success with a text shows it open, whatever the text. Every switch-on that went out is
  // switched off after the hold, answered or not, but one answered empty; one that never
  // went out (refused) needs no switch-off. No box is shown and the console runs on.
  sim::IoModule relay;
  cMain& c = cMain::instance();
  ASSERT_TRUE(startDoor4(relay, c));
  const int port = relay.port();
  for (const RelayFault& fault : RelayFaults) {
    relay.clearRequests();
    fault.apply(relay);
    c.PicZu[4]->show();
    c.PicAuf[4]->hide();
    c.StatusEinlass->setText("Status Einlass");
    c.PicZu_Click(4);
    EXPECT_EQ(c.InputMtxt->text(), fault.switchedOn() ? "" : "Tür/Gate 4 Fehler !") << fault.name;
    EXPECT_EQ(c.StatusEinlass->text(), fault.switchedOn() ? "OFFEN" : "Status Einlass")
        << fault.name;
    EXPECT_EQ(c.PicAuf[4]->isHidden(), !fault.switchedOn()) << fault.name;
    EXPECT_EQ(c.pendingRelease(), fault.released() ? 4 : -1) << fault.name;
    if (!fault.sent) {
      ASSERT_TRUE(relay.start(84, port)) << fault.name;
    }
    // The switch-off after the hold, answered or not, as the module saw it.
    const QStringList sent = fault.released() ? QStringList({RelayOn, RelayOff})
                             : fault.sent     ? QStringList({RelayOn})
                                              : QStringList();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return c.pendingRelease() < 0 && relay.requests().size() >= sent.size(); }, 30000))
        << fault.name;
    EXPECT_EQ(relay.requests(), sent) << fault.name;
    EXPECT_TRUE(c.PicAuf[4]->isHidden()) << fault.name;
    EXPECT_EQ(c.StatusEinlass->text(), "Status Einlass") << fault.name;
    EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty()) << fault.name;
  }
}

TEST_F(FaultMatrix, RelayReleaseRoad) {
  // The switch-off of a door relay after the hold against every way its reply goes wrong.
  // A success, whatever its body, closes the door at once. Without one (an error status, a
  // cut, a time-out, a refusal) the door stays shown open and its switch-off owed in cl.ini,
  // and the switch-off goes again beside the console until the module answers it; then the
  // door is shown closed and nothing is owed. No box is shown.
  sim::IoModule relay;
  cMain& c = cMain::instance();
  ASSERT_TRUE(startDoor4(relay, c));
  const int port = relay.port();
  c.RelayOffWaitMs = 100;
  for (const RelayFault& fault : RelayFaults) {
    relay.clearRequests();
    c.PicZu[4]->show();
    c.PicAuf[4]->hide();
    c.PicZu_Click(4);
    ASSERT_FALSE(c.PicAuf[4]->isHidden()) << fault.name;
    fault.apply(relay);
    c.RTimer1_Timer();
    EXPECT_EQ(c.PicAuf[4]->isHidden(), fault.answered) << fault.name;
    EXPECT_EQ(c.StatusEinlass->text(), fault.answered ? "Status Einlass" : "OFFEN") << fault.name;
    EXPECT_EQ(owedRelayOffs(), fault.answered ? "" : "4") << fault.name;
    if (!fault.sent) {
      ASSERT_TRUE(relay.start(84, port)) << fault.name;
    }
    // Sent again until answered, as the module saw it (a refused one it never saw).
    const QStringList sent = fault.answered || !fault.sent
                                 ? QStringList({RelayOn, RelayOff})
                                 : QStringList({RelayOn, RelayOff, RelayOff});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return owedRelayOffs().isEmpty() && c.PicAuf[4]->isHidden(); }, 30000))
        << fault.name;
    EXPECT_EQ(relay.requests(), sent) << fault.name;
    EXPECT_FALSE(c.PicZu[4]->isHidden()) << fault.name;
    EXPECT_EQ(c.StatusEinlass->text(), "Status Einlass") << fault.name;
    EXPECT_FALSE(c.RelayOffTimer[4]->isActive()) << fault.name;
    EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty()) << fault.name;
  }
}

TEST_F(FaultMatrix, TheStartSendsTheReleasesTheLastRunOwed) {
  // The last run switched door 4 on and ended before its module answered a switch-off:
  // in the hold, or with the release answered by an error page and its retries still to
  // come, or it was an earlier version, which kept the switch-off owed in cl.ini. The next
  // start's console sends the switch-off, and then owes nothing, in cl.ini neither.
  struct Ending {
    const char* name;
    std::function<void(cMain&, sim::IoModule&)> end;
    bool earlierVersion = false;
  };
  const Ending endings[] = {
      {"in the hold", [](cMain&, sim::IoModule&) {}},
      {"the release answered by an error page",
       [](cMain& c, sim::IoModule& relay) {
         relay.script(sim::IoModule::Answer::ErrorPage);
         c.RTimer1_Timer();
       }},
      {"in the hold, an earlier version",
       [](cMain&, sim::IoModule&) {
         SaveINISetting(startup::clIni(), "temp", "RelayOffPending", owedRelayOffs());
         platform::deleteFile(startup::StationMarksFile());
       },
       true},
  };
  sim::IoModule relay;
  ASSERT_TRUE(relay.start(84));
  for (const Ending& ending : endings) {
    station();
    // The branch's relay modules on loopback, door 4's at 127.0.0.84.
    server().writeFile("DATA/kunde7/x" + Branch + ".ini",
                       QStringLiteral("[settings],Gpic=0,RIP0=127,RIP1=0,RIP=0,RP=%1,R1S=30,"
                                      "G4=-84----,[clients],pass=")
                               .arg(relay.port())
                               .toLatin1() +
                           password_.toLatin1());
    relay.clearRequests();
    runStart();
    ASSERT_TRUE(forms::exists<cMain>() && cMain::instance().isVisible()) << ending.name;
    cMain& c = cMain::instance();
    c.RelayOffWaitMs = 60000;  // no retry of this run comes before its end
    c.PicZu_Click(4);
    ASSERT_EQ(c.pendingRelease(), 4) << ending.name;
    EXPECT_EQ(owedRelayOffs(), "4") << ending.name;
    ending.end(c, relay);
    EXPECT_EQ(GetINISetting(startup::clIni(), "temp", "RelayOffPending", "none"),
              ending.earlierVersion ? "4" : "none")
        << ending.name;
    EXPECT_EQ(owedRelayOffs(), ending.earlierVersion ? "" : "4") << ending.name;
    const int sentBefore = int(relay.requests().size());
    forms::unloadAll();

    runStart();
    ASSERT_TRUE(forms::exists<cMain>() && cMain::instance().isVisible()) << ending.name;
    EXPECT_TRUE(QTest::qWaitFor([&] { return relay.requests().size() > sentBefore; }, 30000))
        << ending.name;
    EXPECT_TRUE(QTest::qWaitFor([&] { return owedRelayOffs().isEmpty(); }, 30000)) << ending.name;
    EXPECT_EQ(GetINISetting(startup::clIni(), "temp", "RelayOffPending", "none"), "none")
        << ending.name;
    EXPECT_EQ(relay.requests().mid(sentBefore), QStringList{RelayOff}) << ending.name;
    EXPECT_EQ(relay.requests().first(), RelayOn) << ending.name;
    EXPECT_TRUE(cMain::instance().PicAuf[4]->isHidden()) << ending.name;
    EXPECT_EQ(cMain::instance().StatusEinlass->text(), "Status Einlass") << ending.name;
    forms::unloadAll();
  }
}

TEST_F(FaultMatrix, TheStartSendsTheEntranceLogLinesTheLastRunOwed) {
  // The last run ended with a line sent an hour ago without reply, and one not sent yet.
  // The console's load takes them up: the first is looked up in the server's log, which
  // does not show it, and sent again, then the second; each once, in their order.
  station();
  const QByteArray sent = "MExy01021980_15.01.2026_09:00:00_1_10002";
  const QByteArray waiting = "SCxy01021980_15.01.2026_09:00:01_0_10002";
  putFile(cMain::owedLogFile(), "15.01.2026 09:00:00;2026_1_10002.ini;" + sent +
                                    "\r\n-;2026_1_10002.ini;" + waiting + "\r\n");
  runStart();
  ASSERT_TRUE(forms::exists<cMain>() && cMain::instance().isVisible());
  ASSERT_TRUE(testsupport::entranceLogSettled(server()));
  EXPECT_EQ(server().readFile("DATA/kunde7/log/2026_1_10002.ini"),
            sent + "\r\n" + waiting + "\r\n");
  EXPECT_EQ(server().requestPaths().count("DATA/kunde7/writelog.cgi"), 2);
  EXPECT_FALSE(platform::pathExists(cMain::owedLogFile()));
}

// "Sperling, Max" under a house ban of branch 10002, as the server keeps him.
QByteArray bannedGuestLine() {
  guest::GuestFields f = {QString(),
                          "Sperling",
                          "Max",
                          "xy",
                          "xy",
                          "12.03.1975",
                          "Bonn",
                          "53111",
                          "Bonn",
                          "Hauptstr.",
                          "0228123456",
                          "7",
                          "Personalausweis",
                          "xy",
                          "xy",
                          "01.01.2021 10:00:00;10002;1;31.12.2099"};
  guest::EncodeDatensatz(f);
  f[0] = guest::BuildGuestKey(f);
  QRandomGenerator random(7);
  return guest::BuildWireRecord(f, u"hall7", random).text.toLatin1();
}

// Damaged station files at the start: a branch guest file whose lines do not decode is
// fetched again whatever the change stamps say, and said by name where it cannot be; a
// damaged cl.ini is said at once, with what is wrong, and put aside while the start runs
// as it does without it.
class DamagedFiles : public FaultMatrix {
 protected:
  void SetUp() override {
    FaultMatrix::SetUp();
    station();
    server().writeFile("DATA/kunde7/data/10002.ini", bannedGuestLine());
    // The station fetched its own file after the server's last change.
    SaveINISetting(startup::clIni(), "temp", "timestamp" + Branch, "14.01.2026 08:00:00");
  }
  QByteArray clIniText() { return platform::readFileBytes(startup::clIni()).value_or(""); }
};

// The two damages of a file: cut in the middle of a line, and bytes of no text at all.
QByteArray cutInHalf(const QByteArray& bytes) {
  return bytes.left(bytes.size() / 2);
}
QByteArray randomBytes(const QByteArray& bytes) {
  QByteArray noise(qMax<qsizetype>(bytes.size(), 64), '\0');
  QRandomGenerator random(39);
  for (char& b : noise) b = char(random.bounded(256));
  return noise;
}

TEST_F(DamagedFiles, AnOwnGuestFileThatDoesNotDecodeIsFetchedAgainOrSaid) {
  const QString own = DataFolder::Data + QStringLiteral("10002.ini");
  const QByteArray whole = bannedGuestLine() + "\r\n" + guestLine("67-68") + "\r\n";
  const struct {
    const char* name;
    QByteArray (*damage)(const QByteArray&);
  } damages[] = {{"cut in half", cutInHalf}, {"random bytes", randomBytes}};
  for (const auto& damage : damages) {
    for (const bool serverAnswers : {true, false}) {
      SCOPED_TRACE(std::string(damage.name) + (serverAnswers ? ", fetched" : ", not fetched"));
      platform::MsgBoxScript::clear();
      server().clearRequests();
      server().clearFailures();
      const QByteArray damaged = damage.damage(whole);
      QDir(platform::mapPath(DataFolder::Data)).removeRecursively();
      putFile(own, damaged);
      if (!serverAnswers)
        server().setFailure("DATA/kunde7/data/10002.ini", sim::Failure::htmlErrorUpper());
      runStart();
      ASSERT_TRUE(forms::exists<cMain>() && cMain::instance().isVisible());
      server().clearFailures();
      // Its stamp says nothing changed, and it is asked for all the same.
      EXPECT_EQ(server().requestPaths().count("DATA/kunde7/data/10002.ini"), 1);
      cMain& c = cMain::instance();
      if (serverAnswers) {
        EXPECT_EQ(platform::readFileBytes(own), bannedGuestLine() + "\r\n");
        EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
        // The house-banned guest is found.
        c.suchfeld->setEnabled(true);
        c.suchen->setEnabled(true);
        c.suchfeld->setText("Sperling");
        QTest::mouseClick(c.suchen, Qt::LeftButton);
        EXPECT_EQ(c.datarecord[1]->text(), "Sperling") << c.Meldung->text().toStdString();
        EXPECT_EQ(c.datarecord[2]->text(), "Max");
      } else {
        EXPECT_EQ(platform::readFileBytes(own), damaged);  // kept, as it was
        ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
        const platform::ShownMsgBox box = platform::MsgBoxScript::last();
        EXPECT_EQ(box.title, "QUENDAL - Fehler");
        EXPECT_TRUE(box.text.startsWith("Die Gästedatei " + own + " ist beschädigt"))
            << box.text.toStdString();
      }
      forms::unloadAll();
    }
  }
}

TEST_F(DamagedFiles, ADamagedClIniIsSaidAtOnceAndPutAside) {
  const QByteArray whole = clIniText();
  const struct {
    const char* name;
    std::function<void()> damage;
    const char* what;
  } damages[] = {
      {"random bytes", [&] { putFile(startup::clIni(), randomBytes(whole)); },
       "sie enthält keine lesbaren Einstellungen"},
      {"cut in half", [&] { putFile(startup::clIni(), cutInHalf(whole)); },
       "sie ist unvollständig (bricht mitten in einer Zeile ab)"},
      {"empty", [&] { putFile(startup::clIni(), ""); }, "sie ist leer"},
      {"a folder in its place",
       [&] {
         QFile::remove(platform::mapPath(startup::clIni()));
         QDir().mkpath(platform::mapPath(startup::clIni()));
       },
       "sie kann nicht gelesen werden"},
  };
  const QString aside = startup::clIni() + ".beschaedigt";
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    platform::MsgBoxScript::clear();
    QDir(platform::mapPath(aside)).removeRecursively();
    QFile::remove(platform::mapPath(aside));
    damage.damage();
    const std::optional<QByteArray> before = platform::readFileBytes(startup::clIni());
    // What staff had been told when the start first waited for the server.
    int boxesAtFirstWait = -1;
    clock_.setSleepHook([&](int) {
      if (boxesAtFirstWait < 0) boxesAtFirstWait = int(platform::MsgBoxScript::shown().size());
    });
    start& s = runStart();
    clock_.setSleepHook({});

    ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
    EXPECT_EQ(boxesAtFirstWait, 1);
    const platform::ShownMsgBox box = platform::MsgBoxScript::last();
    EXPECT_EQ(box.title, "QUENDAL - Fehler");
    EXPECT_TRUE(box.text.startsWith("Die Datei " + startup::clIni() +
                                    " ist beschädigt: " + damage.what + "."))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(aside)) << box.text.toStdString();
    // Put aside as it was; the start ran without it (no server known: the stop message).
    EXPECT_TRUE(platform::pathExists(aside));
    EXPECT_EQ(platform::readFileBytes(aside), before);
    EXPECT_FALSE(platform::readFileBytes(startup::clIni()) == before && before.has_value());
    EXPECT_TRUE(s.Meldung->text().startsWith(StopText)) << s.Meldung->text().toStdString();
    EXPECT_FALSE(forms::exists<cMain>() && cMain::instance().isVisible());
    forms::unloadAll();
    QFile::remove(platform::mapPath(startup::clIni()));
  }
  // A whole cl.ini raises nothing.
  platform::MsgBoxScript::clear();
  putFile(startup::clIni(), whole);
  runStart();
  EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
  EXPECT_TRUE(forms::exists<cMain>() && cMain::instance().isVisible());
}

TEST_F(DamagedFiles, ACopyPutAsideEarlierStaysWhenClIniIsDamagedAgain) {
  // Start after start finds a damaged cl.ini again (set up anew in between, damaged anew):
  // each damaged file is put aside under a name of its own, which its box says, and no copy
  // put aside earlier is overwritten: each keeps the bytes it was put aside with.
  const QByteArray whole = clIniText();
  const struct {
    QByteArray bytes;
    QString aside;
  } damages[] = {
      {cutInHalf(whole), startup::clIni() + ".beschaedigt"},
      {randomBytes(whole), startup::clIni() + ".beschaedigt2"},
      {"   \r\n", startup::clIni() + ".beschaedigt3"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.aside.toStdString());
    platform::MsgBoxScript::clear();
    putFile(startup::clIni(), damage.bytes);

    runStart();

    ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
    const QString text = platform::MsgBoxScript::last().text;
    EXPECT_TRUE(text.contains("Sie wurde als " + damage.aside + " beiseitegelegt"))
        << text.toStdString();
    forms::unloadAll();
  }
  for (const auto& damage : damages)
    EXPECT_EQ(platform::readFileBytes(damage.aside), damage.bytes) << damage.aside.toStdString();
}

}  // namespace
