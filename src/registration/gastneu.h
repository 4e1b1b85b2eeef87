#pragma once
// The new-guest form. The registration subsystem builds it later: its fields, its
// checks, its store, and reading the document reader's hand-off files into the fields.
// For now it is the seam that takes those files off the console's hands: when it loads,
// or when the console hands it a document while it is open, it removes the files, so
// that no document is taken up twice. Nothing of them reaches a field yet.

#include "startup/forms.h"

class GastNeu : public forms::Form {
  Q_OBJECT
 public:
  GastNeu();
  static GastNeu& instance() { return forms::instance<GastNeu>(); }

  // Takes C:\ProgramData\Qor\MRZ.ini: removes it (its fields are not read yet); no file,
  // no change.
  void Read_MRZ();
  // Takes C:\ProgramData\Qor\VIZ.ini: removes it and VIZImage.jpg (the fields are not read
  // yet); no file, no change.
  void Read_VIZ();

 protected:
  void Form_Load() override;
};
