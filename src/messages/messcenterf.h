#pragma once
// The message centre: this branch's messages from the head office. The message
// subsystem fills it in later; for now its load finds no messages, so the form hides
// itself again as it does while there are none.

#include <QTimer>

#include "startup/forms.h"

class MessCenterF : public forms::Form {
  Q_OBJECT
 public:
  MessCenterF();
  static MessCenterF& instance() { return forms::instance<MessCenterF>(); }

  QTimer* Timer1;  // the poll timer while no message is shown

 protected:
  void Form_Load() override;
};
