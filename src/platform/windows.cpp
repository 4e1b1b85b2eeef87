/*
 * Looks titles up in a test list when one is set, else among this program's own top-level widgets,
 * and paints a window once it is exposed. The list is consulted afresh on each lookup, so setting
 * or removing it takes effect at once.
 */
#include "platform/windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace platform {
namespace {
std::optional<QStringList>& testTitles() {
  static std::optional<QStringList> titles;
  return titles;
}
}  // namespace

bool windowWithTitleExists(const QString& title) {
  // A list that is set but empty still replaces the real lookup: no title exists then.
  if (const auto& titles = testTitles()) return titles->contains(title);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  for (const QWidget* widget : QApplication::topLevelWidgets())
    if (widget->windowTitle() == title) return true;
  return false;
}

void paintNow(QWidget* window) {
  if (!window || !window->isVisible()) return;
  QWidget* top = window->window();
  const auto onScreen = [top] {
    const QWindow* handle = top->windowHandle();
    return handle && handle->isExposed() && top->testAttribute(Qt::WA_Mapped);
  };
  constexpr auto OnlyWindowEvents = QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers;
  QElapsedTimer waited;
  waited.start();
  while (!onScreen() && waited.elapsed() < 2000) {
    QCoreApplication::processEvents(OnlyWindowEvents);
    if (!onScreen()) QThread::msleep(5);
  }
  // Reached after the 2 seconds as well, so a window that was never exposed does not hold the
  // caller up.
  window->repaint();
}

void setWindowTitlesForTest(std::optional<QStringList> titles) {
  testTitles() = std::move(titles);
}

}  // namespace platform
