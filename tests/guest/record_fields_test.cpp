// The console's record fields: focus, key and leave handlers, and the clearing of the
// guest screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include "platform/clock.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "support/qt_print.h"

namespace {

// A control of the settings form; created here when the settings form has none of that
// name (yet), as the settings load would provide it.
template <class T>
T* settingsControl(const QString& name) {
  // The control is looked up by type and object name. A new one gets the settings form as parent,
  // which owns it from then on, and the name, without which the next lookup would miss it and
  // create a second one.
  Settings& settings = Settings::instance();
  T* control = settings.findChild<T*>(name);
  if (!control) {
    control = new T(&settings);
    control->setObjectName(name);
  }
  return control;
}

// Console and settings are singletons shared by the tests, so TearDown unloads the forms to give
// the next test fresh ones. The clock is installed by address and belongs to the fixture, so it
// has to be taken out before the fixture is destroyed.
class RecordFields : public ::testing::Test {
 protected:
  void SetUp() override { platform::installClock(&clock_); }
  void TearDown() override {
    // The forms go first, while the clock is still installed for whatever runs during their
    // unloading.
    forms::unloadAll();
    platform::installClock(nullptr);
  }
  cMain& console() { return cMain::instance(); }
  void setAgeList(int index) {
    auto* abj = settingsControl<QComboBox>("abj");
    // Filled once, so that repeated calls do not append the ages again. Index 0 is 18 and index 3
    // is 21; index -1 leaves nothing chosen.
    if (abj->count() < 6) abj->addItems({"18", "19", "20", "21", "22", "23"});
    abj->setCurrentIndex(index);
  }
  QLineEdit* field(int i) { return console().datarecord[i]; }

  // A fixed today of 15.01.2026, on which the expected ages below depend.
  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0))};
};

TEST_F(RecordFields, SixteenFieldsStartEmptyAndDisabled) {
  for (int i = 0; i < 16; ++i) {
    ASSERT_NE(field(i), nullptr);
    EXPECT_EQ(field(i)->objectName(), QStringLiteral("datarecord%1").arg(i));
    EXPECT_FALSE(field(i)->isEnabled());
    EXPECT_TRUE(field(i)->text().isEmpty());
  }
}

TEST_F(RecordFields, PostcodeCheckOnLeaving) {
  const std::pair<const char*, bool> cases[] = {{"1000", true}, {"01067", true},   {"1234.", true},
                                                {"999", false}, {"123456", false}, {"", true}};
  for (const auto& [text, ok] : cases) {
    // A marker text: a postcode that passes must leave the message line untouched, which an empty
    // line could not show.
    console().Meldung->setText("vorher");
    field(7)->setText(text);
    console().datarecord_LostFocus(7);
    EXPECT_EQ(field(7)->text(), text);  // refused or passed, the digits stay
    EXPECT_EQ(console().Meldung->text(), ok ? "vorher" : "Bitte PLZ überprüfen.") << text;
  }
}

TEST_F(RecordFields, BirthDateAndAgeOnLeaving) {
  const QString format = "Bitte Geburtsdatum überprüfen. Format DD.MM.YYYY - Beispiel - 01.06.1980";
  struct Case {
    const char* date;
    int ageIndex;
    QString message;  // empty: passes
  };
  // Ages count against the fixture's clock. Born on 16.01.2008 the guest is still 17 and fails 18;
  // born on 16.01.2005 he is 20 and fails the 21 of index 3. The five-year-old of the last case
  // passes because no minimum is chosen. A date in the wrong form gets the format message even
  // where it names a real day, as 1.6.1980 does.
  const Case cases[] = {
      {"01.06.1980", 0, ""},
      {"1.6.1980", 0, format},
      {"31.02.1980", 0, format},
      {"01:06:1980", 0, format},
      {"15.01.2008", 0, ""},  // 18 today
      {"16.01.2008", 0, "Der Gast ist noch keine 18 Jahre alt !"},
      {"16.01.2005", 3, "Der Einlass wird erst gestattet wenn Gast mind. 21 Jahre alt ist!"},
      {"20.03.2026", 0, "Das Geburtsdatum liegt in der Zukunft !?!"},
      {"16.01.2020", -1, ""},  // no minimum age chosen
  };
  for (const Case& c : cases) {
    setAgeList(c.ageIndex);
    console().Meldung->setText("");
    field(5)->setText(c.date);
    console().datarecord_LostFocus(5);
    EXPECT_EQ(console().Meldung->text(), c.message) << c.date;
    EXPECT_EQ(field(5)->text(), c.date);
  }
}

