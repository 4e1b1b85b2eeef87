#include "io_module.h"

#include "http_peer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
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
  if (d->peer.running() || octet < 1 || octet > 254) return false;
  {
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

void IoModule::echoRequests(const QString& name) {
  d->peer.echoRequests(name.toStdString());
}

}  // namespace sim
