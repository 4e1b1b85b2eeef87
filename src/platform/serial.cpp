/*
 * Runs the serial lines behind ComPort, along with two process-wide switches that simulate faults.
 * open() enters a control in a shared list and close() takes it out; the check for a device
 * already in use and stallComOutput both walk that list. A write passes the failure counter first,
 * then the stall check, and only then reaches QSerialPort or, through handOver, the descriptor.
 * Unsent bytes can therefore sit in held_, in QSerialPort's buffer or in the driver's queue, and
 * pendingOutput adds these up.
 */
#include "platform/serial.h"

#include <QFileInfo>
#include <QList>
#include <QSerialPort>
#include <QSet>

#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

#include "platform/http.h"
#include "platform/paths.h"

namespace platform {

namespace {

constexpr int WriteTimeoutMs = 1000;
// Negative means no limit, 0 means every write fails. After failComWritesAfter(2) two writes count
// it down 2, 1, 0 and the third is refused.
int writesBeforeFailure = -1;

// Every control that is open now.
QList<ComPort*>& openPorts() {
  static QList<ComPort*> ports;
  return ports;
}

// The COM port numbers whose output is stalled (stallComOutput).
QSet<int>& stalledPorts() {
  static QSet<int> ports;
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
  // The members are set only after this succeeds, so a failed open leaves the control closed and
  // ready for another try.
  if (!serial->open(QIODevice::ReadWrite)) return false;
  serial_ = std::move(serial);
  device_ = device;
  port_ = port;
  open_ = true;
  openPorts().append(this);
  return true;
}

bool ComPort::writeAllowed() {
  if (writesBeforeFailure == 0) return false;
  if (writesBeforeFailure > 0) --writesBeforeFailure;
  return true;
}

bool ComPort::write(const QByteArray& data) {
  if (!isOpen()) return false;
  if (!writeAllowed()) return false;
  if (stalledPorts().contains(port_)) {
    held_ += data;
    return false;  // the wait for the line runs out
  }
  if (serial_->write(data) != data.size()) return false;
  // The time-out covers each wait, not the whole write: 2000 bytes at 9600 baud need about two
  // seconds and still succeed while bytes keep leaving.
  while (serial_->bytesToWrite() > 0)
    if (!serial_->waitForBytesWritten(WriteTimeoutMs)) return false;
  return serial_->error() == QSerialPort::NoError;
}

bool ComPort::writeNoWait(const QByteArray& data) {
  if (!isOpen()) return false;
  if (!writeAllowed()) return false;
  if (stalledPorts().contains(port_)) {
    held_ += data;
    return true;
  }
  return handOver(data);
}

bool ComPort::handOver(const QByteArray& data) {
  // Bytes the control still queues go out first; new ones line up behind them, unless the
  // line already failed under them.
  if (serial_->bytesToWrite() > 0) {
    if (serial_->error() != QSerialPort::NoError) return false;
    return serial_->write(data) == data.size();
  }
  // QSerialPort's own write only buffers until the event loop runs or someone waits, so the bytes
  // go straight to the descriptor. Its buffer is empty here, which keeps the order.
  const int fd = serial_->handle();
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n > 0) {
      done += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;  // the driver's queue is full: the control keeps the rest
    } else {
      return false;
    }
  }
  if (done == data.size()) return true;
  // If the driver takes 60 of 100 bytes, the last 40 are queued here and leave later.
  const QByteArray rest = data.mid(done);
  return serial_->write(rest) == rest.size();
}

int ComPort::pendingOutput() const {
  if (!isOpen()) return -1;
  qint64 pending = serial_->bytesToWrite() + held_.size();
  const int fd = serial_->handle();
  // Only a terminal is asked for its queue; for another device just the control's own bytes count.
  if (::isatty(fd)) {
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) == -1) return -1;
    pending += queued;
  }
  return int(pending);
}

// Harmless on a closed control, as the destructor needs. Held bytes are dropped, and leaving the
// list keeps it free of dangling pointers.
void ComPort::close() {
  if (serial_) serial_->close();
  serial_.reset();
  openPorts().removeAll(this);
  device_.clear();
  port_ = 0;
  open_ = false;
  held_.clear();
}

void failComWritesAfter(int writes) {
  writesBeforeFailure = writes;
}

// The mark belongs to the port number, so it can precede open() and outlasts close().
void stallComOutput(int port, bool stalled) {
  if (stalled) {
    stalledPorts().insert(port);
    return;
  }
  stalledPorts().remove(port);
  for (ComPort* control : openPorts()) {
    if (control->port_ != port || control->held_.isEmpty()) continue;
    const QByteArray held = std::exchange(control->held_, QByteArray());
    control->handOver(held);
  }
}

}  // namespace platform
