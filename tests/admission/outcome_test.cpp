// The admission outcome: its formats, the three outcomes on the console with the entrance
// log on the station and on the loopback central server, the last admissions, and the
// ending every check shares.
#include <gtest/gtest.h>

#include <QTest>

#include "admission/covid3g.h"
#include "admission/gastdaliste.h"
#include "admission/oasis_state.h"
#include "admission/outcome_rules.h"
#include "devices/lcd_probe.h"
#include "devices/pty_port.h"
#include "io_module.h"
#include "people_counter.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"
#include "support/data_root.h"
#include "support/qt_print.h"

using iniDateien::GetINISetting;
using iniDateien::SaveINISetting;

namespace {

TEST(OutcomeFormats, EntriesLinesAndTexts) {
  guest::GuestFields f;
  f[0] = "MEANxy01021980";
  f[1] = "Meier";
  f[2] = "Anna Maria";
  f[4] = "xy";
  EXPECT_EQ(admission::lastFiveEntry(QTime(9, 5, 7), f), "09:05 - Anna Maria  Meier - ");
  f[4] = "Ami";
  EXPECT_EQ(admission::lastFiveEntry(QTime(14, 30), f), "14:30 - Anna Maria  Meier - Ami");
  EXPECT_EQ(admission::cardGuestEntry(QTime(9, 5), f), "MEANxy01021980;Anna Maria;Meier;9:05");
  EXPECT_EQ(admission::cardGuestEntry(QTime(14, 30), f), "MEANxy01021980;Anna Maria;Meier;14:30");
  EXPECT_EQ(admission::registerErrorText(8), "OASIS meldet - ungültige Eingabe");
  EXPECT_EQ(admission::registerErrorText(2), "HESSEN Abfrage nicht möglich - OASIS - TimeOut !");
  EXPECT_TRUE(admission::registerErrorText(1).isEmpty());
  EXPECT_EQ(admission::entranceLogName(QDate(2026, 3, 5), "10002"), "2026_3_10002.ini");
  const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 33));
  EXPECT_EQ(admission::entranceLogLine("KEY", at, 1, "01.01.2020 10:00:00;10003;0"),
            "KEY_05.03.2026_14:07:33_1_10003");
  // A status of fewer than two elements names no owning branch: no line can be built.
  EXPECT_EQ(admission::entranceLogLine("KEY", at, 0, ""), "");
  EXPECT_EQ(admission::entranceLogLine("KEY", at, 1, "01.01.2020 10:00:00"), "");
  // An empty owning branch is an element all the same.
  EXPECT_EQ(admission::entranceLogLine("KEY", at, 0, "01.01.2020 10:00:00;"),
            "KEY_05.03.2026_14:07:33_0_");
  const auto door = admission::doorOfPoint("I");
  ASSERT_TRUE(door);
  EXPECT_EQ(door->relayBox, 0);
  EXPECT_EQ(door->relay, 1);
  EXPECT_EQ(admission::doorOfPoint("G3")->relay, 3);
  EXPECT_FALSE(admission::doorOfPoint("g3"));
}

