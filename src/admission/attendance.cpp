/*
 * Derives the leaving line and the proof queue row by splitting an entering line at ";" and
 * reading its elements by fixed position, and appends finished lines to a log file chosen by
 * month.
 */
#include "admission/attendance.h"

#include <QStringList>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace admission {

QString covidLogPath(const QDate& date) {
  return QString(DataFolder::COVIDlog) + platform::monthStamp(date) + QStringLiteral(".log");
}

void appendCovidLog(const QString& line) {
  platform::makeFolder(DataFolder::COVIDlog);
  // The month comes from the clock at writing, not from the date inside the line.
  platform::appendLine(covidLogPath(platform::clock().now().date()), line);
}

QString leavingLine(const QString& enteringLine, const QDateTime& now) {
  const QStringList elements = enteringLine.split(QLatin1Char(';'));
  QString line = platform::shortDate(now.date()) + QLatin1Char(';') +
                 platform::shortTime(now.time()) + QLatin1Char(';');
  // Elements 2 to 9 are family name to phone; 10 is "++EINLASS++" and is left out. A short line
  // yields empty elements, so the positions hold.
  for (int i = 2; i <= 9; ++i) line += elements.value(i) + QLatin1Char(';');
  return line + QStringLiteral(";++VERLASSEN++");
}

QString proofQueueRow(const QString& enteringLine) {
  const QStringList elements = enteringLine.split(QLatin1Char(';'));
  const QTime at = platform::parseTime(elements.value(1));
  // An unreadable or absent time leaves this empty, and the row then starts with " - ".
  const QString time = at.isValid() ? QStringLiteral("%1:%2").arg(at.hour()).arg(at.minute(), 2, 10,
                                                                                 QLatin1Char('0'))
                                    : QString();
  return time + QStringLiteral(" - ") + elements.value(2) + QLatin1Char(' ') + elements.value(3);
}

}  // namespace admission
