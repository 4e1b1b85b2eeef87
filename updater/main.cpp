// mervane: the client updater. Installs what an update left in the data folder's temp
// folder and starts the client again. It takes no argument.
#include <QApplication>

#include "cl_up.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("mervane"));
  cl_up form;
  form.Load();
  return QApplication::exec();
}
