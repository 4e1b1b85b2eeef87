#include "guest/record_settling.h"

#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "guest/guest_record.h"
#include "guest/hall_station.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/paths.h"

namespace guest {

namespace {

// The status field of a list line: the registration, the owning branch, the block type.
constexpr int StatusField = 15;

QString wireId(const QString& wire) {
  return wire.section(QStringLiteral("---"), 0, 0);
}

// A record's identity (wire field 0): decimal codes joined by "-".
bool isIdentity(const QString& text) {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(-[0-9]+)*")));
  return pattern.match(text).hasMatch();
}

// The record is of the guest `idCode` names: by the record deleted or the one wanted.
bool ofGuest(const UnsettledRecord& r, const QString& idCode) {
  return r.idCode == idCode || wireId(r.wire) == idCode;
}

// Whether two list lines (split into fields) were registered alike, the status's first
// `upTo` + 1 elements, with the same first name.
bool registeredAlike(const QStringList& a, const QStringList& b, int upTo) {
  if (a.size() <= StatusField || b.size() <= StatusField) return false;
  const QString registered = b[StatusField].section(QLatin1Char(';'), 0, upTo);
  return !registered.isEmpty() && a[StatusField].section(QLatin1Char(';'), 0, upTo) == registered &&
         a[2] == b[2];
}

// Whether two list lines are one guest's, the second under a key another station gave him:
// registered in the same second at the same branch (the status keeps both through every
// change), with the same first name, and the family name or the birth date as before. A
// guest moved to another branch keeps only the second of his registration (`moved`).
bool sameGuestRekeyed(const QString& line, const QString& before, bool moved = false) {
  const QStringList a = line.split(QStringLiteral("---"));
  const QStringList b = before.split(QStringLiteral("---"));
  return registeredAlike(a, b, moved ? 0 : 1) && (a[1] == b[1] || a[5] == b[5]);
}

// Whether two list lines are one registration, whatever else of it changed: registered in
// the same second at the same branch, with the same first name. Two stations' changes of one
// field each (his family name on one, his birth date on the other) leave nothing else alike.
bool sameRegistration(const QString& line, const QString& before) {
  return registeredAlike(line.split(QStringLiteral("---")), before.split(QStringLiteral("---")), 1);
}

// The record wants the given store in its file: the forms of other stations it saw are
// settled in it.
void wantStore(UnsettledRecord& record, QString wire, QString request, bool previousForm) {
  record.wire = std::move(wire);
  record.request = std::move(request);
  record.previousForm = previousForm;
  record.otherSeen = false;
  record.otherForm.clear();
  record.toldStored = false;
}

// The guest stands alone in the form the road was made on, though the server carried out the
// road's store and staff were told so: a road on a list without that store took it away and
// put back the form it knew (a change told as failed ends there). Where the road only put on
// or took off a ban or a card, that form is also what staff who saw it make by taking it back
// (a lift): it stands.
bool standsAsBefore(const UnsettledRecord& record, const QStringList& ofGuest,
                    const std::function<QString(const QString&)>& formOf) {
  return record.toldStored && ofGuest.size() == 1 && !record.before.isEmpty() && formOf &&
         formOf(ofGuest.front()) == record.before &&
         !AlikeButBanAndCard(formOf(record.wire), record.before);
}

// A store of the station's own looked for after its stamp.
bool afterStamp(const UnsettledRecord& record) {
  return record.firstLook == FirstLook::Published || record.firstLook == FirstLook::Late;
}

// Whether the record's road gave the guest a new key: it deleted another identity than the
// one its store goes in under.
bool changedKey(const UnsettledRecord& record) {
  return !record.deleteOnly && !record.previousForm && record.idCode != wireId(record.wire);
}

// The lines whose guest is the wanted one's (`wire`) under a key other than `ids`: first
// those a first look takes (the wanted form given a new key), then those a look after the
// windows takes (another form than the wanted one, given a new key from it or from the form
// the road was made on, `before`), then those of his registration, each in the file's order.
// Every line is decoded: this runs beside the console.
SettlingPeers::Rekeyed rekeyedLines(const QStringList& lines,
                                    const std::function<QString(const QString&)>& formOf,
                                    const QString& wire, const QString& before,
                                    const QStringList& ids) {
  SettlingPeers::Rekeyed out;
  const QString wanted = formOf(wire);
  for (const QString& line : lines) {
    if (std::any_of(ids.cbegin(), ids.cend(),
                    [&](const QString& id) { return LineHasKey(line, id); }))
      continue;
    const QString form = formOf(line);
    const bool fromWanted = sameGuestRekeyed(form, wanted);
    if (fromWanted) out.first << line;
    if (form != wanted && (fromWanted || sameGuestRekeyed(form, before))) out.second << line;
    if (sameRegistration(form, wanted) || (!before.isEmpty() && sameRegistration(form, before)))
      out.registered << line;
  }
  return out;
}

bool flag(const QString& text, bool& value) {
  if (text != QLatin1String("0") && text != QLatin1String("1")) return false;
  value = text == QLatin1String("1");
  return true;
}

// The wanted line stands alone under the record's identities, and the guest stands beside it
// under a key of another station's making (the last such line): after its stamp, the wanted
// form given a new key by a road on a list without this store; after a road that gave him a
// new key itself, any form given one from the wanted or the before (two stations changed his
// key at once, each on the record before). The guest would stand twice.
std::optional<QString> besideUnderAnotherKey(const UnsettledRecord& record,
                                             const QStringList& ofGuest,
                                             const SettlingPeers::Rekeyed& rekeyed) {
  if (ofGuest != QStringList{record.wire}) return std::nullopt;
  if (afterStamp(record) && !rekeyed.first.isEmpty()) return rekeyed.first.last();
  if (changedKey(record) && !rekeyed.second.isEmpty()) return rekeyed.second.last();
  return std::nullopt;
}

}  // namespace

QString ListLineField(const QString& line) {
  return QString::fromLatin1(QUrl::toPercentEncoding(line));
}

std::optional<QString> ListLineOfField(const QString& field) {
  const QString line = QUrl::fromPercentEncoding(field.toLatin1());
  if (!line.contains(QLatin1String("---")) || ListLineField(line) != field) return std::nullopt;
  return line;
}

QByteArray UnsettledFileText(const QList<UnsettledRecord>& records) {
  QByteArray text;
  for (const UnsettledRecord& r : records) {
    QStringList fields{r.branch, QString::number(int(r.putBack)),
                       QString::number(int(r.previousForm)), r.wire, QString::number(r.looks)};
    if (!r.before.isEmpty()) {
      fields << r.idCode << QString::number(int(r.deleteOnly)) << QString::number(int(r.otherSeen))
             << ListLineField(r.before);
      if (!r.otherForm.isEmpty() || r.toldStored) fields << ListLineField(r.otherForm);
      if (r.toldStored) fields << QStringLiteral("1");
    } else if (r.deleteOnly)
      fields << r.idCode << QStringLiteral("1");
    else if (!r.idCode.isEmpty() && r.idCode != wireId(r.wire))
      fields << r.idCode;
    text += platform::toAnsi(fields.join(QLatin1Char(';'))) + "\r\n";
  }
  return text;
}

UnsettledFile ParseUnsettledFile(const QString& text) {
  UnsettledFile out;
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  for (const QString& line : text.split(lineEnd)) {
    if (line.trimmed().isEmpty()) continue;
    const QStringList parts = line.split(QLatin1Char(';'));
    UnsettledLine read;
    bool ok = parts.size() >= 4 && parts.size() <= 11 && parts.size() != 8 && !parts[0].isEmpty() &&
              !parts[0].contains(QLatin1Char(' ')) && flag(parts[1], read.putBack) &&
              flag(parts[2], read.previousForm) && IsWireRecordLine(parts[3]);
    if (ok && parts.size() >= 5) {
      read.looks = parts[4].toInt(&ok);
      ok = ok && read.looks >= 0 && read.looks <= SettleLooks;
    }
    if (ok && parts.size() >= 6) {
      read.idCode = parts[5];
      ok = isIdentity(read.idCode);
    }
    if (ok && parts.size() >= 7) ok = flag(parts[6], read.deleteOnly);
    const auto listLine = [](const QString& field, QString& line) {
      const std::optional<QString> read = ListLineOfField(field);
      line = read.value_or(QString());
      return read.has_value();
    };
    if (ok && parts.size() >= 9)
      ok = flag(parts[7], read.otherSeen) && listLine(parts[8], read.before);
    if (ok && parts.size() >= 10)
      ok = (parts[9].isEmpty() && parts.size() == 11) || listLine(parts[9], read.otherForm);
    if (ok && parts.size() == 11) ok = flag(parts[10], read.toldStored);
    if (!ok) {
      ++out.damaged;
      continue;
    }
    read.branch = parts[0];
    read.wire = parts[3];
    out.lines << read;
  }
  return out;
}

std::optional<QStringList> BranchLinesBelieved(
    const std::function<std::optional<QStringList>()>& read) {
  std::optional<QStringList> lines = read();
  if (lines && lines->isEmpty()) lines = read();
  return lines;
}

RecordSettling::RecordSettling(SettlingPeers peers, QString file, QObject* parent)
    : QObject(parent), peers_(std::move(peers)), file_(std::move(file)) {
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { SettleRecords(); });
}

