// The admission check on the console: what it reads from the controls and writes back,
// the face-recognition message, and one check at a time while the register is asked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include "admission/oasis_login.h"
#include "admission/oasis_state.h"
#include "admission/oasistemp.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/data_root.h"
#include "support/qt_print.h"

using iniDateien::GetINISetting;
using iniDateien::SaveINISetting;

namespace {

const QString FaceFile = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\face\\mess.ini");

class ConsoleCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installClock(&clock_);
    cMain& c = cMain::instance();
    Settings::instance().abj->setCurrentIndex(0);
    c.flic = QStringLiteral("10002");
    c.Inputhelper->setText(QStringLiteral("I"));
    c.last->setText(QStringLiteral("-"));
    showGuest("Meier", "Anna", "01.02.1980");
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    admission::OASISState = -1;
  }

  static void showGuest(const QString& family, const QString& first, const QString& birth) {
    cMain& c = cMain::instance();
    c.datarecord[1]->setText(family);
    c.datarecord[2]->setText(first);
    c.datarecord[5]->setText(birth);
    c.datarecord[6]->setText(QStringLiteral("Bonn"));
    c.datarecord[15]->setText(QStringLiteral("01.01.2020 10:00:00;10002;0"));
  }
  static QString face() { return GetINISetting(FaceFile, "MESS", "ID", "<none>"); }
  // The register answers through the file, and the wait form sees it at its next look.
  static void answer(OASIStemp& wait, const QString& state) {
    SaveINISetting(admission::oasisToDoFile(), "STATUS", "RES", "Antwort " + state);
    SaveINISetting(admission::oasisToDoFile(), "SYS", "State", state);
    wait.TimerLook_Timer();
  }

  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 5, 30))};
};

TEST_F(ConsoleCheck, OneCheckAtATimeAndTheHandOffsWaitForIt) {
  cMain& c = cMain::instance();
  c.OASISaktiv->setChecked(true);
  int checks = 0;
  c.OperationEntered = [&](const char* operation) {
    if (QLatin1String(operation) == QLatin1String("CheckIt_Click")) ++checks;
  };
  platform::MsgBoxScript::queueModal([&](QWidget* form) {
    // While the first check waits: a second check, and a recall of another guest.
    c.CheckIt_Click();
    platform::writeFileAtomic(DataFolder::file("ldatrec.ini"), "[DATA]\r\nID=SCHMIDT\r\n");
    c.TimerRestart_Timer();
    EXPECT_EQ(c.datarecord[1]->text(), "Meier");
    answer(static_cast<OASIStemp&>(*form), "0");
  });

  c.CheckIt_Click();

  EXPECT_EQ(checks, 2);
  EXPECT_EQ(platform::MsgBoxScript::shownModals(), QStringList({"OASIStemp"}));
  EXPECT_EQ(admission::OASISState, 0);
  EXPECT_EQ(c.datarecord[1]->text(), "Meier");
  EXPECT_EQ(c.last->text(), "09:05 - MeierAnna01.02.1980");
  // The recall is taken up at the first tick after the check.
  EXPECT_TRUE(platform::pathExists(DataFolder::file("ldatrec.ini")));
  c.OperationEntered = nullptr;
  c.TimerRestart_Timer();
  EXPECT_FALSE(platform::pathExists(DataFolder::file("ldatrec.ini")));
}

TEST_F(ConsoleCheck, TheCheckButtonRunsTheCheck) {
  cMain& c = cMain::instance();
  c.show();
  c.CheckIt->show();
  c.Meldung->setText(QStringLiteral("Datensatz gefunden."));
  QTest::mouseClick(c.CheckIt, Qt::LeftButton);
  EXPECT_EQ(c.Meldung->text(), "");
  EXPECT_EQ(c.last->text(), "09:05 - MeierAnna01.02.1980");
}

// A fresh station has no last admissions and shows no list; the first admission fills it
// and shows it at once, not only after the next start.
TEST_F(ConsoleCheck, TheFirstAdmissionShowsTheLastAdmissions) {
  cMain& c = cMain::instance();
  Settings::instance().lfive->setChecked(true);
  c.show();
  ASSERT_EQ(c.lastfive->count(), 0);
  ASSERT_FALSE(c.lastfive->isVisible());
  c.CheckIt->show();
  QTest::mouseClick(c.CheckIt, Qt::LeftButton);
  ASSERT_EQ(c.lastfive->count(), 1);
  EXPECT_EQ(c.lastfive->item(0)->text(), "09:05 - Anna  Meier - ");
  EXPECT_TRUE(c.lastfive->isVisible());
}

