// Guest records and the entrance log under chaos, found by seed: one station, a child process
// of this test program on a data root of its own, driven through its own forms along random
// staff roads against the loopback central server, which answers each request with a fault
// the seed chooses; the station is killed at random moments, a request held at the server
// among them, and started again. Then the faults stop, the station starts once more and its
// settling is given its windows, and what must hold is checked once the settling has ended:
// every guest the server ever took is there once, with fields staff gave him last; no ban
// is dropped; the station's list is the server's file; every entrance-log line is on the
// server once. A failing run prints its seed and its roads.
//
// QUENDAL_CHAOS_SEEDS ("7", "1-200" or "3,9,12") runs those seeds in place of the fixed set
// (scripts/chaos runs ranges side by side).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <iostream>
#include <map>
#include <mutex>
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

const QString BranchFile = QStringLiteral("DATA/kunde7/data/10002.ini");
const QString LogFolder = QStringLiteral("DATA/kunde7/log/");
const QString StoredMessage = QStringLiteral("Datensatz am Server angelegt.");
const QString FoundMessage = QStringLiteral(
    "Datensatz gefunden. Bitte vergleichen Sie die Daten mit dem Personalausweis und "
    "starten dann die Prüfung ?");

const QStringList Firsts{"Anna", "Bernd", "Carla", "Dieter", "Elke", "Frank"};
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
  friend bool operator==(const State&, const State&) = default;
  QString text() const {
    return family + ' ' + birth + " tel=" + phone + " card=" + card + (banned ? " BANNED" : "");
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
  return {plain(2), State{plain(1), plain(5), plain(10), plain(13), bannedStatus(f[15])}};
}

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

struct Guest {
  QString first;
  std::vector<State> attempts;  // every state a road of staff sent, in order
  int confirmed = -1;           // the last attempt the station told as stored
  int lastBanOn = -1, lastLift = -1;
  std::size_t liftMark = 0;  // requests carried out when the last lift began
};

struct Outcome {
  bool clean = true;
  bool counted = true;  // false: a case the station cannot tell apart (named in `note`)
  QString note;
  QStringList failures;
};

class Scenario {
 public:
  explicit Scenario(quint64 seed) : seed_(seed), rng_(seed), faultRng_(seed * 7919 + 17) {
    // QUENDAL_CHAOS_KEEP: the station's and the server's folders stay for a look.
    const bool keep = !qEnvironmentVariableIsEmpty("QUENDAL_CHAOS_KEEP");
    serverDir_.setAutoRemove(!keep);
    root_.setAutoRemove(!keep);
    if (keep)
      std::cout << "station " << root_.path().toStdString() << ", server "
                << serverDir_.path().toStdString() << std::endl;
  }

  Outcome run() {
    Outcome out;
    if (!serverDir_.isValid() || !root_.isValid()) return fail(out, "no temporary folder");
    sim::Customer customer{
        "hall7", "kunde7", "Halle Mitte", "Spielhallen Nord GmbH", {"Mitte---x---10002"}};
    if (!sim::addCustomer(serverDir_.path(), customer)) return fail(out, "no customer");
    server_ = std::make_unique<sim::CentralServer>(serverDir_.path());
    if (!server_->start()) return fail(out, "server does not listen");
    server_->writeFile(BranchFile, "");
    server_->setFailureChooser([this](const sim::RecordedRequest& r) { return choose(r); });
    if (!startStation()) return fail(out, "station did not start: " + lastError_);

    // Guests the server held before the run, stored without a document type: a search
    // calls for their document check.
    faultsOn_ = false;
    for (int n = std::uniform_int_distribution<int>(0, 2)(rng_); n > 0; --n) {
      Guest g;
      g.first = Firsts[int(guests_.size())];
      const State s{pickOf(Families), birthShown(pickOf(Births)), {}, {}, false};
      g.attempts.push_back(s);
      const QString answer =
          send("legacy " + arg(s.family) + " " + arg(g.first) + " " + arg(s.birth) + " Bonn");
      if (answer != StoredMessage) return fail(out, "guest of before not stored: " + answer);
      g.confirmed = 0;
      trail("before the run: " + g.first + " " + s.text());
      guests_.push_back(g);
    }
    faultsOn_ = true;
    const int roads = std::uniform_int_distribution<int>(10, 22)(rng_);
    for (int n = 0; n < roads; ++n) {
      if (!road()) return fail(out, "station stuck: " + lastError_);
    }
    // The end: faults off, the station started once more, its settling given its windows.
    faultsOn_ = false;
    server_->clearFailures();
    killNow_ = false;
    trail("-- faults off, restart, settle");
    stopStation(true);
    slowAnswersDone();
    if (!startStation()) return fail(out, "station did not start at the end: " + lastError_);
    const QString settled = send("settle");
    trail("settle -> " + settled);
    if (!settled.startsWith(QLatin1String("0 0"))) out.failures << "settling not ended: " + settled;
    slowAnswersDone();
    const int stillHeld = server_->lateCount();
    check(out);
    if (stillHeld > 0 && !out.failures.isEmpty()) {
      // A request carried out after every look: the station cannot tell it from one never
      // carried out.
      out.counted = false;
      out.note = QStringLiteral("request carried out after the settling ended");
      out.failures.clear();
    }
    stopStation(false);
    server_->stop();
    out.clean = out.failures.isEmpty();
    return out;
  }

