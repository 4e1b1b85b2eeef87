// Guest records, admissions and the entrance log under chaos, found by seed: a hall of two
// or three stations of a customer's two branches, each a child process of this test program
// on a data root of its own, its clock hours and minutes from the server's time (staff may
// set it back), driven through its own forms along random staff roads against one loopback
// central server, which answers each request with a fault the seed chooses (calm runs more
// seldom), refuses every change stamp for minutes in most runs, and meets starts with faults
// as well; the stations are killed at random moments, a request held at the server among
// them, and started again. The roads hurt a hall as staff do: a change made on a station
// whose list is older than what another station stored (often at once after a store whose
// stamp did not go), two stations changing one guest at the same moment, a guest moved to the
// other branch, a guest registered again on a station whose list lacks him, admissions
// everywhere. Each admission's verdict is judged against what the server held when the
// station downloaded its list; each store told stored sends its branch's stamp, and a stamp
// the server did not confirm goes again once its wait has passed. Then the faults stop,
// every station starts once more and its settling is given its windows, and what must hold
// is checked once the settling has ended: every guest the server ever took is there once,
// with fields staff gave him last; every ban and card staff were told is stored stands
// unless staff undid it since; every station's list is the server's files; every
// entrance-log line, and the line of every admission a station answered, is on the server
// once; no station crashed or reported a sanitizer's finding. A failing run prints its seed,
// the stations' branches and clocks, its faults and its roads.
//
// QUENDAL_CHAOS_SEEDS ("7", "1-200" or "3,9,12") runs those seeds in place of the fixed set
// (scripts/chaos runs ranges side by side).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include "central_server.h"
#include "chaos_station.h"
#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/record_codec.h"
#include "platform/codepage.h"

namespace {

using sim::Failure;

// The customer's two branches; a guest stands in the file of the branch his status names.
const QStringList Branches{QString::fromLatin1(chaos::Branch),
                           QString::fromLatin1(chaos::OtherBranch)};
QString branchFile(const QString& branch) {
  return QStringLiteral("DATA/kunde7/data/%1.ini").arg(branch);
}
QString stampFile(const QString& branch) {
  return QStringLiteral("DATA/kunde7/timestamp/%1.ini").arg(branch);
}
const QString LogFolder = QStringLiteral("DATA/kunde7/log/");
const QString StoredMessage = QStringLiteral("Datensatz am Server angelegt.");
// What a road tells when it leaves the guest to the settling.
const QString SettledLaterText = QStringLiteral("in Kürze abgeglichen");
const QString FoundMessage = QStringLiteral(
    "Datensatz gefunden. Bitte vergleichen Sie die Daten mit dem Personalausweis und "
    "starten dann die Prüfung ?");

const QStringList Firsts{"Anna", "Bernd", "Carla", "Dieter", "Elke", "Frank", "Gerda", "Heinz"};
const QStringList Families{"Meier", "Schulz", "Wagner", "Becker", "Hoffmann", "Richter"};
const QStringList Births{"01021980", "12111975", "23041990", "30061965", "05091988"};
const QStringList Phones{"0228123", "0221777", "030555", "089444"};
const QStringList Cards{"04A1B2C3", "0455AA10", "04C0FFEE"};

QString birthShown(const QString& digits) {
  return digits.left(2) + '.' + digits.mid(2, 2) + '.' + digits.mid(4);
}

// What staff gave a guest, as far as the runs tell it apart.
struct State {
  QString family, birth, phone, card;
  bool banned = false;
  QString branch;  // the branch his status names: the file he stands in
  friend bool operator==(const State&, const State&) = default;
  QString text() const {
    return family + ' ' + birth + " tel=" + phone + " card=" + card + (banned ? " BANNED" : "") +
           " @" + branch;
  }
};

// The block type of a status text (element 2).
bool bannedStatus(const QString& status) {
  return status.section(';', 2, 2) == QLatin1String("2");
}

// A wire line of the branch file: the guest's first name and his state.
std::pair<QString, State> decodeLine(const QString& wire) {
  const guest::GuestFields f = guest::DecodeRecordFields(wire, u"hall7").fields;
  auto plain = [&](int i) {
    const QString t = guest::DecodeRecordField(i, f[i]);
    return t == QLatin1String("xy") ? QString() : t;
  };
  return {plain(2), State{plain(1), plain(5), plain(10), plain(13), bannedStatus(f[15]),
                          f[15].section(';', 1, 1)}};
}

int countOf(const std::map<QString, int>& counts, const QString& key) {
  const auto at = counts.find(key);
  return at == counts.end() ? 0 : at->second;
}

// The longest wait of a station before it sends a stamp the server did not confirm again.
constexpr qint64 LongestStampWaitMs = 64000;

// The per-request faults and how often each is chosen (per thousand).
enum class Fault {
  None,
  Refused,
  Error500,
  Error503,
  Empty,
  Garbled,
  Cut,
  HeldLate,
  Slow,
  HeldKill,
  Kill
};
const char* faultName(Fault f) {
  switch (f) {
    case Fault::None:
      return "ok";
    case Fault::Refused:
      return "refused";
    case Fault::Error500:
      return "500";
    case Fault::Error503:
      return "503";
    case Fault::Empty:
      return "empty";
    case Fault::Garbled:
      return "garbled";
    case Fault::Cut:
      return "cut";
    case Fault::HeldLate:
      return "held";
    case Fault::Slow:
      return "slow";
    case Fault::HeldKill:
      return "held+KILL";
    case Fault::Kill:
      return "ok+KILL";
  }
  return "?";
}

// A ban or a card staff were told is stored: it stands at the end unless a road of staff
// that lifts that ban, or gives or takes that card, began after it or at the same moment.
struct Promise {
  int attempt = 0;   // the attempt staff were told of
  bool ban = false;  // a ban; otherwise the card of the attempt
  QString where;     // station and road, as the roads tell it
};

struct Guest {
  QString first;
  std::vector<State> attempts;   // every state a road of staff sent, in order
  std::map<int, QString> kinds;  // what the road of an attempt did: "ban on", "card", ...
  std::map<int, int> partners;   // an attempt sent at the same moment as another one
  std::vector<Promise> promises;
  int confirmed = -1;  // the last attempt a station told as stored
  // Attempts a station told as not stored, with nothing left on its way (no settling): they
  // undo no promise.
  std::set<int> notStored;
  int lastBanOn = -1, lastLift = -1;
  std::size_t liftMark = 0;  // requests carried out when the last lift began
  int registeredOn = -1;     // the station whose new-guest form took him first
  int registeredRoad = -1;   // and the road of it
  // (station, road) of every road that sent a form of him
  std::vector<std::pair<int, int>> touches;
};

// One entrance PC of the hall: the test program in station mode on a data root of its own.
struct Station {
  QString name;  // "A", "B", "C"
  int index = 0;
  QString branch;       // the branch it belongs to
  qint64 offsetMs = 0;  // its clock against the server's time
  QTemporaryDir root;
  QTemporaryDir temp;  // its temporary files
  std::unique_ptr<QProcess> child;
  QByteArray input;
  qint64 clockMs = 0;               // its clock as the run last moved it
  int startRoad = 0;                // the roads gone before its last start
  std::size_t startMark = 0;        // requests the server had carried out before it
  std::set<QString> bannedAtStart;  // guests whose ban stood on the server then
  std::set<QString> liftedHere;     // guests whose ban staff lifted on it since
  qint64 errorsRead = 0;            // bytes of its error output looked through
  // The branches whose change stamp it owes (all its stamp requests of a store told stored
  // went without "OK"), with the count of stamps the server confirmed for the branch then
  // and the road: a stamp of the branch confirmed since pays it.
  std::map<QString, std::pair<int, int>> owes;
  QString errorFile() const { return root.filePath(QStringLiteral("station.log")); }
};

// Something that must hold and did not.
struct Finding {
  QString text;
  QString guest;        // the guest it is about; empty: none
  bool record = false;  // about a guest's record, which a request held late may still change
};

struct Outcome {
  bool clean = true;
  bool counted = true;  // false: a case the stations cannot tell apart (named in `note`)
  QString note;
  QStringList failures;
  QStringList explained;  // failures a request still held after the last look explains
};

// An admission a station answered with its verdict.
struct Verdict {
  QString station, guest, verdict, line;
  int road = 0;  // its line in the roads
};

class Scenario {
 public:
  explicit Scenario(quint64 seed) : seed_(seed), rng_(seed), faultRng_(seed * 7919 + 17) {
    // QUENDAL_CHAOS_KEEP: the stations' and the server's folders stay for a look.
    const bool keep = !qEnvironmentVariableIsEmpty("QUENDAL_CHAOS_KEEP");
    serverDir_.setAutoRemove(!keep);
    // Two or three stations whose clocks stand hours and minutes from the server's time, no
    // two alike; in a third of the runs their minutes are alike, so that their clock texts
    // differ by whole hours only (and every start moves the hall's time on whole hours).
    // Station A belongs to the first branch, each other one to either.
    const int count = std::uniform_int_distribution<int>(2, 3)(rng_);
    const bool sameMinutes = rng_() % 3 == 0;
    const int minutes = std::uniform_int_distribution<int>(-6, 6)(rng_);
    std::vector<qint64> offsets;
    while (int(offsets.size()) < count) {
      const int h = std::uniform_int_distribution<int>(-3, 3)(rng_);
      const int m = sameMinutes ? minutes : std::uniform_int_distribution<int>(-6, 6)(rng_);
      const qint64 offset = qint64(h * 60 + m) * 60000;
      if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
        offsets.push_back(offset);
    }
    // Runs of every request's fault as often as chosen below, and calmer ones, whose roads
    // mostly end as staff meant: a stamp outage or a single fault or kill then meets them.
    calm_ = std::array{0, 600, 850}[rng_() % 3];
    // A stamp outage in two runs of three: from a road on, for minutes of the hall's time,
    // the server refuses every change stamp.
    if (rng_() % 3 != 0) {
      outageRoad_ = std::uniform_int_distribution<int>(2, 14)(rng_);
      outageMs_ = std::uniform_int_distribution<int>(1, 5)(rng_) * 60000;
    }
    for (int i = 0; i < count; ++i) {
      auto st = std::make_unique<Station>();
      st->name = QString(QChar('A' + i));
      st->index = i;
      st->branch = i == 0 ? Branches[0] : Branches[int(rng_() % 2)];
      st->offsetMs = offsets[std::size_t(i)];
      st->root.setAutoRemove(!keep);
      if (keep)
        std::cout << "station " << st->name.toStdString() << " " << st->root.path().toStdString()
                  << std::endl;
      stations_.push_back(std::move(st));
    }
    killsLeft_ = 2 + count;
    if (keep) std::cout << "server " << serverDir_.path().toStdString() << std::endl;
  }