class Outcome : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    ASSERT_TRUE(sim::addCustomer(serverDir(), {"hall7", "kunde7", "Halle", "Kunde", {}}));
    SaveINISetting(startup::clIni(), "start", "Server",
                   QStringLiteral("127.0.0.1:%1").arg(server().port()));
    start::instance().quendalverz = "kunde7";
    cMain& c = cMain::instance();
    c.flic = "10002";
    c.Inputhelper->setText("I");
    Settings::instance().abj->setCurrentIndex(0);
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    admission::OASISState = -1;
    CentralServerFixture::TearDown();
  }
  void check(const QString& family, const QString& status) {
    cMain& c = cMain::instance();
    c.datarecord[0]->setText(family.left(2).toUpper() + "xy01021980");
    c.datarecord[1]->setText(family);
    c.datarecord[2]->setText("Anna");
    c.datarecord[4]->setText("xy");
    c.datarecord[5]->setText("01.02.1980");
    c.datarecord[15]->setText(status);
    c.last->clear();
    c.CheckIt_Click();
  }
  static QString localLog() {
    return platform::readTextFile(QString(DataFolder::Log) + "2026_1_10002.ini").value_or("");
  }
  // The server's copy once the console's log requests, which run beside it, are through.
  QStringList serverLog() {
    cMain& c = cMain::instance();
    EXPECT_TRUE(QTest::qWaitFor([&c] { return c.entranceLogsWaiting() == 0; }, 30000));
    return QString::fromLatin1(
               server().readFile("DATA/kunde7/log/2026_1_10002.ini").value_or(QByteArray()))
        .split("\r\n", Qt::SkipEmptyParts);
  }

  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 5, 30))};
};

TEST_F(Outcome, AdmissionsGoOnWhileTheServerIsSilentAndItsLogKeepsTheirOrder) {
  // The head office answers the first log request only after 6.5 s, past the console's
  // 5 s time-out, and carries it out then. The hall admits at its pace meanwhile, and the
  // server's log gets the lines in the order of the admissions.
  cMain& c = cMain::instance();
  c.LateWindowMs = 2500;
  server().failNext("DATA/kunde7/writelog.cgi", sim::Failure::delay(6500));
  check("Meier", "01.01.2020 10:00:00;10003;0");
  EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0x00, 0xC0, 0x00));
  check("Schulz", "01.01.2020 10:00:00;10002;1;31.12.2026");
  EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0xFF, 0x00, 0x00));
  check("Weber", "01.01.2020 10:00:00;10002;0");
  EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0x00, 0xC0, 0x00));
  // Three checks done, and only the first line has gone out (from a thread of its own, so
  // it may still be on its way): the others wait for its answer, 6.5 s away.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !server().requestPaths().isEmpty(); }, 20000));
  EXPECT_EQ(server().requestPaths(), QStringList{"DATA/kunde7/writelog.cgi"});
  const QStringList local = localLog().split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(local.size(), 3);

  ASSERT_TRUE(QTest::qWaitFor([&c] { return c.entranceLogsWaiting() == 0; }, 20000));
  EXPECT_EQ(serverLog(), local);
}

TEST_F(Outcome, AdmissionRefusalAndRegisterErrorOnTheConsoleAndInTheLogs) {
  cMain& c = cMain::instance();
  Settings::instance().lfive->setChecked(true);

  // Admission: green, the admission text, the log line here and on the server.
  check("Meier", "01.01.2020 10:00:00;10003;0");
  EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0x00, 0xC0, 0x00));
  EXPECT_FALSE(c.TextOK->isHidden());
  EXPECT_TRUE(c.PicNo->isHidden());
  EXPECT_EQ(localLog(), "MExy01021980_15.01.2026_09:05:30_1_10003\r\n");
  EXPECT_EQ(serverLog(), QStringList({"MExy01021980_15.01.2026_09:05:30_1_10003"}));
  EXPECT_EQ(c.lastfive->item(c.lastfive->count() - 1)->text(), "09:05 - Anna  Meier - ");
  EXPECT_EQ(c.datarecord[4]->text(), "");  // "xy" emptied on screen
  // (A profile read drops the blank at the end, as Windows does.)
  EXPECT_EQ(GetINISetting(DataFolder::file("ltemp.ini"), "L5", "0", ""), "09:05 - Anna  Meier -");
  EXPECT_EQ(c.last->text(), "09:05 - MeierAnna01.02.1980");
  EXPECT_TRUE(c.CheckIt->isHidden());
  EXPECT_TRUE(c.Timer1->isActive());
  EXPECT_FALSE(c.suchen->isHidden());

  // A house ban here: red, the refusal text, " !!! Kein Einlass !!!", logged with 0.
  check("Schulz", "01.01.2020 10:00:00;10002;1;31.12.2026");
  EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0xFF, 0x00, 0x00));
  EXPECT_EQ(c.Meldung->text(), " !!! Kein Einlass !!!");
  EXPECT_FALSE(c.TextNO->isHidden());
  EXPECT_EQ(c.TextNO->text(), "Der Gast hat Hausverbot ! Einlass nicht gestatten !");
  EXPECT_TRUE(serverLog().last().endsWith("_0_10002")) << serverLog().last();

  // A register error: its text, red, nothing logged anywhere.
  c.OASISaktiv->setChecked(true);
  platform::MsgBoxScript::queueModal([](QWidget*) {});  // the register never answers
  check("Weber", "01.01.2020 10:00:00;10002;0");
  EXPECT_EQ(c.Meldung->text(), "OASIS Abfrage nicht möglich!");
  EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0xFF, 0x00, 0x00));
  EXPECT_EQ(serverLog().size(), 2);
  EXPECT_EQ(localLog().count("\r\n"), 2);
  c.OASISaktiv->setChecked(false);

  // The sixth admission drops the oldest entry of the last admissions.
  for (const char* family : {"Aa", "Bb", "Cc", "Dd", "Ee"}) check(family, "x;10002;0");
  ASSERT_EQ(c.lastfive->count(), 5);
  EXPECT_EQ(c.lastfive->item(0)->text(), "09:05 - Anna  Aa - ");
  EXPECT_EQ(c.lastfive->item(4)->text(), "09:05 - Anna  Ee - ");
}

