// quendal_cl: the branch client.
#include <sys/stat.h>

#include <QApplication>

#include "platform/fingerprint.h"
#include "startup/start.h"
#include "startup/uniakt.h"

int main(int argc, char** argv) {
  // What the program creates is its account's alone (files 0600, folders 0700): guest data,
  // fingerprints, pictures and credentials on a PC that others use as well.
  ::umask(077);
  platform::fingerprint::prepareEventLoop();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quendal_cl"));
  const QStringList args = QApplication::arguments();
  startup::setCommandArgument(args.size() > 1 ? args.at(1) : QString());
  Uniakt::Main();
  return QApplication::exec();
}
