// The console's staff pager and alarm sounds: the call buttons, the page through the USB
// transmitter and the sounds of the bell and the manipulation alarm.

#include "devices/pager.h"
#include "platform/sound.h"
#include "startup/cmain.h"

void cMain::Ruf_Click(int index) {
  Rufx = QString::number(index);
  PagerRuf();
}

void cMain::PagerRuf() {
  QByteArray report = devices::pagerCallReport(Rufx);
  // A transmitter not found (or lost since) is looked for again at every page.
  if (PagerDetected == 0 && FindHIDDevice) PagerDetected = FindHIDDevice();
  if (PagerDetected != -1) return;
  USB_HID_Functions::WriteHIDReport(report, devices::PagerReportLength);
  // The answer is waited for and not read; without one in time the connection is given
  // up, and the next page looks for the transmitter again.
  QByteArray answer(devices::PagerReportLength + 1, '\0');
  USB_HID_Functions::ReadHIDReport(answer, devices::PagerReportLength,
                                   devices::PagerReplyTimeoutMs);
  if (!USB_HID_Functions::connected()) PagerDetected = 0;
}

void cMain::playAlarmSound(int kind) {
  if (const std::optional<QString> name = devices::alarmSoundName(kind, KSound->currentIndex()))
    platform::sound::play(devices::alarmSoundFile(*name));
}
