#pragma once
// The special-character keypad. The registration subsystem fills it later (its characters
// and where they go); the console shows it beside the search or the guest fields.

#include <QLabel>

#include "startup/forms.h"

class uniZ : public forms::Form {
  Q_OBJECT
 public:
  uniZ();
  static uniZ& instance() { return forms::instance<uniZ>(); }

  QLabel* Label1;  // label without caption, hidden until the guest-field pad shows it
};
