#pragma once
// Staff click what they see.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace testsupport {

// A click on a control staff see: it must stand on the screen, its window shown.
inline void clickShown(QWidget* control) {
  ASSERT_TRUE(control && control->isVisible())
      << (control ? control->objectName().toStdString() : "none") << " not shown";
  QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

}  // namespace testsupport
