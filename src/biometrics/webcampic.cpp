/*
 * Shows a still for acceptance and stores it as the guest's picture. webcamcapture loads the form
 * first, then sets the still, GuestKey and the window's place. What is stored is the JPEG work
 * file, not the pixmap on screen. The form closes after a successful store or by its X.
 */
#include "biometrics/webcampic.h"

#include "biometrics/pictures.h"
#include "biometrics/webcamcapture.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "startup/settings_form.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

webcampic::webcampic() : forms::Form(QStringLiteral("webcampic")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  resize(twipsToPixels(9900), twipsToPixels(4900));
  // The still lies where the webcam form shows its live picture.
  Picture1 = placed(new QLabel(this), QStringLiteral("Picture1"), QRect(10, 73, 320, 240));
  cmdsave = placed(new QPushButton(QStringLiteral("Bild speichern"), this),
                   QStringLiteral("cmdsave"), twipsRect(3300, 150, 1800, 495));
  setend = placed(new QLabel(QStringLiteral("X"), this), QStringLiteral("setend"),
                  twipsRect(9300, 60, 450, 450));
  setend->setAlignment(Qt::AlignCenter);
  forms::onClick(setend, [this] {
    // Queued so that the label's own click handling is over before the form holding it is
    // unloaded.
    QMetaObject::invokeMethod(
        this, [this] { setend_Click(); }, Qt::QueuedConnection);
  });
  closesWith([this] { setend_Click(); });
  connect(cmdsave, &QPushButton::clicked, this, &webcampic::cmdsave_Click);
}

void webcampic::Form_Load() {
  // Uses the width at load time; webcamcapture moves the X again after resizing the form.
  setend->move(width() - setend->width() - twipsToPixels(150), setend->y());
}

void webcampic::cmdsave_Click() {
  const QString still = webcamcapture::StillJpeg();
  const pictures::Store stored =
      pictures::StoreGuestPicture(still, Settings::instance().GuestPictureFolder(), GuestKey);
  if (stored != pictures::Store::Stored) {
    // Nothing stored: the still stays on screen and in its work file.
    pictures::ShowStoreMessage(stored);
    return;
  }
  platform::setNormalAttributes(still);
  // Once stored, the work file goes, so the same still cannot be stored a second time.
  platform::deleteFile(still);
  forms::Unload<webcampic>();
}

void webcampic::setend_Click() {
  // Leaves without storing; the work file stays until webcamcapture deletes it before its next
  // picture.
  forms::Unload<webcampic>();
}
