// The console's door relays against relay modules on loopback: the door pictures staff click,
// the switch-on a check sends, the release after the hold, the one-release-at-a-time rule,
// failing and silent modules and the warning of a door that did not close, and the station
// and address fields.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <array>
#include <functional>
#include <memory>

#include "admission/covid3g.h"
#include "admission/oasis_state.h"
#include "devices/relays.h"
#include "io_module.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/station_marks.h"
#include "startup/twips.h"
#include "support/central_server_fixture.h"
#include "support/door_look.h"
#include "support/qt_print.h"
#include "support/sync_record.h"
#include "support/tick_watch.h"
#include "support/wait.h"

using sim::IoModule;
using startup::twipsToPixels;

namespace {

const QString On = QStringLiteral("/outputaccess0?PW=&State=ON&");
const QString Off = QStringLiteral("/outputaccess0?PW=&State=OFF&");

TEST(RelayRules, UrlsIntervalsAndReplies) {
  const devices::RelayAddress address{"192", "168", "2", "17", "85"};
  EXPECT_EQ(devices::relayUrl(address, true), "http://192.168.2.17:85/outputaccess0?PW=&State=ON&");
  EXPECT_EQ(devices::relayUrl(address, false),
            "http://192.168.2.17:85/outputaccess0?PW=&State=OFF&");
  EXPECT_EQ(devices::releaseIntervalMs("3", 4), 3004);
  EXPECT_EQ(devices::releaseIntervalMs("1.5s", 0), 1500);
  EXPECT_EQ(devices::releaseIntervalMs("0.0025", 0), 2);  // 2.5 ms: half to even
  EXPECT_EQ(devices::releaseIntervalMs("0.0035", 0), 4);
  EXPECT_EQ(devices::releaseIntervalMs("abc", 5), 5);
  EXPECT_EQ(devices::releaseIntervalMs("-3", 2), 2);
  EXPECT_EQ(devices::releaseIntervalMs("99999999", 5), devices::MaxHoldSeconds * 1000 + 5);
}

// A switch-on is judged by its status and by whether the module said anything, never by
// what it said; a switch-off by its status alone.
TEST(RelayRules, TheReplyJudgesTheSwitchAndASentSwitchIsReleased) {
  struct Case {
    bool sent;
    int status;
    const char* body;
    bool switched;
    bool released;
    bool offTaken;
  };
  const Case cases[] = {
      {true, 200, "OK", true, true, true},
      {true, 200, "State=ON", true, true, true},
      {true, 200, "<html><body>Relais 1: EIN</body></html>", true, true, true},  // not judged
      {true, 200, "", false, false, true},  // answered, and nothing switched
      {true, 500, "ERROR", false, true, false},
      {true, 500, "", false, true, false},
      {true, 404, "<HTML><BODY>404</BODY></HTML>", false, true, false},
      {true, 0, "", false, true, false},    // sent, then no reply in time or cut
      {false, 0, "", false, false, false},  // never went out (refused, not sendable)
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(k.sent).arg(k.status).arg(k.body).toStdString());
    platform::HttpReply reply;
    reply.sent = k.sent;
    reply.status = k.status;
    reply.body = QString::fromUtf8(k.body);
    EXPECT_EQ(devices::relaySwitched(reply), k.switched);
    EXPECT_EQ(devices::relayReleaseDue(reply), k.released);
    EXPECT_EQ(devices::relayOffTaken(reply), k.offTaken);
  }
}

TEST(RelayRules, OwedSwitchOffsAndTheWaitsOfTheirRetries) {
  struct Wait {
    int first;
    int failed;
    int ms;
  };
  for (const Wait& w : {Wait{1000, 1, 1000}, Wait{1000, 2, 2000}, Wait{1000, 5, 16000},
                        Wait{50, 3, 200}, Wait{1000, 7, devices::RelayOffLongestWaitMs},
                        Wait{1000, 40, devices::RelayOffLongestWaitMs},  // no overflow
                        Wait{1000, 0, 1000}, Wait{0, 4, 0}, Wait{-5, 2, 0}}) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(w.first).arg(w.failed).toStdString());
    EXPECT_EQ(devices::relayOffWaitMs(w.first, w.failed), w.ms);
  }

  struct Owed {
    QList<int> stations;
    const char* text;
  };
  for (const Owed& o : {Owed{{}, ""}, Owed{{4}, "4"}, Owed{{4, 0, 2}, "0,2,4"}, Owed{{5, 5}, "5"},
                        Owed{{6, -1, 3}, "3"}}) {
    SCOPED_TRACE(o.text);
    EXPECT_EQ(devices::owedRelayOffText(o.stations), o.text);
  }
  struct Read {
    const char* text;
    QList<int> stations;
  };
  for (const Read& r : {Read{"", {}}, Read{"0,2,4", {0, 2, 4}}, Read{"4,2,2", {2, 4}},
                        Read{" 3 ,x,7,-1,5,", {3, 5}}, Read{"3a,1.0,2", {2}},
                        Read{"0,1,2,3,4,5", {0, 1, 2, 3, 4, 5}}}) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(devices::owedRelayOffStations(r.text), r.stations);
    EXPECT_EQ(devices::owedRelayOffStations(devices::owedRelayOffText(r.stations)), r.stations);
  }
}

