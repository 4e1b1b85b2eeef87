#pragma once
// Message boxes and modal forms.
//
// Every message box and every modal form of the program goes through here. The real
// implementation shows a modal QMessageBox with the German button texts of the station
// ("OK", "Abbrechen", "Ja", "Nein", ...) and holds the caller until it is answered, while
// the timers of the program keep firing.
//
// Tests install the script (MsgBoxScript::install(); the test main does it before every
// test): then no box is ever shown and nothing blocks. Each box is recorded (text,
// buttons, icon, title, the answer given) and answered with the next queued answer, or
// with its first button when nothing is queued.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace platform {

// The button sets of a message box, in the station's order of buttons.
enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { OK, Cancel, Abort, Retry, Ignore, Yes, No };

// The titles the system's boxes carry.
namespace MsgTitle {
inline const QString QuendalError = QStringLiteral("QUENDAL - Fehler");
inline const QString QuendalNote = QStringLiteral("QUENDAL Hinweis");
inline const QString Note = QStringLiteral("Hinweis");
inline const QString Error = QStringLiteral("Fehler");
}  // namespace MsgTitle

// Shows a modal message box and returns the button pressed. Closing the box with Escape
// or the window's close button counts as Cancel (or No for Yes/No) where the box has
// such a button; a box with only OK answers OK. The text is shown as plain text.
MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::OK,
                 MsgIcon icon = MsgIcon::None, const QString& title = QString());

// The buttons of a set, left to right; the first one is the default button.
QList<MsgResult> buttonsOf(MsgButtons buttons);
// The caption of a button as the station shows it ("OK", "Abbrechen", "Ja", "Nein", ...).
QString buttonText(MsgResult button);

// Shows the form modal and returns when it is hidden or destroyed; the program's timers
// keep firing meanwhile. With the script installed the form is recorded, shown without
// blocking, handed to the next queued modal action (if any) and hidden on return.
void showModal(QWidget* form);

// One box as it was shown.
struct ShownMsgBox {
  QString text;
  MsgButtons buttons = MsgButtons::OK;
  MsgIcon icon = MsgIcon::None;
  QString title;
  MsgResult answer = MsgResult::OK;
};

// The test driver of this layer. While installed, boxes and modal forms never block.
class MsgBoxScript {
 public:
  static void install();
  // Real boxes again; queue and record are kept until clear().
  static void uninstall();
  static bool installed();
  // Empties the queues and the record.
  static void clear();

  // The answer for the next box. An answer the next box does not offer is not given:
  // that box gets its first button and a warning is logged.
  static void queue(MsgResult answer);
  static void queue(std::initializer_list<MsgResult> answers);
  // Answers still queued.
  static int pending();

  // Every box shown since the last clear(), oldest first.
  static const QList<ShownMsgBox>& shown();
  // The last one shown; a default box (empty text) when none was.
  static ShownMsgBox last();

  // What the next modal form meets: the action gets the form (shown, not modal) and may
  // drive its controls; the form is hidden when it returns.
  static void queueModal(std::function<void(QWidget* form)> action);
  // The object names of the modal forms shown since the last clear(), oldest first.
  static const QStringList& shownModals();
};

}  // namespace platform
