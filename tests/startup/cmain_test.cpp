// The console's load: folders, fixed lists, layout over the screen, last admissions and
// photo strip from ltemp.ini, document input, update notice; and the ltemp.ini writer.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include "devices/qn_chipcard.h"
#include "messages/messcenterf.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"
#include "support/data_root.h"
#include "support/message_centre.h"

namespace {

using startup::twipsToPixels;
using testsupport::nativePath;
using testsupport::putFile;

const QString LTemp = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\ltemp.ini");

// Encodes a real picture, so the photo strip has to decode it; the proportions passed in decide
// the width of its slot.
QByteArray png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QString ltemp(const QString& section, int key) {
  return iniDateien::GetINISetting(LTemp, section, QString::number(key), QStringLiteral("<none>"));
}

QStringList items(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

QStringList items(const QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

// Gives each test a console without foreign windows and without an update notice: the title list
// is empty, and the version found equals the built-in one until a test changes it. Other values in
// start, such as Kunde and flics, are not reset here, so a test that checks them sets them before
// loading.
class ConsoleLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty list means that no window is open; std::nullopt, as in TearDown, switches back to
    // the real lookup.
    platform::setWindowTitlesForTest(QStringList{});
    start::instance().vers->setText(start::instance().Bvers);
  }
  void TearDown() override {
    forms::unloadAll();
    platform::setWindowTitlesForTest(std::nullopt);
  }

  // The switches, as the branch settings file gives them to the station load that runs
  // inside the console's load.
  void settings(bool lfive, bool gpic, bool skaktiv = false, bool faceAktiv = false) {
    // Every switch is written out as 1 or 0, so no test using this helper depends on a default.
    // For example, settings(true, false) writes Gpic=0, SK=0, L5=1 and fa=0.
    const auto flag = [](bool on) { return on ? QByteArray("1") : QByteArray("0"); };
    branchSettings("[settings]\r\nGpic=" + flag(gpic) + "\r\nSK=" + flag(skaktiv) +
                   "\r\n[clients]\r\nL5=" + flag(lfive) + "\r\nfa=" + flag(faceAktiv) + "\r\n");
  }

  // The branch settings file the station load reads (and its backup), for branch 17.
  void branchSettings(const QByteArray& body) {
    // FL must agree with the 17 in the two file names below. Both copies get the same body, so the
    // result does not depend on which of them is read.
    putFile(startup::clIni(), "[start]\r\nFL=17\r\n");
    putFile(DataFolder::file("17.ini"), body);
    putFile(DataFolder::Data + QStringLiteral("17c.ini"), body);
  }

  // Settings files and start values must be in place before this call, because the load reads
  // them. A test that loads twice calls forms::unloadAll() in between and then takes the reference
  // anew.
  cMain& load() {
    cMain& console = cMain::instance();
    console.Load();
    return console;
  }
};

TEST_F(ConsoleLoad, CreatesItsFoldersFillsTheFixedListsAndArmsTheHousekeepingTimer) {
  // An existing folder is no error.
  ASSERT_TRUE(platform::makeFolder(DataFolder::Log));
  putFile(startup::clIni(), "[start]\r\nFL=17\r\n");
  // Set before the load, which turns the number of entries into the text flicsanz, here "3".
  start::instance().flics = {"a---3", "b---4", "c---9"};

  cMain& c = load();

  // The three of the console's own load, and pics from the branch settings load.
  for (const QLatin1String folder :
       {DataFolder::Log, DataFolder::Data, DataFolder::COVIDlog, DataFolder::Pics})
    EXPECT_TRUE(QDir(nativePath(folder)).exists()) << folder.data();

  // The selections come from the settings file's defaults ("0").
  EXPECT_EQ(items(c.Combo1), QStringList({"0", "5", "10", "15", "20", "30"}));
  EXPECT_EQ(c.Combo1->currentIndex(), 0);
  EXPECT_EQ(items(c.KSound), QStringList({"Standard", "Morse", "Sirene", "Telefon", "Wecker",
                                          "Glocken", "eVarno Alarm"}));
  EXPECT_EQ(c.KSound->currentIndex(), 0);
  const Settings& s = Settings::instance();
  EXPECT_EQ(items(s.DE), QStringList({"15Sek Sperre", "30Sek Sperre", "1 Min Sperre",
                                      "2 Min Sperre", "3 Min Sperre"}));
  // Unlike the other selections checked here, this one stands on its last entry, index 4, although
  // the test writes no value for it.
  EXPECT_EQ(s.DE->currentText(), "3 Min Sperre");
  EXPECT_TRUE(s.isLoadDone());
  EXPECT_FALSE(s.isVisible());
  for (const QComboBox* lcd : c.LCD) {
    EXPECT_EQ(items(lcd), QStringList({"No LCD", "Com1", "Com2", "Com3", "Com4", "Com5", "Com6",
                                       "Com7", "Com8", "Com9"}));
    EXPECT_EQ(lcd->currentIndex(), 0);
  }
  EXPECT_EQ(items(c.FPQ),
            QStringList({"nicht aktiv", "35", "40", "45", "50", "55", "60", "65", "70"}));
  EXPECT_EQ(c.FPQ->currentIndex(), 0);

  EXPECT_TRUE(c.isVisible());
  EXPECT_EQ(c.flic, "17");
  EXPECT_EQ(c.flicsanz, "3");
  for (QWidget* w : {static_cast<QWidget*>(c.suchfeld), static_cast<QWidget*>(c.versinfo),
                     static_cast<QWidget*>(c.suchen), static_cast<QWidget*>(c.FPIdent)})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  for (QWidget* w : {static_cast<QWidget*>(c.suchfeld), static_cast<QWidget*>(c.suchfeld2),
                     static_cast<QWidget*>(c.suchfeldbesch)})
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
  EXPECT_TRUE(c.TimerRestart->isActive());
  EXPECT_EQ(c.TimerRestart->interval(), 1000);
  EXPECT_TRUE(c.TimerWinBlock->isActive());
  EXPECT_EQ(c.TimerWinBlock->interval(), 300);

  // The message centre opened and, without messages, put itself away once its list read
  // was through.
  ASSERT_TRUE(forms::exists<MessCenterF>());
  // Wait before looking at the visibility: the form hides itself only after its list read, so an
  // earlier check could still find it on screen.
  ASSERT_TRUE(testsupport::messagesSettled());
  EXPECT_TRUE(MessCenterF::instance().isLoadDone());
  EXPECT_FALSE(MessCenterF::instance().isVisible());
  // A later Show() (the console's button) does show it.
  MessCenterF::instance().Show();
  EXPECT_TRUE(MessCenterF::instance().isVisible());
}

// Expected positions are computed from the actual screen and widget sizes, so the test holds on
// any resolution. The top row is chained from the right: RX keeps a margin of 300 twips, Down
// stands 300 twips left of RX, and versinfo touches Down. Moving one of them therefore moves those
// to its left.
TEST_F(ConsoleLoad, LaysItselfOutOverThePrimaryScreen) {
  start::instance().Kunde = QStringLiteral("Spielhalle Nord GmbH");
  // With the window blocker on the console keeps the whole screen height.
  branchSettings("[clients]\r\nwinb=1\r\n");
  cMain& c = load();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const int W = screen.width();
  const int H = screen.height();

  EXPECT_EQ(c.windowTitle(), "QUENDAL-Spielerschutz");
  EXPECT_EQ(c.pos(), QPoint(0, 0));
  EXPECT_EQ(c.size(), QSize(W, H));
  EXPECT_EQ(c.Label26->width(), W);
  EXPECT_EQ(c.backg->width(), W);
  EXPECT_EQ(c.slideR->geometry(),
            QRect(W - twipsToPixels(735), c.slideR->y(), twipsToPixels(735), H));
  EXPECT_EQ(c.RX->x(), W - c.RX->width() - twipsToPixels(300));
  EXPECT_EQ(c.Down->y(), c.RX->y());
  EXPECT_EQ(c.Down->x(), c.RX->x() - c.Down->width() - twipsToPixels(300));
  EXPECT_EQ(c.versinfo->text(), start::instance().versinfo);
  EXPECT_EQ(c.versinfo->x(), c.Down->x() - c.versinfo->width());
  EXPECT_EQ(c.pwd->x(), c.versinfo->x());
  EXPECT_TRUE(c.pwd->isHidden());
  // A fixed size in twips, which does not follow the screen as the widths above do.
  EXPECT_EQ(c.InputM->size(), QSize(twipsToPixels(20295), twipsToPixels(9375)));
  EXPECT_EQ(c.setuppic->x(), W - c.setuppic->width());
  EXPECT_TRUE(c.setuppic->isHidden());
  EXPECT_EQ(c.Label1->pos(), QPoint(twipsToPixels(1200), twipsToPixels(120)));
  EXPECT_EQ(c.Label1->text(), "Spielhalle Nord GmbH");
}

// Order is by number, not by text or file position: key 10 stands first in the file and would sort
// before 2 as text, yet its entry comes last. Slots 1 and 3 hold "-" and keys 4 to 9 are absent;
// neither leaves a gap, so three items remain.
TEST_F(ConsoleLoad, RestoresTheLastAdmissionsInKeyOrder) {
  // Keys out of order in the file; "-" marks an empty slot.
  putFile(LTemp,
          "[L5]\r\n10=18:00 - Zoe  Zander - \r\n0=09:05 - Anna  Abel - Ani\r\n1=-\r\n"
          "2=10:15 - Bernd  Bauer - \r\n3=-\r\n");
  struct Case {
    bool lfive;
    bool visible;
  } cases[] = {{true, true}, {false, false}};
  // L5 decides only whether the list is shown. It is filled in both passes, so the admissions are
  // there even while hidden.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lfive);
    branchSettings(c.lfive ? "[clients]\r\nL5=1\r\n" : "[clients]\r\nL5=0\r\n");
    cMain& console = load();
    // As every INI read, an entry loses its trailing blanks.
    EXPECT_EQ(items(console.lastfive),
              QStringList(
                  {"09:05 - Anna  Abel - Ani", "10:15 - Bernd  Bauer -", "18:00 - Zoe  Zander -"}));
    EXPECT_EQ(console.lastfive->isVisible(), c.visible);
    forms::unloadAll();
  }
}

