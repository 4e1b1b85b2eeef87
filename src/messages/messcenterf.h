#pragma once
// The message centre "QUENDAL-Spielerschutz": this branch's messages from the head office,
// one at a time, marked read when the staff have read them, and the branch's own messages
// to the head office, sent and printed. While no message is shown it polls the central
// server every 121 seconds; the number of unread messages also stands on the console's
// "Message Center" button, and the window opens by itself when that number changes.
// The window exists once for the whole run; its handlers double as commands of the other
// steps.
//
// The window's requests wait up to a minute for their reply, without holding the console:
// a step that asks the server does what comes before its request at once and the rest when
// the reply has come. Steps run one after the other: a step that comes while a request
// waits for its reply runs after it, so the effects come in the order of the steps.
// A reply never writes over a text the staff began after its step was asked for (typing,
// "neue Nachricht"): the list's counts follow it, their text and the open window stay.

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

#include "messages/message_rules.h"
#include "platform/http.h"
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

  // Runs a step of another form on the window in its turn: now when no request of the
  // window waits for its reply, else after the steps that came before it.
  void inTurn(std::function<void()> step);
  // Whether a request of the window waits for its reply (or a step for its turn).
  bool busy() const { return asking_ || !waiting_.empty(); }
  // Puts the console's note about a guest into the window as a new message.
  void showDraft(const QString& text);

 protected:
  void Form_Load() override;

 private:
  using Reply = std::optional<QString>;
  // Sends one request; `then` gets the reply when it has come (no reply: nullopt). No
  // request (an offline station, a refused address) is no reply, handed over at once.
  void ask(const std::optional<QString>& url, std::function<void(const Reply&)> then);
  // The same, the reply with its HTTP status (no reply, no request: status 0).
  void askWithStatus(const std::optional<QString>& url,
                     std::function<void(const platform::HttpReply&)> then);
  void runWaiting();
  // A send that got no reply at all: the text shown after it and the query that went out.
  struct Unsettled {
    QString shown;
    QString query;
  };
  // Sends the text of the window with the sender line in front.
  void post();
  // Sends a message whose text and query are made.
  void send(const Unsettled& message);
  // Looks whether the server holds a message sent without a reply; sends it again only
  // when messages::PostLooks looks in a row find it missing. `missing`: the looks so far.
  void settleSend(const Unsettled& sent, int missing = 0);
  // What a look found: the message stored, missing (looked at again, or sent again after
  // the last look), or not known (it stays owed).
  void looked(const Unsettled& sent, int missing, messages::PostSeen seen);
  // Notes in the list which messages' texts did not come (List2's tool tips).
  void noteUnloaded();
  // The steps of Read_Mess and lookfilial_Click; `edits` is the count of the staff's own
  // changes of Text1 when the step was asked for: a reply that comes after they changed
  // it does not write over their text.
  void readMessNow(int edits);
  void lookfilialNow(int edits);
  // Selects row `row` of List2 (-1: none), running List2_Click when the selection changes.
  void selectMessage(int row);
  QImage logo_;          // the picture of Piclogo, as printed
  bool placed_ = false;  // put beside the console's search once
  bool asking_ = false;  // a request waits for its reply
  std::deque<std::function<void()>> waiting_;
  QString shown_;  // the name of the message whose text Text1 shows; empty: none
  std::optional<Unsettled> unsettled_;
  // Listed messages whose text did not come at their last fetch: they stay unread.
  QSet<QString> unloaded_;
  int staffEdits_ = 0;    // changes of Text1 by the staff (typing, "neue Nachricht")
  bool writing_ = false;  // the window itself writes Text1
};
