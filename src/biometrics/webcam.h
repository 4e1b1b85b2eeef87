#pragma once
// The webcam module: the capture window of the first video capture device, its frame copied
// into a picture box, the disconnect, and pictures stored as JPEG files. Beside it the
// webcam's picture size in wc.ini and the size of the capture form that follows from it.

#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>
#include <optional>

#include "platform/camera.h"

namespace webcam {

// Quality of every JPEG the client stores.
inline constexpr int JpegQuality = 70;

// The webcam's picture size: DataFolder\wc.ini, section Format, keys w and h.
QString sizeFile();

// The error of a picture that could not be stored: number 5, the description
// "Speicherung des Bildes fehlgeschlagen. GDI+ Error:" directly followed by the status.
struct Error {
  int number = 5;
  QString description;
};
// The statuses a failed store reports: no picture or a quality outside 0 to 100 is an
// invalid parameter; an encoder or a file that fails is a generic error.
inline constexpr int StatusGenericError = 1;
inline constexpr int StatusInvalidParameter = 2;
Error saveError(int status);

// Creates the capture window "Video" in `parent` at (x, y), width x height pixels, and
// connects the capture driver with that index. No driver raises nothing: the window stays
// empty and later copies fail.
platform::CaptureWindow* OpenCapture(QWidget* parent, int x, int y, int width, int height,
                                     int driver);
// Copies the current frame into the picture box (through the clipboard, which keeps it).
// False when there is no frame to copy: the caller takes that as its failure.
bool GrabFrame(platform::CaptureWindow* window, QLabel* picture);
// Disconnects the driver (value as the driver's disconnect argument; callers pass 0).
void CloseCapture(platform::CaptureWindow* window, int value);
// Stores the picture as a JPEG file of the quality (0 to 100), replacing a file of that name
// whole. nullopt when stored, else the error.
std::optional<Error> SaveJPG(const QImage& picture, const QString& path, int quality);

// The preview size read from wc.ini: numeric values of w (default "320") and h (default
// "240"), in pixels.
struct PreviewSize {
  double w = 320;
  double h = 240;
};
PreviewSize ReadPreviewSize();
// The preview size as whole pixels for the capture window (halves to the even neighbour).
QSize capturePixels(const PreviewSize& size);
// The capture form's size in twips for a preview size: w x 15 + 300 by h x 15 + 1300, at
// least 9900 by 4900.
QSize formTwips(const PreviewSize& size);
// Writes the size of the picture box that shows a grabbed frame (in twips) back into wc.ini:
// each measure divided by 15, as the text of a single-precision number.
void WritePreviewSize(const QSize& boxTwips);

}  // namespace webcam
