// The console's paper forms: the admission confirmation, the player-protection
// declaration, the ban application with the house-ban form, and the form templates that
// the companion program Lurado prints; the line buffer and the page printers.
#include <QPixmap>

#include "platform/clock.h"
#include "platform/printing.h"
#include "platform/process.h"
#include "registration/printed_forms.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;

namespace {

// The form-printing companion and its command line: the program and the template's index.
const QString LuradoCommand = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\Lurado.exe ");

}  // namespace

void cMain::setupPrintUi() {
  Print1 = placed(new QPushButton(QStringLiteral("Formular drucken"), this),
                  QStringLiteral("Print1"), twipsRect(11880, 12600, 2535, 495));
  Print2 = placed(new QPushButton(QStringLiteral("Antrag Spielersperre"), this),
                  QStringLiteral("Print2"), twipsRect(11880, 13200, 2535, 495));
  PrintOASIS = placed(new QPushButton(QStringLiteral("Versicherung drucken"), this),
                      QStringLiteral("PrintOASIS"), twipsRect(9960, 11160, 2535, 495));
  PrintOASIS->hide();  // shown with a found guest
  connect(Print1, &QPushButton::clicked, this, [this] { Print1_Click(); });
  connect(Print2, &QPushButton::clicked, this, [this] { Print2_Click(); });
  connect(PrintOASIS, &QPushButton::clicked, this, [this] { PrintOASIS_Click(); });

  // The logo of the printed forms, as large as its place on the screen allows (the printed
  // forms take the logo itself, not this picture).
  Piclogo->setPixmap(QPixmap::fromImage(registration::FormLogo().scaled(
      Piclogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  Piclogo->setAlignment(Qt::AlignCenter);
}

registration::FormContext cMain::printContext() const {
  return {NP->text(), HalleName->text(), platform::clock().now()};
}

// --- Fill procedures ---

void cMain::FormCorona() {
  printtext = registration::CoronaLines(recordFields(), printContext());
}

void cMain::FormVersicherung() {
  printtext = registration::VersicherungLines(recordFields(), printContext());
}

void cMain::FormSpielersperre() {
  printtext = registration::SpielersperreLines(printContext());
}

void cMain::FormHausverbot() {
  printtext = registration::HausverbotLines(printContext());
}

void cMain::FormSelbstsperreEntwurf() {
  printtext = registration::SelbstsperreEntwurfLines(printContext());
}

// --- Page printers ---

void cMain::PrintMultilineText(const QString& sText, qint32 xPos, qint32 yPos, qint32 MaxWidth,
                               qint32 MaxHeight, bool sUmbruch, qint16 tAlign) {
  platform::PrintMultilineText(platform::printer(), sText, xPos, yPos, MaxWidth, MaxHeight,
                               sUmbruch, tAlign);
}

void cMain::PrintFormText() {
  registration::PrintFlowingText(printtext);
}

void cMain::PrintFormCorona() {
  registration::PrintLinePage(printtext, registration::CoronaLayout);
}

void cMain::PrintFormOASIS() {
  registration::PrintLinePage(printtext, registration::VersicherungLayout);
}

// --- Buttons ---

void cMain::PrintOASIS_Click() {
  Piclogo->show();
  Meldung->setText(QStringLiteral("Es wird ein Versicherungs - Formular ausgedruckt..."));
  FormVersicherung();
  PrintFormOASIS();
  startResultHold();
}

void cMain::Print2_Click() {
  Piclogo->show();
  Meldung->setText(
      HV->isChecked()
          ? QStringLiteral("Es wird ein Antrag auf Spielersperre mit Hausverbot ausgedruckt...")
          : QStringLiteral("Es wird ein Antrag auf Spielersperre ausgedruckt..."));
  FormSpielersperre();
  PrintFormText();
  // The box is read again: the first job may have taken a while.
  if (HV->isChecked()) PrintHausverbot();
  startResultHold();
}

void cMain::PrintHausverbot() {
  Piclogo->show();
  FormHausverbot();
  PrintFormText();
  startResultHold();
}

void cMain::Print1_Click() {
  Piclogo->show();
  Meldung->setText(QStringLiteral("Moment. Es wird ein Formular ausgedruckt..."));
  const QList<QListWidgetItem*> chosen = ListLurado->selectedItems();
  if (chosen.isEmpty()) {
    Meldung->setText(QStringLiteral("Bitte Formular wählen."));
    return;
  }
  const int index = ListLurado->row(chosen.first());
  const QString file = start::instance().FileLurado.files.value(index);
  if (file.contains(QLatin1Char(' '))) {
    Meldung->setText(
        QStringLiteral("Sorry, Datei kann nicht gedruckt werden. Name enthält Leerzeichen."));
    return;
  }
  if (!platform::Shell(LuradoCommand + QString::number(index), platform::WindowStyle::Minimized))
    Meldung->setText(QStringLiteral(
        "Sorry, Formular kann nicht gedruckt werden. Lurado.exe konnte nicht gestartet werden."));
  startResultHold();
}
