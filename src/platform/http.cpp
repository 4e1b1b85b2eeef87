#include "platform/http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include <QStringList>

#include "platform/codepage.h"

namespace platform {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendEscaped(QByteArray& out, unsigned char byte) {
  out.append('%');
  out.append(kHex[byte >> 4]);
  out.append(kHex[byte & 0x0F]);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The reply body as it comes, up to a limit: a longer reply ends the transfer (the write
// callback takes nothing, and curl gives up) and counts as no reply.
struct ReplyBody {
  QByteArray bytes;
  qsizetype limit = 0;
  CURL* transfer = nullptr;
};

size_t collectBody(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<ReplyBody*>(target);
  const size_t n = size * count;
  if (qsizetype(n) > body->limit - body->bytes.size()) return 0;
  if (body->bytes.isEmpty()) {
    // A long file is held once, at its announced size, and not in ever larger copies as it
    // grows.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(body->transfer, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
            CURLE_OK &&
        announced > 0 && announced <= curl_off_t(body->limit))
      body->bytes.reserve(qsizetype(announced));
  }
  body->bytes.append(data, qsizetype(n));
  return n;
}

// How long a request may take: connect, then either the whole transfer (a text reply) or
// the stall rule of a file with a cap for the whole transfer.
struct TransferLimits {
  int connectMs = DefaultHttpTimeoutMs;
  int wholeMs = DefaultHttpTimeoutMs;
  int stallMs = 0;  // 0: no stall rule
};

int watchStall(void* target, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  static const auto begin = std::chrono::steady_clock::now();
  const qint64 nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - begin)
                           .count();
  return static_cast<TransferStallWatch*>(target)->flowing(nowMs, qint64(received)) ? 0 : 1;
}

// What a transfer tells beside its body: whether the request went out and the reply's status.
struct TransferInfo {
  bool sent = false;
  long status = 0;
};

// One GET with its reply read up to `limit` bytes; `info`, when given, gets what the transfer
// tells beside the body.
std::optional<QByteArray> fetch(const QString& url, TransferLimits limits, qsizetype limit,
                                TransferInfo* info = nullptr);

// A text reply's limits: the time-out for connect and transfer together.
TransferLimits textLimits(int timeoutMs) {
  if (timeoutMs <= 0) timeoutMs = DefaultHttpTimeoutMs;
  return {timeoutMs, timeoutMs, 0};
}

struct CurlUrlFree {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
struct CurlEasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlStringFree {
  void operator()(char* s) const { curl_free(s); }
};

bool isStrictIPv4Loopback(const QString& host) {
  const QStringList parts = host.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  int first = -1;
  for (const QString& part : parts) {
    if (part.isEmpty() || part.size() > 3) return false;
    for (QChar c : part)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    // A leading zero reads as octal in some URL parsers: "0127.0.0.1" is not 127.0.0.1.
    if (part.size() > 1 && part.front() == QLatin1Char('0')) return false;
    const int value = part.toInt();
    if (value > 255) return false;
    if (first < 0) first = value;
  }
  return first == 127;
}

bool isIPv6Loopback(const QString& host) {
  const QByteArray text = host.toLatin1();
  if (text.contains('%')) return false;  // no zone ids
  in6_addr addr{};
  if (inet_pton(AF_INET6, text.constData(), &addr) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&addr)) return true;
  return IN6_IS_ADDR_V4MAPPED(&addr) && addr.s6_addr[12] == 127;
}

// Splits "scheme://authority..." and returns scheme and authority; false when malformed.
bool splitAuthority(const QString& url, QString& scheme, QString& authority) {
  const qsizetype sep = url.indexOf(QLatin1String("://"));
  if (sep <= 0) return false;
  scheme = url.left(sep);
  for (QChar c : scheme)
    if (!c.isLetterOrNumber() && c != QLatin1Char('+') && c != QLatin1Char('-') &&
        c != QLatin1Char('.'))
      return false;
  const qsizetype start = sep + 3;
  qsizetype end = start;
  while (end < url.size() && url[end] != QLatin1Char('/') && url[end] != QLatin1Char('?') &&
         url[end] != QLatin1Char('#'))
    ++end;
  authority = url.mid(start, end - start);
  return true;
}

}  // namespace

