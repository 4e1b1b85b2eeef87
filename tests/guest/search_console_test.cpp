// The console's search road: search command, word search, result list, loading the found
// guest and the found-guest hand-off file.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "guest/field_scramble.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "registration/gastneu.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/qt_print.h"

namespace {

const QString LoginId = QStringLiteral("ab3xyz");

QString listLine(const QString& key, const QString& family, const QString& first,
                 const QString& town) {
  return key + "---" + family + "---" + first + "---xy---xy---01.02.1980---Berlin---10115---" +
         town + "---Hauptstr.---030123---5---Personalausweis---xy---xy---0-01.01.2020---";
}

class ConsoleSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    start::instance().quendalID = LoginId;
    cMain& c = cMain::instance();
    c.spielerdata[0].append(listLine("MUJUxy01021980", "Müller", "Jürgen", "Kue1ln"));
    c.spielerdata[0].append(listLine("SCANxy01021980", "Schmidt", "Anna", "xy"));
    c.spielerdata[0].append(listLine("SCPExy01021980", "Schmidt", "Peter", "Hamburg"));
  }
  void TearDown() override { forms::unloadAll(); }
  void search(const QString& family, const QString& first = QString()) {
    cMain& c = cMain::instance();
    c.suchfeld->setText(family);
    c.suchfeld2->setText(first);
    c.suchen_Click();
  }
};

TEST_F(ConsoleSearch, BoxChecksGiveTheirMessages) {
  cMain& c = cMain::instance();
  for (const QString& text : {QString(), QStringLiteral("Bitte Suchtext eingeben.")}) {
    search(text, "Anna");
    EXPECT_EQ(c.Meldung->text(), "Bitte mind. ein Suchfeld ausfüllen.");
  }
  c.suchfeld->setText("");
  c.suchfeld2->setText("");
  // One character and the joining blank make two: the search runs.
  search("S");
  EXPECT_EQ(c.Meldung->text(),
            "Es wurden 3 gespeicherte Spieler gefunden. Geben Sie weitere Kriterien ein.");
}

TEST_F(ConsoleSearch, SeveralHitsListEntriesWithKeyAfterFortyBlanks) {
  cMain& c = cMain::instance();
  search("schmidt");
  EXPECT_EQ(c.Meldung->text(),
            "Es wurden 2 gespeicherte Spieler gefunden. Geben Sie weitere Kriterien ein.");
  ASSERT_EQ(c.Ergebnisse->count(), 2);
  EXPECT_EQ(c.Ergebnisse->item(0)->text(),
            "Schmidt Anna 01.02.1980 " + QString(40, u' ') + "SCANxy01021980");
  EXPECT_EQ(c.Ergebnisse->item(1)->text(),
            "Schmidt Peter 01.02.1980 Hamburg" + QString(40, u' ') + "SCPExy01021980");
  EXPECT_EQ(c.suchfeld->text(), "schmidt ");
  EXPECT_EQ(c.suchenergebnis.size(), 2);
}

TEST_F(ConsoleSearch, NoHitOpensTheNewGuestFormOnACleanScreen) {
  cMain& c = cMain::instance();
  search("schmidt");
  search("nobody");
  EXPECT_TRUE(c.suchenergebnis.isEmpty());
  EXPECT_TRUE(GastNeu::instance().isVisible());
  EXPECT_EQ(c.Ergebnisse->count(), 0);  // the screen reset of the new-guest road
  EXPECT_EQ(c.suchfeld->text(), "Bitte Suchtext eingeben.");
}

TEST_F(ConsoleSearch, SingleHitLoadsTheGuestAndWritesTheHandOffFileWhole) {
  cMain& c = cMain::instance();
  // National letters typed as letters find the token text; the key stays as stored.
  search("Müller", "jürgen");
  EXPECT_EQ(c.datarecord[1]->text(), "Müller");
  EXPECT_EQ(c.datarecord[2]->text(), "Jürgen");
  EXPECT_EQ(c.datarecord[3]->text(), "");  // "xy" emptied
  EXPECT_EQ(c.datarecord[0]->text(), "MUJUxy01021980");
  QRandomGenerator random;
  EXPECT_EQ(c.IDCode, guest::WireCodes(*guest::EncodeField(0, "MUJUxy01021980", LoginId, random)));
  EXPECT_EQ(c.Meldung->text(),
            "Datensatz gefunden. Bitte vergleichen Sie die Daten mit dem Personalausweis und "
            "starten dann die Prüfung ?");
  EXPECT_EQ(c.suchfeld->text(), "Bitte Suchtext eingeben.");
  const auto bytes = platform::readFileBytes(DataFolder::file("ldat.ini"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, QByteArray("[DATA]\r\nID=MUJUxy01021980\r\nVN=J\xfcrgen\r\nNN=M\xfcller\r\n"));
  // No automatic check at "I" without its box: the clear timer runs.
  EXPECT_TRUE(c.Timer1->isActive());

  // A second single hit replaces the file; nothing of the first guest remains.
  c.Inputhelper->setText("G3");
  c.Sa[3]->setChecked(true);
  search("anna");
  EXPECT_EQ(*platform::readFileBytes(DataFolder::file("ldat.ini")),
            QByteArray("[DATA]\r\nID=SCANxy01021980\r\nVN=Anna\r\nNN=Schmidt\r\n"));
  // The automatic check runs instead of the clear timer.
  EXPECT_FALSE(c.Timer1->isActive());
}

TEST_F(ConsoleSearch, FortyThousandGuestsInOneBranchAreAllSearchable) {
  cMain& c = cMain::instance();
  c.spielerdata[0].clear();
  for (int i = 0; i < 40000; ++i)
    c.spielerdata[0].append(
        listLine(QStringLiteral("KEY%1Z").arg(i, 5, 10, QLatin1Char('0')), "Name", "Vor", "Ort"));
  for (const int i : {0, 32766, 32767, 32768, 39999}) {
    search(QStringLiteral("key%1z").arg(i, 5, 10, QLatin1Char('0')));
    EXPECT_EQ(c.datarecord[0]->text(), QStringLiteral("KEY%1Z").arg(i, 5, 10, QLatin1Char('0')));
  }
}

}  // namespace
