#pragma once
// Helpers for tests that work in the per-test data root.

#include <QString>

#include "platform/files.h"
#include "platform/paths.h"

namespace testsupport {

// The native path of a system path in the current test's root.
inline QString nativePath(const QString& systemPath) {
  return platform::mapPath(systemPath);
}

// Writes a file in the data root with the given bytes (creating folders).
inline void putFile(const QString& systemPath, const QByteArray& bytes) {
  platform::writeFileAtomic(systemPath, bytes);
}

}  // namespace testsupport