// Leaving a field, whichever it is, decides anew whether the check button takes the place of the
// fingerprint button. The console is not shown here, so isVisibleTo asks whether a control would
// appear if its window did.
TEST_F(RecordFields, CheckButtonFollowsNamesAndBirthDate) {
  cMain& c = console();
  c.FPIdent->show();
  c.datarecord[1]->setText("Meier");
  c.datarecord[2]->setText("Anna");
  c.datarecord_LostFocus(4);  // any field, an empty one included
  EXPECT_FALSE(c.CheckIt->isVisibleTo(&c));
  EXPECT_TRUE(c.FPIdent->isVisibleTo(&c));
  c.datarecord[5]->setText("01.06.1980");
  c.datarecord_LostFocus(4);
  EXPECT_TRUE(c.CheckIt->isVisibleTo(&c));
  EXPECT_FALSE(c.FPIdent->isVisibleTo(&c));
  // One character is too short for a first name, so the check button goes away again although the
  // field is not empty.
  c.datarecord[2]->setText("A");
  c.datarecord_LostFocus(2);
  EXPECT_FALSE(c.CheckIt->isVisibleTo(&c));
}

TEST_F(RecordFields, LeavingNormalisesUnlessFingerprintFillsTheScreen) {
  cMain& c = console();
  QLabel* restart = c.LabelRestart;
  ASSERT_NE(restart, nullptr);
  c.datarecord[1]->setText("  meier  müller_lüden ");
  c.datarecord_LostFocus(1);
  EXPECT_EQ(c.datarecord[1]->text(), "Meier Müller Lüden");

  // With nolost at "1" a leave neither rewrites the name nor checks the postcode; "12" would
  // otherwise be refused.
  c.nolost = "1";
  // The restart counter still runs: the two leaves below together take 40 off, 7000 to 6960.
  restart->setText("7000");
  c.datarecord[2]->setText(" anna ");
  c.datarecord[7]->setText("12");
  c.datarecord_LostFocus(2);
  c.datarecord_LostFocus(7);
  EXPECT_EQ(c.datarecord[2]->text(), " anna ");
  EXPECT_EQ(c.Meldung->text(), "");
  EXPECT_EQ(restart->text(), "6960");
}

// Getting the focus notes the field's index in poshelper and puts the prompt back into the search
// field. The hint replaces an ordinary message, but an age message has to stay readable; the index
// is noted even then.
TEST_F(RecordFields, FocusShowsHintUnlessAnAgeMessageStands) {
  cMain& c = console();
  c.suchfeld->setText("meier");
  c.Meldung->setText("irgendwas");
  c.datarecord_GotFocus(7);
  EXPECT_EQ(c.poshelper, "7");
  EXPECT_EQ(c.Meldung->text(), "Postleitzahl - 5-stellig");
  EXPECT_EQ(c.suchfeld->text(), "Bitte Suchtext eingeben.");
  c.datarecord_GotFocus(4);  // no hint: the line stays
  EXPECT_EQ(c.Meldung->text(), "Postleitzahl - 5-stellig");
  c.Meldung->setText("Der Gast ist noch keine 18 Jahre alt !");
  c.datarecord_GotFocus(1);
  EXPECT_EQ(c.Meldung->text(), "Der Gast ist noch keine 18 Jahre alt !");
  EXPECT_EQ(c.poshelper, "1");
}

TEST_F(RecordFields, TypedKeysGoThroughTheFilter) {
  cMain& c = console();
  // The fields start disabled, and a disabled widget ignores key events.
  for (int i : {1, 5, 7}) c.datarecord[i]->setEnabled(true);
  QTest::keyClicks(c.datarecord[7], "12ab 3.4");
  EXPECT_EQ(c.datarecord[7]->text(), "123.4");
  QTest::keyClicks(c.datarecord[5], "01.x06");
  EXPECT_EQ(c.datarecord[5]->text(), "01.06");
  QTest::keyClick(c.datarecord[5], Qt::Key_Backspace);
  EXPECT_EQ(c.datarecord[5]->text(), "01.0");
  QTest::keyClicks(c.datarecord[1], "Ab c");
  EXPECT_EQ(c.datarecord[1]->text(), "Ab c");

  // The handler takes the key code by reference and swallows a key by setting it to 0. Enter is
  // swallowed even in a name field, which takes letters and spaces.
  int enter = 13;
  c.datarecord_KeyPress(1, enter);
  EXPECT_EQ(enter, 0);
  int letter = 'a';
  c.datarecord_KeyPress(7, letter);
  EXPECT_EQ(letter, 0);
  int digit = '7';
  c.datarecord_KeyPress(7, digit);
  EXPECT_EQ(digit, '7');
}

