#include "guest/guest_list.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace guest {

namespace {

constexpr char LineEnd = '\n';

// Each UTF-16 unit (surrogates one by one) as 1, 2 or 3 bytes. The code is prefix-free
// and self-synchronising, so a text occurs in another exactly when its bytes occur in the
// other's bytes at a unit boundary, and every occurrence of the bytes is at one.
void appendFolded(std::string& out, QStringView text) {
  for (const QChar c : text) {
    char16_t u = c.unicode();
    if (u < 0x80) {
      if (u >= 'A' && u <= 'Z') u += 'a' - 'A';
      out.push_back(char(u));
      continue;
    }
    if (!c.isSurrogate()) u = c.toCaseFolded().unicode();
    if (u < 0x80) {
      out.push_back(char(u));
    } else if (u < 0x800) {
      out.push_back(char(0xC0 | (u >> 6)));
      out.push_back(char(0x80 | (u & 0x3F)));
    } else {
      out.push_back(char(0xE0 | (u >> 12)));
      out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(char(0x80 | (u & 0x3F)));
    }
  }
}

// First occurrence of needle (size >= 1) in [from, to), or nullptr. Compares the first and
// the last byte of the needle over 16 positions at a time and checks the rest only where
// both agree.
const char* findBytes(const char* from, const char* to, const std::string& needle) {
  const std::size_t n = needle.size();
  if (std::size_t(to - from) < n) return nullptr;
  if (n == 1) return static_cast<const char*>(std::memchr(from, needle[0], to - from));
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  const char* p = from;
  const char* const lastStart = to - n;  // last position a match may start at
  while (p + 16 <= lastStart + 1) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1));
    unsigned mask = unsigned(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask) {
      const int bit = __builtin_ctz(mask);
      if (std::memcmp(p + bit + 1, needle.data() + 1, n - 2) == 0) return p + bit;
      mask &= mask - 1;
    }
    p += 16;
  }
  for (; p <= lastStart; ++p)
    if (*p == needle.front() && std::memcmp(p, needle.data(), n) == 0) return p;
  return nullptr;
#else
  return static_cast<const char*>(memmem(from, to - from, needle.data(), n));
#endif
}

}  // namespace

std::string GuestList::folded(QStringView text) {
  std::string out;
  out.reserve(text.size());
  appendFolded(out, text);
  return out;
}

void GuestList::append(const QString& line) {
  lines_.append(line);
  starts_.push_back(folded_.size());
  appendFolded(folded_, line);
  folded_.push_back(LineEnd);
}

void GuestList::append(const QStringList& lines) {
  // Room for the whole batch at once (a line folds to about one byte per unit), doubling
  // at least, so a load of many lines copies the buffer seldom; capacity not yet written
  // costs no memory. Folding is quick next to decoding, so it stays on this thread.
  std::size_t units = 0;
  for (const QString& line : lines) units += std::size_t(line.size()) + 1;
  const std::size_t need = folded_.size() + units;
  if (folded_.capacity() < need) folded_.reserve(std::max(need, folded_.capacity() * 2));
  starts_.reserve(starts_.size() + std::size_t(lines.size()));
  for (const QString& line : lines) {
    starts_.push_back(folded_.size());
    appendFolded(folded_, line);
    folded_.push_back(LineEnd);
  }
  lines_.append(lines);
}

void GuestList::removeAt(qsizetype i) {
  if (i < 0 || i >= lines_.size()) return;
  const std::size_t begin = starts_[i];
  const std::size_t end = std::size_t(i) + 1 < starts_.size() ? starts_[i + 1] : folded_.size();
  const std::size_t removed = end - begin;
  folded_.erase(begin, removed);
  starts_.erase(starts_.begin() + i);
  for (std::size_t k = std::size_t(i); k < starts_.size(); ++k) starts_[k] -= removed;
  lines_.removeAt(i);
}

void GuestList::clear() {
  lines_.clear();
  folded_.clear();
  starts_.clear();
}

void GuestList::reserve(qsizetype lines, std::size_t foldedBytes) {
  lines_.reserve(lines);
  starts_.reserve(std::size_t(lines));
  folded_.reserve(foldedBytes);
}

bool GuestList::lineHasAll(qsizetype i, const std::vector<std::string>& words,
                           std::size_t skip) const {
  const char* begin = folded_.data() + starts_[i];
  const char* end = folded_.data() +
                    (std::size_t(i) + 1 < starts_.size() ? starts_[i + 1] - 1 : folded_.size() - 1);
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (w == skip) continue;
    if (!findBytes(begin, end, words[w])) return false;
  }
  return true;
}

std::vector<qsizetype> GuestList::findAll(const QStringList& words) const {
  std::vector<qsizetype> hits;
  std::vector<std::string> needles;
  bool slow = false;
  for (const QString& word : words) {
    if (word.isEmpty()) continue;  // occurs everywhere
    needles.push_back(folded(word));
    if (needles.back().find(LineEnd) != std::string::npos) slow = true;
  }
  const qsizetype count = lines_.size();
  if (needles.empty()) {
    for (qsizetype i = 0; i < count; ++i)
      if (!lines_[i].isEmpty()) hits.push_back(i);
    return hits;
  }
  if (slow) {
    // A word with a line break in it: compare line by line, as the lines stand.
    for (qsizetype i = 0; i < count; ++i) {
      const QString& line = lines_[i];
      if (line.isEmpty()) continue;
      if (std::all_of(words.begin(), words.end(),
                      [&](const QString& w) { return line.contains(w, Qt::CaseInsensitive); }))
        hits.push_back(i);
    }
    return hits;
  }

  // Scan the whole buffer for the longest word; test the others in the lines it is in.
  const std::size_t lead = std::size_t(
      std::max_element(needles.begin(), needles.end(),
                       [](const auto& a, const auto& b) { return a.size() < b.size(); }) -
      needles.begin());
  const char* const base = folded_.data();
  const char* const end = base + folded_.size();
  const char* p = base;
  qsizetype from = 0;  // hits come in list order: the next one lies at or after this line
  while (p < end) {
    const char* found = findBytes(p, end, needles[lead]);
    if (!found) break;
    const std::size_t offset = std::size_t(found - base);
    const qsizetype line =
        qsizetype(std::upper_bound(starts_.begin() + from, starts_.end(), offset) -
                  starts_.begin()) -
        1;
    if (needles.size() == 1 || lineHasAll(line, needles, lead)) hits.push_back(line);
    from = line + 1;
    if (from >= count) break;
    p = base + starts_[from];
  }
  return hits;
}

}  // namespace guest
