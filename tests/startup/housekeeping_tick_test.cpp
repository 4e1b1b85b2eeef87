// The console's one-second housekeeping tick: recall requests, the document reader's
// hand-offs, the hold time of the remembered last check, the restart counter and the
// restart through Zelmor; the result timer Timer1.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "messages/messcenterf.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "registration/gastneu.h"
#include "startup/cmain.h"
#include "startup/housekeeping_rules.h"
#include "startup/settings_form.h"
#include "support/data_root.h"
#include "support/qt_print.h"

namespace {

using testsupport::nativePath;
using testsupport::putFile;

const QString Recall = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\ldatrec.ini");
const QString Mrz = QStringLiteral("c:\\ProgramData\\Qor\\MRZ.ini");
const QString Viz = QStringLiteral("c:\\ProgramData\\Qor\\VIZ.ini");
const QString VizImage = QStringLiteral("c:\\ProgramData\\Qor\\VIZImage.jpg");
const QString Zelmor = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\Zelmor.exe");
const QString LTemp = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\ltemp.ini");
// A passport's machine-readable zone as the reader program writes it.
const QByteArray Passport =
    "[MRZ]\r\nP<D<<MUSTERMANN<<MAX<<<<<<<<<<<<<<<<<<<<<<<<\r\n"
    "C01X00T478D<<8002014M2702286<<<<<<<<<<<<<<<4\r\n";

bool exists(const QString& systemPath) {
  return QFile::exists(nativePath(systemPath));
}

// A guest list line: key, family name, first names, birth name, alias, birth date, birth
// place and nine further fields.
QString guestLine(const QString& key, const QString& family, const QString& first,
                  const QString& birthDate) {
  QStringList fields{key,
                     family,
                     first,
                     QStringLiteral("xy"),
                     QStringLiteral("xy"),
                     birthDate,
                     QStringLiteral("Berlin")};
  while (fields.size() < 16) fields << QStringLiteral("xy");
  QString line;
  for (const QString& field : fields) line += field + QStringLiteral("---");
  return line;
}

class HousekeepingTick : public ::testing::Test {
 protected:
  void SetUp() override { console_ = &cMain::instance(); }
  void TearDown() override { forms::unloadAll(); }

  cMain& console() { return *console_; }
  QString counter() { return console().LabelRestart->text(); }
  QString field(int i) { return console().datarecord[i] ? console().datarecord[i]->text() : "?"; }
  bool gastNeuOpen() { return forms::exists<GastNeu>() && GastNeu::instance().isLoadDone(); }

