#include "guest/hall_station.h"

#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "guest/guest_list.h"
#include "guest/guest_record.h"
#include "guest/record_codec.h"
#include "guest/record_settling.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/paths.h"
#include "startup/branch_stamps.h"
#include "startup/station_marks.h"

namespace guest {

namespace {

constexpr int CardField = 13;
constexpr int StatusField = 15;

bool noValue(const QString& field) {
  return field.isEmpty() || field == EmptyFieldMark;
}

// The block type of a status (element 2) names a ban unless it is 0 or missing.
bool banned(const QString& status) {
  const QString type = status.section(QLatin1Char(';'), 2, 2).trimmed();
  return !type.isEmpty() && type != QLatin1String("0");
}

// `status` with the ban (block type and until date) of `from`.
QString withBanOf(const QString& status, const QString& from) {
  return (status.split(QLatin1Char(';')).mid(0, 2) + from.split(QLatin1Char(';')).mid(2))
      .join(QLatin1Char(';'));
}

// The status without its ban: the created moment and the owning branch.
QString statusOwner(const QString& status) {
  return status.section(QLatin1Char(';'), 0, 1);
}

QByteArray rowOf(const OwedLook& look) {
  QString row = look.branch + QLatin1Char(';') + look.wire;
  if (!look.replaced.isEmpty() || !look.before.isEmpty()) row += QLatin1Char(';') + look.replaced;
  if (!look.before.isEmpty()) row += QLatin1Char(';') + ListLineField(look.before);
  return platform::toAnsi(row) + "\r\n";
}

QString wireIdentity(const QString& wire) {
  return wire.section(QStringLiteral("---"), 0, 0);
}

// The store moved the guest: the form its road was made on names another owning branch than
// the file it went into (read as the settling reads it, RecordSettling::branchOfBefore).
bool movedIn(const OwedLook& look) {
  const QString from = StatusElement(look.before.split(QStringLiteral("---")).value(StatusField), 1)
                           .value_or(QString());
  return !from.isEmpty() && from != look.branch;
}

}  // namespace

std::optional<QString> FormKeepingBans(const QString& staying, const QString& other) {
  QStringList kept = staying.split(QStringLiteral("---"));
  const QStringList theirs = other.split(QStringLiteral("---"));
  if (kept.size() <= StatusField || theirs.size() <= StatusField) return std::nullopt;
  // A status that names no owner (fewer than three elements) is taken as it is.
  const bool keepBan = banned(theirs[StatusField]) && !banned(kept[StatusField]) &&
                       kept[StatusField].count(QLatin1Char(';')) >= 2;
  const bool keepCard = !noValue(theirs[CardField]) && noValue(kept[CardField]);
  if (!keepBan && !keepCard) return std::nullopt;
  // The other form with nothing but the ban or the card taken off: staff lifted them,
  // seeing them. (Any other difference is a form made without them.)
  bool madeOnOther = statusOwner(kept[StatusField]) == statusOwner(theirs[StatusField]) &&
                     kept.size() == theirs.size();
  for (qsizetype i = 0; madeOnOther && i < kept.size(); ++i) {
    if (i == StatusField)
      madeOnOther = kept[i] == theirs[i] || !banned(kept[i]);
    else if (i == CardField)
      madeOnOther = kept[i] == theirs[i] || noValue(kept[i]);
    else
      madeOnOther = kept[i] == theirs[i];
  }
  if (madeOnOther) return std::nullopt;
  if (keepBan) kept[StatusField] = withBanOf(kept[StatusField], theirs[StatusField]);
  if (keepCard) kept[CardField] = theirs[CardField];
  // A field that would run into its neighbour's separator ("-" at its end) is not taken.
  QString line = kept.join(QStringLiteral("---"));
  if (line.split(QStringLiteral("---")) != kept) return std::nullopt;
  return line;
}

bool AlikeButBanAndCard(const QString& a, const QString& b) {
  QStringList x = a.split(QStringLiteral("---"));
  QStringList y = b.split(QStringLiteral("---"));
  if (x.size() != y.size() || x.size() <= StatusField) return a == b;
  for (QStringList* form : {&x, &y}) {
    (*form)[StatusField] = statusOwner((*form)[StatusField]);
    (*form)[CardField].clear();
  }
  return x == y;
}

QList<OwedLook> ParseOwedLooks(const QByteArray& bytes) {
  QList<OwedLook> looks;
  for (const QByteArray& row : bytes.split('\n')) {
    const QStringList fields = platform::fromAnsi(row).trimmed().split(QLatin1Char(';'));
    if (fields.size() < 2 || fields.size() > 4) continue;
    const QString& branch = fields[0];
    const QString& wire = fields[1];
    const QString replaced = fields.value(2);
    // The identity replaced is left empty only before a form.
    const bool replacedRead =
        replaced.isEmpty()
            ? fields.size() != 3
            : replaced != wireIdentity(wire) &&
                  IsWireRecordLine(QStringList(16, replaced).join(QStringLiteral("---")));
    const std::optional<QString> before =
        fields.size() == 4 ? ListLineOfField(fields[3]) : std::optional<QString>(QString());
    if (branch.isEmpty() || branch.contains(QLatin1Char(' ')) || !IsWireRecordLine(wire) ||
        !replacedRead || !before)
      continue;
    looks.append({branch, wire, replaced, true, *before});
  }
  return looks;
}

QByteArray OwedLooksText(const QList<OwedLook>& looks) {
  QByteArray text;
  for (const OwedLook& look : looks) text += rowOf(look);
  return text;
}

QString UnsettledRecordsPath() {
  return DataFolder::file(QStringLiteral("unsettled.ini"));
}

QString OwedLooksPath() {
  return DataFolder::file(QStringLiteral("lookpending.ini"));
}

QStringList BranchesOwedInFiles() {
  QStringList branches;
  const auto name = [&](const QString& branch) {
    if (!branches.contains(branch)) branches << branch;
  };
  if (const std::optional<QString> text = platform::readTextFile(UnsettledRecordsPath()))
    for (const UnsettledLine& line : ParseUnsettledFile(*text).lines) name(line.branch);
  if (const std::optional<QByteArray> bytes = platform::readFileBytes(OwedLooksPath()))
    for (const OwedLook& look : ParseOwedLooks(*bytes)) name(look.branch);
  return branches;
}

bool OwedLooks::namesOnDisk(const QString& branch) const {
  return saved_ && std::any_of(looks_.cbegin(), looks_.cend(), [&](const OwedLook& look) {
           return look.branch == branch && look.lateAt == 0;
         });
}

bool OwedLooks::stampLooksSaved() const {
  return saved_ || onDisk().isEmpty();
}

void OwedLooks::open() {
  if (open_) return;
  open_ = true;
  const std::optional<QByteArray> bytes = platform::readFileBytes(path_);
  if (!bytes) return;
  looks_ = ParseOwedLooks(*bytes);
  // What could not be read goes: the file holds the looks as they are read.
  if (OwedLooksText(looks_) != *bytes) save();
}

void OwedLooks::add(const QString& branch, const QString& wire, const QString& replaced,
                    const QString& before) {
  open();
  const QString id = wireIdentity(wire);
  const QByteArray was = OwedLooksText(onDisk());
  looks_.removeIf(
      [&](const OwedLook& look) { return look.branch == branch && wireIdentity(look.wire) == id; });
  looks_.append({branch, wire, replaced == id ? QString() : replaced, false, before});
  // A new look is on the disk before the stamp goes: a station killed after the store
  // looks for it at its next start.
  const QByteArray now = OwedLooksText(onDisk());
  if (saved_ && now.startsWith(was))
    saved_ = platform::writeFileTail(path_, was.size(), now.mid(was.size()));
  else
    save();
}

void OwedLooks::forget(const QString& identity) {
  open();
  if (looks_.removeIf([&](const OwedLook& look) {
        return wireIdentity(look.wire) == identity || look.replaced == identity;
      }) > 0)
    save();
}

void OwedLooks::delay(const QString& branch) {
  open();
  for (OwedLook& look : looks_)
    if (look.branch == branch && look.lateAt == 0) look.delayed = true;
}

QList<OwedLook> OwedLooks::onDisk() const {
  QList<OwedLook> kept;
  for (const OwedLook& look : looks_)
    if (look.lateAt == 0) kept.append(look);
  return kept;
}

QList<OwedLook> OwedLooks::confirmed(const QString& branch, qint64 lateAt,
                                     const std::function<bool(const OwedLook&)>& lookLate) {
  open();
  QList<OwedLook> out;
  bool leftDisk = false;
  for (qsizetype i = looks_.size() - 1; i >= 0; --i) {
    OwedLook& look = looks_[i];
    if (look.branch != branch || look.lateAt > 0) continue;
    leftDisk = true;
    if (look.delayed) {
      out.prepend(look);
      looks_.removeAt(i);
    } else if (lookLate(look)) {
      look.lateAt = lateAt;
    } else {
      looks_.removeAt(i);
    }
  }
  // Each leaves the file: a late look is owed in this run alone.
  if (leftDisk || !saved_) save();
  return out;
}

QList<OwedLook> OwedLooks::lateDue(qint64 now) const {
  QList<OwedLook> due;
  for (const OwedLook& look : looks_)
    if (look.lateAt > 0 && look.lateAt <= now) due.append(look);
  return due;
}

namespace {

bool sameLate(const OwedLook& a, const OwedLook& b) {
  return a.branch == b.branch && a.wire == b.wire && a.lateAt == b.lateAt;
}

}  // namespace

int OwedLooks::lateAgain(const OwedLook& look, qint64 lateAt) {
  int untold = 0;
  for (OwedLook& owed : looks_)
    if (sameLate(owed, look)) {
      owed.lateAt = lateAt;
      untold = ++owed.lateReadsUntold;
    }
  return untold;
}

void OwedLooks::end(const OwedLook& look) {
  looks_.removeIf([&](const OwedLook& owed) { return sameLate(owed, look); });
  if (!saved_) save();
}

void OwedLooks::save() {
  const QList<OwedLook> kept = onDisk();
  if (kept.isEmpty()) {
    // Nothing owed is missing from the disk even where the file cannot go: a look it still
    // holds costs a look at the branch file after the next start.
    if (platform::pathExists(path_)) platform::deleteFile(path_);
    saved_ = true;
    return;
  }
  saved_ = platform::writeFileAtomic(path_, OwedLooksText(kept));
}

// --- The hall station ---------------------------------------------------------------------

HallStation::HallStation(HallPeers peers, QObject* parent)
    : QObject(parent), peers_(std::move(peers)) {}

// The station mark StampPending: the branch ids, joined by ",", whose change stamp the server
// has not confirmed; they are sent again at the next start and with the next store.
QStringList PendingStamps() {
  return startup::StationMark(startup::StampPendingKey).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString HallStation::stampUrlOf(const QString& branch) const {
  return startup::BranchStampUrl(peers_.customerFolder(), branch);
}

std::pair<QString, QString> HallStation::changeStampRequest(const QString& branch) const {
  const QString stamp =
      startup::NextStampText(platform::nowDate() + QLatin1Char(' ') + platform::nowTime(),
                             startup::StampsOnServer(stampUrlOf(branch)));
  return {ClientTimestampRequest(peers_.serverUrl(), peers_.loginId(), branch, stamp), stamp};
}

namespace {

// A stamp the server confirmed stands on the server: the next one is another text even within
// the second. (One sent again for the same change may repeat its text: a station that saw it
// took its copy after that change.)
void stampSent(const QString& stampUrl, const QString& stamp, const std::optional<QString>& reply) {
  if (platform::replyIs(reply, u"OK")) startup::NoteStampOnServer(stampUrl, stamp);
}

}  // namespace

void HallStation::sendChangeStamps(const QStringList& branches) {
  const QStringList before = PendingStamps();
  QStringList toSend = branches;
  for (const QString& pending : before)
    if (!toSend.contains(pending)) toSend << pending;
  // A road that held the console long already (a slow store) does not hold it for a stamp to
  // its time-out as well: that stamp and those after it go beside the console.
  const int stampTimeoutMs =
      peers_.timeoutMs() > 0 ? peers_.timeoutMs() : platform::DefaultHttpTimeoutMs;
  QStringList beside;
  QStringList failed;
  for (const QString& branch : toSend) {
    if (branch.isEmpty()) continue;
    const std::optional<qint64> holdLeftMs = peers_.roadHoldLeftMs();
    if (!beside.isEmpty() || (holdLeftMs && stampTimeoutMs > *holdLeftMs)) {
      beside << branch;
      continue;
    }
    // A stamp sent beside the console before this one speaks no more for the branch.
    ++stampsOwed_[branch];
    const auto [request, stamp] = changeStampRequest(branch);
    const std::optional<QString> reply = platform::httpGet(request, peers_.timeoutMs());
    stampSent(stampUrlOf(branch), stamp, reply);
    if (!platform::replyIs(reply, u"OK")) {
      failed << branch;
      owedLooks().delay(branch);
      forgetCheckedCopy(branch);
    } else {
      ownStampConfirmed(branch, stamp);
    }
  }
  if (failed != before) savePendingStamps(failed);
  if (!failed.isEmpty())
    stampAgainLater();
  else
    stampFailuresInARow_ = 0;
  for (const QString& branch : std::as_const(toSend))
    if (!failed.contains(branch) && !beside.contains(branch)) storesPublished(branch);
  sendChangeStampsBeside(beside);
}

void HallStation::forgetCheckedCopy(const QString& branch) {
  if (copyCurrent_.take(branch).read) branchReads_.remove(branch);
}

void HallStation::ownStampConfirmed(const QString& branch, const QString& stamp) {
  // The check before the road found the copy current, and only the road's own requests went
  // into the file since: the copy (with what the road put into the lists) is the file as at
  // this stamp. Another station that stored between the check and this stamp, within the
  // stamp's resolution, is not seen until the branch's next stamp of another station.
  // The stamp is seen as the server's stamp file holds it: the blank as "%20".
  const auto checked = copyCurrent_.find(branch);
  if (checked == copyCurrent_.end()) return;
  const QString seen = QString(stamp).replace(QLatin1Char(' '), QStringLiteral("%20"));
  if (!checked->read) {
    listsCurrentAt_.insert(branch, seen);
  } else if (const auto read = branchReads_.find(branch); read != branchReads_.end()) {
    // The file as the check read it, with the road's stores: the next road reads it only
    // when another station's stamp follows this one.
    read->stamp = seen;
    read->lines << checked->stored;
  }
  checked->stored.clear();
}

void HallStation::SendPendingStamps() {
  if (peers_.offline()) return;
  sendChangeStampsBeside(PendingStamps());
}

// A stamp newly owed is on the disk before its request goes: a power cut must not lose the
// change it tells the other stations of. Where unsettled.ini or lookpending.ini names the
// branch on the disk already, the mark need outlive a kill only: those files are synced
// before the record request goes and until its look ends, and a start owes the stamps of the
// branches they name. Once they no longer name a branch whose stamp is still owed, the
// mark is synced then. A stamp that ends only costs a stamp sent again (and a download)
// when a power cut takes its end away.
void HallStation::savePendingStamps(const QStringList& pending) {
  const QStringList before = PendingStamps();
  bool owesMore = false;
  for (const QString& branch : pending)
    if (!before.contains(branch)) {
      if (!stampNamedOnDisk(branch)) owesMore = true;
      stampsMarkedForKill_.insert(branch);
    }
  if (owesMore) stampsMarkedForKill_.clear();
  for (const QString& branch : before)
    if (!pending.contains(branch)) stampsMarkedForKill_.remove(branch);
  startup::SetStationMark(startup::StampPendingKey, pending.join(QLatin1Char(',')),
                          owesMore ? platform::Outlives::PowerCut : platform::Outlives::Kill);
}

bool HallStation::stampNamedOnDisk(const QString& branch) {
  return peers_.settling().namesOnDisk(branch) || owedLooks().namesOnDisk(branch);
}

void HallStation::keepOwedStampsOnDisk() {
  if (std::all_of(stampsMarkedForKill_.cbegin(), stampsMarkedForKill_.cend(),
                  [this](const QString& branch) { return stampNamedOnDisk(branch); }))
    return;
  if (startup::SyncStationMarks()) stampsMarkedForKill_.clear();
}

void HallStation::oweStamp(const QString& branch) {
  ++stampsOwed_[branch];
  QStringList pending = PendingStamps();
  if (pending.contains(branch)) return;
  pending << branch;
  savePendingStamps(pending);
}

void HallStation::sendChangeStampsBeside(const QStringList& branches) {
  for (const QString& branch : branches) {
    if (branch.isEmpty()) continue;
    // Owed before it goes: a station ended before the reply sends it at its next start.
    oweStamp(branch);
    const int owed = stampsOwed_.value(branch);
    ++stampsOnTheirWay_;
    const std::pair<QString, QString> stampRequest = changeStampRequest(branch);
    const QString& stamp = stampRequest.second;
    platform::httpGetAsync(stampRequest.first, peers_.timeoutMs(), this,
                           [this, branch, owed, stamp](const std::optional<QString>& reply) {
                             --stampsOnTheirWay_;
                             stampSent(stampUrlOf(branch), stamp, reply);
                             if (!platform::replyIs(reply, u"OK")) {
                               owedLooks().delay(branch);
                               forgetCheckedCopy(branch);
                               stampAgainLater();
                               return;
                             }
                             // A change owed since then is the next stamp's.
                             if (stampsOwed_.value(branch) != owed) return;
                             ownStampConfirmed(branch, stamp);
                             QStringList pending = PendingStamps();
                             if (pending.removeAll(branch) > 0) savePendingStamps(pending);
                             if (pending.isEmpty()) stampFailuresInARow_ = 0;
                             storesPublished(branch);
                           });
  }
}

bool HallStation::stampAgainDue() const {
  return stampAgainTimer_ && stampAgainTimer_->isActive();
}

void HallStation::stampAgainLater() {
  if (stampAgainDue()) return;
  if (!stampAgainTimer_) {
    stampAgainTimer_ = new QTimer(this);
    stampAgainTimer_->setSingleShot(true);
    connect(stampAgainTimer_, &QTimer::timeout, this, &HallStation::SendPendingStamps);
  }
  stampAgainTimer_->start(peers_.stampAgainMs() << std::min(stampFailuresInARow_, 6));
  ++stampFailuresInARow_;
}

void HallStation::recordRequestGoing(const QString& branch) {
  // Both written down before the request goes: a station ended anywhere between the change
  // and its stamp downloads the branch at its next start and sends the stamp then, so the
  // other stations learn of the change too.
  startup::OweDownload(branch);
  oweStamp(branch);
  // A read the road's check took stays, with the road's own stores, until its stamp.
  if (!copyCurrent_.value(branch).read) branchReads_.remove(branch);
}

void HallStation::storedSinceCheck(const QString& branch, const QString& wireLine) {
  if (const auto checked = copyCurrent_.find(branch); checked != copyCurrent_.end())
    checked->stored << wireLine;
}

void HallStation::deletedSinceCheck(const QString& branch) {
  // What the check read of the file no longer holds the guest: it is read again next time.
  if (copyCurrent_.value(branch).read) forgetCheckedCopy(branch);
}

ServerGuest HallStation::serverGuest(const QString& branch, const QString& idCode,
                                     bool emptyIsAnswer) {
  ServerGuest out;
  // The check's reads run beside the console: its events go on while a slow line brings the
  // file, and the road holds the console only for the requests the system makes blocking.
  const QString stampUrl = startup::BranchStampUrl(peers_.customerFolder(), branch);
  const int timeoutMs = peers_.timeoutMs();
  const std::optional<QString> stampReply = besideRoad<std::optional<QString>>(
      [stampUrl, timeoutMs] { return platform::httpGet(stampUrl, timeoutMs); });
  // A server that gives no reply to the short stamp request cannot say what it holds: its
  // file is not waited for as well, and nothing is sent.
  if (!stampReply) {
    copyCurrent_.remove(branch);
    return out;
  }
  const std::optional<QString> stamp = startup::StampOfReply(stampReply);
  if (stamp) startup::NoteStampOnServer(stampUrl, *stamp);
  // The stamp compared as the server showed it, never with this station's clock.
  if (stamp && (*stamp == startup::SeenStamp(branch) || *stamp == listsCurrentAt_.value(branch))) {
    copyCurrent_.insert(branch, {});
    out.known = out.unchanged = true;
    return out;
  }
  copyCurrent_.remove(branch);
  std::optional<QStringList> lines;
  if (const auto read = branchReads_.constFind(branch);
      stamp && read != branchReads_.cend() && read->stamp == *stamp) {
    lines = read->lines;
  } else {
    const QString fileUrl = BranchFileUrl(peers_.serverUrl(), peers_.customerFolder(), branch);
    lines = besideRoad<std::optional<QStringList>>([fileUrl, timeoutMs, emptyIsAnswer] {
      // A branch's file may be long: it is read as a file, not as a script's reply, taken as
      // long as its bytes flow (the time-out is its stall limit), and split where it lies.
      const auto read = [&] {
        return BranchFileLinesOfBytes(platform::httpGetBytes(fileUrl, timeoutMs));
      };
      std::optional<QStringList> found = emptyIsAnswer ? BranchLinesBelieved(read) : read();
      if (found && found->isEmpty() && !emptyIsAnswer) found.reset();
      // A branch that never had a guest has no file on the server yet: its first guest goes
      // in.
      if (!found && emptyIsAnswer && platform::httpGetReply(fileUrl, timeoutMs).status == 404)
        found = QStringList();
      return found;
    });
    // Kept for the next road while nothing changes it: one file, the one read last.
    branchReads_.clear();
    if (lines && stamp) branchReads_.insert(branch, {*stamp, *lines});
  }
  if (lines && stamp && branchReads_.contains(branch)) copyCurrent_.insert(branch, {true, {}});
  if (!lines) return out;
  out.known = true;
  for (const QString& line : std::as_const(*lines))
    if (LineHasKey(line, idCode)) out.lines << line;
  return out;
}

OwedLooks& HallStation::owedLooks() {
  if (!owedLooks_) owedLooks_ = std::make_unique<OwedLooks>(OwedLooksPath());
  owedLooks_->open();
  return *owedLooks_;
}

bool HallStation::settleLook(const OwedLook& look, FirstLook first) {
  // A road of the station's own on the guest since then looks at the file itself.
  RecordSettling& settling = peers_.settling();
  const QString id = wireIdentity(look.wire);
  const std::optional<QString> request = peers_.storeRequest(look.branch, look.wire);
  if (settling.contains(id) || (!look.replaced.isEmpty() && settling.contains(look.replaced)) ||
      !request)
    return false;
  UnsettledRecord record{look.branch, look.replaced.isEmpty() ? id : look.replaced, look.wire,
                         *request};
  record.firstLook = first;
  record.before = look.before;
  record.toldStored = true;
  settling.add(record);
  return true;
}

void HallStation::storesPublished(const QString& branch) {
  // Every store whose stamp was not confirmed at once goes to the settling, which looks at
  // the file at once, beside the console. Each store that carries a ban owes its late look a
  // window from now: only such a store goes in again after it (lookedLate). A move owes it as
  // well, for the file he left. Any other look would end as it is.
  bool added = false;
  for (const OwedLook& look : owedLooks().confirmed(
           branch, platform::tickCount() + peers_.lateWindowMs(),
           [this](const OwedLook& look) { return carriesBan(look) || movedIn(look); }))
    added = settleLook(look, FirstLook::Published) || added;
  keepOwedStampsOnDisk();
  armLateLook();
  if (added) peers_.settling().SettleRecords();
}

void HallStation::armLateLook() {
  std::optional<qint64> next;
  for (const OwedLook& look : owedLooks().looks())
    if (look.lateAt > 0 && !lateLooksReading_.contains(look.branch))
      next = std::min(next.value_or(look.lateAt), look.lateAt);
  if (!lateLookTimer_) {
    lateLookTimer_ = new QTimer(this);
    lateLookTimer_->setSingleShot(true);
    connect(lateLookTimer_, &QTimer::timeout, this, &HallStation::LookLate);
  }
  if (!next) {
    lateLookTimer_->stop();
    return;
  }
  lateLookTimer_->start(
      int(std::clamp<qint64>(*next - platform::tickCount(), 0, peers_.lateWindowMs())));
}

void HallStation::LookLate() {
  const qint64 now = platform::tickCount();
  QStringList branches;
  for (const OwedLook& look : owedLooks().lateDue(now))
    if (!branches.contains(look.branch) && !lateLooksReading_.contains(look.branch))
      branches << look.branch;
  for (const QString& branch : std::as_const(branches)) {
    lateLooksReading_.insert(branch);
    ++lateLooksOnTheirWay_;
  }
  armLateLook();
  for (const QString& branch : std::as_const(branches))
    peers_.branchLines(branch, [this, branch, now](const std::optional<QStringList>& lines) {
      --lateLooksOnTheirWay_;
      lateLooksReading_.remove(branch);
      lookedLate(branch, lines, now);
    });
}

bool HallStation::carriesBan(const OwedLook& look) const {
  if (!peers_.formOf) return false;
  const QStringList fields = peers_.formOf(look.wire).split(QStringLiteral("---"));
  return fields.size() > StatusField && banned(fields[StatusField]);
}

void HallStation::lookedLate(const QString& branch, const std::optional<QStringList>& lines,
                             qint64 dueAt) {
  bool added = false;
  for (const OwedLook& look : owedLooks().lateDue(dueAt)) {
    if (look.branch != branch) continue;
    const QString id = wireIdentity(look.wire);
    QStringList ofGuest;
    for (const QString& line : lines.value_or(QStringList()))
      if (LineHasKey(line, id) || (!look.replaced.isEmpty() && LineHasKey(line, look.replaced)))
        ofGuest << line;
    // Any form that stands ends the look as it is: another station's later road on the store
    // (a lift of its ban with a change) looks the same as one made on a list without it.
    // A guest found nowhere may be in the middle of such a road (its delete landed, its store
    // still owed), as a reply that tells nothing may be lost on the way: he is looked for
    // again a window later, as often as the settling looks for a store without reply, and
    // only then is he the settling's (FirstLook::Late). Meanwhile nothing holds the station's
    // own roads on him.
    // Only a store that carries a ban goes in again so (a move owes the look for the file he
    // left, below): any other, put back over another station's road made on it whose store
    // its settling still owes (a station may be off for hours), would read to that settling
    // as staff lifting the ban its road put on.
    // A move found as it went ends only once the file he left is read as well: a road there
    // on a list that had not seen the move, answered at the same moment, stored him there
    // again, and he would stand twice. The settling looks there after its own file and sorts
    // the two out as for a move left to it.
    if (!ofGuest.isEmpty()) {
      if (movedIn(look) && ofGuest.size() == 1 && peers_.formOf &&
          peers_.formOf(ofGuest.front()) == peers_.formOf(look.wire))
        added = settleLook(look, FirstLook::Published) || added;
      owedLooks().end(look);
      continue;
    }
    // Found nowhere, a move without a ban is left as it is (another station's road on it).
    if (!carriesBan(look)) {
      owedLooks().end(look);
      continue;
    }
    // Counted, the look is owed a window later: it is ended as it now stands.
    OwedLook again = look;
    again.lateAt = platform::tickCount() + peers_.lateWindowMs();
    if (owedLooks().lateAgain(look, again.lateAt) < SettleLooks) continue;
    added = settleLook(look, FirstLook::Late) || added;
    owedLooks().end(again);
  }
  keepOwedStampsOnDisk();
  armLateLook();
  if (added) peers_.settling().SettleRecords();
}

void HallStation::storesPublishedBefore() {
  QStringList branches;
  for (const OwedLook& look : owedLooks().looks())
    if (!branches.contains(look.branch)) branches << look.branch;
  for (const QString& branch : std::as_const(branches))
    if (!PendingStamps().contains(branch)) storesPublished(branch);
}

}  // namespace guest
