// Station files the client reads back after a run, and the server's entrance log it looks a
// line up in (the fuzz bytes as the file, ANSI), against plain readings.
//
// - The owed entrance log lines: a row is taken only when it is whole (ends in a line end)
//   and its three fields are right; what is taken is written back as it was read.
// - The server's log: a line is found exactly when a row equals it; bytes whose rows are not
//   all entrance log lines tell nothing.
// - cl.ini: whole exactly when it is an INI text that ends in a line end.
// - The door switch-offs owed in cl.ini: stations 0 to 5, each once, in ascending order,
//   written back as they were read.
// - A station guest file is whole exactly when every line that is not blank is a record.

#include <QRegularExpression>

#include "admission/outcome_rules.h"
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
