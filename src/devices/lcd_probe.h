#pragma once
// The serial ports of the gates' LCD displays and the probe that finds them at start-up.
//
// A display hangs on a COM port of the PC; which port belongs to which gate is found anew at
// every start: the first port (COM1 to COM9) that opens for a gate is taken, the display is
// initialised and shows screen 7. The ports themselves are the platform's COM ports.

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>

#include "platform/serial.h"

namespace devices {

// The display commands, each sent as one write.
QByteArray LCDMediaInit();            // FF B1
QByteArray LCDClear();                // FF D7
QByteArray LCDSetSector(int sector);  // FF B8 00 00 hi lo
QByteArray LCDShowImage();            // FF B3 00 00 00 00
// The start sector of a screen (0 to 15) on the display's card; -1 outside.
int lcdScreenSector(int screen);

// One gate's serial port control (start.MSComm1(gate)).
using LcdPort = platform::ComPort;

// The ports of gates 1 to 5 (index 0 unused), program-wide.
LcdPort& MSComm1(int gate);
// Closes every gate's port (end of the run; tests).
void closeAllLcdPorts();

// Writes the screen's sector selection and the show command to the gate's port, without
// waiting for the line. False when the port is not open or a write fails; a failing write
// does not keep the next one back. A screen outside 0 to 15 sends no selection.
bool sendLcdScreen(int gate, int screen);

// The idle screens the watchdog alternates, chosen by the idle selector (start.TComm(1)):
// "0" selects screen 5 (sector 325), any other text screen 6 (sector 390).
int idleScreenSector(const QString& selector);
// The selector for the next idle cycle: "0" becomes "1", any other text "0".
QString nextIdleSelector(const QString& selector);

// The probe of one port for one gate: open at "9600,N,8,1", then LCDMediaInit and LCDClear
// (the console then shows screen 7 and names the port). True when the gate took the port. A port
// that opens but does not take a write is closed again (it must not stay blocked for the gates
// after this one).
bool probeLcdPort(int gate, int port);

}  // namespace devices
