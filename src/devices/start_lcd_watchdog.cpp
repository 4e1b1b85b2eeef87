// The start form's display watchdog: the idle screens that return after a message and the
// check that every display takes its data, with the restart when one does not.

#include "devices/lcd_probe.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "startup/cmain.h"
#include "startup/start.h"

void start::TimerComm_Timer() {
  if (restartEntered_) return;  // the client is ending
  commDisplay_ = 0;
  if (watchdogTick()) return;
  ShowDisplayError();
  platform::Sleep(100);
  RestartSoftware();
}

bool start::watchdogTick() {
  bool isNumber = false;
  const int counter = TComm[0].trimmed().toInt(&isNumber);
  if (!isNumber) return false;
  if (counter > -1) TComm[0] = QString::number(counter + 1);
  // The sixth second after a re-arm: the idle cycle.
  if (TComm[0].toInt() <= 5) return true;
  TComm[0] = QStringLiteral("0");
  cMain& console = cMain::instance();
  console.Dused = QStringLiteral("0");
  for (int g = 1; g <= 5; ++g) {
    if (console.LCD[g - 1]->currentIndex() <= 0) continue;
    commDisplay_ = g;
    console.Label21->setText(QString());
    devices::LcdPort& port = devices::MSComm1(g);
    if (!port.writeNoWait(devices::LCDSetSector(devices::idleScreenSector(TComm[1]))) ||
        !port.writeNoWait(devices::LCDShowImage()))
      return false;
    // The 12 bytes need about 13 ms at 9600 baud: after 150 ms nothing may wait any more.
    platform::Sleep(150);
    const int pending = port.pendingOutput();
    if (pending < 0) return false;
    console.Label21->setText(QString::number(pending));
    platform::Sleep(150);
    if (pending > 0) return false;
  }
  TComm[1] = devices::nextIdleSelector(TComm[1]);
  return true;
}

void start::ShowDisplayError() {
  cMain& console = cMain::instance();
  // Display 1 stands for a fault that arose before the cycle reached a display.
  const int display = commDisplay_ > 0 ? commDisplay_ : 1;
  console.Label21->setText(QStringLiteral("Display nicht erreichbar - COM ") +
                           QString::number(console.LCD[display - 1]->currentIndex()));
  console.Label21->show();
  console.Meldung->setText(QStringLiteral("Netzwerkproblem - Software startet neu."));
  console.repaint();
}

void start::RestartSoftware() {
  if (restartEntered_) return;
  restartEntered_ = true;
  ShowDisplayError();
  WriteSysLog(2);
  // The console stands still with the fault on it.
  platform::Sleep(10000);
  platform::startProgram(platform::restartProgramPath(), {}, platform::WindowStyle::Normal);
  platform::endProgram(0);
}
