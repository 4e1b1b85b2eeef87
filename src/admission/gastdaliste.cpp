#include "admission/gastdaliste.h"

#include "startup/twips.h"

GastDaListe::GastDaListe() : forms::Form(QStringLiteral("GastDaListe")) {
  setWindowTitle(QStringLiteral("QUENDAL - Anwesenheitsliste"));
  resize(startup::twipsToPixels(4800), startup::twipsToPixels(6000));
}
