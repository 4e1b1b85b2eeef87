#pragma once
// A smart-card daemon of the test program's own: pcscd on a socket in a temporary folder (the
// one the test main names in PCSCLITE_CSOCK_NAME, never the system's), with two readers of
// the virtual reader driver of vsmartcard (vpcd), each with two slots:
//   "ACR122U PICC 00 00" and "ACR122U PICC 00 01" (accepted by the client),
//   "Virtual PCD 00 00" and "Virtual PCD 00 01" (not accepted).
// A sim::VirtualCard is laid on a slot by connecting to its port.
//
// The daemon gets its listening socket handed over as systemd does (fd 3, LISTEN_FDS,
// LISTEN_PID) and runs in a mount namespace of its own with a private /run/pcscd, so it
// never touches the system's socket or pid file. It is started at the first use and ends
// with the test program.

#include <sys/types.h>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace devicestest {

class PrivatePcscd {
 public:
  // The daemon of this test program, started at the first call; nullptr when it cannot
  // run, with the reason in whyNot.
  static PrivatePcscd* shared(QString* whyNot);
  // Whether that reason is a missing package (the only case in which tests skip).
  static bool notInstalled(const QString& whyNot) {
    return whyNot.startsWith(QStringLiteral("not installed"));
  }
  ~PrivatePcscd();

  // The TCP port of a slot of the accepted reader (slot 0 or 1).
  int acceptedPort(int slot) const { return acceptedPort_ + slot; }
  // The TCP port of a slot of the reader that is not accepted.
  int otherPort(int slot) const { return otherPort_ + slot; }
  // The reader names as the daemon lists them.
  static QString acceptedReader(int slot);
  static QString otherReader(int slot);

  // Waits until the daemon sees a card on the reader (present) or none; false after
  // `timeoutMs`. The daemon looks at its readers a few times a second.
  bool waitForCard(const QString& reader, bool present, int timeoutMs = 30000) const;
  // The end of the daemon's log, for failure messages.
  QString logTail() const;

 private:
  PrivatePcscd() = default;
  bool start(QString* whyNot);
  void stop();

  QTemporaryDir dir_;
  pid_t pid_ = -1;
  int acceptedPort_ = 0;
  int otherPort_ = 0;
};

}  // namespace devicestest
