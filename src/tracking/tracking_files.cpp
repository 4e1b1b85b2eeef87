/*
 * Turns the tracking files' text into records and back, merges record lists and measures elapsed
 * time, without opening a file itself. File text passes through fileLines, recordFields splits a
 * single record, and joinFields and fileText lead back to text. mergeRecords compares whole lines
 * grouped by entry, so it needs the list as last synchronised besides the two current ones.
 * minutesOf reads the text that timeDifference builds, so both must agree on its form.
 */
#include "tracking/tracking_files.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/numbers.h"
#include "platform/paths.h"

namespace tracking {

QString settingsFile() {
  return DataFolder::file(QStringLiteral("TR5set.ini"));
}

QString settingsSection() {
  return QStringLiteral("SET");
}

QString deviceNameFile() {
  return DataFolder::file(QStringLiteral("GNames.ini"));
}

QString recordFile() {
  return DataFolder::file(QStringLiteral("TR5Data.ini"));
}

QString logFile(const QString& folder, const QDate& date, const QString& branch) {
  QString path = folder;
  if (!path.endsWith(QLatin1Char('\\'))) path += QLatin1Char('\\');
  return path + QString::number(date.year()) + QLatin1Char('_') + QString::number(date.month()) +
         QLatin1Char('_') + branch + QStringLiteral("_TR5.ini");
}

QStringList defaultDeviceNames() {
  QStringList names;
  for (int i = 1; i <= 10; ++i) names << QStringLiteral("Gerät %1").arg(i);
  return names;
}

QStringList fileLines(const QString& text) {
  QStringList lines;
  qsizetype begin = 0;
  const auto take = [&](qsizetype end) {
    // A name of two characters such as "G1" is dropped along with the blank lines.
    if (end - begin >= 3) lines << text.mid(begin, end - begin);
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    take(i);
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    begin = i + 1;
  }
  take(text.size());
  return lines;
}

QString fileText(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

QStringList recordFields(const QString& record) {
  QStringList fields = record.split(QLatin1Char(';'));
  while (fields.size() < FieldCount) fields << NoValue;
  return fields;
}

QString joinFields(const QStringList& fields) {
  return fields.join(QLatin1Char(';'));
}

QString presentRecord(const QStringList& fields) {
  return fields[field::Entry] + QLatin1Char(';') + fields[field::Arrival] +
         QStringLiteral(";_;_;_;_;_");
}

// The length test rules out "_"; the list must reach index 3, which one from recordFields does.
bool showsAsPlaying(const QStringList& fields) {
  return fields[field::PlayStart].size() > 4 && !fields[field::Arrival].isEmpty();
}

int findRecord(const QStringList& records, const QString& entry) {
  if (entry.isEmpty()) return -1;
  // The last of several lines with one entry wins. This exact pass covers the whole list first, so
  // "Meier" is not answered by a later "Meiering" while it has its own line.
  for (qsizetype i = records.size() - 1; i >= 0; --i)
    if (recordFields(records[i])[field::Entry] == entry) return int(i);
  for (qsizetype i = records.size() - 1; i >= 0; --i)
    if (records[i].contains(entry)) return int(i);
  return -1;
}

namespace {

QString entryOf(const QString& record) {
  return record.section(QLatin1Char(';'), 0, 0);
}

// Lines with the same entry keep their order, so a different order or number among them counts as
// a change.
QHash<QString, QStringList> byEntry(const QStringList& records) {
  QHash<QString, QStringList> lines;
  for (const QString& record : records) lines[entryOf(record)] << record;
  return lines;
}

}  // namespace

// Example: base is A and B, working has A edited and B removed, disk is A, B and C. A and B count
// as changed, so the result is the edited A followed by C.
QStringList mergeRecords(const QStringList& base, const QStringList& working,
                         const QStringList& disk) {
  const QHash<QString, QStringList> before = byEntry(base);
  const QHash<QString, QStringList> now = byEntry(working);
  QSet<QString> changed;
  for (auto it = before.begin(); it != before.end(); ++it)
    if (now.value(it.key()) != it.value()) changed.insert(it.key());
  // The first loop finds edited and removed entries, since a missing key yields an empty list;
  // this one adds the entries that are new in working.
  for (auto it = now.begin(); it != now.end(); ++it)
    if (before.value(it.key()) != it.value()) changed.insert(it.key());

  QStringList merged;
  QSet<QString> placed;
  const auto place = [&](const QString& entry) {
    if (placed.contains(entry)) return;
    placed.insert(entry);
    // A removed guest has no lines in now, so nothing is appended and his line drops out of the
    // file.
    merged << now.value(entry);
  };
  for (const QString& line : disk) {
    const QString entry = entryOf(line);
    if (changed.contains(entry))
      place(entry);
    else
      merged << line;
  }
  for (const QString& line : working) {
    const QString entry = entryOf(line);
    if (changed.contains(entry)) place(entry);
  }
  return merged;
}

TimeDiff timeDifference(const QDateTime& start, const QDateTime& end) {
  if (!start.isValid() || !end.isValid())
    return {QString(), 13, QStringLiteral("Typen unverträglich")};
  // The dates as the station's clock shows them, so a day is always 86400 seconds.
  const qint64 ms = start.date().daysTo(end.date()) * 86400000LL + start.time().msecsTo(end.time());
  const auto computed = [](const QString& text) { return TimeDiff{text, 0, QString()}; };
  // This also catches every negative difference, so the divisions below see positive numbers only.
  if (ms < 1000) return computed(QStringLiteral("0 0 0"));
  const qint64 seconds = ms / 1000;
  const qint64 days = seconds / 86400;
  if (days > MaxDays) return {QString(), 6, QStringLiteral("Überlauf")};
  const qint64 rest = seconds % 86400;
  // 90061 seconds are one day and a rest of 3661, which gives "1T 1 1 1".
  const QString hms =
      QStringLiteral("%1 %2 %3").arg(rest / 3600).arg(rest / 60 % 60).arg(rest % 60);
  if (days >= 1) return computed(QString::number(days) + QStringLiteral("T ") + hms);
  return computed(hms);
}

int minutesOf(const QString& diffText) {
  QStringList parts = diffText.split(QLatin1Char(' '));
  qint64 days = 0;
  // Taking the day part off puts the hours at index 0 in both forms: "1T 2 5 0" gives 1440 + 120 +
  // 5 = 1565.
  if (!parts.isEmpty() && parts.first().endsWith(QLatin1Char('T'))) {
    days = platform::leadingInt(parts.takeFirst());
  }
  const qint64 hours = parts.size() > 0 ? platform::leadingInt(parts[0]) : 0;
  const qint64 minutes = parts.size() > 1 ? platform::leadingInt(parts[1]) : 0;
  const qint64 total = days * 1440 + hours * 60 + minutes;
  return int(std::clamp<qint64>(total, INT_MIN, INT_MAX));
}

QString plainNumber(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  if (value == std::floor(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
  QString text = QString::number(value, 'f', 15);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  // A tiny negative value such as -1e-16 is written with zeros only and trimmed to "-0".
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

QString minutesBoxText(const QString& stored) {
  return plainNumber(platform::leadingNumber(stored));
}

}  // namespace tracking
