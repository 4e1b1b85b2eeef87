#pragma once
// A GET that does not hold up the console: the request runs as httpGet does (the same
// loopback guard, time-out and reply text), on a worker thread of its own, and the reply is
// handed to a callback on the thread of a context object (the console's GUI thread) once it
// has come. The console keeps handling clicks and timers meanwhile.
//
// The callback never runs after the context object is gone. A request still running then
// ends by itself at its time-out at the latest.

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

#include "platform/http.h"

namespace platform {

// The workers of these requests, apart from Qt's global pool: a station polls up to eleven
// modules at once, and a module that holds its connection ties up one worker until its
// time-out.
QThreadPool& requestWorkers();

// Runs `work` (a blocking request, and what is made of its reply) on a request worker and
// hands its result to `done` on the context's thread, from the event loop. `done` never runs
// after the context is gone.
template <typename Result, typename Work, typename Done>
void runBesideConsole(Work work, QObject* context, Done done) {
  auto promise = std::make_shared<QPromise<Result>>();
  QFuture<Result> future = promise->future();
  // The watcher belongs to the context: when the context goes, so does the watcher, and with
  // it the hand-over of the result.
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
  requestWorkers().start([promise, work = std::move(work)] {
    promise->addResult(work());
    promise->finish();
  });
}

// Runs `work` on a request worker and returns its result once it is there, the calling
// thread's events going on meanwhile: timers, replies and painting run, while input waits in
// its queue until the work is done (nothing typed is lost, and no click starts a road inside
// the one waiting). For a road that must have an answer before it goes on, and must not hold
// the console while a slow line brings it.
template <typename Result, typename Work>
Result awaitBesideConsole(Work work) {
  // The worker owns what it works with: it may still be leaving the promise when the result
  // is taken here.
  auto promise = std::make_shared<QPromise<Result>>();
  QFuture<Result> future = promise->future();
  QEventLoop loop;
  QFutureWatcher<Result> watcher;
  QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(future);
  promise->start();
  requestWorkers().start([promise, work = std::move(work)]() mutable {
    promise->addResult(work());
    promise->finish();
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  future.waitForFinished();
  return future.result();
}

using HttpReplyHandler = std::function<void(const std::optional<QString>& reply)>;

// Starts one GET of the URL (see httpGet) and returns at once; `done` gets the reply on the
// context's thread, from the event loop.
void httpGetAsync(const QString& url, int timeoutMs, QObject* context, HttpReplyHandler done);

using HttpStatusReplyHandler = std::function<void(const HttpReply& reply)>;

// The same for httpGetReply: `done` gets the reply with its status.
void httpGetReplyAsync(const QString& url, int timeoutMs, QObject* context,
                       HttpStatusReplyHandler done);

}  // namespace platform
