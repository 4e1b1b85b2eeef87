/*
 * Runs each GET on the HTTP server's threads: the request is logged, takes the next queued answer
 * or else the fallback, and is then answered, delayed, held or cut. A second queue holds status
 * bodies, used only once a status request has got through to the normal reply. Handlers and the
 * controlling thread share this state under one mutex, and stop() and release() wake waiting
 * handlers through one condition variable. Queues, log and settings outlast stop(), so a restarted
 * module goes on with them.
 */
#include "io_module.h"

#include "http_peer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

namespace sim {

namespace {

const char* const ErrorPage =
    "<html><head><title>500 Internal Server Error</title></head><body>"
    "<h1>Internal Server Error</h1></body></html>";

}  // namespace

struct IoModule::Private {
  HttpPeer peer;

  mutable std::mutex mutex;
  std::condition_variable stopSignal;
  bool stopping = false;
  Answer fallback = Answer::Ok;
  struct Scripted {
    Answer answer;
    int status = 200;
    std::string body;
  };
  std::deque<Scripted> queued;
  int lateMs = 1000;
  QStringList log;
  int releases = 0;  // how often release() ended the held requests
  int held = 0;
  std::string status = "0;0;0;0";
  std::deque<std::string> statusQueue;
  std::string echo;

  // A queued answer is used up by one request, be it a status poll or a switch; the fallback
  // stays.
  Scripted next() {
    std::lock_guard lock(mutex);
    if (queued.empty()) return {fallback, 200, {}};
    Scripted answer = queued.front();
    queued.pop_front();
    return answer;
  }

  // The body of a status reply: the next scripted status, else the standing one; true in
  // `scripted` when it was a scripted one.
  std::string nextStatus(bool& scripted) {
    std::lock_guard lock(mutex);
    scripted = !statusQueue.empty();
    if (!scripted) return status;
    std::string line = statusQueue.front();
    statusQueue.pop_front();
    return line;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    QString entry = QString::fromStdString(req.path);
    // The query as it came, not as the server decoded it into parameters.
    const std::string& target = req.target;
    const auto mark = target.find('?');
    if (mark != std::string::npos)
      entry += QLatin1Char('?') + QString::fromStdString(target.substr(mark + 1));
    {
      // The block gives the mutex back before next() locks it again; it is not recursive, so
      // keeping it would deadlock.
      std::lock_guard lock(mutex);
      log << entry;
    }
    const bool statusRequest = req.path == "/allout";
    // The demo shows the switches and the scripted events, not the standing polls.
    if (!statusRequest) print(target, "");
    const Scripted answer = next();
    switch (answer.answer) {
      case Answer::Silence:
        cutConnection(req.local_port, req.remote_port);
        return;
      case Answer::ErrorPage:
        res.status = 500;
        res.set_content(ErrorPage, "text/html");
        return;
      case Answer::Late: {
        std::unique_lock lock(mutex);
        // Only stop() cuts this wait short: release() wakes it too, but the predicate looks at
        // stopping alone. After the full delay the normal reply follows, and the status line is
        // picked only then, so one set during the delay is reported.
        if (stopSignal.wait_for(lock, std::chrono::milliseconds(lateMs),
                                [this] { return stopping; })) {
          lock.unlock();
          cutConnection(req.local_port, req.remote_port);
          return;
        }
        break;
      }
      case Answer::Hold: {
        std::unique_lock lock(mutex);
        // The ticket ties the request to the next release: one held at releases 0 ends when the
        // count becomes 1, while one arriving later takes ticket 1 and waits for 2.
        const int ticket = releases;
        ++held;
        stopSignal.wait(lock, [&] { return stopping || releases != ticket; });
        --held;
        lock.unlock();
        cutConnection(req.local_port, req.remote_port);
        return;
      }
      case Answer::Given:
        res.status = answer.status;
        res.set_content(answer.body, "text/plain");
        return;
      case Answer::Ok:
        break;
    }
    res.status = 200;
    if (!statusRequest) {
      res.set_content("OK", "text/plain");
      return;
    }
    // A scripted status goes out only with a reply: a request cut or held keeps it queued.
    bool scripted = false;
    const std::string line = nextStatus(scripted);
    if (scripted) print(target, line);
    res.set_content(line, "text/plain");
  }

  void print(const std::string& target, const std::string& reported) {
    if (echo.empty()) return;
    if (reported.empty())
      std::printf("%s: %s\n", echo.c_str(), target.c_str());
    else
      std::printf("%s: %s -> %s\n", echo.c_str(), target.c_str(), reported.c_str());
    std::fflush(stdout);
  }
};

IoModule::IoModule() : d(std::make_unique<Private>()) {}

// peer is the first member of Private and so destroyed last; stopping here ends the handlers while
// the mutex and queues they use still exist.
IoModule::~IoModule() {
  stop();
}

bool IoModule::start(int octet, int port) {
  if (d->peer.running() || octet < 1 || octet > 254) return false;
  {
    // An earlier stop() left stopping true; without this reset, Late and Hold would cut their
    // requests at once after a restart.
    std::lock_guard lock(d->mutex);
    d->stopping = false;
  }
  return d->peer.start(
      "127.0.0." + std::to_string(octet), port,
      [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); });
}

void IoModule::stop() {
  if (!d->peer.running()) return;
  {
    std::lock_guard lock(d->mutex);
    // Must come before peer.stop(), which joins the server thread: a handler still waiting in Hold
    // would keep that join from ending.
    d->stopping = true;
  }
  d->stopSignal.notify_all();
  d->peer.stop();
}

int IoModule::port() const {
  return d->peer.port();
}

void IoModule::setDefault(Answer answer) {
  std::lock_guard lock(d->mutex);
  d->fallback = answer;
}

void IoModule::script(Answer answer) {
  std::lock_guard lock(d->mutex);
  d->queued.push_back({answer, 200, {}});
}

void IoModule::scriptReply(int status, const QString& body) {
  std::lock_guard lock(d->mutex);
  d->queued.push_back({Answer::Given, status, body.toStdString()});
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

// Does not wait for the handlers, so held() may still count them for a moment. With nothing held,
// later requests are not affected.
void IoModule::release() {
  {
    std::lock_guard lock(d->mutex);
    ++d->releases;
  }
  d->stopSignal.notify_all();
}

int IoModule::held() const {
  std::lock_guard lock(d->mutex);
  return d->held;
}

void IoModule::setStatus(const QString& line) {
  std::lock_guard lock(d->mutex);
  d->status = line.toStdString();
}

void IoModule::scriptStatus(const QString& line) {
  std::lock_guard lock(d->mutex);
  d->statusQueue.push_back(line.toStdString());
}

// print() reads the name on server threads without the mutex, so it must be set before start().
void IoModule::echoRequests(const QString& name) {
  d->echo = name.toStdString();
}

}  // namespace sim
