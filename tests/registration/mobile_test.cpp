// The touch front end: created hidden by the console's load and laid out over the screen,
// its keys typing the search text, its buttons forwarding the search, a result entry, the
// check and a door to the console, the console mirroring onto it only while it is on
// screen, and its panel storing the picture folder in cl.ini.
#include <gtest/gtest.h>

#include <QTest>

#include "io_module.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "registration/listed_guest.h"
#include "registration/mobile.h"
#include "registration/registration_fixture.h"
#include "startup/twips.h"
#include "support/data_root.h"
#include "support/door_look.h"

namespace {

using testsupport::listGuest;

using startup::twipsToPixels;

// The text the search box holds while nothing is typed. Tests set it to get an untouched box and
// compare with it to see that the box was reset.
const QString Prompt = QStringLiteral("Bitte Suchtext eingeben.");

// Each test starts with a loaded console and an empty search list, and the front end stays hidden
// until the test calls onScreen().
class TouchFrontEnd : public testsupport::RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    console().Load();
    // Emptied after the load, so that a search can hit only the guests a test lists itself.
    console().spielerdata[0].clear();
  }
  Mobile& onScreen() {
    Mobile& form = Mobile::instance();
    form.show();
    return form;
  }
  static QAbstractButton* letter(Mobile& form, QChar key) {
    // A to Z take the indexes 0 to 25 by their distance from 'A', so 'M' gives 77 - 65 = 12; the
    // umlauts follow as 26 to 28. Only capitals fit: 'a' would give 32, beyond the 29 keys.
    const int index = key == u'Ä' ? 26 : key == u'Ö' ? 27 : key == u'Ü' ? 28 : key.unicode() - 'A';
    return form.cmdAlpha[index];
  }
};

TEST_F(TouchFrontEnd, TheConsoleCreatesItHiddenAndItFillsTheScreen) {
  // Asked before this test first calls instance(), so that this call cannot be what created the
  // form.
  ASSERT_TRUE(forms::exists<Mobile>());
  Mobile& form = Mobile::instance();
  EXPECT_TRUE(form.isLoadDone());
  EXPECT_FALSE(form.isVisible());
  // 15 by 15 twips is the size the console shrinks to when the front end is already on screen
  // during its load. Here it was hidden, so the console keeps its size.
  EXPECT_NE(console().size(), QSize(twipsToPixels(15), twipsToPixels(15)));
  EXPECT_EQ(form.windowTitle(), "QUENDAL-Spielerschutz");
  EXPECT_EQ(form.geometry(), QRect(0, 0, 1920, 1080));
  // The lower controls stacked from the bottom up.
  EXPECT_EQ(form.Tpic->y(), 1080 - form.Tpic->height() - twipsToPixels(150));
  EXPECT_EQ(form.suchen->y() + form.suchen->height(), form.Tpic->y());
  EXPECT_EQ(form.suchfeld->y() + form.suchfeld->height(), form.suchen->y());
  EXPECT_EQ(form.Meldung->y() + form.Meldung->height(), form.suchfeld->y());
  EXPECT_EQ(form.CheckIt->y() + form.CheckIt->height() + twipsToPixels(300), form.Meldung->y());
  EXPECT_EQ(form.Ergebnisse->y() + form.Ergebnisse->height() + twipsToPixels(150),
            form.CheckIt->y());
  EXPECT_EQ(form.suchfeld->text(), Prompt);
  // The keyboard in its German arrangement.
  EXPECT_EQ(form.cmdNumeric[0]->x(), form.cmdNumeric[9]->x() + twipsToPixels(1080));
  EXPECT_EQ(letter(form, u'Ü')->x(), letter(form, u'P')->x() + twipsToPixels(1080));
  EXPECT_EQ(letter(form, u'Ä')->width(), twipsToPixels(855));
  EXPECT_EQ(form.cmdDot->x(), letter(form, u'M')->x() + twipsToPixels(1080));
  for (int i = 0; i < 29; ++i) ASSERT_NE(form.cmdAlpha[i], nullptr) << i;
}

