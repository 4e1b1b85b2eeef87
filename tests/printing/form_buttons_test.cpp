// The print buttons: their notices, refusals, print jobs and result holds; the template list
// handed to the form-printing companion (its stand-in records what it was given); the
// data-capture sheet's button; the confirmation the admission prints.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "admission/admission_rules.h"
#include "pdf_reader.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "registration/gastneu.h"
#include "startup/branch_settings.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/build_paths.h"
#include "support/data_root.h"
#include "support/qt_print.h"

namespace {

using platform::ProcessRecorder;
using testsupport::putFile;

// The first line on paper of each job.
QStringList firstLines(const QStringList& files) {
  // A job without a page or without a line yields an empty entry instead of being skipped, so the
  // list stays as long as the list of jobs and a blank print shows up in the comparison.
  QStringList out;
  for (const QString& f : files) {
    const auto pages = pdfreader::readPages(f);
    out << (pages.isEmpty() || pages[0].lines.isEmpty() ? QString() : pages[0].lines[0].text);
  }
  return out;
}

// The tests drive the shared form instances and read the finished jobs back as PDF files. The
// state set before each test is the opposite of what a successful print leaves behind, so a check
// can't pass on leftovers.
class PrintButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the time standing still, printed dates and times can be compared as fixed text, and two
    // prints of the same form come out equal.
    platform::installClock(&clock_);
    prints_ = QDir(qEnvironmentVariable("QUENDAL_ROOT")).filePath("prints");
    qputenv("QUENDAL_PRINT_PDF", prints_.toLocal8Bit());
    cMain& c = cMain::instance();
    c.NP->setText("Anna Berger");
    c.HalleName->setText("Spielhalle Nord");
    // A hold that has run for a while, and the logo hidden by a found guest.
    c.T1helper->setText("7");
    // A stopped timer and a count other than "0" make holdStarted() false until the code under
    // test starts a hold.
    c.Timer1->stop();
    c.Piclogo->hide();
  }
  void TearDown() override {
    forms::unloadAll();
    // The installed clock is a member of this fixture. It has to be withdrawn here, before the
    // fixture is destroyed, or the pointer would dangle.
    platform::installClock(nullptr);
    qunsetenv("QUENDAL_PRINT_PDF");
  }
  QStringList jobs() const { return pdfreader::jobsIn(prints_); }
  static bool holdStarted() {
    const cMain& c = cMain::instance();
    // Both parts are needed: a running timer alone could be an older hold, and a count of "0"
    // alone doesn't show that the timer runs.
    return c.Timer1->isActive() && c.T1helper->text() == "0";
  }
  // The form templates of C:\QUENDAL in the console's list: the settings load lists the
  // form folder the branch settings name.
  static void templates(const QStringList& files) {
    // The tests look only at the names and places of the templates, so any content will do.
    for (const QString& f : files) putFile("C:\\QUENDAL\\" + f, "x");
    // The "7" in this path must match the flic set below. Templates and settings both have to be
    // on disk before LoadSettings(), which builds the list from them.
    putFile(startup::branchSettingsPath("7"), "[settings]\r\nFoPath=C:\\QUENDAL\r\n");
    cMain& c = cMain::instance();
    c.flic = "7";
    start::instance().wait = "0";
    c.LoadSettings();
    // The load's own notices and hold are not the print buttons'.
    c.Meldung->clear();
    c.T1helper->setText("7");
    c.Timer1->stop();
    c.Piclogo->hide();
  }
  // Chooses a template as staff do: a click on its row of the shown list.
  static void choose(int row) {
    QListWidget* list = cMain::instance().ListLurado;
    // A failed assertion here leaves only this helper, not the calling test. The window must have
    // been shown first, because the click goes to a place on the screen.
    ASSERT_TRUE(list->isVisible());
    // visualItemRect() gives coordinates of the viewport, so the click has to go to the viewport
    // and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }
  static void clickPrint1() {
    QPushButton* print = cMain::instance().Print1;
    ASSERT_TRUE(print->isVisible());
    QTest::mouseClick(print, Qt::LeftButton);
  }

  QString prints_;
  // Day, month, hour, minute and second have one digit each, so missing leading zeros would show:
  // 05.03.2026, 09:04:07.
  platform::ManualClock clock_{QDateTime(QDate(2026, 3, 5), QTime(9, 4, 7))};
};

TEST_F(PrintButtons, DeclarationOfTheShownGuest) {
  cMain& c = cMain::instance();
  c.datarecord[1]->setText("Meier");
  c.datarecord[2]->setText("Anna");
  c.PrintOASIS_Click();
  EXPECT_EQ(c.Meldung->text(), "Es wird ein Versicherungs - Formular ausgedruckt...");
  EXPECT_FALSE(c.Piclogo->isHidden());
  EXPECT_TRUE(holdStarted());
  ASSERT_EQ(jobs().size(), 1);
  const auto pages = pdfreader::readPages(jobs()[0]);
  ASSERT_EQ(pages.size(), 1);
  // The line may stand anywhere on the page, but its text must match exactly.
  EXPECT_TRUE(std::any_of(pages[0].lines.begin(), pages[0].lines.end(),
                          [](const auto& l) { return l.text == "Name* : Meier Vorame* : Anna"; }));
}

