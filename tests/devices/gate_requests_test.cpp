// The identification requests at a gate and its camera, each by itself: the gate's
// fingerprint scanner, the card wait on the card reader form, and the camera channel.
#include "gate_fixture.h"
#include "platform/files.h"
#include "support/qt_print.h"

namespace {

using devicestest::GateSide;
using testsupport::PtyPort;

// The two names need only differ: the card wait cases hand over none, one or both, and what counts
// there is how many readers are listed.
const QString Acr = QStringLiteral("ACS ACR122U PICC Interface 00 00");
const QString Hid = QStringLiteral("HID Global veriCLASS Reader 01 00");

class GateRequests : public GateSide {};

// The steps share one console and build on each other: Dused is still "0" after the first two, so
// the "1" at the end comes from the third request.
TEST_F(GateRequests, FingerprintAtAGate) {
  cMain& c = console();
  PtyPort com2(2), com6(6);
  addDisplay(com2, 1, 2);
  addDisplay(com6, 3, 6);
  c.Meldung->setText("Es hat geklingel ! Einlass 2");
  c.Inputhelper->setText("G2");

  // No scanner chosen: nothing at all.
  c.GateFingerprint(2);
  EXPECT_TRUE(events().isEmpty());
  EXPECT_EQ(c.Meldung->text(), "Es hat geklingel ! Einlass 2");
  EXPECT_EQ(c.Dused, "0");

  // A scanner chosen that was not found at start.
  c.FPSN[2]->addItem("ZZZZZZ");
  // The entry just appended is the last one, so count() - 1 selects it however many scanners the
  // box already holds.
  c.FPSN[2]->setCurrentIndex(c.FPSN[2]->count() - 1);
  // Shown first, so that isHidden() below proves the request itself hides the picture.
  c.FPpic->show();
  c.GateFingerprint(2);
  EXPECT_EQ(c.Meldung->text(), "Scanner nicht gefunden");
  EXPECT_TRUE(c.FPpic->isHidden());
  EXPECT_TRUE(screensOn(com2).isEmpty());
  EXPECT_EQ(c.SuppressFlag, 0);
  EXPECT_EQ(c.Dused, "0");

  // The second scanner found: scanner 1 opened, screen 4 on every display.
  c.FPSN[2]->setCurrentIndex(2);
  start::instance().TComm[0] = "3";
  // Neither 0 nor 1, so the check fails if the touch callback never runs.
  int suppressDuringRun = -1;
  // The flag is back at 0 when GateFingerprint returns; its 1 can only be seen from inside the
  // scan.
  scanners_.duringTouch = [&] { suppressDuringRun = c.SuppressFlag; };
  c.GateFingerprint(2);
  EXPECT_EQ(events(), QStringList{"fingerprint 1 at G2: Scanner nicht gefunden"});
  EXPECT_EQ(c.hScanner, 101);
  EXPECT_EQ(suppressDuringRun, 1);
  EXPECT_EQ(c.SuppressFlag, 0);
  EXPECT_EQ(c.Dused, "1");  // until the poll writes "0"
  // value(0) gives 0 for an empty list, so a display without a screen fails the check instead of
  // reading out of range.
  EXPECT_EQ(screensOn(com2).value(0), 4);
  EXPECT_EQ(screensOn(com6).value(0), 4);
  EXPECT_EQ(start::instance().TComm[0], "0");
  EXPECT_GE(clock_.totalSleptMs(), 99);
}

TEST_F(GateRequests, CardWaitAtAGate) {
  cMain& c = console();
  PtyPort com3(3), com4(4);
  addDisplay(com3, 1, 3);
  addDisplay(com4, 3, 4);
  struct Case {
    const char* what;
    QStringList readers;
    bool readerProgram;
    bool waits;
  };
  // The last two cases have the same readers: the program file alone turns the wait off.
  const Case cases[] = {
      {"one reader", {Acr}, false, false},
      {"no reader", {}, false, false},
      {"document reader program", {Acr, Hid}, true, false},
      {"two readers", {Acr, Hid}, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A form left from the case before would bring its timer state into this one.
    forms::Unload<QN_chipcard>();
    pcsc_.setReaders(k.readers);
    const QString program = QStringLiteral("C:\\ProgramData\\Qor\\quendal\\VIZ\\Vossum.exe");
    // The file outlives its case: without the delete, "two readers" would still find it and not
    // wait.
    if (k.readerProgram)
      ASSERT_TRUE(platform::writeFileAtomic(program, "MZ"));
    else
      platform::deleteFile(program);
    c.Meldung->setText("Scanner nicht gefunden");
    c.Dused = "0";
    // A value the wait overwrites with "0", so an untouched counter can be told from a reset one.
    start::instance().TComm[0] = "-1";
    c.GateChipcard(5);  // the gate is not used
    EXPECT_EQ(c.Meldung->text(), k.waits ? "Warte auf Chipcard." : "Scanner nicht gefunden");
    EXPECT_EQ(c.Dused, k.waits ? "1" : "0");
    EXPECT_EQ(screensOn(com3), k.waits ? QList<int>{15} : QList<int>{});
    EXPECT_EQ(screensOn(com4), k.waits ? QList<int>{15} : QList<int>{});
    EXPECT_EQ(start::instance().TComm[0], k.waits ? "0" : "-1");
    if (forms::exists<QN_chipcard>()) {
      const QTimer* wait = QN_chipcard::instance().Timer3;
      EXPECT_EQ(wait->isActive(), k.waits);
      if (k.waits) {
        EXPECT_EQ(wait->interval(), 5000);
      }
    }
  }
}

TEST_F(GateRequests, CameraTurnsToTheGate) {
  cMain& c = console();
  Settings& s = Settings::instance();
  struct Case {
    bool on, connected;
    const char* camera;
    QStringList calls;
  };
  // The order of the calls counts too. Camera "3" gives channel 3 - 1 = 2; a lost connection drops
  // only the turn, while the box switched off drops even the question.
  const Case cases[] = {
      {false, true, "3", {}},
      {true, false, "3", {"camera connected?", "camera follow-up"}},
      {true, true, "3", {"camera connected?", "camera channel 2", "camera follow-up"}},
      {true, true, "1", {"camera connected?", "camera channel 0", "camera follow-up"}},
      // No camera number: no channel -1, the follow-up all the same.
      {true, true, "", {"camera connected?", "camera follow-up"}},
      {true, true, "0", {"camera connected?", "camera follow-up"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.camera) + (k.on ? " on" : " off") +
                 (k.connected ? " connected" : ""));
    s.SKaktiv->setChecked(k.on);
    viewerConnected_ = k.connected;
    c.Cam[4]->setText(k.camera);
    // Leaves only what this GateCamera call reports, without the calls of earlier cases.
    clearEvents();
    c.GateCamera(4);
    EXPECT_EQ(events(), k.calls);
  }
}

}  // namespace
