#include "devices/lcd_probe.h"

#include <QFileInfo>
#include <QSerialPort>

#include "platform/http.h"
#include "platform/paths.h"

namespace devices {

namespace {

constexpr int WriteTimeoutMs = 1000;
int writesBeforeFailure = -1;

QByteArray bytes(std::initializer_list<unsigned char> values) {
  QByteArray out;
  for (unsigned char v : values) out.append(static_cast<char>(v));
  return out;
}

std::array<LcdPort, 6>& ports() {
  static std::array<LcdPort, 6> all;
  return all;
}

bool deviceOpenElsewhere(const QString& device, const LcdPort* self) {
  for (const LcdPort& other : ports())
    if (&other != self && other.isOpen() && other.device() == device) return true;
  return false;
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

int lcdScreenSector(int screen) {
  if (screen < 0 || screen > 15) return -1;
  if (screen <= 12) return 65 * screen;
  return 910 + 65 * (screen - 13);
}

QString comPortDevice(int port) {
  const QString linked =
      platform::rootFolder() + QStringLiteral("/dev/COM") + QString::number(port);
  if (QFileInfo::exists(linked)) return linked;
  // Tests, CI and the demo (loopback-only) never reach the machine's own serial ports.
  if (platform::loopbackOnly()) return QString();
  return QStringLiteral("/dev/ttyS") + QString::number(port - 1);
}

LcdPort::LcdPort() = default;
LcdPort::~LcdPort() = default;

bool LcdPort::isOpen() const {
  return open_ && serial_ && serial_->isOpen();
}

bool LcdPort::open(int port) {
  if (isOpen()) return false;  // the port number of an open control cannot change
  if (port < 1) return false;
  const QString device = comPortDevice(port);
  if (device.isEmpty()) return false;
  if (deviceOpenElsewhere(device, this)) return false;
  auto serial = std::make_unique<QSerialPort>();
  serial->setPortName(device);
  serial->setBaudRate(QSerialPort::Baud9600);
  serial->setParity(QSerialPort::NoParity);
  serial->setDataBits(QSerialPort::Data8);
  serial->setStopBits(QSerialPort::OneStop);
  serial->setFlowControl(QSerialPort::NoFlowControl);
  if (!serial->open(QIODevice::ReadWrite)) return false;
  serial_ = std::move(serial);
  device_ = device;
  port_ = port;
  open_ = true;
  return true;
}

bool LcdPort::write(const QByteArray& data) {
  if (!isOpen()) return false;
  if (writesBeforeFailure == 0) return false;
  if (writesBeforeFailure > 0) --writesBeforeFailure;
  if (serial_->write(data) != data.size()) return false;
  while (serial_->bytesToWrite() > 0)
    if (!serial_->waitForBytesWritten(WriteTimeoutMs)) return false;
  return serial_->error() == QSerialPort::NoError;
}

void LcdPort::close() {
  if (serial_) serial_->close();
  serial_.reset();
  device_.clear();
  port_ = 0;
  open_ = false;
}

void failLcdWritesAfter(int writes) {
  writesBeforeFailure = writes;
}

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
  if (sector >= 0) ok = port.write(LCDSetSector(sector));
  return port.write(LCDShowImage()) && ok;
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