TEST_F(PrintButtons, BanApplicationAloneOrWithTheHouseBan) {
  struct Case {
    bool houseBan;
    QString notice;
    QStringList firstLines;
  } cases[] = {
      {false,
       "Es wird ein Antrag auf Spielersperre ausgedruckt...",
       {"Antrag auf Spielersperre nach dem LandesSpielhG Hessen/Rheinland Pfalz/BW!!!"}},
      {true,
       "Es wird ein Antrag auf Spielersperre mit Hausverbot ausgedruckt...",
       {"Antrag auf Spielersperre nach dem LandesSpielhG Hessen/Rheinland Pfalz/BW!!!",
        "HAUSVERBOT"}},
  };
  for (const Case& k : cases) {
    cMain& c = cMain::instance();
    // Without this the second case would also count the job of the first. The folder itself goes
    // too, so each print has to cope with its absence.
    QDir(prints_).removeRecursively();
    c.HV->setChecked(k.houseBan);
    c.T1helper->setText("7");
    c.Timer1->stop();
    c.Piclogo->hide();
    c.Print2_Click();
    EXPECT_EQ(c.Meldung->text(), k.notice);
    EXPECT_FALSE(c.Piclogo->isHidden());
    EXPECT_TRUE(holdStarted());
    EXPECT_EQ(firstLines(jobs()), k.firstLines) << k.houseBan;  // one job per form, in order
  }
}

TEST_F(PrintButtons, TheHouseBanJobStartsItsOwnHold) {
  cMain& c = cMain::instance();
  // Called directly and not through Print2_Click(), so the hold and the logo can only come from
  // this procedure.
  c.PrintHausverbot();
  EXPECT_TRUE(holdStarted());
  EXPECT_FALSE(c.Piclogo->isHidden());
  EXPECT_EQ(firstLines(jobs()), QStringList({"HAUSVERBOT"}));
}

TEST_F(PrintButtons, TemplatesGoToLuradoByTheirPlaceInTheList) {
  // The files are written out of order. The name with the blank comes last here but is expected in
  // row 1, between the other two.
  templates({"3_Hausverbot.docx", "1_Gast_erfassen.docx", "2 Spielersperre.docx"});
  cMain& c = cMain::instance();
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  ASSERT_EQ(c.ListLurado->count(), 3);
  // A script that ends at once is enough for the start to succeed. It must be there before the
  // first click.
  putFile(DataFolder::file("Lurado.exe"), "#!/bin/sh\nexit 0\n");

  struct Case {
    int row;  // -1: none chosen
    QString notice;
    QStringList args;  // empty: nothing started
    bool hold;
  } cases[] = {
      {-1, "Bitte Formular wählen.", {}, false},
      {1, "Sorry, Datei kann nicht gedruckt werden. Name enthält Leerzeichen.", {}, false},
      {0, "Moment. Es wird ein Formular ausgedruckt...", {"0"}, true},
      {2, "Moment. Es wird ein Formular ausgedruckt...", {"2"}, true},
  };
  for (const Case& k : cases) {
    // Each case reads the first recorded start, which must be its own.
    ProcessRecorder::clear();
    c.T1helper->setText("7");
    c.Timer1->stop();
    c.Piclogo->hide();
    // In Qt this drops the selection but keeps the current row. The case without a choice
    // therefore comes first, before a click has made any row current.
    c.ListLurado->clearSelection();
    if (k.row >= 0) choose(k.row);
    clickPrint1();
    EXPECT_EQ(c.Meldung->text(), k.notice) << k.row;
    // The logo comes back after a refusal too; only the hold tells a refusal from a print.
    EXPECT_FALSE(c.Piclogo->isHidden()) << k.row;
    EXPECT_EQ(holdStarted(), k.hold) << k.row;
    if (k.args.isEmpty()) {
      EXPECT_TRUE(ProcessRecorder::starts().isEmpty()) << k.row;
      // A refused case has no recorded start, so the checks below would index an empty list.
      continue;
    }
    ASSERT_EQ(ProcessRecorder::starts().size(), 1) << k.row;
    const platform::ProgramStart& s = ProcessRecorder::starts()[0];
    EXPECT_EQ(s.systemPath, "c:\\ProgramData\\Qor\\quendal\\Lurado.exe");
    // The argument is the row counted from 0. The refused template keeps its place: the one after
    // it is still "2", not "1".
    EXPECT_EQ(s.args, k.args);
    EXPECT_EQ(s.style, platform::WindowStyle::Minimized);
    EXPECT_TRUE(s.started);
  }
  EXPECT_TRUE(jobs().isEmpty());  // the console itself prints no template
}