// The console with a relay module per station on 127.0.0.(20 + station), all on one port
// as the console's one port field wants it.
class Relays : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    for (int i = 0; i < 6; ++i) {
      modules_[i] = std::make_unique<IoModule>();
      ASSERT_TRUE(modules_[i]->start(20 + i, i == 0 ? 0 : modules_[0]->port())) << "station " << i;
    }
    consoleTimeoutMs_ = cMain::instance().RelayTimeoutMs;
    configure();
  }
  // Addresses every station's module, hold 3 s, the gate panel with all doors shown closed
  // (as the station load shows it).
  void configure() {
    cMain& c = cMain::instance();
    c.RIP0->setText("127");
    c.RIP1->setText("0");
    c.RIP->setText("0");
    c.RP->setText(QString::number(modules_[0]->port()));
    for (int i = 0; i < 6; ++i) {
      c.GIP[i]->setText(QString::number(20 + i));
      c.PicZu[i]->show();
      c.Gnr[i]->show();
    }
    c.Label37->show();
    c.StatusEinlass->show();
    c.R1sec->setText("3");
    c.RelayTimeoutMs = AnswerMs;
  }
  // The console's time-out for a relay switch, which a module that answers does not reach
  // on a busy machine either.
  static constexpr int AnswerMs = 20000;
  void TearDown() override {
    forms::unloadAll();
    for (auto& m : modules_) m.reset();
    platform::installClock(nullptr);
    admission::OASISState = -1;
    CentralServerFixture::TearDown();
  }
  IoModule& module(int station) { return *modules_[station]; }
  QStringList allRequests() {
    QStringList all;
    for (int i = 0; i < 6; ++i)
      for (const QString& r : modules_[i]->requests()) all << QString("%1 %2").arg(i).arg(r);
    return all;
  }
  // The stations whose switch-off the console still owes, as it keeps them for the next run.
  static QString owedRelayOffs() {
    return iniDateien::GetINISetting(startup::StationMarksFile(), "temp", "RelayOffPending",
                                     QString());
  }
  static bool shownOpen(int station) {
    const cMain& c = cMain::instance();
    return c.PicZu[station]->isHidden() && !c.PicAuf[station]->isHidden();
  }
  static int switchOffs(IoModule& module) { return int(module.requests().count(Off)); }

  // The door picture is on the console where a click lands on it, drawn for its place.
  static void expectDoorShown(QLabel* door, bool open) {
    SCOPED_TRACE(door->objectName().toStdString());
    const cMain& c = cMain::instance();
    ASSERT_TRUE(door->isVisible());
    EXPECT_EQ(c.childAt(door->geometry().center()), door) << "a click there lands elsewhere";
    ASSERT_FALSE(door->pixmap().isNull());
    EXPECT_EQ(door->pixmap().deviceIndependentSize().toSize(), door->size());
    const testsupport::DoorLook look = testsupport::lookOf(door);
    EXPECT_TRUE(open ? testsupport::looksOpen(look) : testsupport::looksClosed(look))
        << "brown " << look.brown << ", green " << look.green;
  }

  // The warning of a door that did not close, as staff see it: the whole text in the gate
  // panel right under the open door (and under the doors' captions, when asked), inside the
  // window, in the console's warning colour, and clear of the 3G proof form.
  static void expectWarnedBeside(int station, bool captionsClear = false) {
    SCOPED_TRACE(QStringLiteral("warning of door %1").arg(station).toStdString());
    const cMain& c = cMain::instance();
    const QLabel* warning = c.RelayOffWarning;
    ASSERT_TRUE(warning->isVisible());
    const QRect place = warning->geometry();
    const QRect door = c.PicAuf[station]->geometry();
    // Inside the window, clear of the band at its right edge, inside the gate panel.
    EXPECT_TRUE(c.rect().contains(place));
    EXPECT_FALSE(place.intersects(c.slideR->geometry()));
    EXPECT_TRUE(c.Label37->geometry().contains(place));
    // Under the open door, above the next row of doors, across its column, over no door
    // picture shown; the captions stay readable where the panel leaves room.
    EXPECT_GT(place.top(), door.bottom());
    EXPECT_LT(place.top(), door.top() + twipsToPixels(1200));
    EXPECT_LE(place.left(), door.left());
    EXPECT_GE(place.right(), door.right());
    for (int i = 0; i < 6; ++i)
      for (const QLabel* shown : {c.PicZu[i], c.PicAuf[i]})
        if (shown->isVisible()) {
          EXPECT_FALSE(place.intersects(shown->geometry())) << i;
        }
    if (captionsClear) {
      for (int i = 0; i < 6; ++i)
        if (c.Gnr[i]->isVisible()) {
          EXPECT_FALSE(place.intersects(c.Gnr[i]->geometry())) << i;
        }
    }
    // The whole text: what the label asks for fits where it stands.
    EXPECT_LE(warning->sizeHint().width(), place.width());
    EXPECT_LE(warning->sizeHint().height(), place.height());
    EXPECT_LE(warning->heightForWidth(place.width()), place.height());
    // The console's warning colour: the red of the gate-event overlay, white type on it.
    const QImage seen = const_cast<QLabel*>(warning)->grab().toImage();
    EXPECT_EQ(seen.pixelColor(1, 1), c.InputM->palette().color(QPalette::Window));
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The 3G proof form, which comes back every few seconds, stays clear of it: it opens
    // below the warning, so it does not cover it on a narrower screen either.
    if (forms::exists<covid3G>() && covid3G::instance().isVisible()) {
      const QRect onScreen(warning->mapToGlobal(QPoint(0, 0)), place.size());
      const QRect form = covid3G::instance().frameGeometry();
      EXPECT_FALSE(form.intersects(onScreen));
      EXPECT_LT(onScreen.bottom(), form.top());
    }
  }

  int consoleTimeoutMs_ = 0;  // the console's own time-out of a relay request

  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 5, 30))};
  std::array<std::unique_ptr<IoModule>, 6> modules_;
};

