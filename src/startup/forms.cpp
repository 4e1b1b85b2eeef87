#include "startup/forms.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <utility>

namespace forms {
namespace {
// In order of creation.
QList<std::pair<std::type_index, Form*>>& registry() {
  static QList<std::pair<std::type_index, Form*>> forms;
  return forms;
}

// The controls whose event actions run now, the innermost last.
QList<QPointer<QWidget>>& delivering() {
  static QList<QPointer<QWidget>> controls;
  return controls;
}

// Forms unloaded while one of their controls delivered an event, until they are destroyed.
QList<QPointer<Form>>& unloaded() {
  static QList<QPointer<Form>> forms;
  return forms;
}

// Every caption of a form shows its text as it is written: a hall name, a guest's name or a
// message from the server is never read as markup. Applied to each new form and again
// after its load, for the labels the load adds.
void showTextsAsWritten(QWidget* form) {
  for (QLabel* label : form->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

bool deliveringTo(const Form* form) {
  for (const QPointer<QWidget>& control : delivering())
    if (control && (control == form || form->isAncestorOf(control))) return true;
  return false;
}

// Runs an event action of a control. The action may unload the control's form: the form is
// then destroyed after the event, not under it. Returns false when the control is gone all
// the same, so that its event goes no further.
bool runFor(QWidget* control, const std::function<void()>& action) {
  const QPointer<QWidget> alive(control);
  const std::function<void()> run = action;  // the watcher may go with the control
  delivering().append(alive);
  run();
  delivering().removeLast();
  return !alive.isNull();
}

void removeFromRegistry(const Form* form) {
  auto& all = registry();
  for (qsizetype i = 0; i < all.size(); ++i) {
    if (all[i].second == form) {
      all.removeAt(i);
      return;
    }
  }
}
// Enter and the keypad's Enter press the focused button as Space does, on every form: staff
// at the counter work from the keyboard. A button that takes Enter itself (those of a message
// box) is left to it; a held key presses once.
class EnterPressesButton : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || button->autoDefault() || button->isDefault() || !button->isEnabled())
      return false;
    if (!key->isAutoRepeat()) runFor(button, [button] { button->click(); });
    return true;
  }
};

// Once for the program, with its first form.
void pressButtonsOnEnter() {
  static QPointer<QObject> filter;
  QCoreApplication* app = QCoreApplication::instance();
  if (filter || !app) return;
  filter = new EnterPressesButton(app);
  app->installEventFilter(filter);
}
}  // namespace

Form::Form(const QString& formName, QWidget* parent) : QWidget(parent), formName_(formName) {
  setObjectName(formName);
  pressButtonsOnEnter();
}

Form::~Form() {
  removeFromRegistry(this);
}

void Form::unloadOnce() {
  if (!loadDone_ || unloadDone_) return;
  unloadDone_ = true;
  Form_Unload();
}

void unload(Form* form) {
  if (!form) return;
  removeFromRegistry(form);
  if (!deliveringTo(form)) {
    delete form;
    return;
  }
  // Gone for everyone now; destroyed once the event of its control is delivered.
  form->unloadOnce();
  form->hide();
  for (QTimer* timer : form->findChildren<QTimer*>()) timer->stop();
  unloaded().removeIf([](const QPointer<Form>& gone) { return gone.isNull(); });
  unloaded().append(form);
  form->deleteLater();
}

void Form::closeEvent(QCloseEvent* event) {
  // The window stays as the form's close leaves it: hidden, unloaded, or still there.
  event->ignore();
  const std::function<void()> close = ownClose_ ? ownClose_ : [this] { unload(this); };
  runFor(this, close);
}

void Form::Load() {
  if (loadDone_) return;
  loadDone_ = true;
  Form_Load();
  showTextsAsWritten(this);
}

void Form::Show() {
  const bool loading = !loadDone_;
  Load();
  if (loading && stayHidden_) {
    stayHidden_ = false;
    return;
  }
  show();
}

namespace detail {
Form* find(std::type_index type) {
  for (const auto& [t, form] : registry())
    if (t == type) return form;
  return nullptr;
}
void add(std::type_index type, Form* form) {
  registry().append({type, form});
  showTextsAsWritten(form);
}
}  // namespace detail

void placeAtAnchor(QWidget& window, const QWidget* anchor) {
  QPoint place = anchor->mapToGlobal(QPoint(0, 0));
  if (const QScreen* shown = anchor->screen()) {
    const QRect area = shown->geometry();
    if (place.x() + window.width() > area.x() + area.width())
      place.setX(area.x() + area.width() - window.width());
  }
  window.move(place);
}

int listIndex(const QListWidget* list) {
  const QList<QListWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? -1 : list->row(selected.first());
}

void ownBy(Form& form, QWidget* owner) {
  if (form.parentWidget() != owner) form.setParent(owner, form.windowFlags() | Qt::Window);
}

QObject* onLostFocus(QWidget* control, std::function<void()> action) {
  class LostFocus : public QObject {
   public:
    LostFocus(QWidget* watched, std::function<void()> action)
        : QObject(watched), action_(std::move(action)) {
      watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() != QEvent::FocusOut) return false;
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) action_();
      return false;
    }

   private:
    std::function<void()> action_;
  };
  return new LostFocus(control, std::move(action));
}

namespace {

// Runs an action when the watched control gets an event of the given kind.
class EventAction : public QObject {
 public:
  EventAction(QWidget* watched, QEvent::Type type, std::function<void()> action)
      : QObject(watched), type_(type), action_(std::move(action)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != type_) return false;
    return !runFor(static_cast<QWidget*>(watched), action_);
  }

 private:
  QEvent::Type type_;
  std::function<void()> action_;
};

// A click as the system counts it: the left button pressed on the control and released
// over it. A double-click is one click: the release that ends it does not click again,
// and neither does a press that is dragged off the control and released elsewhere.
class ClickAction : public QObject {
 public:
  ClickAction(QWidget* watched, std::function<void()> action)
      : QObject(watched), watched_(watched), action_(std::move(action)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        armed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        break;
      case QEvent::MouseButtonDblClick:
        armed_ = false;
        break;
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        const bool click = armed_ && watched_->rect().contains(mouse->position().toPoint());
        armed_ = false;
        if (click) return !runFor(watched_, action_);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  QWidget* watched_;
  std::function<void()> action_;
  bool armed_ = false;
};

}  // namespace

void onClick(QWidget* control, std::function<void()> action) {
  new ClickAction(control, std::move(action));
  control->setProperty(TakesClicks, true);
}

void onDoubleClick(QWidget* control, std::function<void()> action) {
  new EventAction(control, QEvent::MouseButtonDblClick, std::move(action));
  control->setProperty(TakesClicks, true);
}

void onEvent(QWidget* control, QEvent::Type type, std::function<void()> action) {
  new EventAction(control, type, std::move(action));
}

bool takesInput(const QWidget* control) {
  return qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QLineEdit*>(control) ||
         qobject_cast<const QComboBox*>(control) ||
         qobject_cast<const QAbstractItemView*>(control) || control->property(TakesClicks).toBool();
}

bool IsFormLoaded(const QString& name) {
  const QString wanted = name.toLower();
  for (const auto& entry : registry())
    if (entry.second->formName().toLower() == wanted) return true;
  return false;
}

void unloadAll() {
  while (!registry().isEmpty()) delete registry().last().second;
  const QList<QPointer<Form>> waiting = std::exchange(unloaded(), {});
  for (const QPointer<Form>& form : waiting) delete form.data();
}

}  // namespace forms
