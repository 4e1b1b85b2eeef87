#pragma once
// The message centre "QUENDAL-Spielerschutz": this branch's messages from the head office,
// one at a time, marked read when the staff have read them, and the branch's own messages
// to the head office, sent and printed. While no message is shown it polls the central
// server every 121 seconds; the number of unread messages also stands on the console's
// "Message Center" button, and the window opens by itself when that number changes.
// The window exists once for the whole run; its handlers double as commands of the other
// steps.

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "startup/forms.h"

class MessCenterF : public forms::Form {
  Q_OBJECT
 public:
  MessCenterF();
  static MessCenterF& instance() { return forms::instance<MessCenterF>(); }

  // --- Controls ---
  // Names of this branch's unread messages, the newest last; the selection is the message
  // shown. Hidden.
  QListWidget* List2;
  QPlainTextEdit* Text1;    // the message shown, or the message being written
  QLabel* Licname;          // recipient and status line
  QLabel* messnr;           // which message is shown
  QLabel* Meldung;          // unread count
  QPushButton* lookfilial;  // "Filial Nachrichten abrufen": the next message
  QPushButton* messread;    // "Nachgricht gelesen": mark the shown message read
  QPushButton* Command2;    // "neue Nachricht"
  QPushButton* sendmess;    // "abschicken"
  QLabel* druck;            // print picture
  QLabel* setend;           // close picture
  QComboBox* Combo1;        // recipient choice (hidden by the load)
  QLabel* Piclogo;          // the logo, printed on the message's page
  QTimer* Timer1;           // the poll while no message is shown
  int nextlook = 0;         // tick counter of the poll

  // The text of Text1 as the station's text boxes give it: lines joined by CR LF.
  QString Text1Text() const;
  void setText1Text(const QString& text);

  // --- Handlers ---
  // Reads the list, writes both counts, and shows the newest message when the count differs
  // from the console button's; with no message it closes the window and polls.
  void Read_Mess();
  // Shows the window without waiting, owned by the console; the first time at the
  // console's right edge, below its header, where it leaves the search and the guest's
  // fields free.
  void showOverConsole();
  // Shows the next message of the list (after the last one the first again).
  void lookfilial_Click();
  void List2_Click();
  // Marks the shown message read on the server and reads the list again.
  void messread_Click();
  // Clears the window for a new message.
  void Command2_Click();
  void Combo1_Click();
  // Hides the window and starts the poll.
  void setend_Click();
  void Timer1_Timer();
  // Sends the text of the window to the head office.
  void sendmess_Click();
  // Prints the text of the window on one page.
  void druck_Click();

 protected:
  void Form_Load() override;

 private:
  // Selects row `row` of List2 (-1: none), running List2_Click when the selection changes.
  void selectMessage(int row);
  QImage logo_;          // the picture of Piclogo, as printed
  bool placed_ = false;  // put beside the console's search once
};