TEST_F(Relays, AdmissionSwitchesTheRelayOfItsInputPoint) {
  ASSERT_TRUE(sim::addCustomer(serverDir(), {"hall7", "kunde7", "Halle", "Kunde", {}}));
  iniDateien::SaveINISetting(startup::clIni(), "start", "Server",
                             QStringLiteral("127.0.0.1:%1").arg(server().port()));
  start::instance().quendalverz = "kunde7";
  Settings::instance().abj->setCurrentIndex(0);
  struct Row {
    const char* point;
    int box;
    int station;
  };
  // The counter and gate 1 share relay 1.
  for (const Row& row : {Row{"I", 0, 1}, Row{"G1", 1, 1}, Row{"G4", 4, 4}}) {
    SCOPED_TRACE(row.point);
    cMain& c = cMain::instance();
    for (QCheckBox* box : c.R1a) box->setChecked(false);
    c.R1a[row.box]->setChecked(true);
    c.flic = "10002";
    c.Inputhelper->setText(row.point);
    c.datarecord[0]->setText("MExy01021980");
    c.datarecord[1]->setText("Meier");
    c.datarecord[2]->setText("Anna");
    c.datarecord[5]->setText("01.02.1980");
    c.datarecord[15]->setText("01.01.2020 10:00:00;10003;0");
    c.last->clear();  // the same guest again is no second admission
    c.CheckIt_Click();
    EXPECT_FALSE(c.TextOK->isHidden());
    EXPECT_EQ(allRequests(), QStringList{QString("%1 %2").arg(row.station).arg(On)});
    EXPECT_TRUE(shownOpen(row.station));
    EXPECT_EQ(c.StatusEinlass->text(), "OFFEN");
    EXPECT_EQ(c.status1->text(), "OK");
    EXPECT_EQ(c.RTimer1->interval(), 3000 + row.station);
    EXPECT_TRUE(c.RTimer1->isActive());

    c.RTimer1_Timer();
    EXPECT_EQ(module(row.station).requests(), QStringList({On, Off}));
    EXPECT_FALSE(shownOpen(row.station));
    EXPECT_EQ(c.StatusEinlass->text(), "Status Einlass");
    EXPECT_FALSE(c.RTimer1->isActive());
    EXPECT_EQ(c.pendingRelease(), -1);
    for (auto& m : modules_) m->clearRequests();
  }
}