TEST_F(ConsoleCheck, VerdictsOnTheConsoleAndTheFaceMessage) {
  cMain& c = cMain::instance();
  Settings& s = Settings::instance();

  // A minor: refused with the age text, face message 8, red background.
  c.SetFaceMessage(7);
  EXPECT_EQ(face(), "<none>");
  showGuest("Klein", "Tim", "16.01.2008");
  c.CheckIt_Click();
  EXPECT_EQ(c.Meldung->text(), "Der Gast ist noch keine 18 Jahre alt !");
  EXPECT_EQ(face(), "8");
  EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0xFF, 0x00, 0x00));
  EXPECT_TRUE(c.CheckIt->isHidden());
  EXPECT_FALSE(c.suchen->isHidden());
  EXPECT_TRUE(c.Timer1->isActive());

  // Admitted without the register: the marker is set, the hygiene flags of the point are
  // consumed, the attendance line is written, the restart count is credited.
  s.CovidLogFile->setChecked(true);
  s.HS[0]->setChecked(true);
  s.H1[0]->setText("1");
  s.TimerH[0]->start(30000);
  c.LabelRestart->setText("7000");
  showGuest("Meier", "Anna", "01.02.1980");
  c.CheckIt_Click();
  EXPECT_EQ(c.Meldung->text(), "");
  EXPECT_EQ(admission::OASISState, 0);
  EXPECT_EQ(c.last->text(), "09:05 - MeierAnna01.02.1980");
  EXPECT_EQ(s.H1[0]->text(), "0");
  EXPECT_FALSE(s.TimerH[0]->isActive());
  EXPECT_EQ(c.LabelRestart->text(), "6880");
  EXPECT_EQ(c.lastp->text(), "6880");
  EXPECT_EQ(platform::readFileBytes("c:\\ProgramData\\Qor\\quendal\\COVIDlog\\2026_1.log"),
            QByteArray("15.01.2026;09:05:30;Meier;Anna;01.02.1980;;;;;;++EINLASS++\r\n"));

  // The same guest again: repeated entry with the first check's time, face message 12.
  s.HS[0]->setChecked(false);
  c.CheckIt_Click();
  EXPECT_EQ(c.Meldung->text(), "Doppelter Einlass ! Letzte Prüfung war um 09:05 Uhr.");
  EXPECT_EQ(face(), "12");

  // The hygiene refusal leaves the flags, writes no attendance line and no face message.
  s.HS[0]->setChecked(true);
  c.last->clear();
  c.SetFaceMessage(9);
  c.CheckIt_Click();
  EXPECT_EQ(c.Meldung->text(), "Bitte zuerst Hygienemaßnamen durchführen.");
  EXPECT_EQ(face(), "9");
  EXPECT_EQ(platform::readFileBytes("c:\\ProgramData\\Qor\\quendal\\COVIDlog\\2026_1.log")
                ->count("++EINLASS++"),
            2);

  // A house ban of this branch: the text for the outcome, face message 8.
  s.HS[0]->setChecked(false);
  c.datarecord[15]->setText("01.01.2020 10:00:00;10002;1;31.12.2026");
  c.CheckIt_Click();
  EXPECT_EQ(c.TextNO->text(), "Der Gast hat Hausverbot ! Einlass nicht gestatten !");
  EXPECT_EQ(admission::OASISState, 1);
  EXPECT_EQ(face(), "8");
}

// The restart credit of a check: only a count above 6000 is lowered, by 120; the repeat
// hold's time base takes the count as the credit left it.
TEST_F(ConsoleCheck, RestartCreditOnlyAbove6000) {
  cMain& c = cMain::instance();
  const std::pair<const char*, const char*> counts[] = {
      {"5999", "5999"}, {"6000", "6000"}, {"6001", "5881"}, {"7000", "6880"}};
  for (const auto& [before, after] : counts) {
    SCOPED_TRACE(before);
    c.last->setText("-");
    c.LabelRestart->setText(before);
    c.CheckIt_Click();
    EXPECT_EQ(c.LabelRestart->text(), after);
    EXPECT_EQ(c.lastp->text(), after);
  }
}

// A register error ends the check red with the status line of its code, and no log line.
TEST_F(ConsoleCheck, RegisterErrorsShowTheirTextAndLogNothing) {
  cMain& c = cMain::instance();
  c.OASISaktiv->setChecked(true);
  const std::pair<const char*, const char*> errors[] = {
      {"3", "Ungültiges Zeichen - HESSEN Abfrage nicht möglich !"},
      {"4", "OASIS - Abfrage ergab mehrere Treffer. Bitte manuell mit Ausweis prüfen !"},
      {"5", "OASIS Abfrage nicht möglich!"},
      {"6", "OASIS - Abfrage - Geburtstaum nicht gültig > 120 Jahre"},
      {"7", "OASIS meldet - Wartungsarbeiten!"},
      {"8", "OASIS meldet - ungültige Eingabe"},
  };
  for (const auto& [code, text] : errors) {
    SCOPED_TRACE(code);
    c.last->setText("-");
    showGuest("Meier", "Anna", "01.02.1980");
    platform::MsgBoxScript::queueModal([code = QString::fromLatin1(code)](QWidget* form) {
      answer(static_cast<OASIStemp&>(*form), code);
    });
    c.CheckIt_Click();
    EXPECT_EQ(c.Meldung->text(), QString::fromUtf8(text));
    EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(face(), "11");
  }
  EXPECT_FALSE(platform::pathExists(QString(DataFolder::Log) + "2026_1_10002.ini"));
}

