#pragma once
// A table of text replacements applied in one left-to-right pass.
//
// The guest codecs (token code, search text, German letters of the list lines) are all
// tables of "source text -> target text" rows. Their rows are built so that applying
// them one after another gives the same text as one pass that replaces every source
// where it stands: every source is either one character outside ASCII or an ASCII token,
// no source occurs inside another or overlaps one, and no target can form part of a
// source. `isOrderFree` checks the source side of that; the tests check the rest.
//
// The pass keeps no state, takes every text and allocates nothing when no row matches
// (the result shares the input's data).

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace guest {

class ReplacementTable {
 public:
  struct Row {
    QString from;
    QString to;
  };

  ReplacementTable() = default;
  explicit ReplacementTable(std::vector<Row> rows);

  const std::vector<Row>& rows() const { return rows_; }
  int size() const { return int(rows_.size()); }

  // Every source replaced by its target, scanning from the first character; after a
  // replacement the scan goes on behind the replaced source. Where two sources would
  // start at the same place (never in this system's tables) the longer one wins.
  QString apply(const QString& text) const;

  // The target of a source that is exactly `source`, or nullptr.
  const QString* find(QStringView source) const;

  // True when no source is empty, none occurs twice, none occurs inside another and no
  // source ends with the beginning of another (or of itself). Then the occurrences of
  // all sources in a text are disjoint, and as long as no target can form part of a
  // source, the one pass equals the row-by-row replacement in any row order.
  static bool isOrderFree(const std::vector<Row>& rows);

 private:
  // Rows by their first code unit: for code units below kDense a prefix-sum index into
  // byFirst_, above it a sorted list of (code unit, begin, end).
  static constexpr char16_t kDense = 0x2000;
  struct Sparse {
    char16_t unit;
    std::uint32_t begin;
    std::uint32_t end;
  };
  void candidates(char16_t unit, std::uint32_t& begin, std::uint32_t& end) const;

  std::vector<Row> rows_;
  std::vector<std::uint32_t> denseBegin_;  // kDense + 1 entries
  std::vector<Sparse> sparse_;
  std::vector<std::uint32_t> byFirst_;  // row indexes, longest source first per unit
};

}  // namespace guest
