/*
 * Builds the column of guest fields and the heading of a registration form, and connects the
 * fields' events to the form's own handlers. One row table drives both the layout and the measure
 * of the column's bottom, so an added row moves whatever a form places by that measure. Events
 * travel from field to handler with the field's index, and the verdict on a left field comes back
 * here to be carried out on the form. The remaining helpers read controls of the console and the
 * settings directly and keep no state.
 */
#include "registration/guest_fields_layout.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>

#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/settings_form.h"
#include "startup/twips.h"

namespace registration {

namespace {

constexpr int Left = 240;
// Caption and field take 240 + 375 = 615 of these twips, which leaves 105 between one row and the
// next.
constexpr int RowHeight = 720;
constexpr int CaptionHeight = 240;
constexpr int FieldHeight = 375;
constexpr int NameWidth = 5520;
constexpr int StreetWidth = 4200;
// The house number fills what the street leaves of the name width: it starts at 240 + 4200 + 120 =
// 4560 and is 1200 wide, so it ends at 5760, flush with the name fields.
constexpr int HouseNumberLeft = Left + StreetWidth + 120;
constexpr int HouseNumberWidth = NameWidth - StreetWidth - 120;

// The entries run from top to bottom of the screen. The Tab order comes from ScreenOrder instead,
// so moving a row means changing both.
struct Row {
  int field;
  const char* caption;  // control name of the caption
  const char* text;     // nullptr: the phone caption the form gives
  int width;
};
// Field 11 has no row of its own: it stands right of field 9.
constexpr Row Rows[] = {
    {4, "Label7", "Spitzname / Aliasname", NameWidth},
    {1, "Label2", "Familienname", NameWidth},
    {2, "Label3", "Vorname/n", NameWidth},
    {5, "Label4", "Geburtsdatum", 1800},
    {6, "Label9", "Geburtsort", NameWidth},
    {3, "Label6", "Geburtsname", NameWidth},
    {8, "Label13", "Wohnort", NameWidth},
    {9, "Label14", "Strasse", StreetWidth},
    {7, "Label10", "PLZ", 1500},
    {10, "Label15", nullptr, NameWidth},
};

class FieldEvents : public QObject {
 public:
  // The field is the parent and deletes this filter with itself, so nobody has to keep a pointer.
  // The handlers are copied because the caller's struct may be gone when an event comes.
  FieldEvents(QLineEdit* field, int index, const FieldHandlers& handlers)
      : QObject(field), index_(index), handlers_(handlers) {
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn && handlers_.gotFocus) {
      handlers_.gotFocus(index_);
    } else if (event->type() == QEvent::KeyPress && handlers_.keyDown) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const int code = key->key() == Qt::Key_Tab ? 9 : key->key();
      const int shift = key->modifiers().testFlag(Qt::ShiftModifier) ? 1 : 0;
      // True ends the key here: the line edit never sees it, and Qt does not move the focus on a
      // taken Tab.
      return handlers_.keyDown(index_, code, shift);
    }
    return false;
  }

 private:
  int index_;
  const FieldHandlers handlers_;
};

}  // namespace

// The span must reach index 11, since fields are addressed by their number and not by their place
// in the table.
FieldCaptions layOutGuestFields(QWidget* form, std::span<QLineEdit* const> fields, int top,
                                const QString& phoneCaption) {
  using startup::twipsRect;
  FieldCaptions captions;
  int rowTop = top;
  for (const Row& row : Rows) {
    const QString text = row.text ? QString::fromUtf8(row.text) : phoneCaption;
    const int captionWidth = row.field == 3 ? 1500 : NameWidth;
    QLabel* caption = startup::placed(new QLabel(text, form), QLatin1String(row.caption),
                                      twipsRect(Left, rowTop, captionWidth, CaptionHeight));
    captions.of[row.field] = caption;
    fields[row.field]->setGeometry(twipsRect(Left, rowTop + CaptionHeight, row.width, FieldHeight));
    if (row.field == 9) {
      // One caption over street and house number: "Hausnr." stands above field 11.
      startup::placed(new QLabel(QStringLiteral("Hausnr."), caption), QStringLiteral("Label14b"),
                      twipsRect(HouseNumberLeft - Left, 0, HouseNumberWidth, CaptionHeight));
      // Fields 9 and 11 share one caption pointer, so colouring the caption of either one colours
      // both texts.
      captions.of[11] = caption;
      fields[11]->setGeometry(
          twipsRect(HouseNumberLeft, rowTop + CaptionHeight, HouseNumberWidth, FieldHeight));
    }
    if (row.field == 3) {
      QLabel* note = startup::placed(
          new QLabel(QStringLiteral("(wenn nicht vorhanden dann leer lassen)"), form),
          QStringLiteral("Label50"),
          twipsRect(Left + 1560, rowTop, NameWidth - 1560, CaptionHeight));
      QFont small = note->font();
      small.setPointSizeF(small.pointSizeF() * 0.8);
      note->setFont(small);
      captions.birthNameNote = note;
    }
    rowTop += RowHeight;
  }
  // Field 0 gets a tiny place under the last row and is hidden, so it adds nothing to the column's
  // height.
  fields[0]->setGeometry(twipsRect(Left, rowTop, 15, 15));
  fields[0]->hide();
  for (std::size_t k = 1; k < std::size(ScreenOrder); ++k)
    QWidget::setTabOrder(fields[ScreenOrder[k - 1]], fields[ScreenOrder[k]]);
  return captions;
}

