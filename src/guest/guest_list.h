#pragma once
// The console's local search list: one guest list line per known guest of the loaded
// branches (the 16 fields in token text, each followed by "---"; the first element is the
// guest key). Every change goes through this class, so the search can keep what it needs
// beside the lines.
//
// A chain's customer runs to a million guests, so the lines are not kept as a million
// strings: each line is stored as bytes in one buffer (every UTF-16 unit, surrogates one
// by one, written as 1 to 3 bytes; a line of plain letters takes one byte per character),
// and a line is made a string again when it is asked for. Beside them the list keeps a
// case-folded copy of all lines in the same code (a line break after every line), so the
// word search scans one contiguous block, on several cores when it is large, instead of
// folding every line on every search. The list has no fixed limit on the number of lines.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace guest {

// Lines taken out of a GuestList, such as the hits of a search, in the list's own code: a
// line is made a string when it is asked for. A one-letter search of a large customer hits
// nearly every one of a million lines; as strings they would take several times the list's
// bytes, so such hits share the list's bytes (see GuestList::hitLinesAt). Copies share the
// lines; the lines stay as they were taken whatever the list does afterwards.
class HitLines {
 public:
  qsizetype size() const { return block_ ? qsizetype(block_->begins.size()) : 0; }
  bool isEmpty() const { return size() == 0; }
  // Line i as a string.
  QString at(qsizetype i) const;
  // The same, written into `line`, whose room is used again when it is large enough.
  void at(qsizetype i, QString& line) const;
  // Every line, in order.
  QStringList lines() const;
  // Adds a line (the lines are copied anew: meant for a line or two, as a picked entry's).
  void append(const QString& line);
  void clear() { block_.reset(); }

 private:
  friend class GuestList;
  struct Block {
    std::shared_ptr<const std::string> text;  // the bytes the lines stand in
    std::vector<std::size_t> begins;          // where each line begins in text
    std::vector<std::uint32_t> lengths;       // and how many bytes it has
  };
  std::shared_ptr<const Block> block_;
};

// The bytes of a GuestList's lines. HitLines taken from the list may share them: then the
// bytes already there stay as they are (a change that would move them works on a copy),
// and bytes appended go behind them. A copy of the list copies the bytes.
class ListBytes {
 public:
  ListBytes() = default;
  ListBytes(const ListBytes& other);
  ListBytes& operator=(const ListBytes& other);
  ListBytes(ListBytes&& other) noexcept = default;
  ListBytes& operator=(ListBytes&& other) noexcept = default;

  const std::string& get() const;
  // For appending and making room: what stands stays where it is.
  std::string& forAppend();
  // For any other change: the list's own bytes, copied first while they are shared.
  std::string& own();
  std::shared_ptr<const std::string> share() const;

 private:
  std::shared_ptr<std::string> bytes_;  // none: no bytes
};

class GuestList {
 public:
  qsizetype size() const { return qsizetype(textStarts_.size()); }
  bool isEmpty() const { return textStarts_.empty(); }
  // Line i as a string (made from the stored bytes).
  QString at(qsizetype i) const;
  // The lines at the given positions, in that order (made on several threads for many).
  QStringList linesAt(const std::vector<qsizetype>& positions) const;
  // The same lines in the list's code. Hits that make up half of the list's bytes or more
  // share them: a removal from the list while the hits are held copies the list's bytes,
  // at most twice what the hits' own copy would have taken; fewer hits are copied at once.
  HitLines hitLinesAt(const std::vector<qsizetype>& positions) const;
  // Every line, in list order.
  QStringList lines() const;
  // The position of the first line equal to `line` (case-sensitive), or -1.
  qsizetype indexOf(const QString& line) const;
  bool contains(const QString& line) const { return indexOf(line) >= 0; }
  // The positions, in list order, of the lines whose guest key (the text before the first
  // "---", the whole line without one) is `key`.
  std::vector<qsizetype> positionsOfKey(const QString& key) const;

  void append(const QString& line);
  // The same as appending the lines one by one, with room made for all of them at once.
  void append(const QStringList& lines);
  // The same as appending the other list's lines one by one; the other list is left empty.
  void append(GuestList&& other);
  void removeAt(qsizetype i);
  void clear();
  // Makes room for `lines` lines in all and `bytes` bytes of each stored form.
  void reserve(qsizetype lines, std::size_t bytes);

  // The positions, in list order, of the non-empty lines in which every word occurs,
  // compared without regard to case (QString::contains with Qt::CaseInsensitive). An
  // empty word occurs in every line; with no words every non-empty line is a hit.
  std::vector<qsizetype> findAll(const QStringList& words) const;

  // The folded form in which the list keeps a text (exposed for the benchmark and tests).
  static std::string folded(QStringView text);

  // From how many bytes of folded lines on a search is split over several threads
  // (exposed so that tests can run the split on small lists).
  static std::size_t& parallelSearchBytes();

 private:
  std::size_t lineEnd(qsizetype i) const;  // where line i's folded bytes end (its '\n')
  bool lineHasAll(qsizetype i, const std::vector<std::string>& words, std::size_t skip) const;
  void findInLines(const std::vector<std::string>& needles, std::size_t lead, qsizetype first,
                   qsizetype last, std::vector<qsizetype>& hits) const;

  ListBytes text_;                       // the lines, one after another, no separators
  std::vector<std::size_t> textStarts_;  // where each line begins in text_
  std::string folded_;                   // folded lines, each followed by '\n'
  std::vector<std::size_t> starts_;      // where each line begins in folded_
};

}  // namespace guest
