// The webcam form with its acceptance and file-browser windows, fed by the webcam double:
// size from wc.ini, taking a still (at once and by the self-timer), the idle close, no
// camera, and the guest picture filed under the guest the still was taken for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "biometrics/webcam.h"
#include "biometrics/webcamcapture.h"
#include "biometrics/webcampic.h"
#include "biometrics/webcampic2.h"
#include "camera_doubles.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/twips.h"
#include "support/data_root.h"

using platform::MsgBoxScript;
using startup::twipsToPixels;
using testsupport::filledPicture;
using testsupport::pictureBytes;

namespace {

const QString PictureFolder = "c:\\Gastbilder";

class WebcamForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::makeFolder(PictureFolder));
    Settings::instance().GpicP->setPath(PictureFolder);
    showGuest("MEANxy01021980", "Meier", "Anna");
  }
  void TearDown() override { forms::unloadAll(); }

  static void showGuest(const QString& key, const QString& family, const QString& first) {
    cMain& c = cMain::instance();
    c.datarecord[0]->setText(key);
    c.datarecord[1]->setText(family);
    c.datarecord[2]->setText(first);
  }
  // The console's photo button.
  static webcamcapture& open() {
    cMain::instance().makepic_Click();
    return webcamcapture::instance();
  }
  // The close picture "X" clicked with the mouse on the shown form, then the events that
  // follow the click, up to the end of the form.
  static void clickClose(QWidget* setend) {
    ASSERT_TRUE(setend->isVisible());
    QWidget* owner = setend->parentWidget();
    while (owner && !qobject_cast<forms::Form*>(owner)) owner = owner->parentWidget();
    const QPointer<QWidget> form = owner;
    ASSERT_TRUE(form);
    QTest::mouseClick(setend, Qt::LeftButton, {}, setend->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&form] { return form.isNull(); }, 30000)) << "the form stays";
  }
  static QString guestPicture(const QString& key) { return PictureFolder + "\\" + key + ".jpg"; }
  static QString wc(const char* key) {
    return iniDateien::GetINISetting(webcam::sizeFile(), "Format", key, "<missing>");
  }

  testsupport::FrameFeedGuard camera_;
};

TEST_F(WebcamForm, SizeFromWcIni) {
  struct Case {
    const char* w;  // nullptr: no wc.ini
    const char* h;
    QSize capture;  // pixels
    QSize form;     // twips
  };
  const Case cases[] = {
      {nullptr, nullptr, {320, 240}, {9900, 4900}},
      {"640", "480", {640, 480}, {9900, 8500}},
      {"x", "y", {0, 0}, {9900, 4900}},
  };
  for (const Case& c : cases) {
    platform::deleteFile(webcam::sizeFile());
    if (c.w) {
      iniDateien::SaveINISetting(webcam::sizeFile(), "Format", "w", c.w);
      iniDateien::SaveINISetting(webcam::sizeFile(), "Format", "h", c.h);
    }
    webcamcapture& form = open();
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    ASSERT_TRUE(form.capture);
    EXPECT_EQ(form.capture->objectName(), "Video");
    EXPECT_EQ(form.capture->geometry(), QRect(QPoint(10, 73), c.capture)) << (c.w ? c.w : "-");
    EXPECT_EQ(form.size(), QSize(twipsToPixels(c.form.width()), twipsToPixels(c.form.height())));
    EXPECT_EQ(form.setend->x(), form.width() - form.setend->width() - twipsToPixels(150));
    EXPECT_EQ(form.logoffTimer->text(), "300");
    EXPECT_TRUE(form.Timer3->isActive());
    EXPECT_EQ(form.Timer3->interval(), 1000);
    EXPECT_TRUE(form.capture->connected());
    forms::Unload<webcamcapture>();
  }
}

