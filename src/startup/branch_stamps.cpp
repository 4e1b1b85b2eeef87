#include "startup/branch_stamps.h"

#include <QDateTime>
#include <QHash>

#include "platform/clock.h"
#include "startup/start.h"
#include "startup/station_marks.h"

namespace startup {

QString SeenStampKey(const QString& branchId) {
  return QStringLiteral("seenstamp") + branchId;
}

std::optional<QString> StampOfReply(const std::optional<QString>& reply) {
  if (!reply) return std::nullopt;
  const QString stamp = reply->trimmed();
  if (stamp.isEmpty() || stamp.contains(QLatin1Char('<'))) return std::nullopt;
  // A line break or another control character inside is no stamp of the server's: the
  // date-time reading would pass it, and a setting keeps only its first line.
  for (const QChar c : stamp)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return std::nullopt;
  QString readable = stamp;
  readable.replace(QStringLiteral("%20"), QStringLiteral(" "));
  if (!platform::parseDateTime(readable).isValid()) return std::nullopt;
  return stamp;
}

bool StampCallsForDownload(const std::optional<QString>& reply, const QString& seen) {
  if (seen.isEmpty()) return true;
  const std::optional<QString> stamp = StampOfReply(reply);
  return !stamp || *stamp != seen;
}

namespace {
// The stamp texts the station saw at each stamp address in this run (the newest last; a few
// dozen are kept).
constexpr qsizetype StampsKept = 64;
QHash<QString, QStringList>& stampsSeen() {
  static QHash<QString, QStringList> seen;
  return seen;
}
QString readableStamp(const QString& stamp) {
  QString readable = stamp.trimmed();
  readable.replace(QStringLiteral("%20"), QStringLiteral(" "));
  return readable;
}
}  // namespace

void NoteStampOnServer(const QString& stampUrl, const QString& stamp) {
  if (stamp.isEmpty()) return;
  QStringList& seen = stampsSeen()[stampUrl];
  seen.removeAll(stamp);
  seen.append(stamp);
  if (seen.size() > StampsKept) seen.removeFirst();
}

QStringList StampsOnServer(const QString& stampUrl) {
  return stampsSeen().value(stampUrl);
}

QString NextStampText(const QString& now, const QStringList& seen) {
  QStringList texts;
  for (const QString& s : seen) texts << readableStamp(s);
  if (!texts.contains(readableStamp(now))) return now;
  QDateTime at = platform::parseDateTime(readableStamp(now));
  if (!at.isValid()) return now;
  QString text;
  do {
    at = at.addSecs(1);
    text = at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
  } while (texts.contains(text));
  return text;
}

QString BranchStampUrl(const QString& customerFolder, const QString& branchId) {
  return CentralServerURL() + QStringLiteral("DATA/") + customerFolder +
         QStringLiteral("/timestamp/") + branchId + QStringLiteral(".ini");
}

QString SeenStamp(const QString& branchId) {
  return StationMark(SeenStampKey(branchId));
}

// Neither write is synced. A stamp seen that a power cut takes away downloads the branch
// once more. The download owed before a record request goes out stands beside the change
// stamp owed for it, which is synced before the request goes: that stamp owed downloads the
// branch at the next start as well.
void SetSeenStamp(const QString& branchId, const QString& stamp) {
  SetStationMark(SeenStampKey(branchId), stamp, platform::Outlives::Kill);
}

bool OweDownload(const QString& branchId) {
  if (branchId.isEmpty()) return true;
  return SetStationMark(SeenStampKey(branchId), QString(), platform::Outlives::Kill);
}

}  // namespace startup