  Outcome run() {
    Outcome out;
    if (!serverDir_.isValid()) return fail(out, "no temporary folder");
    for (const auto& st : stations_)
      if (!st->root.isValid()) return fail(out, "no temporary folder");
    sim::Customer customer{"hall7",
                           "kunde7",
                           "Halle Mitte",
                           "Spielhallen Nord GmbH",
                           {"Mitte---x---" + Branches[0], "Nord---x---" + Branches[1]}};
    if (!sim::addCustomer(serverDir_.path(), customer)) return fail(out, "no customer");
    server_ = std::make_unique<sim::CentralServer>(serverDir_.path());
    if (!server_->start()) return fail(out, "server does not listen");
    for (const QString& branch : Branches) server_->writeFile(branchFile(branch), "");
    server_->setFailureChooser([this](const sim::RecordedRequest& r) { return choose(r); });
    Station& first = *stations_.front();
    if (!startStation(first)) return fail(out, "station A did not start: " + lastError_);

    // Guests the server held before the run, stored without a document type: a search
    // calls for their document check.
    faultsOn_ = false;
    for (int n = std::uniform_int_distribution<int>(0, 2)(rng_); n > 0; --n) {
      Guest g;
      g.first = Firsts[int(guests_.size())];
      const State s{pickOf(Families), birthShown(pickOf(Births)), {}, {}, false, first.branch};
      g.attempts.push_back(s);
      const QString answer = send(
          first, "legacy " + arg(s.family) + " " + arg(g.first) + " " + arg(s.birth) + " Bonn");
      if (answer != StoredMessage) return fail(out, "guest of before not stored: " + answer);
      g.confirmed = 0;
      g.registeredOn = 0;
      g.registeredRoad = 0;
      g.touches.push_back({0, 0});
      trail("before the run, on A: " + g.first + " " + s.text());
      guests_.push_back(g);
    }
    faultsOn_ = true;
    for (std::size_t i = 1; i < stations_.size(); ++i)
      if (!startStation(*stations_[i]))
        return fail(out, "station " + stations_[i]->name + " did not start: " + lastError_);

    const int n = int(stations_.size());
    const int roads = std::uniform_int_distribution<int>(8 + 4 * n, 14 + 6 * n)(rng_);
    for (roads_ = 1; roads_ <= roads; ++roads_)
      if (!road()) return fail(out, "station stuck: " + lastError_);

    // The end: faults off, every station started once more and its settling given its
    // windows; then again, so that each one looks at what the others settled, until a
    // round carries out no record request.
    faultsOn_ = false;
    server_->clearFailures();
    killNow_ = false;
    trail("-- faults off, every station restarted and settled");
    for (const auto& st : stations_) stopStation(*st, true);
    slowAnswersDone();
    std::set<QString> unsettled;
    for (int round = 0; round < 3; ++round) {
      const std::size_t before = recordRequestsCarried();
      for (const auto& st : stations_) {
        if (round > 0) stopStation(*st, true);
        if (!startStation(*st))
          return fail(out, "station " + st->name + " did not start at the end: " + lastError_);
        const QString settled = send(*st, "settle");
        trail(st->name + ": settle -> " + settled);
        if (!settled.startsWith(QLatin1String("0 0")) && unsettled.insert(st->name).second)
          findings_.push_back({st->name + ": settling not ended: " + settled, {}, false});
        slowAnswersDone();
      }
      if (round > 0 && recordRequestsCarried() == before) break;
    }
    // The requests the server still holds after every station's last look.
    const std::vector<sim::RecordedRequest> held = server_->lateRequests();
    check();
    for (const auto& st : stations_) stopStation(*st, false);
    server_->stop();

    // A held request carried out after the last look changes a guest's record where no
    // station can see it any more: it explains what is found about that guest's record,
    // nothing else.
    const std::set<QString> heldGuests = guestsOf(held);
    for (const Finding& f : findings_) {
      if (f.record && heldGuests.count(f.guest))
        out.explained << f.text;
      else
        out.failures << f.text;
    }
    if (out.failures.isEmpty() && !out.explained.isEmpty()) {
      out.counted = false;
      out.note = QStringLiteral("a request of %1 carried out after the last look: %2")
                     .arg(QStringList(heldGuests.begin(), heldGuests.end()).join(", "),
                          out.explained.join("; "));
    }
    out.clean = out.failures.isEmpty();
    return out;
  }

  QString reproduction(const Outcome& out) const {
    QString text = QStringLiteral("seed %1 (scripts/chaos %1)\n").arg(seed_);
    QStringList clocks;
    for (const auto& st : stations_)
      clocks << QStringLiteral("%1 %2 %3%4 min")
                    .arg(st->name, st->branch, st->offsetMs < 0 ? "" : "+")
                    .arg(st->offsetMs / 60000);
    text += "  stations (branch, clock against the server's): " + clocks.join(", ") + "\n";
    text += QStringLiteral(
                "  faults: %1 in 1000 requests free of them before the others are "
                "chosen\n")
                .arg(calm_);
    if (outageRoad_ > 0)
      text += QStringLiteral("  stamps refused for %1 min from road %2 on\n")
                  .arg(outageMs_ / 60000)
                  .arg(outageRoad_);
    int admitted = 0;
    for (const Verdict& v : verdicts_) admitted += v.verdict == QLatin1String("admitted");
    text += QStringLiteral(
                "  admissions answered: %1 admitted, %2 refused, %3 of a guest banned "
                "on the server at the station's start\n")
                .arg(admitted)
                .arg(verdicts_.size() - std::size_t(admitted))
                .arg(bannedChecks_);
    for (const QString& f : out.failures) text += "  FAULT: " + f + "\n";
    for (const QString& f : out.explained) text += "  explained by a held request: " + f + "\n";
    // Shortened: the roads of the guests named in the faults, and the kills and restarts.
    QStringList named;
    for (const Guest& g : guests_)
      for (const QString& f : out.failures + out.explained)
        if (f.contains(g.first)) named << g.first;
    text += "  roads:\n";
    for (const QString& line : trail_) {
      bool keep = named.isEmpty() || line.contains("--") || line.contains("KILL") ||
                  line.contains("restart") || line.contains("wait ") || line.contains("settle") ||
                  line.contains("slow answer") || line.endsWith(" s)");
      for (const QString& n : named) keep = keep || line.contains(n);
      if (keep) text += "    " + line + "\n";
    }
    text += "  the server carried out:\n" + serverTrail_;
    return text;
  }

 private:
  Outcome& fail(Outcome& out, const QString& why) {
    findings_.push_back({why, {}, false});
    for (const auto& st : stations_) stopStation(*st, false);
    if (server_) server_->stop();
    for (const Finding& f : findings_) out.failures << f.text;
    out.clean = false;
    return out;
  }
  QString takeFaults() {
    const std::lock_guard lock(faultsMutex_);
    const QString text = faultsSeen_.join(' ');
    faultsSeen_.clear();
    return text;
  }
  // A line of the roads; with QUENDAL_CHAOS_TIMES, the run's seconds so far before it.
  void trail(const QString& line) {
    static const bool times = !qEnvironmentVariableIsEmpty("QUENDAL_CHAOS_TIMES");
    if (!runTime_.isValid()) runTime_.start();
    trail_ << QString::number(trail_.size()) + " " +
                  (times ? QStringLiteral("%1s ").arg(runTime_.elapsed() / 1000.0, 0, 'f', 1)
                         : QString()) +
                  line;
  }

  // --- faults ---------------------------------------------------------------------------