TEST_F(PrintButtons, AMissingLuradoLeavesTheConsoleRunning) {
  templates({"1_Gast_erfassen.docx"});
  cMain& c = cMain::instance();
  // Setting the row in code also selects it, so this test needs no visible window, unlike the one
  // with clicks.
  c.ListLurado->setCurrentRow(0);
  c.Print1_Click();
  // A failed start is recorded as well, with started false. The test relies on there being no
  // Lurado.exe in the data folder.
  ASSERT_EQ(ProcessRecorder::starts().size(), 1);
  EXPECT_FALSE(ProcessRecorder::starts()[0].started);
  EXPECT_EQ(c.Meldung->text(),
            "Sorry, Formular kann nicht gedruckt werden. Lurado.exe konnte nicht gestartet "
            "werden.");
  // Unlike the refusals for a missing choice or a blank in the name, a failed start does begin a
  // hold.
  EXPECT_TRUE(holdStarted());
  EXPECT_TRUE(ProcessRecorder::exits().isEmpty());
}

#ifdef LURADO_SIM_EXE
TEST_F(PrintButtons, TheCompanionGetsTheIndexOfTheChosenTemplate) {
  templates({"1_Gast_erfassen.docx", "2_Spielersperre.docx", "3_Hausverbot.docx"});
  const QString installed = testsupport::nativePath(DataFolder::file("Lurado.exe"));
  // QFile::copy() neither creates the folder nor replaces an existing file.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).absolutePath()));
  ASSERT_TRUE(QFile::copy(testsupport::builtFile(QStringLiteral(LURADO_SIM_EXE)), installed));
  // The program can only be started if its owner may execute it.
  QFile::setPermissions(installed, QFile::permissions(installed) | QFile::ExeOwner);
  cMain& c = cMain::instance();
  c.ListLurado->setCurrentRow(2);
  c.Print1_Click();

  // The stand-in appends its line and ends: the line is whole once its end is there.
  const QString log = QFileInfo(installed).absoluteDir().filePath("lurado-sim.log");
  // While the log doesn't exist yet this returns an empty array, so the wait below simply goes on.
  const auto written = [&log] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return written().endsWith('\n'); }, 30000))
      << "the stand-in never ran";
  // Comparing the whole log also shows that the companion ran just once: a second start would have
  // appended another line.
  EXPECT_EQ(written(), "2\n");
}
#endif

TEST_F(PrintButtons, DataCaptureSheetNeedsADocument) {
  GastNeu& form = GastNeu::instance();
  form.Load();
  form.datarecord[1]->setText("Meier");
  // Entry 0 stands for no choice and is refused; entry 2, used below, is the one printed as
  // "Reisepass".
  form.Dokument->setCurrentIndex(0);
  form.Print1_Click();
  EXPECT_EQ(form.Meldung->text(), "Bitte Dokument auswählen.");
  EXPECT_TRUE(jobs().isEmpty());

  form.Dokument->setCurrentIndex(2);
  form.Print1_Click();
  form.Print1_Click();
  EXPECT_EQ(form.Meldung->text(), "Es wird ein Datenerfassungs - Formular ausgedruckt...");
  EXPECT_EQ(form.datarecord[1]->text(), "Meier");  // the fields stay as typed
  // Printed twice, the same lines twice.
  const QStringList printed = jobs();
  ASSERT_EQ(printed.size(), 2);
  QList<QStringList> texts;
  for (const QString& file : printed) {
    QStringList lines;
    for (const auto& page : pdfreader::readPages(file))
      for (const auto& l : page.lines) lines << l.text;
    texts << lines;
  }
  // This holds only because the clock stands still between the two prints and the first print
  // leaves the fields alone.
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_TRUE(texts[0].contains("Daten Spielgast - erfasst von - Reisepass")) << texts[0].join('|');
}

TEST_F(PrintButtons, TheAdmissionPrintsTheConfirmationWhenTheSettingsSaySo) {
  cMain& c = cMain::instance();
  c.Inputhelper->setText("I");
  c.datarecord[1]->setText("Meier");
  c.datarecord[2]->setText("Anna");
  admission::CheckResult admitted;
  admitted.outcome = admission::Outcome::Admission;
  // The order matters, since jobs add up in the folder: 0 after the first pass, 1 after the
  // second. The other way round, the first job would still be there when none is expected.
  for (const bool print : {false, true}) {
    Settings::instance().Covid->setChecked(print);
    c.AdmissionOutcome(admitted);
    EXPECT_EQ(jobs().size(), print ? 1 : 0) << print;
  }
  // value(0) gives an empty name when there is no job, so the size check below fails instead of
  // the access itself.
  const auto pages = pdfreader::readPages(jobs().value(0));
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages[0].lines[0].text,
            "QUENDAL - Corona - Einlassbestätigung - 05.03.2026 - 09:04:07");
  EXPECT_EQ(pages[0].lines[4].text, "Meier Anna");
}

}  // namespace
