// The gate poll against the gates' IO modules on loopback: a bell press and its reaction in
// order, the door state, a silent module that holds up neither the other gates nor the
// console, events that come while the console is busy, the first silent press, a missing
// hygiene confirmation, the opening at once with one sensor for two doors, the busy marker,
// and the manipulation alarm.
#include <QTest>
#include <functional>

#include "chipcard_support.h"
#include "gate_fixture.h"
#include "messages/messcenterf.h"
#include "startup/twips.h"
#include "support/qt_print.h"

namespace {

using devicestest::GateSide;
using devicestest::waitFor;
using testsupport::PtyPort;

const QString Acr = QStringLiteral("ACS ACR122U PICC Interface 00 00");
const QString Hid = QStringLiteral("HID Global veriCLASS Reader 01 00");
const QStringList AllGates{"g1", "g2", "g3", "g4", "g5"};

class GatePoll : public GateSide {};

TEST_F(GatePoll, BellAtGate1RunsTheReactionInOrderThenTheGatesBehindIt) {
  cMain& c = console();
  Settings::instance().SKaktiv->setChecked(true);
  viewerConnected_ = true;
  c.Cam[1]->setText("3");
  c.GIS[0]->setChecked(true);
  c.FPSN[1]->setCurrentIndex(2);  // the second scanner, "BBBBBB"
  pcsc_.setReaders({Acr, Hid});
  PtyPort com2(2), com5(5);
  addDisplay(com2, 1, 2);
  addDisplay(com5, 3, 5);
  gate(1).scriptStatus("0;1;0;0");
  gate(3).scriptStatus("0;0;0;1");  // door 3 stands open

  tick();
  EXPECT_EQ(events(), QStringList({"camera connected?", "camera channel 2", "camera follow-up",
                                   "sound Ring01.wav", "page 2", "ON 1",
                                   "fingerprint 1 at G1: Es hat geklingel ! Einlass 1"}));
  // The fingerprint screen, then the card screen, on every configured display.
  EXPECT_EQ(screensOn(com2), QList<int>({4, 15}));
  EXPECT_EQ(screensOn(com5), QList<int>({4, 15}));
  EXPECT_EQ(c.Meldung->text(), "Warte auf Chipcard.");
  EXPECT_EQ(QN_chipcard::instance().Timer3->interval(), 5000);
  EXPECT_TRUE(QN_chipcard::instance().Timer3->isActive());
  EXPECT_TRUE(c.Timer1->isActive());
  EXPECT_EQ(c.Inputhelper->text(), "G1");
  EXPECT_EQ(c.Dused, "0");
  EXPECT_EQ(start::instance().TComm[0], "0");
  EXPECT_EQ(c.hScanner, 101);
  // The gates behind gate 1 were polled and handled in the same tick.
  EXPECT_EQ(polledGates(), AllGates);
  EXPECT_FALSE(c.PicAuf[3]->isHidden());
  EXPECT_FALSE(c.PicAuf[1]->isHidden());  // opened by the relay
}

TEST_F(GatePoll, ABellOpensAtOnceOnlyWhereItsGateIsSetSo) {
  struct Case {
    int gate;
    int openSwitch;  // GIS index ticked, -1 none
    QStringList switched;
  };
  const Case cases[] = {
      {1, 0, {"ON 1"}}, {4, 3, {"ON 4"}}, {1, -1, {}}, {2, 0, {}},  // another gate's switch
      {5, 3, {}},                                                   // gate 5 has no switch
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gate);
    cMain& c = console();
    c.RTimer1_Timer();  // no release pending from the case before
    for (QCheckBox* box : c.GIS) box->setChecked(false);
    if (k.openSwitch >= 0) c.GIS[k.openSwitch]->setChecked(true);
    clearRequests();
    clearEvents();
    gate(k.gate).scriptStatus("0;1;0;0");
    tick();
    EXPECT_EQ(switches(), k.switched);
    EXPECT_EQ(c.Inputhelper->text(), QStringLiteral("G%1").arg(k.gate));
    EXPECT_EQ(events().filter("page"), QStringList{QStringLiteral("page %1").arg(k.gate + 1)});
    EXPECT_EQ(c.Meldung->text(), QStringLiteral("Es hat geklingel ! Einlass %1").arg(k.gate));
    // The door's switch-on takes the bell's indicator and text away again.
    EXPECT_EQ(c.InputMtxt->text(),
              k.switched.isEmpty() ? QStringLiteral("Klingel an Einlass %1").arg(k.gate) : "");
    EXPECT_EQ(c.InputM->isHidden(), !k.switched.isEmpty());
    EXPECT_EQ(polledGates(), AllGates);
  }
}