void RecordSettling::put(UnsettledRecord record) {
  // What the guest's road was made on, and what was seen of other stations' forms, stays
  // with him when a later step of the road writes down what it now owes.
  for (const UnsettledRecord& r : std::as_const(records_))
    if (r.branch == record.branch && record.before.isEmpty() &&
        (ofGuest(r, record.idCode) || ofGuest(r, wireId(record.wire)))) {
      record.before = r.before;
      record.otherSeen = record.otherSeen || r.otherSeen;
      if (record.otherForm.isEmpty()) record.otherForm = r.otherForm;
    }
  records_.removeIf([&record](const UnsettledRecord& r) {
    return r.branch == record.branch && r.idCode == record.idCode;
  });
  records_.append(record);
}

void RecordSettling::add(UnsettledRecord record) {
  record.quietUntil =
      platform::tickCount() + (record.firstLook == FirstLook::None ? lateWindowMs : 0);
  record.looks = SettleLooks;
  put(record);
  arm();
}

void RecordSettling::oweDelete(const QString& branch, const QString& idCode, const QString& wire,
                               const QString& request) {
  UnsettledRecord record{branch, idCode, wire, request};
  record.deleteOnly = true;
  add(record);
}

void RecordSettling::sending(const UnsettledRecord& record) {
  // The store of a road written down: the road now wants this very line, and its entry
  // stays written down until the road ends, however the store is answered (a refused store
  // is followed by the previous record put back, which a station ended meanwhile still owes).
  bool ofRoad = false;
  for (UnsettledRecord& r : records_)
    if (r.road && r.branch == record.branch &&
        (wireId(r.wire) == record.idCode || r.idCode == record.idCode)) {
      r.wire = record.wire;
      r.request = record.request;
      ofRoad = ofRoad || r.idCode == record.idCode;
    }
  if (ofRoad) {
    save();
    return;
  }
  add(record);
}

void RecordSettling::beginRoad(UnsettledRecord record) {
  record.quietUntil = platform::tickCount() + lateWindowMs;
  record.looks = SettleLooks;
  record.road = true;
  put(record);
  arm();
}

void RecordSettling::endRoad(const QString& branch, const QString& idCode) {
  records_.removeIf(
      [&](const UnsettledRecord& r) { return r.road && r.branch == branch && r.idCode == idCode; });
  arm();
}

void RecordSettling::answered(const QString& branch, const QString& idCode) {
  // A road's own entry goes only when the road ends.
  records_.removeIf([&](const UnsettledRecord& r) {
    return !r.road && r.branch == branch && r.idCode == idCode;
  });
  arm();
}

void RecordSettling::noteOtherForm(const UnsettledRecord& record, const QString& form) {
  const auto at = std::find_if(records_.begin(), records_.end(), [&](const UnsettledRecord& r) {
    return r.branch == record.branch && r.idCode == record.idCode;
  });
  if (at == records_.end() || at->road || at->deleteOnly || at->before.isEmpty() ||
      form == at->before || (peers_.formOf && form == peers_.formOf(at->wire)))
    return;
  at->otherForm = form;
  save();
}

bool RecordSettling::namesOnDisk(const QString& branch) const {
  return saved_ && std::any_of(records_.cbegin(), records_.cend(),
                               [&branch](const UnsettledRecord& r) { return r.branch == branch; });
}

