#include "registration/mrz_main.h"

namespace {

const char* const Waiting = "Warte auf Dokument. Bitte Ausweis einlegen...";

}  // namespace

MRZ_Main::MRZ_Main() : forms::Form(QStringLiteral("MRZ_Main")) {
  Timer1 = new QTimer(this);
  Timer1->setInterval(5000);
  connect(Timer1, &QTimer::timeout, this, &MRZ_Main::Timer1_Timer);

  auto label = [this](const char* name, const QString& text, int x, int y, int w) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, w, 22);
    return l;
  };
  prStatus = label("prStatus", QString::fromUtf8(Waiting), 10, 10, 600);
  MRZscan = label("MRZscan", QStringLiteral("0"), 620, 10, 40);
  MRZscan->hide();
  IMGscan = label("IMGscan", QStringLiteral("0"), 670, 10, 40);
  IMGscan->hide();
  lSurname = label("lSurname", QString(), 10, 50, 300);
  lGivenName = label("lGivenName", QString(), 10, 80, 300);
  lDateOfBirth = label("lDateOfBirth", QString(), 10, 110, 300);
  lType = label("lType", QString(), 10, 140, 300);
}

void MRZ_Main::Clear() {
  IMGscan->setText(QStringLiteral("0"));
  MRZscan->setText(QStringLiteral("0"));
  prStatus->setText(QString::fromUtf8(Waiting));
  for (QLabel* result : {lType, lSurname, lGivenName, lDateOfBirth}) result->clear();
}

void MRZ_Main::Timer1_Timer() {
  Clear();
  Timer1->setInterval(5000);
  Timer1->stop();
}
