#pragma once
// The USB HID interface of the pager transmitter, over hidapi (hidraw).
//
// Five calls, what the pager's transport needs of the HID and device set-up functions: list
// the present HID interfaces with their device path, vendor id and product id; open a path
// for reading and writing; write one output report; read one input report waiting at most a
// given time; close. Nothing here throws; a failed call says so in its result.
//
// On a station the transmitter's hidraw node must be readable and writable by the client's
// user (a udev rule for vendor 0x20A0, product 0x4102). Tests install a double of their own.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace platform::hid {

// An open device; 0 is none.
using Handle = std::int64_t;

// One present HID interface.
struct DeviceInfo {
  QString path;  // the device path the interface is opened by
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

// What a read gave.
enum class ReadResult {
  Report,    // an input report arrived in time
  TimedOut,  // nothing arrived within the wait
  Failed,    // the device is gone or the read failed
};

class Api {
 public:
  virtual ~Api() = default;
  // The HID interfaces present now, in the order the system lists them.
  virtual QList<DeviceInfo> devices() = 0;
  // Opens a device path for reading and writing; 0 when it cannot be opened.
  virtual Handle open(const QString& path) = 0;
  // Writes one output report, its first byte the report id (0 for a device without
  // numbered reports). The number of bytes written, -1 on failure.
  virtual int write(Handle device, const QByteArray& report) = 0;
  // Reads one input report of at most `length` bytes into `report`, waiting at most
  // `timeoutMs` milliseconds.
  virtual ReadResult read(Handle device, QByteArray& report, int length, int timeoutMs) = 0;
  virtual void close(Handle device) = 0;
};

// The installed calls (hidapi unless a test installed others).
Api& api();
// Installs calls, not owned; nullptr puts hidapi back. Returns the ones installed before
// (nullptr for hidapi).
Api* install(Api* calls);

}  // namespace platform::hid
