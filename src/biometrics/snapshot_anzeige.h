#pragma once
// The picture viewer of the photo strip: a click on a photo shows it enlarged here. A
// plain window with one picture box; the console loads the picture into it.

#include <QLabel>

#include "startup/forms.h"

class Snapshot_Anzeige : public forms::Form {
  Q_OBJECT
 public:
  Snapshot_Anzeige();
  static Snapshot_Anzeige& instance() { return forms::instance<Snapshot_Anzeige>(); }

  QLabel* Picture1;  // the picture, stretched over the window
};
