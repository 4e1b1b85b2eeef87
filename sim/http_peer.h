#pragma once
// What the loopback HTTP simulators share: one cpp-httplib server bound to a loopback
// address, listening on a thread of its own, and the cut of a request's connection without
// any reply.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sim {

// Shuts down the socket of this process whose local and remote ports are those of the
// request: the client sees the connection end without a reply.
void cutConnection(int localPort, int remotePort);

class HttpPeer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  HttpPeer();
  ~HttpPeer();  // stops the server
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  // Binds the address at the port (0: any free port) and serves every GET through the
  // handler on a thread of its own; false when it is running already or cannot bind (also
  // when another server listens at that address and port).
  bool start(const std::string& address, int port, Handler handler);
  // Ends the loop (also one that has not entered its loop yet) and joins the thread.
  void stop();
  bool running() const { return server_ != nullptr; }
  // Before start: every request is also written to standard output, "<name>: <target>"
  // (the demo shows what the station sent its peers).
  void echoRequests(const std::string& name) { echo_ = name; }
  int port() const { return port_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> listenDone_{false};
  int port_ = 0;
  std::string echo_;
};

}  // namespace sim
