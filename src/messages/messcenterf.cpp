#include "messages/messcenterf.h"

#include <QPixmap>
#include <QScopedValueRollback>
#include <QTextDocument>

#include "messages/message_rules.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/http_async.h"
#include "platform/msgbox.h"
#include "registration/printed_forms.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;

namespace {

constexpr int WidthTwips = 9720;
constexpr int HeightTwips = 7080;

const QString NextMessage = QStringLiteral("nächste Filial Nachricht abrufen");
const QString FirstMessage = QStringLiteral("Filial Nachricht 1 abrufen");
const QString ToHeadOffice = QStringLiteral("Nachricht an Zentrale senden.");
// A message sent without a reply: what the look at the server found before a second send.
const QString MessageSent = QStringLiteral("Nachricht wurde versendet.");
const QString MessageFound = QStringLiteral("Nachricht war schon angekommen.");
const QString MessageNotKnown = QStringLiteral("Ankunft unklar - nicht doppelt gesendet !!!");
// A message whose text did not come: its note in the list, and in the window in the text's
// place.
const QString TextNotLoaded = QStringLiteral("Text nicht geladen - bleibt ungelesen.");
const QString TextNotLoadedShown = QStringLiteral(
    "Der Text dieser Nachricht konnte nicht geladen werden.\r\n"
    "Sie bleibt ungelesen - bitte erneut abrufen.");
const QString NewMessageText = QStringLiteral("von (Name):");

// The red of the count and of the selection label.
const QString RedText = QStringLiteral("color: #FF0000;");

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
  return placed(new QLabel(text, parent), name, place);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption,
                    const QRect& place) {
  return placed(new QPushButton(caption, parent), name, place);
}

QString serverUrl() {
  return startup::CentralServerURL();
}

}  // namespace

