// The player-tracking window on real files in the test's data root, with the manual clock:
// the main road through the three lists, the monthly log, the periodic check and its
// limits, the check put off by clicks, guests another program adds to the record file,
// the device-name editor, the settings and the password, and broken files.
#include "tracking/tr5controll.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/twips.h"
#include "support/data_root.h"
#include "support/qt_print.h"
#include "tracking/tracking_files.h"

namespace {

const QString SharedFolder = QStringLiteral("c:\\FPshare");
const QDateTime Start(QDate(2026, 3, 5), QTime(14, 0, 0));

QString stamp(const QDateTime& moment) {
  return platform::shortDateTime(moment);
}
QString present(const QString& entry, const QDateTime& arrival) {
  return entry + ';' + stamp(arrival) + QStringLiteral(";_;_;_;_;_");
}
QString playing(const QString& entry, const QDateTime& arrival, const QDateTime& playStart,
                const QString& device) {
  return entry + ';' + stamp(arrival) + QStringLiteral(";_;") + stamp(playStart) +
         QStringLiteral(";_;_;") + device;
}
QString busy(const QString& device) {
  return tracking::BusyMark + device;
}

QStringList rows(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

// Makes the row with that text the list's current one, as a click does before its event.
void select(QListWidget* list, const QString& text) {
  const auto items = list->findItems(text, Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1) << text.toStdString();
  list->setCurrentItem(items.first());
}

// A real mouse click on the row with that text.
void clickRow(QListWidget* list, const QString& text) {
  const auto items = list->findItems(text, Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1) << text.toStdString();
  list->scrollToItem(items.first());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(items.first()).center());
}

class Tracking : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installClock(&clock_);
    platform::makeFolder(SharedFolder);
    Settings::instance().Dir1->setPath(SharedFolder);
    cMain::instance().flic = QStringLiteral("7");
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
  }

  static void writeRecords(const QStringList& records) {
    testsupport::putFile(tracking::recordFile(), platform::toAnsi(tracking::fileText(records)));
  }
  static QStringList fileRecords() {
    const auto text = platform::readTextFile(tracking::recordFile());
    return text ? text->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts) : QStringList();
  }
  QStringList logLines() const {
    const auto text =
        platform::readTextFile(tracking::logFile(SharedFolder, clock_.now().date(), "7"));
    return text ? text->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts) : QStringList();
  }
  static TR5Controll& form() {
    TR5Controll& f = TR5Controll::instance();
    f.Load();
    return f;
  }
  // Ticks of the one-second timer, each a second later.
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock_.advance(1000);
      form().Timer1_Timer();
    }
  }

  platform::ManualClock clock_{Start};
};

