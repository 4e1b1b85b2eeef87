#pragma once
// Waiting for the console's entrance log requests in tests: they do not hold the console,
// and a line sent without reply waits for the console's window timer, whose tick the test
// gives at once (the window over).

#include <QTest>

#include "central_server.h"
#include "startup/cmain.h"

namespace testsupport {

// Runs the event loop until the console has no entrance log line left for the server and
// the server is through with every request (true), or until `ms` have passed (false).
inline bool entranceLogSettled(sim::CentralServer& server, int ms = 60000) {
  cMain& c = cMain::instance();
  return QTest::qWaitFor(
      [&] {
        if (c.EntranceLogTimer->isActive()) c.EntranceLogTimer_Timer();
        return c.entranceLogsWaiting() == 0 && server.inHand() == 0;
      },
      ms);
}

}  // namespace testsupport
