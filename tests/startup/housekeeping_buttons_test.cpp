// The console's small buttons that open other forms (photo viewer, present-guests list,
// special-character pad, webcam form, alarm sound) and how a click is counted on the
// console's pictures: a double-click is one click, a press dragged off is none.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "admission/gastdaliste.h"
#include "biometrics/snapshot_anzeige.h"
#include "biometrics/webcamcapture.h"
#include "messages/messcenterf.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "registration/uniz.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/twips.h"
#include "support/data_root.h"
#include "support/qt_print.h"

namespace {

using platform::ProcessRecorder;
using startup::twipsToPixels;
using testsupport::nativePath;
using testsupport::putFile;

// Paths are written in the client's Windows form. The ini functions take them as they are, while a
// direct QFile check has to go through nativePath.
const QString DelIni = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\face\\del.ini");
const QString Question = QStringLiteral("Wirklich löschen ? Bitte nocheinmal auf löschen klicken.");

// A double-click as the window system delivers it: press, release, double-click, release.
void doubleClick(QWidget* widget) {
  QTest::mousePress(widget, Qt::LeftButton);
  QTest::mouseRelease(widget, Qt::LeftButton);
  // The second press arrives as a double-click event, but its release is an ordinary one. Code
  // that counted releases alone would see two clicks.
  QTest::mouseDClick(widget, Qt::LeftButton);
  QTest::mouseRelease(widget, Qt::LeftButton);
}

// The forms are single instances shared through instance(), so TearDown unloads them to keep
// texts, paths and visibility out of the next test.
class ConsoleForms : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = &cMain::instance();
    // With the console at the origin, a position inside it equals the position on the screen. The
    // placement tests compare the two directly.
    console_->move(0, 0);
  }
  void TearDown() override { forms::unloadAll(); }
  cMain& console() { return *console_; }

  platform::ManualClock clock_;
  platform::ClockGuard guard_{&clock_};
  cMain* console_ = nullptr;
};

// --- Photo strip ---

TEST_F(ConsoleForms, PhotoClickShowsThePictureEnlargedAndAnUnreadableOneKeepsThePrevious) {
  // Colour and size differ between the two pictures, so the viewer's content tells which file it
  // came from.
  putFile(QStringLiteral("c:\\snapshot\\rot.png"), testsupport::pictureBytes(Qt::red, {40, 30}));
  putFile(QStringLiteral("c:\\snapshot\\blau.png"), testsupport::pictureBytes(Qt::blue, {20, 50}));
  // This file exists but cannot be decoded, unlike weg.jpg below, which is not there at all. Both
  // must leave the viewer as it was.
  putFile(QStringLiteral("c:\\snapshot\\kaputt.jpg"), "kein Bild");
  console().show();

  struct Step {
    const char* what;
    int slot;
    QString path;
    QColor shown;  // invalid: the viewer is empty
    QSize size;
  };
  // The steps share one viewer and build on each other. A failed load keeps the picture before it:
  // red 40x30 after rot.png, blue 20x50 after blau.png. An empty slot clears the viewer, and the
  // missing file after it keeps it empty, so no older picture returns.
  const Step steps[] = {
      {"a picture", 1, QStringLiteral("c:\\snapshot\\rot.png"), Qt::red, {40, 30}},
      {"a missing file", 3, QStringLiteral("c:\\snapshot\\weg.jpg"), Qt::red, {40, 30}},
      {"another picture", 0, QStringLiteral("c:\\snapshot\\blau.png"), Qt::blue, {20, 50}},
      {"a file that is no picture",
       4,
       QStringLiteral("c:\\snapshot\\kaputt.jpg"),
       Qt::blue,
       {20, 50}},
      {"an empty slot", 2, QString(), QColor(), {}},
      {"a missing file after the empty slot",
       3,
       QStringLiteral("c:\\snapshot\\weg.jpg"),
       QColor(),
       {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The click looks up the path under the number of the picture clicked, so path and picture
    // need the same slot.
    console().lp[step.slot] = step.path;
    QTest::mouseClick(console().Pic[step.slot], Qt::LeftButton);

    Snapshot_Anzeige& viewer = Snapshot_Anzeige::instance();
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("QUENDAL-Spielerschutz"));
    const QPixmap picture = viewer.Picture1->pixmap();
    // There is no size or colour to compare on an empty viewer, so the round ends here.
    if (!step.shown.isValid()) {
      EXPECT_TRUE(picture.isNull());
      continue;
    }
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), step.size);
    EXPECT_EQ(picture.toImage().pixelColor(0, 0), step.shown);
  }
  // The strip itself is not touched.
  EXPECT_TRUE(console().Pic[1]->pixmap().isNull());
}