TEST_F(TouchFrontEnd, KeysTypeTheSearchTextInLowerCase) {
  Mobile& form = onScreen();
  struct Case {
    const char* keys;  // "<" the back-arrow, "_" the blank key
    const char* text;
  };
  // The prompt counts as no text: the first key replaces it, and the back-arrow on it leaves an
  // empty box instead of cutting off its last letter. With "AB<" the box goes from "ab" to "a".
  const Case cases[] = {
      {"M", "m"},         {"MÜLLER", "müller"}, {"ÄÖÜ", "äöü"}, {"0815", "0815"},
      {"AB_CD", "ab cd"}, {"12.08.", "12.08."}, {"AB<", "a"},   {"<", ""},
      {"<A", "a"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    form.suchfeld->setText(Prompt);
    for (const QChar key : QString::fromUtf8(k.keys)) {
      // Letters come last because letter() works for capitals only; a '0' reaching it would give
      // the index 48 - 65 = -17.
      QAbstractButton* button = key == u'<'     ? form.cmdBackSpace
                                : key == u'_'   ? form.cmdSpace
                                : key == u'.'   ? form.cmdDot
                                : key.isDigit() ? form.cmdNumeric[key.digitValue()]
                                                : letter(form, key);
      QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(form.suchfeld->text(), QString::fromUtf8(k.text));
    // Caret at the end, nothing selected and the focus in the box: together these let the next key
    // add to the text instead of replacing or splitting it.
    EXPECT_EQ(form.suchfeld->cursorPosition(), form.suchfeld->text().size());
    EXPECT_FALSE(form.suchfeld->hasSelectedText());
    EXPECT_EQ(form.focusWidget(), form.suchfeld);
  }
}

TEST_F(TouchFrontEnd, ItsSearchAndResultsGoToTheConsoleWhichMirrorsBack) {
  // Two guests share the family name and differ in first name and birth date, so the name alone
  // gives two hits while a whole entry gives one.
  listGuest("Mustermann", "Erika", "12.08.1964");
  listGuest("Mustermann", "Max", "01.01.1970");
  cMain& c = console();
  Mobile& form = onScreen();
  for (const QChar key : QStringLiteral("MUSTERMANN"))
    QTest::mouseClick(letter(form, key), Qt::LeftButton);
  QTest::mouseClick(form.suchen, Qt::LeftButton);

  // Several hits: the console lists them, and its search text and status line are mirrored.
  ASSERT_EQ(c.suchenergebnis.size(), 2);
  EXPECT_TRUE(c.isVisible());
  EXPECT_EQ(form.Meldung->text(), c.Meldung->text());
  EXPECT_FALSE(form.Meldung->text().isEmpty());
  EXPECT_EQ(form.suchfeld->text(), c.suchfeld->text());
  // Only the beginning is compared, which leaves room for anything the search puts behind the
  // name.
  EXPECT_TRUE(form.suchfeld->text().startsWith("mustermann"));

  // A result entry chosen here searches with its whole text, the key after the blanks
  // included: exactly that guest.
  const QString entry = c.Ergebnisse->model()->index(1, 0).data().toString();
  // Both rows are copied in the console's order, so row 1 here is the entry taken from row 1
  // there. Setting the current row is no click, hence the direct call of the handler.
  form.Ergebnisse->addItems({c.Ergebnisse->model()->index(0, 0).data().toString(), entry});
  form.Ergebnisse->setCurrentRow(1);
  form.Ergebnisse_Click();
  ASSERT_EQ(c.suchenergebnis.size(), 1);
  // Has to be checked first, because contains() is true for an empty string and the next line
  // would then prove nothing.
  ASSERT_FALSE(c.datarecord[2]->text().isEmpty());
  EXPECT_TRUE(entry.contains(c.datarecord[2]->text()));
  EXPECT_EQ(form.suchfeld->text(), Prompt);
  EXPECT_EQ(form.Meldung->text(), c.Meldung->text());
  EXPECT_TRUE(form.Ergebnisse->isHidden());

  // The check runs on the console's guest.
  QStringList entered;
  // The hook holds a reference to the local list, so it is taken off again before the test ends;
  // the console could otherwise write to a list that is gone.
  c.OperationEntered = [&entered](const char* operation) { entered << operation; };
  form.CheckIt->show();
  QTest::mouseClick(form.CheckIt, Qt::LeftButton);
  EXPECT_EQ(entered, QStringList({"CheckIt_Click"}));
  c.OperationEntered = nullptr;
}

TEST_F(TouchFrontEnd, ADoorPictureSwitchesTheConsolesRelay) {
  sim::IoModule module;
  ASSERT_TRUE(module.start(33));
  cMain& c = console();
  // The address is spread over several fields: 127, 0 and 0 here, and for door 2 the 33 the module
  // was started with. The port is known only once the module runs.
  c.RIP0->setText("127");
  c.RIP1->setText("0");
  c.RIP->setText("0");
  c.RP->setText(QString::number(module.port()));
  c.GIP[2]->setText("33");
  Mobile& form = onScreen();
  form.PicZu[2]->show();
  // The closed door's picture, drawn for its place, where a click lands on it.
  ASSERT_FALSE(form.PicZu[2]->pixmap().isNull());
  EXPECT_EQ(form.PicZu[2]->pixmap().deviceIndependentSize().toSize(), form.PicZu[2]->size());
  // QTest sends a click straight to the widget it is given, even if another one covers it. This
  // check shows that the picture really is on top at its centre.
  EXPECT_EQ(form.childAt(form.PicZu[2]->geometry().center()), form.PicZu[2]);
  const testsupport::DoorLook look = testsupport::lookOf(form.PicZu[2]);
  EXPECT_TRUE(testsupport::looksClosed(look)) << "brown " << look.brown << ", green " << look.green;
  QTest::mouseClick(form.PicZu[2], Qt::LeftButton);
  EXPECT_EQ(module.requests(), QStringList({"/outputaccess0?PW=&State=ON&"}));
  EXPECT_EQ(c.pendingRelease(), 2);
}

TEST_F(TouchFrontEnd, TheConsoleMirrorsOnlyWhileItIsOnScreen) {
  cMain& c = console();
  Mobile& form = Mobile::instance();
  // Gives every mirrored control a state that mirroring would change, so a control left alone can
  // be told from one that was reset. The casts give the list one common pointer type.
  auto dirty = [&form] {
    form.Meldung->setText("alt");
    for (const int i : {1, 2, 5, 6}) form.datarecord[i]->setText("alt");
    form.suchfeld->setText("alt");
    form.Ergebnisse->addItem("alt");
    for (QWidget* w : {static_cast<QWidget*>(form.Ergebnisse), static_cast<QWidget*>(form.GBild),
                       static_cast<QWidget*>(form.CheckIt), static_cast<QWidget*>(form.PicOK),
                       static_cast<QWidget*>(form.PicNo), static_cast<QWidget*>(form.TextOK),
                       static_cast<QWidget*>(form.TextNO)})
      w->show();
  };
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "on screen" : "hidden");
    form.setVisible(shown);
    dirty();
    c.clearfields();
    EXPECT_EQ(form.suchfeld->text(), shown ? Prompt : QString("alt"));
    EXPECT_EQ(form.Meldung->text(), shown ? QString() : QString("alt"));
    EXPECT_EQ(form.datarecord[6]->text(), shown ? QString() : QString("alt"));
    // The 1 relies on the hidden pass running first: its single "alt" entry stays. The second pass
    // adds another, and the clearing removes both.
    EXPECT_EQ(form.Ergebnisse->count(), shown ? 0 : 1);
    for (const QWidget* w :
         {static_cast<QWidget*>(form.Ergebnisse), static_cast<QWidget*>(form.GBild),
          static_cast<QWidget*>(form.CheckIt), static_cast<QWidget*>(form.TextOK),
          static_cast<QWidget*>(form.TextNO)})
      EXPECT_EQ(w->isHidden(), shown) << w->objectName().toStdString();

    // A built record shows the check button; a new guest whose key is listed already is
    // reported, with the verdict texts hidden.
    form.CheckIt->hide();
    c.datarecord[1]->setText("Mustermann");
    c.datarecord[2]->setText("Erika");
    c.datarecord[5]->setText("12.08.1964");
    c.datarecord[6]->setText("Berlin");
    c.BuildGuestRecord();
    EXPECT_EQ(form.CheckIt->isHidden(), !shown);
    // The listed line starts with the key of the record just built, which makes the guest a
    // duplicate.
    c.spielerdata[0].append(c.datarecord[0]->text() + "---Mustermann---");
    form.TextOK->show();
    c.CheckGuestExists();
    // While the form is hidden the texts must differ, so this also proves that the console wrote a
    // message other than "alt".
    EXPECT_EQ(form.Meldung->text() == c.Meldung->text(), shown);
    EXPECT_EQ(form.TextOK->isHidden(), shown);
    c.spielerdata[0].clear();

    // The start countdown.
    c.ShowStartCountdown(7);
    EXPECT_EQ(form.Meldung->text() == c.Meldung->text(), shown);
  }
}