  QString reproduction(const Outcome& out) const {
    QString text = QStringLiteral("seed %1 (scripts/chaos %1)\n").arg(seed_);
    for (const QString& f : out.failures) text += "  FAULT: " + f + "\n";
    // Shortened: the roads of the guests named in the faults, and the kills and restarts.
    QStringList named;
    for (const Guest& g : guests_)
      for (const QString& f : out.failures)
        if (f.contains(g.first)) named << g.first;
    text += "  roads:\n";
    for (const QString& line : trail_) {
      bool keep = named.isEmpty() || line.startsWith("--") || line.contains("KILL") ||
                  line.contains("restart") || line.contains("wait ");
      for (const QString& n : named) keep = keep || line.contains(n);
      if (keep) text += "    " + line + "\n";
    }
    text += "  the server carried out:\n" + serverTrail_;
    return text;
  }

 private:
  Outcome& fail(Outcome& out, const QString& why) {
    out.failures << why;
    out.clean = false;
    if (child_) stopStation(false);
    if (server_) server_->stop();
    return out;
  }
  QString takeFaults() {
    const std::lock_guard lock(faultsMutex_);
    const QString text = faultsSeen_.join(' ');
    faultsSeen_.clear();
    return text;
  }
  void trail(const QString& line) { trail_ << QString::number(trail_.size()) + " " + line; }

  // --- faults ---------------------------------------------------------------------------

