/*
 * Shows message boxes and modal forms, or plays them from a script, depending on one installed
 * flag that MsgBox and showModal read on each call. The script's queues, records and flag share
 * one process-wide state without a lock. The real path maps a button set to its answers, builds a
 * QMessageBox from them and reads the answer back from the clicked button. A real form instead
 * gets a local event loop that ends once the form is hidden or destroyed.
 */
#include "platform/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <deque>

namespace platform {

namespace {

// The two queues are used up from the front, one entry per box or form, while the two records grow
// until clear(). Answers and modal actions are independent, so a box never uses up an action.
struct ScriptState {
  bool installed = false;
  std::deque<MsgResult> answers;
  QList<ShownMsgBox> shown;
  std::deque<std::function<void(QWidget*)>> modalActions;
  QStringList shownModals;
};

ScriptState& script() {
  static ScriptState state;
  return state;
}

QMessageBox::Icon qtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Critical:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::Exclamation:
      return QMessageBox::Warning;
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleOf(MsgResult button) {
  switch (button) {
    case MsgResult::OK:
      return QMessageBox::AcceptRole;
    case MsgResult::Cancel:
      return QMessageBox::RejectRole;
    case MsgResult::Abort:
      return QMessageBox::RejectRole;
    case MsgResult::Retry:
      return QMessageBox::AcceptRole;
    case MsgResult::Ignore:
      return QMessageBox::AcceptRole;
    case MsgResult::Yes:
      return QMessageBox::YesRole;
    case MsgResult::No:
      return QMessageBox::NoRole;
  }
  return QMessageBox::AcceptRole;
}

// The answer when the box is closed without a button: Cancel, else No, else the only
// button of a single-button box; otherwise Abort (Abort/Retry/Ignore cannot be closed on
// the station, but a window manager may do it anyway).
MsgResult escapeAnswer(const QList<MsgResult>& buttons) {
  if (buttons.contains(MsgResult::Cancel)) return MsgResult::Cancel;
  if (buttons.contains(MsgResult::No)) return MsgResult::No;
  if (buttons.size() == 1) return buttons.first();
  return MsgResult::Abort;
}

// A queued answer is used up even when the box doesn't offer it. With Yes and No queued, an OK box
// drops Yes, logs a warning and answers OK; the next box then meets No.
MsgResult scriptedAnswer(const QString& text, MsgButtons buttons, MsgIcon icon,
                         const QString& title) {
  ScriptState& s = script();
  const QList<MsgResult> offered = buttonsOf(buttons);
  MsgResult answer = offered.first();
  if (!s.answers.empty()) {
    const MsgResult queued = s.answers.front();
    s.answers.pop_front();
    if (offered.contains(queued))
      answer = queued;
    else
      qWarning("MsgBoxScript: queued answer %s is not offered by the box \"%s\"",
               qPrintable(buttonText(queued)), qPrintable(text));
  }
  s.shown.append(ShownMsgBox{text, buttons, icon, title, answer});
  return answer;
}

MsgResult realBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) {
  const QList<MsgResult> offered = buttonsOf(buttons);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // No widgets in this program: the text goes to the log and the default button counts.
    qWarning("%s: %s", qPrintable(title), qPrintable(text));
    return offered.first();
  }
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
  // Without this Qt guesses the format, and a text with tags in it would be shown as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setIcon(qtIcon(icon));
  box.setWindowModality(Qt::ApplicationModal);
  QList<QAbstractButton*> added;
  for (MsgResult b : offered) {
    QPushButton* button = box.addButton(buttonText(b), roleOf(b));
    // The button carries its own answer, since the caption can't identify it: Cancel and Abort
    // both read "Abbrechen".
    button->setProperty("msgResult", static_cast<int>(b));
    added.append(button);
  }
  box.setDefaultButton(static_cast<QPushButton*>(added.first()));
  const MsgResult onEscape = escapeAnswer(offered);
  const int escapeIndex = offered.indexOf(onEscape);
  // Escape now acts as a click on this button. For Abort/Retry/Ignore it is Abort at index 0, for
  // Yes/No it is No at index 1.
  if (escapeIndex >= 0) box.setEscapeButton(added.at(escapeIndex));
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return onEscape;
  return static_cast<MsgResult>(clicked->property("msgResult").toInt());
}

// Quits a local event loop when the watched form is hidden (a close that the form
// refuses leaves it open and the loop running).
class HideWatcher : public QObject {
 public:
  HideWatcher(QWidget* form, QEventLoop* loop) : loop_(loop) { form->installEventFilter(this); }

