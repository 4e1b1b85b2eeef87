// A program that makes its QApplication without preparing the event loop for the scanner
// library, then starts the library and runs its event loop for a moment: what a program
// that forgot the call would do. It must not come through silently.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "platform/fingerprint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::fingerprint::library().init();
  QTimer::singleShot(100, &app, &QCoreApplication::quit);
  const int code = QApplication::exec();
  std::puts("ran");
  return code;
}
