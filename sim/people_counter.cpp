/*
 * Keeps a count and a maximum and serves them over HTTP: a request is logged, takes the next
 * queued answer or else the fallback, and the kind of answer decides whether the count moves and
 * what is sent. One mutex guards these values, shared by handler threads and the controlling
 * thread. The address lies outside it because handlers do not touch it, so start(), stop() and
 * address() belong on one thread. Count, queue and log outlast stop().
 */
#include "people_counter.h"

#include <httplib.h>

#include <deque>
#include <mutex>
#include <optional>

#include "http_peer.h"
#include "platform/codepage.h"

namespace sim {

namespace {

const char* const ErrorPage =
    "<html><head><title>500 Internal Server Error</title></head><body>"
    "<h1>Internal Server Error</h1></body></html>";
const char* const NotFoundPage =
    "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";

}  // namespace

struct PeopleCounter::Private {
  HttpPeer peer;
  QString address;

  mutable std::mutex mutex;
  int present = 0;
  int maximum = 80;
  Answer fallback;
  std::deque<Answer> queued;
  QStringList log;

  // The counter's own reply to a path; nullopt for a path it does not know. Counts IN and
  // OUT when `count` is set. Runs under the mutex.
  std::optional<QString> own(const QString& path, bool count) {
    if (path == QLatin1String("/IN")) {
      // The maximum is no limit here: at 80 of 80 an IN answers 81, and INMAX then gives "81-80".
      if (count) ++present;
      return QString::number(present);
    }
    if (path == QLatin1String("/OUT")) {
      if (count && present > 0) --present;
      return QString::number(present);
    }
    if (path == QLatin1String("/INMAX")) return QStringLiteral("%1-%2").arg(present).arg(maximum);
    if (path == QLatin1String("/GETCAP")) return QString::number(maximum);
    if (path == QLatin1String("/GETPOS")) return QString::number(present);
    if (path == QLatin1String("/")) return QStringLiteral("People Counter");
    return std::nullopt;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    const QString path = QString::fromStdString(req.path);
    // One lock spans the log entry, the choice of answer and the count, so overlapping requests
    // are logged in the order in which they take scripted answers.
    std::unique_lock lock(mutex);
    log << path;
    Answer answer = fallback;
    if (!queued.empty()) {
      answer = queued.front();
      queued.pop_front();
    }
    switch (answer.kind) {
      case Answer::Kind::Silence:
        // cutConnection() walks the open descriptors of the process; other requests and the
        // getters need not wait for that.
        lock.unlock();
        cutConnection(req.local_port, req.remote_port);
        return;
      case Answer::Kind::ErrorPage:
        res.status = 500;
        res.set_content(ErrorPage, "text/html");
        return;
      case Answer::Kind::Counter: {
        const std::optional<QString> text = own(path, true);
        if (!text) {
          res.status = 404;
          res.set_content(NotFoundPage, "text/html");
          return;
        }
        res.status = 200;
        res.set_content(platform::toAnsi(*text).toStdString(), "text/plain");
        return;
      }
      case Answer::Kind::Text:
      case Answer::Kind::Empty:
        // Called for the count alone, its text is dropped: with "80-80" scripted and 22 present,
        // /IN raises the count to 23 but answers "80-80". A path unknown to own() counts nothing
        // and still gets status 200.
        own(path, true);
        res.status = 200;
        res.set_content(platform::toAnsi(answer.text).toStdString(), "text/plain");
        return;
    }
  }
};

PeopleCounter::PeopleCounter(int maximum, int present) : d(std::make_unique<Private>()) {
  d->maximum = maximum;
  d->present = present;
}

// Handlers must have ended before Private goes, since its mutex and queue are destroyed ahead of
// peer, its first member.
PeopleCounter::~PeopleCounter() {
  stop();
}

bool PeopleCounter::start(int octet, int port) {
  if (d->peer.running() || octet < 1 || octet > 254) return false;
  const std::string address = "127.0.0." + std::to_string(octet);
  if (!d->peer.start(address, port, [this](const httplib::Request& req, httplib::Response& res) {
        d->handle(req, res);
      }))
    return false;
  // Set only after the bind has succeeded, so a failed bind leaves address() empty.
  d->address = QString::fromStdString(address);
  return true;
}

bool PeopleCounter::startOnFreeAddress(int first, int last, int port) {
  // An address already in use makes start() fail and the loop moves on; octets outside 1 to 254
  // are passed over the same way. If this counter is already running, every try fails and the
  // result is false.
  for (int octet = first; octet <= last; ++octet)
    if (start(octet, port)) return true;
  return false;
}

void PeopleCounter::stop() {
  d->peer.stop();
  d->address.clear();
}

int PeopleCounter::port() const {
  return d->peer.port();
}

QString PeopleCounter::address() const {
  return d->address;
}

int PeopleCounter::present() const {
  std::lock_guard lock(d->mutex);
  return d->present;
}

int PeopleCounter::maximum() const {
  std::lock_guard lock(d->mutex);
  return d->maximum;
}

void PeopleCounter::setPresent(int present) {
  std::lock_guard lock(d->mutex);
  d->present = present;
}

void PeopleCounter::setMaximum(int maximum) {
  std::lock_guard lock(d->mutex);
  d->maximum = maximum;
}

void PeopleCounter::setDefault(const Answer& answer) {
  std::lock_guard lock(d->mutex);
  d->fallback = answer;
}

void PeopleCounter::script(const Answer& answer) {
  std::lock_guard lock(d->mutex);
  d->queued.push_back(answer);
}

QStringList PeopleCounter::requests() const {
  std::lock_guard lock(d->mutex);
  return d->log;
}

void PeopleCounter::clearRequests() {
  std::lock_guard lock(d->mutex);
  d->log.clear();
}

void PeopleCounter::echoRequests(const QString& name) {
  d->peer.echoRequests(name.toStdString());
}

}  // namespace sim