  platform::ManualClock clock_;
  platform::ClockGuard guard_{&clock_};
  cMain* console_ = nullptr;
};

// --- Recall request ---

TEST_F(HousekeepingTick, RecallRequestIsSearchedAsFromGateOneAndTakenOnce) {
  console().spielerdata[0].append(
      guestLine("MM010219801234", "Mustermann", "Max", QStringLiteral("01.02.1980")));
  console().Inputhelper->setText(QStringLiteral("I"));
  putFile(Recall, "[DATA]\r\nID=MM010219801234\r\n");

  console().TimerRestart_Timer();

  EXPECT_FALSE(exists(Recall));
  EXPECT_EQ(console().Inputhelper->text(), QStringLiteral("G1"));
  EXPECT_EQ(field(1), QStringLiteral("Mustermann"));  // the found guest is on screen
  EXPECT_FALSE(gastNeuOpen());
}

TEST_F(HousekeepingTick, RecallWithoutIdClearsTheScreenAndSearchesNothing) {
  for (const QByteArray& content : {QByteArray("[DATA]\r\nID=\r\n"), QByteArray("[DATA]\r\n"),
                                    QByteArray("garbage without sections\x81\xff")}) {
    SCOPED_TRACE(content.toStdString());
    console().Inputhelper->setText(QStringLiteral("I"));
    console().datarecord[1]->setText(QStringLiteral("Alt"));
    putFile(Recall, content);

    console().TimerRestart_Timer();

    EXPECT_FALSE(exists(Recall));
    EXPECT_EQ(field(1), QString());
    EXPECT_EQ(console().Inputhelper->text(), QStringLiteral("I"));
    EXPECT_FALSE(gastNeuOpen());  // a search for nobody would open the new-guest form
  }
}

TEST_F(HousekeepingTick, RecallThatCannotBeDeletedIsNotSearchedEverySecond) {
  // A folder where the request file should be: it exists but cannot be deleted.
  ASSERT_TRUE(QDir().mkpath(nativePath(Recall) + QStringLiteral("/inhalt")));
  console().Inputhelper->setText(QStringLiteral("I"));
  console().datarecord[1]->setText(QStringLiteral("Gast am Tresen"));
  for (int tick = 0; tick < 2; ++tick) console().TimerRestart_Timer();
  EXPECT_EQ(field(1), QStringLiteral("Gast am Tresen"));
  EXPECT_EQ(console().Inputhelper->text(), QStringLiteral("I"));
  EXPECT_EQ(counter(), QStringLiteral("2"));  // the tick itself goes on
}

// --- MRZ and VIZ hand-offs ---
// The tick hands a document to the new-guest form: it opens the form, or hands an open
// form the file. What these tests see of the form is only that the files are gone once it
// has them (reading them into its fields is the new-guest form's own, tested with the
// registration); a file left lying would be taken up again every second. The reader
// program's hand-off brings no document photo: one lying beside VIZ.ini goes with it.

TEST_F(HousekeepingTick, MrzHandOffOpensTheNewGuestFormAndNoHandOffFileIsLeft) {
  putFile(Mrz, Passport);
  putFile(Viz, "MUSTERMANN<<MAX<<<<BERLIN<<01.02.1980");
  putFile(VizImage, "jpeg");
  console().Meldung->setText(QStringLiteral("unverändert"));

  console().TimerRestart_Timer();

  EXPECT_TRUE(gastNeuOpen());
  EXPECT_TRUE(GastNeu::instance().isVisible());
  EXPECT_FALSE(exists(Mrz));
  EXPECT_FALSE(exists(Viz));
  EXPECT_FALSE(exists(VizImage));
  // The VIZ step found no file: no search ran.
  EXPECT_EQ(console().Meldung->text(), QStringLiteral("unverändert"));
}

TEST_F(HousekeepingTick, HandOffsWaitWhileANewGuestFormIsOpen) {
  GastNeu::instance().Show();
  ASSERT_TRUE(gastNeuOpen());

  // A document that arrives while the form is open is not read into it, and the visual
  // zone is not searched, however many ticks pass.
  putFile(Mrz, Passport);
  putFile(Viz, "UNBEKANNT<<ANNA<<<<KOELN<<03.04.1990\r\n");
  putFile(VizImage, "jpeg");
  console().Meldung->setText(QStringLiteral("unverändert"));
  for (int i = 0; i < 8; ++i) console().TimerRestart_Timer();
  EXPECT_TRUE(exists(Mrz));
  EXPECT_TRUE(exists(Viz));
  EXPECT_EQ(GastNeu::instance().datarecord[1]->text(), QString());
  EXPECT_EQ(console().Meldung->text(), QStringLiteral("unverändert"));

  // They wait until the form unloads, whose unload deletes them.
  forms::Unload<GastNeu>();
  EXPECT_FALSE(exists(Mrz));
  EXPECT_FALSE(exists(Viz));
  EXPECT_FALSE(exists(VizImage));
}

TEST_F(HousekeepingTick, VizHandOffSearchesAndDeletesTheFilesWhenSomebodyWasFound) {
  console().spielerdata[0].append(
      guestLine("FA01021960", "ABCDE", "FGHIJ", QStringLiteral("01.02.1960")));
  putFile(Viz, platform::toAnsi(u"ABCDE<<FGHIJ<<GEBURT<<ORT<<01.02.1960\r\n"));
  putFile(VizImage, "jpeg");

  console().TimerRestart_Timer();

  EXPECT_EQ(field(1), QStringLiteral("ABCDE"));
  EXPECT_EQ(field(5), QStringLiteral("01.02.1960"));
  EXPECT_FALSE(exists(Viz));
  EXPECT_FALSE(exists(VizImage));
  EXPECT_FALSE(gastNeuOpen());
}

TEST_F(HousekeepingTick, VizHandOffForNobodyGoesToTheNewGuestForm) {
  putFile(Viz, "UNBEKANNT<<ANNA<MARIA<<<<KOELN<<03.04.1990");
  putFile(VizImage, "jpeg");

  console().TimerRestart_Timer();

  // The tick emptied the five fields it filled and opened the form; no file is left.
  for (int i : {1, 2, 3, 5, 6}) EXPECT_EQ(field(i), QString()) << i;
  EXPECT_TRUE(gastNeuOpen());
  EXPECT_FALSE(exists(Viz));
  EXPECT_FALSE(exists(VizImage));
}

TEST(VizRecord, PartsAndSearchText) {
  namespace hk = startup::housekeeping;
  EXPECT_EQ(hk::vizParts(QStringLiteral("ABCDE<<FGHIJ<<B<<P<<01.02.1960\r\n")),
            (QStringList{"ABCDE", "FGHIJ", "B", "P", "01.02.1960"}));
  EXPECT_EQ(hk::vizParts(QStringLiteral("NUR<<ZWEI")), (QStringList{"NUR", "ZWEI"}));
  EXPECT_EQ(hk::vizParts(QStringLiteral("A<B<<C")), (QStringList{"A<B", "C"}));

  struct Case {
    QString family, first, date, text;
  };
  const Case cases[] = {
      {"ABCDE", "FGHIJ", "01.02.1960", "FA 01.02.1960 FGH ABC"},
      {"Li", "Bo", "03.04.1990", "BL 03.04.1990 Bo Li"},
      {"", "", "", "   "},
      {"Öz", "Ümit Can", "", "ÜÖ  Ümi Öz"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hk::vizSearchText(c.family, c.first, c.date), c.text) << c.family;
}

// --- Counter, hold time, restart ---

TEST_F(HousekeepingTick, RestartHappensOnTheTickThatPassesTenThousandEightHundred) {
  console().lastfive->addItem(QStringLiteral("09:05 - Max  Mustermann - Maxi"));
  struct Case {
    QString before;
    QString after;
    bool restart;
  };
  const Case cases[] = {
      {"0", "1", false},
      {"10799", "10800", false},
      {"10800", "10801", true},
      {"20000", "20001", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.toStdString());
    platform::ProcessRecorder::clear();
    console().LabelRestart->setText(c.before);
    console().TimerRestart_Timer();
    EXPECT_EQ(counter(), c.after);
    EXPECT_EQ(platform::ProcessRecorder::exits().size(), c.restart ? 1 : 0);
  }
}

TEST_F(HousekeepingTick, RestartSavesTheLastAdmissionsStartsZelmorAndEnds) {
  const QString marker = nativePath(QStringLiteral("c:\\ProgramData\\Qor\\quendal\\zelmor.ran"));
  putFile(Zelmor, ("#!/bin/sh\necho ran > '" + marker + "'\n").toUtf8());
  QFile::setPermissions(nativePath(Zelmor), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  console().lastfive->addItem(QStringLiteral("09:05 - Max  Mustermann - Maxi"));
  console().LabelRestart->setText(QStringLiteral("10800"));

  console().TimerRestart_Timer();

  EXPECT_EQ(iniDateien::GetINISetting(LTemp, "L5", "0", "<none>"),
            QStringLiteral("09:05 - Max  Mustermann - Maxi"));
  EXPECT_EQ(iniDateien::GetINISetting(LTemp, "L5", "1", "<none>"), QStringLiteral("-"));
  const auto& starts = platform::ProcessRecorder::starts();
  ASSERT_EQ(starts.size(), 1);
  EXPECT_EQ(starts[0].systemPath, Zelmor);
  EXPECT_EQ(starts[0].style, platform::WindowStyle::Normal);
  EXPECT_TRUE(starts[0].started);
  ASSERT_EQ(platform::ProcessRecorder::exits().size(), 1);
  EXPECT_EQ(platform::ProcessRecorder::exits()[0].kind, platform::ExitKind::Restart);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 30000))
      << "the stub Zelmor did not run";
}

TEST_F(HousekeepingTick, RestartWithoutZelmorStillEnds) {
  console().LabelRestart->setText(QStringLiteral("10800"));
  console().TimerRestart_Timer();
  ASSERT_EQ(platform::ProcessRecorder::starts().size(), 1);
  EXPECT_FALSE(platform::ProcessRecorder::starts()[0].started);
  EXPECT_EQ(platform::ProcessRecorder::exits().size(), 1);
}

TEST_F(HousekeepingTick, RestartButtonAndForbiddenCloseRestartOnTheNextTick) {
  console().Restart->show();
  console().LabelRestart->setText(QStringLiteral("12"));
  console().Restart_Click();
  EXPECT_TRUE(console().Restart->isHidden());
  EXPECT_TRUE(platform::ProcessRecorder::exits().isEmpty());
  console().TimerRestart_Timer();
  EXPECT_EQ(platform::ProcessRecorder::exits().size(), 1);

  platform::ProcessRecorder::clear();
  Settings::instance().noclose->setChecked(true);
  console().LabelRestart->setText(QStringLiteral("5"));
  console().RX_Click();
  EXPECT_EQ(counter(), QStringLiteral("10800"));
  EXPECT_TRUE(platform::ProcessRecorder::exits().isEmpty());
  console().TimerRestart_Timer();
  ASSERT_EQ(platform::ProcessRecorder::exits().size(), 1);
  EXPECT_EQ(platform::ProcessRecorder::exits()[0].kind, platform::ExitKind::Restart);
}

TEST_F(HousekeepingTick, RememberedCheckIsForgottenAfterItsHoldTime) {
  struct Case {
    int de;
    QString lastp;
    QString counterBefore;  // the tick adds one
    bool forgotten;
  };
  const Case cases[] = {
      {0, "100", "114", false},  {0, "100", "115", true}, {1, "100", "130", true},
      {1, "100", "129", false},  {2, "0", "60", true},    {2, "0", "59", false},
      {3, "10", "130", true},    {4, "10", "189", false}, {4, "10", "190", true},
      {-1, "0", "99999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.de << " " << c.counterBefore.toStdString());
    Settings::instance().DE->clear();
    Settings::instance().DE->addItems(
        {"15Sek Sperre", "30Sek Sperre", "1 Min Sperre", "2 Min Sperre", "3 Min Sperre"});
    Settings::instance().DE->setCurrentIndex(c.de);
    console().last->setText(QStringLiteral("Mustermann 10:00"));
    console().lastp->setText(c.lastp);
    console().LabelRestart->setText(c.counterBefore);
    console().TimerRestart_Timer();
    EXPECT_EQ(console().last->text().isEmpty(), c.forgotten);
  }
}

TEST_F(HousekeepingTick, CreditsOnlyAboveSixThousand) {
  struct Case {
    QString before;
    int credit;
    QString after;
  };
  const Case cases[] = {
      {"6000", 120, "6000"}, {"6001", 120, "5881"}, {"7000", 1200, "5800"},
      {"6010", 20, "5990"},  {"0", 10, "0"},        {"10800", 100, "10700"},
  };
  for (const Case& c : cases) {
    console().LabelRestart->setText(c.before);
    console().CreditRestart(c.credit);
    EXPECT_EQ(counter(), c.after) << c.before.toStdString() << " - " << c.credit;
  }
}

// --- Timer1 ---

TEST_F(HousekeepingTick, Timer1ClearsTheShownGuestOnTheSixteenthTick) {
  console().datarecord[1]->setText(QStringLiteral("Mustermann"));
  console().SuppressFlag = 1;
  console().T1helper->setText(QStringLiteral("0"));
  console().Timer1->start();
  for (int tick = 1; tick <= 15; ++tick) console().Timer1_Timer();
  EXPECT_EQ(console().T1helper->text(), QStringLiteral("15"));
  EXPECT_EQ(field(1), QStringLiteral("Mustermann"));
  EXPECT_EQ(console().SuppressFlag, 1);

  console().Timer1_Timer();
  EXPECT_EQ(console().T1helper->text(), QStringLiteral("0"));
  EXPECT_EQ(field(1), QString());
  EXPECT_EQ(console().SuppressFlag, 0);
  EXPECT_FALSE(console().Timer1->isActive());

  // Switched off, the count stays at zero.
  console().T1helper->setText(QStringLiteral("7"));
  console().Timer1_Timer();
  EXPECT_EQ(console().T1helper->text(), QStringLiteral("0"));
}

}  // namespace
