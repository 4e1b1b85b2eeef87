#pragma once
// The card-guest confirmation "QUENDAL-Spielerschutz": lists the guests whose admission check a
// card read at a gate started and asks the staff to compare the newest one's picture with the
// person who came in. "Gast is anwesend." confirms the shown guest; the form comes back every
// 5 seconds while entries remain and unloads itself when the list is empty.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "startup/forms.h"

class chipgast : public forms::Form {
  Q_OBJECT
 public:
  chipgast();
  static chipgast& instance() { return forms::instance<chipgast>(); }

  QLabel* Label1;         // "  Bitte Gast bestätigen"
  QLabel* Label2;         // "Um <time> Uhr wurde der Gast"
  QLabel* gname;          // family name and first names
  QLabel* Label3;         // "per Chipkarte automatisch eingelassen. ..."
  QLabel* Label4;         // "Kein Bild vorhanden", under GBild
  QLabel* GBild;          // the guest picture
  QLabel* GBildorg;       // hidden holder a picture file is loaded into, at its own size
  QPushButton* Command1;  // "Gast is anwesend."
  QLabel* RX;             // the close symbol
  QListWidget* gastlist;  // the card-guest entries; the selected one is shown
  QTimer* Timer1;         // brings the form back, 5000 ms from the load

  // Shows the selected entry again.
  void Form_Activate();
  // No entry left: unloads the form; else shows it in front.
  void Timer1_Timer();
  // Confirms the shown guest: removes its entry and shows the newest remaining one.
  void Command1_Click();
  // Hides the form; the timer brings it back while entries remain.
  void RX_Click();
  void ShowChipGast();
  // Paints the source's picture, as large as the source box, over the whole target.
  void FitPicture(const QLabel* source, QLabel* target);

  // Appends an entry, selects it and shows the form.
  void addEntry(const QString& entry);

 protected:
  void Form_Load() override;
  void showEvent(QShowEvent* event) override;

 private:
  void showInFront();
};
