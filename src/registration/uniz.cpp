#include "registration/uniz.h"

#include "startup/twips.h"

uniZ::uniZ() : forms::Form(QStringLiteral("uniZ")) {
  setWindowTitle(QStringLiteral("Sonderzeichen"));
  resize(startup::twipsToPixels(6000), startup::twipsToPixels(2400));
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->hide();
}
