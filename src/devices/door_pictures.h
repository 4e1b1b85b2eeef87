#pragma once
// The door pictures of the console's gate panel and the touch front end, drawn for the size
// of their place: the closed door, a brown leaf filling its frame, and the open door, the
// leaf swung aside in green with the bright opening and an arrow through it. Staff tell the
// two apart at a glance by colour and by shape.

#include <QLabel>
#include <QPixmap>
#include <QSize>

namespace devices {

// The pictures for a place of `size` pixels on a screen of the pixel ratio given.
QPixmap closedDoorPicture(const QSize& size, qreal pixelRatio = 1.0);
QPixmap openDoorPicture(const QSize& size, qreal pixelRatio = 1.0);

// Puts the closed or the open door on a door label, drawn for its size and filling it.
void paintDoor(QLabel* door, bool open);

}  // namespace devices
