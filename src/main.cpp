// quendal_cl: the branch client.
#include <QApplication>

#include "platform/fingerprint.h"
#include "startup/start.h"
#include "startup/uniakt.h"

int main(int argc, char** argv) {
  platform::fingerprint::prepareEventLoop();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quendal_cl"));
  const QStringList args = QApplication::arguments();
  startup::setCommandArgument(args.size() > 1 ? args.at(1) : QString());
  Uniakt::Main();
  return QApplication::exec();
}
