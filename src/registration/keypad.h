#pragma once
// The special-character keypads: 174 national Latin letters as buttons, in 12 rows grouped
// by base letter, the same on the console's pad (uniZ) and on the new-guest form. A button
// carries one letter as its caption and takes no focus, so that a click leaves the focus
// and the caret where they are.

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace registration::keypad {

// The letters, row by row.
const QStringList& rows();
// The letters in button order (row by row, left to right): 174 of them.
const QString& letters();

// Builds the buttons ZeichenU0 .. ZeichenU173 onto `parent`, the first one's top left corner
// at (leftTwips, topTwips), squares of 495 twips on a grid of 480; a click runs `click`
// with the button's index.
QList<QAbstractButton*> build(QWidget* parent, int leftTwips, int topTwips,
                              std::function<void(int index)> click);
// The twips the buttons take: the widest row and the rows.
int widthTwips();
int heightTwips();

// The character code a pad shows for a letter: its UTF-16 value in decimal ("225" for á).
QString characterCode(const QString& letter);

// The text of a field after the letter was put in at the caret position `caret` (a count of
// characters before the caret): within the text it goes in there; an empty field takes the
// letter alone; one past the end of a text gives a blank and then the letter; a caret
// further beyond the end (reported by another field) appends the letter; a caret before the
// start puts it in front. `caretAfter` is the position right behind the letter.
struct Inserted {
  QString text;
  int caretAfter = 0;
};
Inserted insertAtCaret(const QString& text, int caret, const QString& letter);

}  // namespace registration::keypad