bool RecordSettling::contains(const QString& idCode) const {
  return std::any_of(records_.cbegin(), records_.cend(),
                     [&idCode](const UnsettledRecord& r) { return !r.road && ofGuest(r, idCode); });
}

RecordSettling::Loaded RecordSettling::load() {
  Loaded out;
  const std::optional<QString> text = platform::readTextFile(file_);
  if (!text) return out;
  const UnsettledFile parsed = ParseUnsettledFile(*text);
  out.damaged = parsed.damaged;
  for (const UnsettledLine& line : parsed.lines) {
    const std::optional<QString> request =
        line.deleteOnly ? std::optional<QString>(peers_.deleteRequest(line.branch, line.idCode))
                        : peers_.storeRequest(line.branch, line.wire);
    if (!request) {
      ++out.damaged;
      continue;
    }
    // Due after one window: the station was ended meanwhile, and a request it sent may
    // still be on its way. The looks it still owed stay owed.
    UnsettledRecord record{line.branch,  line.idCode.isEmpty() ? wireId(line.wire) : line.idCode,
                           line.wire,    *request,
                           line.putBack, line.previousForm,
                           line.looks};
    record.deleteOnly = line.deleteOnly;
    record.before = line.before;
    record.otherSeen = line.otherSeen;
    record.otherForm = line.otherForm;
    record.toldStored = line.toldStored;
    record.quietUntil = platform::tickCount() + lateWindowMs;
    put(record);
  }
  for (const UnsettledRecord& r : records_) out.records << r;
  // What could not be read is kept as it was, beside the file the settling rewrites.
  if (out.damaged > 0) out.keptAside = platform::copyFileAtomic(file_, damagedCopy());
  arm();
  return out;
}

void RecordSettling::save() {
  const QByteArray text = UnsettledFileText(records_);
  if (text.isEmpty()) {
    if (platform::pathExists(file_)) platform::deleteFile(file_);
    saved_ = true;
  } else if (saved_ && platform::readFileBytes(file_) == text) {
    saved_ = true;
  } else {
    saved_ = platform::writeFileAtomic(file_, text);
  }
  if (peers_.written) peers_.written();
}

void RecordSettling::arm() {
  save();
  std::optional<qint64> next;
  for (const UnsettledRecord& r : records_)
    if (!r.road) next = std::min(next.value_or(r.quietUntil), r.quietUntil);
  if (!next) {
    timer_->stop();
    return;
  }
  timer_->start(int(std::clamp<qint64>(*next - platform::tickCount(), 0, lateWindowMs)));
}

// What a look at the branch file calls for: the deletes to send, in order, each of which must
// be answered "ok", and then how the record ends.
struct RecordSettling::Plan {
  enum class End {
    Unsettled,  // looked at again after a window
    // One look fewer is left, looked at again after a window; with none left, the wanted
    // record goes in.
    LookAgain,
    Finished,   // nothing of it is left to settle
    SettledTo,  // the server holds `line` for the guest
    Gone,       // another station's road ends what this one began
    Store,      // the wanted record goes in, as the guest's only one
    // As Store, unless another branch's file holds the guest: another station moved him.
    StoreUnlessMoved,
  };
  QStringList deletes;
  End end = End::Unsettled;
  QString line;
  bool putBack = false;  // once the deletes are through, nothing of the guest stands
};

void RecordSettling::SettleRecords() {
  settleDue(QString());
}

bool RecordSettling::settleGuest(const QString& idCode) {
  settleDue(idCode);
  return !contains(idCode);
}

void RecordSettling::settleDue(const QString& idCode) {
  if (running_) return;  // its end arms the timer for what is due meanwhile
  round_.clear();
  const qint64 now = platform::tickCount();
  for (const UnsettledRecord& r : std::as_const(records_))
    if (!r.road && (idCode.isEmpty() || ofGuest(r, idCode)) && r.quietUntil <= now)
      round_.append({r.branch, r.idCode});
  running_ = true;
  settleNext();
}

void RecordSettling::settleNext() {
  while (!round_.isEmpty()) {
    const std::pair<QString, QString> due = round_.takeFirst();
    const QString& branch = due.first;
    const QString& idCode = due.second;
    const auto at = std::find_if(records_.cbegin(), records_.cend(), [&](const UnsettledRecord& r) {
      return r.branch == branch && r.idCode == idCode;
    });
    // Answered or settled meanwhile, taken over by a road, or due later now.
    if (at == records_.cend() || at->road || at->quietUntil > platform::tickCount()) continue;
    const UnsettledRecord before = *at;
    settleRecord(before, [this, before](UnsettledRecord record, bool done) {
      roundRecordSettled(before, record, done);
      settleNext();
    });
    return;
  }
  running_ = false;
  arm();
  emit roundEnded();
}

void RecordSettling::roundRecordSettled(const UnsettledRecord& before,
                                        const UnsettledRecord& record, bool done) {
  // The record may have been written as sent meanwhile: it is found by its guest. An entry
  // that took its place meanwhile (answered, or a road's) stays as it is.
  const auto entryIn = [&](const QString& branch) {
    return std::find_if(records_.begin(), records_.end(), [&](const UnsettledRecord& r) {
      return r.branch == branch && r.idCode == record.idCode;
    });
  };
  auto at = entryIn(before.branch);
  // Settled on in the file another station moved the guest to: the entry was written down
  // there before its requests went (see movedTo).
  const bool writtenThere = at == records_.end() && record.branch != before.branch;
  if (writtenThere) at = entryIn(record.branch);
  if (at == records_.end() || at->road || (at->wire != before.wire && at->wire != record.wire))
    return;
  // An entry of him there speaks for that file.
  if (done || (!writtenThere && record.branch != before.branch &&
               std::any_of(records_.cbegin(), records_.cend(), [&](const UnsettledRecord& r) {
                 return r.branch == record.branch && r.idCode == record.idCode;
               }))) {
    records_.erase(at);
    return;
  }
  *at = record;
  at->firstLook = FirstLook::None;
  at->quietUntil = platform::tickCount() + lateWindowMs;
}

std::function<QString(const QString&)> RecordSettling::formOfForWork() const {
  return peers_.formOfBeside && peers_.formOf ? peers_.formOfBeside() : peers_.formOf;
}

