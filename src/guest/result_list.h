#pragma once
// The console's result list of a word search with several hits: one entry per hit line
// (guest::resultEntry; lines without an entry are not listed).

#include <QListWidget>
#include <QStringList>

namespace guest {

// Replaces the list's entries with those of the hit lines, in their order, and gives the
// line of each entry, row by row. A one-letter search of a large customer lists a million
// lines: the entries are made on several threads and put into the list in one insertion.
QStringList fillResultList(QListWidget& list, const QStringList& hitLines);

}  // namespace guest
