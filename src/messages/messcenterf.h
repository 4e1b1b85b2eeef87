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

  void setVisible(bool visible) override;

 protected:
  void Form_Load() override;

 private:
  // Set by the load when there is nothing to show: the showing that loaded the form
  // leaves it hidden. A later Show() shows it.
  bool stayHiddenAfterLoad_ = false;
};