void RecordSettling::settleRecord(UnsettledRecord record, Settled done) {
  const QString branch = record.branch;
  peers_.branchLines(branch, [this, record = std::move(record),
                              done = std::move(done)](const std::optional<QStringList>& lines) {
    UnsettledRecord changed = record;
    Plan plan;
    if (record.deleteOnly) {
      // Nothing of the guest may stay in this file: the server's "ok" to the delete, or the
      // file showing the record gone, ends it. An empty file shows nothing.
      const bool gone = lines && !lines->isEmpty() &&
                        std::none_of(lines->cbegin(), lines->cend(), [&](const QString& line) {
                          return LineHasKey(line, record.idCode);
                        });
      if (gone) plan.end = Plan::End::Finished;
      if (!gone && record.firstLook == FirstLook::None) {
        plan.deletes << record.request;
        plan.end = Plan::End::Finished;
      }
    } else if (lines) {
      // No line has the guest's keys, a store of the station's own is looked for after its
      // stamp (another station may have given him a new key meanwhile, and the store put him
      // back under the old one), or the road gave him a new key (another station may have
      // changed his key at once): every line is decoded to find him under another key. A file
      // of a hall's size takes longer than the console may wait: beside it.
      const QString id = wireId(record.wire);
      const bool keyed = std::any_of(lines->cbegin(), lines->cend(), [&](const QString& line) {
        return LineHasKey(line, record.idCode) || LineHasKey(line, id);
      });
      if ((!keyed || afterStamp(record) || changedKey(record)) && peers_.formOf &&
          !lines->isEmpty()) {
        auto work = [lines = *lines, formOf = formOfForWork(), wire = record.wire,
                     before = record.before, ids = QStringList{record.idCode, id}] {
          return rekeyedLines(lines, formOf, wire, before, ids);
        };
        auto planned = [this, changed, lines = *lines,
                        done](const SettlingPeers::Rekeyed& rekeyed) mutable {
          Plan plan = changed.firstLook != FirstLook::None
                          ? planForFirstLook(changed, lines, rekeyed)
                          : planFor(changed, lines, rekeyed);
          carryOut(std::move(changed), std::make_shared<const Plan>(std::move(plan)), 0, done);
        };
        if (peers_.beside)
          peers_.beside(std::move(work), std::move(planned));
        else
          planned(work());
        return;
      }
      plan = record.firstLook != FirstLook::None ? planForFirstLook(changed, *lines, {})
                                                 : planFor(changed, *lines, {});
    }
    carryOut(std::move(changed), std::make_shared<const Plan>(std::move(plan)), 0, done);
  });
}

RecordSettling::Plan RecordSettling::planForLateLook(UnsettledRecord& record,
                                                     const QStringList& lines,
                                                     const SettlingPeers::Rekeyed& rekeyed) {
  // The station's late looks found the guest nowhere through as many windows as a store
  // without reply waits: a late delete made on a list without the store took him. Any form
  // of him that stands now ends it as it is: one made on the store (a lift with a change, a
  // new key) looks the same as one put back without it, and only staff know which. Where
  // none stands, the store goes in again unless he was moved; the settling's later looks see
  // it through as any store of its own.
  Plan plan;
  if (lines.isEmpty()) return plan;
  const QString id = wireId(record.wire);
  const bool stands = std::any_of(lines.cbegin(), lines.cend(),
                                  [&](const QString& line) {
                                    return LineHasKey(line, record.idCode) || LineHasKey(line, id);
                                  }) ||
                      !rekeyed.first.isEmpty() || !rekeyed.second.isEmpty() ||
                      !rekeyed.registered.isEmpty();
  if (stands) {
    plan.end = Plan::End::Finished;
    return plan;
  }
  plan.putBack = true;
  plan.end = Plan::End::StoreUnlessMoved;
  return plan;
}

RecordSettling::Plan RecordSettling::planForFirstLook(UnsettledRecord& record,
                                                      const QStringList& lines,
                                                      const SettlingPeers::Rekeyed& rekeyed) {
  if (record.firstLook == FirstLook::Late) return planForLateLook(record, lines, rekeyed);
  // Only what the look shows is taken; what it lacks proves nothing yet, and no look of the
  // window is spent on it.
  Plan plan;
  if (lines.isEmpty()) return plan;
  const QString id = wireId(record.wire);
  QStringList ofGuest;
  for (const QString& line : lines)
    if (LineHasKey(line, record.idCode) || LineHasKey(line, id)) ofGuest << line;
  // Another station gave the guest a new key on a list without this store, which put him
  // back under the old key beside it, or changed his key at the same time as this road. (Where
  // the store itself changed his key from the one another station stored under, that line has
  // one of the record's identities: see planFor.)
  if (const std::optional<QString> other = besideUnderAnotherKey(record, ofGuest, rekeyed))
    return endInOthersForm(record, *other);
  if (ofGuest == QStringList{record.wire}) {
    // A store looked for after its stamp is in the lists already: nothing is to be done.
    plan.end = afterStamp(record) ? Plan::End::Finished : Plan::End::SettledTo;
    plan.line = record.wire;
    return plan;
  }
  if (!afterStamp(record)) return plan;
  // The store was carried out: the guest standing more than once is put right as after a
  // request without reply, and a form another station stored over it keeps its ban.
  if (ofGuest.size() > 1) return planFor(record, lines, rekeyed);
  if (standsAsBefore(record, ofGuest, peers_.formOf)) return storeAgain(record, ofGuest.front());
  if (ofGuest.size() == 1) {
    if (!keepBansIn(record, ofGuest.front(), ofGuest, plan)) {
      plan.end = Plan::End::SettledTo;
      plan.line = ofGuest.front();
    }
    return plan;
  }
  // Nothing of him stands there under his identities: given a new key by another station
  // (the status keeps his registration), or taken away. The first keeps the ban as well; the
  // second is the settling's to tell, after its windows.
  if (!rekeyed.first.isEmpty()) {
    const QString& line = rekeyed.first.front();
    if (!keepBansIn(record, line, {line}, plan)) plan.end = Plan::End::Finished;
  }
  return plan;
}

