#pragma once
// The station's COM ports. "COM n" is the device <root>/dev/COMn when that exists (tests
// link a pty there), else the station's serial device /dev/ttyS<n-1>. While
// QUENDAL_LOOPBACK_ONLY is "1" (tests, CI, the demo) the machine's own serial devices are
// never used: a COM port without a link under the root does not exist.

#include <QByteArray>
#include <QString>
#include <memory>

class QSerialPort;

namespace platform {

// The device of "COM n"; the empty text when there is no such port.
QString comPortDevice(int port);

// One serial port control, always at "9600,N,8,1" without handshake. A device is open on
// at most one control at a time.
class ComPort {
 public:
  ComPort();
  ~ComPort();
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;

  bool isOpen() const;
  // The COM port number it was opened on; 0 when closed.
  int portNumber() const { return open_ ? port_ : 0; }
  QString device() const { return device_; }
  // Opens COM port n. False when this control is open already, the device is open on
  // another control or it does not open.
  bool open(int port);
  // One write of all bytes, waiting until they are out; false when it fails.
  bool write(const QByteArray& bytes);
  // Hands all bytes to the port's output and returns at once, without waiting for the
  // line: what the driver does not take now stays queued (see pendingOutput). False when
  // the port is not open or the bytes cannot be handed over at all.
  bool writeNoWait(const QByteArray& bytes);
  // The bytes written but not yet on the line: those the control still queues plus those
  // in the driver's output queue. -1 when the port is not open or the driver's count
  // cannot be read.
  int pendingOutput() const;
  void close();

 private:
  friend void stallComOutput(int port, bool stalled);
  // Counts a write against failComWritesAfter; false when this write is to fail.
  static bool writeAllowed();
  // Gives bytes to the driver as far as it takes them now and queues the rest behind
  // what the control already queues. False on a write error.
  bool handOver(const QByteArray& bytes);

  std::unique_ptr<QSerialPort> serial_;
  QString device_;
  int port_ = 0;
  bool open_ = false;
  QByteArray held_;  // what a stalled port holds back (stallComOutput)
};

// Fault on demand for tests: after `writes` more successful writes every write fails, as
// on a device that was unplugged; -1 switches it off.
void failComWritesAfter(int writes);

// Fault on demand for tests: while COM port n is stalled, writes to it are accepted but held
// back, as by a device that does not take its data; pendingOutput counts them (a write that
// waits for the line fails, as after its time-out). Ending the stall hands the held bytes
// to the line.
void stallComOutput(int port, bool stalled);

}  // namespace platform
