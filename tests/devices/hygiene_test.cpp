// The hygiene sensors against their IO modules on loopback, polled by the gate poll's tick:
// the confirmation flags and their hold timers, one sensor for two doors, silent modules
// and their texts, replies judged by their status, and a hold time that would never end.
#include "gate_fixture.h"
#include "support/qt_print.h"

namespace {

using devicestest::GateSide;

class Hygiene : public GateSide {
 protected:
  void SetUp() override {
    GateSide::SetUp();
    // Only the sensors are polled.
    for (int g = 1; g <= 5; ++g) console().GI[g]->setChecked(false);
  }
  static Settings& settings() { return Settings::instance(); }
  static QStringList flags(int point) {
    return {settings().H1[point]->text(), settings().H2[point]->text()};
  }
};

TEST_F(Hygiene, AReportedEventConfirmsItsPointForTheHoldTime) {
  struct Case {
    int point;
    bool dispenser, thermal;  // the boxes ticked
    const char* reply;
    QStringList flags;
  };
  const Case cases[] = {
      {3, false, true, "0;2", {"0", "1"}},
      {4, false, true, "0;1;0;0", {"1", "0"}},  // not required, confirmed all the same
      {0, true, false, "9;1;7", {"1", "0"}},    // the counter, with TimerH0
      {5, true, true, "0;3", {"0", "0"}},
      {2, true, true, "0; 2", {"0", "0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.point);
    Settings& s = settings();
    s.HS[k.point]->setChecked(k.dispenser);
    s.HT[k.point]->setChecked(k.thermal);
    s.Hsec->setText("45");
    point(k.point).scriptStatus(k.reply);
    tick();
    EXPECT_EQ(point(k.point).requests(), QStringList{"/allout?PW=&"});
    EXPECT_EQ(flags(k.point), k.flags);
    const bool confirmed = k.flags.contains("1");
    EXPECT_EQ(s.TimerH[k.point]->isActive(), confirmed);
    if (confirmed) {
      EXPECT_EQ(s.TimerH[k.point]->interval(), 45000);
    }
    for (int other = 0; other < 6; ++other) {
      if (other != k.point) {
        EXPECT_FALSE(s.TimerH[other]->isActive()) << other;
      }
    }
    // The timer ends the confirmation.
    if (confirmed) s.TimerH_Timer(k.point);
    EXPECT_EQ(flags(k.point), QStringList({"0", "0"}));
    s.HS[k.point]->setChecked(false);
    s.HT[k.point]->setChecked(false);
    clearRequests();
  }
}

TEST_F(Hygiene, PointsWithoutARequiredSensorOrAddressAreNotAsked) {
  Settings& s = settings();
  s.HS[1]->setChecked(true);
  s.HIP[1]->clear();
  s.HT[2]->setChecked(true);
  tick();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(point(i).requests().size(), i == 2 ? 1 : 0) << i;
}

TEST_F(Hygiene, OneSensorForTwoDoorsConfirmsBothAndItsTimerEndsBoth) {
  Settings& s = settings();
  s.S1T2->setChecked(true);
  s.HS[1]->setChecked(true);
  point(1).scriptStatus("0;1");
  tick();
  EXPECT_EQ(flags(1), QStringList({"1", "0"}));
  EXPECT_EQ(flags(2), QStringList({"1", "0"}));
  EXPECT_TRUE(s.TimerH[1]->isActive());
  EXPECT_FALSE(s.TimerH[2]->isActive());
  s.TimerH_Timer(1);
  EXPECT_EQ(flags(1), QStringList({"0", "0"}));
  EXPECT_EQ(flags(2), QStringList({"0", "0"}));
}

TEST_F(Hygiene, ASilentModuleShowsItsTextsAndTheNextPointIsStillAsked) {
  Settings& s = settings();
  s.HS[2]->setChecked(true);  // only the dispenser is required: both texts all the same
  s.H1[2]->setText("1");
  s.HS[3]->setChecked(true);
  s.HT[3]->setChecked(true);
  point(2).script(sim::IoModule::Answer::Silence);
  point(3).scriptStatus("0;1");
  tick();
  EXPECT_EQ(s.HS[2]->text(), "Fehler Spender");
  EXPECT_EQ(s.HT[2]->text(), "Fehler Thermalkamera");
  EXPECT_EQ(flags(2), QStringList({"1", "0"}));  // kept
  EXPECT_EQ(flags(3), QStringList({"1", "0"}));
  // The module answers again: the recovery texts carry the point's number.
  ASSERT_TRUE(devicestest::waitFor([&] {
    console().TimerInputs_Timer();
    return s.HS[2]->text() != QLatin1String("Fehler Spender");
  }));
  EXPECT_EQ(s.HS[2]->text(), "Spender 2 OK-war Fehler");
  EXPECT_EQ(s.HT[2]->text(), "Thermalkamera 2 OK-war Fehler");
}

// The status tells whether a sensor module answered, never the body: an error status whose
// body reads as a dispenser use confirms nothing; a success with a page of HTML is an answer
// without an event.
TEST_F(Hygiene, TheStatusNotTheBodyTellsWhetherASensorAnswered) {
  Settings& s = settings();
  s.HS[1]->setChecked(true);
  point(1).scriptReply(500, "0;1");
  tick();
  EXPECT_EQ(s.HS[1]->text(), "Fehler Spender");
  EXPECT_EQ(s.HT[1]->text(), "Fehler Thermalkamera");
  EXPECT_EQ(flags(1), QStringList({"0", "0"}));
  EXPECT_FALSE(s.TimerH[1]->isActive());

  point(1).scriptReply(200, "<html><body>Spender 1</body></html>");
  tick();
  EXPECT_EQ(s.HS[1]->text(), "Spender 1 OK-war Fehler");
  EXPECT_EQ(s.HT[1]->text(), "Thermalkamera 1 OK-war Fehler");
  EXPECT_EQ(flags(1), QStringList({"0", "0"}));
}

// A hold of 0, or a text without a number, would give a timer that never fires and a
// confirmation valid for ever: the hold is one second at least.
TEST_F(Hygiene, AHoldWithoutSecondsStillEnds) {
  Settings& s = settings();
  s.HT[4]->setChecked(true);
  for (const char* hold : {"0", "", "sechzig", "-10"}) {
    SCOPED_TRACE(hold);
    s.Hsec->setText(hold);
    point(4).scriptStatus("0;2");
    tick();
    ASSERT_EQ(flags(4), QStringList({"0", "1"}));
    EXPECT_TRUE(s.TimerH[4]->isActive());
    EXPECT_EQ(s.TimerH[4]->interval(), 1000);
    s.TimerH_Timer(4);
    EXPECT_EQ(flags(4), QStringList({"0", "0"}));
  }
}

}  // namespace