// A list restored longer than five (from a file that holds more) keeps its length: each
// admission adds its entry and drops only the oldest one.
TEST_F(Outcome, ARestoredListLongerThanFiveKeepsItsLength) {
  cMain& c = cMain::instance();
  Settings::instance().lfive->setChecked(true);
  QStringList restored;
  for (int n = 0; n < 8; ++n) restored << QStringLiteral("08:0%1 - Alt  Gast%1 - ").arg(n);
  c.lastfive->addItems(restored);

  check("Meier", "x;10002;0");
  check("Huber", "x;10002;0");

  QStringList shown;
  for (int n = 0; n < c.lastfive->count(); ++n) shown << c.lastfive->item(n)->text();
  const QStringList expected =
      restored.mid(2) + QStringList({"09:05 - Anna  Meier - ", "09:05 - Anna  Huber - "});
  EXPECT_EQ(shown.join(" | ").toStdString(), expected.join(" | ").toStdString());
  const QString ltemp = DataFolder::file("ltemp.ini");
  EXPECT_EQ(GetINISetting(ltemp, "L5", "0", ""), "08:02 - Alt  Gast2 -");
  EXPECT_EQ(GetINISetting(ltemp, "L5", "7", ""), "09:05 - Anna  Huber -");
  EXPECT_EQ(GetINISetting(ltemp, "L5", "8", ""), "-");
}

TEST_F(Outcome, ACardGuestCheckedAtTheCounterGoesBackToTheCounter) {
  cMain& c = cMain::instance();
  c.nocard = "card";
  c.Inputhelper->setText("G2");
  check("Meier", "x;10002;0");
  EXPECT_EQ(c.nocard, "nocard");
  EXPECT_EQ(c.Inputhelper->text(), "I");
}

TEST_F(Outcome, ReadLogTakesThisMonthThenLastMonth) {
  platform::ManualClock january(QDateTime(QDate(2026, 1, 3), QTime(10, 0)));
  platform::installClock(&january);
  cMain& c = cMain::instance();
  platform::writeFileAtomic(QString(DataFolder::Log) + "2026_1_10002.ini",
                            "A_03.01.2026_10:00:00_1_10002\r\nshort\r\n");
  platform::writeFileAtomic(QString(DataFolder::Log) + "2025_12_10002.ini",
                            "B_31.12.2025_23:00:00_0_10002\r\n");
  c.Read_log();
  EXPECT_EQ(c.loglist,
            QStringList({"A_03.01.2026_10:00:00_1_10002", "B_31.12.2025_23:00:00_0_10002"}));
  platform::deleteFile(QString(DataFolder::Log) + "2026_1_10002.ini");
  c.Read_log();
  EXPECT_TRUE(c.loglist.isEmpty());
  platform::installClock(&clock_);
}

