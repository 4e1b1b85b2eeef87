#pragma once
// The acceptance of a webcam still: the still over the webcam form; "Bild speichern" files it
// as the guest's picture and returns to the live picture, the close picture drops it.

#include <QLabel>
#include <QPushButton>

#include "startup/forms.h"

class webcampic : public forms::Form {
  Q_OBJECT
 public:
  webcampic();
  static webcampic& instance() { return forms::instance<webcampic>(); }

  QLabel* Picture1;      // the still
  QPushButton* cmdsave;  // "Bild speichern"
  QLabel* setend;        // close picture
  // The guest the still was taken for: its picture is stored under this key.
  QString GuestKey;

  void cmdsave_Click();
  void setend_Click();

 protected:
  void Form_Load() override;
};