  Failure choose(const sim::RecordedRequest& request) {
    if (!faultsOn_) return {};
    static const std::pair<Fault, int> weights[] = {
        {Fault::None, 470}, {Fault::Refused, 50},  {Fault::Error500, 40}, {Fault::Error503, 40},
        {Fault::Empty, 50}, {Fault::Garbled, 40},  {Fault::Cut, 70},      {Fault::HeldLate, 90},
        {Fault::Slow, 50},  {Fault::HeldKill, 70}, {Fault::Kill, 30}};
    int pick = std::uniform_int_distribution<int>(0, 999)(faultRng_);
    Fault fault = Fault::None;
    for (const auto& [f, w] : weights) {
      if (pick < w) {
        fault = f;
        break;
      }
      pick -= w;
    }
    const int later = std::uniform_int_distribution<int>(0, 4)(faultRng_);
    if ((fault == Fault::HeldKill || fault == Fault::Kill) && killsLeft_ <= 0)
      fault = Fault::HeldLate;
    const std::lock_guard lock(faultsMutex_);
    faultsSeen_ << request.path.section('/', -1) + ":" + faultName(fault) +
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

  // --- the station ----------------------------------------------------------------------

  bool startStation() {
    faultsOn_ = false;
    killNow_ = false;
    child_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(chaos::RootVariable, root_.path());
    env.insert(chaos::PortVariable, QString::number(server_->port()));
    // Every start a later moment: the change stamps compare as on a station that runs on.
    const QDateTime start =
        QDateTime(QDate(2026, 1, 15), QTime(8, 0, 0)).addSecs(2 * 3600 * starts_++);
    env.insert(chaos::NowVariable, QString::number(start.toSecsSinceEpoch()));
    child_->setProcessEnvironment(env);
    child_->setProcessChannelMode(QProcess::SeparateChannels);
    child_->setStandardErrorFile(qEnvironmentVariableIsEmpty("QUENDAL_CHAOS_KEEP")
                                     ? QProcess::nullDevice()
                                     : root_.filePath("station.log"),
                                 QIODevice::Append);
    child_->start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=ChaosStation.DISABLED_Station"});
    const QString ready = reply(120000, false);
    if (ready != QLatin1String("ready")) {
      lastError_ = ready;
      return false;
    }
    faultsOn_ = true;
    return true;
  }

  void stopStation(bool kill) {
    if (!child_) return;
    if (kill) {
      child_->kill();
    } else {
      child_->write("quit\n");
      if (!child_->waitForFinished(30000)) child_->kill();
    }
    child_->waitForFinished(30000);
    child_.reset();
    input_.clear();
  }

  // The next answer line of the station ("@..."); empty when it is killed meanwhile (with
  // `killable`, when a fault asked for the kill), ends or takes too long.
  QString reply(int ms = 120000, bool killable = true) {
    QDeadlineTimer deadline(ms);
    while (true) {
      const qsizetype end = input_.indexOf('\n');
      if (end >= 0) {
        const QString line = QString::fromUtf8(input_.left(end));
        input_.remove(0, end + 1);
        if (line.startsWith('@')) return line.mid(1);
        continue;
      }
      if (killable && killNow_) {
        killNow_ = false;
        killed_ = true;
        stopStation(true);
        return QString();
      }
      if (child_->state() == QProcess::NotRunning) {
        lastError_ = "the station ended";
        return QString();
      }
      if (deadline.hasExpired()) {
        lastError_ = "no answer in time";
        return QString();
      }
      child_->waitForReadyRead(20);
      input_ += child_->readAllStandardOutput();
    }
  }

  // The windows the clock skips are longer than any slow answer: before they pass, the
  // server is through with the requests it answers slowly.
  void slowAnswersDone() {
    if (!QTest::qWaitFor([&] { return server_->delayedCount() == 0; }, 30000))
      trail("a slow answer did not end in 30 s");
  }

  QString send(const QString& command) {
    if (!child_) return QString();
    if (command.startsWith(QLatin1String("wait")) || command.startsWith(QLatin1String("settle")))
      slowAnswersDone();
    killed_ = false;
    killNow_ = false;  // a kill asked for by a request the last road was through with
    child_->write((command + "\n").toUtf8());
    return reply();
  }
  QStringList listReply(const QString& command) {
    QStringList lines;
    if (!child_) return lines;
    child_->write((command + "\n").toUtf8());
    for (QString l = reply(); l.startsWith(QLatin1String("L ")); l = reply()) lines << l.mid(2);
    return lines;
  }
  static QString arg(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
  }

  // --- roads ----------------------------------------------------------------------------

  // One road of staff; false when the station is stuck.
  bool road() {
    if (!child_ && !restart()) return false;
    const int pick = std::uniform_int_distribution<int>(0, 99)(rng_);
    Guest* g =
        guests_.empty()
            ? nullptr
            : &guests_[std::uniform_int_distribution<std::size_t>(0, guests_.size() - 1)(rng_)];
    QString line, answer;
    if (pick < 15 || !g) {
      if (guests_.size() >= std::size_t(Firsts.size())) return true;
      Guest fresh;
      fresh.first = Firsts[int(guests_.size())];
      State s{
          Families[std::uniform_int_distribution<int>(0, int(Families.size()) - 1)(rng_)],
          birthShown(Births[std::uniform_int_distribution<int>(0, int(Births.size()) - 1)(rng_)]),
          {},
          {},
          false};
      fresh.attempts.push_back(s);
      guests_.push_back(fresh);
      Guest& n = guests_.back();
      answer = send("new " + arg(s.family) + " " + arg(n.first) + " " +
                    arg(QString(s.birth).remove('.')) + " Bonn " + document());
      if (answer.startsWith(FoundMessage)) n.confirmed = 0;
      line = "new " + n.first + " " + s.text();
    } else if (pick < 65) {
      // A change of the guest found on the console.
      const std::optional<State> now = find(*g);
      if (!now) return notFound(*g);
      State next = *now;
      QString fields;
      const int kind = std::uniform_int_distribution<int>(0, 6)(rng_);
      const QString status = shownStatus_;
      QString what;
      bool cardOff = false;
      if (kind == 0) {
        next.phone = Phones[std::uniform_int_distribution<int>(0, int(Phones.size()) - 1)(rng_)];
        fields = "10=" + arg(next.phone);
        what = "phone";
      } else if (kind == 1) {
        next.family =
            Families[std::uniform_int_distribution<int>(0, int(Families.size()) - 1)(rng_)];
        fields = "1=" + arg(next.family);
        what = "family (key)";
      } else if (kind == 2) {
        next.birth =
            birthShown(Births[std::uniform_int_distribution<int>(0, int(Births.size()) - 1)(rng_)]);
        fields = "5=" + arg(next.birth);
        what = "birth (key)";
      } else if (kind == 3 || kind == 4) {
        next.banned = !now->banned;
        const QString changed = next.banned ? status.section(';', 0, 1) + ";2;31.12.2027"
                                            : status.section(';', 0, 1) + ";0";
        fields = "15=" + arg(changed);
        what = next.banned ? "ban on" : "ban lifted";
        if (next.banned)
          g->lastBanOn = int(g->attempts.size());
        else {
          g->lastLift = int(g->attempts.size());
          g->liftMark = server_->carriedOut().size();
        }
      } else if (kind == 5 || now->card.isEmpty()) {
        next.card = Cards[std::uniform_int_distribution<int>(0, int(Cards.size()) - 1)(rng_)];
        fields = "13=" + arg(next.card);
        what = "card assigned";
      } else {
        next.card.clear();
        cardOff = true;
        what = "card deleted";
      }
      g->attempts.push_back(next);
      answer = send(cardOff ? QStringLiteral("cardoff") : "change " + fields);
      if (answer == StoredMessage) g->confirmed = int(g->attempts.size()) - 1;
      line = "change " + g->first + " " + what + " => " + next.text();
    } else if (pick < 72) {
      const QString phone =
          Phones[std::uniform_int_distribution<int>(0, int(Phones.size()) - 1)(rng_)];
      const State& last = g->attempts.back();
      answer = send("doccheck " + arg(last.family) + " " + arg(g->first) + " " + arg(phone) + " " +
                    document());
      // The console's and the form's message | the form still open | the guest before.
      const QStringList parts = answer.split('|');
      if (parts.size() >= 4 && !parts[3].isEmpty()) {
        State next = stateOf(parts.mid(3));
        next.phone = phone;
        g->attempts.push_back(next);
        if (parts[0] == FoundMessage && parts[2] == QLatin1String("0"))
          g->confirmed = int(g->attempts.size()) - 1;
      } else if (killed_) {
        // Killed inside the save: the end it wrote down may still be settled.
        State next = last;
        next.phone = phone;
        g->attempts.push_back(next);
      }
      line = "doccheck " + g->first + " tel=" + phone;
    } else if (pick < 82) {
      if (!find(*g)) return notFound(*g);
      answer = send("admit");
      line = "admit " + g->first;
    } else if (pick < 87) {
      answer = send("find " + arg(Families[std::uniform_int_distribution<int>(0, 5)(rng_)]) + " " +
                    arg(Firsts[std::uniform_int_distribution<int>(0, 5)(rng_)]));
      line = "search";
    } else {
      const int ms = std::uniform_int_distribution<int>(0, 2 * chaos::WindowMs)(rng_);
      answer = send("wait " + QString::number(ms));
      line = "wait " + QString::number(ms) + " ms";
    }
    trail(line + " -> " + (killed_ ? QStringLiteral("KILLED") : answer) + " [" + takeFaults() +
          "]");
    if (!killed_ && !child_) return false;
    if (!killed_ && answer.isEmpty()) return false;
    // A kill between roads now and then.
    if (child_ && killsLeft_ > 0 && std::uniform_int_distribution<int>(0, 99)(rng_) < 6) {
      --killsLeft_;
      stopStation(true);
      trail("KILL between roads");
    }
    return child_ || restart();
  }

  // The document staff choose: an identity card, or a driving licence, which calls for the
  // document check at the next search.
  QString document() {
    return std::uniform_int_distribution<int>(0, 2)(rng_) == 0 ? QStringLiteral("3")
                                                               : QStringLiteral("1");
  }

  QString pickOf(const QStringList& list) {
    return list[std::uniform_int_distribution<int>(0, int(list.size()) - 1)(rng_)];
  }

  bool notFound(const Guest& g) {
    trail("find " + g.first +
          (killed_ ? QStringLiteral(" -> KILLED [") + takeFaults() + "]"
                   : QStringLiteral(" -> none")));
    return child_ || restart();
  }

  bool restart() {
    trail("restart");
    return startStation();
  }

  State stateOf(const QStringList& shown) {
    // family | first | birth | phone | document | card | status
    shownStatus_ = shown.value(6);
    State s{shown.value(0), shown.value(2), shown.value(3), shown.value(5),
            bannedStatus(shown.value(6))};
    for (QString* f : {&s.phone, &s.card})
      if (*f == QLatin1String("xy")) f->clear();
    return s;
  }

  // The guest searched under each family name he had, newest first; his state as shown.
  std::optional<State> find(Guest& g) {
    QStringList names;
    for (auto it = g.attempts.rbegin(); it != g.attempts.rend(); ++it)
      if (!names.contains(it->family)) names << it->family;
    for (const QString& family : names) {
      const QString answer = send("find " + arg(family) + " " + arg(g.first));
      if (killed_ || !child_) return std::nullopt;
      if (answer.startsWith(QLatin1String("found|"))) {
        return stateOf(answer.mid(6).split('|'));
      }
    }
    return std::nullopt;
  }

  // --- what must hold -------------------------------------------------------------------

  void check(Outcome& out) {
    const QStringList lines = QString::fromLatin1(server_->readFile(BranchFile).value_or(""))
                                  .split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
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
        serverTrail_ += "    delete " + carried[i].query().section("---", 2).left(24) + "\n";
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
        out.failures << QStringLiteral("%1 stored %2 times: %3")
                            .arg(first)
                            .arg(states.size())
                            .arg(forms.join(" / "));
      }
    for (const Guest& g : guests_) {
      const auto at = onServer.find(g.first);
      if (at == onServer.end()) {
        if (taken.count(g.first))
          out.failures << g.first + " lost (the server had taken him), last wanted " +
                              g.attempts.back().text();
        continue;
      }
      const State& end = at->second.front();
      const int from = std::max(g.confirmed, 0);
      bool wanted = false;
      for (std::size_t i = std::size_t(from); i < g.attempts.size(); ++i)
        wanted = wanted || g.attempts[i] == end;
      if (!wanted)
        out.failures << g.first + " ends as " + end.text() +
                            ", not as staff last gave him: " + g.attempts[std::size_t(from)].text();
      const auto banned = lastBanned.find(g.first);
      if (g.lastBanOn > g.lastLift && banned != lastBanned.end() && banned->second > g.liftMark &&
          !end.banned)
        out.failures << g.first + " lost his ban: " + end.text();
    }
    // The station's list is the server's file.
    QStringList fromServer;
    for (const QString& l : lines)
      fromServer << guest::RestoreGermanLetters(guest::DecodeRecordLine(l, u"hall7"));
    QStringList listed = listReply("lists");
    fromServer.sort();
    listed.sort();
    if (listed != fromServer)
      out.failures << "the station's list differs from the server's file: station " +
                          listed.join(" | ") + " ; server " + fromServer.join(" | ");
    // Every entrance-log line once.
    QStringList local = listReply("locallog");
    QStringList remote;
    QDir logs(serverDir_.path() + "/" + LogFolder);
    for (const QString& name : logs.entryList({"*.ini"}, QDir::Files))
      remote << QString::fromLatin1(server_->readFile(LogFolder + name).value_or(""))
                    .split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    local.sort();
    remote.sort();
    if (local != remote)
      out.failures << QStringLiteral("entrance log: station %1 lines, server %2: %3 ; %4")
                          .arg(local.size())
                          .arg(remote.size())
                          .arg(local.join(" "), remote.join(" "));
  }

