#pragma once
// A test double of the PC/SC layer for what the virtual reader cannot produce: a service
// that is not running, failing listings and transmissions, reader names of every kind, and
// cards laid on and lifted from any reader between two calls. It counts what is open and
// records what was sent.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/pcsc.h"

namespace devicestest {

class FakePcsc : public platform::pcsc::Api {
 public:
  using Result = platform::pcsc::Result;
  using Disposition = platform::pcsc::Disposition;

  // --- Script ---
  Result establishResult = platform::pcsc::Success;
  Result listResult = platform::pcsc::Success;
  Result transmitResult = platform::pcsc::Success;
  QByteArray readerList;            // as the listing returns it, NUL-separated
  QMap<QString, QByteArray> cards;  // reader -> reply of the card lying on it
  // Runs inside a transmission, before the reply (a test acts "during" the read).
  std::function<void()> duringTransmit;

  // Sets the reader list from names.
  void setReaders(const QStringList& names) {
    readerList.clear();
    for (const QString& name : names) readerList += name.toLatin1() + '\0';
    readerList += '\0';
  }
  void layOn(const QString& reader, const QByteArray& reply) { cards[reader] = reply; }
  void lift(const QString& reader) { cards.remove(reader); }

  // --- Record ---
  int openContexts = 0;
  int openCards = 0;
  int connects = 0;  // successful ones
  QList<Disposition> disconnects;
  QList<QByteArray> sent;
  QStringList connectedReaders;

  Result establishContext(platform::pcsc::Scope, platform::pcsc::Context& context) override {
    if (establishResult != platform::pcsc::Success) return establishResult;
    ++openContexts;
    context = nextHandle_++;
    return platform::pcsc::Success;
  }
  Result listReaders(platform::pcsc::Context, QByteArray& names, int length) override {
    if (listResult != platform::pcsc::Success) return listResult;
    if (readerList.size() > length) return platform::pcsc::InsufficientBuffer;
    names = readerList + QByteArray(length - readerList.size(), '\0');
    return platform::pcsc::Success;
  }
  Result connect(platform::pcsc::Context context, const QString& reader, platform::pcsc::ShareMode,
                 std::uint32_t, platform::pcsc::Card& card, std::uint32_t& protocol) override {
    if (context == 0) return platform::pcsc::InvalidHandle;
    if (!cards.contains(reader)) return platform::pcsc::NoSmartcard;
    ++connects;
    ++openCards;
    connectedReaders << reader;
    card = nextHandle_++;
    handles_[card] = reader;
    protocol = platform::pcsc::ProtocolT1;
    return platform::pcsc::Success;
  }
  Result transmit(platform::pcsc::Card card, std::uint32_t, const QByteArray& command,
                  QByteArray& reply, int replyLength) override {
    if (!handles_.contains(card)) return platform::pcsc::InvalidHandle;
    sent << command;
    if (duringTransmit) duringTransmit();
    if (transmitResult != platform::pcsc::Success) return transmitResult;
    const QString reader = handles_.value(card);
    if (!cards.contains(reader)) return platform::pcsc::RemovedCard;
    reply = cards.value(reader).left(replyLength);
    return platform::pcsc::Success;
  }
  Result disconnect(platform::pcsc::Card card, Disposition disposition) override {
    if (!handles_.remove(card)) return platform::pcsc::InvalidHandle;
    --openCards;
    disconnects << disposition;
    return platform::pcsc::Success;
  }
  Result releaseContext(platform::pcsc::Context) override {
    --openContexts;
    return platform::pcsc::Success;
  }

 private:
  platform::pcsc::Context nextHandle_ = 1000;
  QMap<platform::pcsc::Card, QString> handles_;
};

}  // namespace devicestest
