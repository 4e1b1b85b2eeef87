#pragma once
// The new-guest form. The registration subsystem fills in its fields, checks and store;
// so far it takes up the document reader's hand-off files, as the form does when it loads
// or is handed a document while open.

#include "startup/forms.h"

class GastNeu : public forms::Form {
  Q_OBJECT
 public:
  GastNeu();
  static GastNeu& instance() { return forms::instance<GastNeu>(); }

  // Reads C:\ProgramData\Qor\MRZ.ini into the form and deletes it; no file, no change.
  void Read_MRZ();
  // Reads C:\ProgramData\Qor\VIZ.ini into the form, then deletes it and VIZImage.jpg;
  // no file, no change.
  void Read_VIZ();

 protected:
  void Form_Load() override;
};