TEST_F(WebcamForm, BildMachenTakesTheStillAndTheNextOpeningTakesItsSize) {
  camera_.feed.frame = filledPicture(640, 480, Qt::darkCyan);
  webcamcapture& form = open();
  EXPECT_EQ(form.Data[0]->text(), "MEANxy01021980");
  EXPECT_EQ(form.Data[1]->text(), "Meier");
  EXPECT_EQ(form.Data[2]->text(), "Anna");

  form.logoffTimer->setText("12");
  form.cmdsave->click();

  EXPECT_EQ(form.logoffTimer->text(), "300");
  QImageReader still(platform::mapPath(webcamcapture::StillJpeg()));
  EXPECT_EQ(still.format(), "jpeg");
  EXPECT_EQ(still.size(), QSize(640, 480));
  EXPECT_FALSE(platform::pathExists(webcamcapture::StillBitmap()));
  EXPECT_TRUE(form.Picture2->isHidden());
  EXPECT_EQ(wc("w"), "640");
  EXPECT_EQ(wc("h"), "480");
  // The frame stays in the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(640, 480));
  // The acceptance lies over the form with the still, the form stays open under it.
  webcampic& accept = webcampic::instance();
  EXPECT_TRUE(accept.isVisible());
  EXPECT_EQ(accept.parentWidget(), &form);
  EXPECT_EQ(accept.geometry(), form.geometry());
  EXPECT_EQ(accept.setend->x(), form.setend->x());
  EXPECT_EQ(accept.Picture1->pixmap().size(), QSize(640, 480));
  EXPECT_FALSE(form.Label8->isVisible());
  EXPECT_TRUE(form.isVisible());

  forms::Unload<webcamcapture>();
  EXPECT_FALSE(forms::exists<webcampic>());  // it goes with the form
  webcamcapture& again = open();
  EXPECT_EQ(again.capture->size(), QSize(640, 480));
  EXPECT_EQ(again.height(), twipsToPixels(480 * 15 + 1300));
}

TEST_F(WebcamForm, AcceptedStillGoesUnderTheGuestOnTheConsoleWhenItWasTaken) {
  camera_.feed.frame = filledPicture(320, 240, Qt::red);
  webcamcapture& form = open();  // loaded with Meier
  // Another guest is found while the form stays open: the still is his.
  showGuest("SCHAxy05051975", "Schulz", "Hans");
  form.cmdsave_Click();
  EXPECT_EQ(form.Data[0]->text(), "SCHAxy05051975");
  EXPECT_EQ(form.Data[1]->text(), "Schulz");
  const QByteArray still = *platform::readFileBytes(webcamcapture::StillJpeg());
  // The console moves on before the still is accepted: cleared, then a third guest.
  cMain::instance().clearfields();
  showGuest("BEKAxy03031990", "Becker", "Karl");

  webcampic::instance().cmdsave->click();

  EXPECT_EQ(platform::readFileBytes(guestPicture("SCHAxy05051975")), still);
  EXPECT_FALSE(platform::pathExists(guestPicture("BEKAxy03031990")));
  EXPECT_FALSE(platform::pathExists(guestPicture("MEANxy01021980")));
  EXPECT_FALSE(platform::pathExists(webcamcapture::StillJpeg()));
  EXPECT_FALSE(forms::exists<webcampic>());
  EXPECT_TRUE(form.isVisible());  // ready for another picture

  // The console clears its guest after its 16 idle ticks: the form clears with it, and a
  // picture is refused, since it would be filed under the guest before, whoever stands at
  // the camera now.
  cMain& c = cMain::instance();
  c.Timer1->start();
  c.T1helper->setText("0");
  for (int tick = 0; tick < 16; ++tick) c.Timer1_Timer();
  ASSERT_TRUE(c.datarecord[0]->text().isEmpty());
  for (int i = 0; i <= 2; ++i) EXPECT_EQ(form.Data[i]->text(), "") << "Data " << i;
  camera_.feed.frame = filledPicture(320, 240, Qt::blue);
  form.cmdsave->click();
  EXPECT_EQ(MsgBoxScript::last().text, "Kein Gast angezeigt - bitte zuerst den Gast suchen.");
  EXPECT_FALSE(platform::pathExists(webcamcapture::StillJpeg()));
  EXPECT_FALSE(forms::exists<webcampic>());
  EXPECT_EQ(platform::readFileBytes(guestPicture("SCHAxy05051975")), still);
  EXPECT_EQ(platform::listFiles(PictureFolder), QStringList({"SCHAxy05051975.jpg"}));
  EXPECT_TRUE(form.isVisible());
  // The next guest found shows on the form at once, before any button is pressed.
  showGuest("BEKAxy03031990", "Becker", "Karl");
  EXPECT_EQ(form.Data[0]->text(), "BEKAxy03031990");
  EXPECT_EQ(form.Data[1]->text(), "Becker");
  EXPECT_EQ(form.Data[2]->text(), "Karl");
}