  Failure choose(const sim::RecordedRequest& request) {
    const bool stamp = request.path == QLatin1String("DATA/timestampF.cgi");
    const QString stampBranch = request.query().section("---", 1, 1);
    if (!faultsOn_) {
      if (stamp) {
        const std::lock_guard lock(faultsMutex_);
        ++stampsSent_[stampBranch];
        ++stampsConfirmed_[stampBranch];
      }
      return {};
    }
    if (stamp && hallNow_ >= outageFrom_ && hallNow_ < outageTo_) {
      // The stamp outage: refused, or an error page.
      const std::lock_guard lock(faultsMutex_);
      ++stampsSent_[stampBranch];
      faultsSeen_ << QStringLiteral("timestampF.cgi:outage");
      return faultRng_() % 2 ? Failure::refuse() : Failure::htmlErrorLower();
    }
    static const std::pair<Fault, int> weights[] = {
        {Fault::None, 470}, {Fault::Refused, 50},  {Fault::Error500, 40}, {Fault::Error503, 40},
        {Fault::Empty, 50}, {Fault::Garbled, 40},  {Fault::Cut, 70},      {Fault::HeldLate, 90},
        {Fault::Slow, 50},  {Fault::HeldKill, 70}, {Fault::Kill, 30}};
    // A calmer run takes the faults more seldom: the first pick says whether a fault comes.
    int pick = std::uniform_int_distribution<int>(0, 999)(faultRng_);
    if (pick < calm_) pick = 0;
    constexpr int CutPick = 700, HeldPick = 800;  // within the cut and the held ones below
    // Two changes of one guest at once: a third of their record requests are held at the
    // server, so that one station's look may fall between the other's requests.
    if (atOnce_ && (request.path == QLatin1String("DATA/addclientF.cgi") ||
                    request.path == QLatin1String("DATA/delclientF.cgi")))
      if (std::uniform_int_distribution<int>(0, 2)(faultRng_) == 0)
        pick = faultRng_() % 2 ? CutPick : HeldPick;
    Fault fault = Fault::None;
    for (const auto& [f, w] : weights) {
      if (pick < w) {
        fault = f;
        break;
      }
      pick -= w;
    }
    const int later = std::uniform_int_distribution<int>(0, 4)(faultRng_);
    if (starting_) {
      // During a start the faults meet the stamps and guest records it reads and sends; a
      // request is cut at once rather than held to the end of its time-out.
      const bool record = request.path.contains(QLatin1String("/timestamp/")) ||
                          request.path.contains(QLatin1String("/data/")) || stamp ||
                          request.path == QLatin1String("DATA/addclientF.cgi") ||
                          request.path == QLatin1String("DATA/delclientF.cgi");
      if (!record) fault = Fault::None;
      if (fault == Fault::HeldLate) fault = Fault::Cut;
      if (fault == Fault::HeldKill) fault = Fault::Kill;
    }
    if ((fault == Fault::HeldKill || fault == Fault::Kill) && killsLeft_ <= 0)
      fault = Fault::HeldLate;
    const std::lock_guard lock(faultsMutex_);
    if (stamp) {
      ++stampsSent_[stampBranch];
      // Answered as usual ("OK"), a kill asked for or not.
      if (fault == Fault::None || fault == Fault::Kill) ++stampsConfirmed_[stampBranch];
    }
    // A branch file the station did not get whole: its copy stays as it was.
    if (request.path.contains(QLatin1String("/data/")) && fault != Fault::None &&
        fault != Fault::Slow)
      downloadFailed_ = true;
    // A branch file read empty twice in a row is the branch as the server holds it: the
    // station cannot tell it from an emptied branch, and takes it.
    if (request.path.contains(QLatin1String("/data/")) && starting_) {
      if (fault == Fault::Empty && lastEmptyRead_ == request.path) downloadEmptied_ = true;
      lastEmptyRead_ = fault == Fault::Empty ? request.path : QString();
    }
    faultsSeen_ << (request.path.contains(QLatin1String("/timestamp/")) ? "stamp " : "") +
                       request.path.section('/', -1) + ":" + faultName(fault) +
                       (fault == Fault::HeldLate || fault == Fault::HeldKill
                            ? "(" + QString::number(later) + ")"
                            : QString());
    switch (fault) {
      case Fault::None:
        return {};
      case Fault::Refused:
        return Failure::refuse();
      case Fault::Error500:
        return Failure::htmlErrorUpper();
      case Fault::Error503:
        return Failure::htmlErrorLower();
      case Fault::Empty:
        return Failure::empty();
      case Fault::Garbled:
        return Failure::replyWith("\x13\xfe<ok>K\r\nO");
      case Fault::Cut:
        return Failure::timeoutLate(0);
      case Fault::HeldLate:
        return Failure::holdLate(later);
      case Fault::Slow:
        return Failure::delay(chaos::TimeoutMs * 3);
      case Fault::HeldKill:
        --killsLeft_;
        killNow_ = true;
        return Failure::holdLate(later);
      case Fault::Kill:
        --killsLeft_;
        killNow_ = true;
        return {};
    }
    return {};
  }

  // --- the stations ---------------------------------------------------------------------

  // The lines of both branch files on the server now: held requests left held (`peek`), or
  // carried out first.
  QStringList serverLines(bool peek = true) const {
    QStringList lines;
    for (const QString& branch : Branches)
      lines << QString::fromLatin1((peek ? server_->peekFile(branchFile(branch))
                                         : server_->readFile(branchFile(branch)))
                                       .value_or(""))
                   .split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    return lines;
  }

  // The guests whose every line in the server's branch files stands banned now.
  std::set<QString> bannedOnServer() const {
    std::map<QString, bool> banned;
    for (const QString& l : serverLines()) {
      const auto [first, state] = decodeLine(l);
      const auto at = banned.find(first);
      banned[first] = (at == banned.end() || at->second) && state.banned;
    }
    std::set<QString> names;
    for (const auto& [first, b] : banned)
      if (b) names.insert(first);
    return names;
  }

  // The guests whose last banned form the server stored before `mark` with a change stamp
  // carried out after it: what a station whose copy is older learns of at its start. (A ban
  // whose station was killed before its stamp shows in no stamp until that station starts
  // again and sends the stamp it owes; no other station can tell it from the stamp.)
  std::set<QString> publishedBefore(std::size_t mark) const {
    const auto carried = server_->carriedOut();
    // each guest's last banned store: its branch, stamped since
    std::map<QString, std::pair<QString, bool>> stamped;
    for (std::size_t i = 0; i < mark && i < carried.size(); ++i) {
      if (carried[i].path == QLatin1String("DATA/timestampF.cgi")) {
        const QString branch = carried[i].query().section("---", 1, 1);
        for (auto& [first, since] : stamped)
          if (since.first == branch) since.second = true;
      } else if (carried[i].path == QLatin1String("DATA/addclientF.cgi")) {
        const auto [first, state] = decodeLine(carried[i].query().section(';', 2));
        if (state.banned) stamped[first] = {carried[i].query().section(';', 1, 1), false};
      }
    }
    std::set<QString> names;
    for (const auto& [first, since] : stamped)
      if (since.second) names.insert(first);
    return names;
  }

  // Starts the station. With `faults` the server's faults go on during the start as during
  // the roads: a start whose login fails, or that a fault ends by a kill, is started again,
  // the fourth time without faults.
  bool startStation(Station& st, bool faults = false) {
    for (int attempt = 0;; ++attempt) {
      const bool on = faults && attempt < 3;
      const QString ready = startOnce(st, on);
      if (ready == QLatin1String("ready")) return true;
      if (!on) {
        if (!ready.isEmpty()) lastError_ = ready;
        return false;
      }
      const bool killed = killed_;
      stopStation(st, true);
      trail(st.name + (killed ? ": start KILLED [" : ": start ended (" + ready + ") [") +
            takeFaults() + "]");
    }
  }

  // One start of the station: "ready", or what it answered instead (empty: killed or no
  // answer).
  QString startOnce(Station& st, bool faults) {
    faultsOn_ = faults;
    killNow_ = false;
    killed_ = false;
    downloadFailed_ = false;
    downloadEmptied_ = false;
    {
      const std::lock_guard lock(faultsMutex_);
      lastEmptyRead_.clear();
    }
    // Every start a later moment: the hall's time moves on two hours, and the station's
    // clock stands its own minutes from it.
    if (starts_++ > 0) hallMs_ += 2 * 3600 * 1000;
    st.clockMs = hallMs_ + st.offsetMs;
    // What the server held before the start and still held once the station was ready:
    // what its download found.
    const std::set<QString> bannedBefore = bannedOnServer();
    st.startMark = server_->carriedOut().size();
    st.child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(chaos::RootVariable, st.root.path());
    env.insert(chaos::PortVariable, QString::number(server_->port()));
    env.insert(chaos::NowVariable, QString::number(st.clockMs / 1000));
    env.insert(chaos::BranchVariable, st.branch);
    // What the station puts aside in temporary files goes with the run: a station killed
    // leaves none of it behind.
    env.insert(QStringLiteral("TMPDIR"), st.temp.path());
    st.child->setProcessEnvironment(env);
    st.child->setProcessChannelMode(QProcess::SeparateChannels);
    st.child->setStandardErrorFile(st.errorFile(), QIODevice::Append);
    st.child->start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=ChaosStation.DISABLED_Station"});
    starting_ = true;
    const QString ready = reply(st, 120000, faults);
    starting_ = false;
    if (ready != QLatin1String("ready")) return ready;
    // A branch file the start did not get leaves the station's copy as it was: it knows the
    // bans it knew before that still stand. A stamp it could not read is no such excuse:
    // the file is downloaded then.
    const std::set<QString> knewBefore = std::exchange(st.bannedAtStart, {});
    const std::set<QString> bannedNow = bannedOnServer();
    const std::set<QString> published = publishedBefore(st.startMark);
    // A file taken empty from two empty replies knows no ban at all.
    if (!downloadEmptied_)
      for (const QString& first : downloadFailed_ ? knewBefore : bannedBefore)
        if (bannedNow.count(first) && published.count(first)) st.bannedAtStart.insert(first);
    if (faults) trail(st.name + ": started with faults [" + takeFaults() + "]");
    st.startRoad = roads_;
    st.liftedHere.clear();
    faultsOn_ = true;
    return ready;
  }

