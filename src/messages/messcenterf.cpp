#include "messages/messcenterf.h"

MessCenterF::MessCenterF() : forms::Form(QStringLiteral("MessCenterF")) {
  setWindowTitle(QStringLiteral("Message Center"));
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
}

void MessCenterF::Form_Load() {
  // No messages are read yet: the form puts itself away.
  stayHiddenAfterLoad();
  hide();
}