QLabel* placeHeading(QWidget* form, const QString& text, const QColor& colour, int widthTwips,
                     std::function<void()> close) {
  using startup::twipsRect;
  auto* band = startup::placed(new QLabel(text, form), QStringLiteral("Label1"),
                               twipsRect(0, 0, widthTwips, 495));
  band->setIndent(startup::twipsToPixels(240));
  // Without the filled background the label would not paint the band's colour, and the white text
  // would stand on the form's own.
  band->setAutoFillBackground(true);
  QPalette colours = band->palette();
  colours.setColor(QPalette::Window, colour);
  colours.setColor(QPalette::WindowText, Qt::white);
  band->setPalette(colours);
  QFont bold = band->font();
  bold.setBold(true);
  band->setFont(bold);
  auto* setend = startup::placed(new QLabel(QStringLiteral("X"), band), QStringLiteral("setend"),
                                 twipsRect(widthTwips - 495, 60, 375, 375));
  setend->setAlignment(Qt::AlignCenter);
  forms::onClick(setend, std::move(close));
  return setend;
}

int guestFieldsBottom(int top) {
  return top + int(std::size(Rows)) * RowHeight;
}

void setTextColour(QLabel* label, const QColor& colour) {
  // A child label (the house number's part of the street caption) takes it too.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// A stop returns before the clean-up, so a refused text stays in the field exactly as typed.
void applyLeave(QWidget& form, QLabel* message, QLineEdit* field, const LeaveVerdict& verdict) {
  if (verdict.stop != LeaveVerdict::Stop::None) {
    if (verdict.beep) QApplication::beep();
    if (verdict.focusBack) field->setFocus();
    message->setText(verdict.message);
    if (verdict.repaint == LeaveVerdict::Repaint::Form) form.repaint();
    if (verdict.repaint == LeaveVerdict::Repaint::MessageLine) message->repaint();
    return;
  }
  // Both texts may be set in turn and the normalised one wins. Each one that differs from the
  // field's text raises its change event again.
  if (verdict.trimmed) field->setText(*verdict.trimmed);
  if (verdict.normalised) field->setText(*verdict.normalised);
}

bool fingerprintRunning() {
  // The picture is looked up by object name on every call; a console without it counts as not
  // running. A picture inside a hidden window is not visible either.
  const QWidget* picture = cMain::instance().findChild<QWidget*>(QStringLiteral("FPpic"));
  return picture && picture->isVisible();
}

int minimumAgeIndex() {
  // A missing list gives the same -1 as a list without a choice.
  const QComboBox* ages = Settings::instance().abj;
  return ages ? ages->currentIndex() : -1;
}

bool covidMode() {
  // A check box that does not exist counts as not ticked.
  const Settings& settings = Settings::instance();
  return settings.CovidLogFile && settings.CovidLogFile->isChecked() && settings.CovidVoll &&
         settings.CovidVoll->isChecked();
}

void placeOverConsole(QWidget& form) {
  // Without the anchor the form stays where it is.
  const QWidget* anchor = cMain::instance().Label25;
  if (!anchor) return;
  form.move(0, anchor->mapToGlobal(QPoint(0, 0)).y());
}

QList<QObject*> routeFieldEvents(std::span<QLineEdit* const> fields,
                                 const FieldHandlers& handlers) {
  QList<QObject*> leaveWatchers;
  for (int i = 0; i < int(fields.size()); ++i) {
    QLineEdit* field = fields[i];
    if (handlers.gotFocus || handlers.keyDown) new FieldEvents(field, i, handlers);
    // This signal also comes when code sets the text, so filled and tidied fields run the change
    // handler like typed ones. The field as context ends the connection with it.
    if (handlers.change)
      QObject::connect(field, &QLineEdit::textChanged, field,
                       [change = handlers.change, i] { change(i); });
    if (handlers.caretMove)
      QObject::connect(field, &QLineEdit::cursorPositionChanged, field,
                       [caretMove = handlers.caretMove, i] { caretMove(i); });
    // Only these watchers are handed back, because the form has to delete them ahead of the
    // fields; the other connections may last as long as the field.
    if (handlers.lostFocus)
      leaveWatchers.append(
          forms::onLostFocus(field, [lostFocus = handlers.lostFocus, i] { lostFocus(i); }));
  }
  return leaveWatchers;
}

}  // namespace registration