// The door a bell opens at once is switched off after the hold also when its module answers
// the switch-on too late: the module may well have switched.
TEST_F(GatePoll, ADoorOpenedAtTheBellIsReleasedEvenWhenItsModuleAnswersLate) {
  cMain& c = console();
  c.GIS[1]->setChecked(true);
  c.RelayTimeoutMs = 300;
  c.R1sec->setText("0.2");
  gate(2).setLateMs(30000);                     // long after the console gave up
  gate(2).script(sim::IoModule::Answer::Ok);    // the status request
  gate(2).script(sim::IoModule::Answer::Late);  // the switch-on
  gate(2).scriptStatus("0;1;0;0");
  tick();
  EXPECT_EQ(c.InputMtxt->text(), "Tür/Gate 2 Fehler !");
  EXPECT_TRUE(c.PicAuf[2]->isHidden());
  EXPECT_TRUE(waitFor([&] { return switches() == QStringList({"ON 2", "OFF 2"}); }));
  EXPECT_EQ(c.pendingRelease(), -1);
}

TEST_F(GatePoll, DoorStateAndEventsAreReadFieldByField) {
  struct Case {
    const char* reply;
    bool doorShown;
    bool bell;
  };
  const Case cases[] = {
      {"7;0;9;1", true, false},    {"7;0;9;0", false, false}, {"0; 1;0;1", true, false},
      {"0;01;0;1.0", true, false}, {"0;1;0;1x", true, true},  {"0;3;0;2", false, false},
  };
  cMain& c = console();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reply);
    clearEvents();
    c.Meldung->clear();
    c.PicAuf[2]->setVisible(!k.doorShown);
    gate(2).scriptStatus(k.reply);
    tick();
    EXPECT_EQ(!c.PicAuf[2]->isHidden(), k.doorShown);
    EXPECT_EQ(events().contains("page 3"), k.bell);
    EXPECT_EQ(c.Meldung->text() == "Es hat geklingel ! Einlass 2", k.bell);
  }
  // A reply without a door field leaves the door as it is shown.
  c.PicAuf[2]->show();
  gate(2).scriptStatus("0;0");
  tick();
  EXPECT_FALSE(c.PicAuf[2]->isHidden());
}

// The door contact a gate's module reports decides which of its doors shows, and a station
// on the gate panel always shows one that staff can click: the open door while the contact
// reads open, the closed one when it reads shut, the switch-on's open door included.
TEST_F(GatePoll, TheDoorContactShowsOneDoorStaffCanClick) {
  cMain& c = console();
  c.show();
  c.Gnr[2]->show();    // on the panel, as the station load shows it
  c.PicZu[4]->hide();  // not on the panel
  auto shows = [&c](int g) -> QLabel* {
    QWidget* at = c.childAt(c.PicZu[g]->geometry().center());
    for (QLabel* door : {c.PicZu[g], c.PicAuf[g]})
      if (at == door && door->isVisible() && !door->pixmap().isNull()) return door;
    return nullptr;
  };
  c.R1sec->setText("60");  // the release does not come within the test
  QTest::mouseClick(c.PicZu[2], Qt::LeftButton);
  EXPECT_EQ(shows(2), c.PicAuf[2]);
  for (const char* reply : {"0;0;0;1", "0;0;0;0", "0;0;0;1", "0;0;0;0"}) {
    SCOPED_TRACE(reply);
    const bool open = QByteArray(reply).endsWith('1');
    for (const int g : {2, 4}) gate(g).scriptStatus(reply);
    tick();
    EXPECT_EQ(shows(2), open ? c.PicAuf[2] : c.PicZu[2]);
    EXPECT_TRUE(c.PicZu[4]->isHidden());
  }
  // The open door the contact reports takes the click and switches off at once.
  gate(2).scriptStatus("0;0;0;1");
  tick();
  ASSERT_EQ(shows(2), c.PicAuf[2]);
  QTest::mouseClick(c.PicAuf[2], Qt::LeftButton);
  EXPECT_EQ(switches(), QStringList({"ON 2", "OFF 2"}));
}

