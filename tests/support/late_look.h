#pragma once
// A window after the stamp of a station's store its late look reads the branch file, finds
// the store as it went and ends: nothing is owed any more. Tests that count the requests a
// road sends let the look of an earlier store end first, so that it does not come in
// between on a loaded machine. (A read that a loaded machine lets run out is read again a
// window later.)

#include <gtest/gtest.h>

#include "guest/hall_station.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "startup/cmain.h"
#include "support/wait.h"

namespace testsupport {

inline void lateLookEnds(cMain& c, platform::ManualClock& clock) {
  guest::HallStation& station = c.hallStation();
  for (int window = 0; window < 5 && !station.owedLooks().looks().isEmpty(); ++window) {
    WAIT_TRUE(c.stampsOnTheirWay() == 0);
    clock.advance(c.LateWindowMs);
    station.LookLate();
    WAIT_TRUE(station.lateLooksOnTheirWay() == 0 && !c.settling().settling());
  }
  ASSERT_TRUE(station.owedLooks().looks().isEmpty());
  ASSERT_TRUE(!station.lateLookTimer() || !station.lateLookTimer()->isActive());
  ASSERT_FALSE(platform::pathExists(guest::OwedLooksPath()));
}

}  // namespace testsupport
