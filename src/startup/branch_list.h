#pragma once
// The customer's branch list (flics.ini) and the window of branches the console loads.

#include <QList>
#include <QString>
#include <QStringList>

namespace startup {

// One line of the branch list: field 0 travels with the branch id (field 2).
struct BranchListEntry {
  QString field0;
  QString id;
  // The text the start form lists: field 0, "---", the branch id.
  QString listText() const { return field0 + QStringLiteral("---") + id; }
};

// Whether a name the server or cl.ini gives (a branch id, the customer folder) is a plain
// name: letters, digits, "_" and "-", at least one. Such names go into request paths and
// file names as they are; nothing else may (no "/", "..", "#", "?", blank).
bool isPlainName(QStringView name);

// Reads the branch list text. Lines shorter than 11 characters are skipped, and so is a
// line that has no third field or whose branch id is not made of letters, digits, "_" and
// "-" (the id becomes a file name). CRLF, LF and CR all end a line.
QList<BranchListEntry> parseBranchList(const QString& text);

// Positions [low, high] of the window of up to 11 branches around the own position in a
// list of `count` branches: five on each side, moved up or down to stay inside the list.
// For an empty list high < low.
struct BranchWindow {
  int low;
  int high;
};
BranchWindow branchWindow(int count, int ownPosition);

// The own position: the first entry whose branch id equals `ownId`, else 0.
int ownBranchPosition(const QStringList& flics, const QString& ownId);

// Takes the window's entries out of `flics`, last position first, and returns them in
// that order (the start form's `flicstoload`).
QStringList takeWindow(QStringList& flics, const QString& ownId);

}  // namespace startup
