#include "platform/http_async.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <memory>

#include "platform/http.h"

namespace platform {
namespace {

using Reply = std::optional<QString>;

// The workers of these requests, apart from Qt's global pool: a station polls up to eleven
// modules at once, and a module that holds its connection ties up one worker until its
// time-out.
QThreadPool& workers() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setMaxThreadCount(16);
    p->setExpiryTimeout(30000);
    return p;
  }();
  return *pool;
}

}  // namespace

void httpGetAsync(const QString& url, int timeoutMs, QObject* context, HttpReplyHandler done) {
  auto promise = std::make_shared<QPromise<Reply>>();
  QFuture<Reply> future = promise->future();
  // The watcher belongs to the context: when the context goes, so does the watcher, and with
  // it the hand-over of the reply.
  auto* watcher = new QFutureWatcher<Reply>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                   [watcher, done = std::move(done)] {
                     const Reply reply =
                         watcher->future().resultCount() > 0 ? watcher->future().result() : Reply();
                     watcher->deleteLater();
                     done(reply);
                   });
  watcher->setFuture(future);
  promise->start();
  workers().start([promise, url, timeoutMs] {
    promise->addResult(httpGet(url, timeoutMs));
    promise->finish();
  });
}

}  // namespace platform