  // Stops the station: killed, or told to quit; a station that ends badly on its own, or
  // whose error output tells of a crash or a sanitizer's report, is a finding.
  void stopStation(Station& st, bool kill) {
    if (!st.child) return;
    if (st.child->state() != QProcess::NotRunning) {
      if (kill) {
        st.child->kill();
        st.child->waitForFinished(30000);
      } else {
        st.child->write("quit\n");
        if (!st.child->waitForFinished(30000)) {
          findings_.push_back({"station " + st.name + " did not end when told to quit", {}, false});
          st.child->kill();
          st.child->waitForFinished(30000);
        } else if (st.child->exitStatus() != QProcess::NormalExit || st.child->exitCode() != 0) {
          findings_.push_back(
              {QStringLiteral("station %1 ended badly when told to quit "
                              "(exit code %2%3)")
                   .arg(st.name)
                   .arg(st.child->exitCode())
                   .arg(st.child->exitStatus() == QProcess::CrashExit ? QStringLiteral(", crashed")
                                                                      : QString()),
               {},
               false});
        }
      }
    }
    st.child.reset();
    st.input.clear();
    readErrors(st);
  }

  // The station's error output since the last look: a crash or a sanitizer's report.
  void readErrors(Station& st) {
    QFile file(st.errorFile());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(st.errorsRead)) return;
    const QByteArray bytes = file.readAll();
    st.errorsRead += bytes.size();
    static const char* const marks[] = {"AddressSanitizer", "LeakSanitizer",
                                        "runtime error:", "Segmentation", "terminate called"};
    const QStringList lines = QString::fromUtf8(bytes).split('\n');
    int told = 0;
    for (qsizetype i = 0; i < lines.size() && told < 3; ++i)
      for (const char* mark : marks)
        if (lines[i].contains(QLatin1String(mark))) {
          findings_.push_back({"station " + st.name + " reported: " +
                                   lines.mid(i, 6).join(" / ").simplified().left(400),
                               {},
                               false});
          ++told;
          break;
        }
  }

  // The next answer line of the station ("@..."); empty when it is killed meanwhile (with
  // `killable`, when a fault asked for the kill), ends or takes too long.
  QString reply(Station& st, int ms = 120000, bool killable = true) {
    QDeadlineTimer deadline(ms);
    while (true) {
      const qsizetype end = st.input.indexOf('\n');
      if (end >= 0) {
        const QString line = QString::fromUtf8(st.input.left(end));
        st.input.remove(0, end + 1);
        if (line.startsWith('@')) return line.mid(1);
        continue;
      }
      if (killable && killNow_) {
        killNow_ = false;
        killed_ = true;
        stopStation(st, true);
        return QString();
      }
      if (st.child->state() == QProcess::NotRunning) {
        // What it wrote before its end is read first.
        const QByteArray rest = st.child->readAllStandardOutput();
        if (!rest.isEmpty()) {
          st.input += rest;
          continue;
        }
        // Not killed by the run: it ended on its own.
        lastError_ =
            QStringLiteral("station %1 ended on its own (exit code %2%3)")
                .arg(st.name)
                .arg(st.child->exitCode())
                .arg(st.child->exitStatus() == QProcess::CrashExit ? QStringLiteral(", crashed")
                                                                   : QString());
        findings_.push_back({lastError_, {}, false});
        st.child.reset();
        st.input.clear();
        readErrors(st);
        return QString();
      }
      if (deadline.hasExpired()) {
        lastError_ = "station " + st.name + ": no answer in time";
        return QString();
      }
      st.child->waitForReadyRead(20);
      st.input += st.child->readAllStandardOutput();
    }
  }

  // The windows the clock skips are longer than any slow answer: before they pass, the
  // server is through with the requests it answers slowly.
  void slowAnswersDone() {
    if (!QTest::qWaitFor([&] { return server_->delayedCount() == 0; }, 30000))
      trail("a slow answer did not end in 30 s");
  }

  // Sends the command, the station's clock moved on to the hall's time first.
  // `beside`: sent at the same moment as the command before it, whose answer is not read
  // yet (a kill one of its requests asked for stays asked for).
  bool put(Station& st, const QString& command, bool beside = false) {
    if (!st.child) return false;
    if (!beside) hallMs_ += 1000;
    const qint64 moment = hallMs_ + st.offsetMs;
    const bool skips = command.startsWith(QLatin1String("wait")) ||
                       command.startsWith(QLatin1String("settle")) ||
                       moment - st.clockMs > chaos::WindowMs / 2;
    if (skips) slowAnswersDone();
    st.clockMs = std::max(st.clockMs, moment) + 1000;
    if (command.startsWith(QLatin1String("wait "))) {
      const qint64 ms = command.section(' ', 1).toLongLong();
      hallMs_ += ms;
      st.clockMs += ms;
    }
    hallNow_ = hallMs_;
    if (!beside) {
      killed_ = false;
      killNow_ = false;  // a kill asked for by a request the last road was through with
    }
    QString clock = "T" + QString::number(moment);
    if (clockSet_) {
      // Staff set the station's clock: it stands at that moment from now on.
      clock = "J" + QString::number(*clockSet_);
      st.offsetMs = *clockSet_ - hallMs_;
      st.clockMs = *clockSet_ + 1000;
      clockSet_.reset();
    }
    st.child->write((clock + " " + command + "\n").toUtf8());
    return true;
  }

  QString send(Station& st, const QString& command) {
    if (!put(st, command)) return QString();
    const QString answer = reply(st);
    if (command == QLatin1String("settle") && !answer.isEmpty()) {
      // The windows the settling gave itself.
      const qint64 ms = answer.section(' ', 2, 2).toLongLong() * (chaos::WindowMs + 1000);
      hallMs_ += ms;
      st.clockMs += ms;
    }
    return answer;
  }
  QStringList listReply(Station& st, const QString& command) {
    QStringList lines;
    if (!put(st, command)) return lines;
    for (QString l = reply(st); l.startsWith(QLatin1String("L ")); l = reply(st)) lines << l.mid(2);
    return lines;
  }
  static QString arg(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
  }

  // --- roads ----------------------------------------------------------------------------

