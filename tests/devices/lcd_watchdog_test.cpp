// The displays' screens and the start form's watchdog over real serial ports (pty pairs
// linked as <root>/dev/COMn), on the manual clock: the idle screens after a re-arm, the
// parked counter, and the restart when a display does not take its data.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "devices/lcd_probe.h"
#include "devices/pty_port.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/start.h"
#include "startup/system_log.h"

namespace {

using testsupport::PtyPort;

QByteArray hex(const char* text) {
  return QByteArray::fromHex(text);
}

const QByteArray ShowImage = hex("FFB300000000");
const QByteArray IdleScreen5 = hex("FFB800000145") + ShowImage;
const QByteArray IdleScreen6 = hex("FFB800000186") + ShowImage;

class LcdWatchdog : public ::testing::Test {
 protected:
  // The console after an offline station load that found no display; the tests add theirs.
  void SetUp() override {
    startup::OfflineMode = 1;
    startForm().wait = QStringLiteral("0");
    console().Load();
    console().flic = QStringLiteral("7");
    platform::installClock(&clock_);
  }
  void TearDown() override {
    for (int port = 1; port <= 9; ++port) platform::stallComOutput(port, false);
    platform::failComWritesAfter(-1);
    forms::unloadAll();
    devices::closeAllLcdPorts();
    startup::OfflineMode = 0;
  }
  static cMain& console() { return cMain::instance(); }
  static start& startForm() { return start::instance(); }

  // Gate `gate`'s display on a pty linked as COM `port`, found by the start-up probe; what
  // the probe sent is read away.
  void addDisplay(PtyPort& pty, int gate, int port) {
    ASSERT_TRUE(pty.ok());
    console().Check_LCDPort(gate, port);
    ASSERT_EQ(console().LCD[gate - 1]->currentIndex(), port);
    ASSERT_EQ(pty.read(16).size(), 16);
  }
  void tick(int times = 1) {
    for (int i = 0; i < times; ++i) startForm().TimerComm_Timer();
  }

