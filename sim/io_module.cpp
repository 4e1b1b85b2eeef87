#include "io_module.h"

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

namespace sim {

namespace {

const char* const ErrorPage =
    "<html><head><title>500 Internal Server Error</title></head><body>"
    "<h1>Internal Server Error</h1></body></html>";

// Cuts the TCP connection of a request without any reply: the socket of this process whose
// local and remote ports are those of the request is shut down both ways.
void cutConnection(int localPort, int remotePort) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return;
  while (dirent* entry = readdir(fds)) {
    const int fd = atoi(entry->d_name);
    if (fd <= 2) continue;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_in local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue;
    if (local.sin_family != AF_INET || peer.sin_family != AF_INET) continue;
    if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == remotePort)
      shutdown(fd, SHUT_RDWR);
  }
  closedir(fds);
}

}  // namespace

struct IoModule::Private {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::atomic<bool> listenDone{false};
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable stopSignal;
  bool stopping = false;
  Answer fallback = Answer::Ok;
  std::deque<Answer> queued;
  int lateMs = 1000;
  QStringList log;

  Answer next() {
    std::lock_guard lock(mutex);
    if (queued.empty()) return fallback;
    const Answer answer = queued.front();
    queued.pop_front();
    return answer;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    QString entry = QString::fromStdString(req.path);
    // The query as it came, not as the server decoded it into parameters.
    const std::string& target = req.target;
    const auto mark = target.find('?');
    if (mark != std::string::npos)
      entry += QLatin1Char('?') + QString::fromStdString(target.substr(mark + 1));
    {
      std::lock_guard lock(mutex);
      log << entry;
    }
    switch (next()) {
      case Answer::Silence:
        cutConnection(req.local_port, req.remote_port);
        return;
      case Answer::ErrorPage:
        res.status = 500;
        res.set_content(ErrorPage, "text/html");
        return;
      case Answer::Late: {
        std::unique_lock lock(mutex);
        if (stopSignal.wait_for(lock, std::chrono::milliseconds(lateMs),
                                [this] { return stopping; })) {
          lock.unlock();
          cutConnection(req.local_port, req.remote_port);
          return;
        }
        break;
      }
      case Answer::Ok:
        break;
    }
    res.status = 200;
    res.set_content("OK", "text/plain");
  }
};

IoModule::IoModule() : d(std::make_unique<Private>()) {}

IoModule::~IoModule() {
  stop();
}

bool IoModule::start(int octet, int port) {
  if (d->server || octet < 1 || octet > 254) return false;
  // A client that gave up closes its end; a late reply must not end this process.
  ::signal(SIGPIPE, SIG_IGN);
  {
    std::lock_guard lock(d->mutex);
    d->stopping = false;
  }
  auto server = std::make_unique<httplib::Server>();
  server->set_keep_alive_max_count(1);
  server->Get(".*",
              [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); });
  const std::string address = "127.0.0." + std::to_string(octet);
  int bound = -1;
  if (port == 0)
    bound = server->bind_to_any_port(address);
  else if (server->bind_to_port(address, port))
    bound = port;
  if (bound <= 0) return false;
  d->port = bound;
  d->server = std::move(server);
  d->listenDone = false;
  d->thread = std::thread([this, srv = d->server.get()] {
    srv->listen_after_bind();
    d->listenDone = true;
  });
  return true;
}

void IoModule::stop() {
  if (!d->server) return;
  {
    std::lock_guard lock(d->mutex);
    d->stopping = true;
  }
  d->stopSignal.notify_all();
  // stop() only ends a running loop: wait for the loop (or its early end) first.
  while (!d->server->is_running() && !d->listenDone.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  d->server->stop();
  if (d->thread.joinable()) d->thread.join();
  d->server.reset();
  d->port = 0;
}

int IoModule::port() const {
  return d->port;
}

void IoModule::setDefault(Answer answer) {
  std::lock_guard lock(d->mutex);
  d->fallback = answer;
}

void IoModule::script(Answer answer) {
  std::lock_guard lock(d->mutex);
  d->queued.push_back(answer);
}

void IoModule::setLateMs(int ms) {
  std::lock_guard lock(d->mutex);
  d->lateMs = ms;
}

QStringList IoModule::requests() const {
  std::lock_guard lock(d->mutex);
  return d->log;
}

void IoModule::clearRequests() {
  std::lock_guard lock(d->mutex);
  d->log.clear();
}

}  // namespace sim
