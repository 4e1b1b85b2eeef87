/*
 * Serves loopback HTTP with one thread accepting connections and one worker thread per connection.
 * A worker reads the request head, then holds the connection in silence, sends a paced reply, or
 * relays the upstream's answer. The maps of replies, outcomes and counts are shared with the
 * test's thread and touched only under mutex_, which is not held while a worker reads or sends.
 * Stopping ends the accepting thread first, then wakes the workers by shutting their sockets down,
 * and joins them.
 */
#include "support/paced_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArrayList>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace testsupport {
namespace {

// send() may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a write to a closed connection into a false result, where SIGPIPE would end the whole test
// program.
bool sendAll(int fd, const char* data, qsizetype n) {
  while (n > 0) {
    const ssize_t sent = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    n -= sent;
  }
  return true;
}

// Whether the client has closed its end (it sends nothing after its request), waiting up to
// `ms` for it.
bool clientClosed(int fd, int ms) {
  // The poll doubles as the pause between chunks: it lasts the full `ms` while the client stays
  // quiet and ends early when it closes. MSG_PEEK leaves a byte that did arrive unread.
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return false;
  char byte;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

QByteArray readRequestHead(int fd) {
  QByteArray head;
  char buffer[4096];
  // Reading ends at the blank line, at the size limit, or when the client closes or fails; the
  // caller then gets whatever came so far, possibly nothing.
  while (!head.contains("\r\n\r\n") && head.size() < 65536) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    head.append(buffer, n);
  }
  return head;
}

}  // namespace

PacedPeer::PacedPeer() = default;

PacedPeer::~PacedPeer() {
  stop();
}

bool PacedPeer::start(int upstreamPort) {
  upstreamPort_ = upstreamPort;
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  // The zeroed address asks for port 0, so the system picks a free port and getsockname() has to
  // read it back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listener_);
    // Back to -1, so that stop(), which the destructor calls too, does not join a thread that was
    // never started.
    listener_ = -1;
    return false;
  }
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return true;
}