bool RecordSettling::keepBansIn(UnsettledRecord& record, const QString& line,
                                const QStringList& ofGuest, Plan& plan) {
  if (!peers_.formOf || !peers_.storeOfForm) return false;
  const std::optional<QString> kept =
      FormKeepingBans(peers_.formOf(line), peers_.formOf(record.wire));
  if (!kept) return false;
  const std::optional<std::pair<QString, QString>> store = peers_.storeOfForm(record.branch, *kept);
  if (!store) return false;
  // Every record of the guest goes, and the kept form alone comes back.
  QStringList ids{record.idCode, wireId(record.wire), wireId(line)};
  ids.removeDuplicates();
  for (const QString& each : std::as_const(ids))
    if (!each.isEmpty() && std::any_of(ofGuest.cbegin(), ofGuest.cend(),
                                       [&](const QString& l) { return LineHasKey(l, each); }))
      plan.deletes << peers_.deleteRequest(record.branch, each);
  wantStore(record, store->first, store->second, false);
  plan.putBack = true;
  plan.end = Plan::End::Store;
  return true;
}

RecordSettling::Plan RecordSettling::planFor(UnsettledRecord& record, const QStringList& lines,
                                             const SettlingPeers::Rekeyed& rekeyedLines) {
  using End = Plan::End;
  Plan plan;
  const QString id = wireId(record.wire);
  QStringList ids{record.idCode};
  if (id != record.idCode) ids << id;
  // What the file shows decides what is sent. An empty reply shows nothing: it may be a
  // reply lost on the way, and a file of guests that lasts empty for a while is no proof
  // that the guest's records are gone.
  if (lines.isEmpty()) {
    // Nothing is sent on what one empty reply lacks: another station's form of the guest may
    // stand there. Only a file that reads empty at every look, and once more after them, is
    // taken as one without guests: the wanted record goes in, and it ends only at a later
    // look that shows it alone. No delete goes before it: another station's store of the
    // guest may land between the last look and this station's requests, and a delete by his
    // identity would take it (with a ban) away; two forms side by side are sorted out at
    // that later look, as where forms meet.
    if (record.looks > 0) --record.looks;
    if (++record.emptyReads <= SettleLooks) return plan;
    if (!takeOtherForm(record) && record.otherSeen && peers_.gone) {
      plan.end = End::Gone;
      return plan;
    }
    plan.putBack = true;
    plan.end = End::StoreUnlessMoved;
    return plan;
  }
  record.emptyReads = 0;
  // A change may give the guest a new key: the wanted line stands under its own identity,
  // the previous one under the identity the road deleted.
  QStringList ofGuest;
  for (const QString& line : lines)
    if (LineHasKey(line, record.idCode) || LineHasKey(line, id)) ofGuest << line;
  // Another station's form of the guest: under the identities the road knows, or under a
  // key that station gave him (the last such line).
  std::optional<QString> rekeyed;
  if (peers_.formOf) {
    const QString wanted = peers_.formOf(record.wire);
    if (!record.before.isEmpty())
      for (const QString& line : std::as_const(ofGuest)) {
        const QString form = peers_.formOf(line);
        if (line == record.wire || form == wanted || form == record.before) continue;
        record.otherSeen = true;
        record.otherForm = form;
      }
    // Given a new key from the form the road was made on, or from the wanted one (the road's
    // store was carried out, and another station found him and changed him; a new guest as
    // well, who keeps the registration the store gave him).
    if (ofGuest.isEmpty() && !rekeyedLines.second.isEmpty()) rekeyed = rekeyedLines.second.last();
    if (rekeyed) record.otherSeen = true;
  }
  const bool onlyTheOldBeside =
      id != record.idCode && ofGuest.count(record.wire) == 1 &&
      std::none_of(ofGuest.cbegin(), ofGuest.cend(), [&](const QString& line) {
        return line != record.wire && LineHasKey(line, id);
      });
  if (ofGuest.size() > 1 && onlyTheOldBeside && keepOthersBansInWanted(record, ofGuest)) {
    // Beside the wanted line stands another station's form under the old key, with a ban or
    // a card the wanted one lacks: both go, and the wanted one comes back with them.
    for (const QString& each : std::as_const(ids))
      plan.deletes << peers_.deleteRequest(record.branch, each);
    plan.putBack = true;
    plan.end = End::Store;
    return plan;
  }
  if (ofGuest.size() > 1 && onlyTheOldBeside) {
    // The wanted line stands once, beside the record the road meant to delete (a changed
    // key): only that one goes.
    plan.deletes << peers_.deleteRequest(record.branch, record.idCode);
    plan.end = End::SettledTo;
    plan.line = record.wire;
    return plan;
  }
  if (ofGuest.size() > 1) {
    // The guest stands there more than once: all of it goes, and the wanted line alone
    // comes back. Nothing else is on its way for the guest any more. When another station
    // stored a form of him meanwhile, its form is the one that comes back (the last it
    // stored): this station's road, still unsettled, gives way to one that was carried out.
    if (record.otherSeen && peers_.formOf) {
      const QString wanted = peers_.formOf(record.wire);
      for (auto line = ofGuest.crbegin(); line != ofGuest.crend(); ++line) {
        const QString form = peers_.formOf(*line);
        if (*line == record.wire || form == wanted || form == record.before) continue;
        // With the ban and the card the wanted form carries, when it lacks them.
        const std::optional<QString> kept = FormKeepingBans(form, wanted);
        const std::optional<std::pair<QString, QString>> keptStore =
            kept && peers_.storeOfForm ? peers_.storeOfForm(record.branch, *kept) : std::nullopt;
        if (keptStore) {
          wantStore(record, keptStore->first, keptStore->second, false);
        } else if (const std::optional<QString> request =
                       peers_.storeRequest(record.branch, *line)) {
          wantStore(record, *line, *request, true);
        }
        break;
      }
    }
    // The wanted line comes back, with what another station's form beside it carries.
    if (!record.otherSeen) keepOthersBansInWanted(record, ofGuest);
    for (const QString& each : std::as_const(ids))
      if (std::any_of(ofGuest.cbegin(), ofGuest.cend(),
                      [&each](const QString& line) { return LineHasKey(line, each); }))
        plan.deletes << peers_.deleteRequest(record.branch, each);
    plan.putBack = true;
    plan.end = record.otherSeen && peers_.gone ? End::Gone : End::Store;
    return plan;
  }
  if (const std::optional<QString> other = besideUnderAnotherKey(record, ofGuest, rekeyedLines)) {
    // Two stations changed his key at once: he would stand twice.
    return endInOthersForm(record, *other);
  }
  if (ofGuest.contains(record.wire)) {
    plan.end = End::SettledTo;
    plan.line = record.wire;
  } else if (record.looks > 0) {
    --record.looks;  // a request may still come: looked at again after a window
  } else if (standsAsBefore(record, ofGuest, peers_.formOf)) {
    // Staff here were told this store is done: it goes in again, in place of the form before.
    return storeAgain(record, ofGuest.front());
  } else if (!ofGuest.isEmpty()) {
    // Another form of the guest stands there (the delete never took effect, or another
    // station stored its own): the server holds the guest, and the station takes it as it
    // is, with the ban and the card of the wanted form.
    if (!keepBansIn(record, ofGuest.front(), ofGuest, plan)) {
      plan.end = End::SettledTo;
      plan.line = ofGuest.front();
    }
  } else if (rekeyed) {
    // Another station gave the guest a new key: he stands there under it.
    if (!keepBansIn(record, *rekeyed, {*rekeyed}, plan)) {
      plan.end = End::SettledTo;
      plan.line = *rekeyed;
    }
  } else if (!rekeyedLines.registered.isEmpty()) {
    // Nothing of him stands under the keys the station knows, and a line of his registration
    // does: other stations changed more than one field of him since this road's form. Put
    // back, the wanted record would stand beside it, the guest twice.
    const QString& line = rekeyedLines.registered.last();
    if (!keepBansIn(record, line, {line}, plan)) {
      plan.end = End::SettledTo;
      plan.line = line;
    }
  } else if (!takeOtherForm(record) && record.otherSeen && peers_.gone) {
    // Another station's form of the guest stood there, and now none does: that station
    // changed his key or took him away. Its road ends what this one began.
    plan.end = End::Gone;
  } else {
    // The server holds no line of the guest: the wanted record goes in, as the only one (a
    // store that never arrived as well: the staff were told it would be settled), unless
    // another station moved him to another of the customer's branches.
    plan.end = End::StoreUnlessMoved;
  }
  return plan;
}