// Both switches are on, yet they act differently without data: the empty list hides, while the
// five picture slots stay visible and blank.
TEST_F(ConsoleLoad, AnEmptyOrMissingListStaysHidden) {
  settings(true, true);
  cMain& c = load();
  EXPECT_EQ(c.lastfive->count(), 0);
  EXPECT_FALSE(c.lastfive->isVisible());
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(c.lp[k].isEmpty());
    EXPECT_TRUE(c.Pic[k]->pixmap().isNull());
    EXPECT_TRUE(c.Pic[k]->isVisible());
  }
  // Reading the missing file created nothing.
  EXPECT_FALSE(platform::pathExists(LTemp));
}

// Only a picture higher than wide gets the narrow slot: 30 x 40 gives 1500 twips, while 40 x 30
// and the square 32 x 32 give 2055. A missing or undecodable file leaves a wide slot without a
// picture.
TEST_F(ConsoleLoad, PhotoStripSizesEachSlotByThePicturesShape) {
  putFile("c:\\snapshot\\portrait.png", png(30, 40));
  putFile("c:\\snapshot\\landscape.png", png(40, 30));
  putFile("c:\\snapshot\\square.png", png(32, 32));
  putFile("c:\\snapshot\\broken.png", "not a picture");
  putFile(
      LTemp,
      "[LP]\r\n0=c:\\snapshot\\portrait.png\r\n1=c:\\snapshot\\landscape.png\r\n"
      "2=c:\\snapshot\\gone.png\r\n3=c:\\snapshot\\square.png\r\n4=c:\\snapshot\\broken.png\r\n");
  settings(false, true);
  cMain& c = load();

  const int narrow = twipsToPixels(1500);
  const int wide = twipsToPixels(2055);
  struct Slot {
    int width;
    bool picture;
  } expected[] = {{narrow, true}, {wide, true}, {wide, false}, {wide, true}, {wide, false}};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(c.Pic[k]->isVisible());
    EXPECT_EQ(c.Pic[k]->width(), expected[k].width);
    EXPECT_EQ(!c.Pic[k]->pixmap().isNull(), expected[k].picture);
    if (expected[k].picture) {
      // The picture is scaled to exactly the slot's size, so the slot's width has to be settled
      // before scaling.
      EXPECT_EQ(c.Pic[k]->pixmap().size(), c.Pic[k]->size());
    }
  }
  // The path is kept although its file is gone; a failed picture does not clear its entry in lp.
  EXPECT_EQ(c.lp[2], "c:\\snapshot\\gone.png");
  EXPECT_FALSE(c.Pict->isVisible());
}