  int pickInt(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng_); }
  QString pickOf(const QStringList& list) { return list[pickInt(0, int(list.size()) - 1)]; }

  // One road of staff on a station the seed picks; false when the station is stuck.
  bool road() {
    roadTime_.start();
    if (waitHere_) {
      Station& st = *stations_[std::size_t(*waitHere_)];
      waitHere_.reset();
      if (!st.child && !restart(st)) return false;
      return plainRoad(st, nullptr, 99, pickInt(int(LongestStampWaitMs), 2 * chaos::WindowMs));
    }
    if (changeElsewhere_ && stations_.size() > 1) {
      const auto [first, from] = *changeElsewhere_;
      changeElsewhere_.reset();
      const int n = int(stations_.size());
      Station& st = *stations_[std::size_t((from + pickInt(1, n - 1)) % n)];
      if (!st.child && !restart(st)) return false;
      Guest& g = *std::find_if(guests_.begin(), guests_.end(),
                               [&](const Guest& x) { return x.first == first; });
      return plainRoad(st, &g, 18 + pickInt(0, 36));
    }
    if (roads_ == outageRoad_) {
      outageFrom_ = hallMs_;
      outageTo_ = hallMs_ + outageMs_;
      trail(QStringLiteral("-- the server refuses every change stamp for %1 min")
                .arg(outageMs_ / 60000));
    }
    if (banToCheck_) return banCheckedElsewhere();
    Station& st = *stations_[std::size_t(pickInt(0, int(stations_.size()) - 1))];
    if (!st.child && !restart(st)) return false;
    const int pick = pickInt(0, 99);
    Guest* g =
        guests_.empty() ? nullptr : &guests_[std::size_t(pickInt(0, int(guests_.size()) - 1))];
    // The guests another station registered since this one's start (its list lacks them),
    // and those another station sent a form of since then (its list holds an older one).
    std::vector<Guest*> lacking, older;
    for (Guest& other : guests_) {
      // Found or changed here since (a road of this station on him) puts him in its list.
      const bool listedHere =
          std::any_of(other.touches.begin(), other.touches.end(), [&st](const auto& touch) {
            return touch.first == st.index && touch.second > st.startRoad;
          });
      if (other.registeredOn != st.index && other.registeredRoad > st.startRoad && !listedHere)
        lacking.push_back(&other);
      for (const auto& [station, road] : other.touches)
        if (station != st.index && road > st.startRoad) {
          older.push_back(&other);
          break;
        }
    }
    QString line, answer;
    if (pick >= 10 && pick < 18 && !lacking.empty()) {
      // A guest another station registered, registered here too: the station must find
      // him on the server and show him as the server holds him, storing nothing.
      Guest& again = *lacking[std::size_t(pickInt(0, int(lacking.size()) - 1))];
      const std::optional<State> held = serverForm(again.first);
      // A station of the other branch registers a guest of its own: each branch keeps its
      // guests in its own file.
      if (!held || held->branch != st.branch) return plainRoad(st, g, pick);
      again.touches.push_back({st.index, roads_});
      answer = send(st, "new " + arg(held->family) + " " + arg(again.first) + " " +
                            arg(QString(held->birth).remove('.')) + " Bonn " + document());
      line = st.name + ": new again " + again.first + " (the server holds " + held->text() + ")";
      const QStringList parts = answer.split('|');
      if (!killed_ && answer.startsWith(FoundMessage) && parts.size() >= 9) {
        const State shown = stateOf(parts.mid(2));
        const std::optional<State> now = serverForm(again.first);
        if (shown != *held && (!now || shown != *now))
          findings_.push_back({again.first + " registered again on " + st.name + " is shown as " +
                                   shown.text() + ", the server held " + held->text(),
                               again.first, false});
      }
      return roadDone(st, line, answer);
    }
    // A change mostly of a guest whose form on this station is older than the one another
    // station sent; an admission often of a guest whose ban the station found at its
    // start, or of one whose form here is older.
    std::vector<Guest*> banned;
    for (Guest& other : guests_)
      if (st.bannedAtStart.count(other.first)) banned.push_back(&other);
    auto pickFrom = [&](const std::vector<Guest*>& from) {
      return from[std::size_t(pickInt(0, int(from.size()) - 1))];
    };
    if (pick >= 18 && pick < 55 && !older.empty() && pickInt(0, 9) < 6) g = pickFrom(older);
    if (pick >= 62 && pick < 80) {
      const int which = pickInt(0, 9);
      if (which < 4 && !banned.empty())
        g = pickFrom(banned);
      else if (which < 7 && !older.empty())
        g = pickFrom(older);
    }
    return plainRoad(st, g, pick);
  }

  // The guest whose ban was just stored, checked on another station started after it.
  bool banCheckedElsewhere() {
    const auto [first, index] = *banToCheck_;
    banToCheck_.reset();
    Station& st = *stations_[std::size_t(index)];
    stopStation(st, false);
    trail(st.name + ": ended by staff");
    if (!restart(st)) return false;
    Guest& g = *std::find_if(guests_.begin(), guests_.end(),
                             [&](const Guest& x) { return x.first == first; });
    const std::optional<State> now = find(st, g);
    if (!now) return notFound(st, g);
    const QString answer = send(st, "admit");
    if (!killed_ && !answer.isEmpty()) verdict(st, g, answer);
    return roadDone(st, st.name + ": admit " + g.first + (now->banned ? " (shown banned)" : ""),
                    answer);
  }

  // `waitMs`: the wait of a wait road (otherwise chosen).
  bool plainRoad(Station& st, Guest* g, int pick, int waitMs = -1) {
    QString line, answer;
    if (pick < 18 || (!g && pick < 89)) {
      if (guests_.size() >= std::size_t(Firsts.size())) return true;
      Guest fresh;
      fresh.first = Firsts[int(guests_.size())];
      State s{pickOf(Families), birthShown(pickOf(Births)), {}, {}, false, st.branch};
      fresh.attempts.push_back(s);
      fresh.registeredOn = st.index;
      fresh.registeredRoad = roads_;
      fresh.touches.push_back({st.index, roads_});
      guests_.push_back(fresh);
      Guest& n = guests_.back();
      answer = send(st, "new " + arg(s.family) + " " + arg(n.first) + " " +
                            arg(QString(s.birth).remove('.')) + " Bonn " + document());
      if (answer.startsWith(FoundMessage)) n.confirmed = 0;
      line = st.name + ": new " + n.first + " " + s.text();
    } else if (pick < 55) {
      // A change of the guest found on the console; now and then at the same moment as a
      // change of him on another station.
      if (stations_.size() > 1 && pickInt(0, 3) == 0) return changesAtOnce(st, *g);
      const std::optional<State> now = find(st, *g);
      if (!now) return notFound(st, *g);
      const Change change = planChange(st, *g, *now);
      if (pickInt(0, 9) == 0) setClockBack(st, now->branch);
      const int attempt = attemptOf(*g, change, st);
      const auto [sent, confirmed] = stampCounts();
      answer = send(st, change.command);
      toldNotStored(*g, attempt, answer, killed_);
      if (answer == StoredMessage) {
        g->confirmed = attempt;
        promise(*g, attempt, st);
        if (!killed_) stampOfStore(st, *g, change.next.branch, sent, confirmed);
      }
      // A change whose store went while its stamp did not (refused, or the station killed),
      // is often followed at once by a change of the guest on another station, whose list
      // has seen no stamp since, or by a long wait of staff at the station; so is a change
      // left to the settling: its first look may come before a request held at the server.
      if ((killed_ ||
           (answer == StoredMessage && countOf(stampCounts().second, change.next.branch) ==
                                           countOf(confirmed, change.next.branch))) &&
          pickInt(0, 3) > 0) {
        if (!killed_ && pickInt(0, 2) == 0)
          waitHere_ = st.index;
        else
          changeElsewhere_ = {g->first, st.index};
      } else if (answer.contains(SettledLaterText) && pickInt(0, 1) == 0) {
        waitHere_ = st.index;
      }
      // A ban told as stored is, now and then, checked at once on another station that
      // starts after it (a new shift).
      if (change.next.banned && answer == StoredMessage && pickInt(0, 2) == 0)
        banToCheck_ = {g->first,
                       (st.index + pickInt(1, int(stations_.size()) - 1)) % int(stations_.size())};
      line = st.name + ": change " + g->first + " " + change.what + " => " + change.next.text();
    } else if (pick < 62) {
      const QString phone = pickOf(Phones);
      const State& last = g->attempts.back();
      // The save goes out only on the form the server holds: a form killed inside its save
      // may end as that form with the new phone.
      const std::optional<State> held = serverForm(g->first);
      g->touches.push_back({st.index, roads_});
      answer = send(st, "doccheck " + arg(last.family) + " " + arg(g->first) + " " + arg(phone) +
                            " " + document());
      // The console's and the form's message | the form still open | the guest before.
      const QStringList parts = answer.split('|');
      if (parts.size() >= 4 && !parts[3].isEmpty()) {
        State next = stateOf(parts.mid(3));
        next.phone = phone;
        g->attempts.push_back(next);
        if (parts[0] == FoundMessage && parts[2] == QLatin1String("0"))
          g->confirmed = int(g->attempts.size()) - 1;
      } else if (killed_) {
        // Killed inside the save: the end it wrote down may still be settled. The form the
        // screen showed is the one the server held when the save began.
        State next = held.value_or(last);
        next.phone = phone;
        g->attempts.push_back(next);
      }
      line = st.name + ": doccheck " + g->first + " tel=" + phone;
    } else if (pick < 80) {
      const std::optional<State> now = find(st, *g);
      if (!now) return notFound(st, *g);
      answer = send(st, "admit");
      line = st.name + ": admit " + g->first + (now->banned ? " (shown banned)" : "");
      if (!killed_ && !answer.isEmpty()) verdict(st, *g, answer);
    } else if (pick < 84) {
      answer = send(st, "find " + arg(pickOf(Families)) + " " + arg(pickOf(Firsts)));
      line = st.name + ": search";
    } else if (pick < 89) {
      // Staff end the program and start it again (a new shift, an update): it downloads
      // what the server holds.
      stopStation(st, false);
      trail(st.name + ": ended by staff");
      return restart(st);
    } else {
      const int ms = waitMs >= 0 ? waitMs : pickInt(0, 2 * chaos::WindowMs);
      const auto [sent, confirmed] = stampCounts();
      answer = send(st, "wait " + QString::number(ms));
      line = st.name + ": wait " + QString::number(ms) + " ms";
      if (!killed_ && !answer.isEmpty()) stampsOwedSentAgain(st, ms, sent);
    }
    return roadDone(st, line, answer);
  }

  // A change of a guest as staff make it on the console showing him `now`.
  struct Change {
    State next;
    QString what, command;
  };
  Change planChange(Station& st, Guest& g, const State& now) {
    Change c{now, {}, {}};
    QString fields;
    const int kind = pickInt(0, 7);
    const QString status = shownStatus_;
    bool cardOff = false;
    if (kind == 0) {
      c.next.phone = pickOf(Phones);
      fields = "10=" + arg(c.next.phone);
      c.what = "phone";
    } else if (kind == 1) {
      c.next.family = pickOf(Families);
      fields = "1=" + arg(c.next.family);
      c.what = "family (key)";
    } else if (kind == 2) {
      c.next.birth = birthShown(pickOf(Births));
      fields = "5=" + arg(c.next.birth);
      c.what = "birth (key)";
    } else if (kind == 3 || kind == 4) {
      c.next.banned = !now.banned;
      const QString changed = c.next.banned ? status.section(';', 0, 1) + ";2;31.12.2027"
                                            : status.section(';', 0, 1) + ";0";
      fields = "15=" + arg(changed);
      c.what = c.next.banned ? "ban on" : "ban lifted";
      if (c.next.banned) {
        g.lastBanOn = int(g.attempts.size());
      } else {
        g.lastLift = int(g.attempts.size());
        g.liftMark = server_->carriedOut().size();
        st.liftedHere.insert(g.first);
      }
    } else if (kind == 7) {
      // The guest goes to the other branch: staff write its number into his status.
      c.next.branch = Branches[Branches.indexOf(now.branch) == 0 ? 1 : 0];
      QStringList parts = status.split(';');
      if (parts.size() > 1) parts[1] = c.next.branch;
      fields = "15=" + arg(parts.join(';'));
      c.what = "branch";
    } else if (kind == 5 || now.card.isEmpty()) {
      c.next.card = pickOf(Cards);
      fields = "13=" + arg(c.next.card);
      c.what = "card assigned";
    } else {
      c.next.card.clear();
      cardOff = true;
      c.what = "card deleted";
    }
    c.command = cardOff ? QStringLiteral("cardoff") : "change " + fields;
    return c;
  }

  // The change written down as the guest's next attempt; its number.
  int attemptOf(Guest& g, const Change& change, const Station& st) {
    g.attempts.push_back(change.next);
    g.kinds[int(g.attempts.size()) - 1] = change.what;
    g.touches.push_back({st.index, roads_});
    return int(g.attempts.size()) - 1;
  }

  // A change that staff were told failed, with nothing of it left to settle, changed nothing.
  static void toldNotStored(Guest& g, int attempt, const QString& answer, bool killed) {
    if (!killed && answer != StoredMessage && !answer.contains(SettledLaterText))
      g.notStored.insert(attempt);
  }

  // Staff told that the attempt is stored: a ban it put on, or a card it gave, stands.
  void promise(Guest& g, int attempt, const Station& st) {
    const QString& kind = g.kinds[attempt];
    if (kind != QLatin1String("ban on") && kind != QLatin1String("card assigned")) return;
    g.promises.push_back({attempt, kind == QLatin1String("ban on"),
                          QStringLiteral("%1 (road %2)").arg(st.name).arg(trail_.size())});
  }

  // Whether a road of staff that undoes the promise began after it or at the same moment: a
  // lift of the ban, or a card given or taken.
  static bool promiseUndone(const Guest& g, const Promise& p) {
    auto undoes = [&](int j) {
      const auto kind = g.kinds.find(j);
      if (kind == g.kinds.end()) return false;
      return p.ban ? kind->second == QLatin1String("ban lifted")
                   : kind->second.startsWith(QLatin1String("card"));
    };
    for (int j = p.attempt + 1; j < int(g.attempts.size()); ++j)
      if (!g.notStored.count(j) && undoes(j)) return true;
    const auto partner = g.partners.find(p.attempt);
    return partner != g.partners.end() && !g.notStored.count(partner->second) &&
           undoes(partner->second);
  }

  // The stamp requests per branch that came to the server so far, and those it confirmed.
  std::pair<std::map<QString, int>, std::map<QString, int>> stampCounts() {
    const std::lock_guard lock(faultsMutex_);
    return {stampsSent_, stampsConfirmed_};
  }

  // A store told stored sends the change stamp of its branch in the same road; when the
  // server confirmed none of them, the station owes it.
  void stampOfStore(Station& st, const Guest& g, const QString& branch,
                    std::map<QString, int> sentBefore, std::map<QString, int> confirmedBefore) {
    auto [sent, confirmed] = stampCounts();
    if (sent[branch] == sentBefore[branch]) {
      findings_.push_back({QStringLiteral("%1 was told stored on %2 (road %3), and no change stamp "
                                          "of branch %4 came to the server")
                               .arg(g.first, st.name)
                               .arg(trail_.size())
                               .arg(branch),
                           g.first, false});
    } else if (confirmed[branch] == confirmedBefore[branch] && !st.owes.count(branch)) {
      st.owes[branch] = {confirmed[branch], int(trail_.size())};
    }
  }

  // A wait past the longest wait of a stamp to send again: every stamp the station owes went
  // to the server again (confirmed or not) unless a stamp of its branch was confirmed since.
  void stampsOwedSentAgain(Station& st, qint64 ms, std::map<QString, int> sentBefore) {
    auto [sent, confirmed] = stampCounts();
    for (auto it = st.owes.begin(); it != st.owes.end();) {
      const auto& [branch, since] = *it;
      if (confirmed[branch] != since.first) {
        it = st.owes.erase(it);
        continue;
      }
      if (ms >= LongestStampWaitMs && sent[branch] == sentBefore[branch])
        findings_.push_back({QStringLiteral("%1 owed the change stamp of branch %2 since road %3, "
                                            "and a wait of %4 s did not send it again")
                                 .arg(st.name, branch)
                                 .arg(since.second)
                                 .arg(ms / 1000),
                             {},
                             false});
      ++it;
    }
  }

  // Staff set the station's clock back before its next command: to the moment of the
  // branch's change stamp the server holds (another station's clock showed it), when that
  // is behind the station's clock; otherwise hours back.
  void setClockBack(Station& st, const QString& branch) {
    const QString text = QString::fromLatin1(server_->peekFile(stampFile(branch)).value_or(""))
                             .replace(QLatin1String("%20"), QLatin1String(" "))
                             .trimmed();
    const QDateTime stamp = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    const qint64 now = std::max(st.clockMs, hallMs_ + 1000 + st.offsetMs);
    const qint64 to = stamp.isValid() && stamp.toMSecsSinceEpoch() < now
                          ? stamp.toMSecsSinceEpoch() - 1000
                          : now - qint64(pickInt(1, 3)) * 3600000 - pickInt(0, 59) * 1000;
    clockSet_ = to;
    trail(
        st.name + ": clock set back to " +
        QDateTime::fromMSecsSinceEpoch(to + 1000).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
        (stamp.isValid() && to + 1000 == stamp.toMSecsSinceEpoch()
             ? QStringLiteral(" (the stamp of branch %1 on the server)").arg(branch)
             : QString()));
  }

  // Two stations change one guest at the same moment: each found him, then both commands go
  // before either answer is read.
  bool changesAtOnce(Station& st, Guest& g) {
    const int n = int(stations_.size());
    Station& other = *stations_[std::size_t((st.index + pickInt(1, n - 1)) % n)];
    if (!other.child && !restart(other)) return false;
    const std::optional<State> here = find(st, g);
    if (!here) return notFound(st, g);
    const Change mine = planChange(st, g, *here);
    const std::optional<State> there = find(other, g);
    if (!there) return notFound(other, g);
    const Change theirs = planChange(other, g, *there);
    const int a = attemptOf(g, mine, st), b = attemptOf(g, theirs, other);
    g.partners[a] = b;
    g.partners[b] = a;
    atOnce_ = true;
    put(st, mine.command);
    put(other, theirs.command, true);
    const QString first = reply(st);
    const bool firstKilled = killed_;
    killed_ = false;
    const QString second = other.child ? reply(other) : QString();
    const bool secondKilled = killed_ || !other.child;
    atOnce_ = false;
    // A station whose change was left to the settling often waits next: its first look may
    // fall between the other station's requests still held.
    for (const auto& [answer, station] : {std::pair{first, &st}, std::pair{second, &other}})
      if (answer.contains(SettledLaterText) && pickInt(0, 1) == 0) waitHere_ = station->index;
    toldNotStored(g, a, first, firstKilled);
    toldNotStored(g, b, second, secondKilled);
    for (const auto& [attempt, answer, station] :
         {std::tuple{a, first, &st}, std::tuple{b, second, &other}})
      if (answer == StoredMessage) {
        g.confirmed = std::max(g.confirmed, attempt);
        promise(g, attempt, *station);
      }
    const qint64 ms = roadTime_.elapsed();
    trail(QStringLiteral(
              "%1+%2 at once: %3 change %4 %5 => %6 -> %7; %2 change %8 => %9 -> %10 [%11]%12")
              .arg(st.name, other.name, st.name, g.first, mine.what, mine.next.text(),
                   firstKilled ? QStringLiteral("KILLED") : first, theirs.what, theirs.next.text(),
                   secondKilled ? QStringLiteral("KILLED") : second, takeFaults(),
                   ms > 5000 ? QStringLiteral(" (%1 s)").arg(ms / 1000) : QString()));
    killed_ = false;
    if ((!firstKilled && first.isEmpty()) || (!secondKilled && second.isEmpty())) return false;
    for (Station* s : {&st, &other}) {
      if (s->child && s->child->state() == QProcess::NotRunning) return false;
      if (!s->child && !restart(*s)) return false;
    }
    return true;
  }

  bool roadDone(Station& st, const QString& line, const QString& answer) {
    // A road that took long tells how long: the machine's load shows in it.
    const qint64 ms = roadTime_.elapsed();
    trail(line + " -> " + (killed_ ? QStringLiteral("KILLED") : answer) + " [" + takeFaults() +
          "]" + (ms > 5000 ? QStringLiteral(" (%1 s)").arg(ms / 1000) : QString()));
    if (!killed_ && !st.child) return false;
    if (!killed_ && answer.isEmpty()) return false;
    // A kill between roads now and then.
    if (st.child && killsLeft_ > 0 && pickInt(0, 99) < 6) {
      --killsLeft_;
      stopStation(st, true);
      trail(st.name + ": KILL between roads");
    }
    return st.child || restart(st);
  }

  // The verdict of an admission against what the server held: a guest whose ban stood on
  // the server when the station started (its download) is refused there, unless the
  // server carried out a lift of his since, or staff lifted it on that station.
  void verdict(const Station& st, const Guest& g, const QString& answer) {
    const QStringList parts = answer.split('|');
    const QString shown = parts.value(0);
    if (shown != QLatin1String("admitted") && shown != QLatin1String("refused")) return;
    const QStringList lines = parts.value(1).split(' ', Qt::SkipEmptyParts);
    if (lines.size() != 1)
      findings_.push_back({QStringLiteral("%1 %2 on %3 (road %4) with %5 entrance-log lines of "
                                          "the station's own")
                               .arg(g.first, shown, st.name)
                               .arg(trail_.size())
                               .arg(lines.size()),
                           g.first, false});
    else
      verdicts_.push_back({st.name, g.first, shown, lines.front(), int(trail_.size())});
    if (st.bannedAtStart.count(g.first)) ++bannedChecks_;
    if (shown != QLatin1String("admitted") || !st.bannedAtStart.count(g.first) ||
        st.liftedHere.count(g.first))
      return;
    const auto carried = server_->carriedOut();
    for (std::size_t i = st.startMark; i < carried.size(); ++i) {
      if (carried[i].path != QLatin1String("DATA/addclientF.cgi")) continue;
      const auto [first, state] = decodeLine(carried[i].query().section(';', 2));
      if (first == g.first && !state.banned) return;
    }
    findings_.push_back({QStringLiteral("%1 admitted on %2 (road %3), though the ban stood on the "
                                        "server at the station's start and no lift was carried "
                                        "out since")
                             .arg(g.first, st.name)
                             .arg(trail_.size()),
                         g.first, false});
  }

  // The guest's form in the server's branch file now (held requests left held).
  std::optional<State> serverForm(const QString& first) const {
    for (const QString& l : serverLines()) {
      const auto [name, state] = decodeLine(l);
      if (name == first) return state;
    }
    return std::nullopt;
  }

  // The document staff choose: an identity card, or a driving licence, which calls for the
  // document check at the next search.
  QString document() { return pickInt(0, 2) == 0 ? QStringLiteral("3") : QStringLiteral("1"); }

  bool notFound(Station& st, const Guest& g) {
    trail(st.name + ": find " + g.first +
          (killed_ ? QStringLiteral(" -> KILLED [") + takeFaults() + "]"
                   : QStringLiteral(" -> none")));
    return st.child || restart(st);
  }

  // A start during the roads: in half of them the server's faults go on meanwhile.
  bool restart(Station& st) {
    const bool faults = pickInt(0, 1) == 0;
    trail(st.name + ": restart" + (faults ? QStringLiteral(" (faults on)") : QString()));
    return startStation(st, faults);
  }

  State stateOf(const QStringList& shown) {
    // family | first | birth | phone | document | card | status
    shownStatus_ = shown.value(6);
    State s{shown.value(0),
            shown.value(2),
            shown.value(3),
            shown.value(5),
            bannedStatus(shown.value(6)),
            shown.value(6).section(';', 1, 1)};
    for (QString* f : {&s.phone, &s.card})
      if (*f == QLatin1String("xy")) f->clear();
    return s;
  }

  // The guest searched on the station under each family name he had, newest first; his
  // state as shown.
  std::optional<State> find(Station& st, Guest& g) {
    QStringList names;
    for (auto it = g.attempts.rbegin(); it != g.attempts.rend(); ++it)
      if (!names.contains(it->family)) names << it->family;
    for (const QString& family : names) {
      const QString answer = send(st, "find " + arg(family) + " " + arg(g.first));
      if (killed_ || !st.child) return std::nullopt;
      if (answer.startsWith(QLatin1String("found|"))) return stateOf(answer.mid(6).split('|'));
    }
    return std::nullopt;
  }

  // --- what must hold -------------------------------------------------------------------

  std::size_t recordRequestsCarried() const {
    std::size_t n = 0;
    for (const sim::RecordedRequest& r : server_->carriedOut())
      if (r.path == QLatin1String("DATA/addclientF.cgi") ||
          r.path == QLatin1String("DATA/delclientF.cgi"))
        ++n;
    return n;
  }

  // The guest of a record key, from the stores the server saw.
  QString guestOfKey(const QString& key) const {
    for (const sim::RecordedRequest& r : server_->requests()) {
      if (r.path != QLatin1String("DATA/addclientF.cgi")) continue;
      const QString wire = r.query().section(';', 2);
      if (wire.section("---", 0, 0) == key) return decodeLine(wire).first;
    }
    return QString();
  }

  // The guests the record requests among them are about.
  std::set<QString> guestsOf(const std::vector<sim::RecordedRequest>& requests) const {
    std::set<QString> names;
    for (const sim::RecordedRequest& r : requests) {
      if (r.path == QLatin1String("DATA/addclientF.cgi"))
        names.insert(decodeLine(r.query().section(';', 2)).first);
      else if (r.path == QLatin1String("DATA/delclientF.cgi"))
        names.insert(guestOfKey(r.query().section("---", 2)));
    }
    names.erase(QString());
    return names;
  }

  // The guest a plain list line names (its first name among the fields).
  static QString guestOfLine(const QString& line) {
    const QStringList fields = line.split(QStringLiteral("---"));
    for (const QString& first : Firsts)
      if (fields.value(2) == first || fields.contains(first)) return first;
    return QString();
  }

  void check() {
    const QStringList lines = serverLines(false);
    std::map<QString, std::vector<State>> onServer;
    for (const QString& l : lines) {
      auto [first, state] = decodeLine(l);
      onServer[first].push_back(state);
    }
    // The guests the server ever took, and the banned forms it held.
    std::set<QString> taken;
    std::map<QString, std::size_t> lastBanned;  // position of the last banned form carried out
    const auto carried = server_->carriedOut();
    for (std::size_t i = 0; i < carried.size(); ++i) {
      if (carried[i].path == QLatin1String("DATA/delclientF.cgi"))
        serverTrail_ += "    delete " + carried[i].query().section("---", 2).left(24) + " @" +
                        carried[i].query().section("---", 1, 1) + "\n";
      if (carried[i].path != QLatin1String("DATA/addclientF.cgi")) continue;
      const QString wire = carried[i].query().section(';', 2);
      auto [first, state] = decodeLine(wire);
      serverTrail_ += "    store " + wire.section("---", 0, 0).left(24) + " " + first + " " +
                      state.text() + "\n";
      taken.insert(first);
      if (state.banned) lastBanned[first] = i + 1;
    }
    for (const auto& [first, states] : onServer)
      if (states.size() > 1) {
        QStringList forms;
        for (const State& s : states) forms << s.text();
        findings_.push_back({QStringLiteral("%1 stored %2 times: %3")
                                 .arg(first)
                                 .arg(states.size())
                                 .arg(forms.join(" / ")),
                             first, true});
      }
    for (const Guest& g : guests_) {
      const auto at = onServer.find(g.first);
      if (at == onServer.end()) {
        if (taken.count(g.first))
          findings_.push_back({g.first + " lost (the server had taken him), last wanted " +
                                   g.attempts.back().text(),
                               g.first, true});
        continue;
      }
      const State& end = at->second.front();
      // A form told stored that was sent at the same moment as another one is no later than
      // it: either may end him.
      int from = std::max(g.confirmed, 0);
      if (const auto partner = g.partners.find(g.confirmed); partner != g.partners.end())
        from = std::min(from, partner->second);
      // Every ban and card staff were told is stored stands, unless staff undid it since.
      std::vector<const Promise*> standing;
      for (const Promise& p : g.promises) {
        if (promiseUndone(g, p)) continue;
        standing.push_back(&p);
        const State& told = g.attempts[std::size_t(p.attempt)];
        if (p.ban ? !end.banned : end.card != told.card)
          findings_.push_back(
              {QStringLiteral("%1's %2 staff were told is stored on %3 is gone: he ends as %4")
                   .arg(g.first, p.ban ? QStringLiteral("ban") : "card " + told.card, p.where,
                        end.text()),
               g.first, true});
      }
      // The end is a form staff gave him last: from the last one told stored on, or one
      // whose ban or card stands; a ban or card that stands may have been kept in it.
      auto alike = [&](State s) {
        for (const Promise* p : standing) {
          if (p->ban)
            s.banned = end.banned;
          else
            s.card = end.card;
        }
        return s == end;
      };
      // Two forms staff gave him since, neither known stored, may meet in the settling: the
      // one that stays keeps the ban and the card the other carries.
      // So may an earlier form left to the settling (or told stored), whose ban or card no
      // road of staff lifted since: a later form made on a list that lacked them keeps them.
      auto kept = [&](State s, std::size_t j) {
        const State& other = g.attempts[j];
        const bool early = int(j) < from;
        if (early && g.notStored.count(int(j))) return false;
        if (other.banned && !(early && promiseUndone(g, {int(j), true, {}}))) s.banned = true;
        if (!other.card.isEmpty() && !(early && promiseUndone(g, {int(j), false, {}})))
          s.card = other.card;
        return alike(s);
      };
      bool wanted = false;
      for (std::size_t i = std::size_t(from); i < g.attempts.size(); ++i) {
        wanted = wanted || alike(g.attempts[i]);
        for (std::size_t j = 0; j < g.attempts.size(); ++j)
          wanted = wanted || kept(g.attempts[i], j);
      }
      for (const Promise* p : standing)
        wanted = wanted || alike(g.attempts[std::size_t(p->attempt)]);
      if (!wanted)
        findings_.push_back({g.first + " ends as " + end.text() + ", not as staff last gave him: " +
                                 g.attempts[std::size_t(from)].text(),
                             g.first, true});
      const auto banned = lastBanned.find(g.first);
      if (g.lastBanOn > g.lastLift && banned != lastBanned.end() && banned->second > g.liftMark &&
          !end.banned)
        findings_.push_back({g.first + " lost his ban: " + end.text(), g.first, true});
    }
    // Every station's list is the server's file.
    QStringList fromServer;
    for (const QString& l : lines)
      fromServer << guest::RestoreGermanLetters(guest::DecodeRecordLine(l, u"hall7"));
    fromServer.sort();
    for (const auto& st : stations_) {
      QStringList listed = listReply(*st, "lists");
      listed.sort();
      if (listed == fromServer) continue;
      // Told per guest whose lines differ.
      std::map<QString, std::pair<QStringList, QStringList>> apart;
      QStringList onlyServer = fromServer;
      for (const QString& l : listed)
        if (!onlyServer.removeOne(l)) apart[guestOfLine(l)].first << l;
      for (const QString& l : onlyServer) apart[guestOfLine(l)].second << l;
      for (const auto& [first, sides] : apart)
        findings_.push_back({QStringLiteral("%1's list differs from the server's file for %2: "
                                            "only on the station: %3; only on the server: %4")
                                 .arg(st->name, first.isEmpty() ? "a line of no guest" : first,
                                      sides.first.join(" | "), sides.second.join(" | ")),
                             first, true});
    }
    // Every entrance-log line of the stations' own logs, and every one of an admission a
    // station answered, on the server once.
    std::map<QString, int> local, remote, answered;
    std::map<QString, QString> who;  // a line's admission, as the roads tell it
    for (const auto& st : stations_)
      for (const QString& l : listReply(*st, "locallog")) ++local[l];
    QDir logs(serverDir_.path() + "/" + LogFolder);
    for (const QString& name : logs.entryList({"*.ini"}, QDir::Files))
      for (const QString& l : QString::fromLatin1(server_->readFile(LogFolder + name).value_or(""))
                                  .split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts))
        ++remote[l];
    for (const Verdict& v : verdicts_) {
      ++answered[v.line];
      who[v.line] =
          QStringLiteral("%1 %2 on %3 (road %4)").arg(v.guest, v.verdict, v.station).arg(v.road);
    }
    std::set<QString> all;
    for (const auto* counts : {&local, &remote, &answered})
      for (const auto& [l, n] : *counts) all.insert(l);
    int told = 0;
    for (const QString& l : all) {
      const int onStations = local.count(l) ? local.at(l) : 0;
      const int onServer = remote.count(l) ? remote.at(l) : 0;
      const int asAnswered = answered.count(l) ? answered.at(l) : 0;
      if (onServer == std::max(onStations, asAnswered)) continue;
      if (++told > 10) continue;
      QString key = l.section('_', 0, 0);
      const QString first = who.count(l) ? who.at(l) : guestOfKey(key);
      findings_.push_back({QStringLiteral("entrance log line %1 (%2): in the stations' own logs "
                                          "%3 times, answered %4 times, on the server %5 times")
                               .arg(l, first.isEmpty() ? "no guest known" : first)
                               .arg(onStations)
                               .arg(asAnswered)
                               .arg(onServer),
                           {},
                           false});
    }
    if (told > 10)
      findings_.push_back(
          {QStringLiteral("entrance log: %1 more lines differ").arg(told - 10), {}, false});
  }

  quint64 seed_;
  std::mt19937_64 rng_;
  std::mt19937_64 faultRng_;
  QTemporaryDir serverDir_;
  std::unique_ptr<sim::CentralServer> server_;
  std::vector<std::unique_ptr<Station>> stations_;
  std::atomic<bool> faultsOn_{false}, killNow_{false};
  std::atomic<bool> downloadFailed_{false};   // a branch file got a fault during this start
  std::atomic<bool> downloadEmptied_{false};  // a branch file read empty twice in a row
  QString lastEmptyRead_;  // the branch file whose last read this start was an empty reply
  std::atomic<bool> starting_{false};  // a station is starting
  std::atomic<bool> atOnce_{false};    // two stations change one guest at once
  // The stamp outage: the road it begins at and its length; once begun, its stretch of the
  // hall's time, which the server's threads read.
  int calm_ = 0;  // per thousand requests: no fault
  int outageRoad_ = 0;
  qint64 outageMs_ = 0;
  std::atomic<qint64> outageFrom_{0}, outageTo_{0}, hallNow_{0};
  // Per branch: the stamp requests that came to the server, and those it answered "OK".
  std::map<QString, int> stampsSent_, stampsConfirmed_;
  // The moment a station's clock is set to at its next command (staff set it back).
  std::optional<qint64> clockSet_;
  std::atomic<int> killsLeft_{3};
  bool killed_ = false;
  int starts_ = 0;
  int roads_ = 0;
  std::optional<std::pair<QString, int>> banToCheck_;  // a guest, the station to check him on
  // a guest, and the station whose change of him went without its stamp
  std::optional<std::pair<QString, int>> changeElsewhere_;
  std::optional<int> waitHere_;  // the station whose staff wait long next
  int bannedChecks_ = 0;  // admissions of a guest banned on the server at the station's start
  QElapsedTimer roadTime_, runTime_;
  // The server's time: every command a second, a wait or a settling its windows, every
  // start two hours.
  qint64 hallMs_ = QDateTime(QDate(2026, 1, 15), QTime(8, 0, 0)).toMSecsSinceEpoch();
  std::vector<Guest> guests_;
  std::vector<Verdict> verdicts_;
  std::vector<Finding> findings_;
  QString shownStatus_;
  QStringList trail_;
  // The faults of the requests since the last road was written down (the stations' own
  // requests between roads among them), from the server's threads.
  std::mutex faultsMutex_;
  QStringList faultsSeen_;
  QString lastError_;
  QString serverTrail_;  // the record requests the server carried out, for the reproduction
};