TEST_F(Tracking, PresentGuestPlaysStopsPlaysAgainAndLeaves) {
  const QDateTime meierCame = Start.addSecs(-3600);
  const QDateTime huberCame = Start.addSecs(-1800);
  writeRecords({present("Meier, Anna", meierCame), present("Huber, Karl", huberCame)});
  TR5Controll& f = form();
  f.Show();
  f.Form_Activate();
  EXPECT_EQ(rows(f.TR5Da), QStringList({"Meier, Anna", "Huber, Karl"}));
  EXPECT_EQ(rows(f.GList), tracking::defaultDeviceNames());
  EXPECT_TRUE(f.GList->isHidden());
  EXPECT_EQ(f.pos(), QPoint(cMain::instance().findChild<QWidget*>("Label24")->x(),
                            cMain::instance().Meldung->y()));
  EXPECT_EQ(f.width(), startup::twipsToPixels(TR5Controll::NormalWidth));

  // A present guest: the device list and the leaving button; the minutes since arrival.
  clickRow(f.TR5Da, "Meier, Anna");
  EXPECT_FALSE(f.GList->isHidden());
  EXPECT_FALSE(f.NachHause2->isHidden());
  EXPECT_TRUE(f.SpieltJetzt->isHidden());
  EXPECT_EQ(f.TimeDiffDa, 60);
  EXPECT_EQ(f.TimeDiffspielt, 0);

  // A free device offers the start; the start writes the record and marks the device.
  clickRow(f.GList, "Gerät 3");
  EXPECT_FALSE(f.SpieltJetzt->isHidden());
  EXPECT_TRUE(f.NachHause2->isHidden());
  QTest::mouseClick(f.SpieltJetzt, Qt::LeftButton);
  EXPECT_EQ(fileRecords(), QStringList({playing("Meier, Anna", meierCame, Start, "Gerät 3"),
                                        present("Huber, Karl", huberCame)}));
  EXPECT_EQ(rows(f.TR5Spielt), QStringList({"Meier, Anna *Gerät 3"}));
  EXPECT_EQ(rows(f.TR5Da), QStringList({"Huber, Karl"}));
  EXPECT_EQ(f.GList->item(2)->text(), busy("Gerät 3"));
  EXPECT_TRUE(f.GList->isHidden());
  EXPECT_TRUE(logLines().isEmpty()) << "the start of play writes no log line";

  // Twenty minutes later the guest stops playing: the log line, and back in the present list.
  clock_.advance((20 * 60 + 30) * 1000);
  const QDateTime stopped = clock_.now();
  clickRow(f.TR5Spielt, "Meier, Anna *Gerät 3");
  EXPECT_FALSE(f.SpieltNicht->isHidden());
  EXPECT_FALSE(f.NachHaus->isHidden());
  EXPECT_TRUE(f.GList->isHidden());
  QTest::mouseClick(f.SpieltNicht, Qt::LeftButton);
  EXPECT_EQ(logLines(), QStringList({"Meier, Anna;" + stamp(meierCame) + ";_;" + stamp(Start) +
                                     ";" + stamp(stopped) + ";20;Gerät 3"}));
  EXPECT_EQ(fileRecords(),
            QStringList({present("Meier, Anna", meierCame), present("Huber, Karl", huberCame)}));
  EXPECT_EQ(rows(f.TR5Da), QStringList({"Meier, Anna", "Huber, Karl"}));
  EXPECT_EQ(rows(f.GList), tracking::defaultDeviceNames());
  for (QWidget* w : {static_cast<QWidget*>(f.SpieltJetzt), static_cast<QWidget*>(f.SpieltNicht),
                     static_cast<QWidget*>(f.NachHaus), static_cast<QWidget*>(f.NachHause2),
                     static_cast<QWidget*>(f.GList)})
    EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();

  // She plays at "Gerät 1" and leaves five minutes later: the device line is freed.
  clickRow(f.TR5Da, "Meier, Anna");
  clickRow(f.GList, "Gerät 1");
  QTest::mouseClick(f.SpieltJetzt, Qt::LeftButton);
  const QDateTime secondStart = clock_.now();
  clock_.advance(5 * 60 * 1000);
  clickRow(f.TR5Spielt, "Meier, Anna *Gerät 1");
  QTest::mouseClick(f.NachHaus, Qt::LeftButton);
  const QString gone = stamp(clock_.now());
  EXPECT_EQ(logLines().last(), "Meier, Anna;" + stamp(meierCame) + ";" + gone + ";" +
                                   stamp(secondStart) + ";" + gone + ";5;Gerät 1");
  EXPECT_EQ(fileRecords(), QStringList({present("Huber, Karl", huberCame)}));
  EXPECT_EQ(f.GList->item(0)->text(), "Gerät 1");
  EXPECT_TRUE(f.TR5Spielt->count() == 0);

  // A present guest leaves: entry, arrival, leaving time and four "_".
  clickRow(f.TR5Da, "Huber, Karl");
  QTest::mouseClick(f.NachHause2, Qt::LeftButton);
  EXPECT_EQ(logLines().last(), "Huber, Karl;" + stamp(huberCame) + ";" + gone + ";_;_;_;_");
  EXPECT_EQ(logLines().size(), 3);
  EXPECT_TRUE(fileRecords().isEmpty());
  EXPECT_EQ(f.TR5Da->count(), 0);
  EXPECT_TRUE(f.GList->isHidden());
}

