// The hygiene sensors of the input points (0 the counter, 1 to 5 the gates): a module's
// report of the dispenser used or the thermal sensor passed becomes the point's confirmation
// flag, valid for the hold time. The gate poll asks the modules and hands their replies to
// CheckHygiene as they come, before any gate's reply that waits beside them.

#include "devices/gate_inputs.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"

using devices::IoPoll;

namespace {

constexpr int HygienePoints = 6;

}  // namespace

void cMain::CheckHygiene() {
  Settings& settings = Settings::instance();
  for (int i = 0; i < HygienePoints; ++i) {
    const int slot = IoPoll::hygieneSlot(i);
    const std::optional<platform::HttpReply> reply = gatePoll_.take(slot);
    if (!reply) continue;  // nothing came from this point's module
    if (!devices::moduleAnswered(*reply)) {
      // Both texts, whichever box is ticked; the flags stay as they are.
      settings.HS[i]->setText(QStringLiteral("Fehler Spender"));
      settings.HT[i]->setText(QStringLiteral("Fehler Thermalkamera"));
      continue;
    }
    if (settings.HS[i]->text() == QLatin1String("Fehler Spender"))
      settings.HS[i]->setText(QStringLiteral("Spender %1 OK-war Fehler").arg(i));
    if (settings.HT[i]->text() == QLatin1String("Fehler Thermalkamera"))
      settings.HT[i]->setText(QStringLiteral("Thermalkamera %1 OK-war Fehler").arg(i));

    const devices::IoEvent event = devices::readIOStatusReply(*reply).event();
    if (event == devices::IoEvent::None) continue;
    const auto& flags = event == devices::IoEvent::First ? settings.H1 : settings.H2;
    flags[i]->setText(QStringLiteral("1"));
    // One sensor for two doors: the sensor of point 1 confirms gate 2 as well; point 1's
    // timer ends both.
    if (i == 1 && settings.S1T2->isChecked()) flags[2]->setText(QStringLiteral("1"));
    settings.TimerH[i]->start(devices::hygieneHoldMs(settings.Hsec->text()));
  }
}