TEST_F(Relays, PendingReleaseDropsEverySwitchOnAndTheEarlyOffKeepsItPending) {
  cMain& c = cMain::instance();
  c.playS[3] = "1";
  c.PicZu_Click(4);
  EXPECT_TRUE(shownOpen(4));
  EXPECT_EQ(c.playS[3], "0");
  EXPECT_EQ(c.RTimer1->interval(), 3004);

  // Any station, the same one too: nothing sent, nothing shown.
  c.InputMtxt->setText("vorher");
  c.PicZu_Click(2);
  c.PicZu_Click(4);
  EXPECT_EQ(allRequests(), QStringList{"4 " + On});
  EXPECT_FALSE(shownOpen(2));
  EXPECT_EQ(c.InputMtxt->text(), "vorher");

  // The open door clicked: off at once, the door still shown open and the release pending.
  c.PicAuf_Click(4);
  EXPECT_EQ(module(4).requests(), QStringList({On, Off}));
  EXPECT_TRUE(shownOpen(4));
  EXPECT_EQ(c.StatusEinlass->text(), "OFFEN");
  EXPECT_EQ(c.pendingRelease(), 4);

  c.RTimer1_Timer();
  EXPECT_EQ(module(4).requests(), QStringList({On, Off, Off}));
  EXPECT_FALSE(shownOpen(4));

  // Released: the next switch-on goes through; station 0 resets no bell marker.
  c.playS.fill("1");
  c.PicZu_Click(0);
  EXPECT_TRUE(shownOpen(0));
  EXPECT_EQ(c.playS, (std::array<QString, 5>{"1", "1", "1", "1", "1"}));
  EXPECT_EQ(module(0).requests(), QStringList{On});
}

// Staff click the closed door. The module's answer is judged by its HTTP status and by
// whether it said anything, never by what it said; a switch-on that went out is released
// after the hold whatever came back, since the module may have switched, but for an empty
// answer: the door stays shown closed with "Tür/Gate i Fehler !" and no release is armed.
TEST_F(Relays, TheReplyDecidesTheDoorAndASwitchOnSentIsReleasedUnlessAnsweredEmpty) {
  struct Case {
    const char* name;
    std::function<void(IoModule&)> answer;
    bool opened;       // "OFFEN", the open door, no failure text
    const char* kept;  // status1 afterwards
    bool released;     // the OFF follows after the hold
  };
  const Case cases[] = {
      {"error status, plain body", [](IoModule& m) { m.scriptReply(500, "ERROR"); }, false, "ERROR",
       true},
      {"success with a page of HTML",
       [](IoModule& m) { m.scriptReply(200, "<html><body>Relais 1: EIN</body></html>"); }, true,
       "<html><body>Relais 1: EIN</body></html>", true},
      {"success, empty body", [](IoModule& m) { m.scriptReply(200, ""); }, false, "", false},
      {"cut without a reply", [](IoModule& m) { m.script(IoModule::Answer::Silence); }, false, "",
       true},
      {"late answer",
       [](IoModule& m) {
         cMain::instance().RelayTimeoutMs = 400;
         m.setLateMs(30000);  // long past the console's 400 ms
         m.script(IoModule::Answer::Late);
       },
       false, "", true},
      {"refused", [](IoModule& m) { m.stop(); }, false, "", false},
  };
  cMain& c = cMain::instance();
  c.show();
  configure();
  c.R1sec->setText("0.3");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    module(3).clearRequests();
    k.answer(module(3));
    c.InputM->show();
    c.StatusEinlass->setText("Status Einlass");
    QTest::mouseClick(c.PicZu[3], Qt::LeftButton);
    EXPECT_EQ(shownOpen(3), k.opened);
    EXPECT_EQ(c.RTimer1->isActive(), k.released);
    EXPECT_EQ(c.StatusEinlass->text(), k.opened ? "OFFEN" : "Status Einlass");
    EXPECT_EQ(c.InputMtxt->text(), k.opened ? "" : "Tür/Gate 3 Fehler !");
    EXPECT_TRUE(c.InputM->isHidden());
    EXPECT_EQ(c.status1->text(), k.kept);
    EXPECT_EQ(c.pendingRelease(), k.released ? 3 : -1);
    EXPECT_EQ(owedRelayOffs(), k.released ? "3" : "");
    module(3).start(23, module(0).port());  // back after the refusal; a running one stays
    c.RelayTimeoutMs = AnswerMs;            // for the release
    // The release timer runs out by itself.
    EXPECT_TRUE(QTest::qWaitFor([&c] { return c.pendingRelease() < 0; }, 30000));
    EXPECT_EQ(c.pendingRelease(), -1);
    // Only the refused switch-on never reached the module.
    const bool sent = QLatin1String(k.name) != QLatin1String("refused");
    EXPECT_EQ(module(3).requests(), (sent ? QStringList{On} : QStringList()) +
                                        (k.released ? QStringList{Off} : QStringList()));
    EXPECT_FALSE(shownOpen(3));
    EXPECT_EQ(owedRelayOffs(), "");
  }
  // The module answers again and the door opens.
  QTest::mouseClick(c.PicZu[3], Qt::LeftButton);
  EXPECT_TRUE(shownOpen(3));
  EXPECT_EQ(c.InputMtxt->text(), "");
}

