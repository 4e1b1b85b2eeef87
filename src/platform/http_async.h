#pragma once
// A GET that does not hold up the console: the request runs as httpGet does (the same
// loopback guard, time-out and reply text), on a worker thread of its own, and the reply is
// handed to a callback on the thread of a context object (the console's GUI thread) once it
// has come. The console keeps handling clicks and timers meanwhile.
//
// The callback never runs after the context object is gone. A request still running then
// ends by itself at its time-out at the latest.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "platform/http.h"

namespace platform {

using HttpReplyHandler = std::function<void(const std::optional<QString>& reply)>;

// Starts one GET of the URL (see httpGet) and returns at once; `done` gets the reply on the
// context's thread, from the event loop.
void httpGetAsync(const QString& url, int timeoutMs, QObject* context, HttpReplyHandler done);

using HttpStatusReplyHandler = std::function<void(const HttpReply& reply)>;

// The same for httpGetReply: `done` gets the reply with its status.
void httpGetReplyAsync(const QString& url, int timeoutMs, QObject* context,
                       HttpStatusReplyHandler done);

}  // namespace platform
