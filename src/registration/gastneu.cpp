#include "registration/gastneu.h"

#include "platform/paths.h"

namespace {

QString makerFile(const char* name) {
  return QString(DataFolder::MakerFolder) + QLatin1String(name);
}

}  // namespace

GastNeu::GastNeu() : forms::Form(QStringLiteral("GastNeu")) {
  setWindowTitle(QStringLiteral("QUENDAL - Neuer Gast"));
}

void GastNeu::Form_Load() {
  // The hand-off files waiting for the form when it loads.
  Read_MRZ();
  Read_VIZ();
}

void GastNeu::Read_MRZ() {
  const QString file = makerFile("MRZ.ini");
  if (!platform::pathExists(file)) return;
  platform::deleteFile(file);
}

void GastNeu::Read_VIZ() {
  const QString file = makerFile("VIZ.ini");
  if (!platform::pathExists(file)) return;
  platform::deleteFile(file);
  platform::deleteFile(makerFile("VIZImage.jpg"));
}