// Run in a child process by the test below: two doors opened by a click and released after
// their hold, between two marks in the sync record. Each switch-off is owed meanwhile.
TEST_F(Relays, DISABLED_SyncChildOpensAndReleasesTwoDoors) {
  if (qgetenv("QUENDAL_TEST_SYNC_ROOT").isEmpty()) GTEST_SKIP();
  cMain& c = cMain::instance();
  c.show();
  c.R1sec->setText("0.2");
  testsupport::markInRecord("road-begins");
  for (int station : {2, 3}) {
    QTest::mouseClick(c.PicZu[station], Qt::LeftButton);
    EXPECT_EQ(owedRelayOffs(), QString::number(station));
    EXPECT_TRUE(QTest::qWaitFor([&c] { return c.pendingRelease() < 0; }, 30000));
    EXPECT_EQ(owedRelayOffs(), "");
    EXPECT_EQ(module(station).requests(), QStringList({On, Off}));
  }
  testsupport::markInRecord("road-ends");
}

// The switch-off owed from a door's opening to its release outlives a kill of the program,
// not a power cut, which switches the relay off as well: an admission's door syncs nothing
// to the disk, neither as it opens nor as it is released.
TEST(RelaySyncs, AnOpenedDoorAndItsReleaseSyncNothing) {
  const testsupport::RecordedChild child =
      testsupport::recordedChild("Relays.DISABLED_SyncChildOpensAndReleasesTwoDoors");
  EXPECT_EQ(testsupport::syncsBetween(child.lines, "road-begins", "road-ends"),
            QList<QByteArray>());
}

TEST_F(Relays, HoldTimeZeroStillReleasesStationZero) {
  cMain& c = cMain::instance();
  c.R1sec->setText("0");
  c.PicZu_Click(0);
  EXPECT_TRUE(shownOpen(0));
  EXPECT_TRUE(c.RTimer1->isActive());
  EXPECT_EQ(c.RTimer1->interval(), 0);
  // The timer fires at the next turn of the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&c] { return c.pendingRelease() < 0; }, 30000));
  EXPECT_EQ(module(0).requests(), QStringList({On, Off}));
  EXPECT_FALSE(shownOpen(0));
  EXPECT_EQ(c.StatusEinlass->text(), "Status Einlass");
}

TEST_F(Relays, EditingTheHoldWhilePendingReleasesTheOpenedStation) {
  cMain& c = cMain::instance();
  c.PicZu_Click(5);
  c.R1sec->setText("7");
  c.RTimer1_Timer();
  EXPECT_EQ(module(5).requests(), QStringList({On, Off}));
  EXPECT_TRUE(module(0).requests().isEmpty());
  EXPECT_FALSE(shownOpen(5));
  EXPECT_FALSE(c.PicZu[0]->isHidden());
  // A tick with nothing pending sends nothing.
  c.RTimer1_Timer();
  EXPECT_EQ(allRequests(), QStringList({"5 " + On, "5 " + Off}));
}

