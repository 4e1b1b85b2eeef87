// Station files the client reads back after a run, and the server's entrance log it looks a
// line up in (the fuzz bytes as the file, ANSI), against plain readings.
//
// - The owed entrance log lines: a row is taken only when it is whole (ends in a line end)
//   and its three fields are right; what is taken is written back as it was read. A row
//   added after the whole rows adds its line, a sent mark changes its line alone, a row
//   marked as settled drops its line alone.
// - The server's log: a line is found exactly when a row equals it; bytes whose rows are not
//   all entrance log lines tell nothing.
// - cl.ini: whole exactly when it is an INI text that ends in a line end.
// - The door switch-offs owed in cl.ini: stations 0 to 5, each once, in ascending order,
//   written back as they were read.
// - A station guest file is whole exactly when every line that is not blank is a record.

#include <QRegularExpression>

#include "admission/outcome_rules.h"
#include "admission/owed_log.h"
#include "devices/relays.h"
#include "fuzz_check.h"
#include "platform/ini.h"
#include "startup/guest_file.h"
#include "startup/start.h"

namespace {

void checkOwedLog(const QByteArray& bytes) {
  const QList<admission::OwedLogLine> owed = admission::parseOwedLog(bytes);
  FUZZ_CHECK(owed.size() <= bytes.count('\n'), "a row is taken only with its line end");
  for (const admission::OwedLogLine& line : owed) {
    FUZZ_CHECK(!line.line.isEmpty(), "a taken row has a line");
    for (QChar ch : line.line) FUZZ_CHECK(ch.unicode() >= 0x20, "no control character");
    FUZZ_CHECK(!line.logName.contains(u';') && !line.logName.contains(u'/') &&
                   !line.logName.contains(u'\\'),
               "the log name is a plain file name");
  }
  FUZZ_CHECK(admission::parseOwedLog(admission::owedLogText(owed)) == owed,
             "what is taken is written back as it was read");

  // The file as it grows and is marked in place.
  const admission::OwedLogRead read = admission::readOwedLog(bytes);
  FUZZ_CHECK(read.lines == owed, "the lines read are the lines taken");
  FUZZ_CHECK(read.end <= bytes.size() && (read.end == 0 || bytes[read.end - 1] == '\n') &&
                 bytes.indexOf('\n', read.end) < 0,
             "the whole rows end at the last line end");
  qint64 rowBytes = 0;
  for (qsizetype i = 0; i < read.rows.size(); ++i) {
    FUZZ_CHECK(i == 0 || read.rows[i] > read.rows[i - 1], "the rows in their order");
    FUZZ_CHECK(read.rows[i] == 0 || bytes[read.rows[i] - 1] == '\n', "a row begins a line");
    rowBytes += bytes.indexOf('\n', read.rows[i]) + 1 - read.rows[i];
    const QByteArray row = admission::owedLogRow(read.lines[i]);
    FUZZ_CHECK(admission::readOwedLog(row).lines == QList{read.lines[i]},
               "a line taken is written as a row that reads back as it");
  }
  FUZZ_CHECK(rowBytes + read.spent == read.end, "every byte owes a line or nothing");
  // What a later write puts after the whole rows: a new row is one more line; a sent mark
  // changes its line alone; a row marked as settled drops its line alone.
  const QByteArray kept = bytes.left(read.end);
  const admission::OwedLogLine added{
      "2026_1_10002.ini", "AAxy01021980_15.01.2026_09:05:30_1_10003", {}};
  FUZZ_CHECK(admission::readOwedLog(kept + admission::owedLogRow(added)).lines ==
                 read.lines + QList{added},
             "a row added adds its line");
  if (read.lines.isEmpty()) return;
  const qsizetype last = read.lines.size() - 1;
  QList<admission::OwedLogLine> resent = read.lines;
  resent[last].sentAt = QDateTime();
  FUZZ_CHECK(
      admission::readOwedLog(kept + "+" + QByteArray::number(read.rows[last]) + ";-\r\n").lines ==
          resent,
      "a sent mark changes its line alone");
  QByteArray settled = kept;
  settled[read.rows[0]] = '#';
  FUZZ_CHECK(admission::readOwedLog(settled).lines == read.lines.mid(1),
             "a row marked settled drops its line alone");
}

void checkServerLog(const QByteArray& bytes) {
  const QList<QByteArray> rows = bytes.split('\n');
  const QString line = rows.isEmpty() ? QString() : platform::fromAnsi(rows.first()).trimmed();
  const std::optional<bool> holds = admission::logHoldsLine(bytes, line);
  if (!holds) return;
  bool found = false;
  for (QByteArray row : rows) {
    if (row.endsWith('\r')) row.chop(1);
    found = found || (!row.trimmed().isEmpty() && platform::fromAnsi(row) == line);
  }
  FUZZ_CHECK(*holds == found, "a line is found exactly when a row equals it");
}

void checkClIni(const QByteArray& bytes) {
  const bool whole = platform::ini::isIniText(bytes) && !bytes.trimmed().isEmpty() &&
                     (bytes.endsWith('\n') || bytes.endsWith('\r'));
  FUZZ_CHECK(startup::clIniDamage(bytes).isEmpty() == whole,
             "cl.ini is whole exactly when it is an INI text ending in a line end");
  FUZZ_CHECK(!startup::clIniDamage(std::nullopt).isEmpty(), "an unreadable cl.ini is damaged");
}

void checkOwedRelayOffs(const QByteArray& bytes) {
  const QList<int> stations = devices::owedRelayOffStations(platform::fromAnsi(bytes));
  for (qsizetype i = 0; i < stations.size(); ++i) {
    FUZZ_CHECK(stations[i] >= 0 && stations[i] < devices::RelayStations, "a station 0 to 5");
    FUZZ_CHECK(i == 0 || stations[i - 1] < stations[i], "each once, in ascending order");
  }
  FUZZ_CHECK(devices::owedRelayOffStations(devices::owedRelayOffText(stations)) == stations,
             "what is taken is written back as it was read");
}

void checkGuestFile(const QByteArray& bytes) {
  static const QRegularExpression record(QStringLiteral("^[0-9][0-9-]*$"));
  bool whole = true;
  for (QByteArray row : bytes.split('\n')) {
    if (row.endsWith('\r')) row.chop(1);
    const QString text = platform::fromAnsi(row);
    if (text.trimmed().isEmpty()) continue;
    const qsizetype fields = text.split(QStringLiteral("---")).size();
    whole = whole && record.match(text).hasMatch() &&
            (fields == 16 || (fields == 17 && text.endsWith(QStringLiteral("---"))));
  }
  FUZZ_CHECK(startup::isWholeGuestFile(bytes) == whole,
             "a guest file is whole exactly when every line not blank is a record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  checkOwedLog(bytes);
  checkServerLog(bytes);
  checkClIni(bytes);
  checkOwedRelayOffs(bytes);
  checkGuestFile(bytes);
  return 0;
}
