/*
 * Draws the closed and the open door as pixmaps and puts one of them on a label. Both picture
 * functions hand drawDoor a lambda: drawDoor sets up the pixmap, its scaling and the frame, then
 * lets the lambda fill the opening. Measures follow from the opening's size, with lower limits for
 * thin lines and small parts. Shapes painted later cover earlier ones, so the order of the drawing
 * steps counts.
 */
#include "devices/door_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

namespace devices {

namespace {

const QColor WallGrey(0x40, 0x40, 0x40);
const QColor LeafBrown(0x8B, 0x5A, 0x2B);
const QColor LeafBrownDark(0x5E, 0x3A, 0x18);
const QColor LeafGreen(0x1E, 0xA0, 0x3C);
const QColor LeafGreenDark(0x0E, 0x60, 0x20);
const QColor OpeningLight(0xE6, 0xFF, 0xE6);
const QColor KnobGold(0xE8, 0xB8, 0x30);

// A transparent picture of the size with the door's frame; `draw` paints the opening
// inside the frame (the place's own pixels) and what stands in it.
template <typename Draw>
QPixmap drawDoor(const QSize& size, qreal pixelRatio, Draw draw) {
  // An empty or tiny size is raised to at least 8 by 8, so a label without a size yet still gives
  // a pixmap to paint on.
  const QSize place = size.expandedTo(QSize(8, 8));
  QPixmap picture(place * pixelRatio);
  // Set before the painter starts, so drawing uses the place's own units: at ratio 2 a place of 40
  // by 80 has 80 by 160 pixels but is still drawn as 40 by 80.
  picture.setDevicePixelRatio(pixelRatio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal w = place.width();
  const qreal h = place.height();
  const qreal frame = std::max<qreal>(2.0, std::min(w, h) / 10.0);
  const QRectF outer(0.5, 0.5, w - 1.0, h - 1.0);
  painter.fillRect(outer, WallGrey);
  // The bottom is not inset, so the opening reaches the floor without a sill. A place of 40 by 80
  // gets a frame of 4 and an opening of 31 by 75.
  const QRectF inner = outer.adjusted(frame, frame, -frame, 0.0);
  draw(painter, inner, frame);
  painter.end();
  return picture;
}

void knob(QPainter& painter, const QPointF& centre, qreal radius) {
  painter.setPen(QPen(LeafBrownDark, 1.0));
  painter.setBrush(KnobGold);
  painter.drawEllipse(centre, radius, radius);
}

}  // namespace

QPixmap closedDoorPicture(const QSize& size, qreal pixelRatio) {
  return drawDoor(size, pixelRatio, [](QPainter& painter, const QRectF& inner, qreal frame) {
    // The leaf fills the opening, with two sunk panels and the knob at the right.
    painter.fillRect(inner, LeafBrown);
    const qreal margin = std::max<qreal>(2.0, inner.width() / 6.0);
    // Three margins are taken off: above, between and below the two panels. An opening of 31 by 75
    // has margins of about 5.2 and panels about 29.8 high.
    const qreal panelHeight = (inner.height() - 3.0 * margin) / 2.0;
    painter.setPen(QPen(LeafBrownDark, std::max<qreal>(1.0, frame / 2.0)));
    painter.setBrush(Qt::NoBrush);
    for (int k = 0; k < 2; ++k)
      painter.drawRect(QRectF(inner.left() + margin,
                              inner.top() + margin + k * (panelHeight + margin),
                              inner.width() - 2.0 * margin, panelHeight));
    knob(painter, QPointF(inner.right() - margin * 0.75, inner.center().y() + margin * 0.25),
         std::max<qreal>(1.5, inner.width() / 12.0));
  });
}

QPixmap openDoorPicture(const QSize& size, qreal pixelRatio) {
  return drawDoor(size, pixelRatio, [](QPainter& painter, const QRectF& inner, qreal frame) {
    // The bright opening, the leaf swung in on its hinges at the left, and an arrow through
    // the opening.
    painter.fillRect(inner, OpeningLight);
    const qreal swing = inner.width() * 0.42;
    // Shortens the free edge at top and bottom so the leaf looks turned away: 75 high at the
    // hinges, 57 at the free edge.
    const qreal tilt = inner.height() * 0.12;
    const QPolygonF leaf({inner.topLeft(), QPointF(inner.left() + swing, inner.top() + tilt),
                          QPointF(inner.left() + swing, inner.bottom() - tilt),
                          inner.bottomLeft()});
    painter.setPen(QPen(LeafGreenDark, std::max<qreal>(1.0, frame / 2.0)));
    painter.setBrush(LeafGreen);
    painter.drawPolygon(leaf);
    knob(painter, QPointF(inner.left() + swing * 0.8, inner.center().y()),
         std::max<qreal>(1.5, inner.width() / 14.0));

    const qreal y = inner.center().y();
    const qreal from = inner.left() + swing + inner.width() * 0.08;
    const qreal to = inner.right() - inner.width() * 0.06;
    const qreal head = std::max<qreal>(2.5, (to - from) * 0.45);
    const qreal shaft = std::max<qreal>(1.5, inner.height() / 14.0);
    QPainterPath arrow;
    arrow.moveTo(from, y - shaft / 2.0);
    arrow.lineTo(to - head, y - shaft / 2.0);
    arrow.lineTo(to - head, y - head * 0.8);
    arrow.lineTo(to, y);
    arrow.lineTo(to - head, y + head * 0.8);
    arrow.lineTo(to - head, y + shaft / 2.0);
    arrow.lineTo(from, y + shaft / 2.0);
    arrow.closeSubpath();
    // The knob left its own pen set; without this the arrow would get an outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(LeafGreenDark);
    painter.drawPath(arrow);
  });
}

void paintDoor(QLabel* door, bool open) {
  const QSize size = door->size();
  const qreal ratio = door->devicePixelRatioF();
  door->setPixmap(open ? openDoorPicture(size, ratio) : closedDoorPicture(size, ratio));
  // A place resized later still shows the whole door.
  door->setScaledContents(true);
}

}  // namespace devices