// A module that does not answer holds up neither the other gates nor the console. With the
// poll timer running as on the station, gate 1 holds its request; meanwhile gate 2 is asked
// again and again, its bell opens its door at once, and the console takes a click. Cut off,
// gate 1 reads "Fehler" and is asked again; the console's own time-out ends that request
// while the module still holds it, and gate 1 reads "OK-war Fehler" once it answers.
TEST_F(GatePoll, ASilentModuleHoldsUpNeitherTheOtherGatesNorTheConsole) {
  cMain& c = console();
  c.GIS[1]->setChecked(true);  // gate 2 opens at the bell
  gate(1).setDefault(sim::IoModule::Answer::Hold);
  gate(2).scriptStatus("0;1;0;0");
  const auto asked = [this](int g) { return gate(g).requests().count("/allout?PW=&"); };

  c.TimerInputs->start(150);
  ASSERT_TRUE(waitFor([&] { return switches().contains("ON 2"); }));
  // Gate 1's first request is still out: the door did not wait for it.
  EXPECT_EQ(c.GI[1]->text(), "Gate 1 Input");
  EXPECT_TRUE(waitFor([&] { return gate(1).held() == 1; }));
  EXPECT_EQ(asked(1), 1);
  EXPECT_EQ(events(), QStringList({"sound Ring01.wav", "page 3", "ON 2"}));
  // The console takes a click meanwhile, and the other gates are asked on.
  QTest::mouseClick(c.Ruf[0], Qt::LeftButton);
  EXPECT_EQ(events().last(), "page 1");
  ASSERT_TRUE(waitFor([&] { return asked(2) >= 4 && asked(5) >= 4; }));
  EXPECT_EQ(asked(1), 1);
  EXPECT_EQ(c.GI[1]->text(), "Gate 1 Input");

  // The module cuts the request off; a later tick asks gate 1 again, now under a short
  // time-out of the console's.
  c.GatePollTimeoutMs = 2000;
  gate(1).release();
  ASSERT_TRUE(waitFor([&] { return c.GI[1]->text() == "Fehler"; }));
  ASSERT_TRUE(waitFor([&] { return asked(1) == 2; }));
  // The console's time-out ends that request, and the next tick asks again while the module
  // still holds it: it was not cut early.
  EXPECT_TRUE(waitFor([&] { return gate(1).held() == 2; }));

  // Gate 1 answers again.
  gate(1).setDefault(sim::IoModule::Answer::Ok);
  gate(1).release();
  ASSERT_TRUE(waitFor([&] { return c.GI[1]->text() == "OK-war Fehler"; }));
  c.TimerInputs->stop();
  ASSERT_TRUE(waitFor([&] { return !c.gatePollRunning(); }));
  c.GI_Click(1);
  EXPECT_EQ(c.GI[1]->text(), "Gate 1 Input");
}

