#pragma once
// The start of a station of the customer the start's tests log in as: "hall7", customer
// folder "kunde7", hall "Halle Mitte", three branches (10001 Nord, 10002 Mitte, 10003 Sued),
// each with a guest file of one record on the server (the record line and "-<branch>") and a
// change stamp; the update check answers the built-in version. The station has one network
// adapter and a manual clock at 15.01.2026 10:00.

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/network.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"

namespace testsupport {

// A guest record: 16 fields of decimal codes joined by "---".
inline const QByteArray kGuestLine =
    "65-66-67---68-69---70-71-72---49---49---49---49---49---49---49---49---49---49---49---49---49";

class HallStart : public CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    platform::setNetworkAdaptersForTest(QStringList{"001B2C0A0FFF"});
    server().writeFile("update/filial400.ini", "V 4.1.1");
    sim::Customer c;
    c.loginId = "hall7";
    c.folder = "kunde7";
    c.hallName = "Halle Mitte";
    c.customerName = "Spielhallen Nord GmbH";
    c.branchLines = {"Nord---x---10001", "Mitte---x---10002", "Sued---x---10003"};
    ASSERT_TRUE(sim::addCustomer(serverDir(), c));
    for (const QString& b : c.branchLines) {
      const QString id = b.section("---", 2);
      server().writeFile("DATA/kunde7/data/" + id + ".ini", kGuestLine + "-" + id.toLatin1());
      server().writeFile("DATA/kunde7/timestamp/" + id + ".ini", "10.01.2026%2008:00:00");
    }
  }
  void TearDown() override {
    forms::unloadAll();
    startup::OfflineMode = 0;
    platform::setNetworkAdaptersForTest(std::nullopt);
    platform::installClock(nullptr);
    CentralServerFixture::TearDown();
  }

  // Runs the start form's load and, when it armed the step timer, its tick.
  start& runStart() {
    start& s = start::instance();
    s.Load();
    if (s.Timer2->isActive() && s.Timer2->interval() == 2502) s.Timer2_Timer();
    return s;
  }

  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0))};
};

}  // namespace testsupport
