/*
 * Appends one dated line per event to a monthly log file of the branch, whose path is built anew
 * for each line.
 */
#include "startup/system_log.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace startup {

QString systemLogFile(const QDate& date, const QString& branchId) {
  return DataFolder::Log + QStringLiteral("sys_") + platform::monthStamp(date) + QLatin1Char('_') +
         branchId + QStringLiteral(".ini");
}

void appendSystemLog(const QString& branchId, const QString& text) {
  // One clock reading serves file name, date and time, so a line written at midnight cannot mix
  // two days.
  const QDateTime now = platform::clock().now();
  platform::appendLine(systemLogFile(now.date(), branchId),
                       platform::shortDate(now.date()) + QLatin1Char('_') +
                           platform::shortTime(now.time()) + QLatin1Char('_') + text);
}

}  // namespace startup
