/*
 * Shows the live camera picture and takes a guest's still from it. A still passes from the capture
 * window into the hidden Picture1, through a bitmap work file into Picture2 and the acceptance
 * form webcampic, and last into the JPEG work file that webcampic stores. Two one-second timers
 * drive the rest: one counts down to a delayed picture, the other unloads the form when it has
 * been idle. Both keep their count in the text of a label.
 */
#include "biometrics/webcamcapture.h"

#include <QApplication>
#include <QBuffer>
#include <QPixmap>

#include "biometrics/pictures.h"
#include "biometrics/webcam.h"
#include "biometrics/webcampic.h"
#include "biometrics/webcampic2.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

namespace {

constexpr int IdleSeconds = 300;
constexpr int SelfTimerSeconds = 5;
// The capture window's place in the form, in pixels.
constexpr int CaptureLeft = 10;
// webcampic places its still at the same 10, 73, so that it covers the live picture exactly;
// change both together.
constexpr int CaptureTop = 73;

QLabel* label(QWidget* parent, const QString& name, const QRect& place, const QString& text = {}) {
  return placed(new QLabel(text, parent), name, place);
}

// A widget's measure in twips.
int pixelsToTwips(int pixels) {
  // An inch has 1440 twips, so at 96 dpi 320 pixels become 320 x 1440 / 96 = 4800 twips.
  return qRound(pixels * 1440.0 / startup::logicalDpi());
}

}  // namespace

webcamcapture::webcamcapture() : forms::Form(QStringLiteral("webcamcapture")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  resize(twipsToPixels(9900), twipsToPixels(4900));

  Data[1] = label(this, QStringLiteral("Data1"), twipsRect(150, 60, 3000, 285));
  Data[2] = label(this, QStringLiteral("Data2"), twipsRect(150, 345, 3000, 285));
  Data[0] = label(this, QStringLiteral("Data0"), twipsRect(150, 630, 3000, 225));
  cmdsave = placed(new QPushButton(QStringLiteral("Bild machen"), this), QStringLiteral("cmdsave"),
                   twipsRect(3300, 150, 1800, 495));
  selbst = placed(new QPushButton(QStringLiteral("5 Sek."), this), QStringLiteral("selbst"),
                  twipsRect(5220, 150, 900, 495));
  selbst->setToolTip(QStringLiteral("Selbstauslöser"));
  cmdsave2 = placed(new QPushButton(QStringLiteral("..."), this), QStringLiteral("cmdsave2"),
                    twipsRect(6240, 150, 495, 495));
  // Beside its button, on two lines where one is too short for it.
  Data[3] = label(this, QStringLiteral("Data3"), twipsRect(6780, 150, 1800, 495),
                  QStringLiteral("Bild von Datenträger."));
  Data[3]->setWordWrap(true);
  logoffTimer = label(this, QStringLiteral("logoffTimer"), twipsRect(8640, 60, 600, 255));
  setend =
      label(this, QStringLiteral("setend"), twipsRect(9300, 60, 450, 450), QStringLiteral("X"));
  setend->setAlignment(Qt::AlignCenter);
  forms::onClick(setend, [this] {
    // The close picture is a control of the form the click unloads.
    QMetaObject::invokeMethod(
        this, [this] { setend_Click(); }, Qt::QueuedConnection);
  });
  // Closing the window takes the same road as the X, so the driver is released before the unload.
  closesWith([this] { setend_Click(); });

  Label7 = label(this, QStringLiteral("Label7"), twipsRect(150, 855, 1500, 225),
                 QStringLiteral("Livebild"));
  Label6 = label(this, QStringLiteral("Label6"), twipsRect(1800, 855, 2400, 225),
                 QStringLiteral("Aufnahme - Ihr Bild"));
  Label6->hide();  // with the still
  Label8 = label(this, QStringLiteral("Label8"), twipsRect(300, 1500, 6000, 375),
                 QStringLiteral("Sorry - keine Kamera gefunden."));
  QPalette red = Label8->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label8->setPalette(red);
  Label8->hide();

  // One pixel is enough, since this label only holds the grabbed pixmap and is not shown.
  Picture1 = label(this, QStringLiteral("Picture1"), QRect(CaptureLeft, CaptureTop, 1, 1));
  Picture1->hide();
  Picture2 = label(this, QStringLiteral("Picture2"), QRect(CaptureLeft, CaptureTop, 1, 1));
  Picture2->hide();
  zaehler = label(this, QStringLiteral("zaehler"), twipsRect(4200, 2400, 1200, 900),
                  QString::number(SelfTimerSeconds));
  QFont big = zaehler->font();
  big.setPointSize(36);
  zaehler->setFont(big);
  zaehler->setAlignment(Qt::AlignCenter);
  zaehler->hide();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer3 = new QTimer(this);
  Timer3->setObjectName(QStringLiteral("Timer3"));
  connect(Timer1, &QTimer::timeout, this, &webcamcapture::Timer1_Timer);
  connect(Timer3, &QTimer::timeout, this, &webcamcapture::Timer3_Timer);
  connect(cmdsave, &QPushButton::clicked, this, &webcamcapture::cmdsave_Click);
  connect(selbst, &QPushButton::clicked, this, &webcamcapture::selbst_Click);
  connect(cmdsave2, &QPushButton::clicked, this, &webcamcapture::cmdsave2_Click);
}

