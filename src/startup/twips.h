#pragma once
// The system's measures are twips: 1440 to the inch. They convert to pixels with the
// logical resolution of the primary screen (96 dpi where there is none).

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace startup {

inline double logicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchX() : 0.0;
  return dpi > 0.0 ? dpi : 96.0;
}

inline int twipsToPixels(int twips) {
  return qRound(twips * logicalDpi() / 1440.0);
}

}  // namespace startup
