#pragma once

namespace testsupport {
// Puts every platform layer back to its real, empty state (real clock, no queued
// message-box answers, default end hook). Runs before and after each test.
void resetPlatform();
}  // namespace testsupport