TEST_F(Tracking, TheCheckFreesDevicesAndBooksGuestsOutAtTheirMinutes) {
  // Defaults: GFT 65, GHT 30, both boxes unticked - the limits apply all the same.
  const QDateTime checkAt = Start.addSecs(5 * 60);  // 14:05:00
  const QDateTime annCame = Start.addSecs(-70 * 60);
  const QDateTime annPlays = checkAt.addSecs(-(64 * 60 + 59));
  const QDateTime bobCame = checkAt.addSecs(-(29 * 60 + 59));
  const QDateTime cemCame = Start.addSecs(-2 * 3600);
  const QDateTime cemPlays = Start.addSecs(-30 * 60);
  writeRecords({playing("Ann", annCame, annPlays, "Gerät 1"), present("Bob", bobCame),
                playing("Cem", cemCame, cemPlays, "Gerät 2")});
  clock_.setNow(checkAt);
  TR5Controll& f = form();
  EXPECT_FALSE(f.Gfrei->isChecked());
  EXPECT_FALSE(f.Ghome->isChecked());
  EXPECT_EQ(f.GFT->text(), "65");
  EXPECT_EQ(f.GHT->text(), "30");
  const QStringList before = fileRecords();

  // 64:59 of play and 29:59 of presence: nothing yet.
  f.runCheck();
  EXPECT_EQ(fileRecords(), before);
  EXPECT_TRUE(logLines().isEmpty());

  // One second later both limits are reached; a playing guest is never booked out.
  clock_.advance(1000);
  const QString now = stamp(clock_.now());
  f.runCheck();
  EXPECT_EQ(logLines(), QStringList({"Bob;" + stamp(bobCame) + ";" + now + ";_;_;_;_",
                                     "Ann;" + stamp(annCame) + ";_;" + stamp(annPlays) + ";" + now +
                                         ";_;Gerät 1"}));
  EXPECT_EQ(fileRecords(),
            QStringList({present("Ann", annCame), playing("Cem", cemCame, cemPlays, "Gerät 2")}));
  EXPECT_EQ(rows(f.TR5Da), QStringList({"Ann"}));
  EXPECT_EQ(rows(f.TR5Spielt), QStringList({"Cem *Gerät 2"}));
  EXPECT_EQ(rows(f.GList).mid(0, 2), QStringList({"Gerät 1", busy("Gerät 2")}));

  // The freed guest keeps her arrival: the next check books her out.
  clock_.advance(61 * 1000);
  f.runCheck();
  EXPECT_EQ(logLines().last(), "Ann;" + stamp(annCame) + ";" + stamp(clock_.now()) + ";_;_;_;_");
  EXPECT_EQ(fileRecords(), QStringList({playing("Cem", cemCame, cemPlays, "Gerät 2")}));
}

TEST_F(Tracking, PastOneDayTheMinutesCountTheDays) {
  // A guest present for a day and ten minutes is 1450 minutes in the hall, not 70.
  writeRecords({present("Ann", Start.addDays(-1).addSecs(-10 * 60)),
                playing("Bob", Start.addDays(-2), Start.addDays(-1), "Gerät 4")});
  iniDateien::SaveINISetting(tracking::settingsFile(), "SET", "GHT", "100");
  iniDateien::SaveINISetting(tracking::settingsFile(), "SET", "GFT", "1000");
  TR5Controll& f = form();
  select(f.TR5Da, "Ann");
  f.TR5Da_Click();
  EXPECT_EQ(f.TimeDiffDa, 1450);
  // So both are over their limits (100 and 1000 minutes) at the check.
  f.runCheck();
  EXPECT_EQ(fileRecords(), QStringList({present("Bob", Start.addDays(-2))}));
  EXPECT_EQ(logLines().size(), 2);
}