// A bell or a dispenser use a module reports only once, whose reply comes while the console
// is busy with a card search or a fingerprint run, is not lost: nothing is asked meanwhile,
// and what came is taken up by the first tick after.
TEST_F(GatePoll, AnEventThatComesWhileTheConsoleIsBusyIsKept) {
  struct Road {
    const char* name;
    std::function<void(const std::function<void()>& meanwhile)> run;
  };
  cMain& c = console();
  pcsc_.setReaders({Acr});
  devicestest::listCardGuest("Meier", "04A1B2C3D4E5F6");
  for (QCheckBox* automatic : c.Sa) automatic->setChecked(true);
  const Road roads[] = {
      {"card search",
       [&](const std::function<void()>& meanwhile) {
         c.OperationEntered = [&](const char* operation) {
           if (QLatin1String(operation) == QLatin1String("CheckIt_Click")) meanwhile();
         };
         QN_chipcard& reader = QN_chipcard::instance();
         reader.Show();
         reader.Timer1->stop();
         reader.Timer2->stop();
         reader.btnConnect_Click();  // no card yet
         pcsc_.layOn(Acr, QByteArray::fromHex("04A1B2C3D4E5F69000"));
         reader.btnConnect_Click();
         c.OperationEntered = nullptr;
         pcsc_.lift(Acr);
       }},
      {"fingerprint run",
       [&](const std::function<void()>& meanwhile) {
         c.FPaktiv->setChecked(true);
         c.FPSN[0]->setCurrentIndex(1);
         scanners_.duringTouch = meanwhile;
         c.FPIdent->setEnabled(true);  // as the console's load leaves it
         c.FPIdent->show();
         QTest::mouseClick(c.FPIdent, Qt::LeftButton);
         scanners_.duringTouch = nullptr;
       }},
  };
  // What a module reports once: a bell at gate 2, a dispenser use at point 3.
  struct Report {
    const char* name;
    sim::IoModule* module;
    const char* status;
    std::function<bool()> takenUp;
  };
  Settings& s = Settings::instance();
  s.HS[3]->setChecked(true);
  const Report reports[] = {
      {"bell", &gate(2), "0;1;0;0",
       [&] {
         return events().contains("page 3") && c.Meldung->text() == "Es hat geklingel ! Einlass 2";
       }},
      {"dispenser", &point(3), "0;1", [&] { return s.H1[3]->text() == "1"; }},
  };
  for (const Road& road : roads) {
    for (const Report& report : reports) {
      SCOPED_TRACE(std::string(road.name) + " / " + report.name);
      clearRequests();
      clearEvents();
      c.Meldung->clear();
      s.H1[3]->setText("0");
      // The reply takes a while; it reports the event in it, and never again.
      report.module->setLateMs(300);
      report.module->script(sim::IoModule::Answer::Late);
      report.module->scriptStatus(report.status);
      c.TimerInputs_Timer();
      bool cameDuringTheRoad = false;
      int askedDuringTheRoad = -1;
      road.run([&] {
        // The reply comes while the road is busy; a tick meanwhile asks nothing.
        cameDuringTheRoad = waitFor([&] { return !c.gatePollRunning(); });
        c.TimerInputs_Timer();
        // What the tick asked would be answered, and so seen by the modules, by now.
        EXPECT_TRUE(waitFor([&] { return !c.gatePollRunning(); }));
        askedDuringTheRoad = int(polledGates().size() + point(3).requests().size());
      });
      EXPECT_TRUE(cameDuringTheRoad);
      EXPECT_EQ(askedDuringTheRoad, 6);
      EXPECT_FALSE(report.takenUp());
      // The first tick after takes it up.
      tick();
      EXPECT_TRUE(report.takenUp());
    }
  }
}

// Whether a module answered is told by the reply's status, never by its body: an error status
// is no answer whatever its body reads, and a success is one whatever its body reads.
TEST_F(GatePoll, TheStatusNotTheBodyTellsWhetherAModuleAnswered) {
  struct Case {
    const char* name;
    std::function<void(sim::IoModule&)> answer;
    bool answered;
  };
  const Case cases[] = {
      {"error page", [](sim::IoModule& m) { m.script(sim::IoModule::Answer::ErrorPage); }, false},
      {"cut", [](sim::IoModule& m) { m.script(sim::IoModule::Answer::Silence); }, false},
      {"error status, a plain body that reads as a bell",
       [](sim::IoModule& m) { m.scriptReply(500, "0;1;0;1"); }, false},
      {"success, a page of HTML",
       [](sim::IoModule& m) { m.scriptReply(200, "<html><body>Eingang 3: AUS</body></html>"); },
       true},
  };
  cMain& c = console();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clearEvents();
    c.PicAuf[3]->hide();
    k.answer(gate(3));
    tick();
    EXPECT_EQ(c.GI[3]->text(), k.answered ? "Gate 3 Input" : "Fehler");
    EXPECT_TRUE(events().isEmpty());  // no bell either way
    EXPECT_TRUE(c.PicAuf[3]->isHidden());
    if (k.answered) continue;
    // The module marked is asked again at the next tick.
    tick();
    EXPECT_EQ(c.GI[3]->text(), "OK-war Fehler");
    c.GI_Click(3);
  }
}

