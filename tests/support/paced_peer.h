#pragma once
// A loopback HTTP peer that sends chosen replies at a pace of its own, as a slow or hostile
// line delivers them: whole chunks at a steady rate, a stall in the middle that lasts until
// the client gives up, or a drip of single bytes. Every other request is passed on to an
// upstream server (the loopback central server), so a whole start can run through it.
//
// What it tells afterwards is counted in bytes and requests, not in time: how many bytes of
// a paced reply went out, and whether the client closed the connection before the reply
// was complete.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace testsupport {

struct PacedReply {
  QByteArray body;
  // The body goes out in pieces of this many bytes, one every `intervalMs`.
  int chunkBytes = 1;
  int intervalMs = 100;
  // After this many bytes of the body nothing more is sent until the client closes the
  // connection (or `stallCapMs` has passed, then the rest follows at the pace above);
  // negative: no stall.
  qsizetype stallAfter = -1;
  int stallCapMs = 120000;
  // The body is the upstream server's to the same request, as it answers at the moment the
  // request comes (a file as the server holds it then), and `body` is not used.
  bool fromUpstream = false;
};

struct PacedOutcome {
  int requests = 0;
  qsizetype bytesSent = 0;    // of the last request's body
  bool complete = false;      // the last request's body went out whole
  bool clientClosed = false;  // the client closed the last request's connection early
};

class PacedPeer {
 public:
  PacedPeer();
  ~PacedPeer();
  PacedPeer(const PacedPeer&) = delete;
  PacedPeer& operator=(const PacedPeer&) = delete;

  // Listens on 127.0.0.1 at a free port; requests for other paths go to the upstream port
  // (0: they are answered 404).
  bool start(int upstreamPort = 0);
  void stop();
  int port() const { return port_; }

  // The reply for a path below the server root ("quendal/DATA/k/data/1.ini"); it serves
  // every request for that path. Its outcome counts from here.
  void pace(const QString& path, PacedReply reply);
  PacedOutcome outcome(const QString& path) const;
  // From the first request for `path` (below the server root, its query left out) on, the
  // peer is a server that takes every request and never answers: each is held until the
  // client gives up and closes it.
  void silenceFrom(const QString& path);
  // How many requests for the path (its query left out) were taken so, unanswered.
  int unanswered(const QString& path) const;
  // True once the last request for the path has ended, one way or the other.
  bool ended(const QString& path) const;

 private:
  void acceptLoop();
  void serve(int client);
  void forward(int client, const QByteArray& path);
  // The upstream's whole reply (head and body) to a GET of the target, empty when it closed
  // without one; nullopt when there is no upstream to ask.
  std::optional<QByteArray> upstreamReply(const QByteArray& target) const;
  void sendPaced(int client, const QString& path, int pacing, const PacedReply& reply);

  int listener_ = -1;
  int port_ = 0;
  int upstreamPort_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> openClients_;
  std::map<QString, PacedReply> replies_;
  std::map<QString, PacedOutcome> outcomes_;
  std::map<QString, int> running_;  // requests of the path being served
  std::map<QString, int> pacing_;   // how many replies the path was given
  QString silenceFrom_;
  bool silent_ = false;
  std::map<QString, int> unanswered_;
};

}  // namespace testsupport
