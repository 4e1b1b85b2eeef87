/*
 * Drives a PC/SC card reader from timer ticks: btnInit_Click opens the context, fills the reader
 * list and starts the poll, and a tick that finds a new card runs connectCard, readUid,
 * releaseCard and handOver in that order. A command goes through sendBuffer and SendBuff to
 * SendAPDU, and its outcome comes back in RecvBuff, RecvLen, retCode and statusAccepted. Label4 is
 * the memory between ticks and decides whether a card is read and whether the readers rotate. The
 * test panel shares the same buffers and card handle.
 */
#include "devices/qn_chipcard.h"

#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTextCursor>
#include <utility>

#include "devices/chipcard_rules.h"
#include "startup/cmain.h"
#include "startup/start.h"

namespace pcsc = platform::pcsc;

namespace {

// The length of the reader-name buffer; a longer reader list is not read.
constexpr int ReaderNameLength = 255;
constexpr int PollMs = 500;
constexpr int RotationMs = 1000;
constexpr int PictureSize = 64;

// handOver compares the console's status line with this exact text. If the two wordings differ, a
// card meant for assignment is treated as a guest search.
const QString AssignPrompt = QStringLiteral("Bitte Chipkarte auflegen.");

void paintText(QLabel* label, const QString& text, const QColor& colour) {
  label->setText(text);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// The chip-card symbol: a card with its gold contact field.
QPixmap chipCardSymbol() {
  QPixmap picture(PictureSize, PictureSize);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x30, 0x30, 0x80), 2));
  painter.setBrush(QColor(0xDD, 0xE6, 0xF5));
  painter.drawRoundedRect(QRectF(3, 12, 58, 40), 5, 5);
  painter.setPen(QPen(QColor(0x80, 0x60, 0x10), 1));
  painter.setBrush(QColor(0xE0, 0xB8, 0x40));
  painter.drawRoundedRect(QRectF(10, 22, 16, 13), 2, 2);
  painter.drawLine(QPointF(10, 28.5), QPointF(26, 28.5));
  painter.drawLine(QPointF(18, 22), QPointF(18, 35));
  return picture;
}

// Passes the keys of a byte field through the form's key filter.
class ByteFieldKeys : public QObject {
 public:
  // The field is the parent, so the filter is deleted together with the field it watches.
  ByteFieldKeys(QN_chipcard* form, QLineEdit* field) : QObject(field), form_(form), field_(field) {
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys without text, such as the arrows, go to the field unfiltered.
    if (key->text().size() != 1) return false;
    const int typed = key->text().front().unicode();
    int code = typed;
    form_->tbCLA_KeyPress(code);
    // An unchanged code lets the field handle the key itself. A changed code is inserted here and
    // the original key swallowed, or both would appear; code 0 swallows the key and inserts
    // nothing.
    if (code == typed) return false;
    if (code != 0) field_->insert(QString(QChar(code)));
    return true;
  }

 private:
  QN_chipcard* form_;
  QLineEdit* field_;
};

}  // namespace

QN_chipcard::QN_chipcard() : forms::Form(QStringLiteral("QN_chipcard")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  setupUi();
}

// The card handle is given back before the context, because a PC/SC handle belongs to the context
// that opened it.
QN_chipcard::~QN_chipcard() {
  // The reader state goes with the form.
  if (hCard != 0) pcsc::api().disconnect(hCard, pcsc::Disposition::Leave);
  if (hContext != 0) pcsc::api().releaseContext(hContext);
}

