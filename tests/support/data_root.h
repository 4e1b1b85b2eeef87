#pragma once
// Helpers for tests that work in the per-test data root.

#include <QBuffer>
#include <QColor>
#include <QImage>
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

// A picture of one colour, as the bytes of a PNG file.
inline QByteArray pictureBytes(const QColor& colour, QSize size = QSize(16, 12)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace testsupport
