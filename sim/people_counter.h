#pragma once
// The hall's people counter on loopback: an HTTP server on 127.0.0.<octet>:<port> (the
// counter program's port is 8000) that holds the number of persons present and the
// maximum, and records every request path.
//
//   /IN      one more person present, answers the new count
//   /OUT     one person fewer (never below 0), answers the new count
//   /INMAX   "<present>-<maximum>", e.g. "23-80"
//   /GETCAP  the maximum;  /GETPOS  the count;  /  the counter's name
//   other    status 404 with an error page
//
// Answers can be scripted, per request in turn or as the default: a fixed text in place
// of the counter's own ("80-80"), an empty reply, silence (the connection is cut) or an
// error page. A request counts (IN, OUT) when the counter answers with status 200, its own
// text, a fixed text or an empty body; silence and an error page leave the count as it was.

#include <QString>
#include <QStringList>
#include <memory>

namespace sim {

class PeopleCounter {
 public:
  struct Answer {
    enum class Kind {
      Counter,    // the counter's own reply
      Text,       // status 200 with `text` as the body
      Empty,      // status 200 with an empty body
      Silence,    // the connection is cut without any reply
      ErrorPage,  // status 500 with an HTML error page
    };
    Kind kind = Kind::Counter;
    QString text;

    static Answer counter() { return {}; }
    static Answer reply(const QString& text) { return {Kind::Text, text}; }
    static Answer empty() { return {Kind::Empty, {}}; }
    static Answer silence() { return {Kind::Silence, {}}; }
    static Answer errorPage() { return {Kind::ErrorPage, {}}; }
  };

  // The counter's port on its host.
  static constexpr int DefaultPort = 8000;

  explicit PeopleCounter(int maximum = 80, int present = 0);
  ~PeopleCounter();  // stops the server
  PeopleCounter(const PeopleCounter&) = delete;
  PeopleCounter& operator=(const PeopleCounter&) = delete;

  // Listens on 127.0.0.<octet> at the port (0: any free port). No other server may listen
  // on that address and port at the same time. False when it cannot bind.
  bool start(int octet, int port = DefaultPort);
  // Listens on the first of the addresses 127.0.0.<first> to 127.0.0.<last> that is free at
  // the port: for tests that need the fixed port while others run beside them.
  bool startOnFreeAddress(int first, int last, int port = DefaultPort);
  void stop();
  // Before start: every request is also written to standard output under this name.
  void echoRequests(const QString& name);
  int port() const;
  // "127.0.0.<octet>" while running; empty otherwise.
  QString address() const;

  int present() const;
  int maximum() const;
  void setPresent(int present);
  void setMaximum(int maximum);

  // The answer for requests that find no scripted one (the counter's own at start).
  void setDefault(const Answer& answer);
  // Queues the answer for the next request that arrives.
  void script(const Answer& answer);

  // Every request path so far, oldest first ("/INMAX").
  QStringList requests() const;
  void clearRequests();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};

}  // namespace sim