// The control pointers have no initial value, so the constructor must run this before any other
// method touches a control.
void QN_chipcard::setupUi() {
  Picture1 = new QLabel(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setGeometry(0, 0, PictureSize, PictureSize);
  Picture1->setPixmap(chipCardSymbol());

  // Everything else lies right of the picture, outside the form's visible area.
  auto button = [](QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(place);
    return b;
  };
  auto label = [](QWidget* parent, const QString& text, QRect place) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(place);
    return l;
  };
  // The panel starts at 100, beyond the 64 pixels to which Form_Load shrinks the form.
  constexpr int x = 100;
  label(this, QStringLiteral("Select Reader"), {x, 8, 200, 20});
  cbReader = new QComboBox(this);
  cbReader->setObjectName(QStringLiteral("cbReader"));
  cbReader->setGeometry(x, 28, 300, 24);
  anzReader = label(this, QStringLiteral("0"), {x + 310, 28, 40, 24});
  anzReader->setObjectName(QStringLiteral("anzReader"));
  // The "-" counts as a remembered card: the poll reads nothing and the readers do not rotate
  // until a failed connection empties this label. A card already lying on the reader at start is
  // therefore not read by the poll until it has been lifted once.
  Label4 = label(this, QStringLiteral("-"), {x + 360, 28, 300, 24});
  Label4->setObjectName(QStringLiteral("Label4"));
  btnInit = button(this, "btnInit", QStringLiteral("Initialize"), {x, 60, 110, 28});
  btnConnect = button(this, "btnConnect", QStringLiteral("Connect"), {x + 120, 60, 110, 28});
  btnClear = button(this, "btnClear", QStringLiteral("Clear Output"), {x + 240, 60, 110, 28});
  btnReset = button(this, "btnReset", QStringLiteral("Reset"), {x + 360, 60, 110, 28});
  btnQuit = button(this, "btnQuit", QStringLiteral("Quit"), {x + 480, 60, 110, 28});

  Frame1 = new QGroupBox(QStringLiteral("Get Data Function"), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(x, 100, 300, 80);
  check1 = new QCheckBox(QStringLiteral("ISO 14443 A Card"), Frame1);
  check1->setObjectName(QStringLiteral("check1"));
  check1->setGeometry(10, 24, 160, 24);
  btnGetData = button(Frame1, "btnGetData", QStringLiteral("Get Data"), {180, 22, 100, 28});

  Frame2 = new QGroupBox(QStringLiteral("Send Card Command"), this);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  Frame2->setGeometry(x, 190, 420, 200);
  label(Frame2, QStringLiteral("CLA    INS       P1      P2      Lc       Le"), {10, 20, 400, 20});
  // Holds the addresses of the six member pointers, so the loop can store each new field in its
  // member. The order has to match names, or a field gets another one's object name.
  std::array<QLineEdit**, 6> bytes{&tbCLA, &tbINS, &tbP1, &tbP2, &tbLc, &tbLe};
  const char* names[] = {"tbCLA", "tbINS", "tbP1", "tbP2", "tbLc", "tbLe"};
  for (int i = 0; i < 6; ++i) {
    auto* field = new QLineEdit(Frame2);
    field->setObjectName(QLatin1String(names[i]));
    field->setGeometry(10 + 45 * i, 42, 40, 24);
    new ByteFieldKeys(this, field);
    *bytes[i] = field;
  }
  label(Frame2, QStringLiteral("Data In"), {10, 72, 100, 20});
  tbData = new QTextEdit(Frame2);
  tbData->setObjectName(QStringLiteral("tbData"));
  tbData->setAcceptRichText(false);
  tbData->setGeometry(10, 92, 280, 96);
  btnSendCommand =
      button(Frame2, "btnSendCommand", QStringLiteral("Send Card Command"), {296, 92, 116, 28});

  rbOutput = new QTextEdit(this);
  rbOutput->setObjectName(QStringLiteral("rbOutput"));
  rbOutput->setReadOnly(true);
  rbOutput->setGeometry(x, 400, 420, 200);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer3 = new QTimer(this);
  Timer3->setObjectName(QStringLiteral("Timer3"));
  // Connecting does not start the timers: btnInit_Click starts Timer1 and Timer2.
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });
  connect(Timer3, &QTimer::timeout, this, [this] { Timer3_Timer(); });

  connect(btnInit, &QPushButton::clicked, this, [this] { btnInit_Click(); });
  connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnect_Click(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClear_Click(); });
  connect(btnReset, &QPushButton::clicked, this, [this] { btnReset_Click(); });
  connect(btnQuit, &QPushButton::clicked, this, [this] { btnQuit_Click(); });
  closesWith([this] { btnQuit_Click(); });
  connect(btnGetData, &QPushButton::clicked, this, [this] { btnGetData_Click(); });
  connect(btnSendCommand, &QPushButton::clicked, this, [this] { btnSendCommand_Click(); });
}

void QN_chipcard::Form_Load() {
  move(0, 0);
  resize(Picture1->size());
  // Initialize has to come first: it disables btnConnect and enables btnInit, and a completed
  // btnInit_Click turns both round.
  Initialize();
  btnInit_Click();
}

void QN_chipcard::Initialize() {
  cbReader->setCurrentIndex(-1);
  btnConnect->setEnabled(false);
  Frame1->setEnabled(false);
  Frame2->setEnabled(false);
  btnInit->setEnabled(true);
  for (QLineEdit* field : {tbCLA, tbINS, tbP1, tbP2, tbLc, tbLe}) field->clear();
  tbData->clear();
}