TEST_F(GatePoll, NothingIsPolledWhileACardRunsNorAtGatesWithoutAddress) {
  cMain& c = console();
  Settings& s = Settings::instance();
  s.HS[0]->setChecked(true);
  c.nocard = "card";
  tick();
  EXPECT_TRUE(polledGates().isEmpty());
  EXPECT_TRUE(point(0).requests().isEmpty());
  c.nocard = "nocard";

  c.GIP[3]->clear();
  c.GIP[4]->setText("0");
  c.GI[5]->setChecked(false);
  tick();
  EXPECT_EQ(polledGates(), QStringList({"g1", "g2"}));
  EXPECT_EQ(point(0).requests(), QStringList{"/allout?PW=&"});
}

TEST_F(GatePoll, WithTheSecondPressSettingTheFirstPressOfAGateIsSilent) {
  cMain& c = console();
  Settings::instance().K2->setChecked(true);
  c.GIS[3]->setChecked(true);  // gate 4 opens at the bell
  auto press = [&](int g) {
    clearEvents();
    gate(g).scriptStatus("0;1;0;0");
    tick();
    c.RTimer1_Timer();  // the door's release
    return events().filter(QRegularExpression("^(sound|page)"));
  };
  c.GIS[3]->setChecked(false);
  EXPECT_TRUE(press(4).isEmpty());
  EXPECT_EQ(c.playS[3], "1");
  EXPECT_EQ(c.Meldung->text(), "Es hat geklingel ! Einlass 4");  // the texts all the same
  EXPECT_TRUE(press(1).isEmpty());                               // gate 1's own marker was "0"
  EXPECT_EQ(c.playS[0], "1");
  c.GIS[3]->setChecked(true);
  EXPECT_EQ(press(4), QStringList({"sound Ring01.wav", "page 5"}));
  EXPECT_EQ(c.playS[3], "0");  // cleared by the opening
  EXPECT_EQ(c.playS[0], "1");
  EXPECT_TRUE(press(4).isEmpty());
}

TEST_F(GatePoll, AMissingHygieneConfirmationEndsTheTickAfterBellAndTexts) {
  cMain& c = console();
  Settings& s = Settings::instance();
  s.HS[3]->setChecked(true);
  s.H1[3]->setText("0");
  c.GIS[2]->setChecked(true);
  c.FPSN[3]->setCurrentIndex(1);
  pcsc_.setReaders({Acr, Hid});
  PtyPort com2(2), com5(5);
  addDisplay(com2, 1, 2);
  addDisplay(com5, 4, 5);
  gate(3).scriptStatus("0;1;0;0");
  // Gate 4's reply comes after gate 3's bell was handled.
  gate(4).setLateMs(300);
  gate(4).script(sim::IoModule::Answer::Late);
  gate(4).scriptStatus("0;1;0;0");
  c.Inputhelper->setText("I");

  tick();
  EXPECT_EQ(events(), QStringList({"sound Ring01.wav", "page 4"}));
  EXPECT_EQ(c.Meldung->text(), "Fehlende Hygienemaßnamen Tür/Gate 3");
  EXPECT_EQ(c.InputMtxt->text(), "Klingel an Einlass 3");
  EXPECT_EQ(screensOn(com2), QList<int>{6});
  EXPECT_EQ(screensOn(com5), QList<int>{6});
  EXPECT_EQ(c.Inputhelper->text(), "I");  // no identification request
  EXPECT_TRUE(switches().isEmpty());
  // Gate 4's bell waits for the next tick, which takes it without asking again.
  clearEvents();
  clearRequests();
  tick();
  EXPECT_EQ(events(), QStringList({"sound Ring01.wav", "page 5"}));
  EXPECT_FALSE(gate(4).requests().contains("/allout?PW=&"));
  EXPECT_EQ(c.Inputhelper->text(), "G4");

  // With the confirmation the same press goes on.
  clearEvents();
  s.H1[3]->setText("1");
  gate(3).scriptStatus("0;1;0;0");
  tick();
  EXPECT_EQ(switches(), QStringList{"ON 3"});
  EXPECT_EQ(s.H1[3]->text(), "0");  // consumed by the opening
  EXPECT_TRUE(events().contains("fingerprint 0 at G3: Es hat geklingel ! Einlass 3"));
}

