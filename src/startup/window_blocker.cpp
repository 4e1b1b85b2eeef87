/*
 * Decides by title and console state whether a foreground window may stay: normaliseTitle prepares
 * the raw title, and allowingStage runs it through the ordered tests.
 */
#include "startup/window_blocker.h"

#include <initializer_list>

namespace startup::winblock {
namespace {

bool containsAny(const QString& title, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (title.contains(QLatin1String(word), Qt::CaseSensitive)) return true;
  return false;
}

}  // namespace

QString normaliseTitle(QStringView raw) {
  // The NUL and length cuts come before the blanks are removed, so " QUENDAL " compares as
  // "QUENDAL".
  const qsizetype nul = raw.indexOf(QChar(u'\0'));
  QStringView title = nul >= 0 ? raw.left(nul) : raw;
  title = title.left(MaxTitleLength);
  qsizetype begin = 0;
  qsizetype end = title.size();
  while (begin < end && title[begin] == u' ') ++begin;
  while (end > begin && title[end - 1] == u' ') --end;
  return title.mid(begin, end - begin).toString();
}

// The order decides the number: with the blocker off, "tastatur" gives 5, not 6, and mustClose
// reacts to NoStage alone.
int allowingStage(const Situation& s) {
  if (s.ownProcess) return OwnWindowStage;
  const QString& title = s.title;
  if (title == QLatin1String("Screen Saver") || title.startsWith(QLatin1String("3D-"))) return 1;
  if (containsAny(title,
                  {"Windows-Sicherheit", "Windows Sicherheit", "WordPad", "Word Pad", "QUENDAL"}))
    return 2;
  if (s.adminPanelOpen) return 3;
  if (containsAny(title, {"Pellvarn", "Microsoft Edge WebView2"})) return 4;
  if (!s.blockerOn) return 5;
  if (containsAny(title, {"Skriptfehler", "Ostravi", "sentrik", "Horavell", "tastatur"})) return 6;
  return NoStage;
}

}  // namespace startup::winblock