// With Gpic off, the slots show only if SK and fa are both 1. Even then the stored photo is not
// read: ltemp.ini names an existing picture, but lp and the pixmaps stay empty in all four cases.
TEST_F(ConsoleLoad, WithoutGuestPicturesTheSlotsHideUnlessCameraAndFaceAreBothOn) {
  putFile("c:\\snapshot\\p.png", png(40, 30));
  putFile(LTemp, "[LP]\r\n0=c:\\snapshot\\p.png\r\n");
  struct Case {
    bool sk;
    bool face;
    bool slotsVisible;
  } cases[] = {
      {false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(testing::Message() << tc.sk << tc.face);
    settings(false, false, tc.sk, tc.face);
    cMain& c = load();
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(c.Pic[k]->isVisible(), tc.slotsVisible);
      EXPECT_TRUE(c.lp[k].isEmpty());
      EXPECT_TRUE(c.Pic[k]->pixmap().isNull());
    }
    forms::unloadAll();
  }
}

TEST_F(ConsoleLoad, DeletesTheReaderHandOffFilesOfAnEarlierRun) {
  for (const char* name : {"MRZ.ini", "VIZ.ini", "VIZImage.jpg"})
    putFile(QString(DataFolder::MakerFolder) + name, "x");
  // A neighbour with the same extension shows that the load deletes by name and does not empty the
  // folder.
  putFile(QString(DataFolder::MakerFolder) + "keep.ini", "x");
  load();
  for (const char* name : {"MRZ.ini", "VIZ.ini", "VIZImage.jpg"})
    EXPECT_FALSE(platform::pathExists(QString(DataFolder::MakerFolder) + name)) << name;
  EXPECT_TRUE(platform::pathExists(QString(DataFolder::MakerFolder) + "keep.ini"));
}

