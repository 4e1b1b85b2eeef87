#pragma once
// Waits for an event, the event loop running meanwhile, and fails the test when it has not
// come in time. (Qt's QTRY_ macros tell their failure to QTest alone and return: a GoogleTest
// run never hears of it, and the test ends there as passed.)

#include <gtest/gtest.h>

#include <QTest>

namespace testsupport {
// Time enough for any event of the loopback peers on a machine loaded beyond its cores.
constexpr int WaitMs = 30000;
}  // namespace testsupport

#define WAIT_TRUE_WITHIN(condition, ms)                               \
  do {                                                                \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, ms)) \
        << #condition << " not within " << (ms) << " ms";             \
  } while (false)
#define WAIT_TRUE(condition) WAIT_TRUE_WITHIN(condition, testsupport::WaitMs)
#define WAIT_EQ(actual, expected)                                                       \
  do {                                                                                  \
    (void)QTest::qWaitFor([&] { return (actual) == (expected); }, testsupport::WaitMs); \
    ASSERT_EQ(actual, expected) << "not within " << testsupport::WaitMs << " ms";       \
  } while (false)