void PacedPeer::stop() {
  if (listener_ < 0) return;
  // Set before the shutdown wakes accept4(), so that the accept loop takes the failed call as its
  // end.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  // Once this thread is gone, no worker can be added, and workers_ can be walked below without the
  // lock.
  acceptThread_.join();
  ::close(listener_);
  listener_ = -1;
  {
    // Released before the joins: each worker needs this mutex to finish, and holding it here would
    // deadlock.
    std::lock_guard lock(mutex_);
    for (int fd : openClients_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void PacedPeer::pace(const QString& path, PacedReply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
  // A new reply starts its own outcome: a request of the one before it that is still being
  // served (a loaded machine serves it late) neither ends nor writes the new one's.
  outcomes_[path] = PacedOutcome{};
  ++pacing_[path];
}

PacedOutcome PacedPeer::outcome(const QString& path) const {
  std::lock_guard lock(mutex_);
  const auto it = outcomes_.find(path);
  return it == outcomes_.end() ? PacedOutcome{} : it->second;
}

void PacedPeer::silenceFrom(const QString& path) {
  std::lock_guard lock(mutex_);
  silenceFrom_ = path;
}

int PacedPeer::unanswered(const QString& path) const {
  std::lock_guard lock(mutex_);
  const auto it = unanswered_.find(path);
  return it == unanswered_.end() ? 0 : it->second;
}

bool PacedPeer::ended(const QString& path) const {
  std::lock_guard lock(mutex_);
  const auto it = outcomes_.find(path);
  // A counted request has already made its entry in running_, so at() finds one; the test of
  // `requests` must come first.
  return it != outcomes_.end() && it->second.requests > 0 && running_.at(path) == 0;
}

void PacedPeer::acceptLoop() {
  while (!stopping_) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard lock(mutex_);
    openClients_.push_back(client);
    workers_.emplace_back([this, client] { serve(client); });
  }
}

void PacedPeer::serve(int client) {
  const QByteArray head = readRequestHead(client);
  const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
  QByteArray target = requestLine.size() >= 2 ? requestLine.at(1) : QByteArray("/");
  // The query stays in the key for paced replies: "GET /a/b.ini?x=1" looks up "a/b.ini?x=1", while
  // silence goes by "a/b.ini".
  const QString path = QString::fromLatin1(target.mid(1));
  const QString plainPath = path.section(QLatin1Char('?'), 0, 0);
  std::optional<PacedReply> paced;
  int pacing = 0;  // which reply of the path serves this request
  bool silent = false;
  {
    std::lock_guard lock(mutex_);
    // Once set, silent_ stays set, so later requests for other paths are held too, each counted
    // under its own path.
    silent = silent_ = silent_ || (!silenceFrom_.isEmpty() && plainPath == silenceFrom_);
    if (silent) {
      ++unanswered_[plainPath];
    } else if (const auto it = replies_.find(path); it != replies_.end()) {
      // A copy, so that pace() may replace the reply while this one is being sent.
      paced = it->second;
      PacedOutcome& o = outcomes_[path];
      ++o.requests;
      o.bytesSent = 0;
      o.complete = false;
      o.clientClosed = false;
      pacing = pacing_[path];
      ++running_[path];
    }
  }
  if (silent) {
    // A GET sends nothing after its head: what comes now is the client's close.
    while (!stopping_ && !clientClosed(client, 200)) {
    }
  } else if (paced) {
    if (paced->fromUpstream) {
      const QByteArray reply = upstreamReply(target).value_or(QByteArray());
      const qsizetype headEnd = reply.indexOf("\r\n\r\n");
      paced->body = headEnd < 0 ? QByteArray() : reply.mid(headEnd + 4);
    }
    sendPaced(client, path, pacing, *paced);
  } else {
    forward(client, target);
  }
  // Leaving the list and closing happen under one lock; otherwise stop() could shut down a
  // descriptor number already reused for something else.
  std::lock_guard lock(mutex_);
  if (paced) --running_[path];
  openClients_.erase(std::remove(openClients_.begin(), openClients_.end(), client),
                     openClients_.end());
  ::close(client);
}

void PacedPeer::sendPaced(int client, const QString& path, int pacing, const PacedReply& reply) {
  const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                          QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  auto record = [&](qsizetype sent, bool complete, bool closed) {
    std::lock_guard lock(mutex_);
    if (pacing_[path] != pacing) return;  // a newer reply's outcome is not this one's
    PacedOutcome& o = outcomes_[path];
    o.bytesSent = sent;
    o.complete = complete;
    o.clientClosed = closed;
  };
  if (!sendAll(client, head.constData(), head.size())) return record(0, false, true);
  qsizetype sent = 0;
  bool stalled = false;
  while (sent < reply.body.size() && !stopping_) {
    if (!stalled && reply.stallAfter >= 0 && sent >= reply.stallAfter) {
      stalled = true;
      if (clientClosed(client, reply.stallCapMs)) return record(sent, false, true);
    }
    qsizetype n = std::min<qsizetype>(reply.chunkBytes, reply.body.size() - sent);
    // Cuts the chunk so that the stall falls on the exact byte: with chunkBytes 1000 and
    // stallAfter 2500, the pieces are 1000, 1000 and 500.
    if (!stalled && reply.stallAfter >= 0) n = std::min(n, reply.stallAfter - sent);
    if (n > 0) {
      if (!sendAll(client, reply.body.constData() + sent, n)) return record(sent, false, true);
      sent += n;
      record(sent, false, false);
    }
    if (sent < reply.body.size() && clientClosed(client, reply.intervalMs))
      return record(sent, false, true);
  }
  // An empty body skips the loop and counts as complete; a loop ended by stop() leaves it
  // incomplete.
  record(sent, sent == reply.body.size(), false);
  // The reply is whole; the client closes when it has read it.
  clientClosed(client, 30000);
}

void PacedPeer::forward(int client, const QByteArray& target) {
  static const QByteArray notFound =
      "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  // A connection the upstream closes without a reply is closed without one here as well.
  if (const std::optional<QByteArray> reply = upstreamReply(target))
    sendAll(client, reply->constData(), reply->size());
  else
    sendAll(client, notFound.constData(), notFound.size());
}

std::optional<QByteArray> PacedPeer::upstreamReply(const QByteArray& target) const {
  if (upstreamPort_ == 0) return std::nullopt;
  const int up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(quint16(upstreamPort_));
  // A refused connection counts as no upstream, which forward() answers with 404.
  if (up < 0 || ::connect(up, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (up >= 0) ::close(up);
    return std::nullopt;
  }
  // One request per connection: the upstream closes once it has answered.
  const QByteArray request = "GET " + target +
                             " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(upstreamPort_) +
                             "\r\nConnection: close\r\n\r\n";
  QByteArray reply;
  if (sendAll(up, request.constData(), request.size())) {
    char buffer[65536];
    // The end of the reply is the upstream's close, with no length parsed.
    for (;;) {
      const ssize_t n = ::recv(up, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      reply.append(buffer, n);
    }
  }
  ::close(up);
  return reply;
}

}  // namespace testsupport