bool unsendable(unsigned char byte) {
  return byte <= 0x20 || byte == 0x7F || byte >= 0x80 || byte == '#';
}

QByteArray wireUrl(const QString& url) {
  const QByteArray ansi = toAnsi(url);
  QByteArray out;
  out.reserve(ansi.size());
  bool inQuery = false;
  for (char ch : ansi) {
    const auto byte = static_cast<unsigned char>(ch);
    // A second "?" is taken for a broken request by common servers.
    if (unsendable(byte) || (inQuery && byte == '?'))
      appendEscaped(out, byte);
    else
      out.append(ch);
    inQuery = inQuery || byte == '?';
  }
  return out;
}

// The signs that stand in a query value as they are: letters, digits and the signs a
// query may hold that do not separate its values ("&", "+", "#" and "?" do, "%" begins an
// escape, the rest is not allowed in a URL at all).
bool plainInQuery(unsigned char byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
    return true;
  static constexpr char kPlainSigns[] = "-._~!$'()*,;=:@/";
  return byte != 0 && std::strchr(kPlainSigns, byte) != nullptr;
}

QString escapeQueryValue(const QString& value) {
  const QByteArray ansi = toAnsi(withAnsiLetters(value));
  QByteArray out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    const auto byte = static_cast<unsigned char>(ch);
    if (plainInQuery(byte))
      out.append(ch);
    else
      appendEscaped(out, byte);
  }
  return QString::fromLatin1(out);
}

QByteArray percentDecode(const QByteArray& text) {
  return percentDecode(text, [](unsigned char) { return true; });
}

QByteArray percentDecode(const QByteArray& text, bool (*decoded)(unsigned char byte)) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
    if (text[i] == '%' && low >= 0 && decoded(static_cast<unsigned char>(high * 16 + low))) {
      out.append(char(high * 16 + low));
      i += 2;
    } else {
      out.append(text[i]);
    }
  }
  return out;
}

bool loopbackOnly() {
  return qgetenv("QUENDAL_LOOPBACK_ONLY") == "1";
}

std::optional<QString> urlHost(const QString& url) {
  QString scheme, authority;
  if (!splitAuthority(url, scheme, authority)) return std::nullopt;
  const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
  const QString hostPort = at >= 0 ? authority.mid(at + 1) : authority;
  if (hostPort.startsWith(QLatin1Char('['))) {
    const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    return hostPort.left(close + 1);
  }
  const qsizetype colon = hostPort.indexOf(QLatin1Char(':'));
  return colon >= 0 ? hostPort.left(colon) : hostPort;
}

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    return isIPv6Loopback(host.mid(1, host.size() - 2));
  if (host.contains(QLatin1Char(':'))) return isIPv6Loopback(host);
  return isStrictIPv4Loopback(host);
}

