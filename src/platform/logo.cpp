/*
 * Draws the logo afresh on each call into a transparent bitmap and returns it by value. The pixel
 * size comes from millimetres and resolution, and the corners, margin and fonts are fractions of
 * the pixel height, so changing the resolution scales the whole picture.
 */
#include "platform/logo.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace platform {

QImage QuendalLogo() {
  // 60 x 14 mm at 300 dpi.
  constexpr int DotsPerInch = 300;
  constexpr double Width = 60 / 25.4 * DotsPerInch;
  constexpr double Height = 14 / 25.4 * DotsPerInch;
  // Adding 0.5 before the cut rounds to nearest: 708.66 becomes 709 pixels wide, 165.35 becomes
  // 165 high.
  QImage logo(int(Width + 0.5), int(Height + 0.5), QImage::Format_ARGB32_Premultiplied);
  logo.setDotsPerMeterX(int(DotsPerInch / 0.0254 + 0.5));
  logo.setDotsPerMeterY(int(DotsPerInch / 0.0254 + 0.5));
  logo.fill(Qt::transparent);

  QPainter painter(&logo);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF band(0, 0, logo.width(), logo.height());
  QPainterPath shape;
  shape.addRoundedRect(band, logo.height() / 6.0, logo.height() / 6.0);
  painter.fillPath(shape, QColor(0x00, 0x33, 0x99));

  // The name above, the claim below it.
  const double margin = logo.height() * 0.25;
  QFont name(QStringLiteral("Arial"));
  name.setBold(true);
  // Pixel sizes, unlike point sizes, don't depend on the resolution: 165 * 0.46 gives 75.
  name.setPixelSize(int(logo.height() * 0.46));
  painter.setFont(name);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(margin, 0, logo.width() - 2 * margin, logo.height() * 0.66),
                   Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("QUENDAL"));
  QFont claim(QStringLiteral("Arial"));
  claim.setPixelSize(int(logo.height() * 0.2));
  painter.setFont(claim);
  painter.setPen(QColor(0xD8, 0xE4, 0xF4));
  // Top-aligned where the name's box ends, at 108.9 pixels.
  painter.drawText(
      QRectF(margin, logo.height() * 0.66, logo.width() - 2 * margin, logo.height() * 0.34),
      Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Spielerschutz"));
  return logo;
}

}  // namespace platform
