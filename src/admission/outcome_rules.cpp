/*
 * Builds the texts an admission shows, logs and sends, and reads the logged ones back; the
 * functions keep no admission state between calls. For the entrance log, the guest's key goes into
 * the line, and the line goes with the month's file name into the server request. Lines still owed
 * pass through the row format here, and a server log can be searched for a line to learn whether
 * it arrived.
 */
#include "admission/outcome_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <span>

#include "admission/owed_log.h"
#include "guest/guest_record.h"
#include "guest/word_search.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/http.h"

namespace admission {

std::optional<PointDoor> doorOfPoint(const QString& inputPoint) {
  // Index 0 gives {0, 1, 1}, a box of its own with the relay and display of gate 1; index 3 gives
  // {3, 3, 3}.
  const int point = guest::inputPointIndex(inputPoint);
  if (point < 0) return std::nullopt;
  // The counter point uses the relay and the display of gate 1.
  return PointDoor{point, std::max(point, 1), std::max(point, 1)};
}

QString lastFiveEntry(const QTime& time, const guest::GuestFields& fields) {
  // An alias of "xy" counts as none, so the entry then ends in " - " with nothing after it.
  const QString alias = fields[4] == QLatin1String("xy") ? QString() : fields[4];
  return time.toString(QStringLiteral("hh:mm")) + QStringLiteral(" - ") + fields[2] +
         QStringLiteral("  ") + fields[1] + QStringLiteral(" - ") + alias;
}

QString cardGuestEntry(const QTime& time, const guest::GuestFields& fields) {
  // The hour has no leading zero here, unlike in lastFiveEntry: five past nine is "9:05", not
  // "09:05".
  return fields[0] + QLatin1Char(';') + fields[2] + QLatin1Char(';') + fields[1] +
         QLatin1Char(';') + time.toString(QStringLiteral("H:mm"));
}

QString registerErrorText(int state) {
  switch (state) {
    case 2:
      return QStringLiteral("HESSEN Abfrage nicht möglich - OASIS - TimeOut !");
    case 3:
      return QStringLiteral("Ungültiges Zeichen - HESSEN Abfrage nicht möglich !");
    case 4:
      return QStringLiteral(
          "OASIS - Abfrage ergab mehrere Treffer. Bitte manuell mit Ausweis prüfen !");
    case 5:
      return QStringLiteral("OASIS Abfrage nicht möglich!");
    case 6:
      return QStringLiteral("OASIS - Abfrage - Geburtstaum nicht gültig > 120 Jahre");
    case 7:
      return QStringLiteral("OASIS meldet - Wartungsarbeiten!");
    case 8:
      return QStringLiteral("OASIS meldet - ungültige Eingabe");
    default:
      return QString();
  }
}

QString entranceLogKey(const guest::GuestFields& loaded) {
  if (!loaded[0].isEmpty()) return loaded[0];
  // Works on a copy, so the caller's fields stay as loaded. The key is built from the padded and
  // encoded fields, so both steps must come before it.
  guest::GuestFields stored = loaded;
  guest::PadForStore(stored);
  guest::EncodeDatensatz(std::span<QString>(stored));
  return guest::BuildGuestKey(stored);
}

QString entranceLogName(const QDate& date, const QString& branch) {
  // March 2024 at branch 12 gives "2024_3_12.ini", a form that isMonthlyLogName in owed_log.cpp
  // accepts.
  return QStringLiteral("%1_%2_%3.ini").arg(date.year()).arg(date.month()).arg(branch);
}

QString entranceLogLine(const QString& key, const QDateTime& now, int admitted,
                        const QString& status) {
  if (!status.contains(QLatin1Char(';'))) return QString();
  // A status of "1;12;x" gives owner "12"; one of "1;" passes the check above and gives an empty
  // owner.
  const QString owner = status.section(QLatin1Char(';'), 1, 1);
  return QStringList{key, now.date().toString(QStringLiteral("dd.MM.yyyy")),
                     now.time().toString(QStringLiteral("hh:mm:ss")), QString::number(admitted),
                     owner}
      .join(QLatin1Char('_'));
}

QString entranceLogRequest(const QString& baseUrl, const QString& customerFolder,
                           const QString& logName, const QString& line) {
  // Name and line are escaped separately, so the "---" between them goes out as it stands.
  return baseUrl + QStringLiteral("DATA/") + customerFolder + QStringLiteral("/writelog.cgi?") +
         platform::escapeQueryValue(logName) + QStringLiteral("---") +
         platform::escapeQueryValue(line);
}

QByteArray owedLogText(const QList<OwedLogLine>& lines) {
  QByteArray text;
  for (const OwedLogLine& owed : lines) {
    const QString sent =
        owed.sentAt.isValid() ? platform::shortDateTime(owed.sentAt) : QStringLiteral("-");
    text +=
        platform::toAnsi(sent + QLatin1Char(';') + owed.logName + QLatin1Char(';') + owed.line) +
        "\r\n";
  }
  return text;
}

QList<OwedLogLine> parseOwedLog(const QByteArray& text) {
  // Goes through the station's own reader so that later sent marks are applied; the row places it
  // also finds are dropped.
  return readOwedLog(text).lines;
}

std::optional<bool> logHoldsLine(const QByteArray& logBytes, const QString& line) {
  // The key may itself contain "_", as the first part matches anything on the row; the owner at
  // the end may not.
  static const QRegularExpression logLine(QRegularExpression::anchoredPattern(
      QStringLiteral("[^\\r\\n]*_\\d\\d\\.\\d\\d\\.\\d{4}_\\d\\d:\\d\\d:\\d\\d_-?\\d+_[^_]*")));
  // The rows are compared as bytes, so the line is brought into the ANSI form first.
  const QByteArray wanted = platform::toAnsi(line);
  bool holds = false;
  bool rows = false;
  for (QByteArray row : logBytes.split('\n')) {
    if (row.endsWith('\r')) row.chop(1);
    if (row.trimmed().isEmpty()) continue;
    if (!logLine.match(platform::fromAnsi(row)).hasMatch()) return std::nullopt;
    rows = true;
    // No early exit on a hit: a later row that is no log line must still turn the result into
    // nullopt.
    holds = holds || row == wanted;
  }
  // A log without rows gives "unknown" rather than "not there".
  if (!rows) return std::nullopt;
  return holds;
}

}  // namespace admission
