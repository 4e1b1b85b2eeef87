/*
 * Runs an HTTP server on a loopback address that answers the customer, record, log and message
 * scripts from a folder of plain files, and that can be told to fail in chosen ways. A request
 * enters through handle, which logs it, carries out held requests that are due, picks a failure
 * and otherwise passes path and raw query to dispatch. Dispatch runs one script or a file download
 * under the files lock and returns a Reply that handle copies into the response. Requests held by
 * a late failure wait in a queue until later arrivals, an explicit call or the stop carry them
 * out. Files, logs, failures, held requests and the stop flag each have their own mutex. The free
 * functions at the end fill the folder's customers and demo data directly on disk.
 */
#include "central_server.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "http_peer.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/http.h"

namespace sim {
namespace {

// Begins and ends with a slash: handle strips exactly this prefix, so recorded paths read
// "DATA/login.cgi" without a slash in front.
constexpr char kBase[] = "/quendal/";
constexpr char kTextType[] = "text/plain; charset=windows-1252";
constexpr char kHtmlType[] = "text/html; charset=windows-1252";

const QByteArray kNotFoundPage =
    "<HTML><HEAD><TITLE>404 File Not Found</TITLE></HEAD><BODY><H1>File Not Found</H1>"
    "<P>The requested file was not found on this server.</P></BODY></HTML>";
// The two error pages differ in status and in the letter case of their tags, so a client that
// looks for "<html" has to ignore case to catch both.
const QByteArray kErrorPageUpper =
    "<HTML><HEAD><TITLE>500 Internal Server Error</TITLE></HEAD><BODY>"
    "<H1>Internal Server Error</H1></BODY></HTML>";
const QByteArray kErrorPageLower =
    "<html><head><title>503 Service Unavailable</title></head><body>"
    "<h1>Service Unavailable</h1></body></html>";

struct Reply {
  int status = 200;
  QByteArray body;
  const char* type = kTextType;
};

Reply ok(const QByteArray& text) {
  return {200, text, kTextType};
}
// A script's refusal travels with status 200; only the text "ERROR " at its start tells it from a
// success.
Reply error(const char* reason) {
  return {200, QByteArray("ERROR ") + reason, kTextType};
}
Reply notFound() {
  return {404, kNotFoundPage, kHtmlType};
}

// Splits at the first n-1 separators (the last part keeps any further separators);
// empty when there are fewer separators.
std::vector<QByteArray> splitLeft(const QByteArray& text, const QByteArray& sep, int n) {
  std::vector<QByteArray> parts;
  qsizetype from = 0;
  for (int i = 0; i < n - 1; ++i) {
    const qsizetype at = text.indexOf(sep, from);
    if (at < 0) return {};
    parts.push_back(text.mid(from, at - from));
    from = at + sep.size();
  }
  // For "a;b;c;d" with n = 3 the loop takes "a" and "b" and leaves from at 4, so the last part is
  // "c;d".
  parts.push_back(text.mid(from));
  return parts;
}

// Splits at the last n-1 separators (the first part keeps any further separators).
std::vector<QByteArray> splitRight(const QByteArray& text, const QByteArray& sep, int n) {
  // Sized in advance because the parts are filled from the back. Too few separators give an empty
  // vector, which callers take as a malformed request.
  std::vector<QByteArray> parts(static_cast<size_t>(n));
  qsizetype end = text.size();
  for (int i = n - 1; i > 0; --i) {
    // The search starts one separator length before end, so a match cannot reach into the part
    // already taken. The check for a negative start is needed because lastIndexOf would count it
    // from the end of the text. "a---b---c---d" with n = 3 finds 9, then 5, and gives "a---b",
    // "c", "d".
    const qsizetype at = end - sep.size() >= 0 ? text.lastIndexOf(sep, end - sep.size()) : -1;
    if (at < 0) return {};
    parts[size_t(i)] = text.mid(at + sep.size(), end - at - sep.size());
    end = at;
  }
  parts[0] = text.left(end);
  return parts;
}

// Number of "---"-separated fields, taken from the left.
int fieldCount(const QByteArray& record) {
  int fields = 1;
  // Stepping by 3 makes the count go from the left without overlap: "1------2" has three fields,
  // the middle one empty, while "1----2" has two, the second being "-2".
  for (qsizetype at = record.indexOf("---"); at >= 0; at = record.indexOf("---", at + 3)) ++fields;
  return fields;
}

// Scripts that take several parts split the raw query first and decode the parts afterwards, so an
// escaped separator such as "%3B" inside a value does not split it.
QByteArray decoded(const QByteArray& raw) {
  return platform::percentDecode(raw);
}

// The cast matters where char is signed: without it every byte from 0x80 on, umlauts included,
// would be negative and count as a control character. Tabs count as control characters here.
bool hasLineBreakOrControl(const QByteArray& bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// The server keeps blanks of stored text as "%20", the form its downloads deliver.
QByteArray storedForm(QByteArray bytes) {
  return bytes.replace(' ', "%20");
}

// A name that may become one file or folder name below the data folder.
bool safeName(const QByteArray& name, bool allowEmpty = false) {
  // An empty name is acceptable just where the caller builds a file name around it, as
  // uploadSettings does with "x" and ".ini".
  if (name.isEmpty()) return allowEmpty;
  // The leading dot covers "." and ".." too. The length is counted in ANSI bytes.
  if (name.size() > 200 || name.startsWith('.')) return false;
  if (name.contains('/') || name.contains('\\')) return false;
  return !hasLineBreakOrControl(name);
}

QString nameText(const QByteArray& name) {
  return platform::fromAnsi(name);
}

// Lines of a text file without their line ends; a last empty piece is dropped.
QList<QByteArray> linesOf(const QByteArray& bytes) {
  // Splitting empty bytes yields one empty piece, which the next step drops, so an empty file has
  // no lines. "a\r\nb" and "a\nb\n" both give "a" and "b".
  QList<QByteArray> lines = bytes.split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  return lines;
}

// Counterpart of linesOf: each line gets CR LF, the last one too, so a file rewritten through both
// ends up with uniform line ends. No lines give empty bytes.
QByteArray joinLines(const QList<QByteArray>& lines) {
  QByteArray out;
  for (const QByteArray& line : lines) out += line + "\r\n";
  return out;
}

// The sections of a small INI file: lower-case section -> lower-case key -> value.
using IniMap = std::map<QString, std::map<QString, QByteArray>>;

IniMap parseIni(const QByteArray& bytes) {
  IniMap ini;
  QString section;
  for (QByteArray line : linesOf(bytes)) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(';')) continue;
    if (line.startsWith('[') && line.endsWith(']')) {
      section = nameText(line.mid(1, line.size() - 2).trimmed()).toLower();
      // Creates the section even if no key follows. A section that appears twice is merged into
      // one.
      ini[section];
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    // Drops lines with no "=", with nothing before it, or standing before the first section.
    if (eq <= 0 || section.isEmpty()) continue;
    // The split is at the first "=", so a value may contain more of them. For a repeated key the
    // last value wins.
    ini[section][nameText(line.left(eq).trimmed()).toLower()] = line.mid(eq + 1).trimmed();
  }
  return ini;
}

}  // namespace

// For reading only: once decoded, a separator inside a value looks like a real one, which is why
// the scripts split rawQuery instead.
QString RecordedRequest::query() const {
  return platform::fromAnsi(platform::percentDecode(rawQuery));
}

// The mutexes are not recursive. Dispatch takes filesMutex and then logMutex inside it, so code
// that holds logMutex must not go on to take filesMutex or call dispatch.
struct CentralServer::Impl {
  QString dir;
  QString host = QStringLiteral("127.0.0.1");
  HttpPeer peer;

