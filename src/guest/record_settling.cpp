#include "guest/record_settling.h"

#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "guest/guest_record.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/paths.h"

namespace guest {

namespace {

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

// Whether two list lines are one guest's, the second under a key another station gave him:
// registered in the same second at the same branch (the status keeps both through every
// change), with the same first name, and the family name or the birth date as before.
bool sameGuestRekeyed(const QString& line, const QString& before) {
  const QStringList a = line.split(QStringLiteral("---"));
  const QStringList b = before.split(QStringLiteral("---"));
  if (a.size() < 16 || b.size() < 16) return false;
  const QString registered = b[15].section(QLatin1Char(';'), 0, 1);
  return !registered.isEmpty() && a[15].section(QLatin1Char(';'), 0, 1) == registered &&
         a[2] == b[2] && (a[1] == b[1] || a[5] == b[5]);
}

bool flag(const QString& text, bool& value) {
  if (text != QLatin1String("0") && text != QLatin1String("1")) return false;
  value = text == QLatin1String("1");
  return true;
}

}  // namespace

QByteArray UnsettledFileText(const QList<UnsettledRecord>& records) {
  QByteArray text;
  for (const UnsettledRecord& r : records) {
    QStringList fields{r.branch, QString::number(int(r.putBack)),
                       QString::number(int(r.previousForm)), r.wire, QString::number(r.looks)};
    if (!r.before.isEmpty())
      fields << r.idCode << QString::number(int(r.deleteOnly)) << QString::number(int(r.otherSeen))
             << QString::fromLatin1(QUrl::toPercentEncoding(r.before));
    else if (r.deleteOnly)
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
    bool ok = parts.size() >= 4 && parts.size() <= 9 && parts.size() != 8 && !parts[0].isEmpty() &&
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
    if (ok && parts.size() == 9) {
      read.before = QUrl::fromPercentEncoding(parts[8].toLatin1());
      ok = flag(parts[7], read.otherSeen) && read.before.contains(QLatin1String("---")) &&
           QUrl::toPercentEncoding(read.before) == parts[8].toLatin1();
    }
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
    }
  records_.removeIf([&record](const UnsettledRecord& r) {
    return r.branch == record.branch && r.idCode == record.idCode;
  });
  records_.append(record);
}

void RecordSettling::add(UnsettledRecord record) {
  record.quietUntil = platform::tickCount() + lateWindowMs;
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

bool RecordSettling::contains(const QString& idCode) const {
  return std::any_of(records_.cbegin(), records_.cend(),
                     [&idCode](const UnsettledRecord& r) { return !r.road && ofGuest(r, idCode); });
}

std::optional<QString> RecordSettling::earlierStoreDone(const QString& branch,
                                                        const QString& idCode) {
  auto earlierOfThis = [&](const UnsettledRecord& r) {
    return r.branch == branch && r.idCode == idCode && !r.putBack;
  };
  if (idCode.isEmpty() || std::none_of(records_.cbegin(), records_.cend(), earlierOfThis))
    return std::nullopt;
  const std::optional<QStringList> lines = peers_.branchLines(branch);
  if (!lines) return std::nullopt;
  for (const UnsettledRecord& r : records_) {
    if (!earlierOfThis(r) || !lines->contains(r.wire)) continue;
    const QString line = r.wire;
    records_.removeIf(earlierOfThis);
    arm();
    return line;
  }
  return std::nullopt;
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

void RecordSettling::SettleRecords() {
  settleDue(QString());
}

bool RecordSettling::settleGuest(const QString& idCode) {
  settleDue(idCode);
  return !contains(idCode);
}

void RecordSettling::settleDue(const QString& idCode) {
  for (qsizetype i = 0; i < records_.size();) {
    if (records_[i].road || (!idCode.isEmpty() && !ofGuest(records_[i], idCode)) ||
        records_[i].quietUntil > platform::tickCount()) {
      ++i;
      continue;
    }
    UnsettledRecord record = records_[i];
    const bool done = settleRecord(record);
    // The record may have been written as sent meanwhile: it is found by its guest.
    const auto at = std::find_if(records_.begin(), records_.end(), [&](const UnsettledRecord& r) {
      return r.branch == record.branch && r.idCode == record.idCode;
    });
    if (done) {
      if (at != records_.end()) records_.erase(at);
      continue;
    }
    record.quietUntil = platform::tickCount() + lateWindowMs;
    if (at != records_.end()) *at = record;
    ++i;
  }
  arm();
}

bool RecordSettling::settleRecord(UnsettledRecord& record) {
  if (record.deleteOnly) {
    // Nothing of the guest may stay in this file: the server's "ok" to the delete, or the
    // file showing the record gone, ends it. An empty file shows nothing.
    const std::optional<QStringList> lines = peers_.branchLines(record.branch);
    if (lines && !lines->isEmpty() &&
        std::none_of(lines->cbegin(), lines->cend(),
                     [&](const QString& line) { return LineHasKey(line, record.idCode); }))
      return true;
    return platform::replyIs(peers_.send(record.branch, record.request), u"ok");
  }
  // What the file shows decides what is sent. An empty reply shows nothing: it may be a
  // reply lost on the way, and a file of guests that lasts empty for a while is no proof
  // that the guest's records are gone.
  const std::optional<QStringList> lines = peers_.branchLines(record.branch);
  if (!lines) return false;
  const QString id = wireId(record.wire);
  if (lines->isEmpty()) {
    // Nothing is sent on what one empty reply lacks: another station's form of the guest may
    // stand there. Only a file that reads empty at every look, and once more after them, is
    // taken as one without guests: then the server's own word that nothing of the guest
    // stands there (each of his records deleted, "ok") comes before the wanted record goes in
    // as his only one.
    if (record.looks > 0) --record.looks;
    if (++record.emptyReads <= SettleLooks) return false;
    if (record.otherSeen && peers_.gone) {
      peers_.gone(record);
      return true;
    }
    QStringList ids{record.idCode};
    if (id != record.idCode) ids << id;
    for (const QString& each : std::as_const(ids))
      if (!each.isEmpty() &&
          !platform::replyIs(peers_.send(record.branch, peers_.deleteRequest(record.branch, each)),
                             u"ok"))
        return false;
  } else {
    record.emptyReads = 0;
  }
  // A change may give the guest a new key: the wanted line stands under its own identity,
  // the previous one under the identity the road deleted.
  QStringList ofGuest;
  for (const QString& line : *lines)
    if (LineHasKey(line, record.idCode) || LineHasKey(line, id)) ofGuest << line;
  // Another station's form of the guest: under the identities the road knows, or under a
  // key that station gave him (the last such line).
  std::optional<QString> rekeyed;
  if (!record.before.isEmpty() && peers_.formOf) {
    const QString wanted = peers_.formOf(record.wire);
    record.otherSeen =
        record.otherSeen || std::any_of(ofGuest.cbegin(), ofGuest.cend(), [&](const QString& line) {
          const QString form = peers_.formOf(line);
          return line != record.wire && form != wanted && form != record.before;
        });
    if (ofGuest.isEmpty())
      for (const QString& line : *lines) {
        const QString form = peers_.formOf(line);
        if (form != wanted && sameGuestRekeyed(form, record.before)) rekeyed = line;
      }
    if (rekeyed) record.otherSeen = true;
  }
  const bool onlyTheOldBeside =
      id != record.idCode && ofGuest.count(record.wire) == 1 &&
      std::none_of(ofGuest.cbegin(), ofGuest.cend(), [&](const QString& line) {
        return line != record.wire && LineHasKey(line, id);
      });
  if (ofGuest.size() > 1 && onlyTheOldBeside) {
    // The wanted line stands once, beside the record the road meant to delete (a changed
    // key): only that one goes.
    const std::optional<QString> deleted =
        peers_.send(record.branch, peers_.deleteRequest(record.branch, record.idCode));
    if (!platform::replyIs(deleted, u"ok")) return false;
    ofGuest = QStringList{record.wire};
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
        if (const std::optional<QString> request = peers_.storeRequest(record.branch, *line)) {
          record.wire = *line;
          record.request = *request;
          record.previousForm = true;
          record.otherSeen = false;
        }
        break;
      }
    }
    QStringList ids{record.idCode};
    if (id != record.idCode) ids << id;
    for (const QString& each : ids) {
      if (std::none_of(ofGuest.cbegin(), ofGuest.cend(),
                       [&each](const QString& line) { return LineHasKey(line, each); }))
        continue;
      const std::optional<QString> deleted =
          peers_.send(record.branch, peers_.deleteRequest(record.branch, each));
      if (!platform::replyIs(deleted, u"ok")) return false;
    }
    ofGuest.clear();
    record.putBack = true;
    record.looks = 0;
  }
  if (ofGuest.contains(record.wire)) {
    peers_.settled(record, record.wire);
    return true;
  }
  if (record.looks > 0) {
    --record.looks;  // a request may still come: looked at again after a window
    return false;
  }
  if (!ofGuest.isEmpty()) {
    // Another form of the guest stands there (the delete never took effect): the server
    // holds the guest, and the station takes it as it is.
    peers_.settled(record, ofGuest.front());
    return true;
  }
  if (rekeyed) {
    // Another station gave the guest a new key: he stands there under it.
    peers_.settled(record, *rekeyed);
    return true;
  }
  if (record.otherSeen && peers_.gone) {
    // Another station's form of the guest stood there, and now none does: that station
    // changed his key or took him away. Its road ends what this one began.
    peers_.gone(record);
    return true;
  }
  // The server holds no line of the guest: the wanted record goes in, as the only one (a
  // store that never arrived as well: the staff were told it would be settled). It is
  // written as sent before it goes, so that a station ended before the reply first looks
  // at the branch file at its next start instead of sending it once more.
  record.looks = SettleLooks;
  for (UnsettledRecord& r : records_)
    if (r.branch == record.branch && r.idCode == record.idCode) r = record;
  save();
  const std::optional<QString> reply = peers_.send(record.branch, record.request);
  if (platform::replyIs(reply, u"OK")) {
    peers_.settled(record, record.wire);
    return true;
  }
  if (reply) record.looks = 0;  // refused: nothing is on its way, it goes again
  return false;                 // looked at again after another window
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
