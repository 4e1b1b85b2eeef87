#pragma once
// What a person must be able to read and click on a window: each caption whole, no control
// under another, no caption over a control. Shared by the layout tests of the console and
// of the other forms.

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <string>

namespace layoutcheck {

inline std::string text(const QSize& s) {
  return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()).toStdString();
}

inline std::string text(const QRect& r) {
  return QStringLiteral("%1,%2 ").arg(r.x()).arg(r.y()).toStdString() + text(r.size());
}

inline QString name(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                   : w->objectName();
}

// What the caption of a button or check box needs beyond the room it has on it: nothing
// when it is seen whole, else the size it needs and the size it has.
inline std::string captionShortfall(const QAbstractButton* button) {
  // The caption is drawn into the contents (beside a check box's mark) and cut there.
  const QStyle::SubElement contents =
      qobject_cast<const QCheckBox*>(button)      ? QStyle::SE_CheckBoxContents
      : qobject_cast<const QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                  : QStyle::SE_PushButtonContents;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const QSize room = button->style()->subElementRect(contents, &option, button).size();
  QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
  if (!button->icon().isNull()) need.rwidth() += button->iconSize().width() + 4;
  // A button's caption keeps a pixel clear of its frame on each side: it does not touch it.
  if (contents == QStyle::SE_PushButtonContents) need.rwidth() += 2;
  if (need.width() <= room.width() && need.height() <= room.height()) return {};
  return "needs " + text(need) + ", has " + text(room);
}

// What a label's text needs beyond the label: nothing when it is seen whole.
inline std::string labelShortfall(const QLabel* label) {
  const QSize need = label->wordWrap()
                         ? QSize(label->width(), label->heightForWidth(label->width()))
                         : label->sizeHint();
  if (need.width() <= label->width() && need.height() <= label->height()) return {};
  return "needs " + text(need) + ", has " + text(label->size());
}

// Whether `a` is painted above `b` (both in the same window).
inline bool paintedAbove(const QWidget* a, const QWidget* b) {
  if (a->isAncestorOf(b)) return false;
  if (b->isAncestorOf(a)) return true;
  // The children of the lowest common parent through which each is reached.
  const QWidget* pa = a;
  while (pa->parentWidget() && !pa->parentWidget()->isAncestorOf(b)) pa = pa->parentWidget();
  const QWidget* pb = b;
  while (pb->parentWidget() != pa->parentWidget()) pb = pb->parentWidget();
  const QObjectList& order = pa->parentWidget()->children();
  return order.indexOf(const_cast<QWidget*>(pa)) > order.indexOf(const_cast<QWidget*>(pb));
}

// The rectangle the label's text takes, in the coordinates of `window`.
inline QRect textRect(const QLabel* label, const QWidget* window) {
  const QRect area = label->contentsRect();
  const QSize need = label->wordWrap()
                         ? QSize(area.width(), label->heightForWidth(label->width()))
                         : label->fontMetrics().size(Qt::TextSingleLine, label->text());
  const QRect r = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                      need.boundedTo(area.size()), area);
  return QRect(label->mapTo(window, r.topLeft()), r.size());
}

}  // namespace layoutcheck