// The register's file cannot be written (the companion holds it, the disk is full): the
// query never reaches the companion, and the previous guest's "0" still in the file is no
// answer. The guest is not admitted: the register could not be asked.
TEST_F(ConsoleCheck, ARegisterQueryThatCannotBeWrittenDoesNotAdmit) {
  cMain& c = cMain::instance();
  c.OASISaktiv->setChecked(true);
  platform::MsgBoxScript::queueModal(
      [](QWidget* form) { answer(static_cast<OASIStemp&>(*form), "0"); });
  c.CheckIt_Click();
  ASSERT_EQ(admission::OASISState, 0);
  ASSERT_EQ(GetINISetting(admission::oasisToDoFile(), "SYS", "State"), "0");

  const QString file = platform::mapPath(admission::oasisToDoFile());
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
  c.last->setText("-");
  showGuest("Schmidt", "Eva", "02.02.1990");
  c.datarecord[0]->setText("SCHMIDTKEY");
  // Were a wait shown, its look would find the "0".
  platform::MsgBoxScript::queueModal(
      [](QWidget* form) { static_cast<OASIStemp&>(*form).TimerLook_Timer(); });
  c.CheckIt_Click();
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  EXPECT_EQ(admission::OASISState, 5);
  EXPECT_EQ(platform::MsgBoxScript::shownModals().size(), 1);  // nothing was waited for
  EXPECT_EQ(c.Meldung->text(), "OASIS Abfrage nicht möglich!");
  EXPECT_EQ(c.backg->palette().color(QPalette::Window), QColor(0xFF, 0x00, 0x00));
  EXPECT_TRUE(c.TextOK->isHidden());
  const auto log = platform::readTextFile(QString(DataFolder::Log) + "2026_1_10002.ini");
  EXPECT_FALSE(log && log->contains("SCHMIDTKEY")) << (log ? log->toStdString() : "");
}

// A door still open ends the check without a word: the status line is emptied as the
// check began, not left with what stood there before.
TEST_F(ConsoleCheck, AnOpenDoorEndsTheCheckWithAnEmptyStatusLine) {
  cMain& c = cMain::instance();
  c.PicAuf[3]->show();
  c.Meldung->setText("Datensatz gefunden.");
  c.CheckIt_Click();
  EXPECT_EQ(c.Meldung->text(), "");
  EXPECT_EQ(c.last->text(), "-");
}

// A fresh console: nothing checked yet ("-"), and the counter point's relay box names the
// relay it switches, the one of gate 1.
TEST_F(ConsoleCheck, AFreshConsole) {
  forms::unloadAll();
  cMain& c = cMain::instance();
  EXPECT_EQ(c.last->text(), "-");
  EXPECT_EQ(c.R1a[0]->text(), "Relais Gate/Tür 1 aktiv");
  EXPECT_EQ(c.R1a[1]->text(), "Relais Gate/Tür 1 aktiv");
  EXPECT_EQ(c.R1a[5]->text(), "Relais Gate/Tür 5 aktiv");
}

// A fingerprint identification asked for during the register wait loads a guest: it starts
// once the check has ended, on the checked guest's verdict, not during it.
TEST_F(ConsoleCheck, AnIdentificationAskedForDuringTheWaitStartsAfterTheCheck) {
  cMain& c = cMain::instance();
  c.OASISaktiv->setChecked(true);
  c.FPaktiv->setChecked(true);
  c.show();
  c.FPIdent->setEnabled(true);
  c.FPIdent->show();
  platform::MsgBoxScript::queueModal([&](QWidget* form) {
    QTest::mouseClick(c.FPIdent, Qt::LeftButton);
    EXPECT_EQ(c.Inputhelper->text(), "G3");  // not started: the check's guest stays
    EXPECT_EQ(c.datarecord[1]->text(), "Meier");
    answer(static_cast<OASIStemp&>(*form), "0");
  });
  c.Inputhelper->setText("G3");
  c.CheckIt_Click();
  EXPECT_EQ(c.datarecord[1]->text(), "Meier");
  EXPECT_EQ(c.Inputhelper->text(), "G3");  // the identification has not run yet
  QCoreApplication::processEvents();
  EXPECT_EQ(c.Inputhelper->text(), "I");  // it has now (at the counter)
}

}  // namespace