void QN_chipcard::FillReaderList(QComboBox* list, const QByteArray& names) {
  list->clear();
  list->addItems(pcsc::acceptedReaders(names));
}

// Opens a context, lists the readers and selects an accepted one. A failed PC/SC call returns
// early, before the buttons change, so btnInit stays enabled for another try. When the list is
// read but holds no accepted reader, the start-up still counts as done: the console shows the red
// text and Timer1 is not started here.
void QN_chipcard::btnInit_Click() {
  pcsc::Api& calls = pcsc::api();
  // A context of an earlier start-up that ended early is given back first.
  if (hContext != 0) calls.releaseContext(std::exchange(hContext, 0));
  QByteArray names(ReaderNameLength, '\0');
  retCode = calls.establishContext(pcsc::Scope::User, hContext);
  if (retCode != pcsc::Success) {
    hContext = 0;
    return;
  }
  cbReader->clear();
  retCode = calls.listReaders(hContext, names, ReaderNameLength);
  if (retCode != pcsc::Success) return;
  FillReaderList(cbReader, names);

  bool chosen = false;
  // Ends on the first accepted reader, which stays selected as the one the poll connects to.
  for (int i = 0; i < cbReader->count() && !chosen; ++i) {
    cbReader->setCurrentIndex(i);
    chosen = pcsc::acceptedReader(cbReader->itemText(i));
  }
  QLabel* rfid = cMain::instance().RFID;
  if (chosen) {
    paintText(rfid, QStringLiteral("QUENDAL-RFID AKTIV"), QColor(0, 192, 0));
    Timer1->start(PollMs);
    Show();
  } else {
    paintText(rfid, QStringLiteral("QUENDAL-RFID Leser nicht gefunden"), QColor(255, 0, 0));
    hide();
  }
  anzReader->setText(QString::number(cbReader->count()));
  if (cbReader->count() >= 2) Timer2->start(RotationMs);
  btnConnect->setEnabled(true);
  btnInit->setEnabled(false);
}

// hCard and Protocol change only on success, so after a failure there is nothing to release.
// retCode keeps the reason, which btnSendCommand_Click writes to the log.
bool QN_chipcard::connectCard() {
  pcsc::Card card = 0;
  std::uint32_t protocol = 0;
  retCode = pcsc::api().connect(hContext, cbReader->currentText(), pcsc::ShareMode::Shared,
                                pcsc::ProtocolT0 | pcsc::ProtocolT1, card, protocol);
  if (retCode != pcsc::Success) return false;
  hCard = card;
  Protocol = protocol;
  return true;
}

void QN_chipcard::releaseCard() {
  if (hCard == 0) return;
  // hCard becomes 0 as the handle is given back, so a second release does nothing and the next
  // step knows that it has to connect itself.
  pcsc::api().disconnect(std::exchange(hCard, 0), pcsc::Disposition::Leave);
}

bool QN_chipcard::readHeldBack() const {
  // exists is asked first, so the console's instance is only fetched when there is one.
  return handingOver_ || (forms::exists<cMain>() && cMain::instance().loadingHeld());
}

// A failed connection is how the form notices that a card was lifted: it empties Label4, and the
// next successful connection reads the UID. While the card stays, Label4 holds its UID and later
// ticks only connect and release.
void QN_chipcard::btnConnect_Click() {
  if (!connectCard()) {
    // No card, the card lifted off, or the reader gone.
    Label4->clear();
    return;
  }
  std::optional<QString> uid;
  // A read held back here is not lost: Label4 stays empty, so a later tick tries again while the
  // card still lies there.
  if (Label4->text().isEmpty() && !readHeldBack()) uid = readUid();
  Frame1->setEnabled(true);
  Frame2->setEnabled(true);
  // The connection ends with the step; the hand-over may wait in modal forms meanwhile.
  releaseCard();
  if (uid) handOver(*uid);
}

void QN_chipcard::btnGetData_Click() {
  if (readHeldBack()) return;
  // A connection that is already open is used and left open; only one made here is released here.
  const bool ownStep = hCard == 0;
  if (ownStep && !connectCard()) return;
  const std::optional<QString> uid = readUid();
  if (ownStep) releaseCard();
  if (uid) handOver(*uid);
}