// However the form goes, the driver is disconnected.
webcamcapture::~webcamcapture() {
  // capture is still null when the form was never loaded, which CloseCapture accepts.
  webcam::CloseCapture(capture, 0);
}

QString webcamcapture::StillBitmap() {
  return QString(DataFolder::Pics) + QStringLiteral("pictemp.bmp");
}

QString webcamcapture::StillJpeg() {
  return QString(DataFolder::Pics) + QStringLiteral("pictemp.jpg");
}

void webcamcapture::Form_Load() {
  const cMain& console = cMain::instance();
  takeGuestFromConsole();
  // The form shows the guest on the console, the one its picture is for: another guest
  // found, or the console cleared, shows here at once.
  for (int i = 0; i <= 2; ++i)
    connect(console.datarecord[i], &QLineEdit::textChanged, this,
            [this] { takeGuestFromConsole(); });
  move(0, 0);
  resetIdleCount();
  // One tick a second makes the idle count of 300 last five minutes.
  Timer3->start(1000);
  Picture1->hide();

  const webcam::PreviewSize preview = webcam::ReadPreviewSize();
  const QSize pixels = webcam::capturePixels(preview);
  // Driver 0 is the first capture device. The window takes the preview size in pixels, while the
  // form around it is sized in twips from the same values.
  capture = webcam::OpenCapture(this, CaptureLeft, CaptureTop, pixels.width(), pixels.height(), 0);
  const QSize form = webcam::formTwips(preview);
  resize(twipsToPixels(form.width()), twipsToPixels(form.height()));
  // Must follow the resize, because the X is set 150 twips in from the form's new right edge.
  setend->move(width() - setend->width() - twipsToPixels(150), setend->y());
  // The captions and the count stay visible over the live picture.
  for (QWidget* w : {static_cast<QWidget*>(Label8), static_cast<QWidget*>(zaehler),
                     static_cast<QWidget*>(Picture2)})
    w->raise();
}

void webcamcapture::takeGuestFromConsole() {
  const cMain& console = cMain::instance();
  // Empty fields are copied too, so clearing the console clears the labels, and cmdsave_Click then
  // refuses to take a picture.
  for (int i = 0; i <= 2; ++i) Data[i]->setText(console.datarecord[i]->text());
}

void webcamcapture::resetIdleCount() {
  // The label's text is the counter itself: Timer3_Timer reads it back and lowers it.
  logoffTimer->setText(QString::number(IdleSeconds));
}

void webcamcapture::pictureFailed() {
  // Both ways to take a picture go, while the button for a picture file stays usable.
  cmdsave->hide();
  selbst->hide();
  Label8->show();
}

