#pragma once
// The client's one HTTP channel: a synchronous GET that blocks the calling thread until the
// reply body has arrived (no event loop runs meanwhile, as the system's requests expect).
//
// The reply body comes back as text, converted from ANSI, whatever the HTTP status: a server
// error arrives as the text of its error page, and the caller judges the text. "No reply"
// (std::nullopt) means the request failed outright: connection refused or closed without a
// reply, time-out, unknown host, a URL that cannot be sent.
//
// Loopback guard: while the environment variable QUENDAL_LOOPBACK_ONLY is "1", every URL whose
// host is not a literal loopback address (127.0.0.0/8, "localhost", "::1") fails as a request
// without any network traffic and without any name lookup. Tests, CI and the demo run so.

#include <QByteArray>
#include <QString>
#include <deque>
#include <optional>

namespace platform {

// Time-out of one request, in milliseconds: for a text reply connect and transfer together;
// for a file the connect and the stall limit (see httpGetBytes).
inline constexpr int DefaultHttpTimeoutMs = 5000;

// The longest reply body each GET reads; a longer one ends the request as "no reply". A
// text reply (a script's word, a version, settings, a message list) is far shorter; a
// file stored as it came (a branch's guest data at a chain's scale) may be long.
inline constexpr qsizetype MaxTextReplyBytes = qsizetype(4) << 20;
inline constexpr qsizetype MaxFileReplyBytes = qsizetype(256) << 20;

// One GET of the URL. The URL text is sent as given (callers build their queries
// themselves); only what a URL cannot carry is percent-escaped: blanks, control characters,
// "#" (it would end the address; no request of the system has a fragment), a "?" after the
// one that starts the query (servers refuse the request) and bytes 0x80–0xFF after the
// ANSI conversion. "%20" already in the text stays as it is. A time-out of 0 or less means
// DefaultHttpTimeoutMs.
std::optional<QString> httpGet(const QString& url, int timeoutMs = DefaultHttpTimeoutMs);

// A file of several megabytes takes longer than a text's time-out on a hall's line, and is
// taken as long as its bytes flow: it is cut when fewer than StallBytesPerSecond came within
// the time-out (no bytes at all, as from a server that accepts and then says nothing, or a
// drip), and when the whole transfer takes longer than a slow hall line needs for the
// longest file (FileTransferCapMs: MaxFileReplyBytes at SlowHallLineBytesPerSecond).
inline constexpr qint64 StallBytesPerSecond = 4 * 1024;
inline constexpr qint64 SlowHallLineBytesPerSecond = 128 * 1024;  // 1 Mbit/s
inline constexpr int FileTransferCapMs = int(MaxFileReplyBytes / SlowHallLineBytesPerSecond * 1000);

// The same GET with the reply body as the bytes that came (no ANSI conversion), for replies
// that are stored as they are, such as the branch guest files of several megabytes. The
// time-out is the connect and stall limit above (0 or less: DefaultHttpTimeoutMs);
// `wholeMs` caps the whole transfer.
std::optional<QByteArray> httpGetBytes(const QString& url, int timeoutMs = DefaultHttpTimeoutMs,
                                       int wholeMs = FileTransferCapMs);

// The stall rule of a file transfer: fed with the bytes received so far at a time (in
// milliseconds, never going back), it says the transfer stalls once fewer than
// `minBytesPerSecond` came in the last `windowMs` (at least one byte).
class TransferStallWatch {
 public:
  TransferStallWatch(qint64 windowMs, qint64 minBytesPerSecond);
  // False when the transfer stalls at `nowMs`.
  bool flowing(qint64 nowMs, qint64 bytes);

 private:
  struct Sample {
    qint64 atMs;
    qint64 bytes;
  };
  qint64 windowMs_;
  qint64 minBytes_;
  qint64 sampleStepMs_;
  // The bytes at a few times, the oldest the last one at or before the window's start.
  std::deque<Sample> samples_;
};

// A reply with its HTTP status beside the body, for peers whose answer is judged by the status
// and not by a confirmation word (the relay and IO modules on the LAN).
struct HttpReply {
  // The request went out on a connection. False when nothing was sent: a URL that cannot be
  // sent, a host refused in loopback-only mode, a connection that could not be made.
  bool sent = false;
  // The HTTP status of the reply; 0 when no whole reply came (cut, time-out, not sent).
  int status = 0;
  // The reply body as text, converted from ANSI; empty without a reply.
  QString body;

  // A whole reply came, whatever its status.
  bool answered() const { return status > 0; }
  // A whole reply came without an error status (below 400).
  bool succeeded() const { return answered() && status < 400; }
};

// One GET of the URL as httpGet sends it, with the same guard and time-out; the reply keeps
// its status apart from its body.
HttpReply httpGetReply(const QString& url, int timeoutMs = DefaultHttpTimeoutMs);

// Whether a reply is the confirmation word of a server script ("OK", "ok"): exactly that
// text, case and all; a line break after it, or anything else, is a failure.
bool replyIs(const std::optional<QString>& reply, QStringView word);

// The bytes that httpGet puts on the wire for a URL: ANSI, with the escapes above.
QByteArray wireUrl(const QString& url);

// Escapes a value for a query where the system's text may hold characters that would
// break the request: every byte but letters, digits and the signs - . _ ~ ! $ ' ( ) * , ; =
// : @ / goes out percent-encoded with upper-case hex digits: "?", "#", "&", "+", "%",
// blanks, control characters, the signs a URL may not hold (" < > [ ] { } | \ ^ `) and
// every ANSI byte from 0x80. A letter the ANSI code page lacks is written as its plain
// letter first (withAnsiLetters: "ł" l).
QString escapeQueryValue(const QString& value);

// The percent-decoding that matches escapeQueryValue and wireUrl: every "%" followed by
// two hex digits becomes that byte; anything else (also "+") stays as it is.
QByteArray percentDecode(const QByteArray& text);
// The same, for the escapes of the bytes `decoded` names only; every other escape stays.
QByteArray percentDecode(const QByteArray& text, bool (*decoded)(unsigned char byte));
// Whether wireUrl escapes the byte wherever it stands (a "?" only after the first one).
bool unsendable(unsigned char byte);

// True while QUENDAL_LOOPBACK_ONLY is "1".
bool loopbackOnly();

// The host part of a URL as written ("127.0.0.1", "[::1]", "example"), or nullopt when the
// text has no "scheme://authority" form.
std::optional<QString> urlHost(const QString& url);

// True for a literal loopback host: "localhost" (any case), a dotted-decimal IPv4 address
// of four parts in 127.0.0.0/8 (no leading zeros, no short or hex forms), "::1" with or
// without brackets (also written in full or as v4-mapped 127.x address).
bool isLoopbackHost(const QString& host);

// True when the URL is an http or https URL without user information whose host is a
// literal loopback host: what loopback-only mode lets through.
bool isLoopbackAllowed(const QString& url);

// Whether httpGet may contact the URL's host now: always outside loopback-only mode,
// otherwise only when isLoopbackAllowed.
bool hostAllowed(const QString& url);

}  // namespace platform
