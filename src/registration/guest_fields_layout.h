#pragma once
// What the two registration forms share on screen: the guest fields in one column with
// their captions, in the order of registration::ScreenOrder (also the Tab order), the
// routing of the fields' events to the forms' handlers, and what they read of the console
// and the settings.

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QWidget>
#include <array>
#include <functional>
#include <span>

#include "registration/field_checks.h"

namespace registration {

// The red of the forms' message lines and of the captions of required fields.
inline const QColor Red(0xFF, 0x00, 0x00);

// The captions of fields 1 to 11 (index by field; 0 has none, and field 11 shares the
// street's caption, whose "Hausnr." part stands above field 11).
struct FieldCaptions {
  std::array<QLabel*, 12> of{};
  QLabel* birthNameNote = nullptr;  // "(wenn nicht vorhanden dann leer lassen)"
};

// Places fields 1 to 11 in their column below `top` (twips), each under its caption, rows
// 720 twips apart; `phoneCaption` is the caption of field 10. Field 0 is hidden. The
// captions are named as the forms name them (Label10 "PLZ", Label13 "Wohnort", Label14 the
// street and house number, Label15 the phone).
FieldCaptions layOutGuestFields(QWidget* form, std::span<QLineEdit* const> fields, int top,
                                const QString& phoneCaption);

// The heading of a registration form: its text in white on a coloured band across the
// top of the form (`widthTwips` wide), and on the band's right end the close picture
// "setend", which runs `close` when clicked. Returns the close picture.
QLabel* placeHeading(QWidget* form, const QString& text, const QColor& colour, int widthTwips,
                     std::function<void()> close);

// The twips below the last row of the column that starts at `top`.
int guestFieldsBottom(int top);

// The handlers of a form's field array, each given the field index. `keyDown` gets the
// system's key code (9 for Tab) and the shift state (1 with Shift) and returns true when
// it took the key. Empty handlers are left out.
struct FieldHandlers {
  std::function<void(int)> change;
  std::function<void(int)> gotFocus;
  std::function<bool(int index, int keyCode, int shift)> keyDown;
  std::function<void(int)> caretMove;
  std::function<void(int)> lostFocus;
};

// Routes the fields' events to the handlers. A leave counts only when the focus really
// goes to another control (forms::onLostFocus). Returns the watchers of the leaves: the
// form deletes them before its fields, so that no leave runs while it unloads.
QList<QObject*> routeFieldEvents(std::span<QLineEdit* const> fields, const FieldHandlers& handlers);

// Carries out what a leave comes to after the buttons and the street: the stop (beep,
// focus back into the field, the message, the repaint of the form or of the message line)
// or the clean-up of the field's text.
void applyLeave(QWidget& form, QLabel* message, QLineEdit* field, const LeaveVerdict& verdict);

// Whether the console's fingerprint picture is up: an enrolment or identification runs.
bool fingerprintRunning();
// The list index of the minimum-age setting; -1 when none is chosen.
int minimumAgeIndex();
// Both COVID settings ticked: the attendance list with complete contact data.
bool covidMode();
// The form's top edge at the console's anchor Label25, its left edge at the screen's.
void placeOverConsole(QWidget& form);
// Paints the label's text in a colour (a caption, the red message lines).
void setTextColour(QLabel* label, const QColor& colour);

}  // namespace registration
