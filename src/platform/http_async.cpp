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

// Runs the request on a worker and hands its result to `done` on the context's thread.
template <typename Result, typename Work, typename Done>
void runBeside(Work work, QObject* context, Done done) {
  auto promise = std::make_shared<QPromise<Result>>();
  QFuture<Result> future = promise->future();
  // The watcher belongs to the context: when the context goes, so does the watcher, and with
  // it the hand-over of the reply.
  auto* watcher = new QFutureWatcher<Result>(context);
  QObject::connect(
      watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        const Result result =
            watcher->future().resultCount() > 0 ? watcher->future().result() : Result();
        watcher->deleteLater();
        done(result);
      });
  watcher->setFuture(future);
  promise->start();
  workers().start([promise, work = std::move(work)] {
    promise->addResult(work());
    promise->finish();
  });
}

}  // namespace

void httpGetAsync(const QString& url, int timeoutMs, QObject* context, HttpReplyHandler done) {
  runBeside<Reply>([url, timeoutMs] { return httpGet(url, timeoutMs); }, context, std::move(done));
}

void httpGetReplyAsync(const QString& url, int timeoutMs, QObject* context,
                       HttpStatusReplyHandler done) {
  runBeside<HttpReply>([url, timeoutMs] { return httpGetReply(url, timeoutMs); }, context,
                       std::move(done));
}

}  // namespace platform