TEST_F(Outcome, AttendanceLogAndPresentGuestsFile) {
  cMain& c = cMain::instance();
  Settings& s = Settings::instance();
  s.CovidLogFile->setChecked(true);
  s.PCountAktiv->setChecked(true);
  s.PCountIP->clear();  // no counter: its requests fail at once
  s.PCountQNoIP[3]->setChecked(true);
  const QString present = QString(DataFolder::COVIDlog) + "GastDa.log";

  // A ";" typed into the notes would cut the leaving line: it is written as ",".
  c.datarecord[10]->setText("Cola; Fanta");
  check("Meier", "x;10002;0");
  const QString entering = "15.01.2026;09:05:30;Meier;Anna;01.02.1980;;;;;Cola, Fanta;++EINLASS++";
  EXPECT_EQ(platform::readTextFile(QString(DataFolder::COVIDlog) + "2026_1.log"),
            entering + "\r\n");
  EXPECT_EQ(platform::readTextFile(present), entering + "\r\n");
  GastDaListe& list = GastDaListe::instance();
  ASSERT_EQ(list.GastDa->count(), 1);
  EXPECT_EQ(list.GastDa->item(0)->text(), "Meier  Anna  01.02.1980");
  EXPECT_TRUE(list.isVisible());

  // A new month starts a new log; the present-guests file is not split by month.
  c.datarecord[10]->clear();
  clock_.setNow(QDateTime(QDate(2026, 2, 1), QTime(0, 0, 5)));
  check("Huber", "x;10002;0");
  EXPECT_TRUE(platform::readTextFile(QString(DataFolder::COVIDlog) + "2026_2.log")
                  ->startsWith("01.02.2026;00:00:05;Huber;"));
  EXPECT_EQ(platform::readTextFile(present)->count("\r\n"), 2);
  EXPECT_EQ(list.GastDaLines.size(), 2);

  // With the 3G rule the line waits on the proof form instead of going to the log.
  s.covid3G->setChecked(true);
  const QString february = *platform::readTextFile(QString(DataFolder::COVIDlog) + "2026_2.log");
  check("Weber", "x;10002;0");
  EXPECT_EQ(platform::readTextFile(QString(DataFolder::COVIDlog) + "2026_2.log"), february);
  covid3G& proof = covid3G::instance();
  ASSERT_EQ(proof.GastDa->count(), 1);
  EXPECT_EQ(proof.GastDa->item(0)->text(), "0:00 - Weber Anna");
  EXPECT_TRUE(proof.C3GListe[0].startsWith("01.02.2026;00:00:")) << proof.C3GListe[0];
  EXPECT_TRUE(proof.C3GListe[0].contains(";Weber;Anna;01.02.1980;"));
  EXPECT_TRUE(proof.Timer1->isActive());
}

