#include "guest/result_list.h"

#include <QSignalBlocker>
#include <vector>

#include "guest/parallel.h"
#include "guest/word_search.h"

namespace guest {

void fillResultList(QListWidget& list, const QStringList& hitLines) {
  list.clear();
  const qsizetype count = hitLines.size();
  std::vector<QString> entries(static_cast<std::size_t>(count));
  runInParts(count, std::clamp<qsizetype>(count / 20000, 1, cores()),
             [&](qsizetype, qsizetype begin, qsizetype end) {
               for (qsizetype i = begin; i < end; ++i)
                 entries[std::size_t(i)] = resultEntry(hitLines[i]);
             });
  QStringList texts;
  std::vector<qsizetype> listed;  // the hit line of each entry
  texts.reserve(count);
  listed.reserve(std::size_t(count));
  for (qsizetype i = 0; i < count; ++i) {
    if (entries[std::size_t(i)].isEmpty()) continue;
    texts.append(std::move(entries[std::size_t(i)]));
    listed.push_back(i);
  }
  list.addItems(texts);
  // The lines go in while the model is silent: the role is not shown, so the view has
  // nothing to redraw, and a million single change signals would cost seconds.
  const QSignalBlocker silent(list.model());
  for (qsizetype k = 0; k < qsizetype(listed.size()); ++k)
    list.item(int(k))->setData(ResultLineRole, hitLines[listed[std::size_t(k)]]);
}

}  // namespace guest
