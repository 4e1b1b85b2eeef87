#pragma once
// A test double of the HID layer (these machines have no HID devices): present interfaces
// of any ids, devices that answer a report, never answer or are pulled out between two
// calls. It records every report written and what is open.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

#include "devices/pager.h"
#include "platform/hid.h"

namespace devicestest {

class FakeHid : public platform::hid::Api {
 public:
  using Handle = platform::hid::Handle;
  using ReadResult = platform::hid::ReadResult;

  FakeHid() { previous_ = platform::hid::install(this); }
  ~FakeHid() override {
    USB_HID_Functions::CloseHIDDevice();
    platform::hid::Api* current = platform::hid::install(previous_);
    if (current != this) platform::hid::install(current);
  }
  FakeHid(const FakeHid&) = delete;
  FakeHid& operator=(const FakeHid&) = delete;

  // --- Script ---
  QList<platform::hid::DeviceInfo> present;
  bool answers = true;  // the device sends an input report after every write
  // Paths that cannot be opened.
  QStringList locked;
  // Runs at every write (a test records the moment of the page).
  std::function<void(const QByteArray& report)> onWrite;

  void plugTransmitter(const QString& path = QStringLiteral("/dev/hidraw3")) {
    present.append({path, devices::PagerVendorId, devices::PagerProductId});
  }
  void plugOther(const QString& path, quint16 vendor, quint16 product) {
    present.append({path, vendor, product});
  }
  // Pulls every device out: it is no longer listed, and its open handles fail.
  void unplugAll() {
    present.clear();
    gone_ = open_.keys();
  }

  // --- Record ---
  int searches = 0;
  QList<QByteArray> written;
  QStringList opened;
  QList<int> readWaits;  // the time-out of every read
  int openHandles() const { return int(open_.size()); }

  QList<platform::hid::DeviceInfo> devices() override {
    ++searches;
    return present;
  }
  Handle open(const QString& path) override {
    bool listed = false;
    for (const auto& d : present) listed = listed || d.path == path;
    if (!listed || locked.contains(path)) return 0;
    opened << path;
    const Handle h = next_++;
    open_.insert(h, path);
    return h;
  }
  int write(Handle device, const QByteArray& report) override {
    if (!open_.contains(device) || gone_.contains(device)) return -1;
    written << report;
    if (onWrite) onWrite(report);
    return int(report.size());
  }
  ReadResult read(Handle device, QByteArray& report, int length, int timeoutMs) override {
    readWaits << timeoutMs;
    report.clear();
    if (!open_.contains(device) || gone_.contains(device)) return ReadResult::Failed;
    if (!answers) return ReadResult::TimedOut;
    report = QByteArray(length, '\x5A');
    return ReadResult::Report;
  }
  void close(Handle device) override {
    open_.remove(device);
    gone_.removeAll(device);
  }

 private:
  platform::hid::Api* previous_ = nullptr;
  QMap<Handle, QString> open_;
  QList<Handle> gone_;
  Handle next_ = 7;
};

}  // namespace devicestest
