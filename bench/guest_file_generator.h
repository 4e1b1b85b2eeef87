#pragma once
// Synthetic branch guest data files: realistic names, about 5 % with national letters and
// 1 % repeated lines, written as the record's save writes them (scrambled wire lines).

#include <QString>
#include <QStringList>

namespace bench {

// Writes `files` guest data files with `guests` lines in all into `folder` (native path)
// and returns their paths.
QStringList writeBranchFiles(const QString& folder, int guests, int files, const QString& loginId);

}  // namespace bench