std::optional<QString> QN_chipcard::readUid() {
  // Has to be cleared before sending: SendAPDU reports Success for an unsupported function without
  // setting this flag, and a true left from an earlier card would let that reply pass as a UID.
  statusAccepted = false;
  ClearBuffers();
  sendBuffer(devices::cardUidRequest(check1->isChecked()), 2);
  if (retCode != pcsc::Success || !statusAccepted) return std::nullopt;
  const std::optional<QString> uid = devices::uidText(
      QByteArray(reinterpret_cast<const char*>(RecvBuff.data()), qMax(RecvLen, 0)));
  // The same card again, or an empty UID while no card is remembered.
  if (!uid || *uid == Label4->text()) return std::nullopt;
  // Remembered before the hand-over, so a tick that runs during the search already sees the card
  // as known.
  Label4->setText(*uid);
  return uid;
}

void QN_chipcard::handOver(const QString& uid) {
  // Sets handingOver_ for the length of the hand-over and clears it on every way out, including
  // the early return for an assignment. If it stayed set, readHeldBack would block all further
  // reads.
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running{handingOver_};
  cMain& console = cMain::instance();
  const QString number = devices::cardNumber(uid);

  if (console.Meldung->text() == AssignPrompt) {
    // nocard reads "card" only while the console call below runs, and has to be set back
    // afterwards. The search branch does the same.
    console.nocard = QStringLiteral("card");
    Show();
    console.datarecord[13]->setText(number);
    console.changedata_Click();
    console.nocard = QStringLiteral("nocard");
    return;
  }

  Show();
  console.clearfields();
  console.Meldung->setText(QStringLiteral("Moment bitte, Daten werden gesucht..."));
  console.suchfeld->setText(number);
  // With several readers the input point stays: a card read during a gate's wait is
  // searched, and checked, for that gate.
  if (cbReader->count() < 2) console.Inputhelper->setText(QStringLiteral("I"));
  // Stopped before the search, as a tick in the middle of it would clear the status line and reset
  // the input point.
  Timer3->stop();
  console.nocard = QStringLiteral("card");
  console.suchen_Click();
  console.nocard = QStringLiteral("nocard");
  // Leaves Inputhelper and TComm[0] as Timer3_Timer would have, since that timer no longer fires
  // for this wait.
  console.Inputhelper->setText(QStringLiteral("I"));
  start::instance().TComm[0] = QStringLiteral("0");
}

void QN_chipcard::sendBuffer(const QByteArray& command, int mode) {
  // A command longer than the 256-byte SendBuff is cut to fit.
  const int length = int(qMin<qsizetype>(command.size(), qsizetype(SendBuff.size())));
  for (int i = 0; i < length; ++i) SendBuff[i] = std::uint8_t(command[i]);
  SendLen = length;
  // Before the call RecvLen is the room offered for the reply; after a successful one SendAPDU
  // makes it the number of bytes received.
  RecvLen = 255;
  SendAPDU(mode);
}

// Sends SendBuff, logs both directions and stores the reply. After a failed transmit RecvLen still
// holds 255 and RecvBuff has no reply, so callers must check retCode before using either.
pcsc::Result QN_chipcard::SendAPDU(int mode) {
  const QByteArray command(reinterpret_cast<const char*>(SendBuff.data()), SendLen);
  DisplayOut(devices::hexBytes(command), 3);
  QByteArray reply;
  retCode = pcsc::api().transmit(hCard, Protocol, command, reply, RecvLen);
  if (retCode != pcsc::Success) {
    DisplayOut(pcsc::SCardErrorText(retCode), 2);
    return retCode;
  }
  RecvLen = int(qMin<qsizetype>(reply.size(), qsizetype(RecvBuff.size())));
  for (int i = 0; i < RecvLen; ++i) RecvBuff[i] = std::uint8_t(reply[i]);

  QString text;
  if (mode == 1) {
    text = devices::hexBytes(reply.left(RecvLen));
  } else {
    text = devices::statusText(reply.left(RecvLen));
    if (text == QLatin1String(devices::NotSupportedStatus)) {
      DisplayOut(QStringLiteral("This function is not supported"), 2);
      // Success here means only that the transmission worked; statusAccepted is left as it was.
      return pcsc::Success;
    }
    statusAccepted = devices::statusCarriesUid(text);
  }
  DisplayOut(text, 4);
  return pcsc::Success;
}