// --- Present-guests list ---

TEST_F(ConsoleForms, PresentGuestsListOpensAtTheCounterPanelAndStaysOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const int width = GastDaListe::instance().width();
  // Keeps the first case valid: on a screen 800 wide the list is under 400, so 100 plus its width
  // still fits.
  ASSERT_LT(width, screen.width() / 2);
  struct Case {
    const char* what;
    QPoint panel;
    QPoint placed;
  };
  // QRect::right() is the last column inside, hence the + 1. With a screen of 800 and a list of
  // 200, a panel at 600 lets the list end exactly at the edge and stay. A panel at 700 would put
  // its end at 900, so the list moves left to 600; the height is kept.
  const Case cases[] = {
      {"room to the right", {100, 80}, {100, 80}},
      {"ends at the edge exactly",
       {screen.right() + 1 - width, 40},
       {screen.right() + 1 - width, 40}},
      {"would pass the edge",
       {screen.right() + 1 - width / 2, 120},
       {screen.right() + 1 - width, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Hidden again before each click, so that its being visible proves this click opened it.
    GastDaListe::instance().hide();
    console().picPCount->move(c.panel);
    console().ButtGastDa->click();
    EXPECT_TRUE(GastDaListe::instance().isVisible());
    EXPECT_EQ(GastDaListe::instance().pos(), c.placed);
  }
}

// Three ways put the list away: minimising, opening the panel without a password, and opening it
// with one. The list is shown afresh before each, otherwise the later checks would pass on the
// earlier hiding.
TEST_F(ConsoleForms, MinimisingAndOpeningThePanelPutThePresentGuestsListAway) {
  console().show();
  GastDaListe::instance().Show();
  console().Down_Click();
  EXPECT_FALSE(GastDaListe::instance().isVisible());

  GastDaListe::instance().Show();
  console().versinfo_DblClick();  // no password
  ASSERT_FALSE(console().setuppic->isHidden());
  EXPECT_FALSE(GastDaListe::instance().isVisible());

  console().setuppic->hide();
  // pwdn1 holds the password that is asked for. Once it is set, the double-click shows the entry
  // box, and the panel opens with Return.
  console().pwdn1->setText(QStringLiteral("Geheim"));
  GastDaListe::instance().Show();
  console().versinfo_DblClick();
  QTest::keyClicks(console().pwd, QStringLiteral("Geheim"));
  QTest::keyClick(console().pwd, Qt::Key_Return);
  ASSERT_FALSE(console().setuppic->isHidden());
  EXPECT_FALSE(GastDaListe::instance().isVisible());
}

// --- Special-character pad, webcam, alarm sound ---

TEST_F(ConsoleForms, SpecialCharacterPadOpensBesideTheSearchOrTheStatusLine) {
  const QWidget* searchTitle = console().findChild<QWidget*>(QStringLiteral("Label24"));
  // The label's height is read further down, so a missing label must end the test here.
  ASSERT_NE(searchTitle, nullptr);
  // A value other than "0" shows which button touches it: cUni leaves the 5, cUni2 sets 0.
  console().poshelper = QStringLiteral("5");

  console().cUni->click();
  uniZ& pad = uniZ::instance();
  EXPECT_TRUE(pad.isVisible());
  EXPECT_EQ(pad.parentWidget(), &console());  // the console owns it
  // The pad has a parent and is still a window of its own, so its position counts on the screen
  // and not inside the console.
  EXPECT_TRUE(pad.isWindow());
  EXPECT_EQ(pad.pos(), QPoint(twipsToPixels(4560), searchTitle->y()));
  EXPECT_TRUE(pad.Label1->isHidden());
  EXPECT_EQ(console().poshelper, QStringLiteral("5"));

  pad.hide();
  console().cUni2->click();
  EXPECT_TRUE(pad.isVisible());
  // The left edge is the same for both buttons; the height follows the line the pad was opened
  // for, here the status line.
  EXPECT_EQ(pad.pos(), QPoint(twipsToPixels(4560), console().Meldung->y()));
  EXPECT_FALSE(pad.Label1->isHidden());
  EXPECT_EQ(console().poshelper, QStringLiteral("0"));
}

TEST_F(ConsoleForms, PhotoButtonOpensTheWebcamFormAndTheArrowPlaysTheChosenSound) {
  console().makepic->click();
  EXPECT_TRUE(webcamcapture::instance().isVisible());
  EXPECT_EQ(webcamcapture::instance().parentWidget(), &console());

  // PlayAlarm is still unset here, so the click has to check it before calling.
  console().Command2->click();  // no sound part installed: nothing happens
  QList<int> played;
  console().PlayAlarm = [&played](int kind) { played << kind; };
  console().Command2->click();
  // One entry with kind 1: the click before the callback was set left nothing behind to be played
  // later.
  EXPECT_EQ(played, QList<int>{1});
  EXPECT_EQ(console().Command2->parentWidget(), console().setuppic);
  EXPECT_EQ(console().Command2->text(), QStringLiteral(">"));
}

// --- How clicks count ---

TEST_F(ConsoleForms, DoubleClickOnFaceDeleteOnlyAsksTheQuestion) {
  console().show();
  // The first field holds the guest's number, which the deletion request names.
  console().datarecord[0]->setText(QStringLiteral("MM010219801234"));
  console().face_del->show();

  // If both halves counted, the first would ask and the second would confirm, and the face data
  // would be deleted by one double-click.
  doubleClick(console().face_del);
  EXPECT_EQ(console().Meldung->text(), Question);
  EXPECT_FALSE(QFile::exists(nativePath(DelIni)));
  EXPECT_FALSE(console().face_del->isHidden());

  // A separate click after the question is the confirmation, and this one writes the request.
  QTest::mouseClick(console().face_del, Qt::LeftButton);
  EXPECT_EQ(iniDateien::GetINISetting(DelIni, "del", "nr", "<none>"),
            QStringLiteral("MM010219801234"));
  EXPECT_TRUE(console().face_del->isHidden());
}

// Pressing and releasing must both happen over the picture with the left button. The recorder
// notes an exit instead of ending the process, so several gestures can be tried in one test.
TEST_F(ConsoleForms, ClosePictureEndsOnlyOnAClickThatIsReleasedOverIt) {
  Settings::instance().noclose->setChecked(false);
  console().show();
  QLabel* rx = console().RX;
  // 20 pixels beyond the lower right corner, in the picture's own coordinates, as the release
  // event carries them.
  const QPoint outside(rx->width() + 20, rx->height() + 20);
  struct Case {
    const char* what;
    std::function<void()> gesture;
    int ends;
  };
  // The double-click has two releases but may end the program once; the other rows each lack one
  // part of a left click.
  const Case cases[] = {
      {"dragged off and released elsewhere",
       [&] {
         QTest::mousePress(rx, Qt::LeftButton);
         QTest::mouseRelease(rx, Qt::LeftButton, {}, outside);
       },
       0},
      {"right button", [&] { QTest::mouseClick(rx, Qt::RightButton); }, 0},
      {"a release without a press", [&] { QTest::mouseRelease(rx, Qt::LeftButton); }, 0},
      {"a click", [&] { QTest::mouseClick(rx, Qt::LeftButton); }, 1},
      {"a double-click", [&] { doubleClick(rx); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder collects over the rounds, so it is emptied to count the exits of one gesture.
    ProcessRecorder::clear();
    c.gesture();
    EXPECT_EQ(ProcessRecorder::exits().size(), c.ends);
  }
}

}  // namespace
