#pragma once
// The card reader form "QUENDAL-Spielerschutz": finds the accepted contactless card readers
// over PC/SC, polls the selected one for a card every 500 ms, reads the card's UID and hands
// the card number to the console: as the card of the guest on screen while the status line
// asks for a card, else as the search text of a guest search. With two or more readers it
// turns to the next one every second while no card is remembered. Only its chip-card
// picture is on screen; the reader test panel and its log lie outside the visible area.
//
// Every card connection is released (the card left powered) at the end of the step that
// opened it. A card read while a card search or an admission check runs is held back, and
// read once the search has ended.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/pcsc.h"
#include "startup/forms.h"

class QN_chipcard : public forms::Form {
  Q_OBJECT
 public:
  QN_chipcard();
  ~QN_chipcard() override;
  static QN_chipcard& instance() { return forms::instance<QN_chipcard>(); }

  // --- Controls ---
  QLabel* Picture1;     // the chip-card symbol, the form's visible area
  QComboBox* cbReader;  // the accepted readers; the selected one is polled
  QLabel* anzReader;    // number of accepted readers
  QLabel* Label4;       // the remembered UID text: "-" at creation, empty while no card lies
  QCheckBox* check1;    // "ISO 14443 A Card": P1 of the UID command is 01
  QTimer* Timer1;       // the poll: interval 0 until a reader is chosen, then 500 ms
  QTimer* Timer2;       // the reader rotation, 1000 ms with two or more readers
  QTimer* Timer3;       // the end of a gate's card wait, armed by the gate requests
  // The test panel.
  QGroupBox* Frame1;  // "Get Data Function"
  QGroupBox* Frame2;  // "Send Card Command"
  QPushButton* btnGetData;
  QPushButton* btnSendCommand;
  QPushButton* btnInit;
  QPushButton* btnConnect;
  QPushButton* btnClear;
  QPushButton* btnReset;
  QPushButton* btnQuit;
  QLineEdit* tbCLA;
  QLineEdit* tbINS;
  QLineEdit* tbP1;
  QLineEdit* tbP2;
  QLineEdit* tbLc;
  QLineEdit* tbLe;
  QTextEdit* tbData;    // "Data In"
  QTextEdit* rbOutput;  // the log box

  // --- Reader state ---
  platform::pcsc::Context hContext = 0;
  platform::pcsc::Card hCard = 0;  // the card handle of the running step; 0 between steps
  std::uint32_t Protocol = 0;      // the active protocol of the connection
  platform::pcsc::Result retCode = platform::pcsc::Success;
  std::array<std::uint8_t, 256> SendBuff{};
  std::array<std::uint8_t, 256> RecvBuff{};
  int SendLen = 0;
  int RecvLen = 0;
  bool statusAccepted = false;  // the last UID reply carried a UID

  // --- Operations ---
  // Resets the panel: reader text, buttons, frames and fields.
  void Initialize();
  // The reader start-up.
  void btnInit_Click();
  // One poll step: connects to the selected reader and reads a card not yet remembered.
  void btnConnect_Click();
  void Timer1_Timer() { btnConnect_Click(); }
  // Reads the UID of the card on the selected reader and hands it over.
  void btnGetData_Click();
  // Transmits the send buffer: mode 1 logs every received byte, mode 2 checks the status.
  platform::pcsc::Result SendAPDU(int mode);
  // A log line: mode 2 error (red), 3 sent, 4 received.
  void DisplayOut(const QString& text, int mode);
  void ClearBuffers();
  void Timer2_Timer();
  void Timer3_Timer();
  void btnSendCommand_Click();
  QString FillSendBuffer(int mode, const QString& text);
  // Key filter of the six byte fields; keyCode 0 drops the key.
  void tbCLA_KeyPress(int& keyCode);
  void btnClear_Click();
  void btnReset_Click();
  void btnQuit_Click();
  // Fills the list with the accepted names of a reader list.
  static void FillReaderList(QComboBox* list, const QByteArray& names);

  // Whether a card read now would start a search inside a running one (a card search or
  // assignment, or an admission check): such a read waits.
  bool readHeldBack() const;

 protected:
  void Form_Load() override;

 private:
  void setupUi();
  // Connects to the selected reader for a step; false when no card can be reached.
  bool connectCard();
  // Ends the step's connection, leaving the card powered.
  void releaseCard();
  // Reads the UID; the UID text when it is a card not yet remembered (then remembered).
  std::optional<QString> readUid();
  // Gives the card number to the console: assignment or search.
  void handOver(const QString& uid);
  // Sends the send buffer's first SendLen bytes.
  void sendBuffer(const QByteArray& command, int mode);

  bool handingOver_ = false;
};
