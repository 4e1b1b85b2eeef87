#pragma once
// A station's relay and IO module on loopback: an HTTP server on 127.0.0.<octet>:<port> that
// records every request and answers as scripted, one answer per request in turn. The relay
// switches are answered "OK"; the status request "/allout?PW=&" is answered with the
// module's inputs (bell, door, manipulation, hygiene sensors) as a status line.

#include <QString>
#include <QStringList>
#include <memory>

namespace sim {

class IoModule {
 public:
  // How the module answers one request.
  enum class Answer {
    Ok,         // status 200, body "OK"
    Silence,    // the connection is cut without any reply
    Late,       // waits lateMs, then answers "OK" (a client that gave up gets nothing)
    ErrorPage,  // status 500 with an HTML error page
    Hold,       // holds the connection without a reply until release() (or stop), then cuts it
    Given,      // the status and body given to scriptReply
  };

  IoModule();
  ~IoModule();  // stops the server
  IoModule(const IoModule&) = delete;
  IoModule& operator=(const IoModule&) = delete;

  // Listens on 127.0.0.<octet> at the port (0: any free port); false when it cannot bind.
  bool start(int octet, int port = 0);
  void stop();
  // Before start: every request is also written to standard output under this name (status
  // requests only when they report a scripted status).
  void echoRequests(const QString& name);
  int port() const;

  // The answer for requests that find no scripted one (Ok at start).
  void setDefault(Answer answer);
  // Queues the answer for the next request that arrives.
  void script(Answer answer);
  // Queues a reply of this HTTP status and body (plain text) for the next request that
  // arrives, a switch or a status request alike.
  void scriptReply(int status, const QString& body);
  // The wait of a late answer in milliseconds (default 1000).
  void setLateMs(int ms);
  // Ends every request held so far (Hold): its connection is cut without a reply.
  void release();
  // The number of requests held now.
  int held() const;

  // The status line of the module's inputs, the body of every status reply that finds no
  // scripted one ("0;0;0;0" at start: no event, door closed).
  void setStatus(const QString& line);
  // Queues the body of the next status reply (an event reported once, such as "0;1;0;0"
  // for a bell press); the answers scripted above still decide whether a reply comes.
  void scriptStatus(const QString& line);

  // Every request so far, oldest first, as path and query ("/outputaccess0?PW=&State=ON&").
  QStringList requests() const;
  void clearRequests();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};

}  // namespace sim
