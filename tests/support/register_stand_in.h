#pragma once
// Where the tests find the built stand-in of the state-register companion.

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include "support/build_paths.h"

namespace testsupport {

// The built stand-in: named by the build where the test program is told, else beside the
// test's build folder.
inline QString registerStandInExecutable() {
#ifdef PELLVARN_SIM_EXE
  return testsupport::builtFile(QStringLiteral(PELLVARN_SIM_EXE));
#else
  return QDir(QCoreApplication::applicationDirPath()).filePath("../sim/pellvarn-sim");
#endif
}

}  // namespace testsupport
