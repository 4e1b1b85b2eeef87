#pragma once
// The central server on loopback: serves the branch's files and answers the server's scripts
// the way the client relies on (docs/server-contract.md), keeps its whole state as files in
// one data folder, records every request and fails on demand per request path.
//
// Data folder layout (paths mirror the URLs below "/quendal/"):
//   customers.ini                         login ID -> customer folder, hall name, customer
//                                         name (never served)
//   update/filial400.ini                  newest client version text
//   oasis2.ini                            register page map
//   DATA/<folder>/flics.ini               the customer's branch list
//   DATA/<folder>/data/<branch>.ini       guest data, one wire record per line
//   DATA/<folder>/timestamp/<branch>.ini  change stamp "DD.MM.YYYY%20HH:MM:SS"
//   DATA/<folder>/x<FL>.ini               uploaded branch settings lines joined by ","
//   DATA/<folder>/log/<Y>_<M>_<FL>.ini    entrance log lines sent with writelog.cgi
//   DATA/<folder>/mess/<name>.ini         unread messages; read ones move to mess/read/

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

// A fault the server shows instead of its normal answer.
struct Failure {
  enum class Kind {
    None,            // normal answer
    Empty,           // status 200 with an empty body; nothing is carried out
    HtmlErrorUpper,  // status 500, an error page in upper-case tags ("<HTML>...")
    HtmlErrorLower,  // status 503, an error page in lower-case tags ("<html>...")
    Delay,           // waits delayMs, then answers normally (set it past the client's time-out)
    Refuse,          // closes the connection without any reply; nothing is carried out
    Reply,           // status 200 with the body `reply`; nothing is carried out
    // The client gets no reply (the connection is cut, as its time-out would end it), and
    // the server carries the request out late: after the client has given up, before it
    // serves the (lateAfter + 1)-th request that arrives after this one, or before the state
    // is read (readFile) or the server stops, whichever comes first.
    TimeoutLate,
    // As TimeoutLate, but the connection is held without any reply until the request is
    // carried out: the client gives up on its own time-out, and what comes after that is
    // ordered by the requests, not by the clock. The request stays in hand until then.
    HoldLate,
  };
  Kind kind = Kind::None;
  int delayMs = 0;
  QByteArray reply;
  int lateAfter = 0;

  static Failure none() { return {}; }
  static Failure empty() { return {Kind::Empty, 0, {}}; }
  static Failure htmlErrorUpper() { return {Kind::HtmlErrorUpper, 0, {}}; }
  static Failure htmlErrorLower() { return {Kind::HtmlErrorLower, 0, {}}; }
  static Failure delay(int ms) { return {Kind::Delay, ms, {}}; }
  static Failure refuse() { return {Kind::Refuse, 0, {}}; }
  static Failure replyWith(const QByteArray& body) { return {Kind::Reply, 0, body}; }
  static Failure timeoutLate(int lateAfter = 0) { return {Kind::TimeoutLate, 0, {}, lateAfter}; }
  static Failure holdLate(int lateAfter = 0) { return {Kind::HoldLate, 0, {}, lateAfter}; }
  friend bool operator==(const Failure&, const Failure&) = default;
};

// One request as it arrived.
struct RecordedRequest {
  // The path below "/quendal/", percent-decoded, e.g. "DATA/addclientF.cgi" or
  // "update/filial400.ini"; a path outside "/quendal/" keeps its leading "/".
  QString path;
  // The query exactly as on the wire, without the "?"; empty when there was none.
  QByteArray rawQuery;
  // The query percent-decoded and read as ANSI text.
  QString query() const;
};

// The path key that matches every request in failNext/setFailure.
inline constexpr QLatin1String AnyPath{"*"};

class CentralServer {
 public:
  // dataDir: a native folder that holds the server's state (created when missing).
  explicit CentralServer(const QString& dataDir);
  ~CentralServer();  // stops the server
  CentralServer(const CentralServer&) = delete;
  CentralServer& operator=(const CentralServer&) = delete;

