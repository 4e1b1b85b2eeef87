// The console's card buttons and the hand-over of card guests: button 0 arms the assignment
// of the next card to the guest on screen, button 1 deletes the guest's card number after a
// second click, and a guest that a card at a gate brought in goes to the confirmation form.
#include "devices/chipgast.h"
#include "devices/qn_chipcard.h"
#include "startup/cmain.h"

namespace {

const QString AssignPrompt = QStringLiteral("Bitte Chipkarte auflegen.");
const QString RemoveCardPrompt = QStringLiteral("Bitte vorhandene Chipkarte entfernen.");
const QString DeleteQuestion =
    QStringLiteral("Chipkarte wirklich löschen ? Bitte noch einmal auf löschen klicken.");

}  // namespace

void cMain::setupChipCardUi() {
  RFID->setText(QStringLiteral("RFID Leser nicht gefunden"));
  for (int i = 0; i < int(chip_save.size()); ++i)
    connect(chip_save[i], &QPushButton::clicked, this, [this, i] { chip_save_Click(i); });
}

void cMain::chip_save_Click(int index) {
  if (index == 0) {
    // The reader's first use runs its start-up; until it has polled without a card, a card
    // counts as lying on it.
    QN_chipcard& reader = QN_chipcard::instance();
    reader.Load();
    Meldung->setText(reader.Label4->text().isEmpty() ? AssignPrompt : RemoveCardPrompt);
    return;
  }
  if (index != 1) return;
  if (Meldung->text() != DeleteQuestion) {
    Meldung->setText(DeleteQuestion);
    return;
  }
  nocard = QStringLiteral("card");
  datarecord[13]->clear();
  changedata_Click();
  nocard = QStringLiteral("nocard");
}

void cMain::QueueCardGuest(const QString& cardGuestEntry) {
  chipgast::instance().addEntry(cardGuestEntry);
}
