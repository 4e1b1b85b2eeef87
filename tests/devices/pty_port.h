#pragma once
// A serial line for tests: a pty pair whose slave is linked as <root>/dev/COM<port>, so that
// the client opens it as that COM port; the test reads what arrives on the master.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace testsupport {

class PtyPort {
 public:
  explicit PtyPort(int port) {
    char name[256] = {};
    int slave = -1;
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    // The client opens the slave by its name; the test keeps its own end for the mark.
    slave_ = slave;
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    QDir().mkpath(platform::rootFolder() + "/dev");
    ok_ = QFile::link(QString::fromLocal8Bit(name), comPath(port));
  }
  ~PtyPort() {
    closeMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  bool ok() const { return ok_; }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // What arrived on the master, waiting for at most `expected` bytes (or until quiet).
  QByteArray read(int expected, int waitMs = 20000) {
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
  // Everything the client has written on the line and the test has not read yet: the mark
  // written behind it comes out after it.
  QByteArray readAll(int waitMs = 20000) {
    static const QByteArray Mark = QByteArrayLiteral("\x02pty mark\x03");
    QByteArray got;
    if (master_ < 0 || slave_ < 0 ||
        ::write(slave_, Mark.constData(), size_t(Mark.size())) != Mark.size()) {
      ADD_FAILURE() << "no mark could be written on the line";
      return got;
    }
    QElapsedTimer waited;
    waited.start();
    while (!got.endsWith(Mark)) {
      const qint64 left = waitMs - waited.elapsed();
      pollfd p{master_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, int(left)) <= 0) {
        ADD_FAILURE() << "the mark did not come back within " << waitMs << " ms";
        return got;
      }
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) {
        ADD_FAILURE() << "the line closed before the mark came back";
        return got;
      }
      got.append(buf, n);
    }
    got.chop(Mark.size());
    return got;
  }
  static QString comPath(int port) {
    return platform::rootFolder() + "/dev/COM" + QString::number(port);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  bool ok_ = false;
};

}  // namespace testsupport
