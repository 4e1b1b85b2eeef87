/*
 * Builds the viewer as a 9600 by 7200 twip window (640 by 480 pixels at 96 dpi), filled to its
 * edges by one label that scales its pixmap.
 */
#include "biometrics/snapshot_anzeige.h"

#include <QVBoxLayout>

#include "startup/twips.h"

Snapshot_Anzeige::Snapshot_Anzeige() : forms::Form(QStringLiteral("Snapshot_Anzeige")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  resize(startup::twipsToPixels(9600), startup::twipsToPixels(7200));
  Picture1 = new QLabel(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setScaledContents(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Picture1);
}
