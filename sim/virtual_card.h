#pragma once
// A contactless card on the virtual reader of vsmartcard (the vpcd driver of pcscd).
//
// The driver listens on a TCP port per reader slot; a card is laid on the reader by
// connecting to that port and lifted off by closing the connection. Both directions speak
// the driver's socket protocol: every message is a 2-byte big-endian length followed by the
// message. A message of one byte is a control from the driver (0 power off, 1 power on,
// 2 reset, 4 "send your ATR"); the card answers only the ATR request, with its ATR. A longer
// message is a command APDU, which the card answers with its reply APDU: the UID command
// (class FF, instruction CA) with the scripted UID and status, anything else with 6D 00
// (instruction not supported).
//
// The card answers from a thread of its own; the scripted reply and the record of commands
// may be read and changed at any time.

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <memory>

namespace sim {

class VirtualCard {
 public:
  VirtualCard();
  ~VirtualCard();  // lifts the card
  VirtualCard(const VirtualCard&) = delete;
  VirtualCard& operator=(const VirtualCard&) = delete;

  // The reply to the UID command: the UID bytes, then the status (SW1 SW2).
  void setUid(const QByteArray& uid, std::uint16_t status = 0x9000);
  // The answer to reset; a contactless storage card's by default.
  void setAtr(const QByteArray& atr);

  // Lays the card on the reader slot whose driver listens on 127.0.0.1:port; false when
  // no driver takes the connection. A card lying elsewhere is lifted first.
  bool layOn(int port);
  // Lifts the card off; nothing when it lies nowhere.
  void lift();
  bool isOn() const;

  // The command APDUs received so far, in order.
  QList<QByteArray> commands() const;
  void clearCommands();
  // How often the driver powered the card down.
  int powerOffs() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace sim
