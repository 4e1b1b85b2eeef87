#pragma once
// A manual clock whose running count also goes on in real time: dates and times stand
// still where the test set them, while waits measured by the count (the settling's windows
// of record requests without reply) pass as the test waits for the event loop.

#include <QElapsedTimer>

#include "platform/clock.h"

namespace testsupport {

class RunningClock : public platform::ManualClock {
 public:
  using ManualClock::ManualClock;
  qint64 tickMs() const override { return ManualClock::tickMs() + running_.elapsed(); }

 private:
  QElapsedTimer running_ = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
};

}  // namespace testsupport