TEST_F(Tracking, ChecksRunEvery61TicksAndEveryListClickPutsTheNextOneOff) {
  // Ann reaches the 30 minutes of presence at the 60th tick; Bob has just come.
  const QStringList records = {present("Ann", Start.addSecs(-29 * 60)), present("Bob", Start)};
  const auto annIsThere = [] { return fileRecords().first().startsWith("Ann;"); };

  // No clicks: the check runs at the 61st tick.
  writeRecords(records);
  form();
  tick(60);
  EXPECT_TRUE(annIsThere());
  tick();
  EXPECT_FALSE(annIsThere());
  forms::Unload<TR5Controll>();

  // A click on the present list every 30 seconds: no check runs at all, Ann stays.
  clock_.setNow(Start);
  writeRecords(records);
  TR5Controll& g = form();
  g.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  const qsizetype logged = logLines().size();
  for (int t = 1; t <= 600; ++t) {
    if (t % 30 == 0) {
      g.TimeC = 7;  // what a click must reset
      clickRow(g.TR5Da, "Bob");
      ASSERT_EQ(g.TimeC, 0) << "the click at tick " << t << " reached the list";
    }
    tick();
  }
  EXPECT_TRUE(annIsThere()) << "a click every 30 seconds holds every check back";
  EXPECT_EQ(logLines().size(), logged);

  // A guest and a device chosen a second before the time of the last click's check: the
  // choice stays until the staff act on it, and the start of play runs no check either.
  clickRow(g.TR5Da, "Bob");
  tick(59);
  clickRow(g.TR5Da, "Bob");
  g.GList->show();
  clickRow(g.GList, "Gerät 2");
  ASSERT_TRUE(g.SpieltJetzt->isVisible());
  tick(2);
  EXPECT_TRUE(g.SpieltJetzt->isVisible()) << "the choice of a second before is kept";
  ASSERT_NE(g.TR5Da->currentItem(), nullptr);
  EXPECT_EQ(g.TR5Da->currentItem()->text(), "Bob");
  QTest::mouseClick(g.SpieltJetzt, Qt::LeftButton);
  EXPECT_EQ(rows(g.TR5Spielt), QStringList({"Bob *Gerät 2"}));
  EXPECT_TRUE(annIsThere());
  // Left alone, the window checks at the 61st tick after the last click on a guest list.
  tick(58);
  EXPECT_TRUE(annIsThere());
  tick();
  EXPECT_FALSE(annIsThere());
}

TEST_F(Tracking, GuestsWrittenFromOutsideSurviveTheWindowsWrites) {
  const QString meier = present("Meier", Start.addSecs(-600));
  const QString huber = present("Huber", Start.addSecs(-300));
  const QString cem = present("Cem", Start.addSecs(-120));
  const QString dora = present("Dora", Start.addSecs(-60));
  writeRecords({meier});
  TR5Controll& f = form();

  // Activation writes the records: a guest appended since the load stays, and shows.
  writeRecords({meier, huber});
  f.Form_Activate();
  EXPECT_EQ(fileRecords(), QStringList({meier, huber}));
  EXPECT_EQ(rows(f.TR5Da), QStringList({"Meier", "Huber"}));

  // Another program puts a guest in front while Meier is selected: the start of play
  // changes Meier's record, wherever it now is.
  select(f.TR5Da, "Meier");
  f.TR5Da_Click();
  writeRecords({cem, meier, huber});
  select(f.GList, "Gerät 2");
  f.GList_Click();
  f.SpieltJetzt_Click();
  const QString meierPlays = playing("Meier", Start.addSecs(-600), Start, "Gerät 2");
  EXPECT_EQ(fileRecords(), QStringList({cem, meierPlays, huber}));
  EXPECT_EQ(f.TR5Data, fileRecords());
  ASSERT_GE(f.TR5DataIndex, 0);
  EXPECT_EQ(f.TR5Data[f.TR5DataIndex], meierPlays);

  // A guest leaving takes only his own line away.
  writeRecords({cem, meierPlays, huber, dora});
  select(f.TR5Da, "Huber");
  f.TR5Da_Click();
  f.NachHause2_Click();
  EXPECT_EQ(fileRecords(), QStringList({cem, meierPlays, dora}));

  // A record file that has gone is written again from the window's list.
  platform::deleteFile(tracking::recordFile());
  f.Form_Activate();
  EXPECT_EQ(fileRecords(), QStringList({cem, meierPlays, dora}));

  // A record file that cannot be read is not replaced; the change is written with the
  // next write that succeeds.
  const QString native = testsupport::nativePath(tracking::recordFile());
  QFile::remove(native);
  QDir().mkpath(native);
  select(f.TR5Spielt, "Meier *Gerät 2");
  f.TR5Spielt_Click();
  f.NachHaus_Click();
  EXPECT_TRUE(QFileInfo(native).isDir());
  EXPECT_EQ(rows(f.TR5Spielt), QStringList());
  QDir(native).removeRecursively();
  f.Form_Activate();
  EXPECT_EQ(fileRecords(), QStringList({cem, dora}));
}

