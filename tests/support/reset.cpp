#include "support/reset.h"

#include "platform/clock.h"
#include "platform/fingerprint.h"
#include "platform/msgbox.h"
#include "platform/pcsc.h"
#include "platform/printing.h"
#include "platform/process.h"

namespace testsupport {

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
  // The card readers' real PC/SC calls (no test double left installed).
  platform::pcsc::install(nullptr);
  // The real scanner library (no double left installed).
  platform::fingerprint::install(nullptr);
}

}  // namespace testsupport