TEST_F(TouchFrontEnd, ItsSeveralHitsCheckWaitsForTheConsolesList) {
  cMain& c = console();
  Mobile& form = onScreen();
  form.Meldung->setText("alt");
  form.suchfeld->setText("becker");
  form.Timer1->start(1000);
  c.Ergebnisse->hide();
  // The handler is called directly, without waiting for the timer. The timer was started only so
  // that isActive() can tell whether the handler stopped it.
  form.Timer1_Timer();
  EXPECT_EQ(form.Meldung->text(), "");
  EXPECT_TRUE(form.Timer1->isActive());
  // A child counts as visible only when its window is, so showing the list alone would not be
  // enough.
  c.show();
  c.Ergebnisse->show();
  form.Timer1_Timer();
  EXPECT_EQ(form.Meldung->text(), "Es wurden mehrere Spieler gefunden");
  // A blank is added and the caret put behind it: six letters and the blank make position 7.
  EXPECT_EQ(form.suchfeld->text(), "becker ");
  EXPECT_EQ(form.suchfeld->cursorPosition(), 7);
  EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(TouchFrontEnd, ThePanelStoresThePictureFolderChosenInTheSettings) {
  platform::makeFolder("c:\\Bilder\\Eingang");
  platform::makeFolder("c:\\Bilder\\Kasse");
  Settings& settings = Settings::instance();
  ASSERT_TRUE(settings.GpicP->setPath("c:\\Bilder"));
  Mobile& form = onScreen();
  ASSERT_TRUE(form.Picture1->isHidden());
  QTest::mouseDClick(form.Piclogo, Qt::LeftButton);
  EXPECT_FALSE(form.Picture1->isHidden());
  EXPECT_EQ(form.Label1->text(), "Pfad zu Bilder");
  EXPECT_EQ(form.overwsave->text(), "speichern");

  auto stored = [] {
    return iniDateien::GetINISetting(startup::clIni(), "settings", "GpicP", "<none>");
  };
  // No folder chosen in the list: its open folder.
  form.overwsave_Click();
  EXPECT_EQ(stored(), "c:\\Bilder");
  EXPECT_TRUE(form.Picture1->isHidden());
  // The chosen folder; the panel's own list is not what counts.
  settings.GpicP->setCurrentItem(settings.GpicP->findItems("Kasse", Qt::MatchExactly).value(0));
  form.GpicP->setPath("c:\\Bilder");
  form.GpicP->setCurrentRow(0);
  QTest::mouseDClick(form.Piclogo, Qt::LeftButton);
  QTest::mouseClick(form.overwsave, Qt::LeftButton);
  EXPECT_EQ(stored(), "c:\\Bilder\\Kasse");
  // The other settings of cl.ini stay.
  EXPECT_EQ(iniDateien::GetINISetting(startup::clIni(), "start", "FL"), Branch);
}

TEST_F(TouchFrontEnd, TheCloseButtonEndsTheClient) {
  Mobile& form = onScreen();
  QTest::mouseClick(form.RX, Qt::LeftButton);
  // The exit is recorded instead of carried out, so the test can go on and look at its kind.
  ASSERT_EQ(platform::ProcessRecorder::exits().size(), 1);
  EXPECT_EQ(platform::ProcessRecorder::exits()[0].kind, platform::ExitKind::End);
}

// The console's load with the touch front end on screen: the console makes way, takes the
// picture folder from cl.ini and shows the doors on the front end as on itself.
TEST(TouchFrontEndAtStart, TheConsoleMakesWayAndSharesItsDoorsAndPictureFolder) {
  platform::makeFolder("c:\\Bilder\\Kasse");
  platform::makeFolder("c:\\Filiale");
  testsupport::putFile(startup::clIni(),
                       "[start]\r\nFL=17\r\n[settings]\r\nGpicP=c:\\Bilder\\Kasse\r\n");
  // The branch names another picture folder than cl.ini, so the path checked below shows which one
  // wins. Only G0 and G2 are set, which leaves door 1 hidden.
  const QByteArray branch = "[settings]\r\nGpicP=c:\\Filiale\r\nG0=1-12\r\nG2=1-14\r\n";
  testsupport::putFile(DataFolder::file("17.ini"), branch);
  testsupport::putFile(DataFolder::Data + QStringLiteral("17c.ini"), branch);
  // Must come before Load(), which decides by the front end's visibility whether the console
  // shrinks.
  Mobile::instance().show();
  cMain& c = cMain::instance();
  c.Load();
  EXPECT_EQ(c.size(), QSize(twipsToPixels(15), twipsToPixels(15)));
  EXPECT_EQ(Settings::instance().GpicP->path(), "c:\\Bilder\\Kasse");
  Mobile& form = Mobile::instance();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(form.PicZu[i]->isHidden(), c.PicZu[i]->isHidden()) << i;
    EXPECT_EQ(form.Gnr[i]->isHidden(), c.Gnr[i]->isHidden()) << i;
  }
  // The loop above would also pass if both forms hid every door; these lines pin down which ones
  // show.
  EXPECT_FALSE(form.PicZu[0]->isHidden());
  EXPECT_FALSE(form.PicZu[2]->isHidden());
  EXPECT_TRUE(form.PicZu[1]->isHidden());
  // No fixture cleans up here, so the forms are unloaded to keep them out of later tests.
  forms::unloadAll();
}

}  // namespace