TEST_F(Tracking, DeviceNameEditor) {
  TR5Controll& f = form();
  // A name of one character is refused; the message goes at the tenth tick.
  f.Text1->setText("X");
  f.Command1_Click();
  EXPECT_EQ(f.Meldung->text(), "Bitte einen Namen eingeben!!!");
  tick(9);
  EXPECT_EQ(f.Meldung->text(), "Bitte einen Namen eingeben!!!");
  tick();
  EXPECT_EQ(f.Meldung->text(), "");
  EXPECT_FALSE(platform::pathExists(tracking::deviceNameFile()));

  // Adding writes the whole list (the ten defaults first) and rebuilds the device list.
  f.Text1->setText("Kasse 11");
  f.Command1_Click();
  QStringList names = tracking::defaultDeviceNames() << "Kasse 11";
  EXPECT_EQ(platform::readTextFile(tracking::deviceNameFile()).value_or(""),
            tracking::fileText(names));
  EXPECT_EQ(rows(f.GList), names);
  EXPECT_EQ(f.Text1->text(), "");

  // A name of two characters is written but skipped at the next load.
  f.Text1->setText("G5");
  f.Command1_Click();
  EXPECT_EQ(platform::readTextFile(tracking::deviceNameFile()).value_or(""),
            tracking::fileText(QStringList(names) << "G5"));
  f.Form_Load();
  EXPECT_EQ(rows(f.GNamen), names);

  // Deleting needs a selection; a click on a name fills the box and keeps the selection,
  // typing removes it.
  f.GNamenDel_Click();
  EXPECT_EQ(f.Meldung->text(), "Bitte Gerät auswählen !!!");
  select(f.GNamen, "Gerät 2");
  f.GNamen_Click();
  EXPECT_EQ(f.Text1->text(), "Gerät 2");
  EXPECT_EQ(f.GNamen->currentRow(), 1);
  f.Text1->setText("Gerät 2x");
  EXPECT_EQ(f.GNamen->currentRow(), -1);
  select(f.GNamen, "Gerät 2");
  f.GNamen_Click();
  f.GNamenDel_Click();
  names.removeAll("Gerät 2");
  EXPECT_EQ(rows(f.GList), names);
  EXPECT_EQ(tracking::fileLines(platform::readTextFile(tracking::deviceNameFile()).value_or("")),
            names);

  // While a guest plays, the list cannot change.
  writeRecords({present("Ann", Start)});
  f.Form_Load();
  select(f.TR5Da, "Ann");
  f.TR5Da_Click();
  select(f.GList, "Kasse 11");
  f.GList_Click();
  f.SpieltJetzt_Click();
  const QByteArray saved = platform::readFileBytes(tracking::deviceNameFile()).value_or("");
  f.Text1->setText("Neu 1");
  f.Command1_Click();
  EXPECT_EQ(f.Meldung->text(), "Liste 'freigeschaltet für..' muss leer sein !!!");
  select(f.GNamen, "Gerät 3");
  f.GNamenDel_Click();
  EXPECT_EQ(f.Meldung->text(), "Liste 'freigeschaltet für..' muss leer sein !!!");
  f.GNamenSave_Click();
  EXPECT_EQ(f.Meldung->text(), "Liste 'Spieler spielt' muss leer sein !!!");
  EXPECT_EQ(platform::readFileBytes(tracking::deviceNameFile()).value_or(""), saved);

  // Deleting the last name leaves the file as it was: the name is back at the next load.
  writeRecords({});
  testsupport::putFile(tracking::deviceNameFile(), "Kasse\r\n");
  f.Form_Load();
  select(f.GNamen, "Kasse");
  f.GNamenDel_Click();
  EXPECT_EQ(f.GNamen->count(), 0);
  EXPECT_EQ(platform::readFileBytes(tracking::deviceNameFile()).value_or(""), "Kasse\r\n");
  f.Form_Load();
  EXPECT_EQ(rows(f.GNamen), QStringList({"Kasse"}));
}

