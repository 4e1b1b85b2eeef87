#pragma once
// A serial line for tests: a pty pair whose slave is linked as <root>/dev/COM<port>, so that
// the client opens it as that COM port; the test reads what arrives on the master.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "platform/paths.h"

namespace testsupport {

class PtyPort {
 public:
  explicit PtyPort(int port) {
    char name[256] = {};
    int slave = -1;
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    ::close(slave);  // the client opens the slave by its name
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    QDir().mkpath(platform::rootFolder() + "/dev");
    ok_ = QFile::link(QString::fromLocal8Bit(name), comPath(port));
  }
  ~PtyPort() { closeMaster(); }
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  bool ok() const { return ok_; }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // What arrived on the master, waiting for at most `expected` bytes (or until quiet).
  QByteArray read(int expected, int waitMs = 2000) {
    QByteArray got;
    while (got.size() < expected) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, waitMs) <= 0) break;
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, n);
    }
    return got;
  }
  static QString comPath(int port) {
    return platform::rootFolder() + "/dev/COM" + QString::number(port);
  }

 private:
  int master_ = -1;
  bool ok_ = false;
};

}  // namespace testsupport
