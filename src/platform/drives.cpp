/*
 * Turns the one-letter, lower-case folders below the data root into a sorted list of drives.
 */
#include "platform/drives.h"

#include <QDir>

#include "platform/paths.h"

namespace platform {

QStringList drives() {
  QStringList list{QStringLiteral("c:")};
  const QStringList folders =
      QDir(rootFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& folder : folders) {
    if (folder.size() != 1 || !folder.at(0).isLetter() || folder != folder.toLower()) continue;
    const QString drive = folder + QLatin1Char(':');
    // The list starts with "c:", which a folder "c" would otherwise repeat.
    if (!list.contains(drive)) list << drive;
  }
  list.sort();
  return list;
}

}  // namespace platform