TEST_F(RecordFields, OnlyARealLeaveToAnotherControlChecksTheField) {
  cMain& c = console();
  // Focus moves between widgets for real only in a shown, active window; the focusWidget() check
  // at the end depends on it.
  c.show();
  QApplication::setActiveWindow(&c);
  for (int i : {7, 8}) c.datarecord[i]->setEnabled(true);
  c.datarecord[7]->setFocus(Qt::OtherFocusReason);
  c.datarecord[7]->setText("999");
  // Set after the focus has arrived, because field 7 writes its own hint into this line when it
  // gets the focus.
  c.Meldung->setText("vorher");

  // Focus going to a popup or to another window is no leave.
  for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
    // Sent by hand, so the handler sees the reason while the focus itself stays where it is. The
    // 999 in the field would be refused at once if this counted as a leave.
    QFocusEvent away(QEvent::FocusOut, reason);
    QApplication::sendEvent(c.datarecord[7], &away);
    EXPECT_EQ(c.Meldung->text(), "vorher") << reason;
  }
  // A leave to the next field refuses the postcode and takes the focus back.
  c.datarecord[8]->setFocus(Qt::TabFocusReason);
  // The refusal must outlast the focus coming back, which would normally put the postcode hint in
  // its place.
  EXPECT_EQ(c.Meldung->text(), "Bitte PLZ überprüfen.");
  EXPECT_EQ(QApplication::focusWidget(), c.datarecord[7]);
}

TEST_F(RecordFields, ClearTakesTheConsoleBackToIdle) {
  cMain& c = console();
  QCheckBox* fpaktiv = c.FPaktiv;
  ASSERT_NE(fpaktiv, nullptr);
  // With this switched off, clearing hides the list of last admissions; the end of the test covers
  // the other setting.
  Settings::instance().lfive->setChecked(false);

  // Both settings are run because the fingerprint button must come back only where fingerprints
  // are active. Each round dirties the screen again before clearing it.
  for (const bool fingerprint : {true, false}) {
    fpaktiv->setChecked(fingerprint);
    for (int i = 0; i < 16; ++i) {
      c.datarecord[i]->setEnabled(true);
      c.datarecord[i]->setText("x");
    }
    c.Meldung->setText("Datensatz am Server angelegt.");
    c.suchfeld->setText("meier");
    c.suchfeld2->setText("anna");
    c.SaveDatensatz->show();
    c.CheckIt->show();
    c.pwd->show();
    c.lastfive->show();
    c.nolost = "1";
    c.poshelper = "5";

    c.clearfields();
    c.clearfields();  // twice is the same as once

    for (QLineEdit* f : c.datarecord) {
      EXPECT_TRUE(f->text().isEmpty());
      EXPECT_FALSE(f->isEnabled());
    }
    EXPECT_EQ(c.Meldung->text(), "");
    EXPECT_EQ(c.suchfeld->text(), "Bitte Suchtext eingeben.");
    EXPECT_EQ(c.suchfeld2->text(), "");
    EXPECT_FALSE(c.SaveDatensatz->isVisibleTo(&c));
    EXPECT_FALSE(c.CheckIt->isVisibleTo(&c));
    EXPECT_FALSE(c.pwd->isVisibleTo(&c));
    EXPECT_FALSE(c.lastfive->isVisibleTo(&c));
    EXPECT_TRUE(c.suchen->isVisibleTo(&c));
    EXPECT_EQ(c.FPIdent->isVisibleTo(&c), fingerprint);
    EXPECT_EQ(c.nolost, "0");
    EXPECT_EQ(c.poshelper, "0");
    EXPECT_EQ(c.findChild<QLabel*>("Label24")->text(), "Spieler suchen");
    EXPECT_EQ(c.Ergebnisse->count(), 0);
    EXPECT_FALSE(c.Ergebnisse->isVisibleTo(&c));
  }

  // While the program drives a gate identification the gate overlay stays.
  c.InputM->show();
  // The same call is made with the flag set and then reset, so the flag alone decides whether the
  // overlay goes.
  c.SuppressFlag = 1;
  c.clearfields();
  EXPECT_TRUE(c.InputM->isVisibleTo(&c));
  c.SuppressFlag = 0;
  c.clearfields();
  EXPECT_FALSE(c.InputM->isVisibleTo(&c));

  // With the last admissions switched on, a shown list stays shown.
  Settings::instance().lfive->setChecked(true);
  c.lastfive->show();
  c.clearfields();
  EXPECT_TRUE(c.lastfive->isVisibleTo(&c));
}

}  // namespace
