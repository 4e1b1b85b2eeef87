/*
 * Checks message boxes and modal forms in two modes. While MsgBoxScript is installed, MsgBox takes
 * its answers from a queue and records what it was asked, and showModal records the form and runs
 * a queued action. After uninstall the real Qt windows come up, and timers running in their event
 * loop operate them. Script, queue and records are shared by all the tests, so one that uninstalls
 * the script has to install it again, and the counts expect empty records at the start.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/msgbox.h"

namespace {

using platform::MsgBox;
using platform::MsgBoxScript;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

TEST(MsgBoxScriptTest, QueuedAnswersComeBackInOrderAndEveryBoxIsRecorded) {
  // Fatal, because without the script the first MsgBox below would open a real box and wait for a
  // click.
  ASSERT_TRUE(MsgBoxScript::installed());  // the test main switches the script on
  MsgBoxScript::queue({MsgResult::No, MsgResult::Cancel});
  // Both forms of queue() feed the same line of answers: two from the list and this one make the
  // three pending.
  MsgBoxScript::queue(MsgResult::OK);
  EXPECT_EQ(MsgBoxScript::pending(), 3);

  EXPECT_EQ(MsgBox("Wirklich?", MsgButtons::YesNo, MsgIcon::Question, "Hinweis"), MsgResult::No);
  EXPECT_EQ(MsgBox("Weiter?", MsgButtons::OKCancel, MsgIcon::Exclamation, "QUENDAL Hinweis"),
            MsgResult::Cancel);
  EXPECT_EQ(
      MsgBox("Fehler beim Upload !!!", MsgButtons::OK, MsgIcon::None, platform::MsgTitle::Error),
      MsgResult::OK);
  // Nothing queued any more: the first button.
  EXPECT_EQ(MsgBox("Noch einmal?", MsgButtons::YesNoCancel, MsgIcon::Critical), MsgResult::Yes);
  EXPECT_EQ(MsgBoxScript::pending(), 0);

  const auto& shown = MsgBoxScript::shown();
  // Fatal, since the indexes up to shown[3] would run past the end of a shorter list.
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[0].text, "Wirklich?");
  EXPECT_EQ(shown[0].title, "Hinweis");
  EXPECT_EQ(shown[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(shown[0].icon, MsgIcon::Question);
  EXPECT_EQ(shown[0].answer, MsgResult::No);
  EXPECT_EQ(shown[1].title, "QUENDAL Hinweis");
  EXPECT_EQ(shown[1].icon, MsgIcon::Exclamation);
  EXPECT_EQ(shown[2].text, "Fehler beim Upload !!!");
  EXPECT_EQ(shown[2].title, "Fehler");
  EXPECT_EQ(shown[3].title, "");
  EXPECT_EQ(shown[3].answer, MsgResult::Yes);
  EXPECT_EQ(MsgBoxScript::last().text, "Noch einmal?");

  MsgBoxScript::clear();
  EXPECT_TRUE(MsgBoxScript::shown().isEmpty());
  // With nothing recorded, last() still has to return a record, an empty one.
  EXPECT_EQ(MsgBoxScript::last().text, "");
}

// An empty queue is no error: the box answers with its first button. The same value is compared
// with the head of buttonsOf, so the script and the button order cannot drift apart.
TEST(MsgBoxScriptTest, WithoutQueueEachButtonSetGivesItsFirstButton) {
  struct Case {
    MsgButtons buttons;
    MsgResult first;
  } cases[] = {
      {MsgButtons::OK, MsgResult::OK},
      {MsgButtons::OKCancel, MsgResult::OK},
      {MsgButtons::AbortRetryIgnore, MsgResult::Abort},
      {MsgButtons::YesNoCancel, MsgResult::Yes},
      {MsgButtons::YesNo, MsgResult::Yes},
      {MsgButtons::RetryCancel, MsgResult::Retry},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MsgBox("x", c.buttons), c.first);
    EXPECT_EQ(MsgBoxScript::last().answer, c.first);
    EXPECT_EQ(platform::buttonsOf(c.buttons).first(), c.first);
  }
  // One record for each of the six rows, which holds only if no earlier test left any behind.
  EXPECT_EQ(MsgBoxScript::shown().size(), 6);
}

TEST(MsgBoxScriptTest, AnAnswerTheBoxDoesNotOfferIsNotGiven) {
  MsgBoxScript::queue({MsgResult::Yes, MsgResult::Cancel});
  // An OK box cannot answer Yes: it answers OK, and the Yes is used up.
  EXPECT_EQ(MsgBox("Die Software wird automatisch neu gestartet.", MsgButtons::OK, MsgIcon::None,
                   "Hinweis"),
            MsgResult::OK);
  // Cancel proves that the unusable Yes has left the queue. Had it stayed, it would have come up
  // first here and Cancel would still be pending.
  EXPECT_EQ(MsgBox("?", MsgButtons::OKCancel), MsgResult::Cancel);
  EXPECT_EQ(MsgBoxScript::pending(), 0);
}

TEST(MsgBoxScriptTest, TitlesOfTheSystem) {
  EXPECT_EQ(platform::MsgTitle::QuendalError, "QUENDAL - Fehler");
  EXPECT_EQ(platform::MsgTitle::QuendalNote, "QUENDAL Hinweis");
  EXPECT_EQ(platform::MsgTitle::Note, "Hinweis");
  EXPECT_EQ(platform::MsgTitle::Error, "Fehler");
}

// Runs `show` with the real boxes; `act` gets the modal box once it is up. A box still up
// after half a minute is closed, so a fault cannot hang the test run.
MsgResult withRealBox(const std::function<MsgResult()>& show,
                      const std::function<void(QMessageBox*)>& act, bool* seen) {
  // Real windows open from here until install() below. `seen` turns true only when a message box
  // was found, so callers can tell a box they handled from one that never appeared.
  MsgBoxScript::uninstall();
  *seen = false;
  QTimer poll;
  poll.setInterval(5);
  // show() blocks in the box's own event loop, so code after it cannot reach the box. This timer
  // fires inside that loop and looks for the modal box every 5 ms.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      // Stopped before `act` runs, because `act` may process events itself and a further tick
      // would call it a second time.
      poll.stop();
      *seen = true;
      act(box);
    }
  });
  poll.start();
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  // Both timers live on the stack, so a normal return destroys this one long before it fires.
  safety.start(30000);
  const MsgResult result = show();
  MsgBoxScript::install();
  return result;
}

QStringList buttonCaptions(QMessageBox* box) {
  QStringList captions;
  for (QAbstractButton* b : box->buttons()) captions << b->text();
  // Sorted so that the expected lists need not know the order in which the box keeps its buttons.
  captions.sort();
  return captions;
}

TEST(MsgBoxReal, ShowsGermanButtonsAndReturnsTheClickedOne) {
  bool seen = false;
  const MsgResult r = withRealBox(
      [] {
        return MsgBox("Gast <b>löschen</b>?", MsgButtons::YesNoCancel, MsgIcon::Question,
                      "QUENDAL Hinweis");
      },
      [](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), "QUENDAL Hinweis");
        EXPECT_EQ(box->text(), "Gast <b>löschen</b>?");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);  // shown as typed, never as markup
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(buttonCaptions(box), QStringList({"Abbrechen", "Ja", "Nein"}));
        EXPECT_EQ(box->defaultButton()->text(), "Ja");
        for (QAbstractButton* b : box->buttons())
          if (b->text() == "Nein") b->click();
      },
      &seen);
  // The checks on the box sit in the callback. If no box came up they would be skipped without a
  // sound, and this line reports it.
  EXPECT_TRUE(seen);
  EXPECT_EQ(r, MsgResult::No);
  EXPECT_TRUE(MsgBoxScript::shown().isEmpty());  // real boxes are not recorded
}

TEST(MsgBoxReal, EscapeMeansCancelOrNoOrTheOnlyButton) {
  struct Case {
    MsgButtons buttons;
    QStringList captions;
    // Escape picks Cancel where the box offers it, No in a Yes/No box, and the only button in an
    // OK box.
    MsgResult onEscape;
  } cases[] = {
      {MsgButtons::OK, {"OK"}, MsgResult::OK},
      {MsgButtons::OKCancel, {"Abbrechen", "OK"}, MsgResult::Cancel},
      {MsgButtons::YesNo, {"Ja", "Nein"}, MsgResult::No},
      {MsgButtons::RetryCancel, {"Abbrechen", "Wiederholen"}, MsgResult::Cancel},
  };
  for (const auto& c : cases) {
    bool seen = false;
    const MsgResult r =
        withRealBox([&] { return MsgBox("Text", c.buttons, MsgIcon::Critical, "Fehler"); },
                    [&](QMessageBox* box) {
                      EXPECT_EQ(buttonCaptions(box), c.captions);
                      EXPECT_EQ(box->icon(), QMessageBox::Critical);
                      QTest::keyClick(box, Qt::Key_Escape);
                    },
                    &seen);
    EXPECT_TRUE(seen);
    EXPECT_EQ(r, c.onEscape) << c.captions.join(',').toStdString();
  }
}

TEST(ModalForms, ScriptRecordsTheFormAndLetsTheTestDriveIt) {
  QWidget form;
  // The object name is what the script records for a form, as the last check of this test shows.
  form.setObjectName("OASIStemp");
  auto* label = new QLabel("Abfrage läuft...", &form);
  bool driven = false;
  // The action runs inside showModal, while the form is visible, and does what a user or the
  // form's own code would do.
  MsgBoxScript::queueModal([&](QWidget* shown) {
    EXPECT_EQ(shown, &form);
    EXPECT_TRUE(shown->isVisible());
    label->setText("fertig");
    driven = true;
  });
  platform::showModal(&form);
  EXPECT_TRUE(driven);
  // The action never hides the form, so showModal has to do it before it returns.
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(label->text(), "fertig");

  // Without an action queued the call returns at once as well.
  platform::showModal(&form);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(MsgBoxScript::shownModals(), QStringList({"OASIStemp", "OASIStemp"}));
}

TEST(ModalForms, RealModalHoldsTheCallerWhileTimersRunUntilTheFormHides) {
  MsgBoxScript::uninstall();
  QWidget form;
  int ticks = 0;
  QTimer timer;  // the form's own timer: it closes the form after a few ticks
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    EXPECT_TRUE(form.isModal());
    // Hiding the form has to end the modal loop at once: a fourth tick would break the count
    // checked below.
    if (++ticks == 3) form.hide();
  });
  // Started before the form is shown, but no tick arrives until showModal runs an event loop.
  timer.start();
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [&] { form.hide(); });
  safety.start(30000);
  platform::showModal(&form);
  // Put back for the tests that follow, whose boxes would otherwise be real and wait for a click.
  MsgBoxScript::install();
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(safety.isActive());  // it ended through the form, not the safety net
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
