#pragma once
// libfprint's virtual reader with storage, on a socket of the test's own: the environment
// variable makes the scanner library find it at its next start. Scans are scripted as text
// commands ("SCAN <finger>", "RETRY <n>", "ERROR <n>", "INSERT <finger>"), one command per
// connection; the reader closes the connection once it has taken the command. The reader
// takes commands only while the scanner library runs an operation on it, so commands are
// sent from a thread of their own (sendLater) while the test calls the library. The reader
// keeps the prints it enrolled in its memory: a print enrolled by another program must be
// INSERTed before the reader can match it.

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <future>

#include "platform/paths.h"
#include "support/build_paths.h"
#include "support/data_root.h"

namespace testsupport {

class VirtualReader {
 public:
  explicit VirtualReader(const char* variable = "FP_VIRTUAL_DEVICE_STORAGE")
      : variable_(variable), path_(dir_.filePath(QStringLiteral("reader.sock")).toLocal8Bit()) {
    qputenv(variable_, path_);
  }
  ~VirtualReader() { qunsetenv(variable_); }
  VirtualReader(const VirtualReader&) = delete;
  VirtualReader& operator=(const VirtualReader&) = delete;

  const QByteArray& path() const { return path_; }

  // Sends the commands one after the other from a thread of their own; true when the
  // reader took them all.
  std::future<bool> sendLater(QList<QByteArray> commands, int waitMs = 30000) const {
    return std::async(std::launch::async, [this, commands = std::move(commands), waitMs] {
      for (const QByteArray& command : commands)
        if (!send(command, waitMs)) return false;
      return true;
    });
  }

  // Sends one command and waits until the reader has taken it (it closes the connection);
  // false when no reader took a connection within `waitMs` (a reader in another program may
  // still be starting), or did not close it within `waitMs` after.
  bool send(const QByteArray& command, int waitMs = 30000) const {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path_.constData(), sizeof address.sun_path - 1);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const bool sent =
            ::write(fd, command.constData(), size_t(command.size())) == ssize_t(command.size());
        char reply[256];
        ssize_t got = 0;
        do got = ::read(fd, reply, sizeof reply);
        while (got > 0 || (got < 0 && errno == EINTR));
        ::close(fd);
        return sent && got == 0;
      }
      ::close(fd);
      if (waited.elapsed() > waitMs) return false;
      QThread::msleep(20);
    }
  }

 private:
  QTemporaryDir dir_;
  const char* variable_;
  QByteArray path_;
};

#ifdef TESSIVO_EXE
// The enrolment companion, started by the console, on a virtual reader of its own: the
// reader's variable names its socket; where the reader is an image reader, the companion
// tells its asks for a finger to that reader's file.
inline void installCompanion(const char* readerVariable, const QByteArray& socket,
                             const QByteArray& asks = {}) {
  const QString tellAsks =
      asks.isEmpty()
          ? QString()
          : QStringLiteral("QUENDAL_FINGER_ASKS='%1' ").arg(QString::fromLocal8Bit(asks));
  testsupport::putFile(DataFolder::file("Tessivo.exe"),
                       QStringLiteral("#!/bin/sh\n%1='%2' %3exec '%4' \"$@\"\n")
                           .arg(QLatin1String(readerVariable), QString::fromLocal8Bit(socket),
                                tellAsks, testsupport::builtFile(QStringLiteral(TESSIVO_EXE)))
                           .toUtf8());
}
#endif

}  // namespace testsupport