// A release its module does not answer goes again, each wait twice the one before, until the
// retries are spent; the door stays shown open and owed meanwhile and after, and the warning
// that it did not close stands beside it from the first unanswered switch-off on, while the
// other doors open and close as ever and the screen is cleared. A click on the open door
// sends the switch-off once more, and the module's answer closes it.
TEST_F(Relays, ASwitchOffNeverAnsweredIsSaidAndTheOpenDoorSendsItAgain) {
  cMain& c = cMain::instance();
  c.show();
  configure();
  c.RelayOffWaitMs = 20;
  QTest::mouseClick(c.PicZu[5], Qt::LeftButton);
  ASSERT_TRUE(shownOpen(5));
  EXPECT_EQ(owedRelayOffs(), "5");

  module(5).setDefault(IoModule::Answer::ErrorPage);
  QElapsedTimer retrying;
  retrying.start();
  c.RTimer1_Timer();
  EXPECT_EQ(c.pendingRelease(), -1);
  EXPECT_TRUE(shownOpen(5));
  EXPECT_EQ(c.StatusEinlass->text(), "OFFEN");
  const QString said =
      QStringLiteral("Tür/Gate 5 konnte nicht geschlossen werden ! Bitte prüfen !");
  EXPECT_EQ(c.RelayOffWarning->text(), said);
  expectWarnedBeside(5);

  // Meanwhile another door opens and closes, and the screen is cleared; the entrance stays
  // shown open for door 5, and its warning stays.
  QTest::mouseClick(c.PicZu[3], Qt::LeftButton);
  EXPECT_TRUE(shownOpen(3));
  c.RTimer1_Timer();
  EXPECT_FALSE(shownOpen(3));
  EXPECT_EQ(module(3).requests(), QStringList({On, Off}));
  EXPECT_EQ(c.StatusEinlass->text(), "OFFEN");
  c.clearfields();
  EXPECT_EQ(c.RelayOffWarning->text(), said);
  expectWarnedBeside(5);

  WAIT_TRUE(switchOffs(module(5)) == 1 + devices::RelayOffRetries &&
            !c.RelayOffTimer[5]->isActive());
  // 20 + 40 + 80 + 160 + 320 ms between the switch-offs at least.
  EXPECT_GE(retrying.elapsed(), 620);
  EXPECT_EQ(module(5).requests(), QStringList{On} + QStringList(1 + devices::RelayOffRetries, Off));
  EXPECT_EQ(c.RelayOffWarning->text(), said);
  expectWarnedBeside(5);
  EXPECT_TRUE(shownOpen(5));
  EXPECT_EQ(c.StatusEinlass->text(), "OFFEN");
  EXPECT_EQ(owedRelayOffs(), "5");

  module(5).setDefault(IoModule::Answer::Ok);
  QTest::mouseClick(c.PicAuf[5], Qt::LeftButton);
  EXPECT_EQ(module(5).requests().size(), 3 + devices::RelayOffRetries);
  EXPECT_FALSE(shownOpen(5));
  EXPECT_EQ(c.StatusEinlass->text(), "Status Einlass");
  EXPECT_FALSE(c.RelayOffWarning->isVisible());
  EXPECT_EQ(owedRelayOffs(), "");
}

// Every door's warning stands under it in the gate panel, whole and over no door shown: under
// the doors' captions where the panel leaves room (the second row empty), else right under
// the door. It goes when the module takes the switch-off the open door sends.
TEST_F(Relays, TheWarningStandsUnderItsDoorWhereverItIsOnThePanel) {
  cMain& c = cMain::instance();
  c.show();
  c.RelayOffWaitMs = 60000;  // no retry comes within the test
  for (const bool secondRow : {true, false}) {
    configure();
    for (int i = 3; i < 6; ++i) {
      c.PicZu[i]->setVisible(secondRow);
      c.Gnr[i]->setVisible(secondRow);
    }
    for (int station = 0; station < (secondRow ? 6 : 3); ++station) {
      SCOPED_TRACE(QStringLiteral("door %1, %2")
                       .arg(station)
                       .arg(secondRow ? "full panel" : "one row")
                       .toStdString());
      QTest::mouseClick(c.PicZu[station], Qt::LeftButton);
      ASSERT_TRUE(shownOpen(station));
      module(station).script(IoModule::Answer::ErrorPage);
      c.RTimer1_Timer();
      expectWarnedBeside(station, !secondRow);
      QTest::mouseClick(c.PicAuf[station], Qt::LeftButton);
      EXPECT_FALSE(c.RelayOffWarning->isVisible());
      EXPECT_FALSE(shownOpen(station));
    }
  }
}