bool RecordSettling::takeOtherForm(UnsettledRecord& record) {
  // Nothing of the guest stands where another station's form of him stood since this road
  // began. No road of staff takes a guest away: he was given a new key (looked for before
  // this), moved (looked for before the store), or a delete of this road's own that landed
  // late took that form. It goes back in place of the wanted one, which gives way to a form
  // carried out, with the ban and the card the wanted one carries.
  if (record.otherForm.isEmpty() || !peers_.formOf || !peers_.storeOfForm) return false;
  const QString kept =
      FormKeepingBans(record.otherForm, peers_.formOf(record.wire)).value_or(record.otherForm);
  const std::optional<std::pair<QString, QString>> store = peers_.storeOfForm(record.branch, kept);
  if (!store) return false;
  wantStore(record, store->first, store->second, false);
  return true;
}

RecordSettling::Plan RecordSettling::endInOthersForm(UnsettledRecord& record, const QString& line) {
  Plan plan;
  if (!keepBansIn(record, line, {record.wire, line}, plan)) {
    plan.deletes << peers_.deleteRequest(record.branch, wireId(record.wire));
    plan.end = Plan::End::SettledTo;
    plan.line = line;
  }
  return plan;
}

RecordSettling::Plan RecordSettling::storeAgain(const UnsettledRecord& record,
                                                const QString& line) const {
  Plan plan;
  plan.deletes << peers_.deleteRequest(record.branch, wireId(line));
  plan.putBack = true;
  plan.end = Plan::End::Store;
  return plan;
}

bool RecordSettling::keepOthersBansInWanted(UnsettledRecord& record, const QStringList& ofGuest) {
  if (!peers_.formOf || !peers_.storeOfForm) return false;
  const QString wanted = peers_.formOf(record.wire);
  QString kept = wanted;
  for (const QString& line : ofGuest) {
    const QString form = peers_.formOf(line);
    if (line == record.wire || form == wanted || form == record.before) continue;
    kept = FormKeepingBans(kept, form).value_or(kept);
  }
  if (kept == wanted) return false;
  const std::optional<std::pair<QString, QString>> store = peers_.storeOfForm(record.branch, kept);
  if (!store) return false;
  record.wire = store->first;
  record.request = store->second;
  record.previousForm = false;
  return true;
}

void RecordSettling::carryOut(UnsettledRecord record, std::shared_ptr<const Plan> plan,
                              qsizetype step, Settled done) {
  using End = Plan::End;
  if (step < plan->deletes.size()) {
    const QString branch = record.branch;
    peers_.send(branch, plan->deletes.at(step),
                [this, record = std::move(record), plan, step,
                 done = std::move(done)](const std::optional<QString>& reply) mutable {
                  if (!platform::replyIs(reply, u"ok")) {
                    done(std::move(record), false);
                    return;
                  }
                  carryOut(std::move(record), plan, step + 1, std::move(done));
                });
    return;
  }
  if (plan->putBack) {
    record.putBack = true;
    record.looks = 0;
  }
  switch (plan->end) {
    case End::Unsettled:
      done(std::move(record), false);
      return;
    case End::LookAgain:
      if (record.looks > 0) {
        --record.looks;
        done(std::move(record), false);
        return;
      }
      [[fallthrough]];
    case End::StoreUnlessMoved: {
      const QStringList others =
          peers_.otherBranches ? peers_.otherBranches(record.branch) : QStringList();
      storeUnlessMoved(std::move(record), others, 0, std::move(done));
      return;
    }
    case End::Finished:
    case End::SettledTo:
      if (!plan->line.isEmpty()) {
        settleOnceInCustomer(std::move(record), std::move(plan), std::move(done));
        return;
      }
      if (plan->end == End::SettledTo) peers_.settled(record, plan->line);
      done(std::move(record), true);
      return;
    case End::Gone:
      peers_.gone(record);
      done(std::move(record), true);
      return;
    case End::Store:
      storeWanted(std::move(record), std::move(done));
      return;
  }
}