TEST_F(WebcamForm, ClosingTheStillStoresNothingAndAnEmptyKeyIsRefused) {
  camera_.feed.frame = filledPicture(320, 240, Qt::red);
  webcamcapture& form = open();
  form.cmdsave_Click();
  clickClose(webcampic::instance().setend);
  EXPECT_FALSE(forms::exists<webcampic>());
  EXPECT_TRUE(platform::pathExists(webcamcapture::StillJpeg()));  // for the next grab
  EXPECT_TRUE(platform::listFiles(PictureFolder).isEmpty());
  forms::Unload<webcamcapture>();

  // No guest on the console at all: no still is taken.
  showGuest("", "", "");
  webcamcapture& blank = open();
  blank.cmdsave->click();
  EXPECT_EQ(MsgBoxScript::last().text, "Kein Gast angezeigt - bitte zuerst den Gast suchen.");
  EXPECT_FALSE(forms::exists<webcampic>());
  EXPECT_TRUE(platform::listFiles(PictureFolder).isEmpty());
}

TEST_F(WebcamForm, TheSelfTimerTakesOnePictureOnItsFifthTick) {
  camera_.feed.frame = filledPicture(320, 240, Qt::green);
  webcamcapture& form = open();
  form.logoffTimer->setText("40");
  form.selbst->click();
  EXPECT_EQ(form.logoffTimer->text(), "300");
  EXPECT_FALSE(form.cmdsave->isEnabled());
  EXPECT_TRUE(form.selbst->isHidden());
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.Timer1->interval(), 1000);
  EXPECT_FALSE(form.zaehler->isHidden());
  EXPECT_EQ(form.zaehler->text(), "5");

  for (int tick = 1; tick <= 4; ++tick) {
    form.Timer1_Timer();
    EXPECT_EQ(form.zaehler->text(), QString::number(5 - tick));
    EXPECT_FALSE(platform::pathExists(webcamcapture::StillJpeg())) << tick;
  }
  form.Timer1_Timer();
  EXPECT_TRUE(platform::pathExists(webcamcapture::StillJpeg()));
  EXPECT_TRUE(forms::exists<webcampic>());
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_TRUE(form.zaehler->isHidden());
  EXPECT_EQ(form.zaehler->text(), "5");
  EXPECT_TRUE(form.cmdsave->isEnabled());
  EXPECT_FALSE(form.selbst->isHidden());
}

TEST_F(WebcamForm, IdleCloseAfter300TicksCountedFromTheLastPicture) {
  camera_.feed.frame = filledPicture(320, 240, Qt::green);
  webcamcapture& form = open();
  for (int i = 0; i < 150; ++i) form.Timer3_Timer();
  EXPECT_EQ(form.logoffTimer->text(), "150");
  form.cmdsave_Click();  // webcampic is shown from now on
  for (int i = 0; i < 299; ++i) webcamcapture::instance().Timer3_Timer();
  ASSERT_TRUE(forms::exists<webcamcapture>());
  EXPECT_EQ(form.logoffTimer->text(), "1");
  form.Timer3_Timer();
  EXPECT_FALSE(forms::exists<webcamcapture>());
  EXPECT_FALSE(forms::exists<webcampic>());
}