// A module that takes the door's switch-on and then answers nothing, with the console's own
// time-out and waits and the hold a hall sets: staff are told within seconds of the first
// switch-off, right under the open door; the warning stays through the retries while the
// console is never held, and goes when the module takes the switch-off.
TEST_F(Relays, ASilentModuleIsSaidAtOnceBesideItsOpenDoorUntilItTakesTheSwitchOff) {
  cMain& c = cMain::instance();
  c.show();
  configure();
  c.RelayTimeoutMs = consoleTimeoutMs_;
  // A hall with the counter and two gates: the panel's second row is empty.
  for (int i = 3; i < 6; ++i) {
    c.PicZu[i]->hide();
    c.Gnr[i]->hide();
  }
  // A guest waits for his 3G proof: the form comes back every few seconds.
  c.Covid19LogData = "15.01.2026;09:05:30;Meier;Anna;01.02.1980;;;;;;++EINLASS++";
  c.Covid3GProof();
  covid3G& proofs = covid3G::instance();
  proofs.Timer1_Timer();
  ASSERT_TRUE(proofs.isVisible());
  const QString said =
      QStringLiteral("Tür/Gate 1 konnte nicht geschlossen werden ! Bitte prüfen !");

  QElapsedTimer sinceOpened;
  QTest::mouseClick(c.PicZu[1], Qt::LeftButton);
  sinceOpened.start();
  ASSERT_TRUE(shownOpen(1));
  module(1).setDefault(IoModule::Answer::Hold);

  // The release goes after the hold and waits for the module to its time-out.
  WAIT_TRUE(c.RelayOffWarning->isVisible());
  const qint64 holdMs = devices::releaseIntervalMs(c.R1sec->text(), 0);
  EXPECT_LT(sinceOpened.elapsed() - holdMs, 10000);
  // Not before the console waited its own time-out for the module.
  EXPECT_GE(sinceOpened.elapsed(), consoleTimeoutMs_);
  EXPECT_EQ(module(1).requests().mid(0, 2), QStringList({On, Off}));
  EXPECT_EQ(c.RelayOffWarning->text(), said);
  expectWarnedBeside(1, true);
  EXPECT_TRUE(shownOpen(1));
  EXPECT_EQ(c.StatusEinlass->text(), "OFFEN");
  EXPECT_EQ(owedRelayOffs(), "1");
  c.clearfields();

  // From here the console sends nothing that waits: it is never held, and the warning
  // stands through the retry the module leaves unanswered too.
  testsupport::TickWatch ticks;
  bool stood = true;
  auto standsUntil = [&](const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
          if (done()) return true;
          stood = stood && c.RelayOffWarning->isVisible() && c.RelayOffWarning->text() == said;
          return false;
        },
        testsupport::WaitMs);
  };
  ASSERT_TRUE(
      standsUntil([&] { return switchOffs(module(1)) == 2 && c.RelayOffTimer[1]->isActive(); }));
  EXPECT_TRUE(stood);
  expectWarnedBeside(1, true);

  // The module answers the next one: the door shows closed and the warning goes.
  module(1).setDefault(IoModule::Answer::Ok);
  ASSERT_TRUE(standsUntil([&] { return !c.RelayOffWarning->isVisible(); }));
  EXPECT_TRUE(stood);
  EXPECT_GE(switchOffs(module(1)), 3);
  EXPECT_FALSE(shownOpen(1));
  EXPECT_EQ(c.StatusEinlass->text(), "Status Einlass");
  EXPECT_EQ(owedRelayOffs(), "");
  // A request that waited on the console would hold it its whole time-out; a machine's own
  // stalls (the disk, memory pages read back) stay well below a third of it.
  EXPECT_LT(ticks.longestHeld(), consoleTimeoutMs_ / 3)
      << "longest gap " << ticks.longestGap() << " ms";
}