  mutable std::mutex filesMutex;
  mutable std::mutex logMutex;
  std::vector<RecordedRequest> log;
  int inHand = 0;  // requests logged whose handling has not ended (under logMutex)
  std::mutex failMutex;
  // Failures queued per path and used up in order; AnyPath serves as a key for every request.
  std::map<QString, std::deque<Failure>> oneShot;
  std::map<QString, Failure> standing;
  std::function<Failure(const RecordedRequest&)> chooser;
  // Requests in the order dispatch ran them. Unlike log, which lists arrivals, it leaves out what
  // a failure swallowed and shows a held request at the point where it took effect.
  std::vector<RecordedRequest> carried;  // under logMutex
  std::size_t keep = 0;                  // requests kept of each list; 0: all (under logMutex)
  // Lets go of a list's older requests once it holds twice what is kept: each request is
  // moved once at most, however long the run.
  void trim(std::vector<RecordedRequest>& list) const {
    // With keep = 3 a list grows to 5 and the sixth request cuts it back to the last 3, so a
    // reader may find more than keep entries.
    if (keep > 0 && list.size() >= 2 * keep)
      list.erase(list.begin(), list.end() - std::ptrdiff_t(keep));
  }
  std::atomic<int> delayed{0};  // requests waiting out a Delay failure

  // Requests held by TimeoutLate failures: carried out before the request that arrives
  // when `remaining` has counted down to zero.
  struct LateRequest {
    QString path;
    QByteArray query;
    // Starts as the failure's lateAfter. With 0 the request is carried out before the next arrival
    // is served; with 1 the next arrival only lowers it to 0 and the one after that triggers it.
    int remaining = 0;
    // Set once carried out, for a HoldLate request whose connection waits for it.
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex lateMutex;
  std::deque<LateRequest> late;

