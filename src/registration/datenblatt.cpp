/*
 * Prints the new-guest form's present entries as a one-page sheet: the button handler insists on a
 * chosen document, has the field texts turned into lines and hands these to the printer, keeping
 * nothing between calls.
 */
#include "registration/datenblatt.h"

#include "registration/gastneu.h"
#include "registration/printed_forms.h"

namespace datenblatt {

void Print1_Click(GastNeu& form) {
  if (form.Dokument->currentIndex() == 0) {
    form.Meldung->setText(QStringLiteral("Bitte Dokument auswählen."));
    return;
  }
  form.Meldung->setText(QStringLiteral("Es wird ein Datenerfassungs - Formular ausgedruckt..."));
  Print_Datenblatt(Fill_Datenblatt(form));
}

QStringList Fill_Datenblatt(const GastNeu& form) {
  guest::GuestFields fields;
  // A position without a widget is skipped, not closed up, so later texts keep their index.
  for (std::size_t i = 0; i < form.datarecord.size(); ++i)
    if (form.datarecord[i]) fields[i] = form.datarecord[i]->text();
  return registration::DatenblattLines(fields, form.Dokument->currentText());
}

void Print_Datenblatt(const QStringList& printtext) {
  registration::PrintLinePage(printtext, registration::DatenblattLayout);
}

}  // namespace datenblatt
