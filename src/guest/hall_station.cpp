#include "guest/hall_station.h"

#include <QStringList>

#include "guest/guest_record.h"
#include "guest/record_codec.h"
#include "guest/record_settling.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"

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
  if (!look.replaced.isEmpty()) row += QLatin1Char(';') + look.replaced;
  return platform::toAnsi(row) + "\r\n";
}

QString wireIdentity(const QString& wire) {
  return wire.section(QStringLiteral("---"), 0, 0);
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

QList<OwedLook> ParseOwedLooks(const QByteArray& bytes) {
  QList<OwedLook> looks;
  for (const QByteArray& row : bytes.split('\n')) {
    const QStringList fields = platform::fromAnsi(row).trimmed().split(QLatin1Char(';'));
    if (fields.size() < 2 || fields.size() > 3) continue;
    const QString& branch = fields[0];
    const QString& wire = fields[1];
    const QString replaced = fields.value(2);
    if (branch.isEmpty() || branch.contains(QLatin1Char(' ')) || !IsWireRecordLine(wire) ||
        (fields.size() == 3 &&
         (replaced.isEmpty() || replaced == wireIdentity(wire) ||
          !IsWireRecordLine(QStringList(16, replaced).join(QStringLiteral("---"))))))
      continue;
    looks.append({branch, wire, replaced, true});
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
  return saved_ && std::any_of(looks_.cbegin(), looks_.cend(),
                               [&](const OwedLook& look) { return look.branch == branch; });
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

void OwedLooks::add(const QString& branch, const QString& wire, const QString& replaced) {
  open();
  const QString id = wireIdentity(wire);
  const qsizetype before = looks_.size();
  looks_.removeIf(
      [&](const OwedLook& look) { return look.branch == branch && wireIdentity(look.wire) == id; });
  OwedLook look{branch, wire, replaced == id ? QString() : replaced, false};
  const QByteArray row = rowOf(look);
  looks_.append(look);
  // A new look is on the disk before the stamp goes: a station killed after the store
  // looks for it at its next start.
  if (saved_ && looks_.size() == before + 1)
    saved_ = platform::writeFileTail(path_, OwedLooksText(looks_).size() - row.size(), row);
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
    if (look.branch == branch) look.delayed = true;
}

QList<OwedLook> OwedLooks::confirmed(const QString& branch) {
  open();
  QList<OwedLook> out;
  const qsizetype before = looks_.size();
  looks_.removeIf([&](const OwedLook& look) {
    if (look.branch != branch) return false;
    if (look.delayed) out.append(look);
    return true;
  });
  if (looks_.size() != before || !saved_) save();
  return out;
}

void OwedLooks::save() {
  if (looks_.isEmpty()) {
    // Nothing owed is missing from the disk even where the file cannot go: a look it still
    // holds costs a look at the branch file after the next start.
    if (platform::pathExists(path_)) platform::deleteFile(path_);
    saved_ = true;
    return;
  }
  saved_ = platform::writeFileAtomic(path_, OwedLooksText(looks_));
}

}  // namespace guest