  // Carries out the held requests that are due (all of them with `all`); a new request's
  // arrival counts one down for each still held.
  void carryOutLate(bool all, bool arrival) {
    // The due requests are moved out under lateMutex and run after it is released, so other
    // connections can add held requests while the scripts work.
    std::deque<LateRequest> due;
    {
      std::lock_guard lock(lateMutex);
      std::deque<LateRequest> kept;
      for (LateRequest& r : late) {
        if (all || r.remaining == 0)
          due.push_back(r);
        else {
          if (arrival) --r.remaining;
          kept.push_back(r);
        }
      }
      late.swap(kept);
    }
    for (const LateRequest& r : due) {
      // The reply is dropped, as nobody is left to receive it; only the effect on the files and
      // the entry in carried remain.
      dispatch(r.path, r.query);
      if (!r.done) continue;
      // The flag is set before stopMutex is briefly taken and released. A waiter then has either
      // not yet tested its condition or already sleeps; without the lock the notify could fall
      // between its test and its sleep and be lost.
      r.done->store(true);
      { std::lock_guard lock(stopMutex); }
      stopSignal.notify_all();
    }
  }

  std::mutex stopMutex;
  std::condition_variable stopSignal;
  // Guarded by stopMutex and shared by both kinds of waiting handlers; start clears it, stop sets
  // it.
  bool stopping = false;

  QString native(const QString& relative) const { return dir + QLatin1Char('/') + relative; }

  std::optional<QByteArray> read(const QString& relative) const {
    return platform::readFileBytes(native(relative));
  }
  bool write(const QString& relative, const QByteArray& bytes) const {
    return platform::writeFileAtomic(native(relative), bytes);
  }
  // Appends one line (CR LF) to a file, adding a missing line end of its last line first.
  // A true append: a long run's log is not read and written anew for every line.
  bool appendLine(const QString& relative, const QByteArray& line) const {
    const QString path = native(relative);
    // Creates the folder with the first line, which the log folder needs because addCustomer does
    // not make it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile file(path);
    // Reading is needed to look at the last byte. In append mode the write goes to the end
    // wherever the seek left the position.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) return false;
    QByteArray bytes;
    if (const qint64 size = file.size(); size > 0) {
      char last = '\n';
      if (!file.seek(size - 1) || file.read(&last, 1) != 1) return false;
      if (last != '\n') bytes += "\r\n";
    }
    bytes += line + "\r\n";
    return file.write(bytes) == bytes.size() && file.flush();
  }

  Failure takeFailure(const RecordedRequest& request) {
    const QString& path = request.path;
    std::lock_guard lock(failMutex);
    // One-shot failures come before standing ones, and in both groups the request's own path comes
    // before AnyPath. A one-shot of kind None is returned too, and so spares one request from a
    // standing failure.
    for (const QString& key : {path, QString(AnyPath)}) {
      auto it = oneShot.find(key);
      if (it != oneShot.end() && !it->second.empty()) {
        const Failure f = it->second.front();
        it->second.pop_front();
        return f;
      }
    }
    for (const QString& key : {path, QString(AnyPath)}) {
      auto it = standing.find(key);
      // A standing failure of kind None counts as not set, so the search goes on to AnyPath and
      // then to the chooser.
      if (it != standing.end() && it->second.kind != Failure::Kind::None) return it->second;
    }
    // The chooser runs with failMutex held, so it must not call failNext, setFailure or
    // clearFailures on this server: that would deadlock.
    return chooser ? chooser(request) : Failure{};
  }

  // Waits up to ms; false when the server stops meanwhile.
  bool waitUnlessStopping(int ms) {
    std::unique_lock lock(stopMutex);
    // wait_for returns the condition's value, true meaning that the server stops, hence the
    // negation. The condition also sends the thread back to sleep when carryOutLate signals for
    // someone else.
    return !stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
  }

  // The customer section for a login ID (case-blind), or nullptr.
  std::optional<std::map<QString, QByteArray>> customer(const QByteArray& loginId) const {
    if (loginId.isEmpty()) return std::nullopt;
    // Read anew for each lookup, so a customer added while the server runs is known at the next
    // request.
    const IniMap ini = parseIni(read(QStringLiteral("customers.ini")).value_or(QByteArray()));
    auto it = ini.find(nameText(loginId).toLower());
    if (it == ini.end()) return std::nullopt;
    const QByteArray folder = it->second.count(QStringLiteral("folder"))
                                  ? it->second.at(QStringLiteral("folder"))
                                  : QByteArray();
    // A section whose folder is missing or unusable as a name counts as an unknown login.
    if (!safeName(folder)) return std::nullopt;
    return it->second;
  }
  std::optional<QString> folderOf(const QByteArray& loginId) const {
    auto c = customer(loginId);
    if (!c) return std::nullopt;
    // The key is present here because customer returns nothing without a usable folder.
    return nameText(c->at(QStringLiteral("folder")));
  }
  // For the scripts that are sent the customer's folder itself instead of a login ID. The folder
  // must already exist, so a mistyped name creates nothing.
  bool folderExists(const QByteArray& folder) const {
    return safeName(folder) && QFileInfo(native("DATA/" + nameText(folder))).isDir();
  }

  // --- the scripts -------------------------------------------------------------------