// Two files play different parts: Vossum.exe being present selects the reader program over the
// card reader form, but Brantik.exe is what gets started. Both are scripts that end at once, so a
// start can succeed.
TEST_F(ConsoleLoad, ReaderProgramStartedOnlyWhenItsWindowIsNotOpen) {
  const QString vossum = QString(DataFolder::VIZ) + "Vossum.exe";
  const QString brantik = DataFolder::file("Brantik.exe");
  putFile(vossum, "#!/bin/sh\nexit 0\n");
  putFile(brantik, "#!/bin/sh\nexit 0\n");

  platform::setWindowTitlesForTest(QStringList{"Editor", "QUENDAL READ IDs"});
  load();
  // An open reader window prevents the start and the card reader form alike. The empty record also
  // proves that the single start counted further down belongs to the second load.
  EXPECT_TRUE(platform::ProcessRecorder::starts().isEmpty());
  EXPECT_FALSE(forms::exists<QN_chipcard>());
  forms::unloadAll();

  // The title must match as a whole; the added " - alt" makes it another window, so the program is
  // started.
  platform::setWindowTitlesForTest(QStringList{"QUENDAL READ IDs - alt", "Editor"});
  cMain& c = load();
  ASSERT_EQ(platform::ProcessRecorder::starts().size(), 1);
  const platform::ProgramStart& run = platform::ProcessRecorder::starts().first();
  EXPECT_EQ(run.systemPath, brantik);
  EXPECT_TRUE(run.args.isEmpty());
  EXPECT_EQ(run.style, platform::WindowStyle::Minimized);
  EXPECT_TRUE(run.started);
  EXPECT_FALSE(forms::exists<QN_chipcard>());
  EXPECT_EQ(c.RFID->text(), "RFID Leser nicht gefunden");
}

