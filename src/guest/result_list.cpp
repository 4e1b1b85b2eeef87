#include "guest/result_list.h"

#include <vector>

#include "guest/parallel.h"
#include "guest/word_search.h"

namespace guest {

QStringList fillResultList(QListWidget& list, const QStringList& hitLines) {
  list.clear();
  const qsizetype count = hitLines.size();
  std::vector<QString> entries(static_cast<std::size_t>(count));
  runInParts(count, std::clamp<qsizetype>(count / 20000, 1, cores()),
             [&](qsizetype, qsizetype begin, qsizetype end) {
               for (qsizetype i = begin; i < end; ++i)
                 entries[std::size_t(i)] = resultEntry(hitLines[i]);
             });
  QStringList texts;
  QStringList listed;
  texts.reserve(count);
  listed.reserve(count);
  for (qsizetype i = 0; i < count; ++i) {
    if (entries[std::size_t(i)].isEmpty()) continue;
    texts.append(std::move(entries[std::size_t(i)]));
    listed.append(hitLines[i]);
  }
  list.addItems(texts);
  return listed;
}

}  // namespace guest