TEST_F(Tracking, BusyDevicesAndSimilarNames) {
  writeRecords({playing("Ann", Start, Start, "Gerät 1"), playing("Bob", Start, Start, "Gerät 10"),
                present("Cem", Start)});
  TR5Controll& f = form();
  EXPECT_EQ(f.GList->item(0)->text(), busy("Gerät 1"));
  EXPECT_EQ(f.GList->item(9)->text(), busy("Gerät 10"));

  // A busy device cannot be chosen.
  select(f.TR5Da, "Cem");
  f.TR5Da_Click();
  select(f.GList, busy("Gerät 10"));
  f.GList_Click();
  EXPECT_EQ(f.GList->currentRow(), -1);
  EXPECT_TRUE(f.SpieltJetzt->isHidden());
  EXPECT_FALSE(f.NachHause2->isHidden());

  // The guest at "Gerät 1" leaves: only that line is freed.
  select(f.TR5Spielt, "Ann *Gerät 1");
  f.TR5Spielt_Click();
  f.NachHaus_Click();
  EXPECT_EQ(f.GList->item(0)->text(), "Gerät 1");
  EXPECT_EQ(f.GList->item(9)->text(), busy("Gerät 10"));
  EXPECT_EQ(rows(f.TR5Spielt), QStringList({"Bob *Gerät 10"}));
}

TEST_F(Tracking, SettingsLoadAndSave) {
  // Junk around the values; a stored "70 min" shows 70, "abc" shows 0, only "1" ticks.
  testsupport::putFile(tracking::settingsFile(),
                       "just text\r\n[SET]\r\nGF=1\r\nGH=yes\r\n"
                       "no value here\r\nGFT=70 min\r\nGHT=abc\r\n");
  TR5Controll& f = form();
  EXPECT_TRUE(f.Gfrei->isChecked());
  EXPECT_FALSE(f.Ghome->isChecked());
  EXPECT_EQ(f.GFT->text(), "70");
  EXPECT_EQ(f.GHT->text(), "0");

  // A load never clears a tick.
  platform::deleteFile(tracking::settingsFile());
  f.Ghome->setChecked(true);
  f.Form_Load();
  EXPECT_TRUE(f.Ghome->isChecked());
  EXPECT_EQ(f.GFT->text(), "65");
  EXPECT_EQ(f.GHT->text(), "30");

  // The save writes what the boxes hold, in its order; "Gespeichert." goes after 5 ticks.
  f.Gfrei->setChecked(false);
  f.GFT->setText("45x");
  f.TR5Logoffsave_Click();
  EXPECT_EQ(platform::readFileBytes(tracking::settingsFile()).value_or(""),
            "[SET]\r\nGF=0\r\nGFT=45x\r\nGH=1\r\nGHT=30\r\n");
  EXPECT_EQ(f.Meldung->text(), "Gespeichert.");
  tick(4);
  EXPECT_EQ(f.Meldung->text(), "Gespeichert.");
  tick();
  EXPECT_EQ(f.Meldung->text(), "");
  f.Form_Load();
  EXPECT_EQ(f.GFT->text(), "45");
}

