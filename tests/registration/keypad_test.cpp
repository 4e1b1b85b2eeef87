// The special-character keypads: the letters, the insertion at the caret of the new-guest
// form (a caret within the text, at its ends, one past the end and further), the pad uniZ
// appending to the console's current record field or to the search box its hint marks, and
// what the opening of the pad resets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QTest>

#include "registration/gastneu.h"
#include "registration/keypad.h"
#include "registration/registration_fixture.h"
#include "registration/uniz.h"
#include "startup/twips.h"

namespace {

namespace keypad = registration::keypad;

const QString FamilyHint =
    QStringLiteral("z.B. Familienname ---                                 Vorname");
const QString FirstNameHint =
    QStringLiteral("z.B. Familienname                                     Vorname ---");

int indexOf(const QString& letter) {
  const int index = int(keypad::letters().indexOf(letter));
  EXPECT_GE(index, 0) << letter.toStdString();
  return qMax(index, 0);
}

TEST(Keypad, TheLettersOfBothPads) {
  const QString& letters = keypad::letters();
  ASSERT_EQ(letters.size(), 174);
  EXPECT_EQ(QSet<QChar>(letters.begin(), letters.end()).size(), 174);
  QList<int> rowSizes;
  for (const QString& row : keypad::rows()) rowSizes << int(row.size());
  EXPECT_EQ(rowSizes, QList<int>({19, 14, 5, 19, 12, 13, 11, 7, 22, 17, 16, 19}));
  int capitals = 0;
  for (const QChar c : letters) {
    EXPECT_TRUE(c.isLetter()) << int(c.unicode());
    EXPECT_GT(c.unicode(), 0x7F) << int(c.unicode());
    capitals += c.isUpper() ? 1 : 0;
  }
  EXPECT_EQ(capitals, 9);
  EXPECT_EQ(keypad::characterCode(QStringLiteral("á")), "225");
  EXPECT_EQ(keypad::characterCode(QStringLiteral("ẓ")), "7827");
}

TEST(Keypad, InsertionAtTheCaret) {
  struct Case {
    const char* text;
    int caret;
    const char* result;
    int caretAfter;
  };
  const Case cases[] = {
      {"Muller", 0, "ñMuller", 1},
      {"Muller", 1, "Mñuller", 2},
      {"Muller", 6, "Mullerñ", 7},
      {"Muller", 7, "Muller ñ", 8},  // one past: a blank first
      {"Muller", 9, "Mullerñ", 7},   // a caret from a longer field: appended
      {"Muller", -3, "ñMuller", 1},
      {"", 0, "ñ", 1},
      {"", 1, "ñ", 1},
      {"", 5, "ñ", 1},
  };
  for (const Case& k : cases) {
    const keypad::Inserted typed =
        keypad::insertAtCaret(QString::fromUtf8(k.text), k.caret, QStringLiteral("ñ"));
    EXPECT_EQ(typed.text, QString::fromUtf8(k.result)) << k.text << " at " << k.caret;
    EXPECT_EQ(typed.caretAfter, k.caretAfter) << k.text << " at " << k.caret;
  }
}

class NewGuestKeypad : public testsupport::RegistrationFixture {
 protected:
  GastNeu& open() {
    console().GastNew_Click();
    GastNeu& form = GastNeu::instance();
    form.show();
    QApplication::setActiveWindow(&form);
    return form;
  }
  static void click(GastNeu& form, const QString& letter) {
    QTest::mouseClick(form.ZeichenU.at(indexOf(letter)), Qt::LeftButton);
  }
};

TEST_F(NewGuestKeypad, InsertsAtTheCaretOfTheFieldLastFocused) {
  GastNeu& form = open();
  ASSERT_EQ(form.ZeichenU.size(), 174);
  EXPECT_EQ(form.ZeichenU.at(0)->text(), "á");
  expectTidyLayout(form);

  // Before any field got the focus a key does nothing.
  form.datarecord[1]->setText("Muller");
  click(form, "ú");
  EXPECT_EQ(form.datarecord[1]->text(), "Muller");

  struct Case {
    int caret;
    const char* result;
  };
  const Case cases[] = {{0, "úMuller"}, {1, "Múuller"}, {6, "Mullerú"}, {7, "Muller ú"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.caret);
    form.datarecord[2]->setFocus();
    form.datarecord[1]->setFocus();
    ASSERT_EQ(form.poshelper, "1");
    form.datarecord[1]->setText("Muller");
    form.datarecord[1]->setCursorPosition(0);
    form.posh2 = QString::number(k.caret);
    form.Meldung->setText("alt");
    click(form, "ú");
    EXPECT_EQ(form.datarecord[1]->text(), QString::fromUtf8(k.result));
    // The key took no focus; the field's own change handling ran.
    EXPECT_EQ(form.focusWidget(), form.datarecord[1]);
    EXPECT_EQ(form.Meldung->text(), "");
  }

  // Typing on: the caret stands behind the letter, so the next key follows it.
  form.datarecord[1]->setText("Mller");
  form.datarecord[1]->setCursorPosition(1);
  ASSERT_EQ(form.posh2, "1");
  click(form, "ç");
  click(form, "ú");
  EXPECT_EQ(form.datarecord[1]->text(), "Mçúller");

  // An empty field takes the letter alone, whatever caret was reported last.
  form.datarecord[3]->setFocus();
  ASSERT_EQ(form.poshelper, "3");
  form.posh2 = QStringLiteral("7");
  click(form, "ł");
  EXPECT_EQ(form.datarecord[3]->text(), "ł");
}

class Pad : public testsupport::RegistrationFixture {
 protected:
  uniZ& openPad() {
    console().cUni2_Click();
    return uniZ::instance();
  }
  static void click(uniZ& pad, const QString& letter) {
    QTest::mouseClick(pad.ZeichenU.at(indexOf(letter)), Qt::LeftButton);
  }
};

TEST_F(Pad, OpensWhereTheConsoleSaysAndRemembersTheFirstHint) {
  cMain& c = console();
  c.suchfeldbesch->setText(FirstNameHint);
  c.poshelper = QStringLiteral("5");
  uniZ& pad = openPad();
  EXPECT_TRUE(pad.isVisible());
  EXPECT_EQ(pad.windowTitle(), "QUENDAL-Spielerschutz");
  EXPECT_EQ(pad.parentWidget(), &c);
  EXPECT_EQ(c.poshelper, "0");
  EXPECT_TRUE(pad.Label1->isVisibleTo(&pad));
  EXPECT_EQ(pad.feld->text(), "1");
  EXPECT_EQ(pad.Label11->text(), "TCODE");
  EXPECT_EQ(pad.ZeichenU.size(), 174);
  EXPECT_EQ(pad.pos().x(), c.mapToGlobal(QPoint(startup::twipsToPixels(4560), 0)).x());

  // Closing only hides it; the next opening finds it as it was, and its load does not run
  // again.
  c.suchfeldbesch->setText(FamilyHint);
  ASSERT_TRUE(pad.setend->isVisible());
  QTest::mouseClick(pad.setend, Qt::LeftButton, {}, pad.setend->rect().center());
  EXPECT_FALSE(pad.isVisible());
  openPad();
  EXPECT_TRUE(pad.isVisible());
  EXPECT_EQ(pad.feld->text(), "1");
}

TEST_F(Pad, AppendsToTheSearchBoxTheHintMarksOrToTheCurrentRecordField) {
  cMain& c = console();
  struct Case {
    const char* name;
    QString hint;
    const char* poshelper;
    QLineEdit* target;
  };
  const Case cases[] = {
      {"family-name hint", FamilyHint, "0", c.suchfeld},
      {"first-name hint", FirstNameHint, "0", c.suchfeld2},
      {"another caption", QStringLiteral("z.B. Familienname"), "0", c.suchfeld2},
      {"record field 7, any hint", FamilyHint, "7", c.datarecord[7]},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    uniZ& pad = openPad();
    c.suchfeldbesch->setText(k.hint);
    c.poshelper = QString::fromLatin1(k.poshelper);
    for (QLineEdit* box : {c.suchfeld, c.suchfeld2, c.datarecord[7]}) {
      box->setEnabled(true);
      box->setText("Mar");
      box->setCursorPosition(1);  // the caret in the middle: the letter still goes last
    }
    click(pad, "ñ");
    click(pad, "á");
    for (QLineEdit* box : {c.suchfeld, c.suchfeld2, c.datarecord[7]}) {
      EXPECT_EQ(box->text(), box == k.target ? "Marñá" : "Mar") << box->objectName().toStdString();
      if (box == k.target) {
        EXPECT_EQ(box->cursorPosition(), 5);
      }
    }
    EXPECT_EQ(pad.Label11->text(), "225");
  }
}

TEST_F(Pad, AfterOpeningTheSearchBoxesGetTheLettersAndLockedFieldsNone) {
  cMain& c = console();
  c.suchfeldbesch->setText(FamilyHint);
  c.suchfeld->clear();
  c.datarecord[1]->setEnabled(true);
  c.datarecord_GotFocus(1);
  ASSERT_EQ(c.poshelper, "1");
  // The opening resets the record field: the letter goes to the search box.
  uniZ& pad = openPad();
  c.suchfeld->clear();
  click(pad, "ç");
  EXPECT_EQ(c.suchfeld->text(), "ç");
  EXPECT_EQ(c.datarecord[1]->text(), "");
  EXPECT_EQ(pad.Label11->text(), "231");

  // A record field a found guest locked takes no letter; the code still shows.
  c.poshelper = QStringLiteral("2");
  c.datarecord[2]->setText("Jurgen");
  c.datarecord[2]->setEnabled(false);
  click(pad, "ẓ");
  EXPECT_EQ(c.datarecord[2]->text(), "Jurgen");
  EXPECT_EQ(pad.Label11->text(), "7827");
  // A field number the console does not have changes nothing either.
  c.poshelper = QStringLiteral("23");
  click(pad, "ş");
  EXPECT_EQ(pad.Label11->text(), "351");
}

}  // namespace
