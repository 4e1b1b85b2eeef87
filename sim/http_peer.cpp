#include "http_peer.h"

#include <cstdio>

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace sim {

void cutConnection(int localPort, int remotePort) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return;
  while (dirent* entry = readdir(fds)) {
    const int fd = atoi(entry->d_name);
    if (fd <= 2) continue;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue;
    auto portOf = [](const sockaddr_storage& a) -> int {
      if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
      if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
      return -1;
    };
    if (portOf(local) == localPort && portOf(peer) == remotePort) shutdown(fd, SHUT_RDWR);
  }
  closedir(fds);
}

HttpPeer::HttpPeer() = default;

HttpPeer::~HttpPeer() {
  stop();
}

bool HttpPeer::start(const std::string& address, int port, Handler handler) {
  if (server_) return false;
  // A client that gives up closes its end; a late reply must not end this process.
  ::signal(SIGPIPE, SIG_IGN);
  auto server = std::make_unique<httplib::Server>();
  server->set_keep_alive_max_count(1);
  // One server per address and port: a second peer on the same place must fail to bind
  // instead of sharing the port (the library's default would let the kernel spread the
  // connections over both).
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (!echo_.empty())
    handler = [name = echo_, inner = std::move(handler)](const httplib::Request& req,
                                                         httplib::Response& res) {
      std::printf("%s: %s\n", name.c_str(), req.target.c_str());
      std::fflush(stdout);
      inner(req, res);
    };
  server->Get(".*", std::move(handler));
  int bound = -1;
  if (port == 0)
    bound = server->bind_to_any_port(address);
  else if (server->bind_to_port(address, port))
    bound = port;
  if (bound <= 0) return false;
  port_ = bound;
  server_ = std::move(server);
  listenDone_ = false;
  thread_ = std::thread([this, srv = server_.get()] {
    srv->listen_after_bind();
    listenDone_ = true;
  });
  return true;
}

void HttpPeer::stop() {
  if (!server_) return;
  // listen_after_bind may not have entered its loop yet, and stop() only ends a running
  // loop: wait for the loop (or its early end) first.
  while (!server_->is_running() && !listenDone_.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  port_ = 0;
}

}  // namespace sim