MessCenterF::MessCenterF() : forms::Form(QStringLiteral("MessCenterF")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  resize(startup::twipsToPixels(WidthTwips), startup::twipsToPixels(HeightTwips));

  logo_ = registration::FormLogo();
  Piclogo = label(this, QStringLiteral("Piclogo"), QString(), twipsRect(120, 120, 3600, 840));
  Piclogo->setPixmap(QPixmap::fromImage(
      logo_.scaled(Piclogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  Piclogo->setAlignment(Qt::AlignCenter);

  Meldung = label(this, QStringLiteral("Meldung"), QString(), twipsRect(3960, 120, 4800, 360));
  Meldung->setStyleSheet(RedText);
  Licname = label(this, QStringLiteral("Licname"), QStringLiteral("- - -"),
                  twipsRect(3960, 540, 4800, 360));
  Combo1 = placed(new QComboBox(this), QStringLiteral("Combo1"), twipsRect(3960, 960, 3000, 315));
  Combo1->setPlaceholderText(QStringLiteral("Empfänger wählen..."));
  setend = label(this, QStringLiteral("setend"), QStringLiteral("X"),
                 twipsRect(WidthTwips - 600, 120, 480, 360));
  setend->setAlignment(Qt::AlignCenter);

  Text1 =
      placed(new QPlainTextEdit(this), QStringLiteral("Text1"), twipsRect(120, 1440, 7560, 4320));
  Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setText1Text(NewMessageText + QStringLiteral("\r\n"));

  messnr = label(this, QStringLiteral("messnr"), QString(), twipsRect(7800, 1440, 1800, 960));
  messnr->setAlignment(Qt::AlignCenter);
  messnr->setStyleSheet(RedText);
  druck = label(this, QStringLiteral("druck"), QStringLiteral("Drucken"),
                twipsRect(8040, 2640, 1320, 720));
  druck->setAlignment(Qt::AlignCenter);
  druck->setFrameShape(QFrame::Box);

  lookfilial =
      button(this, QStringLiteral("lookfilial"), QStringLiteral("Filial Nachrichten abrufen"),
             twipsRect(120, 5940, 3240, 495));
  messread = button(this, QStringLiteral("messread"), QStringLiteral("Nachgricht gelesen"),
                    twipsRect(3480, 5940, 2160, 495));
  messread->hide();
  Command2 = button(this, QStringLiteral("Command2"), QStringLiteral("neue Nachricht"),
                    twipsRect(5760, 5940, 1800, 495));
  sendmess = button(this, QStringLiteral("sendmess"), QStringLiteral("abschicken"),
                    twipsRect(7680, 5940, 1800, 495));

  List2 = placed(new QListWidget(this), QStringLiteral("List2"), twipsRect(7800, 3600, 1800, 1200));
  List2->hide();

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);

  connect(lookfilial, &QPushButton::clicked, this, [this] { lookfilial_Click(); });
  connect(messread, &QPushButton::clicked, this, [this] { messread_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] {
    ++staffEdits_;  // the staff's own start of a message
    Command2_Click();
  });
  connect(Text1, &QPlainTextEdit::textChanged, this, [this] {
    if (!writing_) ++staffEdits_;
  });
  connect(sendmess, &QPushButton::clicked, this, [this] { sendmess_Click(); });
  connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  forms::onClick(druck, [this] { druck_Click(); });
  forms::onClick(setend, [this] { setend_Click(); });
  closesWith([this] { setend_Click(); });
}

QString MessCenterF::Text1Text() const {
  QString text = Text1->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return text;
}

void MessCenterF::setText1Text(const QString& text) {
  const QScopedValueRollback<bool> mine(writing_, true);
  Text1->setPlainText(text);
}

void MessCenterF::Form_Load() {
  {
    const QSignalBlocker quiet(Combo1);
    Combo1->addItem(QStringLiteral(" - ALLE Filialen - "));
    Combo1->addItem(QStringLiteral(" - MAIN - "));
    Combo1->setCurrentIndex(-1);
  }
  Combo1->setCurrentIndex(1);
  Combo1->hide();
  // The showing that loads the window leaves it closed: the list read opens it when there
  // is a message to read.
  stayHiddenAfterLoad();
  Read_Mess();
  inTurn([this] {
    if (List2->count() == 0) setend_Click();
  });
}

void MessCenterF::ask(const std::optional<QString>& url, std::function<void(const Reply&)> then) {
  askWithStatus(url, [then = std::move(then)](const platform::HttpReply& reply) {
    then(reply.answered() ? Reply(reply.body) : std::nullopt);
  });
}

void MessCenterF::askWithStatus(const std::optional<QString>& url,
                                std::function<void(const platform::HttpReply&)> then) {
  if (startup::OfflineMode == 1 || !url) {
    then(platform::HttpReply{});
    return;
  }
  asking_ = true;
  platform::httpGetReplyAsync(*url, messages::RequestTimeoutMs, this,
                              [this, then = std::move(then)](const platform::HttpReply& reply) {
                                asking_ = false;
                                then(reply);
                                runWaiting();
                              });
}

void MessCenterF::inTurn(std::function<void()> step) {
  if (busy()) {
    waiting_.push_back(std::move(step));
    return;
  }
  step();
}

void MessCenterF::runWaiting() {
  while (!asking_ && !waiting_.empty()) {
    std::function<void()> step = std::move(waiting_.front());
    waiting_.pop_front();
    step();
  }
}

void MessCenterF::selectMessage(int row) {
  if (List2->currentRow() == row) return;
  List2->setCurrentRow(row);
  List2_Click();
}

void MessCenterF::Read_Mess() {
  inTurn([this, edits = staffEdits_] { readMessNow(edits); });
}

void MessCenterF::readMessNow(int edits) {
  ask(messages::ListUrl(serverUrl(), start::instance().quendalID),
      [this, edits](const Reply& reply) {
        // The staff started a message of their own since the list was asked for: the counts
        // follow the list, their text and the open window stay.
        const bool typed = staffEdits_ != edits;
        List2->clear();
        cMain& console = cMain::instance();
        const QStringList names = messages::BranchMessages(reply.value_or(QString()), console.flic);
        List2->addItems(names);
        noteUnloaded();
        const int count = int(names.size());
        Meldung->setText(messages::UnreadText(count));
        const QString caption = messages::ButtonCaption(count);

        if (count == 0) {
          if (typed) {
            console.MessCenter->setText(caption);
            return;
          }
          Command2_Click();
          console.MessCenter->setText(caption);
          Timer1->start();
          hide();
          return;
        }
        // The same number as the button shows: nothing changes that the staff could see. The
        // message on screen stays the one "Nachgricht gelesen" marks while it is still listed.
        if (console.MessCenter->text() == caption) {
          const int shown = shown_.isEmpty() ? -1 : int(names.indexOf(shown_));
          if (shown >= 0)
            selectMessage(shown);
          else
            messread->hide();
          return;
        }

        console.MessCenter->setText(caption);
        if (typed) return;  // the newest waits for "abrufen"
        selectMessage(count - 2);
        lookfilialNow(staffEdits_);  // advances to the newest
        Timer1->stop();
        Licname->setText(QStringLiteral("Neueste Nachricht wird angezeigt."));
        showOverConsole();
      });
}

void MessCenterF::showOverConsole() {
  cMain& console = cMain::instance();
  forms::ownBy(*this, &console);
  show();
  if (!placed_) {
    // Placed once shown, when the window's frame is known: flush with the console's right
    // edge, clear of the gate panel and its status line.
    placed_ = true;
    const QRect area = console.geometry();
    move(std::max(area.left(), area.right() + 1 - frameGeometry().width()),
         area.top() + startup::twipsToPixels(1200));
  }
}

void MessCenterF::lookfilial_Click() {
  inTurn([this, edits = staffEdits_] { lookfilialNow(edits); });
}

void MessCenterF::lookfilialNow(int edits) {
  const int count = List2->count();
  // Nothing to show, or the staff began a text of their own since the click: it stays.
  if (count == 0 || staffEdits_ != edits) return;
  setText1Text(QString());
  shown_.clear();
  const int shown = List2->currentRow();
  if (shown == count - 1 || shown < 0) {
    selectMessage(0);
    lookfilial->setText(NextMessage);
  } else {
    selectMessage(shown + 1);
    lookfilial->setText(shown + 2 == count ? FirstMessage : NextMessage);
  }
  const QString name = List2->currentItem()->text();
  const QString separator = messages::SeparatorLine() + QStringLiteral("\r\n");
  QString text = separator;
  if (const auto header = messages::HeaderLine(name))
    text += *header + QStringLiteral("\r\n") + separator;
  // The header stands while the text is on its way.
  setText1Text(text);
  ask(messages::FetchUrl(serverUrl(), start::instance().quendalverz, name),
      [this, name, text, separator, edits](const Reply& reply) mutable {
        // A message whose text did not arrive (no reply, an error page, nothing or what is
        // no message text) cannot be marked read: the staff would take it off the list
        // unread. The list says so.
        const bool fetched = !messages::FetchFailed(reply);
        if (fetched)
          unloaded_.remove(name);
        else
          unloaded_.insert(name);
        noteUnloaded();
        // The staff started a message of their own meanwhile: it stays, and the message
        // that came is not on screen to be marked read.
        if (staffEdits_ != edits) return;
        text += fetched ? messages::ShownText(*reply) : TextNotLoadedShown;
        text += QStringLiteral("\r\n") + separator;
        setText1Text(text);
        if (fetched) shown_ = name;
        messread->setVisible(fetched);
      });
}

void MessCenterF::noteUnloaded() {
  QSet<QString> listed;
  for (int row = 0; row < List2->count(); ++row) {
    QListWidgetItem* item = List2->item(row);
    listed.insert(item->text());
    item->setToolTip(unloaded_.contains(item->text()) ? TextNotLoaded : QString());
  }
  // A message no longer listed has been read, here or elsewhere.
  unloaded_.intersect(listed);
}

void MessCenterF::List2_Click() {
  messnr->setText(QStringLiteral("Nachricht \r\nNr. ") + QString::number(List2->currentRow() + 1) +
                  QStringLiteral("\r\n wird angezeigt."));
}

void MessCenterF::messread_Click() {
  inTurn([this, edits = staffEdits_] {
    // Only the message whose text stands in the window is marked: none without a selection
    // (an empty name is not sent), none whose text did not arrive.
    const QListWidgetItem* shown = List2->currentItem();
    if (!shown || List2->currentRow() < 0 || shown->text() != shown_) {
      readMessNow(edits);
      return;
    }
    ask(messages::MarkReadUrl(serverUrl(), start::instance().quendalverz, shown->text()),
        [this, edits](const Reply&) { readMessNow(edits); });
  });
}

void MessCenterF::Command2_Click() {
  messread->hide();
  setText1Text(NewMessageText);
  Licname->setText(ToHeadOffice);
  messnr->clear();
  shown_.clear();
}

void MessCenterF::showDraft(const QString& text) {
  Command2_Click();
  setText1Text(text);
}

void MessCenterF::Combo1_Click() {
  if (Combo1->currentIndex() == 0) Licname->setText(QStringLiteral("Message für alle Filialen"));
  if (Combo1->currentIndex() == 1) Licname->setText(ToHeadOffice);
}

void MessCenterF::setend_Click() {
  Timer1->start();
  hide();
}

void MessCenterF::Timer1_Timer() {
  ++nextlook;
  if (nextlook > messages::PollTicks) {
    nextlook = 0;
    Read_Mess();
  }
}

void MessCenterF::sendmess_Click() {
  if (Licname->text().isEmpty()) {
    platform::MsgBox(QStringLiteral("Bitte zuerst Filiale wählen oder  - Alle - "),
                     platform::MsgButtons::OK, platform::MsgIcon::None, platform::MsgTitle::Note);
    return;
  }
  if (Text1Text().isEmpty()) {
    platform::MsgBox(QStringLiteral("Bitte schreiben Sie noch eine Nachricht:"),
                     platform::MsgButtons::OK, platform::MsgIcon::None, platform::MsgTitle::Note);
    return;
  }
  // The same text again after a send without any reply: the server may have stored it. It
  // is sent again only when the server does not hold it.
  if (unsettled_ && unsettled_->shown == Text1Text()) {
    const Unsettled sent = *unsettled_;
    sendmess->setEnabled(false);
    inTurn([this, sent] { settleSend(sent); });
    return;
  }
  post();
}

void MessCenterF::post() {
  const QString text = messages::WithSenderLine(cMain::instance().HalleName->text(), Text1Text());
  // A character that would arrive as "?" is not sent: the staff replace it, nothing is lost.
  if (const auto character = messages::UnsendableCharacter(text)) {
    platform::MsgBox(messages::UnsendableNote(*character), platform::MsgButtons::OK,
                     platform::MsgIcon::None, platform::MsgTitle::Note);
    sendmess->setEnabled(true);
    return;
  }
  setText1Text(text);
  send({text, messages::PostQuery(start::instance().quendalID, platform::clock().now(), text)});
}

void MessCenterF::send(const Unsettled& message) {
  unsettled_.reset();
  // One message, one request: the button rests until the reply has come.
  sendmess->setEnabled(false);
  inTurn([this, message] {
    ask(messages::PostUrl(serverUrl(), message.query), [this, message](const Reply& reply) {
      const bool sent = platform::replyIs(reply, u"OK");
      Licname->setText(sent ? MessageSent : QStringLiteral("Fehler beim versenden !!!"));
      if (!reply) unsettled_ = message;
      sendmess->setEnabled(true);
    });
  });
}

void MessCenterF::settleSend(const Unsettled& sent, int missing) {
  const QString name = sent.query.section(QLatin1Char(';'), 1, 1);
  // Each look reads the list and the message's file: the file tells whether the text is
  // there (an empty list may be a reply lost on the way), the list whether the server's
  // answers can be trusted at all.
  ask(messages::ListUrl(serverUrl(), start::instance().quendalID),
      [this, sent, name, missing](const Reply& list) {
        const auto fetch = messages::FetchUrl(serverUrl(), start::instance().quendalverz, name);
        askWithStatus(fetch, [this, sent, name, missing, list](const platform::HttpReply& file) {
          const QString text = sent.query.section(QLatin1Char(';'), 2);
          looked(sent, missing, messages::LookForPost(list, file.status, file.body, name, text));
        });
      });
}

void MessCenterF::looked(const Unsettled& sent, int missing, messages::PostSeen seen) {
  switch (seen) {
    case messages::PostSeen::Stored:
      unsettled_.reset();
      Licname->setText(MessageFound);
      break;
    case messages::PostSeen::Unknown:
      // It may be there or not: it stays owed for another press, and the window says that
      // it is not sent twice.
      Licname->setText(MessageNotKnown);
      break;
    case messages::PostSeen::Missing:
      // Not there yet. A post without a reply may still be stored late: only looks in a row
      // that all miss it send it again, as it was sent (its sender line once, under its
      // own name).
      if (missing + 1 < messages::PostLooks) return settleSend(sent, missing + 1);
      sendmess->setEnabled(true);
      return send(sent);
  }
  sendmess->setEnabled(true);
}

void MessCenterF::druck_Click() {
  messages::PrintMessage(Text1Text(), logo_);
}