TEST_F(Outcome, PresentGuestsFileIsReadBackAtStart) {
  cMain& c = cMain::instance();
  GastDaListe& list = GastDaListe::instance();
  const QString present = QString(DataFolder::COVIDlog) + "GastDa.log";
  const QString a = "15.01.2026;09:05:30;Meier;Anna%20Maria;01.02.1980;;;;;;++EINLASS++";
  const QString b = "15.01.2026;09:07:00;Huber;Karl;03.04.1970;;;;;;++EINLASS++";
  struct Case {
    QString file;
    QStringList lines;
    QStringList rows;
    bool shown;
  };
  const Case cases[] = {
      // An error page line, a short line and a blank line are skipped; "%20" reads as a blank.
      {a + "\r\n<html><body>Fehler</body></html>\r\nkurz\r\n\r\n" + b + "\r\n",
       {QString(a).replace("%20", " "), b},
       {"Meier  Anna Maria  01.02.1980", "Huber  Karl  03.04.1970"},
       true},
      // All booked out: nothing to show.
      {"", {}, {}, false},
      // A line of fewer than five elements shows as it stands: each row keeps its entry.
      {b + "\r\nnur;drei;Elemente\r\n" + a + "\r\n",
       {b, "nur;drei;Elemente", QString(a).replace("%20", " ")},
       {"Huber  Karl  03.04.1970", "nur;drei;Elemente", "Meier  Anna Maria  01.02.1980"},
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file.toStdString());
    list.hide();
    ASSERT_TRUE(platform::writeTextFileAtomic(present, k.file));
    c.Read_GastDa();
    EXPECT_EQ(list.GastDaLines, k.lines);
    QStringList rows;
    for (int i = 0; i < list.GastDa->count(); ++i) rows << list.GastDa->item(i)->text();
    EXPECT_EQ(rows, k.rows);
    EXPECT_EQ(list.isVisible(), k.shown);
  }
  // A missing file empties the lists.
  platform::deleteFile(present);
  c.Read_GastDa();
  EXPECT_TRUE(list.GastDaLines.isEmpty());
  EXPECT_EQ(list.GastDa->count(), 0);
}

// A damaged line in the present-guests file, then a new guest: booking out the new guest
// from the shown list writes that guest's leaving line and keeps every other entry.
TEST_F(Outcome, BookingOutAfterADamagedLineTakesTheChosenGuest) {
  cMain& c = cMain::instance();
  Settings& s = Settings::instance();
  s.CovidLogFile->setChecked(true);
  s.PCountAktiv->setChecked(true);
  s.PCountIP->clear();
  s.PCountQNoIP[3]->setChecked(true);
  const QString present = QString(DataFolder::COVIDlog) + "GastDa.log";
  const QString huber = "15.01.2026;08:00:00;Huber;Karl;03.04.1970;;;;;;++EINLASS++";
  const QString damaged = "15.01.2026;08:10:00;Abel";
  const QString roth = "15.01.2026;08:20:00;Roth;Ida;07.08.1960;;;;;;++EINLASS++";
  ASSERT_TRUE(
      platform::writeTextFileAtomic(present, huber + "\r\n" + damaged + "\r\n" + roth + "\r\n"));
  c.show();
  c.Read_GastDa();
  GastDaListe& list = GastDaListe::instance();
  EXPECT_TRUE(list.isVisible());

  check("Weber", "x;10002;0");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  const QList<QListWidgetItem*> rows =
      list.GastDa->findItems("Weber  Anna  01.02.1980", Qt::MatchExactly);
  ASSERT_EQ(rows.size(), 1);
  const QListWidgetItem* row = rows.first();
  QTest::mouseClick(list.GastDa->viewport(), Qt::LeftButton, {},
                    list.GastDa->visualItemRect(row).center());
  ASSERT_TRUE(list.GastWeg->isEnabled());
  QTest::mouseClick(list.GastWeg, Qt::LeftButton);

  const QStringList written =
      platform::readTextFile(QString(DataFolder::COVIDlog) + "2026_1.log")->split("\r\n");
  ASSERT_GE(written.size(), 2);
  EXPECT_TRUE(written[written.size() - 2].endsWith(";Weber;Anna;01.02.1980;;;;;;;++VERLASSEN++"))
      << written.join("|").toStdString();
  EXPECT_EQ(platform::readTextFile(present), huber + "\r\n" + damaged + "\r\n" + roth + "\r\n");
  EXPECT_EQ(list.GastDaLines, QStringList({huber, damaged, roth}));
  EXPECT_EQ(list.GastDa->count(), 3);
}

