#include "platform/windows.h"

#include <QApplication>
#include <QWidget>

namespace platform {
namespace {
std::optional<QStringList>& testTitles() {
  static std::optional<QStringList> titles;
  return titles;
}
}  // namespace

bool windowWithTitleExists(const QString& title) {
  if (const auto& titles = testTitles()) return titles->contains(title);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  for (const QWidget* widget : QApplication::topLevelWidgets())
    if (widget->windowTitle() == title) return true;
  return false;
}

void setWindowTitlesForTest(std::optional<QStringList> titles) {
  testTitles() = std::move(titles);
}

}  // namespace platform
