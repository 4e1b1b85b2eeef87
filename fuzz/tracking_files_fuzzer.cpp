// The player-tracking files as the station reads them: the fuzz bytes are GNames.ini or
// TR5Data.ini (plain ANSI lines), and their lines double as the date texts of records and
// the stored values of TR5set.ini.
//
// - The lines that count are those of a plain reading with fewer than 3 characters dropped.
// - Every record has at least seven fields, the first ones those of the line.
// - The merge of the window's changes into the file: with no change it gives the file as it
//   is; with changes, every file line of a guest the window did not touch stays, in order,
//   and every line the window holds for a guest it changed is written.
// - The time-difference text of two dates read from the lines ends with "h m s" (hours under
//   24, minutes and seconds under 60), with days in front from one day on, and its minutes
//   are the whole minutes between the dates.
// - A minute box shows a plain decimal number for any stored text.

#include <QSet>

#include "fuzz_check.h"
#include "platform/clock.h"
#include "tracking/tracking_files.h"

namespace {

QStringList plainCountingLines(const QString& text) {
  QStringList lines;
  for (const QString& line : fuzz::plainLines(text))
    if (line.size() >= 3) lines << line;
  return lines;
}

QString entryOf(const QString& line) {
  return line.section(QLatin1Char(';'), 0, 0);
}

void checkMerge(const QStringList& disk) {
  FUZZ_CHECK(tracking::mergeRecords(disk, disk, disk) == disk, "no change gives the file");
  if (disk.isEmpty()) return;

  // The window read the file without its last line (appended since), started play for the
  // first guest and removed the second.
  QStringList base = disk;
  base.removeLast();
  QStringList working = base;
  if (!working.isEmpty()) {
    QStringList f = tracking::recordFields(working[0]);
    f[tracking::field::PlayStart] = QStringLiteral("05.03.2026 14:00:00");
    f[tracking::field::Device] = QStringLiteral("Gerät 1");
    working[0] = tracking::joinFields(f);
  }
  if (working.size() > 1) working.removeAt(1);
  // The guests the window changed: their lines differ between what it read and holds.
  QSet<QString> changed;
  for (const QString& line : base + working) {
    const QString entry = entryOf(line);
    const auto ofEntry = [&](const QStringList& list) {
      QStringList own;
      for (const QString& l : list)
        if (entryOf(l) == entry) own << l;
      return own;
    };
    if (ofEntry(base) != ofEntry(working)) changed.insert(entry);
  }
  const QStringList merged = tracking::mergeRecords(base, working, disk);

  const auto partOf = [&](const QStringList& list, bool ofChanged) {
    QStringList part;
    for (const QString& line : list)
      if (changed.contains(entryOf(line)) == ofChanged) part << line;
    return part;
  };
  FUZZ_CHECK(partOf(merged, false) == partOf(disk, false),
             "untouched guests' lines stay, in the file's order");
  QStringList written = partOf(working, true);
  QStringList writtenInMerged = partOf(merged, true);
  written.sort();
  writtenInMerged.sort();
  FUZZ_CHECK(writtenInMerged == written, "the window's lines of changed guests, once each");
}

void checkTime(const QStringList& lines) {
  if (lines.size() < 2) return;
  const QDateTime start = platform::parseDateTime(lines[0]);
  const QDateTime end = platform::parseDateTime(lines[1]);
  if (!start.isValid() || !end.isValid()) return;
  const tracking::TimeDiff diff = tracking::timeDifference(start, end);
  const qint64 seconds =
      (start.date().daysTo(end.date()) * 86400000LL + start.time().msecsTo(end.time())) / 1000;
  if (diff.errorNumber != 0) {
    FUZZ_CHECK(diff.text.isEmpty() && seconds / 86400 > tracking::MaxDays,
               "only more than 32767 days fail");
    return;
  }
  QStringList parts = diff.text.split(QLatin1Char(' '));
  qint64 days = 0;
  if (parts.size() == 4) {
    FUZZ_CHECK(parts[0].endsWith(QLatin1Char('T')), "days end with T");
    days = parts.takeFirst().chopped(1).toLongLong();
    FUZZ_CHECK(days >= 1, "days from one day on");
  }
  FUZZ_CHECK(parts.size() == 3, "hours, minutes, seconds");
  const int h = parts[0].toInt(), m = parts[1].toInt(), s = parts[2].toInt();
  FUZZ_CHECK(h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60, "parts in range");
  for (const QString& part : parts)
    FUZZ_CHECK(part == QString::number(part.toInt()), "no leading zeros");
  const qint64 whole = std::max<qint64>(seconds, 0);
  FUZZ_CHECK(days * 86400 + h * 3600 + m * 60 + s == whole, "the text is the difference");
  FUZZ_CHECK(tracking::minutesOf(diff.text) == whole / 60, "its minutes are the whole minutes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = fuzz::ansiText(data, size);
  const QStringList lines = tracking::fileLines(text);
  FUZZ_CHECK(lines == plainCountingLines(text), "the lines of a plain reading, 3 or more long");

  for (const QString& line : lines) {
    const QStringList fields = tracking::recordFields(line);
    const QStringList split = line.split(QLatin1Char(';'));
    FUZZ_CHECK(fields.size() >= tracking::FieldCount, "seven fields at least");
    FUZZ_CHECK(fields.mid(0, split.size()) == split, "the line's own fields first");
    const QString shown = tracking::minutesBoxText(line);
    for (QChar c : shown)
      FUZZ_CHECK(c.isDigit() || c == u'.' || c == u'-', "a plain decimal number");
    FUZZ_CHECK(!shown.isEmpty(), "a number is shown");
  }
  checkMerge(lines);
  checkTime(lines);
  return 0;
}
