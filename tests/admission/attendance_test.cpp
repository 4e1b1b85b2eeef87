// The attendance list beyond the entering line: the 3G proof queue and its tags, the
// present-guests list booking guests out at the people counter, and the lines they write.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "admission/attendance.h"
#include "admission/covid3g.h"
#include "admission/gastdaliste.h"
#include "people_counter.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "support/click.h"

namespace {

const QString Meier =
    "15.01.2026;09:05:30;Meier;Anna;01.02.1980;Hauptstr.;5;53111;Bonn;Cola;++EINLASS++";
const QString Huber = "15.01.2026;10:17:00;Huber;Karl;03.04.1970;;;;;;++EINLASS++";
const QString Weber = "15.01.2026;11:00:59;Weber;Eva;05.06.1990;;;;;0171;++EINLASS++";

QStringList rows(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

QString monthLog() {
  return platform::readTextFile(admission::covidLogPath(QDate(2026, 1, 15))).value_or("");
}

// Clicks the shown control as a person does.
void clickButton(QPushButton* button) {
  testsupport::clickShown(button);
}
void clickRow(QListWidget* list, int row) {
  ASSERT_TRUE(list->isVisible());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(row)).center());
}

class Attendance : public ::testing::Test {
 protected:
  void SetUp() override { platform::installClock(&clock_); }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
  }
  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(12, 30, 0))};
};

TEST_F(Attendance, LeavingLineAndQueueRow) {
  EXPECT_EQ(admission::leavingLine(Meier, clock_.now()),
            "15.01.2026;12:30:00;Meier;Anna;01.02.1980;Hauptstr.;5;53111;Bonn;Cola;;++VERLASSEN++");
  EXPECT_EQ(admission::leavingLine(Meier, clock_.now()).split(';').size(), 12);
  // A damaged line still gives all twelve elements, the missing ones empty.
  EXPECT_EQ(admission::leavingLine("15.01.2026;09:05:30;Meier", clock_.now()),
            "15.01.2026;12:30:00;Meier;;;;;;;;;++VERLASSEN++");
  EXPECT_EQ(admission::proofQueueRow(Meier), "9:05 - Meier Anna");
  EXPECT_EQ(admission::proofQueueRow(Weber), "11:00 - Weber Eva");
}

TEST_F(Attendance, ProofTagsTheSelectedGuestAndKeepsTheOthers) {
  covid3G& form = covid3G::instance();
  for (const QString& line : {Meier, Huber, Weber}) form.queue(line);
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(rows(form.GastDa),
            QStringList({"9:05 - Meier Anna", "10:17 - Huber Karl", "11:00 - Weber Eva"}));

  // Shown and nobody clicked: a proof button tags nobody (the shown list makes its first
  // row current without selecting it).
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  for (QPushButton* proof :
       {form.Genesen, form.Geimpft, form.G_keinEinlass, form.Picture3, form.Picture1}) {
    clickButton(proof);
    EXPECT_EQ(form.C3GListe.size(), 3) << proof->objectName().toStdString();
  }
  EXPECT_EQ(monthLog(), "");
  EXPECT_TRUE(form.isVisible());

  // A check between the selection and the click rewrites the console's line: the proof
  // still tags the selected guest.
  clickRow(form.GastDa, 1);
  EXPECT_EQ(cMain::instance().Covid19LogData, Huber);
  cMain::instance().Covid19LogData = "someone else's line";
  clickButton(form.Genesen);
  EXPECT_EQ(monthLog(), Huber + ";--GENESEN--\r\n");
  EXPECT_EQ(form.C3GListe, QStringList({Meier, Weber}));
  EXPECT_EQ(rows(form.GastDa), QStringList({"9:05 - Meier Anna", "11:00 - Weber Eva"}));
  EXPECT_EQ(forms::listIndex(form.GastDa), -1);
  // The selection is gone with the guest: the next proof waits for the next click.
  clickButton(form.Geimpft);
  EXPECT_EQ(form.C3GListe.size(), 2);

  // The buttons' tags (their names do not tell them).
  clickRow(form.GastDa, 0);
  clickButton(form.G_keinEinlass);
  clickRow(form.GastDa, 0);
  clickButton(form.Picture1);
  EXPECT_EQ(monthLog(), Huber + ";--GENESEN--\r\n" + Meier + ";--GETESTET--\r\n" + Weber +
                            ";--KEIN EINLASS--\r\n");
  // The last proof hides the form and stops its coming back.
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(Attendance, TheQueueOutlivesARestartLineForLine) {
  // Lines as the check wrote them: a note holding "<3" or "->", a name holding "%20".
  const QString arrow = "15.01.2026;09:10:00;Roth;Ida;07.08.1960;;;;;Tisch -> 4;++EINLASS++";
  const QString heart = "15.01.2026;09:11:00;Lang;Udo;08.09.1961;;;;;<3;++EINLASS++";
  const QString escaped = "15.01.2026;09:12:00;Berg%20Tal;Eva;09.10.1962;;;;;;++EINLASS++";
  covid3G& form = covid3G::instance();
  for (const QString& line : {Meier, arrow, heart, escaped}) form.queue(line);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  clickRow(form.GastDa, 0);
  clickButton(form.Geimpft);

  // The client ends with three guests waiting; the next run takes them up as they were.
  forms::Unload<covid3G>();
  ASSERT_TRUE(covid3G::hasQueuedGuests());
  covid3G& next = covid3G::instance();
  next.loadQueue();
  EXPECT_EQ(next.C3GListe, QStringList({arrow, heart, escaped}));
  EXPECT_EQ(rows(next.GastDa),
            QStringList({"9:10 - Roth Ida", "9:11 - Lang Udo", "9:12 - Berg%20Tal Eva"}));
  EXPECT_TRUE(next.Timer1->isActive());
  // A second load (the settings read again) does not queue them twice.
  next.loadQueue();
  EXPECT_EQ(next.C3GListe.size(), 3);
  next.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
  for (QPushButton* proof : {next.Picture3, next.Genesen, next.Picture1}) {
    clickRow(next.GastDa, 0);
    clickButton(proof);
  }
  EXPECT_TRUE(monthLog().endsWith(arrow + ";--GETESTET Personal--\r\n" + heart +
                                  ";--GENESEN--\r\n" + escaped + ";--KEIN EINLASS--\r\n"))
      << monthLog().toStdString();
  EXPECT_FALSE(covid3G::hasQueuedGuests());
}

// Hidden with "X", the form comes back at its timer's tick, 6 seconds after the timer
// began, although guests arrive meanwhile: a guest's arrival does not start the timer
// again (its time left only goes down), and the form stays hidden until the tick.
TEST_F(Attendance, HiddenWithGuestsQueuedTheFormComesBackWhileGuestsArrive) {
  covid3G& form = covid3G::instance();
  form.queue(Meier);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  clickButton(form.Hide);
  // Whether the form was on screen after each tick of its timer from now on.
  QList<bool> shownAtTick;
  QObject::connect(form.Timer1, &QTimer::timeout, &form, [&] { shownAtTick << form.isVisible(); });
  EXPECT_FALSE(form.isVisible());
  ASSERT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.Timer1->interval(), 6000);
  for (const QString& line : {Huber, Weber}) {
    // The next guest comes once the timer has run down by two more seconds.
    const int before = form.Timer1->remainingTime();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !shownAtTick.isEmpty() || form.Timer1->remainingTime() <= before - 2000; },
        30000));
    EXPECT_EQ(form.isVisible(), !shownAtTick.isEmpty());
    const int left = form.Timer1->remainingTime();
    form.queue(line);
    EXPECT_LE(form.Timer1->remainingTime(), left) << "a guest started the timer again";
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.isVisible(); }, 30000));
  ASSERT_FALSE(shownAtTick.isEmpty());
  EXPECT_TRUE(shownAtTick.first());
  EXPECT_EQ(form.C3GListe.size(), 3);
}