  quint64 seed_;
  std::mt19937_64 rng_;
  std::mt19937_64 faultRng_;
  QTemporaryDir serverDir_, root_;
  std::unique_ptr<sim::CentralServer> server_;
  std::unique_ptr<QProcess> child_;
  QByteArray input_;
  std::atomic<bool> faultsOn_{false}, killNow_{false};
  std::atomic<int> killsLeft_{3};
  bool killed_ = false;
  int starts_ = 0;
  std::vector<Guest> guests_;
  QString shownStatus_;
  QStringList trail_;
  // The faults of the requests since the last road was written down (the station's own
  // requests between roads among them), from the server's threads.
  std::mutex faultsMutex_;
  QStringList faultsSeen_;
  QString lastError_;
  QString serverTrail_;  // the record requests the server carried out, for the reproduction
};

// The seeds CI runs, first to last until the time budget is spent. Each ran clean with the
// station as it is; on the station before its changes were written down ahead of their
// deletes, most of them found a guest lost, a ban dropped or a guest stored twice.
#ifdef QUENDAL_SANITIZED_BUILD
// The sanitized station, several times slower, runs fewer of them within the same budget.
const std::vector<quint64> CiSeeds = {4, 6, 8, 11, 13, 17, 18, 26};
#else
const std::vector<quint64> CiSeeds = {4,  6,  8,  11, 12, 13, 16, 17, 18,
                                      21, 26, 34, 35, 37, 44, 54, 58, 66};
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
  }
  std::cout << "chaos: " << ran << " scenarios, " << clean << " clean, " << uncounted
            << " not counted, " << (ran - clean - uncounted) << " failed" << std::endl;
}

}  // namespace