  Reply login(const QByteArray& q) {
    // The last ";" separates login ID and branch. Without one the whole query is the login ID and
    // the branch stays empty.
    std::vector<QByteArray> parts = splitRight(q, ";", 2);
    if (parts.empty()) parts = {q, QByteArray()};
    const QByteArray id = decoded(parts[0]);
    const QByteArray fl = decoded(parts[1]);
    auto c = customer(id);
    if (!c) return error("unknown login ID");
    auto value = [&](const QString& key) {
      auto it = c->find(key);
      return it == c->end() ? QByteArray() : it->second;
    };
    QByteArray hall = value(QStringLiteral("hall"));
    // A key such as "hall.10001" overrides the general hall name for that branch. The branch is
    // lower-cased because parseIni stores its keys that way.
    if (!fl.isEmpty() && c->count("hall." + nameText(fl).toLower()))
      hall = value("hall." + nameText(fl).toLower());
    const QString folder = nameText(value(QStringLiteral("folder")));
    const QByteArray branches = read("DATA/" + folder + "/flics.ini").value_or(QByteArray());
    // Fixed order of lines: OK, folder, hall, customer name, then one line per branch. An unset
    // value leaves an empty line, so the later ones keep their position.
    QByteArray body = "OK\r\n" + value(QStringLiteral("folder")) + "\r\n" + hall + "\r\n" +
                      value(QStringLiteral("name")) + "\r\n";
    body += joinLines(linesOf(branches));
    return ok(body);
  }

  Reply addClient(const QByteArray& q) {
    // Split from the right, so any further ";" falls to the login ID and not to the branch or the
    // record.
    const auto parts = splitRight(q, ";", 3);
    if (parts.empty()) return error("malformed request");
    const auto folder = folderOf(decoded(parts[0]));
    if (!folder) return error("unknown login ID");
    const QByteArray branch = decoded(parts[1]);
    const QByteArray record = decoded(parts[2]);
    if (!safeName(branch)) return error("bad branch");
    for (char c : record)
      if (!(c >= '0' && c <= '9') && c != '-') return error("bad record");
    // Sixteen fields mean fifteen separators. The first field must not be empty because
    // deleteClient finds a record by it.
    if (fieldCount(record) != 16 || record.startsWith("---")) return error("bad record");
    // Appends without looking for an earlier line of the same identity; deleteClient later removes
    // all lines that carry it.
    if (!appendLine("DATA/" + *folder + "/data/" + nameText(branch) + ".ini", record))
      return error("write failed");
    return ok("OK");
  }

