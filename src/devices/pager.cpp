/*
 * Turns a call number into a fixed report, picks alarm sounds, and carries reports to the
 * transmitter over HID. The transport functions share one static connection: FindHIDDevice fills
 * it, writing and reading need it, and a failed read empties it, after which FindHIDDevice has to
 * run again.
 */
#include "devices/pager.h"

#include "platform/hid.h"
#include "platform/numbers.h"
#include "platform/paths.h"

namespace devices {

char pagerStationDigit(int number) {
  if (number >= 0 && number <= 5) return char('1' + number);
  if (number >= 6 && number <= 10) return '7';
  return '\0';
}

QByteArray pagerCallReport(const QString& numberText) {
  // The zero fill already supplies the report id in byte 0 and leaves bytes 29 to 64 at 00.
  QByteArray report(PagerReportLength + 1, '\0');
  auto put = [&report](int at, const char* bytes) {
    for (int i = 0; bytes[i]; ++i) report[at + i] = bytes[i];
  };
  report[1] = '\x01';
  put(2, "102030");
  report[8] = '\x02';
  put(9, "0800010");
  // Number 3 puts '4' here; a number outside 0 to 10 leaves the byte 00.
  report[16] = pagerStationDigit(platform::leadingInt(numberText));
  put(17, "0122334100");
  report[27] = '\x03';
  report[28] = '\x04';
  return report;
}

std::optional<QString> alarmSoundName(int kind, int soundIndex) {
  static const char* const sounds[] = {"Ring01",   "S_Morse",   "S_Sirene", "S_Telefon",
                                       "S_Wecker", "S_Glocken", "ALERT"};
  if (kind == 2) return QStringLiteral("ALERT");
  if (kind != 1 || soundIndex < 0 || soundIndex >= int(std::size(sounds))) return std::nullopt;
  return QString::fromLatin1(sounds[soundIndex]);
}

QString alarmSoundFile(const QString& name) {
  return DataFolder::file(name + QStringLiteral(".wav"));
}

}  // namespace devices

namespace USB_HID_Functions {
namespace {

namespace hid = platform::hid;

// The transmitter's connection: its path and the handle every report goes through.
struct Connection {
  QString path;
  hid::Handle handle = 0;
};

Connection& pager() {
  static Connection connection;
  return connection;
}

}  // namespace

int FindHIDDevice() {
  CloseHIDDevice();
  for (const hid::DeviceInfo& device : hid::api().devices()) {
    if (device.vendorId != devices::PagerVendorId || device.productId != devices::PagerProductId)
      continue;
    // An interface of the transmitter that cannot be opened: the next one may be.
    if (const hid::Handle handle = hid::api().open(device.path)) {
      pager() = {device.path, handle};
      return -1;
    }
  }
  return 0;
}

bool connected() {
  return pager().handle != 0;
}

bool WriteHIDReport(QByteArray& buffer, int length) {
  if (!connected() || length < 0) return false;
  // A short buffer grows in the caller's hands, while a longer one is only cut for the write:
  // length 64 sends exactly 65 bytes.
  if (buffer.size() < length + 1) buffer.resize(length + 1, '\0');
  buffer[0] = '\0';
  return hid::api().write(pager().handle, buffer.left(length + 1)) == length + 1;
}

int ReadHIDReport(QByteArray& buffer, int length, int timeout) {
  if (!connected()) return 1;
  QByteArray report;
  const hid::ReadResult result = hid::api().read(pager().handle, report, length + 1, timeout);
  if (result == hid::ReadResult::Report) {
    // The last argument allows cutting, so the caller gets exactly length + 1 bytes: a short
    // report is padded with 00, a long one trimmed.
    buffer = report.leftJustified(length + 1, '\0', true);
    return 0;
  }
  // No answer in time, or the transmitter is gone: the connection is given up.
  CloseHIDDevice();
  return 1;
}

void CloseHIDDevice() {
  if (pager().handle) hid::api().close(pager().handle);
  // With the handle back at 0, a second close does nothing.
  pager() = {};
}

}  // namespace USB_HID_Functions
