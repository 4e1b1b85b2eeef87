/*
 * Connects to the reader driver as a TCP client and answers it from a thread until the connection
 * ends. layOn() opens the socket and starts talk(); lift() ends both. The lock guards the scripted
 * replies and the records, which both sides use. Socket and thread handle are outside it, so
 * layOn(), lift() and isOn() must not run at the same time on different threads.
 */
#include "virtual_card.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace sim {

namespace {

constexpr std::uint8_t PowerOff = 0;
constexpr std::uint8_t AtrRequest = 4;

// A single recv may deliver only part of a message, hence the loop. A closed connection counts as
// failure, even halfway through.
bool readAll(int socket, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::recv(socket, buffer + done, size - done, 0);
    if (got <= 0) return false;
    done += std::size_t(got);
  }
  return true;
}

// The message must fit the two length bytes, at most 65535. The default UID reply of 9 bytes goes
// out as 00 09 and then the 9 bytes.
bool sendMessage(int socket, const QByteArray& message) {
  QByteArray framed;
  framed.append(char((message.size() >> 8) & 0xFF));
  framed.append(char(message.size() & 0xFF));
  framed.append(message);
  qsizetype done = 0;
  while (done < framed.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process.
    const ssize_t sent =
        ::send(socket, framed.constData() + done, std::size_t(framed.size() - done), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    done += sent;
  }
  return true;
}

}  // namespace

struct VirtualCard::Impl {
  mutable std::mutex lock;
  QByteArray atr = QByteArray::fromHex("3B8F8001804F0CA000000306030001000000006A");
  QByteArray uidReply = QByteArray::fromHex("04A1B2C3D4E5F69000");
  QList<QByteArray> commands;
  int powerOffs = 0;
  int socket = -1;
  std::thread talker;

  QByteArray replyTo(const QByteArray& command) {
    std::lock_guard guard(lock);
    commands << command;
    // Only class and instruction count: FF CA 00 00 00 gets the UID reply whatever its other bytes
    // are.
    if (command.size() >= 2 && quint8(command[0]) == 0xFF && quint8(command[1]) == 0xCA)
      return uidReply;
    return QByteArray::fromHex("6D00");
  }

  // Answers the driver until the connection ends.
  void talk(int connection) {
    for (;;) {
      char header[2];
      if (!readAll(connection, header, 2)) return;
      // The casts keep bytes from 80 up from turning negative where char is signed; 01 2C gives
      // 300.
      const int length = (quint8(header[0]) << 8) | quint8(header[1]);
      QByteArray message(length, '\0');
      if (length > 0 && !readAll(connection, message.data(), std::size_t(length))) return;
      // Controls never reach replyTo(), so commands() does not list them. Those not handled here
      // get no reply.
      if (length == 1) {
        const std::uint8_t control = quint8(message[0]);
        if (control == AtrRequest) {
          QByteArray answer;
          {
            // Copied under the lock and sent without it, so a slow send does not block setAtr().
            std::lock_guard guard(lock);
            answer = atr;
          }
          if (!sendMessage(connection, answer)) return;
        } else if (control == PowerOff) {
          std::lock_guard guard(lock);
          ++powerOffs;
        }
        continue;
      }
      if (!sendMessage(connection, replyTo(message))) return;
    }
  }
};

VirtualCard::VirtualCard() : d(std::make_unique<Impl>()) {}

VirtualCard::~VirtualCard() {
  lift();
}

void VirtualCard::setUid(const QByteArray& uid, std::uint16_t status) {
  std::lock_guard guard(d->lock);
  d->uidReply = uid;
  d->uidReply.append(char(status >> 8));
  d->uidReply.append(char(status & 0xFF));
}

void VirtualCard::setAtr(const QByteArray& atr) {
  std::lock_guard guard(d->lock);
  d->atr = atr;
}

bool VirtualCard::layOn(int port) {
  // Also needed for the thread: assigning to one that is still joinable would terminate the
  // program.
  lift();
  const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(connection);
    return false;
  }
  d->socket = connection;
  d->talker = std::thread([this, connection] { d->talk(connection); });
  return true;
}

void VirtualCard::lift() {
  if (d->socket < 0) return;
  ::shutdown(d->socket, SHUT_RDWR);
  // The shutdown wakes the thread from recv. Closing comes after the join, so the descriptor
  // number cannot be reused while the thread still reads from it.
  if (d->talker.joinable()) d->talker.join();
  ::close(d->socket);
  d->socket = -1;
}

// Stays true when the driver ends the connection, until lift() is called.
bool VirtualCard::isOn() const {
  return d->socket >= 0;
}

QList<QByteArray> VirtualCard::commands() const {
  std::lock_guard guard(d->lock);
  return d->commands;
}

void VirtualCard::clearCommands() {
  std::lock_guard guard(d->lock);
  d->commands.clear();
}

int VirtualCard::powerOffs() const {
  std::lock_guard guard(d->lock);
  return d->powerOffs;
}

}  // namespace sim