  // Listens on host:port (port 0 = any free port) and serves from its own threads. Only
  // hosts in 127.0.0.0/8 are accepted. False when the host is refused, the port is taken
  // or the server already runs.
  bool start(int port = 0, const QString& host = QStringLiteral("127.0.0.1"));
  // Stops listening, cuts short pending delays and waits for the serving threads.
  void stop();
  bool isRunning() const;
  int port() const;
  // "http://<host>:<port>/quendal/"
  QString baseUrl() const;
  QString dataDir() const;

  // Every request so far, in arrival order (failed ones included).
  std::vector<RecordedRequest> requests() const;
  // Just their paths, in order.
  QStringList requestPaths() const;
  // How many of them are still in hand: what they ask is not yet carried out (or refused),
  // a delayed request's among them. 0 once the server is through with every request seen so
  // far (a TimeoutLate request is through when its connection is cut, a HoldLate one once it
  // is carried out; see lateCount).
  int inHand() const;
  void clearRequests();

  // The next request of that path (below "/quendal/", or AnyPath) gets the failure; several
  // calls queue up, one request each. One-shot failures come before a standing one.
  void failNext(const QString& path, Failure failure);
  // Every request of that path gets the failure until it is set to Failure::none().
  void setFailure(const QString& path, Failure failure);
  // Chooses the failure of every request that no failNext or setFailure names, from the
  // request as it arrived (a seeded test's fault per request). Called one request at a time,
  // from the serving threads. Cleared by clearFailures.
  void setFailureChooser(std::function<Failure(const RecordedRequest&)> chooser);
  void clearFailures();

  // Carries out every request still held by a TimeoutLate or HoldLate failure, in arrival
  // order.
  void carryOutLate();
  // How many such requests are still held.
  int lateCount() const;
  // Those requests themselves, in arrival order.
  std::vector<RecordedRequest> lateRequests() const;
  // How many requests are waiting out a Delay failure.
  int delayedCount() const;
  // Every request the server carried out (its script run, a late one when it was carried
  // out), in that order.
  std::vector<RecordedRequest> carriedOut() const;
  // A long run (the demo's server, a benchmark of thousands of operations) keeps only the
  // newest requests in requests() and carriedOut(): at least the last `count` of each, in
  // their order, and never more than twice as many; older ones are let go as new ones come.
  // 0, as from the start: every request is kept, for tests that look at all the server saw.
  void keepLastRequests(std::size_t count);

  // Raw access to the state files, relative to the data folder, under the server's lock.
  // Reading first carries out the requests held by TimeoutLate and HoldLate failures.
  std::optional<QByteArray> readFile(const QString& relativePath) const;
  // The state file as it stands now, the held requests left held: what a client reading
  // it at this moment would get.
  std::optional<QByteArray> peekFile(const QString& relativePath) const;
  bool writeFile(const QString& relativePath, const QByteArray& bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// One customer of the central server.
struct Customer {
  QString loginId;       // what the station logs in with
  QString folder;        // the customer folder below DATA/
  QString hallName;      // hall name given to every branch's station
  QString customerName;  // the customer's name
  // The branch list (flics.ini lines: name---info---branch id).
  QStringList branchLines;
};

// Adds or replaces a customer in <dataDir>/customers.ini and writes its folder and branch
// list. False when a name is unusable as a file name or a write fails.
bool addCustomer(const QString& dataDir, const Customer& customer);

// The demo customer written by seedDemo.
inline constexpr QLatin1String DemoLoginId{"demo"};
inline constexpr QLatin1String DemoFolder{"demo"};
inline const QStringList DemoBranches{QStringLiteral("10001"), QStringLiteral("10002"),
                                      QStringLiteral("10003")};

// Seeds a demo data folder: the version file "V 4.1.1", the customer "demo" with three
// branches, empty guest files and change stamps for them, and two unread messages for the
// first branch. Files that exist already are left as they are, and a message that has been
// marked read is not seeded again. False when a write failed.
bool seedDemo(const QString& dataDir);

}  // namespace sim