TEST_F(GatePoll, OneSensorForTwoDoorsConsumesBothPointsWhenTheDoorOpens) {
  cMain& c = console();
  Settings& s = Settings::instance();
  s.S1T2->setChecked(true);
  s.HT[2]->setChecked(true);
  c.GIS[1]->setChecked(true);
  for (int point : {1, 2}) {
    s.H1[point]->setText("1");
    s.H2[point]->setText("1");
    s.TimerH[point]->start(60000);
  }
  gate(2).scriptStatus("0;1;0;0");
  tick();
  EXPECT_EQ(switches(), QStringList{"ON 2"});
  for (int point : {1, 2}) {
    EXPECT_EQ(s.H1[point]->text(), "0") << point;
    EXPECT_EQ(s.H2[point]->text(), "0") << point;
    EXPECT_FALSE(s.TimerH[point]->isActive()) << point;
  }
}

TEST_F(GatePoll, WhileARequestIsBeingStartedNoSecondOneStarts) {
  cMain& c = console();
  c.FPSN[2]->setCurrentIndex(1);
  c.FPSN[3]->setCurrentIndex(1);
  pcsc_.setReaders({Acr, Hid});
  // A busy marker left standing: bell and texts, no request.
  c.Dused = "1";
  gate(2).scriptStatus("0;1;0;0");
  tick();
  EXPECT_EQ(events(), QStringList({"sound Ring01.wav", "page 3"}));
  EXPECT_EQ(c.Meldung->text(), "Es hat geklingel ! Einlass 2");
  EXPECT_EQ(c.Inputhelper->text(), "G2");
  EXPECT_FALSE(QN_chipcard::instance().Timer3->isActive());

  // While the gate's scanner waits for a finger, the console's timers run on: their ticks
  // start no poll, so no second request.
  c.Dused = "0";
  clearEvents();
  clearRequests();
  int pollsDuringTouch = -1;
  scanners_.duringTouch = [&] {
    EXPECT_EQ(c.Dused, "1");
    EXPECT_TRUE(waitFor([&] { return polledGates().size() >= 5; }));
    c.TimerInputs_Timer();
    QCoreApplication::processEvents();
    pollsDuringTouch = int(polledGates().size());
  };
  gate(2).scriptStatus("0;1;0;0");
  gate(3).scriptStatus("0;1;0;0");
  tick();
  scanners_.duringTouch = nullptr;
  EXPECT_EQ(pollsDuringTouch, 5);  // only the tick's own requests
  EXPECT_EQ(polledGates(), AllGates);
  // Both gates' bells were handled, each with its own requests, in the order their replies
  // came.
  QStringList requested = events().filter("fingerprint");
  requested.sort();
  EXPECT_EQ(requested, QStringList({"fingerprint 0 at G2: Es hat geklingel ! Einlass 2",
                                    "fingerprint 0 at G3: Es hat geklingel ! Einlass 3"}));
  EXPECT_EQ(c.Dused, "0");
}

TEST_F(GatePoll, ManipulationAlarm) {
  struct Case {
    bool noSiren;
    bool callButton;
    QStringList heard;
  };
  const Case cases[] = {
      {true, true, {"page 7"}},
      {false, true, {"page 7", "sound ALERT.wav"}},
      {false, false, {"sound ALERT.wav"}},
  };
  cMain& c = console();
  Settings::instance().SKaktiv->setChecked(true);
  viewerConnected_ = true;
  c.Cam[3]->setText("5");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.heard.join(", ").toStdString());
    c.kGA->setChecked(k.noSiren);
    c.Ruf[0]->setVisible(k.callButton);
    for (QLabel* label : c.Mani1) label->hide();
    clearEvents();
    clock_.setNow(QDateTime(QDate(2026, 1, 15), QTime(22, 7, 3)));
    gate(3).scriptStatus("0;2;0;0");
    tick();
    EXPECT_EQ(c.Meldung->text(), "MANIPULATION  an Einlass 3");
    EXPECT_EQ(c.Rufx, k.callButton ? "8" : "0");
    for (QLabel* label : c.Mani1) EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(c.Mani1[0]->text(), "Manipulation");
    EXPECT_EQ(c.Mani1[2]->text(), "22:07:03");
    EXPECT_EQ(c.Mani1[3]->text(), "an Einlass 3");
    EXPECT_EQ(c.InputMtxt->text(), "MANIPULATION");
    EXPECT_FALSE(c.InputM->isHidden());
    QStringList expected = k.callButton ? QStringList{"page 7"} : QStringList{};
    expected << "camera connected?"
             << "camera channel 4"
             << "camera follow-up";
    if (!k.noSiren) expected << "sound ALERT.wav";
    EXPECT_EQ(events(), expected);
    c.Rufx = "0";
  }
  QTest::mouseClick(c.Mani1[1], Qt::LeftButton);
  for (QLabel* label : c.Mani1) EXPECT_TRUE(label->isHidden());
}

