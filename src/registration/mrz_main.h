#pragma once
// The identity-document reader form, shown by the start form before the console. The
// registration subsystem fills it in later (reader device, results, hand-off).

#include <QTimer>

#include "startup/forms.h"

class MRZ_Main : public forms::Form {
  Q_OBJECT
 public:
  MRZ_Main();
  static MRZ_Main& instance() { return forms::instance<MRZ_Main>(); }

  QTimer* Timer1;  // clears the results after a document; off at design, 5000 ms
};
