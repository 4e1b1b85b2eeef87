/*
 * Turns a command into a request address and the reply into what the panel should show. It keeps
 * no state: the caller passes in the numbers now shown and takes the new ones, with the next poll
 * interval, from the Reading.
 */
#include "admission/people_counter.h"

#include <QStringList>

#include "platform/numbers.h"

namespace admission::counter {

QString commandWord(int command) {
  switch (command) {
    case In:
      return QStringLiteral("IN");
    case Out:
      return QStringLiteral("OUT");
    case GetCap:
      return QStringLiteral("GETCAP");
    case GetPos:
      return QStringLiteral("GETPOS");
    case InMax:
      return QStringLiteral("INMAX");
    default:
      return QString();
  }
}

QString requestUrl(const QString& host, int command) {
  return QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(Port) +
         QLatin1Char('/') + commandWord(command);
}

Numbers splitCapacity(const QString& reply, const QString& shownMaximum) {
  const QStringList parts = reply.split(QLatin1Char('-'));
  // Parts after the second are dropped: "12-100-5" gives 12 and 100.
  return {parts.value(0), parts.size() > 1 ? parts[1] : shownMaximum};
}

bool admissionOpen(const Numbers& numbers) {
  // "37-150" leaves 113 and is open; "150-150" leaves 0 and is full.
  return platform::leadingNumber(numbers.maximum) - platform::leadingNumber(numbers.present) > 0;
}

Reading readReply(int command, const QString& reply, const Numbers& shown) {
  if (reply.isEmpty())
    return {State::Unreachable, UnreachablePollMs, {QStringLiteral("-"), QStringLiteral("-")}};
  // Only an INMAX reply carries numbers, so other replies keep those shown.
  if (command != InMax) return {State::Answered, PollMs, shown};
  const Numbers numbers = splitCapacity(reply, shown.maximum);
  return {admissionOpen(numbers) ? State::Open : State::Full, PollMs, numbers};
}

}  // namespace admission::counter