// The bell's alert as staff see it on a shown console at 1920 x 1080 with the message
// centre open: the text in large type in the middle of the red overlay, whole and clear of
// the message centre, which also leaves the gate panel and its status line free. After a
// door's failure the text is back to one line beside the gate panel.
TEST_F(GatePoll, TheBellAlertIsReadableInTheMiddleOfTheOverlay) {
  cMain& c = console();
  for (QCheckBox* box : c.GIS) box->setChecked(false);
  c.Label37->show();
  c.StatusEinlass->show();
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c, 30000));
  MessCenterF& centre = MessCenterF::instance();
  centre.showOverConsole();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&centre, 30000));
  // The station's console has the whole screen and no window frames; frames that the test
  // platform adds (the console's and the centre's) are allowed for.
  const auto frame = [](const QWidget* w) { return w->geometry().x() - w->frameGeometry().x(); };
  const int m = frame(&centre) + frame(&c);
  const QRect centrePlace = centre.geometry().adjusted(m, m, -m, -m);

  for (const auto& [script, text] :
       {std::pair{"0;1;0;0", "Klingel an Einlass 1"}, std::pair{"0;2;0;0", "MANIPULATION"}}) {
    SCOPED_TRACE(text);
    gate(1).scriptStatus(script);
    tick();
    ASSERT_TRUE(c.InputM->isVisible());
    const QLabel* alert = c.InputMtxt;
    ASSERT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), text);
    EXPECT_GE(alert->font().pointSize(), 20);
    // The text's own rectangle, on the screen.
    const QSize need = alert->fontMetrics().size(0, alert->text());
    const QRect textRect(
        alert->mapToGlobal(alert->rect().center() - QPoint(need.width() / 2, need.height() / 2)),
        need);
    const QRect overlay(c.InputM->mapToGlobal(QPoint(0, 0)), c.InputM->size());
    EXPECT_TRUE(overlay.contains(textRect));
    EXPECT_LE(std::abs(textRect.center().x() - overlay.center().x()), 2);
    EXPECT_LE(std::abs(textRect.center().y() - overlay.center().y()), 2);
    EXPECT_LE(need.width(), alert->width());
    EXPECT_FALSE(centrePlace.intersects(textRect));
    // The hold clears the screen and the overlay with it.
    for (int n = 0; n < 16; ++n) c.Timer1_Timer();
    EXPECT_TRUE(c.InputM->isHidden());
  }
  for (const QWidget* part :
       {static_cast<const QWidget*>(c.Label37), static_cast<const QWidget*>(c.StatusEinlass)}) {
    const QRect place(part->mapToGlobal(QPoint(0, 0)), part->size());
    EXPECT_FALSE(centrePlace.intersects(place)) << part->objectName().toStdString();
  }

  // A door that fails to open while the overlay shows: its one line beside the gate panel.
  gate(1).scriptStatus("0;1;0;0");
  tick();
  ASSERT_TRUE(c.InputM->isVisible());
  gate(1).script(sim::IoModule::Answer::ErrorPage);
  c.PicZu_Click(1);
  EXPECT_EQ(c.InputMtxt->text(), "Tür/Gate 1 Fehler !");
  EXPECT_EQ(c.InputMtxt->geometry(),
            QRect(startup::twipsToPixels(14640), startup::twipsToPixels(8640),
                  startup::twipsToPixels(4200), startup::twipsToPixels(255)));
}

}  // namespace
