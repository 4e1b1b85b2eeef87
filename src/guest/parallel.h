#pragma once
// Work split over the machine's cores: the guest lists of a large customer run to a million
// lines, and loading and searching them is work that splits into independent slices.

#include <QtGlobal>
#include <algorithm>
#include <thread>
#include <vector>

namespace guest {

inline qsizetype cores() {
  return std::max<qsizetype>(1, qsizetype(std::thread::hardware_concurrency()));
}

// Runs work(t, begin, end) for `parts` consecutive slices [begin, end) of [0, count) on as
// many threads (the calling thread runs the last one). `parts` is at least 1.
template <class Work>
void runInParts(qsizetype count, qsizetype parts, const Work& work) {
  if (parts <= 1) {
    work(0, 0, count);
    return;
  }
  const qsizetype chunk = (count + parts - 1) / parts;
  std::vector<std::thread> pool;
  pool.reserve(std::size_t(parts - 1));
  for (qsizetype t = 0; t + 1 < parts; ++t)
    pool.emplace_back(work, t, std::min(count, t * chunk), std::min(count, (t + 1) * chunk));
  work(parts - 1, std::min(count, (parts - 1) * chunk), count);
  for (std::thread& thread : pool) thread.join();
}

}  // namespace guest
