#pragma once
// The system's measures are twips: 1440 to the inch. They convert to pixels with the
// logical resolution of the primary screen (96 dpi where there is none).

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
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

// A rectangle given in twips, in pixels.
inline QRect twipsRect(int left, int top, int width, int height) {
  return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
               twipsToPixels(height));
}

// Names a control and puts it at its place (the form builders' one-liner).
template <class W>
W* placed(W* widget, const QString& name, const QRect& geometry) {
  widget->setObjectName(name);
  widget->setGeometry(geometry);
  return widget;
}

}  // namespace startup