TEST_F(WebcamForm, NoPictureShowsTheNoCameraTextAndTheFormGoesOn) {
  struct Case {
    const char* what;
    bool device;
    QImage frame;
  };
  const Case cases[] = {
      {"no device", false, QImage()},
      {"no frame yet", true, QImage()},
  };
  for (const Case& c : cases) {
    camera_.feed.device = c.device;
    camera_.feed.frame = c.frame;
    webcamcapture& form = open();
    form.show();
    form.cmdsave->click();
    EXPECT_TRUE(form.Label8->isVisible()) << c.what;
    EXPECT_EQ(form.Label8->text(), "Sorry - keine Kamera gefunden.");
    EXPECT_TRUE(form.cmdsave->isHidden());
    EXPECT_TRUE(form.selbst->isHidden());
    EXPECT_TRUE(form.cmdsave2->isVisible());
    EXPECT_TRUE(form.setend->isVisible());
    EXPECT_EQ(wc("w"), "<missing>");  // not rewritten
    EXPECT_FALSE(forms::exists<webcampic>());
    // The picture-file button still works, and so does the close picture.
    form.cmdsave2->click();
    EXPECT_TRUE(webcampic2::instance().isVisible());
    clickClose(form.setend);
    EXPECT_FALSE(forms::exists<webcamcapture>());
    EXPECT_FALSE(forms::exists<webcampic2>());
  }
}

// The station's own camera layer where the machine has no camera: "Bild machen" shows the
// text, and the client goes on.
TEST(WebcamWithoutCamera, BildMachenOnAMachineWithoutCamera) {
  if (platform::videoInputCount() > 0) GTEST_SKIP() << "this machine has a camera";
  cMain& c = cMain::instance();
  c.datarecord[0]->setText("MEANxy01021980");
  c.makepic_Click();
  webcamcapture& form = webcamcapture::instance();
  EXPECT_FALSE(form.capture->connected());
  form.cmdsave->click();
  EXPECT_FALSE(form.Label8->isHidden());
  EXPECT_EQ(form.Label8->text(), "Sorry - keine Kamera gefunden.");
  EXPECT_TRUE(form.cmdsave->isHidden());
  EXPECT_TRUE(MsgBoxScript::shown().isEmpty());  // nothing waits for an answer
  // The console takes its next command.
  c.clearfields();
  EXPECT_TRUE(c.datarecord[0]->text().isEmpty());
  form.setend_Click();
  EXPECT_FALSE(forms::exists<webcamcapture>());
  forms::unloadAll();
}

// --- The picture-file browser ---

class PictureBrowser : public WebcamForm {
 protected:
  void SetUp() override {
    WebcamForm::SetUp();
    testsupport::putFile("c:\\Fotos\\anna.jpg", pictureBytes(filledPicture(300, 200, Qt::red)));
    testsupport::putFile("c:\\Fotos\\ANNA2.JPG", pictureBytes(filledPicture(30, 20, Qt::red)));
    testsupport::putFile("c:\\Fotos\\kaputt.jpg", "no picture");
    testsupport::putFile("c:\\Fotos\\anna.png",
                         pictureBytes(filledPicture(30, 20, Qt::red), "PNG"));
  }
  // Opens the browser from the webcam form and goes to the photo folder.
  webcampic2& browse() {
    webcamcapture& form = open();
    form.cmdsave2->click();
    webcampic2& browser = webcampic2::instance();
    browser.Dir1->setPath("c:\\Fotos");
    browser.Dir1_Change();
    return browser;
  }
  static void choose(webcampic2& browser, const QString& name) {
    const auto found = browser.File1->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    browser.File1->setCurrentItem(found[0]);
    browser.File1_Click();
  }
};

TEST_F(PictureBrowser, OpensAtTheWebcamFormWithItsGuestAndListsJpegFiles) {
  webcamcapture& form = open();
  form.move(40, 30);
  form.cmdsave2_Click();
  webcampic2& browser = webcampic2::instance();
  EXPECT_EQ(browser.parentWidget(), &form);
  EXPECT_EQ(browser.pos(), QPoint(40, 30));
  EXPECT_EQ(browser.Data[1]->text(), "Meier");
  EXPECT_EQ(browser.Data[2]->text(), "Anna");
  EXPECT_EQ(browser.Label1->text(), "Bitte Bilddatei auswählen.");
  EXPECT_EQ(browser.Dir1->path(), "c:\\");
  EXPECT_EQ(browser.setend->x(), browser.width() - browser.setend->width() - twipsToPixels(150));

  browser.Dir1->setPath("c:\\Fotos");
  browser.Dir1_Change();
  QStringList listed;
  for (int i = 0; i < browser.File1->count(); ++i) listed << browser.File1->item(i)->text();
  EXPECT_EQ(listed, QStringList({"anna.jpg", "ANNA2.JPG", "kaputt.jpg"}));
}

