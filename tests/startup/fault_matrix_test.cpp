// Every request to the central server against every way a reply goes wrong: nothing empty,
// an error page in either case, a refused connection, a time-out whose request the server
// carries out late, "OK" with a line break, an error text and a bare number. Whatever comes
// back, no station file is lost or replaced by something that is not such a file, no guest
// is lost on the server or stored there twice, and the staff read the message of the road.
// A subsystem that adds a request adds its road here.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "guest/field_scramble.h"
#include "guest/guest_record.h"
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
#include "support/central_server_fixture.h"
#include "support/data_root.h"
#include "support/message_centre.h"
#include "support/qt_print.h"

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
  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0))};
};

TEST_F(FaultMatrix, StartRoad) {
  const QString requests[] = {"update/filial400.ini", "DATA/login.cgi",
                              "DATA/kunde7/timestamp/10002.ini", "DATA/kunde7/data/10002.ini",
                              "DATA/kunde7/x10002.ini"};
  for (const QString& path : requests) {
    for (const Fault& fault : Faults) {
      const std::string what = path.toStdString() + " / " + fault.name;
      station();
      server().clearRequests();
      server().failNext(path, fault.failure);
      start& s = runStart();

      expectStationFilesWhole(what);
      const bool consoleOpen = forms::exists<cMain>() && cMain::instance().isVisible();
      if (path == QLatin1String("update/filial400.ini") && !consoleOpen) {
        // No usable version text: the start stops with the network message.
        EXPECT_EQ(s.Meldung->text(), StopText) << what;
        EXPECT_TRUE(s.Meldung->isVisibleTo(&s)) << what;
      } else if (path == QLatin1String("DATA/login.cgi") && !consoleOpen) {
        // A failed log-in keeps the station at the log-in panel.
        EXPECT_TRUE(s.RX->isVisibleTo(&s)) << what;
      } else {
        // Every other failure leaves the start going on, with the station's own copies.
        EXPECT_TRUE(consoleOpen) << what;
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
    server().writeFile("DATA/kunde7/data/10002.ini", "");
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

TEST_F(FaultMatrixConsole, StoreRoad) {
  // The requests of a store: the record, the stamp, and the read of the branch file that
  // settles a store without reply (reached when the store itself gets none).
  const QString add = QStringLiteral("DATA/addclientF.cgi");
  const QString stamp = QStringLiteral("DATA/timestampF.cgi");
  const QString read = QStringLiteral("DATA/kunde7/data/10002.ini");
  for (const QString& path : {add, stamp, read}) {
    for (const Fault& fault : Faults) {
      const std::string what = path.toStdString() + " / " + fault.name;
      cMain& c = cMain::instance();
      c.spielerdata[0].clear();
      server().writeFile(read, "");
      server().clearRequests();
      if (path == read) server().failNext(add, sim::Failure::refuse());
      server().failNext(path, fault.failure);
      typeGuest();
      c.SaveDatensatz_Click();

      const QStringList lines = serverLines();
      ASSERT_LE(lines.size(), 1) << what;  // never twice
      if (c.Meldung->text() == StoredMessage) {
        EXPECT_EQ(lines.size(), 1) << what;
        EXPECT_EQ(c.spielerdata[0].size(), 1) << what;
      } else {
        EXPECT_EQ(c.Meldung->text(), StoreFailed) << what;
        EXPECT_TRUE(lines.isEmpty()) << what;  // not stored, or the client knows it is
        EXPECT_EQ(c.spielerdata[0].size(), 0) << what;
      }
      if (path == stamp && fault.failure.kind != sim::Failure::Kind::TimeoutLate) {
        EXPECT_EQ(GetINISetting(startup::clIni(), "temp", "StampPending", ""), Branch) << what;
      }
      SaveINISetting(startup::clIni(), "temp", "StampPending", "");
      server().clearFailures();
    }
  }
}

TEST_F(FaultMatrixConsole, ChangeRoad) {
  // A change: delete, delete again, store, stamp; the guest is on the server once at the
  // end, whatever one of them met.
  for (const QString& path :
       {QStringLiteral("DATA/delclientF.cgi"), QStringLiteral("DATA/addclientF.cgi")}) {
    for (const Fault& fault : Faults) {
      const std::string what = path.toStdString() + " / " + fault.name;
      cMain& c = cMain::instance();
      c.spielerdata[0].clear();
      server().writeFile("DATA/kunde7/data/10002.ini", "");
      typeGuest();
      c.datarecord[15]->setText("01.01.2026 09:00:00;10002;2");
      c.SaveDatensatz_Click();
      ASSERT_EQ(c.Meldung->text(), StoredMessage) << what;
      server().clearRequests();
      server().failNext(path, fault.failure);
      c.datarecord[13]->setText("04A1B2C3");
      c.changedata_Click();

      const QStringList lines = serverLines();
      ASSERT_EQ(lines.size(), 1) << what << ": " << c.Meldung->text().toStdString();
      const guest::GuestFields stored = guest::DecodeRecordFields(lines.front(), u"hall7").fields;
      EXPECT_EQ(stored[15], "01.01.2026 09:00:00;10002;2") << what;  // the ban stays
      EXPECT_LE(c.spielerdata[0].size(), 1) << what;
      server().clearFailures();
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
  const std::pair<QString, QString> roads[] = {
      {del, {}}, {add, {}}, {stamp, {}}, {read, del}, {read, add}};
  Settings::instance().DC->setChecked(true);
  for (const auto& [path, refusedBefore] : roads) {
    for (const Fault& fault : Faults) {
      const std::string what = path.toStdString() + (refusedBefore.isEmpty() ? "" : " after ") +
                               refusedBefore.toStdString() + " / " + fault.name;
      cMain& c = cMain::instance();
      c.spielerdata[0].clear();
      server().writeFile(read, "");
      typeGuest();
      c.datarecord[15]->setText(status);
      c.SaveDatensatz_Click();
      ASSERT_EQ(c.Meldung->text(), StoredMessage) << what;
      const QString key = c.datarecord[0]->text();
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
      server().failNext(path, fault.failure);
      form.SaveDatensatz_Click();

      const QStringList lines = serverLines();
      ASSERT_EQ(lines.size(), 1) << what;
      const guest::GuestFields stored = guest::DecodeRecordFields(lines.front(), u"hall7").fields;
      EXPECT_EQ(stored[15], status) << what;
      EXPECT_EQ(c.spielerdata[0].size(), 1) << what;
      if (!forms::exists<GastControl>()) {
        EXPECT_EQ(stored[12], "Personalausweis") << what;
        EXPECT_EQ(c.datarecord[0]->text(), key) << what;  // searched again
      } else {
        const QString message = form.Meldung->text();
        EXPECT_TRUE(message == deleteFailed ||
                    message == StoreFailed + guest::PreviousRecordRestoredNote())
            << what << ": " << message.toStdString();
        EXPECT_EQ(stored[12], "xy") << what;  // the previous record
        forms::Unload<GastControl>();
      }
      SaveINISetting(startup::clIni(), "temp", "StampPending", "");
      server().clearFailures();
    }
  }
}

TEST_F(FaultMatrixConsole, SettingsUploadRoad) {
  cMain& c = cMain::instance();
  c.Load();
  c.TimerWinBlock->stop();
  const QByteArray before = platform::readFileBytes(startup::branchSettingsPath(Branch)).value();
  for (const Fault& fault : Faults) {
    putFile(startup::branchSettingsPath(Branch), before);
    server().failNext("DATA/addfilialini.cgi", fault.failure);
    const bool taken = c.overwsave_Click();
    const std::string what = fault.name;
    // Only the exact "OK" counts: the save stays pending, the staff read the failure.
    EXPECT_FALSE(taken) << what;
    EXPECT_EQ(platform::MsgBoxScript::last().text, startup::SaveText::UploadFailed) << what;
    EXPECT_EQ(GetINISetting(startup::clIni(), "temp", "SettingsPending", ""), "1") << what;
    EXPECT_EQ(GetINISetting(startup::branchSettingsPath(Branch), "clients", "pass", ""), password_)
        << what;
    server().clearFailures();
  }
}

TEST_F(FaultMatrixConsole, EntranceLogRoad) {
  // Whatever the server answers to the log request, the admission stands and the station
  // keeps its own line.
  cMain& c = cMain::instance();
  c.Inputhelper->setText(QStringLiteral("I"));
  int lines = 0;
  for (const Fault& fault : Faults) {
    const std::string what = fault.name;
    server().failNext(QStringLiteral("DATA/kunde7/writelog.cgi"), fault.failure);
    typeGuest();
    c.datarecord[15]->setText(QStringLiteral("01.01.2026 09:00:00;10002;0"));
    c.last->clear();
    c.CheckIt_Click();
    EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0x00, 0xC0, 0x00)) << what;
    const QString log =
        platform::readTextFile(QString(DataFolder::Log) + "2026_1_10002.ini").value_or("");
    EXPECT_EQ(log.count(QStringLiteral("_1_10002\r\n")), ++lines) << what;
    server().clearFailures();
  }
  // The faults met the requests: the server holds only the lines carried out (late).
  const QByteArray serverLog =
      server().readFile(QStringLiteral("DATA/kunde7/log/2026_1_10002.ini")).value_or("");
  EXPECT_LT(serverLog.count("_1_10002"), lines) << serverLog.constData();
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
        const bool noText = kind == sim::Failure::Kind::Refuse ||
                            kind == sim::Failure::Kind::TimeoutLate ||
                            kind == sim::Failure::Kind::HtmlErrorUpper ||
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
        // Pressed again, the message reaches the server, and only once.
        m.sendmess_Click();
        ASSERT_TRUE(testsupport::messagesSettled()) << what;
        EXPECT_EQ(m.Licname->text(), QStringLiteral("Nachricht wurde versendet.")) << what;
        EXPECT_EQ(server().readFile(file).value_or("").count("Koennen%20Sie%20zurueckrufen%3F"), 1)
            << what;
        QFile::remove(serverDir() + "/" + file);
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
         m.setLateMs(1500);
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
  c.RIP0->setText("127");
  c.RIP1->setText("0");
  c.RIP->setText("0");
  c.RP->setText(QString::number(port));
  c.GatePollTimeoutMs = 300;
  for (int g : {2, 3}) {
    c.GIP[g]->setText(QString::number(80 + g));
    c.GI[g]->setChecked(true);
  }
  s.HIP[2]->setText("92");
  QList<int> alarms;
  c.PlayAlarm = [&alarms](int kind) { alarms << kind; };
  const auto waitTick = [&c] {
    QElapsedTimer waited;
    waited.start();
    while (c.gatePollRunning() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !c.gatePollRunning();
  };
  // Ticks until the module's answer is taken up again.
  const auto recover = [&](const std::function<bool()> recovered) {
    QElapsedTimer waited;
    waited.start();
    while (!recovered() && waited.elapsed() < 10000) {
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
  // The switch-on of a door relay against every way its reply goes wrong. The status decides,
  // never the body: an error status, a cut, a time-out or a refusal shows the door's failure
  // text and leaves the door shown closed; a success shows it open, whatever its body. Every
  // switch-on that went out is switched off after the hold, answered or not; one that never
  // went out (refused) needs no switch-off. No box is shown and the console runs on.
  using Answer = sim::IoModule::Answer;
  struct RelayFault {
    const char* name;
    std::function<void(sim::IoModule&)> apply;
    bool switched;
    bool sent;
  };
  const RelayFault faults[] = {
      {"empty", [](sim::IoModule& m) { m.scriptReply(200, ""); }, true, true},
      {"success, a page of HTML",
       [](sim::IoModule& m) { m.scriptReply(200, "<HTML><BODY>Relais 1: EIN</BODY></HTML>"); },
       true, true},
      {"error page", [](sim::IoModule& m) { m.script(Answer::ErrorPage); }, false, true},
      {"error status, plain body", [](sim::IoModule& m) { m.scriptReply(500, "OK"); }, false, true},
      {"cut", [](sim::IoModule& m) { m.script(Answer::Silence); }, false, true},
      {"time-out, switched late",
       [](sim::IoModule& m) {
         m.setLateMs(800);
         m.script(Answer::Late);
       },
       false, true},
      {"refused", [](sim::IoModule& m) { m.stop(); }, false, false},
  };
  sim::IoModule relay;
  ASSERT_TRUE(relay.start(84));
  const int port = relay.port();
  cMain& c = cMain::instance();
  c.RIP0->setText("127");
  c.RIP1->setText("0");
  c.RIP->setText("0");
  c.RP->setText(QString::number(port));
  c.GIP[4]->setText("84");
  c.R1sec->setText("0.2");
  c.RelayTimeoutMs = 300;
  const QString on = QStringLiteral("/outputaccess0?PW=&State=ON&");
  const QString off = QStringLiteral("/outputaccess0?PW=&State=OFF&");
  for (const RelayFault& fault : faults) {
    relay.clearRequests();
    fault.apply(relay);
    c.PicZu[4]->show();
    c.PicAuf[4]->hide();
    c.StatusEinlass->setText("Status Einlass");
    c.PicZu_Click(4);
    EXPECT_EQ(c.InputMtxt->text(), fault.switched ? "" : "Tür/Gate 4 Fehler !") << fault.name;
    EXPECT_EQ(c.StatusEinlass->text(), fault.switched ? "OFFEN" : "Status Einlass") << fault.name;
    EXPECT_EQ(c.PicAuf[4]->isHidden(), !fault.switched) << fault.name;
    EXPECT_EQ(c.pendingRelease(), fault.sent ? 4 : -1) << fault.name;
    if (!fault.sent) {
      ASSERT_TRUE(relay.start(84, port)) << fault.name;
    }
    QElapsedTimer waited;
    waited.start();
    while (c.pendingRelease() >= 0 && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(relay.requests(), fault.sent ? QStringList({on, off}) : QStringList()) << fault.name;
    EXPECT_TRUE(c.PicAuf[4]->isHidden()) << fault.name;
    EXPECT_EQ(c.StatusEinlass->text(), "Status Einlass") << fault.name;
    EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty()) << fault.name;
  }
}

}  // namespace
