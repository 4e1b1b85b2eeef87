#pragma once
// The present-guests list (attendance list). The admission subsystem fills it later (its
// lists and the present-guests file); the console places and shows it from the
// "Anwesenheitsliste" button and puts it away when minimised or when the administrator
// panel opens.

#include "startup/forms.h"

class GastDaListe : public forms::Form {
  Q_OBJECT
 public:
  GastDaListe();
  static GastDaListe& instance() { return forms::instance<GastDaListe>(); }
};
