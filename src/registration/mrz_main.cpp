#include "registration/mrz_main.h"

MRZ_Main::MRZ_Main() : forms::Form(QStringLiteral("MRZ_Main")) {
  Timer1 = new QTimer(this);
  Timer1->setInterval(5000);
}
