/*
 * Lays out the special-character keys and works out what a pressed key does to a text. The row
 * table is the one source for the keys, their numbering and the panel's size. A click reports only
 * the key's index; the form looks up the letter, has it inserted here and sets text and caret
 * itself.
 */
#include "registration/keypad.h"

#include <QToolButton>

#include "startup/twips.h"

namespace registration::keypad {

namespace {

constexpr int ButtonSize = 495;
// The step is 15 twips less than a key, so neighbours overlap by that much and leave no gap.
constexpr int Grid = 480;

}  // namespace

const QStringList& rows() {
  // Each letter must be a single UTF-16 unit, as the keys are cut unit by unit. Inserting one
  // renumbers all keys behind it.
  static const QStringList all = {
      QStringLiteral("áâàåãăāąæǽÆạảấầẫậắằ"),
      QStringLiteral("ẳẵặǻǟǎḃÞþçĉċčć"),
      QStringLiteral("Ðđďḋḑ"),
      QStringLiteral("éêèëēĕěėęẹẻẽếềễệʒǯə"),
      QStringLiteral("ğġǥĝģǵḡĥħḥḧȟ"),
      QStringLiteral("íîìïĩīĭįİǐỉỊị"),
      QStringLiteral("ĵǰķĸǩḱĿĽłĺļ"),
      QStringLiteral("ṁñńņňṅŋ"),
      QStringLiteral("óôòðØōŏőǒœọỏốồộớờȫȯȱơǿ"),
      QStringLiteral("ṗǫǭŕŗřşśšșṡṣţťŧṫț"),
      QStringLiteral("úûùūŭůűųụủứừửữựư"),
      QStringLiteral("ŵẁẃẅẍŸŷýỳỵỷỹẏȳźżžẑẓ"),
  };
  return all;
}

const QString& letters() {
  static const QString all = rows().join(QString());
  return all;
}

QList<QAbstractButton*> build(QWidget* parent, int leftTwips, int topTwips,
                              std::function<void(int index)> click) {
  QList<QAbstractButton*> buttons;
  int index = 0;
  for (int row = 0; row < rows().size(); ++row) {
    const QString& letters = rows().at(row);
    // The index runs on across the rows and does not restart, which keeps it equal to the position
    // in letters().
    for (int column = 0; column < letters.size(); ++column, ++index) {
      auto* button = new QToolButton(parent);
      button->setObjectName(QStringLiteral("ZeichenU%1").arg(index));
      button->setText(letters.at(column));
      // A key that took the focus would make the field count as left and run its checks in the
      // middle of a word.
      button->setFocusPolicy(Qt::NoFocus);
      button->setGeometry(startup::twipsRect(leftTwips + column * Grid, topTwips + row * Grid,
                                             ButtonSize, ButtonSize));
      QObject::connect(button, &QToolButton::clicked, button, [click, index] { click(index); });
      buttons.append(button);
    }
  }
  return buttons;
}

int widthTwips() {
  qsizetype widest = 0;
  for (const QString& row : rows()) widest = qMax(widest, row.size());
  // The last key counts with its full size instead of a grid step.
  return int(widest - 1) * Grid + ButtonSize;
}

int heightTwips() {
  return int(rows().size() - 1) * Grid + ButtonSize;
}

QString characterCode(const QString& letter) {
  return letter.isEmpty() ? QString() : QString::number(letter.front().unicode());
}

// With "Jos" and "é", caret 3 gives "José" and caret 4, while caret 4, one past the end, gives
// "Jos é" and caret 5. A caret further out appends without a blank, and an empty text ignores the
// caret.
Inserted insertAtCaret(const QString& text, int caret, const QString& letter) {
  const int length = int(text.size());
  if (text.isEmpty()) return {letter, int(letter.size())};
  if (caret < 0) caret = 0;
  if (caret <= length) {
    return {text.left(caret) + letter + text.mid(caret), caret + int(letter.size())};
  }
  if (caret == length + 1) {
    const QString typed = text + u' ' + letter;
    return {typed, int(typed.size())};
  }
  const QString typed = text + letter;
  return {typed, int(typed.size())};
}

}  // namespace registration::keypad
