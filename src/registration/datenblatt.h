#pragma once
// The data-capture sheet of the new-guest form: the guest as typed so far, each value
// between markers for handwriting, and the chosen identity document, on one page of the
// default printer. Its print button (GastNeu.Print1) runs datenblatt::Print1_Click with
// the form; the steps work on the form's fields, its document list and its message line.

#include <QStringList>

class GastNeu;

namespace datenblatt {

// The print button: with document entry 0 ("Bitte auswählen.") chosen it only shows
// "Bitte Dokument auswählen."; otherwise it shows "Es wird ein Datenerfassungs - Formular
// ausgedruckt..." and prints the sheet. The form stays open, its fields unchanged.
void Print1_Click(GastNeu& form);
// The sheet's 56 lines (GastNeu.printtext) of the form's fields and chosen document.
QStringList Fill_Datenblatt(const GastNeu& form);
// Prints the lines as one page, line below line, in Arial 11.
void Print_Datenblatt(const QStringList& printtext);

}  // namespace datenblatt