void QN_chipcard::DisplayOut(const QString& text, int mode) {
  QString line = text;
  if (mode == 3) line.prepend(QStringLiteral("<< "));
  if (mode == 4) line.prepend(QStringLiteral(">> "));
  QTextCharFormat format;
  format.setForeground(mode == 2 ? QColor(255, 0, 0) : QColor(Qt::black));
  QTextCursor cursor = rbOutput->textCursor();
  cursor.insertText(line, format);
  cursor.insertBlock();
  // The next line is inserted at the box's cursor, so it is moved to the end to keep the log in
  // order.
  cursor.movePosition(QTextCursor::End);
  rbOutput->setTextCursor(cursor);
  QTextCharFormat black;
  black.setForeground(QColor(Qt::black));
  rbOutput->setCurrentCharFormat(black);
}

// Clears the bytes only; SendLen and RecvLen keep their values until sendBuffer sets them.
void QN_chipcard::ClearBuffers() {
  SendBuff.fill(0);
  RecvBuff.fill(0);
}

void QN_chipcard::Timer2_Timer() {
  if (!Label4->text().isEmpty() || cbReader->count() == 0) return;
  // With three readers the index runs 0, 1, 2, 0; with nothing selected, -1 leads to 0. At 1000 ms
  // a turn, a reader gets about two polls before the next one is chosen.
  cbReader->setCurrentIndex((cbReader->currentIndex() + 1) % cbReader->count());
}

void QN_chipcard::Timer3_Timer() {
  cMain& console = cMain::instance();
  console.Inputhelper->setText(QStringLiteral("I"));
  Timer3->setInterval(0);
  // Must follow the interval change: the timer repeats, and with interval 0 it would fire without
  // pause if left running.
  Timer3->stop();
  console.Meldung->clear();
  start::instance().TComm[0] = QStringLiteral("0");
}

// Builds a command from the panel fields and sends it. An empty CLA or P2 is filled with "00" and
// focused, and nothing is sent until the button is pressed again.
void QN_chipcard::btnSendCommand_Click() {
  using Stop = devices::PanelCommand::Stop;
  const devices::PanelCommand command =
      devices::buildPanelCommand({tbCLA->text(), tbINS->text(), tbP1->text(), tbP2->text(),
                                  tbLc->text(), tbLe->text(), tbData->toPlainText()});
  switch (command.stop) {
    case Stop::EmptyCla:
      tbCLA->setText(QStringLiteral("00"));
      tbCLA->setFocus();
      return;
    case Stop::EmptyP2:
      tbP2->setText(QStringLiteral("00"));
      tbP2->setFocus();
      return;
    case Stop::ShortData:
      tbData->setFocus();
      return;
    case Stop::None:
      break;
  }
  ClearBuffers();
  const bool ownStep = hCard == 0;
  if (ownStep && !connectCard()) {
    DisplayOut(pcsc::SCardErrorText(retCode), 2);
    return;
  }
  // Mode 1 logs the whole reply as bytes and leaves statusAccepted alone, so panel commands do not
  // touch the UID check.
  sendBuffer(command.bytes, 1);
  if (ownStep) releaseCard();
}

// Only returns the cleaned text; SendBuff itself is filled by sendBuffer.
QString QN_chipcard::FillSendBuffer(int mode, const QString& text) {
  return devices::cleanSendText(mode, text);
}

// Changes the code in place; ByteFieldKeys calls this for all six byte fields, not just CLA.
void QN_chipcard::tbCLA_KeyPress(int& keyCode) {
  keyCode = devices::filterHexKey(keyCode);
}

void QN_chipcard::btnClear_Click() {
  rbOutput->clear();
}

void QN_chipcard::btnReset_Click() {
  pcsc::Api& calls = pcsc::api();
  // Unlike the end of a poll step, this cuts the card's power. The card goes before its context,
  // and Initialize then enables btnInit, which opens a new one.
  if (hCard != 0) calls.disconnect(std::exchange(hCard, 0), pcsc::Disposition::Unpower);
  if (hContext != 0) calls.releaseContext(std::exchange(hContext, 0));
  Initialize();
}

void QN_chipcard::btnQuit_Click() {
  pcsc::Api& calls = pcsc::api();
  if (hCard != 0) calls.disconnect(std::exchange(hCard, 0), pcsc::Disposition::Unpower);
  if (hContext != 0) calls.releaseContext(std::exchange(hContext, 0));
  // Comes last because it takes the form down. Both handles are 0 by then, so the destructor does
  // not release them a second time.
  forms::Unload<QN_chipcard>();
}
