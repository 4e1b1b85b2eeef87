#pragma once
// The webcam capture form for a guest photo. The biometrics subsystem fills it later
// (camera, preview, picture files); the console shows it from its photo button.

#include "startup/forms.h"

class webcamcapture : public forms::Form {
  Q_OBJECT
 public:
  webcamcapture();
  static webcamcapture& instance() { return forms::instance<webcamcapture>(); }
};
