#include "platform/serial.h"

#include <QFileInfo>
#include <QList>
#include <QSerialPort>

#include "platform/http.h"
#include "platform/paths.h"

namespace platform {

namespace {

constexpr int WriteTimeoutMs = 1000;
int writesBeforeFailure = -1;

// Every control that is open now.
QList<const ComPort*>& openPorts() {
  static QList<const ComPort*> ports;
  return ports;
}

bool deviceOpenElsewhere(const QString& device, const ComPort* self) {
  for (const ComPort* other : openPorts())
    if (other != self && other->device() == device) return true;
  return false;
}

}  // namespace

QString comPortDevice(int port) {
  const QString linked = rootFolder() + QStringLiteral("/dev/COM") + QString::number(port);
  if (QFileInfo::exists(linked)) return linked;
  if (loopbackOnly()) return QString();
  return QStringLiteral("/dev/ttyS") + QString::number(port - 1);
}

ComPort::ComPort() = default;
ComPort::~ComPort() {
  close();
}

bool ComPort::isOpen() const {
  return open_ && serial_ && serial_->isOpen();
}

bool ComPort::open(int port) {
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
  openPorts().append(this);
  return true;
}

bool ComPort::write(const QByteArray& data) {
  if (!isOpen()) return false;
  if (writesBeforeFailure == 0) return false;
  if (writesBeforeFailure > 0) --writesBeforeFailure;
  if (serial_->write(data) != data.size()) return false;
  while (serial_->bytesToWrite() > 0)
    if (!serial_->waitForBytesWritten(WriteTimeoutMs)) return false;
  return serial_->error() == QSerialPort::NoError;
}

void ComPort::close() {
  if (serial_) serial_->close();
  serial_.reset();
  openPorts().removeAll(this);
  device_.clear();
  port_ = 0;
  open_ = false;
}

void failComWritesAfter(int writes) {
  writesBeforeFailure = writes;
}

}  // namespace platform