TEST_F(Attendance, BookingOutCountsTheGuestOutAndRewritesThePresentGuests) {
  sim::PeopleCounter counter(80, 3);
  ASSERT_TRUE(counter.startOnFreeAddress(90, 99));
  Settings& s = Settings::instance();
  s.PCountAktiv->setChecked(false);  // booking out counts out all the same
  s.PCountIP->setText(counter.address());
  cMain& console = cMain::instance();

  GastDaListe& list = GastDaListe::instance();
  for (const QString& line : {Meier, Huber, Weber})
    list.addGuest(line, *GastDaListe::presentRow(line));
  const QString file = QString(DataFolder::COVIDlog) + "GastDa.log";
  ASSERT_EQ(platform::readTextFile(file), Meier + "\r\n" + Huber + "\r\n" + Weber + "\r\n");

  // Without a selection the leaving symbol does nothing.
  EXPECT_FALSE(list.GastWeg->isEnabled());
  list.GastWeg_Click();
  EXPECT_TRUE(counter.requests().isEmpty());

  list.GastDa->setCurrentRow(1);
  list.GastDa_Click();
  EXPECT_TRUE(list.GastWeg->isEnabled());
  clock_.advance(60 * 1000);
  console.Covid19LogData = "someone else's line";
  list.GastWeg->click();
  EXPECT_EQ(monthLog(), "15.01.2026;12:31:00;Huber;Karl;03.04.1970;;;;;;;++VERLASSEN++\r\n");
  EXPECT_EQ(counter.requests(), QStringList({"/OUT", "/INMAX"}));
  EXPECT_EQ(counter.present(), 2);
  EXPECT_EQ(console.txtCap->text(), "2");
  EXPECT_EQ(list.GastDaLines, QStringList({Meier, Weber}));
  EXPECT_EQ(rows(list.GastDa), QStringList({"Meier  Anna  01.02.1980", "Weber  Eva  05.06.1990"}));
  EXPECT_EQ(platform::readTextFile(file), Meier + "\r\n" + Weber + "\r\n");
  EXPECT_FALSE(list.GastWeg->isEnabled());
  EXPECT_EQ(list.GastDa->currentRow(), -1);

  // The last guests out: the file is empty and the next start shows no list.
  counter.stop();
  for (int i = 0; i < 2; ++i) {
    list.GastDa->setCurrentRow(0);
    list.GastDa_Click();
    list.GastWeg_Click();
  }
  EXPECT_EQ(console.txtPCount->text(), "Server nicht erreichbar!");
  EXPECT_EQ(platform::readTextFile(file), "");
  list.hide();
  console.Read_GastDa();
  EXPECT_FALSE(list.isVisible());
}

}  // namespace
