#include "guest/guest_list.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "guest/parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace guest {

namespace {

constexpr char LineEnd = '\n';

// Each UTF-16 unit (surrogates one by one) as 1, 2 or 3 bytes, case-folded when `Fold`.
// The code is prefix-free and self-synchronising, so a text occurs in another exactly when
// its bytes occur in the other's bytes at a unit boundary, and every occurrence of the
// bytes is at one.
template <bool Fold>
void appendUnits(std::string& out, QStringView text) {
  // The length first, so that the bytes are written in place without a check per byte.
  std::size_t bytes = 0;
  for (const QChar c : text) {
    char16_t u = c.unicode();
    if (u >= 0x80 && Fold && !c.isSurrogate()) u = c.toCaseFolded().unicode();
    bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
  }
  const std::size_t at = out.size();
  out.resize(at + bytes);
  char* d = out.data() + at;
  for (const QChar c : text) {
    char16_t u = c.unicode();
    if (u < 0x80) {
      if (Fold && u >= 'A' && u <= 'Z') u += 'a' - 'A';
      *d++ = char(u);
      continue;
    }
    if (Fold && !c.isSurrogate()) u = c.toCaseFolded().unicode();
    if (u < 0x80) {
      *d++ = char(u);
    } else if (u < 0x800) {
      *d++ = char(0xC0 | (u >> 6));
      *d++ = char(0x80 | (u & 0x3F));
    } else {
      *d++ = char(0xE0 | (u >> 12));
      *d++ = char(0x80 | ((u >> 6) & 0x3F));
      *d++ = char(0x80 | (u & 0x3F));
    }
  }
}

void appendFolded(std::string& out, QStringView text) {
  appendUnits<true>(out, text);
}

// The text of bytes written by appendUnits<false>, written into `text` (whose room is used
// again when it is large enough).
void unitsText(const char* p, std::size_t n, QString& text) {
  text.resize(qsizetype(n));
  auto* d = reinterpret_cast<char16_t*>(text.data());
  qsizetype w = 0;
  for (std::size_t k = 0; k < n;) {
    const auto b = static_cast<unsigned char>(p[k]);
    if (b < 0x80) {
      d[w++] = b;
      k += 1;
    } else if (b < 0xE0) {
      d[w++] = char16_t(((b & 0x1F) << 6) | (static_cast<unsigned char>(p[k + 1]) & 0x3F));
      k += 2;
    } else {
      d[w++] = char16_t(((b & 0x0F) << 12) | ((static_cast<unsigned char>(p[k + 1]) & 0x3F) << 6) |
                        (static_cast<unsigned char>(p[k + 2]) & 0x3F));
      k += 3;
    }
  }
  text.truncate(w);
}

// Line i of lines stored one after another in `text`, `starts` giving where each begins.
std::string_view storedLine(std::string_view text, const std::vector<std::size_t>& starts,
                            std::size_t i) {
  const std::size_t begin = starts[i];
  const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
  return {text.data() + begin, end - begin};
}

void storedText(std::string_view text, const std::vector<std::size_t>& starts, std::size_t i,
                QString& into) {
  const std::string_view line = storedLine(text, starts, i);
  unitsText(line.data(), line.size(), into);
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

std::size_t& GuestList::parallelSearchBytes() {
  static std::size_t bytes = std::size_t(4) << 20;
  return bytes;
}

// --- ListBytes ---

ListBytes::ListBytes(const ListBytes& other)
    : bytes_(other.bytes_ ? std::make_shared<std::string>(*other.bytes_) : nullptr) {}

ListBytes& ListBytes::operator=(const ListBytes& other) {
  if (this != &other)
    bytes_ = other.bytes_ ? std::make_shared<std::string>(*other.bytes_) : nullptr;
  return *this;
}

const std::string& ListBytes::get() const {
  static const std::string none;
  return bytes_ ? *bytes_ : none;
}

std::string& ListBytes::forAppend() {
  if (!bytes_) bytes_ = std::make_shared<std::string>();
  return *bytes_;
}

std::string& ListBytes::own() {
  if (bytes_ && bytes_.use_count() > 1) bytes_ = std::make_shared<std::string>(*bytes_);
  return forAppend();
}

std::shared_ptr<const std::string> ListBytes::share() const {
  return bytes_;
}

// --- GuestList ---

QString GuestList::at(qsizetype i) const {
  QString line;
  storedText(text_.get(), textStarts_, std::size_t(i), line);
  return line;
}

QStringList GuestList::linesAt(const std::vector<qsizetype>& positions) const {
  const qsizetype count = qsizetype(positions.size());
  std::vector<QString> made(positions.size());
  runInParts(count, std::clamp<qsizetype>(count / 20000, 1, cores()),
             [&](qsizetype, qsizetype begin, qsizetype end) {
               for (qsizetype k = begin; k < end; ++k)
                 made[std::size_t(k)] = at(positions[std::size_t(k)]);
             });
  QStringList out;
  out.reserve(count);
  for (QString& line : made) out.append(std::move(line));
  return out;
}

HitLines GuestList::hitLinesAt(const std::vector<qsizetype>& positions) const {
  HitLines hits;
  if (positions.empty()) return hits;
  auto block = std::make_shared<HitLines::Block>();
  const std::size_t count = positions.size();
  block->begins.resize(count);
  block->lengths.resize(count);
  // Where each line stands, found (and the pages written first) in slices side by side.
  const qsizetype parts = std::clamp<qsizetype>(qsizetype(count) / 20000, 1, cores());
  std::vector<std::size_t> partBytes(std::size_t(parts), 0);
  runInParts(qsizetype(count), parts, [&](qsizetype part, qsizetype begin, qsizetype end) {
    const std::string& text = text_.get();
    std::size_t sum = 0;  // summed here, not in partBytes: the parts' sums share a cache line
    for (auto k = std::size_t(begin); k < std::size_t(end); ++k) {
      const std::string_view line = storedLine(text, textStarts_, std::size_t(positions[k]));
      block->begins[k] = std::size_t(line.data() - text.data());
      block->lengths[k] = std::uint32_t(line.size());
      sum += line.size();
    }
    partBytes[std::size_t(part)] = sum;
  });
  std::size_t bytes = 0;
  for (const std::size_t b : partBytes) bytes += b;
  if (2 * bytes >= text_.get().size()) {
    block->text = text_.share();
  } else {
    auto own = std::make_shared<std::string>();
    own->reserve(bytes);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = own->size();
      own->append(text_.get(), block->begins[k], block->lengths[k]);
      block->begins[k] = at;
    }
    block->text = std::move(own);
  }
  hits.block_ = std::move(block);
  return hits;
}

// --- HitLines ---

QString HitLines::at(qsizetype i) const {
  QString line;
  at(i, line);
  return line;
}

void HitLines::at(qsizetype i, QString& line) const {
  const auto k = std::size_t(i);
  unitsText(block_->text->data() + block_->begins[k], block_->lengths[k], line);
}

QStringList HitLines::lines() const {
  QStringList out;
  out.reserve(size());
  for (qsizetype i = 0; i < size(); ++i) out.append(at(i));
  return out;
}

void HitLines::append(const QString& line) {
  // A block of its own: a copy that shares this one keeps it as it is.
  auto block = std::make_shared<Block>();
  auto text = std::make_shared<std::string>();
  for (qsizetype i = 0; i < size(); ++i) {
    block->begins.push_back(text->size());
    block->lengths.push_back(block_->lengths[std::size_t(i)]);
    text->append(*block_->text, block_->begins[std::size_t(i)], block_->lengths[std::size_t(i)]);
  }
  block->begins.push_back(text->size());
  appendUnits<false>(*text, line);
  block->lengths.push_back(std::uint32_t(text->size() - block->begins.back()));
  block->text = std::move(text);
  block_ = std::move(block);
}

QStringList GuestList::lines() const {
  std::vector<qsizetype> all(textStarts_.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = qsizetype(i);
  return linesAt(all);
}

qsizetype GuestList::indexOf(const QString& line) const {
  std::string bytes;
  bytes.reserve(std::size_t(line.size()));
  appendUnits<false>(bytes, line);
  const std::size_t count = textStarts_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = textStarts_[i];
    const std::size_t end = i + 1 < count ? textStarts_[i + 1] : text_.get().size();
    if (end - begin == bytes.size() &&
        std::memcmp(text_.get().data() + begin, bytes.data(), bytes.size()) == 0)
      return qsizetype(i);
  }
  return -1;
}

std::vector<qsizetype> GuestList::positionsOfKey(const QString& key) const {
  std::string bytes;
  appendUnits<false>(bytes, key);
  std::vector<qsizetype> found;
  const std::size_t count = textStarts_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const char* line = text_.get().data() + textStarts_[i];
    const std::size_t n =
        (i + 1 < count ? textStarts_[i + 1] : text_.get().size()) - textStarts_[i];
    const std::string_view view(line, n);
    const std::size_t sep = view.find("---");
    if ((sep == std::string_view::npos ? view : view.substr(0, sep)) == bytes)
      found.push_back(qsizetype(i));
  }
  return found;
}

