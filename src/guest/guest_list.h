#pragma once
// The console's local search list: one guest list line per known guest of the loaded
// branches (the 16 fields in token text, each followed by "---"; the first element is the
// guest key). Every change goes through this class, so the search can keep what it needs
// beside the lines.
//
// Beside the lines the list keeps a case-folded copy of all of them in one buffer (each
// line's UTF-16 units folded one by one and written as 1 to 3 bytes, a line break after
// every line), so the word search scans one contiguous block instead of folding every line
// on every search. The list has no fixed limit on the number of lines.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>
#include <vector>

namespace guest {

class GuestList {
 public:
  qsizetype size() const { return lines_.size(); }
  bool isEmpty() const { return lines_.isEmpty(); }
  const QString& at(qsizetype i) const { return lines_.at(i); }
  const QStringList& lines() const { return lines_; }

  void append(const QString& line);
  // The same as appending the lines one by one, with room made for all of them at once.
  void append(const QStringList& lines);
  void removeAt(qsizetype i);
  void clear();
  void reserve(qsizetype lines, std::size_t foldedBytes);

  // The positions, in list order, of the non-empty lines in which every word occurs,
  // compared without regard to case (QString::contains with Qt::CaseInsensitive). An
  // empty word occurs in every line; with no words every non-empty line is a hit.
  std::vector<qsizetype> findAll(const QStringList& words) const;

  // The folded form in which the list keeps a text (exposed for the benchmark and tests).
  static std::string folded(QStringView text);

 private:
  bool lineHasAll(qsizetype i, const std::vector<std::string>& words, std::size_t skip) const;

  QStringList lines_;
  std::string folded_;               // folded lines, each followed by '\n'
  std::vector<std::size_t> starts_;  // where each line begins in folded_
};

}  // namespace guest
