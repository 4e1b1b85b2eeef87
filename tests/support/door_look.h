#pragma once
// What staff see of a door picture: the shares of its pixels in the brown of the closed
// door's leaf and in the green of the open one's, read from the control as it paints.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <algorithm>

namespace testsupport {

struct DoorLook {
  double brown = 0;
  double green = 0;
};

inline DoorLook lookOf(QWidget* door) {
  const QImage seen = door->grab().toImage();
  int brown = 0;
  int green = 0;
  for (int y = 0; y < seen.height(); ++y)
    for (int x = 0; x < seen.width(); ++x) {
      const QColor p = seen.pixelColor(x, y);
      if (p.green() > p.red() + 40 && p.green() > p.blue() + 40)
        ++green;
      else if (p.red() > p.green() + 30 && p.green() > p.blue() + 20)
        ++brown;
    }
  const double all = std::max(1, seen.width() * seen.height());
  return {brown / all, green / all};
}

// The closed door: mostly brown, no green. The open door: much green, hardly any brown.
inline bool looksClosed(const DoorLook& look) {
  return look.brown > 0.3 && look.green == 0.0;
}
inline bool looksOpen(const DoorLook& look) {
  return look.green > 0.15 && look.brown < 0.05;
}

}  // namespace testsupport
