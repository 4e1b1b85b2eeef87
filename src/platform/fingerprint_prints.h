#pragma once
// Stored prints handed to libfprint: only bytes it reads without ending the program.

#include <fprint.h>

#include <QByteArray>

namespace platform::fingerprint {

// The print the bytes hold; nullptr when they hold none, or none libfprint reads safely
// (see printShapeSound). The caller owns the print.
FpPrint* readPrint(const QByteArray& bytes);

// Whether the bytes are a stored print in the shape libfprint takes its parts out of.
bool printShapeSound(const QByteArray& bytes);

}  // namespace platform::fingerprint
