#include "registration/mobile.h"

Mobile::Mobile() : forms::Form(QStringLiteral("Mobile")) {
  suchfeld = new QLineEdit(this);
  suchfeld->setObjectName(QStringLiteral("suchfeld"));
  suchfeld->setGeometry(10, 10, 400, 40);
  Meldung = new QLabel(this);
  Meldung->setObjectName(QStringLiteral("Meldung"));
  Meldung->setGeometry(10, 60, 600, 30);
  Ergebnisse = new QListWidget(this);
  Ergebnisse->setObjectName(QStringLiteral("Ergebnisse"));
  Ergebnisse->setGeometry(10, 100, 600, 400);
  resize(620, 520);
}
