// The new-guest form's special-character keys: a letter goes into the field that got the
// focus last, at the caret position that the fields last reported.

#include "platform/numbers.h"
#include "registration/gastneu.h"
#include "registration/keypad.h"
#include "startup/twips.h"

void GastNeu::setupKeypad(int leftTwips, int topTwips) {
  // The keys lie on a panel of their own right of the field column.
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("ZeichenUPanel"));
  panel->setGeometry(startup::twipsRect(leftTwips, topTwips, registration::keypad::widthTwips(),
                                        registration::keypad::heightTwips()));
  ZeichenU = registration::keypad::build(panel, 0, 0, [this](int index) { ZeichenU_Click(index); });
}

void GastNeu::ZeichenU_Click(int index) {
  if (index < 0 || index >= ZeichenU.size()) return;
  const QString letter = ZeichenU.at(index)->text();
  const int field = platform::leadingInt(poshelper);
  if (field <= 0 || field >= int(datarecord.size())) return;
  QLineEdit* box = datarecord[field];
  const registration::keypad::Inserted typed =
      registration::keypad::insertAtCaret(box->text(), platform::leadingInt(posh2), letter);
  // The field's change and caret events run on the new text, as when the letter is typed.
  box->setText(typed.text);
  // The caret behind the letter, unless the field's own typing help rewrote the text.
  if (box->text() == typed.text) box->setCursorPosition(typed.caretAfter);
}
