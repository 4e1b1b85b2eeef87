/*
 * Runs the blocking GETs on a process-wide pool of at most 16 worker threads, so the calling
 * thread continues at once; further requests queue until a worker is free.
 */
#include "platform/http_async.h"

#include "platform/http.h"

namespace platform {

QThreadPool& requestWorkers() {
  // Never deleted: QThreadPool's destructor waits for its running workers, so destroying it at
  // exit could stall on a slow request.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setMaxThreadCount(16);
    p->setExpiryTimeout(30000);
    return p;
  }();
  return *pool;
}

using Reply = std::optional<QString>;

void httpGetAsync(const QString& url, int timeoutMs, QObject* context, HttpReplyHandler done) {
  runBesideConsole<Reply>([url, timeoutMs] { return httpGet(url, timeoutMs); }, context,
                          std::move(done));
}

void httpGetReplyAsync(const QString& url, int timeoutMs, QObject* context,
                       HttpStatusReplyHandler done) {
  runBesideConsole<HttpReply>([url, timeoutMs] { return httpGetReply(url, timeoutMs); }, context,
                              std::move(done));
}

}  // namespace platform