TEST_F(PictureBrowser, APreviewFitsTheWindowAroundIt) {
  testsupport::putFile("c:\\Fotos\\gross.jpg", pictureBytes(filledPicture(640, 480, Qt::red)));
  webcampic2& browser = browse();
  const QPoint place = browser.pos();
  choose(browser, "gross.jpg");
  const QLabel* box = browser.Picture1;
  EXPECT_EQ(box->size(), QSize(640, 480));
  const int width = 2 * box->x() + 640;
  const int height = box->y() + 480 + twipsToPixels(150);
  EXPECT_EQ(browser.size(), QSize(width, height));
  EXPECT_EQ(browser.pos(), place);
  EXPECT_EQ(browser.setend->x(), width - twipsToPixels(150) - browser.setend->width());
  EXPECT_EQ(browser.Label30[2]->x(), width - twipsToPixels(210));
  EXPECT_EQ(browser.Label30[2]->height(), height);
  EXPECT_EQ(browser.Label30[1]->width(), width);
  EXPECT_EQ(browser.Label30[1]->y(), height - twipsToPixels(105));

  // A file that is no picture shows no preview and leaves the window.
  choose(browser, "kaputt.jpg");
  EXPECT_TRUE(browser.Picture1->pixmap().isNull());
  EXPECT_EQ(browser.size(), QSize(width, height));
}

// Staff click a picture lower than the file list and its button in the list: the window
// still holds the list and "Bild speichern", and a click where the button stands files the
// picture.
TEST_F(PictureBrowser, ASmallPreviewKeepsTheListAndTheSaveButtonInTheWindow) {
  for (const QSize size : {QSize(216, 225), QSize(320, 240)}) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
    const QString name = QStringLiteral("klein%1.jpg").arg(size.width());
    testsupport::putFile("c:\\Fotos\\" + name,
                         pictureBytes(filledPicture(size.width(), size.height(), Qt::blue)));
    webcampic2& browser = browse();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser, 30000));
    const auto found = browser.File1->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(browser.File1->viewport(), Qt::LeftButton, {},
                      browser.File1->visualItemRect(found[0]).center());
    ASSERT_EQ(browser.Picture1->size(), size);
    EXPECT_GE(browser.width(), 2 * browser.Picture1->x() + size.width());

    const QRect window = browser.rect();
    for (const QWidget* held :
         {static_cast<const QWidget*>(browser.File1), static_cast<const QWidget*>(browser.Dir1),
          static_cast<const QWidget*>(browser.cmdsave)}) {
      EXPECT_TRUE(window.contains(held->geometry()))
          << held->objectName().toStdString() << " outside the window";
      for (const QLabel* strip : {browser.Label30[1], browser.Label30[2]})
        EXPECT_FALSE(strip->geometry().intersects(held->geometry()))
            << held->objectName().toStdString() << " under a frame strip";
    }
    // The click goes to the window at the button's place, as the pointer gives it.
    const QPoint button = browser.cmdsave->geometry().center();
    ASSERT_EQ(browser.childAt(button), browser.cmdsave);
    const QPointer<webcampic2> shown = &browser;
    QTest::mouseClick(browser.windowHandle(), Qt::LeftButton, {}, button);
    EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown.isNull(); }, 30000));
    EXPECT_EQ(platform::readFileBytes(guestPicture("MEANxy01021980")),
              platform::readFileBytes("c:\\Fotos\\" + name));
    EXPECT_FALSE(forms::exists<webcamcapture>());
  }
}