void GuestList::append(const QString& line) {
  textStarts_.push_back(text_.get().size());
  appendUnits<false>(text_.forAppend(), line);
  starts_.push_back(folded_.size());
  appendFolded(folded_, line);
  folded_.push_back(LineEnd);
}

void GuestList::append(const QStringList& lines) {
  // Room for the whole batch at once (a line takes about one byte per unit), doubling at
  // least, so a load of many lines copies the buffers seldom; capacity not yet written
  // costs no memory.
  std::size_t units = 0;
  for (const QString& line : lines) units += std::size_t(line.size()) + 1;
  auto grow = [](std::string& buffer, std::size_t need) {
    if (buffer.capacity() < need) buffer.reserve(std::max(need, buffer.capacity() * 2));
  };
  grow(text_.forAppend(), text_.get().size() + units);
  grow(folded_, folded_.size() + units);
  textStarts_.reserve(textStarts_.size() + std::size_t(lines.size()));
  starts_.reserve(starts_.size() + std::size_t(lines.size()));
  for (const QString& line : lines) append(line);
}

void GuestList::append(GuestList&& other) {
  if (isEmpty() && text_.get().capacity() < other.text_.get().size()) {
    *this = std::move(other);
    other.clear();
    return;
  }
  const std::size_t textShift = text_.get().size();
  const std::size_t foldedShift = folded_.size();
  text_.forAppend().append(other.text_.get());
  folded_.append(other.folded_);
  textStarts_.reserve(textStarts_.size() + other.textStarts_.size());
  starts_.reserve(starts_.size() + other.starts_.size());
  for (const std::size_t at : other.textStarts_) textStarts_.push_back(at + textShift);
  for (const std::size_t at : other.starts_) starts_.push_back(at + foldedShift);
  other.clear();
}