// A switch-on of a door whose switch-off is still retried goes out, and its own release takes
// the retry's place: no switch-off of the old release cuts the new hold short.
TEST_F(Relays, ASwitchOnTakesThePlaceOfARetriedSwitchOff) {
  cMain& c = cMain::instance();
  c.RelayOffWaitMs = 60000;  // the retry waits past the new hold
  c.PicZu_Click(5);
  module(5).script(IoModule::Answer::ErrorPage);
  c.RTimer1_Timer();
  ASSERT_TRUE(c.RelayOffTimer[5]->isActive());
  ASSERT_TRUE(shownOpen(5));

  c.PicZu_Click(5);
  EXPECT_EQ(c.pendingRelease(), 5);
  EXPECT_FALSE(c.RelayOffTimer[5]->isActive());
  EXPECT_TRUE(shownOpen(5));
  EXPECT_EQ(owedRelayOffs(), "5");
  c.RelayOffTimer_Timer(5);  // a tick that comes all the same sends nothing
  c.RTimer1_Timer();
  EXPECT_EQ(module(5).requests(), QStringList({On, Off, On, Off}));
  EXPECT_FALSE(shownOpen(5));
  EXPECT_EQ(c.StatusEinlass->text(), "Status Einlass");
  EXPECT_EQ(owedRelayOffs(), "");
}

// Every station's closed door shows its picture where a click lands on it, and the click
// switches the module on; the open door, plainly another picture, then shows in its place,
// and a click on it switches the module off at once.
TEST_F(Relays, ClickingTheDoorPictureSwitchesItsRelay) {
  cMain& c = cMain::instance();
  c.show();  // the console's load runs first: the stations are set up after it
  configure();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    expectDoorShown(c.PicZu[i], false);
    EXPECT_FALSE(c.PicAuf[i]->isVisible());
    QTest::mouseClick(c.PicZu[i], Qt::LeftButton);
    EXPECT_EQ(module(i).requests(), QStringList{On});
    EXPECT_TRUE(shownOpen(i));
    expectDoorShown(c.PicAuf[i], true);
    QTest::mouseClick(c.PicAuf[i], Qt::LeftButton);
    EXPECT_EQ(module(i).requests(), QStringList({On, Off}));
    c.RTimer1_Timer();
    EXPECT_FALSE(shownOpen(i));
  }
}

TEST_F(Relays, StationFields) {
  cMain& c = cMain::instance();
  platform::MsgBoxScript::clear();
  // The gate input needs an address.
  c.GIP[0]->clear();
  c.GI[0]->setChecked(true);
  c.GI_Click(0);
  EXPECT_EQ(c.GI[0]->text(), "Gate 0 Input");
  EXPECT_FALSE(c.GI[0]->isChecked());
  EXPECT_EQ(platform::MsgBoxScript::last().text, "Bitte geben Sie die IP-Adresse des Gates ein.");
  EXPECT_EQ(platform::MsgBoxScript::last().title, "Hinweis");

  struct Edit {
    const char* text;
    const char* kept;  // the field afterwards
    const char* message;
  };
  for (const Edit& e : {Edit{"255", "", "Eingabefehler ! IP-Adresse von 1 bis 254"},
                        Edit{"abc", "", "Eingabefehler ! IP-Adresse von 1 bis 254"},
                        Edit{"0", "", "Eingabefehler ! IP-Adresse von 1 bis 254"},
                        Edit{"22", "",
                             "Eingabefehler ! IP-Adresse exitstiert bereits für eine andere "
                             "Tür/Gate."},
                        Edit{"022", "022", ""}, Edit{"12a", "12a", ""}}) {
    SCOPED_TRACE(e.text);
    platform::MsgBoxScript::clear();
    c.GI[1]->setChecked(true);
    c.GIP[1]->setText(e.text);
    c.GIP_LostFocus(1);
    EXPECT_EQ(c.GIP[1]->text(), e.kept);
    EXPECT_EQ(platform::MsgBoxScript::last().text, e.message);
    EXPECT_TRUE(c.GI[1]->isChecked());
  }
  c.GIP[1]->clear();
  c.GIP_LostFocus(1);
  EXPECT_FALSE(c.GI[1]->isChecked());

  // The address pattern follows the third octet and the port.
  Settings& s = Settings::instance();
  c.RIP->setText("9");
  EXPECT_EQ(s.HRIP->text(), QString("127.0.9.IP:%1").arg(module(0).port()));
  c.RP->setText("85");
  EXPECT_EQ(s.HRIP->text(), "127.0.9.IP:85");
}

}  // namespace