TEST_F(ConsoleLoad, WithoutTheReaderProgramTheCardReaderFormIsOpened) {
  // Brantik.exe alone is not enough: without Vossum.exe the load opens the form and starts
  // nothing.
  putFile(DataFolder::file("Brantik.exe"), "#!/bin/sh\nexit 0\n");
  cMain& c = load();
  EXPECT_TRUE(platform::ProcessRecorder::starts().isEmpty());
  ASSERT_TRUE(forms::exists<QN_chipcard>());
  EXPECT_TRUE(QN_chipcard::instance().isLoadDone());
  // No smart-card service answers the tests: the reader start-up ends early, the form stays
  // on screen and the console keeps its initial text.
  EXPECT_TRUE(QN_chipcard::instance().isVisible());
  EXPECT_EQ(QN_chipcard::instance().Timer1->interval(), 0);
  EXPECT_EQ(c.RFID->text(), "RFID Leser nicht gefunden");
}

TEST_F(ConsoleLoad, UpdateNoticeOnlyForANewerVersionFound) {
  struct Case {
    const char* vers;
    bool notice;
  } cases[] = {
      {"V 4.1.1", false},  // the built-in version
      {"", false},         // offline or no answer: no version was found
      {"V 4.2.0", true},
      {"V 4.1.1 ", true},  // exact comparison
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.vers);
    start::instance().Kunde = QStringLiteral("Kunde AG");
    // Replaces the version put there by SetUp. It has to happen before the load, which compares it
    // with the built-in one and sets the notice, the label and the button text from it.
    start::instance().vers->setText(QString::fromUtf8(tc.vers));
    cMain& c = load();
    EXPECT_EQ(c.ButtUp->isHidden(), !tc.notice);
    EXPECT_EQ(c.LabelUp[0]->isHidden(), !tc.notice);
    EXPECT_EQ(c.LabelUp[1]->isHidden(), !tc.notice);
    EXPECT_TRUE(c.setuppic->isHidden());
    if (tc.notice) {
      const QString vers = QString::fromUtf8(tc.vers);
      EXPECT_EQ(c.Label1->text(), "Kunde AG - Update vorhanden - " + vers);
      EXPECT_EQ(c.Label1->width(), c.width() - twipsToPixels(3000));
      EXPECT_TRUE(c.Label1->autoFillBackground());
      EXPECT_EQ(c.Label1->palette().color(QPalette::Window), QColor(255, 0, 0));
      EXPECT_EQ(c.ButtUp->text(), "Update " + vers + " Downloadlink");
      EXPECT_EQ(c.LabelUp[1]->text(),
                "Sie werden direkt zur Downloadseite geleitet und die Software  wird beendet.");
    } else {
      EXPECT_EQ(c.Label1->text(), "Kunde AG");
      EXPECT_FALSE(c.Label1->autoFillBackground());
    }
    forms::unloadAll();
  }
}

// Saving works on the instance without a load, so what is written comes only from the widgets and
// lp as filled here.
TEST_F(ConsoleLoad, SaveLastGuestsWritesTheListAndThePhotoPaths) {
  // A longer list stood in the file before.
  putFile(LTemp, "[L5]\r\n0=a\r\n1=b\r\n2=c\r\n3=d\r\n4=e\r\n5=f\r\n[LP]\r\n0=c:\\old.jpg\r\n");
  cMain& c = cMain::instance();
  c.SaveLastGuests();  // empty list, empty strip
  // Eleven slots, 0 to 10, are written each time and the unused ones get "-". That is what removes
  // the old entries a to f; a shorter write would let them return at the next start. Key 11 is not
  // created.
  for (int n = 0; n <= 10; ++n) EXPECT_EQ(ltemp("L5", n), "-") << n;
  for (int n = 0; n < 5; ++n) EXPECT_EQ(ltemp("LP", n), "") << n;
  EXPECT_EQ(ltemp("L5", 11), "<none>");

  c.lastfive->addItems(
      {"09:05 - Anna  Abel - Ani", "10:15 - Bernd  Bauer - ", "11:30 - Carl  Cox - "});
  // Values of fewer than four characters are stored as empty: "-" and "abc" vanish, "abcd" with
  // exactly four is kept.
  c.lp = {"c:\\snapshot\\1.jpg", "-", "abc", "abcd", ""};
  c.SaveLastGuests();
  EXPECT_EQ(ltemp("L5", 0), "09:05 - Anna  Abel - Ani");
  // Written as given, the trailing blanks of an entry without alias included.
  const QByteArray stored = platform::readFileBytes(LTemp).value_or(QByteArray());
  // Compares raw bytes, since ltemp() would drop the trailing blanks. The line ends in the pattern
  // pin the blank as the last character of each entry.
  EXPECT_TRUE(stored.contains("\r\n1=10:15 - Bernd  Bauer - \r\n2=11:30 - Carl  Cox - \r\n"));
  for (int n = 3; n <= 10; ++n) EXPECT_EQ(ltemp("L5", n), "-") << n;
  const char* photos[] = {"c:\\snapshot\\1.jpg", "", "", "abcd", ""};
  for (int n = 0; n < 5; ++n) EXPECT_EQ(ltemp("LP", n), photos[n]) << n;

  // The next start reads the list back (an INI read drops trailing blanks).
  forms::unloadAll();
  // The old console was unloaded first, so the items below can only come from the file.
  settings(true, false);
  EXPECT_EQ(items(load().lastfive), QStringList({"09:05 - Anna  Abel - Ani",
                                                 "10:15 - Bernd  Bauer -", "11:30 - Carl  Cox -"}));
}