void GuestList::removeAt(qsizetype i) {
  if (i < 0 || i >= size()) return;
  auto cut = [i](std::string& buffer, std::vector<std::size_t>& starts) {
    const std::size_t begin = starts[std::size_t(i)];
    const std::size_t end =
        std::size_t(i) + 1 < starts.size() ? starts[std::size_t(i) + 1] : buffer.size();
    buffer.erase(begin, end - begin);
    starts.erase(starts.begin() + i);
    for (std::size_t k = std::size_t(i); k < starts.size(); ++k) starts[k] -= end - begin;
  };
  cut(text_.own(), textStarts_);
  cut(folded_, starts_);
}

void GuestList::reserve(qsizetype lines, std::size_t bytes) {
  textStarts_.reserve(std::size_t(std::max<qsizetype>(lines, 0)));
  starts_.reserve(std::size_t(std::max<qsizetype>(lines, 0)));
  text_.forAppend().reserve(bytes);
  folded_.reserve(bytes);
}

void GuestList::clear() {
  // Released, not only emptied: a list of a million lines holds hundreds of megabytes.
  text_ = ListBytes();
  std::string().swap(folded_);
  std::vector<std::size_t>().swap(textStarts_);
  std::vector<std::size_t>().swap(starts_);
}

std::size_t GuestList::lineEnd(qsizetype i) const {
  return std::size_t(i) + 1 < starts_.size() ? starts_[std::size_t(i) + 1] - 1 : folded_.size() - 1;
}