bool isLoopbackAllowed(const QString& url) {
  QString scheme, authority;
  if (!splitAuthority(url, scheme, authority)) return false;
  if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
      scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
    return false;
  // No user information, no escapes and no blanks in the authority: what is checked here
  // must be exactly what the transfer connects to.
  for (QChar c : authority)
    if (c == QLatin1Char('@') || c == QLatin1Char('\\') || c == QLatin1Char('%') ||
        c.unicode() <= 0x20 || c.unicode() >= 0x7F)
      return false;
  const std::optional<QString> host = urlHost(url);
  if (!host || !isLoopbackHost(*host)) return false;
  const QString rest = authority.mid(host->size());
  if (rest.isEmpty()) return true;
  if (!rest.startsWith(QLatin1Char(':'))) return false;
  for (QChar c : rest.mid(1))
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

bool hostAllowed(const QString& url) {
  return !loopbackOnly() || isLoopbackAllowed(url);
}

TransferStallWatch::TransferStallWatch(qint64 windowMs, qint64 minBytesPerSecond)
    : windowMs_(std::max<qint64>(1, windowMs)),
      minBytes_(std::max<qint64>(1, minBytesPerSecond * windowMs_ / 1000)),
      sampleStepMs_(std::max<qint64>(1, windowMs_ / 16)) {}

bool TransferStallWatch::flowing(qint64 nowMs, qint64 bytes) {
  if (samples_.empty()) {
    samples_.push_back({nowMs, bytes});
    return true;
  }
  const qint64 windowStart = nowMs - windowMs_;
  while (samples_.size() >= 2 && samples_[1].atMs <= windowStart) samples_.pop_front();
  const bool stalls =
      samples_.front().atMs <= windowStart && bytes - samples_.front().bytes < minBytes_;
  if (nowMs - samples_.back().atMs >= sampleStepMs_) samples_.push_back({nowMs, bytes});
  return !stalls;
}

std::optional<QString> httpGet(const QString& url, int timeoutMs) {
  std::optional<QByteArray> body = fetch(url, textLimits(timeoutMs), MaxTextReplyBytes);
  if (!body) return std::nullopt;
  return fromAnsi(*body);
}

std::optional<QByteArray> httpGetBytes(const QString& url, int timeoutMs, int wholeMs) {
  if (timeoutMs <= 0) timeoutMs = DefaultHttpTimeoutMs;
  return fetch(url, {timeoutMs, std::max(wholeMs, 1), timeoutMs}, MaxFileReplyBytes);
}

HttpReply httpGetReply(const QString& url, int timeoutMs) {
  TransferInfo info;
  const std::optional<QByteArray> body =
      fetch(url, textLimits(timeoutMs), MaxTextReplyBytes, &info);
  HttpReply reply;
  reply.sent = info.sent;
  if (!body) return reply;  // no whole reply, whatever status line came before the failure
  reply.status = int(info.status);
  reply.body = fromAnsi(*body);
  return reply;
}

namespace {

std::optional<QByteArray> fetch(const QString& url, TransferLimits limits, qsizetype limit,
                                TransferInfo* info) {
  const bool guard = loopbackOnly();
  if (guard && !isLoopbackAllowed(url)) return std::nullopt;
  initCurlOnce();

  const QByteArray wire = wireUrl(url);
  std::unique_ptr<CURLU, CurlUrlFree> parsed(curl_url());
  if (!parsed) return std::nullopt;
  if (curl_url_set(parsed.get(), CURLUPART_URL, wire.constData(), CURLU_PATH_AS_IS) != CURLUE_OK)
    return std::nullopt;
  {
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) return std::nullopt;
    std::unique_ptr<char, CurlStringFree> scheme(raw);
    if (std::strcmp(raw, "http") != 0 && std::strcmp(raw, "https") != 0) return std::nullopt;
  }
  if (guard) {
    // The host as the transfer will see it must pass as well.
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &raw, 0) != CURLUE_OK) return std::nullopt;
    std::unique_ptr<char, CurlStringFree> host(raw);
    if (!isLoopbackHost(QString::fromLatin1(raw))) return std::nullopt;
  }

  std::unique_ptr<CURL, CurlEasyFree> easy(curl_easy_init());
  if (!easy) return std::nullopt;
  CURL* h = easy.get();
  ReplyBody body{{}, limit, h};
  TransferStallWatch stall(limits.stallMs, StallBytesPerSecond);
  curl_easy_setopt(h, CURLOPT_CURLU, parsed.get());
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // never through a proxy from the environment
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(limits.wholeMs));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectMs));
  if (limits.stallMs > 0) {
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &watchStall);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stall);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collectBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limit));
  const CURLcode done = curl_easy_perform(h);
  if (info) {
    // The request counts as sent once its bytes went out on a connection.
    long requestBytes = 0;
    if (curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestBytes) == CURLE_OK)
      info->sent = requestBytes > 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &info->status);
  }
  if (done != CURLE_OK) return std::nullopt;
  return body.bytes;
}

}  // namespace

bool replyIs(const std::optional<QString>& reply, QStringView word) {
  return reply && QStringView(*reply) == word;
}

}  // namespace platform
