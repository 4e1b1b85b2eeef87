#pragma once
// Every form of the client exists once for the whole run and is created at its first
// use; forms reach each other through these instances. `instance<T>()` creates the form
// (its controls) on first use; `Load()` runs the form's load event once, as the first
// showing or reference does; `Unload` destroys the instance, and the next use creates a
// new one. Tests tear all instances down with `unloadAll()`.

#include <QCloseEvent>
#include <QEvent>
#include <QString>
#include <QWidget>
#include <functional>
#include <typeindex>

class QListWidget;

namespace forms {

class Form : public QWidget {
  Q_OBJECT
 public:
  explicit Form(const QString& formName, QWidget* parent = nullptr);
  ~Form() override;

  const QString& formName() const { return formName_; }

  // Runs Form_Load the first time only.
  void Load();
  bool isLoadDone() const { return loadDone_; }

  // Loads the form when needed, then shows it modeless.
  void Show();

  // The form's unload event: what the form does whenever a loaded form unloads. The
  // unload runs it once; a form destroyed otherwise runs it from its destructor
  // (unloadOnce).
  virtual void Form_Unload() {}

 protected:
  // The form's load event; runs once in the form's life.
  virtual void Form_Load() {}

  // For a derived form's destructor: Form_Unload, when the form was loaded and its unload
  // has not run yet.
  void unloadOnce();

  // Called from Form_Load by a form that puts itself away when it has nothing to show:
  // the showing that loaded the form leaves it hidden. A later Show() shows it.
  void stayHiddenAfterLoad() { stayHidden_ = true; }

  // The form's own close (its close picture's or button's handler). Closing the window
  // otherwise (the title bar, the system menu, the window manager) runs it as well; a form
  // without one is unloaded, as the window's close unloads a form.
  void closesWith(std::function<void()> ownClose) { ownClose_ = std::move(ownClose); }
  void closeEvent(QCloseEvent* event) override;

 private:
  friend void unload(Form* form);
  std::function<void()> ownClose_;
  bool stayHidden_ = false;
  QString formName_;
  bool loadDone_ = false;
  bool unloadDone_ = false;
};

namespace detail {
Form* find(std::type_index type);
void add(std::type_index type, Form* form);
}  // namespace detail

// Unloads the form: it leaves the program-wide instances at once and runs its unload. A
// form whose own control is delivering a click (a close picture that unloads its form) is
// hidden now and destroyed once that event is delivered; any other is destroyed now.
void unload(Form* form);

// The program-wide instance of form T, created on first use.
template <class T>
T& instance() {
  if (Form* form = detail::find(typeid(T))) return static_cast<T&>(*form);
  T* form = new T();
  detail::add(typeid(T), form);
  return *form;
}

// Whether an instance of T exists, without creating one.
template <class T>
bool exists() {
  return detail::find(typeid(T)) != nullptr;
}

// Unloads the instance of T, when there is one (see unload).
template <class T>
void Unload() {
  unload(detail::find(typeid(T)));
}

// Makes `owner` the owner of a form shown modeless: the form stays a window of its own,
// above the owner, and goes with it. A form that already has that owner is left alone.
void ownBy(Form& form, QWidget* owner);

// Moves the window's top left corner to the anchor's; a window that would then reach past
// the right edge of the anchor's screen is moved left to end at that edge.
void placeAtAnchor(QWidget& window, const QWidget* anchor);

// Runs `action` when the control really loses the focus to another control: not when its
// window is deactivated, nor when a popup opens over it. The returned watcher belongs to
// the control; deleting it switches the action off.
QObject* onLostFocus(QWidget* control, std::function<void()> action);

// Dynamic property of a control that is not a button or an input box but reacts to clicks
// (a picture, a label): true.
inline constexpr char TakesClicks[] = "takesClicks";

// Runs `action` on a click of a picture or label that reacts to the mouse: the left button
// pressed on it and released over it (a double-click clicks once). The control is marked
// TakesClicks. The watcher belongs to the control.
void onClick(QWidget* control, std::function<void()> action);
// Runs `action` on a double-click of the control (marked TakesClicks as well).
void onDoubleClick(QWidget* control, std::function<void()> action);
// Runs `action` whenever the control gets an event of that type.
void onEvent(QWidget* control, QEvent::Type type, std::function<void()> action);

// Whether the control takes input: a button, a text or combo box, a list, or a control
// marked TakesClicks.
bool takesInput(const QWidget* control);

// The list index of a list box: the row of its selected item, -1 when no item is selected.
// A row that is only current (a shown list makes its first row current) is no selection.
int listIndex(const QListWidget* list);

// Whether a form of that name (compared without regard to case) is loaded.
bool IsFormLoaded(const QString& name);

// Destroys every form, the newest first, and every unloaded form not yet destroyed.
void unloadAll();

}  // namespace forms
