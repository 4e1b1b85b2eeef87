#include "support/reset.h"

#include "platform/clock.h"
#include "platform/document_scanner.h"
#include "platform/fingerprint.h"
#include "platform/hid.h"
#include "platform/msgbox.h"
#include "platform/pcsc.h"
#include "platform/printing.h"
#include "platform/process.h"

namespace testsupport {
namespace {

// The HID layer of the tests: no device is present, so that no test reaches a HID device of
// the machine it runs on. Tests of the pager install a double of their own.
class NoHidDevices : public platform::hid::Api {
 public:
  QList<platform::hid::DeviceInfo> devices() override { return {}; }
  platform::hid::Handle open(const QString&) override { return 0; }
  int write(platform::hid::Handle, const QByteArray&) override { return -1; }
  platform::hid::ReadResult read(platform::hid::Handle, QByteArray&, int, int) override {
    return platform::hid::ReadResult::Failed;
  }
  void close(platform::hid::Handle) override {}
};

}  // namespace

void resetPlatform() {
  // The real clock again.
  platform::installClock(nullptr);
  // Message boxes and modal forms never block a test: the script answers them; no answer
  // is left queued and nothing is remembered from the test before.
  platform::MsgBoxScript::install();
  platform::MsgBoxScript::clear();
  // Program starts are recorded; folder and web opens, ends and restarts are recorded and
  // never carried out; no hook of an earlier test stays set.
  platform::ProcessRecorder::install();
  platform::ProcessRecorder::clear();
  // No print job of a test before stays open.
  platform::printer().killDoc();
  // No HID device (no double of a test before left installed).
  static NoHidDevices noHidDevices;
  platform::hid::install(&noHidDevices);
  // The card readers' real PC/SC calls (no test double left installed).
  platform::pcsc::install(nullptr);
  // The real scanner library (no double left installed).
  platform::fingerprint::install(nullptr);
  // The station's document scanner (no double left installed).
  platform::installDocumentScanner(nullptr);
}

}  // namespace testsupport