TEST_F(Outcome, OneAdmissionDrivesThePeersInOrder) {
  sim::IoModule module;
  sim::PeopleCounter counter(80, 10);
  ASSERT_TRUE(module.start(21));
  ASSERT_TRUE(counter.startOnFreeAddress(90, 99));
  cMain& c = cMain::instance();
  Settings& s = Settings::instance();
  c.RIP0->setText("127");
  c.RIP1->setText("0");
  c.RIP->setText("0");
  c.RP->setText(QString::number(module.port()));
  c.GIP[1]->setText("21");
  c.R1a[0]->setChecked(true);
  c.R1sec->setText("3");
  s.PCountAktiv->setChecked(true);
  s.PCountIP->setText(counter.address());
  s.PCountQNoIP[0]->setChecked(true);
  // The point's display (display 1) on COM 3.
  testsupport::PtyPort display(3);
  ASSERT_TRUE(display.ok());
  if (c.LCD[0]->count() == 0)  // the lists are filled by the console's load
    c.LCD[0]->addItems({"No LCD", "Com1", "Com2", "Com3"});
  c.Check_LCDPort(1, 3);
  ASSERT_EQ(c.LCD[0]->currentIndex(), 3);
  display.read(2 + 2 + 12);  // the probe's commands and screen 7

  // What the peers had seen when the outcome waited before asking the counter again.
  struct Seen {
    QStringList relay, server, counter;
  };
  QList<Seen> atSleep;
  clock_.setSleepHook([&](int ms) {
    if (ms == 1500) atSleep << Seen{module.requests(), server().requestPaths(), counter.requests()};
  });
  server().clearRequests();
  check("Meier", "x;10003;0");
  clock_.setSleepHook({});

  const QString on = "/outputaccess0?PW=&State=ON&";
  ASSERT_EQ(atSleep.size(), 1);
  EXPECT_EQ(atSleep[0].relay, QStringList({on}));
  // The log request runs beside the admission: on its way by then, or through already.
  EXPECT_TRUE(atSleep[0].server.isEmpty() ||
              atSleep[0].server == QStringList({"DATA/kunde7/writelog.cgi"}));
  serverLog();
  ASSERT_EQ(server().requestPaths(), QStringList({"DATA/kunde7/writelog.cgi"}));
  EXPECT_EQ(server().requests().front().rawQuery,
            "2026_1_10002.ini---MExy01021980_15.01.2026_09:05:30_1_10003");
  EXPECT_EQ(atSleep[0].counter, QStringList({"/IN"}));
  EXPECT_EQ(counter.requests(), QStringList({"/IN", "/INMAX"}));
  EXPECT_EQ(c.txtCap->text(), "11");
  EXPECT_EQ(c.txtMAX->text(), "80");
  // Screen 9 twice on the point's display: its own and the one every display gets.
  const QByteArray screen9 = QByteArray::fromHex("FFB800000249FFB300000000");
  EXPECT_EQ(display.read(24, 30000), screen9 + screen9);
  // The door closes after its hold.
  EXPECT_EQ(c.RTimer1->interval(), 3001);
  c.RTimer1_Timer();
  EXPECT_EQ(module.requests(), QStringList({on, "/outputaccess0?PW=&State=OFF&"}));

  // A plain refusal logs "_0_" and opens nothing.
  module.clearRequests();
  counter.clearRequests();
  check("Schulz", "x;10002;1;31.12.2099");
  EXPECT_TRUE(serverLog().last().endsWith("_0_10002")) << serverLog().last().toStdString();
  EXPECT_TRUE(module.requests().isEmpty());
  EXPECT_TRUE(counter.requests().isEmpty());
  EXPECT_EQ(display.read(12), QByteArray::fromHex("FFB800000208FFB300000000"));
  devices::closeAllLcdPorts();
}

}  // namespace
