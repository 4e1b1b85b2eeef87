#include "devices/qn_chipcard.h"

#include <QColor>
#include <QPalette>

#include "startup/cmain.h"

QN_chipcard::QN_chipcard() : forms::Form(QStringLiteral("QN_chipcard")) {
  setWindowTitle(QStringLiteral("QUENDAL-RFID"));
  Timer1 = new QTimer(this);
}

void QN_chipcard::Form_Load() {
  QLabel* rfid = cMain::instance().RFID;
  rfid->setText(QStringLiteral("QUENDAL-RFID Leser nicht gefunden"));
  QPalette palette = rfid->palette();
  palette.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));  // &H0000FF
  rfid->setPalette(palette);
  stayHiddenAfterLoad();
  hide();
}
