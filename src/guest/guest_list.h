#pragma once
// The console's local search list: one guest list line per known guest of the loaded
// branches (the 16 fields in token text, each followed by "---"; the first element is the
// guest key). Every change goes through this class, so the search can keep what it needs
// beside the lines.

#include <QString>
#include <QStringList>

namespace guest {

class GuestList {
 public:
  qsizetype size() const { return lines_.size(); }
  bool isEmpty() const { return lines_.isEmpty(); }
  const QString& at(qsizetype i) const { return lines_.at(i); }
  const QStringList& lines() const { return lines_; }

  void append(const QString& line) { lines_.append(line); }
  void removeAt(qsizetype i) { lines_.removeAt(i); }
  void clear() { lines_.clear(); }

 private:
  QStringList lines_;
};

}  // namespace guest
