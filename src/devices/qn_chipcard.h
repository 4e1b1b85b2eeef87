#pragma once
// The card reader form: looks for a contactless card reader and reports it on the
// console. The card reader subsystem fills it in later; no reader library is wired yet,
// so its load always reports that no reader was found and hides itself.

#include <QTimer>

#include "startup/forms.h"

class QN_chipcard : public forms::Form {
  Q_OBJECT
 public:
  QN_chipcard();
  static QN_chipcard& instance() { return forms::instance<QN_chipcard>(); }

  QTimer* Timer1;  // card polling, 500 ms while a reader is present

 protected:
  void Form_Load() override;
};