TEST_F(Tracking, PasswordAndSettingsArea) {
  TR5Controll& f = form();
  f.Show();
  f.Form_Activate();
  const int normal = startup::twipsToPixels(TR5Controll::NormalWidth);
  const int wide = startup::twipsToPixels(TR5Controll::SettingsWidth);
  ASSERT_GT(f.x(), 0);

  // Without a setup password: the window goes to the left edge, no box, no settings area.
  cMain::instance().pwdn1->setText("");
  QTest::mouseDClick(f.Label3, Qt::LeftButton);
  EXPECT_EQ(f.x(), 0);
  EXPECT_TRUE(f.pwd->isHidden());
  EXPECT_TRUE(f.pwd_KeyPress(13));
  EXPECT_EQ(f.width(), normal);

  // With one: the box, a wrong password hides and empties it, the right one opens the area.
  cMain::instance().pwdn1->setText("geheim");
  f.Form_Activate();
  QTest::mouseDClick(f.Label3, Qt::LeftButton);
  ASSERT_FALSE(f.pwd->isHidden());
  QTest::keyClicks(f.pwd, "falsch");
  QTest::keyClick(f.pwd, Qt::Key_Return);
  EXPECT_TRUE(f.pwd->isHidden());
  EXPECT_EQ(f.pwd->text(), "");
  EXPECT_EQ(f.width(), normal);
  EXPECT_GT(f.x(), 0);
  QTest::mouseDClick(f.Label3, Qt::LeftButton);
  EXPECT_FALSE(f.pwd_KeyPress('g'));
  QTest::keyClicks(f.pwd, "geheim");
  QTest::keyClick(f.pwd, Qt::Key_Return);
  EXPECT_EQ(f.x(), 0);
  EXPECT_EQ(f.width(), wide);
  EXPECT_GE(f.width(), f.GNamenSave->geometry().right());
  EXPECT_TRUE(f.pwd->isHidden());

  // A click on the title hides the box; closing puts the window back and hides it.
  QTest::mouseDClick(f.Label3, Qt::LeftButton);
  EXPECT_TRUE(f.pwd->isHidden()) << "the window is at the left edge already";
  f.RX_Click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.width(), normal);
  EXPECT_GT(f.x(), 0);
  EXPECT_TRUE(f.Timer1->isActive()) << "hidden, not unloaded";
}

TEST_F(Tracking, BrokenFilesAreReadAsFarAsTheyGo) {
  // GNames.ini: blank and short lines skipped, ANSI letters read.
  testsupport::putFile(tracking::deviceNameFile(), "Ger\xe4t A\r\n\r\nG2\r\n  \nKasse\x80\rLast");
  // TR5Data.ini: a short line, a line without fields, an arrival that is no date, a play
  // start that is no date.
  testsupport::putFile(tracking::recordFile(),
                       "Ann;05.03.2026 13:00:00;_;_;_;_;_\r\nx\r\n\r\nOla\r\n"
                       "Bea;kein Datum;_;_;_;_;_\r\nEur\x80;05.03.2026 13:50:00;_;_;_;_;_\r\n"
                       "Cid;05.03.2026 13:00:00;_;gestern;_;_;Ger\xe4t A\r\n");
  TR5Controll& f = form();
  EXPECT_EQ(rows(f.GNamen), QStringList({"Gerät A", "Kasse€", "Last"}));
  EXPECT_EQ(rows(f.TR5Da), QStringList({"Ann", "Ola", "Bea", "Eur€"}));
  EXPECT_EQ(rows(f.TR5Spielt), QStringList({"Cid *Gerät A"}));
  EXPECT_EQ(f.GList->item(0)->text(), busy("Gerät A"));

  // Without an arrival a guest has no minutes; the check books out the others at 30.
  select(f.TR5Da, "Bea");
  f.TR5Da_Click();
  EXPECT_EQ(f.TimeDiffDa, 0);
  f.runCheck();
  EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
  EXPECT_EQ(platform::readFileBytes(tracking::recordFile()).value_or(""),
            "Ola\r\nBea;kein Datum;_;_;_;_;_\r\nEur\x80;05.03.2026 13:50:00;_;_;_;_;_\r\n");
  EXPECT_EQ(logLines(),
            QStringList({"Cid;05.03.2026 13:00:00;05.03.2026 14:00:00;gestern;_;_;Gerät A",
                         "Ann;05.03.2026 13:00:00;05.03.2026 14:00:00;_;_;_;_"}));

  // A failing time difference tells so and gives no text.
  EXPECT_EQ(f.TimeDiffString2(QDateTime(), Start), "");
  ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
  EXPECT_EQ(platform::MsgBoxScript::last().text,
            "TimeDiffString2(T_STRT, T_ENDE): 13\r\nTypen unverträglich");
  EXPECT_EQ(platform::MsgBoxScript::last().buttons, platform::MsgButtons::OK);

  // A shared folder that is not there loses the log line; nothing is made.
  ASSERT_TRUE(QDir(testsupport::nativePath(SharedFolder)).removeRecursively());
  f.TR5Save = "line";
  f.Write_TR5Log();
  EXPECT_FALSE(platform::pathExists(SharedFolder));
}

}  // namespace