// Takes one picture from the live view to the acceptance form. The order matters: guest fixed, old
// JPEG deleted, frame grabbed, bitmap written and read back, webcampic shown, JPEG written, bitmap
// removed. A failure on the way ends in pictureFailed and leaves no JPEG of an earlier guest
// behind for webcampic to pick up.
void webcamcapture::cmdsave_Click() {
  resetIdleCount();
  // The picture is the guest's the form shows (the console's); with none shown it would be
  // filed under the guest shown before, whoever stands at the camera.
  takeGuestFromConsole();
  // Data(0) is the key the picture is filed under, so an empty one stops the picture before any
  // work file is touched.
  if (Data[0]->text().isEmpty()) {
    platform::MsgBox(QStringLiteral("Kein Gast angezeigt - bitte zuerst den Gast suchen."),
                     platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                     platform::MsgTitle::QuendalNote);
    return;
  }
  // A still of an earlier picture never stands in for this one.
  platform::deleteFile(StillJpeg());

  if (!webcam::GrabFrame(capture, Picture1)) return pictureFailed();
  QByteArray bitmap;
  QBuffer buffer(&bitmap);
  // The bitmap is built in memory and then written in one go; the conditions run left to right, so
  // nothing is written after a failed encoding.
  if (!buffer.open(QIODevice::WriteOnly) || !Picture1->pixmap().toImage().save(&buffer, "BMP") ||
      !platform::writeFileAtomic(StillBitmap(), bitmap))
    return pictureFailed();
  // Read back from the file, so the still on screen, and the JPEG made from it later, show what
  // was really written.
  const std::optional<QImage> still = pictures::LoadPicture(StillBitmap());
  if (!still) return pictureFailed();
  Picture2->setPixmap(QPixmap::fromImage(*still));
  Picture2->resize(still->size());
  Picture2->show();
  Label6->show();
  // Draws the still now; an ordinary update would wait until this function returns to the event
  // loop.
  Picture2->repaint();

  webcampic& accept = webcampic::instance();
  accept.Load();
  accept.Picture1->setPixmap(QPixmap::fromImage(*still));
  accept.Picture1->resize(still->size());
  // The key is handed over as a copy of the text, so a guest found on the console later changes
  // Data but not the owner of this picture.
  accept.GuestKey = Data[0]->text();
  forms::ownBy(accept, this);
  accept.move(pos());
  accept.resize(size());
  // webcampic placed its X for its own width while loading. Now that it has this form's size, the
  // X takes this form's horizontal place and keeps its own height.
  accept.setend->move(setend->x(), accept.setend->y());
  accept.Show();
  accept.raise();

  // SaveJPG returns an error or nothing, so a value here means failure. It encodes the pixmap of
  // Picture2, which must keep the still until this point.
  if (webcam::SaveJPG(Picture2->pixmap().toImage(), StillJpeg(), webcam::JpegQuality))
    return pictureFailed();
  // Windows refuses to delete a read-only file, so the attributes are reset first.
  platform::setNormalAttributes(StillBitmap());
  platform::deleteFile(StillBitmap());
  QApplication::beep();
  // Picture2 has the size of the still, so the frame size the camera really delivered becomes the
  // preview size of the next load. At 96 dpi a 640 pixel frame is 9600 twips and is stored as 640.
  webcam::WritePreviewSize(
      QSize(pixelsToTwips(Picture2->width()), pixelsToTwips(Picture2->height())));
  Picture2->hide();
  Label6->hide();
}

void webcamcapture::selbst_Click() {
  resetIdleCount();
  QApplication::beep();
  // While the count runs the picture button is locked and the self-timer button hidden, so no
  // picture comes in between and the count cannot be started twice.
  cmdsave->setEnabled(false);
  selbst->hide();
  Timer1->start(1000);
  zaehler->setText(QString::number(SelfTimerSeconds));
  zaehler->show();
}

void webcamcapture::Timer1_Timer() {
  QApplication::beep();
  const int left = zaehler->text().toInt() - 1;
  zaehler->setText(QString::number(left));
  // The label starts at 5 and the ticks show 4, 3, 2, 1 and 0, so the picture is taken five
  // seconds after the click.
  if (left != 0) return;
  Timer1->stop();
  zaehler->hide();
  zaehler->setText(QString::number(SelfTimerSeconds));
  // The buttons come back before the picture is taken; done afterwards, this would show the
  // self-timer button again although pictureFailed had just hidden it.
  cmdsave->setEnabled(true);
  selbst->show();
  cmdsave_Click();
}

void webcamcapture::Timer3_Timer() {
  const int left = logoffTimer->text().toInt() - 1;
  logoffTimer->setText(QString::number(left));
  // Stays the last statement, because the form it unloads is the one this code runs in.
  if (left < 1) forms::Unload<webcamcapture>();
}

void webcamcapture::cmdsave2_Click() {
  // The chosen file is the guest's on the console now.
  takeGuestFromConsole();
  webcampic2& browser = webcampic2::instance();
  forms::ownBy(browser, this);
  // The browser opens at this form's corner but keeps its own size.
  browser.move(pos());
  browser.Show();
  browser.raise();
}

void webcamcapture::setend_Click() {
  // Releases the camera before the form goes; the destructor covers the roads that do not pass
  // here, such as the idle unload.
  webcam::CloseCapture(capture, 0);
  forms::Unload<webcamcapture>();
}