  platform::ManualClock clock_;
};

TEST_F(LcdWatchdog, AScreenSendsItsSelectionAndTheShowCommandAndParksTheCounter) {
  struct Case {
    int screen;
    QByteArray bytes;
  };
  const Case cases[] = {
      {9, hex("FFB800000249") + ShowImage},
      {15, hex("FFB800000410") + ShowImage},
      {16, ShowImage},  // no selection: the picture selected last is shown again
  };
  PtyPort com3(3);
  addDisplay(com3, 2, 3);
  for (const Case& c : cases) {
    startForm().TComm[0] = QStringLiteral("4");
    console().ShowLCDScreen(c.screen, 2);
    EXPECT_EQ(com3.read(c.bytes.size()).toHex(' '), c.bytes.toHex(' ')) << c.screen;
    EXPECT_TRUE(com3.readAll().isEmpty()) << c.screen;
    EXPECT_EQ(startForm().TComm[0], "-1") << c.screen;
  }
}

TEST_F(LcdWatchdog, IdleScreensReturnOnTheSixthTickAndAlternate) {
  PtyPort com4(4), com7(7);
  addDisplay(com4, 2, 4);
  addDisplay(com7, 4, 7);
  console().Dused = QStringLiteral("1");
  startForm().TComm[0] = QStringLiteral("0");  // a caller's message stands

  tick(5);
  EXPECT_EQ(startForm().TComm[0], "5");
  EXPECT_TRUE(com4.readAll().isEmpty());
  EXPECT_EQ(clock_.totalSleptMs(), 0);

  tick();  // the first idle cycle after start: screen 6 on every display
  EXPECT_EQ(com4.read(12).toHex(' '), IdleScreen6.toHex(' '));
  EXPECT_EQ(com7.read(12).toHex(' '), IdleScreen6.toHex(' '));
  EXPECT_EQ(startForm().TComm[0], "0");
  EXPECT_EQ(startForm().TComm[1], "0");
  EXPECT_EQ(console().Dused, "0");
  EXPECT_EQ(console().Label21->text(), "0");  // the last display's count: nothing waits
  EXPECT_TRUE(console().Label21->isHidden());
  EXPECT_EQ(clock_.totalSleptMs(), 600);  // 150 + 150 ms per display

  tick(5);
  EXPECT_TRUE(com4.readAll().isEmpty());
  tick();  // six ticks later: screen 5
  EXPECT_EQ(com4.read(12).toHex(' '), IdleScreen5.toHex(' '));
  EXPECT_EQ(com7.read(12).toHex(' '), IdleScreen5.toHex(' '));
  EXPECT_EQ(startForm().TComm[1], "1");
  EXPECT_TRUE(platform::ProcessRecorder::starts().isEmpty());
  EXPECT_TRUE(platform::ProcessRecorder::exits().isEmpty());
}

TEST_F(LcdWatchdog, AShownScreenStaysUntilTheCallerReArms) {
  PtyPort com2(2);
  addDisplay(com2, 1, 2);  // the probe's screen 7 parked the counter
  tick(20);
  EXPECT_EQ(startForm().TComm[0], "-1");
  EXPECT_TRUE(com2.readAll().isEmpty());

  startForm().TComm[0] = QStringLiteral("0");
  tick(3);
  console().ShowLCDScreen(12, 1);  // a new message parks it again
  ASSERT_EQ(com2.read(12).size(), 12);
  tick(20);
  EXPECT_TRUE(com2.readAll().isEmpty());
  EXPECT_EQ(clock_.totalSleptMs(), 0);

  startForm().TComm[0] = QStringLiteral("0");
  tick(6);
  EXPECT_EQ(com2.read(12).toHex(' '), IdleScreen6.toHex(' '));
}

TEST_F(LcdWatchdog, WithoutADisplayTheIdleCycleOnlyResetsItsMarkers) {
  // The port is open, but the display choice says "No LCD": the watchdog leaves it alone.
  PtyPort com3(3);
  addDisplay(com3, 1, 3);
  console().LCD[0]->setCurrentIndex(0);
  console().Dused = QStringLiteral("1");
  startForm().TComm[0] = QStringLiteral("0");

  tick(6);
  EXPECT_EQ(startForm().TComm[0], "0");
  EXPECT_EQ(console().Dused, "0");
  EXPECT_EQ(startForm().TComm[1], "0");
  tick(6);
  EXPECT_EQ(startForm().TComm[1], "1");
  EXPECT_TRUE(com3.readAll().isEmpty());
  EXPECT_EQ(clock_.totalSleptMs(), 0);
  EXPECT_TRUE(platform::ProcessRecorder::exits().isEmpty());
}

// Displays 1 (COM2) and 3 (COM5); each case breaks one thing before an idle cycle.
struct FaultCase {
  const char* name;
  std::function<void()> breakIt;
  QString faultText;
  int sleptBeforeFreeze;  // the cycle's waits and the 100 ms before the restart
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

class LcdWatchdogFault : public LcdWatchdog, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LcdWatchdogFault, ShowsThePortLogsWaitsAndRestartsOnce) {
  const FaultCase& c = GetParam();
  PtyPort com2(2), com5(5);
  addDisplay(com2, 1, 2);
  addDisplay(com5, 3, 5);
  startForm().TComm[0] = QStringLiteral("5");
  c.breakIt();

  // What stands while the console is frozen.
  QString frozenText, frozenStatus;
  bool faultShown = false;
  qsizetype startsWhileFrozen = -1, exitsWhileFrozen = -1;
  QByteArray logWhileFrozen;
  qint64 sleptBeforeFreeze = -1;
  clock_.setSleepHook([&](int ms) {
    if (ms != 10000) return;
    sleptBeforeFreeze = clock_.totalSleptMs() - ms;
    frozenText = console().Label21->text();
    faultShown = !console().Label21->isHidden();
    frozenStatus = console().Meldung->text();
    startsWhileFrozen = platform::ProcessRecorder::starts().size();
    exitsWhileFrozen = platform::ProcessRecorder::exits().size();
    logWhileFrozen = platform::readFileBytes(startup::systemLogFile(QDate(2026, 1, 15), "7"))
                         .value_or(QByteArray());
  });

