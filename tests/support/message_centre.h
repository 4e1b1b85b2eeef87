#pragma once
// Waiting for the message centre's requests in tests: its requests do not hold the console,
// so a test lets the event loop run until their replies have come.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "messages/messcenterf.h"
#include "startup/forms.h"

namespace testsupport {

// Runs the event loop until no request of the message centre waits for its reply (true),
// or until `ms` have passed (false). A window not yet created has nothing waiting.
inline bool messagesSettled(int ms = 70000) {
  QDeadlineTimer deadline(ms);
  while (forms::exists<MessCenterF>() && MessCenterF::instance().busy()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace testsupport
