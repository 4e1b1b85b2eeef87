// mervane: the client updater. Installs what an update left in the data folder's temp
// folder and starts the client again. It takes no argument.
#include <sys/stat.h>

#include <QApplication>

#include "cl_up.h"

int main(int argc, char** argv) {
  // What the program creates is its account's alone (files 0600, folders 0700): guest data,
  // fingerprints, pictures and credentials on a PC that others use as well.
  ::umask(077);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("mervane"));
  cl_up form;
  form.Load();
  return QApplication::exec();
}