// Names are matched without regard to case: section "s" and key "k" are found as "S" and "K", and
// the form as "CMAIN". A numeric default comes back as text, 5 as "5". The console counts as
// loaded once its instance exists, even though Load() was not called.
TEST_F(ConsoleLoad, ConsoleCarriesTheIniPairAndTheLoadedFormsCheck) {
  cMain& c = cMain::instance();
  const QString file = DataFolder::file("x.ini");
  c.SaveINISetting(file, "s", "k", "v");
  EXPECT_EQ(iniDateien::GetINISetting(file, "S", "K"), "v");
  EXPECT_EQ(c.GetINISetting(file, "s", "missing", 5), "5");
  EXPECT_TRUE(c.IsFormLoaded("CMAIN"));
  EXPECT_FALSE(c.IsFormLoaded("MRZ_Main"));
}

// Proportions are given up on purpose: keeping them would shrink the 10 x 40 source to about 8 x
// 30 instead of filling 90 x 30.
TEST_F(ConsoleLoad, StretchPictureFillsTheWholeDestination) {
  cMain& c = cMain::instance();
  QLabel source;
  source.setPixmap(QPixmap::fromImage(QImage(10, 40, QImage::Format_RGB32)));
  QLabel destination;
  destination.resize(90, 30);
  c.StretchPicture(&source, &destination);
  EXPECT_EQ(destination.pixmap().size(), QSize(90, 30));
  // An empty source clears the destination.
  QLabel empty;
  // The destination still holds the picture from the first call, so a null pixmap here shows that
  // it was actively cleared.
  c.StretchPicture(&empty, &destination);
  EXPECT_TRUE(destination.pixmap().isNull());
}

// Runs without the fixture, so the real lookup is active at the start and the test must restore it
// itself. The window is never shown; having the title is enough to be found.
TEST(WindowTitles, RealLookupSeesTheClientsOwnWindowsAndTestsCanReplaceIt) {
  EXPECT_FALSE(platform::windowWithTitleExists("QUENDAL READ IDs"));
  {
    QWidget window;
    window.setWindowTitle("QUENDAL READ IDs");
    EXPECT_TRUE(platform::windowWithTitleExists("QUENDAL READ IDs"));
    EXPECT_FALSE(platform::windowWithTitleExists("QUENDAL READ"));
    // A replacement list stands in for the real lookup completely: the client's window still
    // exists but is no longer found.
    platform::setWindowTitlesForTest(QStringList{"Other"});
    EXPECT_FALSE(platform::windowWithTitleExists("QUENDAL READ IDs"));
    EXPECT_TRUE(platform::windowWithTitleExists("Other"));
    platform::setWindowTitlesForTest(std::nullopt);
  }
  // The window was destroyed at the end of the block, so its title must be gone from the real
  // lookup too.
  EXPECT_FALSE(platform::windowWithTitleExists("QUENDAL READ IDs"));
}

}  // namespace