void RecordSettling::storeUnlessMoved(UnsettledRecord record, QStringList branches, qsizetype index,
                                      Settled done) {
  if (index >= branches.size()) {
    storeWanted(std::move(record), std::move(done));
    return;
  }
  const QString branch = branches.at(index);
  const auto& read = peers_.otherBranchLines ? peers_.otherBranchLines : peers_.branchLines;
  read(branch, [this, record = std::move(record), branches = std::move(branches), index, branch,
                done = std::move(done)](const std::optional<QStringList>& lines) mutable {
    // A file that cannot be read tells nothing: the guest is looked for again next round.
    if (!lines) {
      done(std::move(record), false);
      return;
    }
    const QString id = wireId(record.wire);
    QStringList ofGuest;
    for (const QString& line : *lines)
      if (LineHasKey(line, record.idCode) || LineHasKey(line, id)) ofGuest << line;
    if (!ofGuest.isEmpty()) {
      movedTo(std::move(record), branch, ofGuest.back(), ofGuest, std::move(done));
      return;
    }
    // Moved under a key the other station gave him with it (the last such line): every
    // line is decoded, beside the console.
    auto work = [lines = *lines, formOf = formOfForWork(), wire = record.wire,
                 before = record.before] {
      SettlingPeers::Rekeyed found;
      if (!formOf) return found;
      const QString wanted = formOf(wire);
      for (const QString& line : lines) {
        const QString form = formOf(line);
        if (sameGuestRekeyed(form, wanted, true) ||
            (!before.isEmpty() && sameGuestRekeyed(form, before, true)))
          found.first = QStringList{line};
      }
      return found;
    };
    auto looked = [this, record = std::move(record), branches = std::move(branches), index, branch,
                   done = std::move(done)](const SettlingPeers::Rekeyed& found) mutable {
      if (found.first.isEmpty())
        storeUnlessMoved(std::move(record), std::move(branches), index + 1, std::move(done));
      else
        movedTo(std::move(record), branch, found.first.front(), found.first, std::move(done));
    };
    if (peers_.beside && !lines->isEmpty())
      peers_.beside(std::move(work), std::move(looked));
    else
      looked(work());
  });
}

void RecordSettling::movedTo(UnsettledRecord record, const QString& branch, const QString& line,
                             const QStringList& ofGuest, Settled done) {
  // His form there, with the ban and the card the wanted one carries when it lacks them.
  const std::optional<QString> kept =
      peers_.formOf && peers_.storeOfForm
          ? FormKeepingBans(peers_.formOf(line), peers_.formOf(record.wire))
          : std::nullopt;
  const std::optional<std::pair<QString, QString>> store =
      kept ? peers_.storeOfForm(branch, *kept) : std::nullopt;
  if (!store && ofGuest.size() == 1) {
    peers_.settled(record, line);
    done(std::move(record), true);
    return;
  }
  // From here the guest's road is settled in that file: every record of him there goes, and
  // the kept form (or the last one there) comes back as his only one.
  UnsettledRecord there = record;
  there.branch = branch;
  if (store) {
    wantStore(there, store->first, store->second, false);
  } else if (const std::optional<QString> request = peers_.storeRequest(branch, line)) {
    wantStore(there, line, *request, true);
  } else {
    done(std::move(record), false);
    return;
  }
  there.putBack = true;
  QStringList ids{record.idCode, wireId(record.wire), wireId(line)};
  ids.removeDuplicates();
  auto plan = std::make_shared<Plan>();
  for (const QString& each : std::as_const(ids))
    if (!each.isEmpty() && std::any_of(ofGuest.cbegin(), ofGuest.cend(),
                                       [&](const QString& l) { return LineHasKey(l, each); }))
      plan->deletes << peers_.deleteRequest(branch, each);
  plan->putBack = true;
  plan->end = Plan::End::Store;
  // Written down as that file's before its first delete goes: a station ended between the
  // deletes and the store puts him back there at its next start, not into the file he left.
  records_.removeIf([&](const UnsettledRecord& r) {
    return !r.road && r.branch == record.branch && r.idCode == record.idCode;
  });
  put(there);
  save();
  carryOut(std::move(there), std::move(plan), 0, std::move(done));
}

QString RecordSettling::branchOfBefore(const UnsettledRecord& record) const {
  if (record.deleteOnly || record.before.isEmpty() || !peers_.otherBranchLines ||
      !peers_.otherBranches)
    return {};
  return StatusElement(record.before.split(QStringLiteral("---")).value(StatusField), 1)
      .value_or(QString());
}

void RecordSettling::settleOnceInCustomer(UnsettledRecord record, std::shared_ptr<const Plan> plan,
                                          Settled done) {
  const QString made = branchOfBefore(record);
  const QStringList others = made.isEmpty() ? QStringList() : peers_.otherBranches(record.branch);
  if (made.isEmpty() || (made != record.branch && !others.contains(made))) {
    if (plan->end == Plan::End::SettledTo) peers_.settled(record, plan->line);
    done(std::move(record), true);
    return;
  }
  // A road that moved the guest looks at the file he left; one made in its own file at the
  // customer's other files.
  const bool moved = made != record.branch;
  lookElsewhere(std::move(record), moved ? QStringList{made} : others, 0, moved, std::move(plan),
                std::move(done));
}

void RecordSettling::lookElsewhere(UnsettledRecord record, QStringList branches, qsizetype index,
                                   bool moved, std::shared_ptr<const Plan> plan, Settled done) {
  if (index >= branches.size()) {
    if (plan->end == Plan::End::SettledTo) peers_.settled(record, plan->line);
    done(std::move(record), true);
    return;
  }
  const QString branch = branches.at(index);
  peers_.otherBranchLines(branch, [this, record = std::move(record), branches = std::move(branches),
                                   index, moved, branch, plan = std::move(plan),
                                   done = std::move(done)](
                                      const std::optional<QStringList>& lines) mutable {
    // A file that cannot be read tells nothing: the guest is looked at again next round.
    if (!lines) {
      done(std::move(record), false);
      return;
    }
    findGuestIn(*lines, record,
                [this, record, branches = std::move(branches), index, moved, branch,
                 plan = std::move(plan), done = std::move(done)](const QStringList& there) mutable {
                  // The form the road was made on, still there, is what the move's delete
                  // left behind: it goes, and nothing of it is kept.
                  const bool others =
                      std::any_of(there.cbegin(), there.cend(), [&](const QString& line) {
                        return !peers_.formOf || peers_.formOf(line) != record.before;
                      });
                  if (there.isEmpty())
                    lookElsewhere(std::move(record), std::move(branches), index + 1, moved,
                                  std::move(plan), std::move(done));
                  else if (moved && others)
                    giveWayTo(std::move(record), branch, there, std::move(plan), std::move(done));
                  else
                    keepHere(std::move(record), branch, there, std::move(plan), std::move(done));
                });
  });
}

