#pragma once
// The console's result list of a word search with several hits: one entry per hit line
// (guest::resultEntry; lines without an entry are not listed), each keeping its line for
// the pick under ResultLineRole.

#include <QListWidget>
#include <QStringList>

namespace guest {

inline constexpr int ResultLineRole = Qt::UserRole;

// Replaces the list's entries with those of the hit lines, in their order. A one-letter
// search of a large customer lists a million lines: the entries are made on several
// threads and put into the list in one insertion.
void fillResultList(QListWidget& list, const QStringList& hitLines);

}  // namespace guest