// The seeds CI runs, first to last until the time budget is spent, chosen by the roads they
// take and the faults they find when the store and stamp roads lose a guard: 24 and 45 (stores
// told stored, each with its stamp in the same road), 50 and 24 (a refused stamp goes again
// once its wait has passed), 36 and 6 (a new guest another station registered is asked of the
// server before the store), 13 and 170 (a store held at the server is settled only after its
// windows), all of them with starts with faults, stamp outages, guests moved between the
// branches and changes at once.
#ifdef QUENDAL_SANITIZED_BUILD
// The sanitized station, several times slower, runs fewer of them within the same budget.
const std::vector<quint64> CiSeeds = {24, 36, 13};
#else
const std::vector<quint64> CiSeeds = {24, 45, 50, 36, 6, 13, 170};
#endif

std::vector<quint64> seedsOf(const QString& text) {
  std::vector<quint64> seeds;
  for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
    if (part.contains('-')) {
      for (quint64 s = part.section('-', 0, 0).toULongLong();
           s <= part.section('-', 1).toULongLong(); ++s)
        seeds.push_back(s);
    } else {
      seeds.push_back(part.toULongLong());
    }
  }
  return seeds;
}

TEST(ChaosStation, DISABLED_Station) {
  if (qgetenv(chaos::RootVariable).isEmpty()) GTEST_SKIP();
  chaos::runStation();
}