void RecordSettling::findGuestIn(const QStringList& lines, const UnsettledRecord& record,
                                 std::function<void(const QStringList&)> found) {
  // Under the keys the road knows, or under one another station gave him (every line is
  // decoded, beside the console).
  auto work = [lines, formOf = formOfForWork(), idCode = record.idCode, id = wireId(record.wire),
               wire = record.wire, before = record.before] {
    SettlingPeers::Rekeyed his;
    const QString wanted = formOf ? formOf(wire) : QString();
    for (const QString& line : lines) {
      bool of = LineHasKey(line, idCode) || LineHasKey(line, id);
      if (!of && formOf) {
        const QString form = formOf(line);
        of = sameGuestRekeyed(form, wanted, true) || sameGuestRekeyed(form, before, true);
      }
      if (of) his.first << line;
    }
    return his;
  };
  auto looked = [found = std::move(found)](const SettlingPeers::Rekeyed& his) { found(his.first); };
  if (peers_.beside && !lines.isEmpty())
    peers_.beside(std::move(work), std::move(looked));
  else
    looked(work());
}

void RecordSettling::giveWayTo(UnsettledRecord record, const QString& branch,
                               const QStringList& there, std::shared_ptr<const Plan> plan,
                               Settled done) {
  // His line here goes first; a station ended before he is settled there finds nothing of
  // him here at its next start, and the settling then finds him there (storeUnlessMoved).
  const QString line = plan->line;
  const QString here = record.branch;
  sendInTurn(here, QStringList{peers_.deleteRequest(here, wireId(line))}, 0,
             [this, record = std::move(record), branch, there, line,
              done = std::move(done)](bool sent) mutable {
               if (!sent) {
                 done(std::move(record), false);
                 return;
               }
               // What stood here is what he ends with there, with its ban and its card.
               record.wire = line;
               QString theirs = there.back();
               for (const QString& each : there)
                 if (!peers_.formOf || peers_.formOf(each) != record.before) theirs = each;
               movedTo(std::move(record), branch, theirs, there, std::move(done));
             });
}

void RecordSettling::keepHere(UnsettledRecord record, const QString& branch,
                              const QStringList& there, std::shared_ptr<const Plan> plan,
                              Settled done) {
  const QString& line = plan->line;
  // The ban and the card of what stands there stay with him here, and every line of him
  // there goes.
  const QString form = peers_.formOf ? peers_.formOf(line) : QString();
  QString kept = form;
  for (const QString& each : there)
    if (const QString other = peers_.formOf ? peers_.formOf(each) : QString();
        !other.isEmpty() && other != record.before)
      kept = FormKeepingBans(kept, other).value_or(kept);
  QStringList deletes;
  for (const QString& each : there)
    if (const QString request = peers_.deleteRequest(branch, wireId(each));
        !deletes.contains(request))
      deletes << request;
  auto next = std::make_shared<Plan>(*plan);
  next->deletes.clear();
  if (kept != form) {
    const std::optional<std::pair<QString, QString>> store =
        peers_.storeOfForm ? peers_.storeOfForm(record.branch, kept) : std::nullopt;
    // Without a store of the kept form, nothing there is taken away.
    if (!store) {
      if (plan->end == Plan::End::SettledTo) peers_.settled(record, line);
      done(std::move(record), true);
      return;
    }
    // Written down as wanted before anything goes: a station ended after the other file's
    // deletes still brings the ban and the card in here.
    wantStore(record, store->first, store->second, false);
    for (UnsettledRecord& r : records_)
      if (!r.road && r.branch == record.branch && r.idCode == record.idCode) r = record;
    save();
    next->deletes << peers_.deleteRequest(record.branch, wireId(line));
    next->putBack = true;
    next->end = Plan::End::Store;
  }
  sendInTurn(branch, deletes, 0,
             [this, record = std::move(record), next = std::move(next),
              done = std::move(done)](bool sent) mutable {
               if (!sent) {
                 done(std::move(record), false);
                 return;
               }
               if (next->end == Plan::End::Store) {
                 carryOut(std::move(record), std::move(next), 0, std::move(done));
                 return;
               }
               if (next->end == Plan::End::SettledTo) peers_.settled(record, next->line);
               done(std::move(record), true);
             });
}

void RecordSettling::sendInTurn(const QString& branch, QStringList requests, qsizetype index,
                                std::function<void(bool)> then) {
  if (index >= requests.size()) {
    then(true);
    return;
  }
  const QString request = requests.at(index);
  peers_.send(branch, request,
              [this, branch, requests = std::move(requests), index,
               then = std::move(then)](const std::optional<QString>& reply) mutable {
                if (!platform::replyIs(reply, u"ok")) {
                  then(false);
                  return;
                }
                sendInTurn(branch, std::move(requests), index + 1, std::move(then));
              });
}

void RecordSettling::storeWanted(UnsettledRecord record, Settled done) {
  // Written as sent before it goes, so that a station ended before the reply first looks at
  // the branch file at its next start instead of sending it once more.
  record.looks = SettleLooks;
  for (UnsettledRecord& r : records_)
    if (!r.road && r.branch == record.branch && r.idCode == record.idCode) r = record;
  save();
  const QString branch = record.branch;
  const QString request = record.request;
  peers_.send(branch, request,
              [this, record = std::move(record),
               done = std::move(done)](const std::optional<QString>& reply) mutable {
                // Stored, it ends only at a look that shows it as the guest's only line:
                // another station's road may have deleted the guest just before this
                // station's look and stored its own form just after, and the two then
                // stand side by side until a look sorts them out.
                // Refused, nothing is on its way: it goes again after another window.
                if (reply) record.looks = 0;
                done(std::move(record), false);
              });
}

WrittenRoad::WrittenRoad(RecordSettling& settling, const UnsettledRecord& record)
    : settling_(&settling), branch_(record.branch), idCode_(record.idCode) {
  settling.beginRoad(record);
}

WrittenRoad::WrittenRoad(WrittenRoad&& other) noexcept
    : settling_(std::exchange(other.settling_, nullptr)),
      branch_(std::move(other.branch_)),
      idCode_(std::move(other.idCode_)) {}

WrittenRoad::~WrittenRoad() {
  if (settling_) settling_->endRoad(branch_, idCode_);
}

}  // namespace guest
