/*
 * Sorts the row numbers once by the first code unit of their sources and cuts the result into
 * ranges, so that a position in a text is tried only against rows that can start there. candidates
 * gives the range of a code unit to both apply and find. The ranges hold positions in byFirst_,
 * which in turn holds indexes into rows_, so the three must stay in step.
 */
#include "guest/replacement_table.h"

#include <algorithm>
#include <set>

namespace guest {

ReplacementTable::ReplacementTable(std::vector<Row> rows) : rows_(std::move(rows)) {
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < rows_.size(); ++i)
    if (!rows_[i].from.isEmpty()) order.push_back(i);
  // Longest first within a unit makes the first match in apply the longest: with sources "ab" and
  // "abc", the text "abcd" hits "abc". Stability lets the earlier of two equal sources win.
  std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
    const char16_t ua = rows_[a].from.at(0).unicode();
    const char16_t ub = rows_[b].from.at(0).unicode();
    if (ua != ub) return ua < ub;
    return rows_[a].from.size() > rows_[b].from.size();
  });
  byFirst_ = order;

  // Each entry counts the rows of smaller units. With sources starting in 'a', 'a' and 'c', the
  // entries of 'a' to 'd' are 0, 2, 2 and 3, so 'b' gets the empty range [2, 2).
  denseBegin_.assign(std::size_t(kDense) + 1, 0);
  std::size_t i = 0;
  for (std::uint32_t unit = 0; unit < kDense; ++unit) {
    denseBegin_[unit] = std::uint32_t(i);
    while (i < byFirst_.size() && rows_[byFirst_[i]].from.at(0).unicode() == unit) ++i;
  }
  denseBegin_[kDense] = std::uint32_t(i);
  // Goes on in sorted order, so sparse_ ascends by unit without duplicates, as the binary search
  // in candidates needs.
  while (i < byFirst_.size()) {
    const char16_t unit = rows_[byFirst_[i]].from.at(0).unicode();
    const std::size_t begin = i;
    while (i < byFirst_.size() && rows_[byFirst_[i]].from.at(0).unicode() == unit) ++i;
    sparse_.push_back({unit, std::uint32_t(begin), std::uint32_t(i)});
  }
}

void ReplacementTable::candidates(char16_t unit, std::uint32_t& begin, std::uint32_t& end) const {
  // A default-constructed table has no index to read.
  if (denseBegin_.empty()) {
    begin = end = 0;
  } else if (unit < kDense) {
    begin = denseBegin_[unit];
    end = denseBegin_[std::size_t(unit) + 1];
  } else {
    const auto it = std::lower_bound(sparse_.begin(), sparse_.end(), unit,
                                     [](const Sparse& s, char16_t u) { return s.unit < u; });
    if (it != sparse_.end() && it->unit == unit) {
      begin = it->begin;
      end = it->end;
    } else {
      begin = end = 0;
    }
  }
}

QString ReplacementTable::apply(const QString& text) const {
  const QChar* data = text.constData();
  const qsizetype n = text.size();
  QString out;
  qsizetype copied = 0;  // text[0, copied) is already in out (or unchanged so far)
  bool changed = false;
  qsizetype pos = 0;
  while (pos < n) {
    std::uint32_t begin, end;
    candidates(data[pos].unicode(), begin, end);
    const Row* hit = nullptr;
    for (std::uint32_t k = begin; k < end; ++k) {
      const Row& row = rows_[byFirst_[k]];
      const qsizetype len = row.from.size();
      // The first unit already matches through candidates; the length test keeps the comparison
      // inside the text.
      if (len <= n - pos &&
          std::equal(row.from.constData() + 1, row.from.constData() + len, data + pos + 1)) {
        hit = &row;
        break;
      }
    }
    if (!hit) {
      ++pos;
      continue;
    }
    if (!changed) {
      out.reserve(n + 16);
      changed = true;
    }
    // With "ab" -> "x" and the text "1ab2", the hit at 1 appends "1" and "x" and sets copied to 3;
    // the "2" follows after the loop.
    out.append(data + copied, pos - copied);
    out.append(hit->to);
    pos += hit->from.size();
    copied = pos;
  }
  if (!changed) return text;
  out.append(data + copied, n - copied);
  return out;
}

const QString* ReplacementTable::find(QStringView source) const {
  if (source.isEmpty()) return nullptr;
  std::uint32_t begin, end;
  candidates(source.at(0).unicode(), begin, end);
  for (std::uint32_t k = begin; k < end; ++k)
    if (rows_[byFirst_[k]].from == source) return &rows_[byFirst_[k]].to;
  return nullptr;
}

bool ReplacementTable::isOrderFree(const std::vector<Row>& rows) {
  std::set<QString> seen;
  for (const Row& r : rows) {
    if (r.from.isEmpty() || !seen.insert(r.from).second) return false;
  }
  for (const Row& a : rows) {
    for (const Row& b : rows) {
      if (&a != &b && a.from.contains(b.from)) return false;
      // A proper suffix of a that is a proper prefix of b (a == b: self-overlap).
      for (qsizetype k = 1; k < a.from.size(); ++k) {
        const QStringView suffix = QStringView(a.from).mid(k);
        if (suffix.size() < b.from.size() && QStringView(b.from).startsWith(suffix)) return false;
      }
    }
  }
  return true;
}

}  // namespace guest
