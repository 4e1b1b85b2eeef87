/*
 * Lists, opens, reads, writes and closes HID devices through hidapi, and lets another Api take its
 * place. Callers go through api(), which gives the installed object or else the one static Hidapi.
 * Opening a path yields a number kept in a table beside its hidapi device; later calls look the
 * number up, so a closed or unknown one does not reach hidapi.
 */
#include "platform/hid.h"

#include <hidapi.h>

#include <QHash>
#include <mutex>
#include <utility>

namespace platform::hid {
namespace {

class Hidapi : public Api {
 public:
  QList<DeviceInfo> devices() override {
    if (!initialised()) return {};
    QList<DeviceInfo> found;
    hid_device_info* list = hid_enumerate(0, 0);
    for (const hid_device_info* d = list; d; d = d->next)
      if (d->path) found.append({QString::fromLocal8Bit(d->path), d->vendor_id, d->product_id});
    hid_free_enumeration(list);
    return found;
  }

  Handle open(const QString& path) override {
    if (!initialised()) return 0;
    hid_device* device = hid_open_path(path.toLocal8Bit().constData());
    if (!device) return 0;
    const Handle handle = next_++;
    open_.insert(handle, device);
    return handle;
  }

  int write(Handle device, const QByteArray& report) override {
    hid_device* d = open_.value(device);
    if (!d || report.isEmpty()) return -1;
    return hid_write(d, reinterpret_cast<const unsigned char*>(report.constData()),
                     size_t(report.size()));
  }

  ReadResult read(Handle device, QByteArray& report, int length, int timeoutMs) override {
    report.clear();
    hid_device* d = open_.value(device);
    if (!d || length <= 0) return ReadResult::Failed;
    QByteArray buffer(length, '\0');
    // hidapi takes a negative time as waiting forever, so it becomes 0, a read that returns at
    // once.
    const int got = hid_read_timeout(d, reinterpret_cast<unsigned char*>(buffer.data()),
                                     size_t(length), timeoutMs < 0 ? 0 : timeoutMs);
    if (got < 0) return ReadResult::Failed;
    if (got == 0) return ReadResult::TimedOut;
    report = buffer.left(got);
    return ReadResult::Report;
  }

  void close(Handle device) override {
    // Taken out of the table as it is closed, so a second close finds nothing.
    if (hid_device* d = open_.take(device)) hid_close(d);
  }

 private:
  static bool initialised() {
    static std::once_flag once;
    static bool ok = false;
    // Tried once; a failure is remembered, and devices and open then give nothing.
    std::call_once(once, [] { ok = hid_init() == 0; });
    return ok;
  }

  QHash<Handle, hid_device*> open_;
  // Counts up without reuse, so an old handle cannot name a newer device.
  Handle next_ = 1;
};

Api*& installed() {
  static Api* calls = nullptr;
  return calls;
}

}  // namespace

Api& api() {
  static Hidapi real;
  Api* calls = installed();
  return calls ? *calls : real;
}

Api* install(Api* calls) {
  return std::exchange(installed(), calls);
}

}  // namespace platform::hid