bool GuestList::lineHasAll(qsizetype i, const std::vector<std::string>& words,
                           std::size_t skip) const {
  const char* begin = folded_.data() + starts_[std::size_t(i)];
  const char* end = folded_.data() + lineEnd(i);
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (w == skip) continue;
    if (!findBytes(begin, end, words[w])) return false;
  }
  return true;
}

void GuestList::findInLines(const std::vector<std::string>& needles, std::size_t lead,
                            qsizetype first, qsizetype last, std::vector<qsizetype>& hits) const {
  // Scan the lines' bytes for the longest word; test the others in the lines it is in.
  if (first >= last) return;
  const char* const base = folded_.data();
  const char* const end = base + lineEnd(last - 1) + 1;
  const char* p = base + starts_[std::size_t(first)];
  qsizetype from = first;  // hits come in list order: the next one lies at or after this line
  while (p < end) {
    const char* found = findBytes(p, end, needles[lead]);
    if (!found) break;
    const std::size_t offset = std::size_t(found - base);
    const qsizetype line =
        qsizetype(std::upper_bound(starts_.begin() + from, starts_.begin() + last, offset) -
                  starts_.begin()) -
        1;
    if (needles.size() == 1 || lineHasAll(line, needles, lead)) hits.push_back(line);
    from = line + 1;
    if (from >= last) break;
    p = base + starts_[std::size_t(from)];
  }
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
  const qsizetype count = size();
  auto nonEmpty = [this](qsizetype i) {
    return (std::size_t(i) + 1 < textStarts_.size()
                ? textStarts_[std::size_t(i) + 1]
                : text_.get().size()) > textStarts_[std::size_t(i)];
  };
  if (needles.empty()) {
    for (qsizetype i = 0; i < count; ++i)
      if (nonEmpty(i)) hits.push_back(i);
    return hits;
  }
  if (slow) {
    // A word with a line break in it: compare line by line, as the lines stand.
    for (qsizetype i = 0; i < count; ++i) {
      if (!nonEmpty(i)) continue;
      const QString line = at(i);
      if (std::all_of(words.begin(), words.end(),
                      [&](const QString& w) { return line.contains(w, Qt::CaseInsensitive); }))
        hits.push_back(i);
    }
    return hits;
  }

  const std::size_t lead = std::size_t(
      std::max_element(needles.begin(), needles.end(),
                       [](const auto& a, const auto& b) { return a.size() < b.size(); }) -
      needles.begin());
  // A large list is cut into slices of whole lines, one per core, searched side by side;
  // their hits, one slice after the other, are the hits in list order.
  const qsizetype parts = std::clamp<qsizetype>(
      qsizetype(folded_.size() / std::max<std::size_t>(1, parallelSearchBytes())), 1, cores());
  if (parts == 1) {
    findInLines(needles, lead, 0, count, hits);
    return hits;
  }
  std::vector<std::vector<qsizetype>> found(static_cast<std::size_t>(parts));
  runInParts(count, parts, [&](qsizetype t, qsizetype begin, qsizetype end) {
    findInLines(needles, lead, begin, end, found[std::size_t(t)]);
  });
  std::size_t total = 0;
  for (const auto& part : found) total += part.size();
  hits.reserve(total);
  for (const auto& part : found) hits.insert(hits.end(), part.begin(), part.end());
  return hits;
}

}  // namespace guest
