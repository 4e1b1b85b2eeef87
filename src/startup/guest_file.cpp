#include "startup/guest_file.h"

#include <QRegularExpression>

namespace startup {

bool isGuestFileReply(const QString& reply) {
  if (reply.contains(QLatin1Char('<')) || reply.contains(QLatin1Char('>'))) return false;
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  static const QRegularExpression guestLine(QStringLiteral("^[0-9]+(-+[0-9]+)*$"));
  for (const QString& line : reply.split(lineEnd)) {
    const QString trimmed = line.trimmed();
    if (trimmed.size() >= 11 && guestLine.match(trimmed).hasMatch()) return true;
  }
  return false;
}

}  // namespace startup