 protected:
  // Returning false passes every event on, so the form still handles its own hiding.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) loop_->quit();
    return false;
  }

 private:
  QEventLoop* loop_;
};

}  // namespace

QList<MsgResult> buttonsOf(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OK:
      return {MsgResult::OK};
    case MsgButtons::OKCancel:
      return {MsgResult::OK, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore:
      return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    case MsgButtons::YesNoCancel:
      return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::YesNo:
      return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::RetryCancel:
      return {MsgResult::Retry, MsgResult::Cancel};
  }
  return {MsgResult::OK};
}

QString buttonText(MsgResult button) {
  switch (button) {
    case MsgResult::OK:
      return QStringLiteral("OK");
    case MsgResult::Cancel:
      return QStringLiteral("Abbrechen");
    case MsgResult::Abort:
      return QStringLiteral("Abbrechen");
    case MsgResult::Retry:
      return QStringLiteral("Wiederholen");
    case MsgResult::Ignore:
      return QStringLiteral("Ignorieren");
    case MsgResult::Yes:
      return QStringLiteral("Ja");
    case MsgResult::No:
      return QStringLiteral("Nein");
  }
  return QStringLiteral("OK");
}

// The flag is read when the box opens, so installing the script doesn't affect a real box already
// on screen.
MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) {
  if (script().installed) return scriptedAnswer(text, buttons, icon, title);
  return realBox(text, buttons, icon, title);
}

void showModal(QWidget* form) {
  if (!form) return;
  ScriptState& s = script();
  if (s.installed) {
    s.shownModals.append(form->objectName());
    // The action may delete the form; the guard is then null and the hide below is skipped.
    QPointer<QWidget> guard(form);
    form->show();
    if (!s.modalActions.empty()) {
      // Taken off the queue before it runs, so an action that opens another modal form hands that
      // form the next entry instead of itself again.
      auto action = std::move(s.modalActions.front());
      s.modalActions.pop_front();
      action(form);
    }
    if (guard) guard->hide();
    return;
  }
  QPointer<QWidget> guard(form);
  QEventLoop loop;
  HideWatcher watcher(form, &loop);
  // Covers a form deleted while the loop runs; the guard tells the code below that it is gone.
  QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
  const Qt::WindowModality before = form->windowModality();
  // Must come before show(), because Qt applies a changed modality only when the window is shown
  // next.
  form->setWindowModality(Qt::ApplicationModal);
  form->show();
  // A form can hide or delete itself while being shown. The quit then comes before exec() and has
  // no effect on it, so entering the loop would hold the caller with nothing left to end it.
  if (guard && guard->isVisible()) loop.exec();
  if (guard) {
    guard->removeEventFilter(&watcher);
    // The loop can also end with the form still visible, for instance when the application quits.
    // The old modality is put back only on a hidden form, where it counts for the next show().
    if (guard->isHidden()) guard->setWindowModality(before);
  }
}

void MsgBoxScript::install() {
  script().installed = true;
}

void MsgBoxScript::uninstall() {
  script().installed = false;
}

bool MsgBoxScript::installed() {
  return script().installed;
}

// The installed flag stays as it is, so a test can start afresh without installing again.
void MsgBoxScript::clear() {
  ScriptState& s = script();
  s.answers.clear();
  s.shown.clear();
  s.modalActions.clear();
  s.shownModals.clear();
}

void MsgBoxScript::queue(MsgResult answer) {
  script().answers.push_back(answer);
}

void MsgBoxScript::queue(std::initializer_list<MsgResult> answers) {
  for (MsgResult a : answers) queue(a);
}

int MsgBoxScript::pending() {
  return static_cast<int>(script().answers.size());
}

// Refers to the live record: later boxes appear in it and clear() empties it, so a caller that
// needs a fixed state must copy it.
const QList<ShownMsgBox>& MsgBoxScript::shown() {
  return script().shown;
}

ShownMsgBox MsgBoxScript::last() {
  const auto& shown = script().shown;
  return shown.isEmpty() ? ShownMsgBox{} : shown.last();
}

void MsgBoxScript::queueModal(std::function<void(QWidget*)> action) {
  script().modalActions.push_back(std::move(action));
}

const QStringList& MsgBoxScript::shownModals() {
  return script().shownModals;
}

}  // namespace platform
