#include "biometrics/webcamcapture.h"

webcamcapture::webcamcapture() : forms::Form(QStringLiteral("webcamcapture")) {
  setWindowTitle(QStringLiteral("QUENDAL - Foto"));
}
