#pragma once
// The touch front end form. The registration subsystem fills it in; so far it carries the
// controls the console's search mirrors its state into while the form is on screen.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "startup/forms.h"

class Mobile : public forms::Form {
  Q_OBJECT
 public:
  Mobile();
  static Mobile& instance() { return forms::instance<Mobile>(); }

  QLineEdit* suchfeld;
  QLabel* Meldung;
  QListWidget* Ergebnisse;
};