  Reply setStamp(const QByteArray& q) {
    const auto parts = splitRight(q, "---", 3);
    if (parts.empty()) return error("malformed request");
    const auto folder = folderOf(decoded(parts[0]));
    if (!folder) return error("unknown login ID");
    const QByteArray branch = decoded(parts[1]);
    const QByteArray stamp = decoded(parts[2]).trimmed();
    if (!safeName(branch)) return error("bad branch");
    // Tests the form alone and takes one-digit parts, as in "1.3.2024 9:5:00". It is static so
    // that the pattern is built once.
    static const QRegularExpression dateTime(
        QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d{1,2}:\\d{1,2}:\\d{1,2}$"));
    if (!dateTime.match(nameText(stamp)).hasMatch()) return error("bad date");
    // Replaces the branch's earlier stamp; the blank is stored as "%20", as in
    // "01.03.2024%2009:00:00".
    if (!write("DATA/" + *folder + "/timestamp/" + nameText(branch) + ".ini", storedForm(stamp)))
      return error("write failed");
    return ok("OK");
  }

  Reply deleteClient(const QByteArray& q) {
    const auto parts = splitRight(q, "---", 3);
    if (parts.empty()) return error("malformed request");
    const auto folder = folderOf(decoded(parts[0]));
    if (!folder) return error("unknown login ID");
    const QByteArray branch = decoded(parts[1]);
    const QByteArray idCode = decoded(parts[2]);
    if (!safeName(branch)) return error("bad branch");
    if (idCode.isEmpty()) return error("no IDCode");
    const QString file = "DATA/" + *folder + "/data/" + nameText(branch) + ".ini";
    const auto bytes = read(file);
    // Deleting what is not there succeeds, so a client may repeat a delete whose answer it missed.
    // This script answers in lower case, unlike addClient and setStamp.
    if (!bytes) return ok("ok");  // nothing stored: the record is not there
    QList<QByteArray> kept;
    bool removed = false;
    for (const QByteArray& line : linesOf(*bytes)) {
      const qsizetype sep = line.indexOf("---");
      // Compares the whole first field, so "12" does not match a line starting with "123---". A
      // line without a separator is compared as a whole.
      if ((sep < 0 ? line : line.left(sep)) == idCode)
        removed = true;
      else
        kept.append(line);
    }
    // The file is rewritten only if a line went. Removing the last record leaves an empty file,
    // not a missing one.
    if (removed && !write(file, joinLines(kept))) return error("write failed");
    return ok("ok");
  }

  Reply uploadSettings(const QByteArray& q) {
    std::vector<QByteArray> parts = splitLeft(q, ";", 3);
    // A query with just one ";" is accepted as folder and branch with no lines, which stores an
    // empty copy.
    if (parts.empty()) {
      parts = splitLeft(q, ";", 2);
      if (parts.empty()) return error("malformed request");
      parts.push_back(QByteArray());
    }
    const QByteArray folder = decoded(parts[0]);
    const QByteArray fl = decoded(parts[1]);
    // The copy keeps the lines as they were sent, escapes and all ("%20" for a blank, the
    // comma mend "%2C"): the download hands exactly that text back.
    const QByteArray& lines = parts[2];
    if (!folderExists(folder)) return error("unknown customer folder");
    // An empty branch is allowed and gives the file "x.ini".
    if (!safeName(fl, true)) return error("bad branch");
    // Checks the raw text, so an escaped line break such as "%0A" passes and stays three
    // characters in the file.
    if (hasLineBreakOrControl(lines)) return error("bad lines");
    if (!write("DATA/" + nameText(folder) + "/x" + nameText(fl) + ".ini", lines))
      return error("write failed");
    return ok("OK");
  }

  Reply writeLog(const QString& folder, const QByteArray& q) {
    const auto parts = splitLeft(q, "---", 2);
    if (parts.empty()) return error("malformed request");
    const QByteArray file = decoded(parts[0]);
    const QByteArray line = decoded(parts[1]);
    if (!folderExists(platform::toAnsi(folder))) return error("unknown customer folder");
    if (!safeName(file)) return error("bad log name");
    // The line is decoded by now, so an escaped line break shows up here and is refused: one
    // request adds one line.
    if (line.isEmpty() || hasLineBreakOrControl(line)) return error("bad line");
    if (!appendLine("DATA/" + folder + "/log/" + nameText(file), storedForm(line)))
      return error("write failed");
    return ok("OK");
  }

  // --- the message centre's scripts (readmess, delmess, addmess) ---------------------

  Reply listMessages(const QByteArray& q) {
    const auto folder = folderOf(decoded(q));
    if (!folder) return error("unknown login ID");
    QDir mess(native("DATA/" + *folder + "/mess"));
    // Files only, so the subfolder of read messages is not listed. A missing or empty folder gives
    // an empty body with status 200.
    QStringList names = mess.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    // The order is that of the text, not the date: "2024_10_2..." comes before "2024_3_1...".
    names.sort();
    QByteArray body;
    for (const QString& name : names) body += platform::toAnsi(name) + "<br>";
    return ok(body);
  }

  Reply markRead(const QByteArray& q) {
    const auto parts = splitLeft(q, ";", 2);
    if (parts.empty()) return error("malformed request");
    const QByteArray folder = decoded(parts[0]);
    const QByteArray name = decoded(parts[1]);
    if (!folderExists(folder)) return error("unknown customer folder");
    if (!safeName(name)) return error("bad message name");
    const QString from = "DATA/" + nameText(folder) + "/mess/" + nameText(name) + ".ini";
    const auto bytes = read(from);
    if (!bytes) return error("no such message");
    const QString to = "DATA/" + nameText(folder) + "/mess/read/" + nameText(name) + ".ini";
    // The original is removed only after the copy is written, so a failure in between leaves the
    // message unread instead of losing it.
    if (!write(to, *bytes) || !QFile::remove(native(from))) return error("write failed");
    return ok("OK");
  }

  Reply postMessage(const QByteArray& q) {
    // Split from the left, so the message text may contain ";" itself.
    const auto parts = splitLeft(q, ";", 3);
    if (parts.empty()) return error("malformed request");
    const auto folder = folderOf(decoded(parts[0]));
    if (!folder) return error("unknown login ID");
    const QByteArray name = decoded(parts[1]);
    if (!safeName(name)) return error("bad message name");
    // The text is stored as it arrived, escapes and all: "_" stands for a line break and
    // "%20" for a blank, and whoever reads the file decodes the other escapes.
    QByteArray text = parts[2];
    const QString file = "DATA/" + *folder + "/mess/" + nameText(name) + ".ini";
    // A second message under the same name (same minute) is added to the first.
    const auto existing = read(file);
    // "Hallo" followed by "Tag" under the same name is stored as "Hallo_Tag".
    if (existing && !existing->isEmpty()) text = *existing + "_" + text;
    if (!write(file, text)) return error("write failed");
    return ok("OK");
  }

  Reply staticFile(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    // Each part must be a usable name, so a doubled or trailing slash, which leaves an empty part,
    // ends as not found.
    for (const QString& part : parts)
      if (!safeName(platform::toAnsi(part))) return notFound();
    // The customer list in the root is not handed out, in whatever letter case it is asked for.
    if (parts.size() == 1 &&
        parts[0].compare(QLatin1String("customers.ini"), Qt::CaseInsensitive) == 0)
      return notFound();
    if (!QFileInfo(native(path)).isFile()) return notFound();
    const auto bytes = read(path);
    if (!bytes) return notFound();
    return ok(*bytes);
  }

  Reply dispatch(const QString& path, const QByteArray& q) {
    // Held for the whole script, so a read, change and write such as deleteClient's does not mix
    // with another request's. The entry in carried is made under it as well, which keeps that list
    // in the order of the file changes.
    std::lock_guard lock(filesMutex);
    {
      std::lock_guard logLock(logMutex);
      carried.push_back({path, q});
      trim(carried);
    }
    if (path == QLatin1String("DATA/login.cgi")) return login(q);
    if (path == QLatin1String("DATA/addclientF.cgi")) return addClient(q);
    if (path == QLatin1String("DATA/timestampF.cgi")) return setStamp(q);
    if (path == QLatin1String("DATA/delclientF.cgi")) return deleteClient(q);
    if (path == QLatin1String("DATA/addfilialini.cgi")) return uploadSettings(q);
    if (path == QLatin1String("DATA/readmess.cgi")) return listMessages(q);
    if (path == QLatin1String("DATA/delmess.cgi")) return markRead(q);
    if (path == QLatin1String("DATA/addmess.cgi")) return postMessage(q);
    // The log script lies in the customer's own folder, so the customer comes from the path, not
    // from the query.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() == 3 && parts[0] == QLatin1String("DATA") &&
        parts[2] == QLatin1String("writelog.cgi"))
      return writeLog(parts[1], q);
    return staticFile(path);
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest record;
    const std::string& target = req.target;
    // The query is cut from the target as sent, still escaped, because the scripts do their own
    // splitting and decoding.
    const size_t mark = target.find('?');
    if (mark != std::string::npos)
      record.rawQuery = QByteArray::fromStdString(target.substr(mark + 1));
    const QString fullPath = platform::fromAnsi(QByteArray::fromStdString(req.path));
    const bool below = fullPath.startsWith(QLatin1String(kBase));
    record.path = below ? fullPath.mid(int(strlen(kBase))) : fullPath;
    {
      std::lock_guard lock(logMutex);
      log.push_back(record);
      trim(log);
      ++inHand;
    }
    // Lowers inHand on every way out of this method, the early returns with a cut connection
    // included.
    struct Done {
      Impl* impl;
      ~Done() {
        std::lock_guard lock(impl->logMutex);
        --impl->inHand;
      }
    } done{this};
    // What a client gave up on earlier is carried out before this request is served.
    carryOutLate(false, true);

    Reply reply;
    // Chosen after the held requests ran, so a chooser sees their effect on the files.
    const Failure failure = takeFailure(record);
    switch (failure.kind) {
      case Failure::Kind::TimeoutLate:
        // Paths outside kBase have no script, so nothing is held for them and only the connection
        // is cut.
        if (below) {
          std::lock_guard lock(lateMutex);
          late.push_back({record.path, record.rawQuery, failure.lateAfter});
        }
        // The client gets no answer although its request still takes effect later.
        cutConnection(req.local_port, req.remote_port);
        return;
      case Failure::Kind::HoldLate:
        if (below) {
          auto done = std::make_shared<std::atomic<bool>>(false);
          {
            std::lock_guard lock(lateMutex);
            late.push_back({record.path, record.rawQuery, failure.lateAfter, done});
          }
          std::unique_lock lock(stopMutex);
          // Keeps the connection open until another thread has carried the request out or the
          // server stops; then it is cut without an answer.
          stopSignal.wait(lock, [&] { return stopping || done->load(); });
        }
        cutConnection(req.local_port, req.remote_port);
        return;
      case Failure::Kind::Refuse:
        cutConnection(req.local_port, req.remote_port);
        return;
      // This case and the three after it answer without calling dispatch: the files stay as they
      // are and carried gets no entry.
      case Failure::Kind::Empty:
        reply = ok(QByteArray());
        break;
      case Failure::Kind::Reply:
        reply = ok(failure.reply);
        break;
      case Failure::Kind::HtmlErrorUpper:
        reply = {500, kErrorPageUpper, kHtmlType};
        break;
      case Failure::Kind::HtmlErrorLower:
        reply = {503, kErrorPageLower, kHtmlType};
        break;
      case Failure::Kind::Delay:
        // Counted before the wait, so that delayedCount shows a request while it is still waiting.
        // No files lock is held meanwhile, and other requests go on.
        ++delayed;
        // A stop during the wait cuts the connection and the request is not carried out.
        if (!waitUnlessStopping(failure.delayMs)) {
          --delayed;
          cutConnection(req.local_port, req.remote_port);
          return;
        }
        reply = below ? dispatch(record.path, record.rawQuery) : notFound();
        --delayed;  // carried out
        break;
      case Failure::Kind::None:
        reply = below ? dispatch(record.path, record.rawQuery) : notFound();
        break;
    }
    res.status = reply.status;
    res.set_content(reply.body.toStdString(), reply.type);
  }
};

CentralServer::CentralServer(const QString& dataDir) : d(std::make_unique<Impl>()) {
  // Made absolute once, so a later change of the working directory does not move the data.
  d->dir = QDir(dataDir).absolutePath();
  QDir().mkpath(d->dir);
}

CentralServer::~CentralServer() {
  // Must come before Impl goes away, as the peer's handler works on it.
  stop();
}

bool CentralServer::start(int port, const QString& host) {
  if (d->peer.running()) return false;
  // The colon test keeps out IPv6 forms and the last test the name "localhost".
  if (!platform::isLoopbackHost(host) || host.contains(QLatin1Char(':')) ||
      host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    return false;  // an IPv4 address in 127.0.0.0/8 only
  {
    // Cleared before the peer starts, since a request may arrive at once and its wait would
    // otherwise end immediately after an earlier stop.
    std::lock_guard lock(d->stopMutex);
    d->stopping = false;
  }
  if (!d->peer.start(
          host.toStdString(), port,
          [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); }))
    return false;
  d->host = host;
  return true;
}

void CentralServer::stop() {
  if (!d->peer.running()) return;
  // Held requests take effect before the flag is set, so the files are complete after a stop. Then
  // the waiting handlers are woken, and only after that is the peer stopped.
  d->carryOutLate(true, false);
  {
    std::lock_guard lock(d->stopMutex);
    d->stopping = true;
  }
  d->stopSignal.notify_all();
  d->peer.stop();
}

bool CentralServer::isRunning() const {
  return d->peer.running();
}

int CentralServer::port() const {
  return d->peer.port();
}

QString CentralServer::baseUrl() const {
  return QStringLiteral("http://%1:%2%3")
      .arg(d->host)
      .arg(d->peer.port())
      .arg(QLatin1String(kBase));
}

QString CentralServer::dataDir() const {
  return d->dir;
}

std::vector<RecordedRequest> CentralServer::requests() const {
  std::lock_guard lock(d->logMutex);
  return d->log;
}

QStringList CentralServer::requestPaths() const {
  std::lock_guard lock(d->logMutex);
  QStringList paths;
  for (const RecordedRequest& r : d->log) paths << r.path;
  return paths;
}

void CentralServer::clearRequests() {
  std::lock_guard lock(d->logMutex);
  // Empties the arrivals only; carried keeps its entries.
  d->log.clear();
}

void CentralServer::failNext(const QString& path, Failure failure) {
  std::lock_guard lock(d->failMutex);
  d->oneShot[path].push_back(failure);
}

void CentralServer::setFailure(const QString& path, Failure failure) {
  std::lock_guard lock(d->failMutex);
  d->standing[path] = failure;
}

void CentralServer::setFailureChooser(std::function<Failure(const RecordedRequest&)> chooser) {
  std::lock_guard lock(d->failMutex);
  d->chooser = std::move(chooser);
}

// Requests already held by a late failure stay held; only failures yet to come are dropped.
void CentralServer::clearFailures() {
  std::lock_guard lock(d->failMutex);
  d->oneShot.clear();
  d->standing.clear();
  d->chooser = nullptr;
}

void CentralServer::carryOutLate() {
  d->carryOutLate(true, false);
}

int CentralServer::inHand() const {
  std::lock_guard lock(d->logMutex);
  return d->inHand;
}

int CentralServer::delayedCount() const {
  return d->delayed.load();
}

std::vector<RecordedRequest> CentralServer::carriedOut() const {
  std::lock_guard lock(d->logMutex);
  return d->carried;
}

void CentralServer::keepLastRequests(std::size_t count) {
  std::lock_guard lock(d->logMutex);
  d->keep = count;
  d->trim(d->log);
  d->trim(d->carried);
}

int CentralServer::lateCount() const {
  std::lock_guard lock(d->lateMutex);
  return int(d->late.size());
}

std::vector<RecordedRequest> CentralServer::lateRequests() const {
  std::lock_guard lock(d->lateMutex);
  std::vector<RecordedRequest> held;
  for (const Impl::LateRequest& r : d->late) held.push_back(RecordedRequest{r.path, r.query});
  return held;
}

// Shows the file as it stands, without carrying out held requests.
std::optional<QByteArray> CentralServer::peekFile(const QString& relativePath) const {
  std::lock_guard lock(d->filesMutex);
  return d->read(relativePath);
}

std::optional<QByteArray> CentralServer::readFile(const QString& relativePath) const {
  // Must come before the lock: dispatch takes filesMutex itself, and holding it here would
  // deadlock. Reading therefore also empties the queue of held requests.
  d->carryOutLate(true, false);
  std::lock_guard lock(d->filesMutex);
  return d->read(relativePath);
}

bool CentralServer::writeFile(const QString& relativePath, const QByteArray& bytes) {
  std::lock_guard lock(d->filesMutex);
  return d->write(relativePath, bytes);
}

// --- seeding -------------------------------------------------------------------------

bool addCustomer(const QString& dataDir, const Customer& customer) {
  const QByteArray id = platform::toAnsi(customer.loginId);
  const QByteArray folder = platform::toAnsi(customer.folder);
  // Brackets would break the section header and line breaks would add lines to the INI file, so
  // such a customer is refused before anything is written.
  if (id.isEmpty() || id.contains('[') || id.contains(']') || hasLineBreakOrControl(id) ||
      !safeName(folder) || hasLineBreakOrControl(platform::toAnsi(customer.hallName)) ||
      hasLineBreakOrControl(platform::toAnsi(customer.customerName)))
    return false;
  const QString iniPath = dataDir + QStringLiteral("/customers.ini");
  // Keep every other customer's section as it is.
  QList<QByteArray> kept;
  bool skipping = false;
  for (const QByteArray& line : linesOf(platform::readFileBytes(iniPath).value_or(""))) {
    const QByteArray t = line.trimmed();
    // Each header decides anew whether the lines after it are dropped. The customer's old section
    // goes, compared without regard to case, and the new one is added at the end.
    if (t.startsWith('[') && t.endsWith(']'))
      skipping = nameText(t.mid(1, t.size() - 2).trimmed()).toLower() == customer.loginId.toLower();
    if (!skipping) kept.append(line);
  }
  kept.append("[" + id + "]");
  kept.append("folder=" + folder);
  kept.append("hall=" + platform::toAnsi(customer.hallName));
  kept.append("name=" + platform::toAnsi(customer.customerName));
  QList<QByteArray> branches;
  for (const QString& line : customer.branchLines) branches.append(platform::toAnsi(line));
  const QString folderPath = dataDir + "/DATA/" + customer.folder;
  // The branch list is written last, so a run that fails halfway leaves it missing on a new
  // customer, which seedDemo takes as a reason to try again.
  return platform::writeFileAtomic(iniPath, joinLines(kept)) &&
         QDir().mkpath(folderPath + "/data") && QDir().mkpath(folderPath + "/timestamp") &&
         QDir().mkpath(folderPath + "/mess") &&
         platform::writeFileAtomic(folderPath + "/flics.ini", joinLines(branches));
}

bool seedDemo(const QString& dataDir) {
  bool good = true;
  auto seed = [&](const QString& relative, const QByteArray& bytes) {
    const QString path = dataDir + QLatin1Char('/') + relative;
    // Existing files stay, so what the demo changed survives the next start. The write stands
    // before "&& good" so that an earlier failure does not keep later files from being written.
    if (!QFileInfo::exists(path)) good = platform::writeFileAtomic(path, bytes) && good;
  };
  seed(QStringLiteral("update/filial400.ini"), "V 4.1.1");
  if (!QFileInfo::exists(dataDir + QStringLiteral("/customers.ini")) ||
      !QFileInfo::exists(dataDir + "/DATA/" + DemoFolder + "/flics.ini")) {
    Customer demo;
    demo.loginId = DemoLoginId;
    demo.folder = DemoFolder;
    demo.hallName = QStringLiteral("Spielhalle Am Markt");
    demo.customerName = QStringLiteral("Demo Spielbetriebe GmbH");
    demo.branchLines = {QStringLiteral("Am Markt---Musterstadt---10001"),
                        QStringLiteral("Bahnhofstraße---Musterstadt---10002"),
                        QStringLiteral("Hafen---Nordhausen---10003")};
    good = addCustomer(dataDir, demo) && good;
  }
  for (const QString& branch : DemoBranches) {
    seed("DATA/" + DemoFolder + "/data/" + branch + ".ini", QByteArray());
    seed("DATA/" + DemoFolder + "/timestamp/" + branch + ".ini", "01.03.2024%2009:00:00");
  }
  // A message is seeded once: one that the demo marked read lies in mess/read and stays
  // read at the next start.
  auto seedMessage = [&](const QString& name, const QByteArray& text) {
    const QString folder = "DATA/" + DemoFolder + "/mess/";
    if (!QFileInfo::exists(dataDir + QLatin1Char('/') + folder + "read/" + name + ".ini"))
      seed(folder + name + ".ini", text);
  };
  seedMessage(QStringLiteral("2024_3_1_9:5_10001_0_"),
              "Willkommen%20im%20Message%20Center._Bitte%20lesen%20und%20als%20gelesen%20"
              "markieren.");
  // The newer message: by date it is the one the message centre opens with, although its
  // name comes first as text.
  seedMessage(QStringLiteral("2024_10_2_8:15_10001_0_"),
              "Ab%20Montag%20gilt%20die%20neue%20Hausordnung._Bitte%20alle%20Mitarbeiter%20"
              "informieren%20und%20mit%20%22Nachricht%20an%20Zentrale%22%20best%E4tigen.");
  return good;
}

}  // namespace sim
