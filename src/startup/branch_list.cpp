/*
 * Turns the customer's branch list into entries and cuts out the window of branches around the
 * station's own one. parseBranchList yields the entries, and ownBranchPosition finds an id in
 * texts of their listText form. takeWindow passes that position to branchWindow and moves the
 * window out of the caller's list.
 */
#include "startup/branch_list.h"

#include <QRegularExpression>

namespace startup {

bool isPlainName(QStringView name) {
  if (name.isEmpty()) return false;
  for (QChar c : name)
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
          c == u'_' || c == u'-'))
      return false;
  return true;
}

QList<BranchListEntry> parseBranchList(const QString& text) {
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  QList<BranchListEntry> entries;
  for (const QString& line : text.split(lineEnd)) {
    if (line.size() < 11) continue;
    const QStringList fields = line.split(QStringLiteral("---"));
    // A branch id names files on the station and the server.
    if (fields.size() < 3 || !isPlainName(fields.at(2))) continue;
    entries.append({fields.at(0), fields.at(2)});
  }
  return entries;
}

BranchWindow branchWindow(int count, int ownPosition) {
  int low = ownPosition - 5;
  int high = ownPosition + 5;
  const int last = count - 1;
  // What overhangs one end is added at the other: with 20 entries, position 2 gives 0 to 10 and
  // position 18 gives 9 to 19; an empty list gives 0 to -1.
  if (low < 0) high -= low;
  if (high >= last) {
    const int shift = high - last;
    low -= shift;
    high -= shift;
  }
  if (low < 0) low = 0;
  return {low, high};
}

int ownBranchPosition(const QStringList& flics, const QString& ownId) {
  for (int i = 0; i < flics.size(); ++i) {
    const qsizetype sep = flics.at(i).indexOf(QStringLiteral("---"));
    if (sep >= 0 && flics.at(i).mid(sep + 3) == ownId) return i;
  }
  return 0;
}

QStringList takeWindow(QStringList& flics, const QString& ownId) {
  const BranchWindow w = branchWindow(int(flics.size()), ownBranchPosition(flics, ownId));
  QStringList taken;
  // Going downwards, takeAt never shifts a position that is still to be taken.
  for (int pos = w.high; pos >= w.low; --pos) taken.append(flics.takeAt(pos));
  return taken;
}

}  // namespace startup