TEST(Chaos, SeededRoadsFaultsAndKillsEndWithNothingLostOrDoubled) {
  const QString chosen = qEnvironmentVariable("QUENDAL_CHAOS_SEEDS");
  const std::vector<quint64> seeds = chosen.isEmpty() ? CiSeeds : seedsOf(chosen);
  // The fixed set is bounded in time on a loaded machine: what is left is said, not run.
  const qint64 budgetMs = chosen.isEmpty() ? 90000 : -1;
  QElapsedTimer time;
  time.start();
  int clean = 0, uncounted = 0, ran = 0;
  for (quint64 seed : seeds) {
    if (budgetMs > 0 && time.elapsed() > budgetMs) {
      std::cout << "chaos: time budget spent after " << ran << " of " << seeds.size() << " seeds"
                << std::endl;
      break;
    }
    QElapsedTimer took;
    took.start();
    Scenario scenario(seed);
    const Outcome out = scenario.run();
    ++ran;
    if (!out.counted) {
      ++uncounted;
      std::cout << "chaos: seed " << seed << " not counted: " << out.note.toStdString()
                << std::endl;
    } else if (out.clean) {
      ++clean;
    }
    EXPECT_TRUE(out.clean) << scenario.reproduction(out).toStdString();
    if (out.clean && !qEnvironmentVariableIsEmpty("QUENDAL_CHAOS_VERBOSE"))
      std::cout << scenario.reproduction(out).toStdString();
    std::cout << "chaos: seed " << seed << " ran " << took.elapsed() / 100 / 10.0 << " s"
              << std::endl;
  }
  std::cout << "chaos: " << ran << " scenarios, " << clean << " clean, " << uncounted
            << " not counted, " << (ran - clean - uncounted) << " failed" << std::endl;
}

}  // namespace
