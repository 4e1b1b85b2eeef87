#include "admission/gastdaliste.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "startup/twips.h"

GastDaListe::GastDaListe() : forms::Form(QStringLiteral("GastDaListe")) {
  setWindowTitle(QStringLiteral("QUENDAL - Anwesenheitsliste"));
  resize(startup::twipsToPixels(4800), startup::twipsToPixels(6000));
  GastDa = startup::placed(new QListWidget(this), QStringLiteral("GastDa"),
                           QRect(0, 0, width(), height()));
}

void GastDaListe::writeGastDa() {
  QString text;
  for (const QString& line : GastDaLines) text += line + QStringLiteral("\r\n");
  platform::writeTextFileAtomic(QString(DataFolder::COVIDlog) + QStringLiteral("GastDa.log"), text);
}
