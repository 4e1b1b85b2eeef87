// The console's side of the message centre: the button "Nachricht an Zentrale" opens the
// message centre with a note about the guest on screen, for the staff to complete and send.
#include "messages/message_rules.h"
#include "messages/messcenterf.h"
#include "startup/cmain.h"

void cMain::setupMessagesUi() {
  connect(sendmess, &QPushButton::clicked, this, [this] { sendmess_Click(); });
}

void cMain::sendmess_Click() {
  MessCenterF& centre = MessCenterF::instance();
  centre.Load();
  // After the list read the load may have started: the note is what stays on screen.
  centre.inTurn([&centre, note = messages::GuestNote(fieldText(0))] {
    centre.Timer1->stop();
    centre.showOverConsole();
    centre.showDraft(note);
  });
}
