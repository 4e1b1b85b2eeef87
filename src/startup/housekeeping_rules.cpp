/*
 * Works out the console's timing decisions and splits or builds the document texts from the
 * arguments alone; it holds no state, so the caller keeps the counter.
 */
#include "startup/housekeeping_rules.h"

namespace startup::housekeeping {

double creditedCounter(double counter, int credit) {
  return counter > CreditAboveSeconds ? counter - credit : counter;
}

bool restartDue(double counter) {
  return counter > RestartAfterSeconds;
}

std::optional<int> holdSeconds(int deIndex) {
  static constexpr int seconds[] = {15, 30, 60, 120, 180};
  if (deIndex < 0 || deIndex >= int(std::size(seconds))) return std::nullopt;
  return seconds[deIndex];
}

bool holdExpired(double counter, double lastp, int deIndex) {
  const auto hold = holdSeconds(deIndex);
  // With index 1 and lastp 100 the hold ends above 130; at exactly 130 it still stands.
  return hold && counter > lastp + *hold;
}

QStringList vizParts(const QString& fileText) {
  QString text = fileText;
  while (text.endsWith(u'\n') || text.endsWith(u'\r')) text.chop(1);
  // An empty text still gives one empty part, so the number of parts needs a check before they are
  // used.
  return text.split(QStringLiteral("<<"));
}

QString vizSearchText(const QString& familyName, const QString& firstNames,
                      const QString& birthDate) {
  return firstNames.left(1) + familyName.left(1) + u' ' + birthDate + u' ' + firstNames.left(3) +
         u' ' + familyName.left(3);
}

}  // namespace startup::housekeeping
