#pragma once
// Where the tests find the checkout's files and the programs the build made. Only one
// generated source of the build folder names the two folders; every test source names a
// file by its path inside one of them, so it compiles the same in any clone of the project
// (a compiler cache then serves it in a fresh clone too). __FILE__ is no guide either: a
// compiler cache may make it relative to the build folder.

#include <QString>

namespace testsupport {

// The checkout and the build's top folder, as the build was configured.
QString sourceDir();
QString buildDir();

// A file of the checkout, by its path inside it ("docs/token-table.md").
inline QString sourcePath(const QString& relative) {
  return sourceDir() + QLatin1Char('/') + relative;
}
// A program or library the build made, by its path inside the build folder (what the tests'
// *_EXE definitions hold).
inline QString builtFile(const QString& relative) {
  return buildDir() + QLatin1Char('/') + relative;
}

}  // namespace testsupport
