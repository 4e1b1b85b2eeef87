/*
 * Builds the byte commands for the gate displays and sends them over an array of ports shared by
 * the whole program. probeLcdPort has to open a gate's port before sendLcdScreen can write to it,
 * and closeAllLcdPorts ends both uses.
 */
#include "devices/lcd_probe.h"

namespace devices {

namespace {

QByteArray bytes(std::initializer_list<unsigned char> values) {
  QByteArray out;
  for (unsigned char v : values) out.append(static_cast<char>(v));
  return out;
}

std::array<LcdPort, 6>& ports() {
  static std::array<LcdPort, 6> all;
  return all;
}

}  // namespace

QByteArray LCDMediaInit() {
  return bytes({0xFF, 0xB1});
}

QByteArray LCDClear() {
  return bytes({0xFF, 0xD7});
}

QByteArray LCDSetSector(int sector) {
  return bytes({0xFF, 0xB8, 0x00, 0x00, static_cast<unsigned char>((sector >> 8) & 0xFF),
                static_cast<unsigned char>(sector & 0xFF)});
}

QByteArray LCDShowImage() {
  return bytes({0xFF, 0xB3, 0x00, 0x00, 0x00, 0x00});
}

// Screens 0 to 12 lie 65 sectors apart, so screen 12 starts at 780; screens 13 to 15 start at 910,
// 975 and 1040. LCDSetSector sends 910 as 03 8E, high byte first.
int lcdScreenSector(int screen) {
  if (screen < 0 || screen > 15) return -1;
  if (screen <= 12) return 65 * screen;
  return 910 + 65 * (screen - 13);
}

// A gate outside 1 to 5 gets slot 0, which probeLcdPort never opens.
LcdPort& MSComm1(int gate) {
  return ports()[gate >= 1 && gate <= 5 ? gate : 0];
}

void closeAllLcdPorts() {
  for (LcdPort& port : ports()) port.close();
}

bool sendLcdScreen(int gate, int screen) {
  LcdPort& port = MSComm1(gate);
  bool ok = true;
  const int sector = lcdScreenSector(screen);
  if (sector >= 0) ok = port.writeNoWait(LCDSetSector(sector));
  return port.writeNoWait(LCDShowImage()) && ok;
}

int idleScreenSector(const QString& selector) {
  return lcdScreenSector(selector == QLatin1String("0") ? 5 : 6);
}

QString nextIdleSelector(const QString& selector) {
  return selector == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0");
}

bool probeLcdPort(int gate, int port) {
  if (gate < 1 || gate > 5) return false;
  LcdPort& control = MSComm1(gate);
  if (!control.open(port)) return false;
  if (!control.write(LCDMediaInit()) || !control.write(LCDClear())) {
    control.close();
    return false;
  }
  return true;
}

}  // namespace devices
