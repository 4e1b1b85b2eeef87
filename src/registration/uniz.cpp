/*
 * Shows an on-screen letter pad that types into the console without taking the focus from it. The
 * constructor sizes the window around the keys built by the keypad module and connects them to
 * ZeichenU_Click, which picks the target box anew at each press from the console's current state
 * and appends the letter. Closing the pad hides it, so the same window can be shown again.
 */
#include "registration/uniz.h"

#include <QApplication>
#include <QFont>

#include "platform/numbers.h"
#include "registration/keypad.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;

namespace {

// The hint under the console's search boxes while the family-name box is current.
const QString FamilyNameHint =
    QStringLiteral("z.B. Familienname ---                                 Vorname");

// Layout in twips: the letters from (480, 840), framed by the four bars.
constexpr int KeysLeft = 480;
constexpr int KeysTop = 840;
constexpr int Bar = 360;

void paintBar(QLabel* bar) {
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Highlight));
  palette.setColor(QPalette::WindowText, Qt::white);
  bar->setPalette(palette);
  bar->setAutoFillBackground(true);
}

}  // namespace

uniZ::uniZ() : forms::Form(QStringLiteral("uniZ")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  // The pad leaves the focus where it is: its buttons take none, and showing it activates
  // nothing.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);

  // The window grows with the keypad: its width is the keys plus 960 twips, its height the keys
  // plus 840 + 240 + 360 = 1440.
  const int keysRight = KeysLeft + registration::keypad::widthTwips();
  const int keysBottom = KeysTop + registration::keypad::heightTwips();
  const int width = keysRight + KeysLeft;
  const int height = keysBottom + 240 + Bar;
  resize(twipsRect(0, 0, width, height).size());

  Label30 = placed(new QLabel(this), QStringLiteral("Label30"), twipsRect(0, 0, width, 600));
  Label2 =
      placed(new QLabel(this), QStringLiteral("Label2"), twipsRect(width - Bar, 0, Bar, height));
  Label3 =
      placed(new QLabel(this), QStringLiteral("Label3"), twipsRect(0, height - Bar, width, Bar));
  Label1 = placed(new QLabel(this), QStringLiteral("Label1"), twipsRect(0, 0, Bar, height));
  for (QLabel* bar : {Label30, Label2, Label3, Label1}) paintBar(bar);
  Label1->hide();

  feld = placed(new QLabel(QStringLiteral("0"), Label30), QStringLiteral("feld"),
                twipsRect(Bar + 60, 120, 360, 255));
  setend = placed(new QLabel(QStringLiteral("X"), Label30), QStringLiteral("setend"),
                  twipsRect(width - Bar - 495, 60, 435, 435));
  setend->setAlignment(Qt::AlignCenter);
  QFont bold = setend->font();
  bold.setBold(true);
  setend->setFont(bold);
  forms::onClick(setend, [this] { setend_Click(); });
  // Closing the window takes the same path as a click on the X.
  closesWith([this] { setend_Click(); });

  Label11 = placed(new QLabel(QStringLiteral("TCODE"), Label3), QStringLiteral("Label11"),
                   twipsRect(KeysLeft, 30, 2400, Bar - 60));

  ZeichenU = registration::keypad::build(this, KeysLeft, KeysTop,
                                         [this](int index) { ZeichenU_Click(index); });
}

// Shows "0" when the family-name box is current and "1" otherwise. This is set at load;
// ZeichenU_Click compares the hint text itself, so a later change of box is followed although this
// label stays.
void uniZ::Form_Load() {
  const QLabel* hint = cMain::instance().suchfeldbesch;
  feld->setText(hint && hint->text() == FamilyNameHint ? QStringLiteral("0") : QStringLiteral("1"));
}

void uniZ::ZeichenU_Click(int index) {
  if (index < 0 || index >= ZeichenU.size()) return;
  const QString letter = ZeichenU.at(index)->text();
  cMain& console = cMain::instance();

  const int field = platform::leadingInt(console.poshelper);
  if (field != 0) {
    // The record field the staff moved into last. One that takes no input (a found guest's
    // locked field, a hidden field) is left as it is.
    QLineEdit* box =
        field > 0 && field < int(console.datarecord.size()) ? console.datarecord[field] : nullptr;
    // isHidden tests the box's own state, whereas isVisible would also fail when a parent is not
    // shown. When the box is refused the letter is dropped, with no fallback to the search boxes,
    // but Label11 still shows its code.
    if (box && box->isEnabled() && !box->isHidden()) {
      box->setText(box->text() + letter);
      box->setFocus();
      box->setCursorPosition(int(box->text().size()));
    }
  } else {
    QLineEdit* box = console.suchfeldbesch && console.suchfeldbesch->text() == FamilyNameHint
                         ? console.suchfeld
                         : console.suchfeld2;
    // The letter goes to the end of the text, wherever the cursor stood.
    box->setText(box->text() + letter);
    box->setCursorPosition(int(box->text().size()));
  }
  Label11->setText(registration::keypad::characterCode(letter));
}

void uniZ::setend_Click() {
  hide();
}