// The browser by keyboard alone: Tab to the folder list, the arrow keys to the folder,
// Enter opens it, Tab to the file list, the arrow keys choose the picture, Tab to "Bild
// speichern" and Enter files it.
TEST_F(PictureBrowser, StaffChooseAndSaveAPictureByKeyboard) {
  testsupport::putFile("c:\\Fotos\\klein.jpg", pictureBytes(filledPicture(216, 225, Qt::blue)));
  webcamcapture& form = open();
  form.cmdsave2->click();
  webcampic2& browser = webcampic2::instance();
  browser.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&browser] { return QApplication::activeWindow() == &browser; }));
  QWindow* keyboard = browser.windowHandle();
  const auto tabTo = [&](QWidget* control) {
    for (int i = 0; i < 10 && QApplication::focusWidget() != control; ++i)
      QTest::keyClick(keyboard, Qt::Key_Tab);
    return QApplication::focusWidget() == control;
  };
  const auto downTo = [&](QListWidget* list, const QString& text) {
    for (int i = 0; i < 20 && !(list->currentItem() && list->currentItem()->text() == text); ++i)
      QTest::keyClick(keyboard, Qt::Key_Down);
    return list->currentItem() && list->currentItem()->text() == text;
  };

  ASSERT_TRUE(tabTo(browser.Dir1));
  ASSERT_TRUE(downTo(browser.Dir1, "Fotos"));
  QTest::keyClick(keyboard, Qt::Key_Return);
  EXPECT_EQ(browser.Dir1->path(), "c:\\Fotos");
  ASSERT_TRUE(tabTo(browser.File1));
  ASSERT_TRUE(downTo(browser.File1, "klein.jpg"));
  EXPECT_EQ(browser.Picture1->size(), QSize(216, 225));
  ASSERT_TRUE(tabTo(browser.cmdsave));
  const QPointer<webcampic2> shown = &browser;
  QTest::keyClick(keyboard, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown.isNull(); }, 30000));
  EXPECT_EQ(platform::readFileBytes(guestPicture("MEANxy01021980")),
            platform::readFileBytes("c:\\Fotos\\klein.jpg"));
}

TEST_F(PictureBrowser, SavingCopiesTheFileAndClosesBothOrKeepsThemOpenWithAMessage) {
  webcampic2& browser = browse();
  // Nothing chosen.
  browser.cmdsave->click();
  EXPECT_EQ(MsgBoxScript::last().text, "Bitte Bilddatei auswählen.");
  EXPECT_TRUE(forms::exists<webcamcapture>());
  EXPECT_TRUE(browser.isVisible());

  // A guest picture that cannot be replaced: the copy fails.
  const QByteArray earlier = pictureBytes(filledPicture(10, 10, Qt::black));
  testsupport::putFile(guestPicture("MEANxy01021980"), earlier);
  QFile::setPermissions(platform::mapPath(guestPicture("MEANxy01021980")), QFileDevice::ReadOwner);
  choose(browser, "anna.jpg");
  browser.cmdsave_Click();
  EXPECT_EQ(MsgBoxScript::last().text, "Das Bild konnte nicht gespeichert werden.");
  EXPECT_EQ(MsgBoxScript::last().title, "QUENDAL - Fehler");
  EXPECT_EQ(platform::readFileBytes(guestPicture("MEANxy01021980")), earlier);
  EXPECT_TRUE(forms::exists<webcamcapture>());
  EXPECT_TRUE(forms::exists<webcampic2>());

  // The console shows another guest meanwhile: the picture is the guest's the browser shows.
  QFile::setPermissions(platform::mapPath(guestPicture("MEANxy01021980")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  showGuest("SCHAxy05051975", "Schulz", "Hans");
  // Clicked with the mouse: the browser goes with the webcam form that owns it, under the
  // click.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser, 30000));
  const QPointer<webcampic2> shown = &browser;
  QTest::mouseClick(browser.cmdsave, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown.isNull(); }, 30000));
  EXPECT_EQ(platform::readFileBytes(guestPicture("MEANxy01021980")),
            platform::readFileBytes("c:\\Fotos\\anna.jpg"));
  EXPECT_TRUE(platform::pathExists("c:\\Fotos\\anna.jpg"));
  EXPECT_FALSE(platform::pathExists(guestPicture("SCHAxy05051975")));
  EXPECT_FALSE(forms::exists<webcampic2>());
  EXPECT_FALSE(forms::exists<webcamcapture>());
}

TEST_F(PictureBrowser, ItsClosePictureClosesOnlyItself) {
  webcampic2& browser = browse();
  choose(browser, "anna.jpg");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser, 30000));
  clickClose(browser.setend);
  EXPECT_FALSE(forms::exists<webcampic2>());
  EXPECT_TRUE(forms::exists<webcamcapture>());
  EXPECT_TRUE(platform::listFiles(PictureFolder).isEmpty());
}

}  // namespace
