/*
 * Wraps the capture window for the webcam form and turns frames into JPEG files, and keeps the
 * preview size in wc.ini. The size read there sets both the capture window's pixels and the form's
 * twips; after a picture, the size of the grabbed frame is written back and so shapes the next
 * load.
 */
#include "biometrics/webcam.h"

#include <QPixmap>
#include <algorithm>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/numbers.h"
#include "platform/paths.h"

namespace webcam {

namespace {
const QString FormatSection = QStringLiteral("Format");
constexpr int MinimumFormWidth = 9900;
constexpr int MinimumFormHeight = 4900;
}  // namespace

QString sizeFile() {
  return DataFolder::file(QStringLiteral("wc.ini"));
}

Error saveError(int status) {
  return Error{5, QStringLiteral("Speicherung des Bildes fehlgeschlagen. GDI+ Error:") +
                      QString::number(status)};
}

platform::CaptureWindow* OpenCapture(QWidget* parent, int x, int y, int width, int height,
                                     int driver) {
  auto* window = new platform::CaptureWindow(parent, QRect(x, y, width, height));
  window->connectDriver(driver);
  return window;
}

bool GrabFrame(platform::CaptureWindow* window, QLabel* picture) {
  // A missing window or box counts as no frame, and on failure the box keeps the picture it had.
  if (!window || !picture) return false;
  const QImage frame = window->copyFrame();
  if (frame.isNull()) return false;
  picture->setPixmap(QPixmap::fromImage(frame));
  return true;
}

void CloseCapture(platform::CaptureWindow* window, int) {
  // A null window is accepted, so a form that never opened its capture can be closed the same way.
  if (window) window->disconnectDriver();
}

std::optional<Error> SaveJPG(const QImage& picture, const QString& path, int quality) {
  if (picture.isNull() || quality < 0 || quality > 100) return saveError(StatusInvalidParameter);
  // The picture is encoded completely in memory first, so a failing encoder leaves an earlier file
  // of that name untouched.
  const auto bytes = platform::jpegBytes(picture, quality);
  if (!bytes || !platform::writeFileAtomic(path, *bytes)) return saveError(StatusGenericError);
  return std::nullopt;
}

PreviewSize ReadPreviewSize() {
  const QString file = sizeFile();
  return PreviewSize{
      platform::leadingNumber(iniDateien::GetINISetting(file, FormatSection, "w", "320")),
      platform::leadingNumber(iniDateien::GetINISetting(file, FormatSection, "h", "240"))};
}

QSize capturePixels(const PreviewSize& size) {
  return QSize(platform::wholeNumber(size.w), platform::wholeNumber(size.h));
}

QSize formTwips(const PreviewSize& size) {
  // A preview of 640 by 480 gives 640 x 15 + 300 = 9900 and 480 x 15 + 1300 = 8500 twips. One of
  // 320 by 240 gives 5100 by 4900, and the width is raised to 9900.
  const double width = size.w * 15 + 300;
  const double height = size.h * 15 + 1300;
  return QSize(platform::wholeNumber(std::max<double>(width, MinimumFormWidth)),
               platform::wholeNumber(std::max<double>(height, MinimumFormHeight)));
}

void WritePreviewSize(const QSize& boxTwips) {
  const QString file = sizeFile();
  // Reverses the factor 15 of formTwips: a box 4800 twips wide is stored as 320.
  iniDateien::SaveINISetting(file, FormatSection, "w",
                             QString::number(float(boxTwips.width()) / 15.0F));
  iniDateien::SaveINISetting(file, FormatSection, "h",
                             QString::number(float(boxTwips.height()) / 15.0F));
}

}  // namespace webcam