  tick();
  EXPECT_EQ(sleptBeforeFreeze, c.sleptBeforeFreeze);
  EXPECT_EQ(frozenText, c.faultText);
  EXPECT_TRUE(faultShown);
  EXPECT_EQ(frozenStatus, "Netzwerkproblem - Software startet neu.");
  EXPECT_EQ(logWhileFrozen, "15.01.2026_10:00:00_" + c.faultText.toLatin1() + "\r\n");
  EXPECT_EQ(startsWhileFrozen, 0);
  EXPECT_EQ(exitsWhileFrozen, 0);
  EXPECT_EQ(clock_.totalSleptMs(), c.sleptBeforeFreeze + 10000);

  ASSERT_EQ(platform::ProcessRecorder::starts().size(), 1);
  const platform::ProgramStart& run = platform::ProcessRecorder::starts().first();
  EXPECT_EQ(run.systemPath, platform::restartProgramPath());
  EXPECT_TRUE(run.args.isEmpty());
  EXPECT_EQ(run.style, platform::WindowStyle::Normal);
  const QList<platform::ExitCall> ended{{platform::ExitKind::End, 0}};
  EXPECT_EQ(platform::ProcessRecorder::exits(), ended);
  EXPECT_EQ(startForm().TComm[1], "-1");  // the cycle did not complete

  // The client is ending: a later tick restarts nothing a second time.
  clock_.setSleepHook(nullptr);
  startForm().TComm[0] = QStringLiteral("5");
  tick();
  EXPECT_EQ(platform::ProcessRecorder::starts().size(), 1);
  EXPECT_EQ(platform::ProcessRecorder::exits().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LcdWatchdogFault,
    ::testing::Values(
        FaultCase{"Display3TakesNoData", [] { platform::stallComOutput(5, true); },
                  "Display nicht erreichbar - COM 5", 300 + 300 + 100},
        FaultCase{"Display3RefusesTheSelection", [] { platform::failComWritesAfter(2); },
                  "Display nicht erreichbar - COM 5", 300 + 100},
        FaultCase{"Display1RefusesTheShowCommand", [] { platform::failComWritesAfter(1); },
                  "Display nicht erreichbar - COM 2", 100},
        FaultCase{"Display3PortClosed", [] { devices::MSComm1(3).close(); },
                  "Display nicht erreichbar - COM 5", 300 + 100},
        FaultCase{"CounterNotANumber", [] { start::instance().TComm[0] = QStringLiteral("x"); },
                  "Display nicht erreichbar - COM 2", 100}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The port layer under the check: what the driver has not taken counts as waiting.
TEST_F(LcdWatchdog, PendingOutputCountsWhatTheLineHasNotTaken) {
  PtyPort com6(6);
  ASSERT_TRUE(com6.ok());
  devices::LcdPort& port = devices::MSComm1(1);
  ASSERT_TRUE(port.open(6));
  EXPECT_EQ(port.pendingOutput(), 0);

  // A stalled line holds what it is given; released, it sends it in order.
  platform::stallComOutput(6, true);
  EXPECT_TRUE(port.writeNoWait(devices::LCDSetSector(325)));
  EXPECT_TRUE(port.writeNoWait(devices::LCDShowImage()));
  EXPECT_EQ(port.pendingOutput(), 12);
  EXPECT_FALSE(port.write(devices::LCDClear()));  // a write that waits for the line runs out
  EXPECT_TRUE(com6.readAll().isEmpty());
  platform::stallComOutput(6, false);
  EXPECT_EQ(port.pendingOutput(), 0);
  EXPECT_EQ(com6.read(14).toHex(' '), (IdleScreen5 + devices::LCDClear()).toHex(' '));

  // A real line that nobody reads fills up: the rest waits in the port, and a later write
  // lines up behind it without waiting.
  const QByteArray flood(1 << 20, '\x55');
  EXPECT_TRUE(port.writeNoWait(flood));
  const int waiting = port.pendingOutput();
  EXPECT_GT(waiting, 0);
  EXPECT_TRUE(port.writeNoWait(devices::LCDShowImage()));
  EXPECT_EQ(port.pendingOutput(), waiting + 6);

  port.close();
  EXPECT_EQ(port.pendingOutput(), -1);
  EXPECT_FALSE(port.writeNoWait(devices::LCDShowImage()));
}

}  // namespace
