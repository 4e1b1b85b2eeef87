/*
 * Keeps the station's marks in a file of their own, under one INI section, and moves marks still
 * found in cl.ini into it. Single marks are read and written by key, with the caller choosing what
 * a write must outlive. The move merges both files' values and writes the marks file before it
 * removes the keys from cl.ini.
 */
#include "startup/station_marks.h"

#include <QStringList>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "startup/branch_stamps.h"
#include "startup/start.h"

namespace startup {

namespace {

const QString Temp = QStringLiteral("temp");

bool isMarkKey(const QString& key) {
  return key.compare(RelayOffPendingKey, Qt::CaseInsensitive) == 0 ||
         key.compare(StampPendingKey, Qt::CaseInsensitive) == 0 ||
         key.startsWith(SeenStampKey(QString()), Qt::CaseInsensitive);
}

QString valueIn(const QByteArray& content, const QString& key) {
  const std::optional<QByteArray> stored = platform::ini::findValue(content, Temp, key);
  return stored ? platform::ini::readResult(*stored) : QString();
}

// The mark `key` of both files joined (see MoveStationMarksFromClIni).
QString joined(const QString& key, const std::optional<QByteArray>& kept, const QString& moved) {
  // A key stored with an empty value counts as present here, so it still takes part in the join.
  if (!kept || !platform::ini::findValue(*kept, Temp, key)) return moved;
  const QString had = valueIn(*kept, key);
  // Two different stamps leave no way to tell which holds, so the mark becomes empty.
  if (key.startsWith(SeenStampKey(QString()), Qt::CaseInsensitive))
    return had == moved ? had : QString();
  // The other marks are comma lists and are united, kept items first: "a,b" joined with "b,c"
  // gives "a,b,c". Joining the same list again adds nothing, so a move can be repeated.
  QStringList items = had.split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& item : moved.split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (!items.contains(item)) items << item;
  return items.join(QLatin1Char(','));
}

}  // namespace

QString StationMarksFile() {
  return DataFolder::file(QStringLiteral("stationmarks.ini"));
}

QString StationMark(const QString& key) {
  return iniDateien::GetINISetting(StationMarksFile(), Temp, key, QString());
}

bool SetStationMark(const QString& key, const QString& value, platform::Outlives outlives) {
  return iniDateien::SaveINISettingInPlace(StationMarksFile(), Temp, key, value, outlives);
}

// Writes the file's present bytes back unchanged, this time to outlive a power cut; false when the
// file cannot be read or written.
bool SyncStationMarks() {
  const std::optional<QByteArray> bytes = platform::readFileBytes(StationMarksFile());
  return bytes &&
         platform::writeFileInPlace(StationMarksFile(), *bytes, platform::Outlives::PowerCut);
}

void MoveStationMarksFromClIni() {
  const std::optional<QByteArray> cl = platform::readFileBytes(clIni());
  if (!cl) return;
  QStringList keys = platform::ini::keysOf(*cl, Temp);
  keys.removeIf([](const QString& key) { return !isMarkKey(key); });
  if (keys.isEmpty()) return;
  const std::optional<QByteArray> kept = platform::readFileBytes(StationMarksFile());
  QList<iniDateien::IniValue> values;
  for (const QString& key : std::as_const(keys))
    values.append({Temp, key, joined(key, kept, valueIn(*cl, key))});
  // On the disk before cl.ini loses them: a station ended in between finds them in both.
  if (!platform::writeFileInPlace(StationMarksFile(),
                                  platform::ini::withValues(kept.value_or(QByteArray()), values),
                                  platform::Outlives::PowerCut))
    return;
  platform::writeFileAtomic(clIni(), platform::ini::withoutKeys(*cl, Temp, keys));
}

}  // namespace startup
