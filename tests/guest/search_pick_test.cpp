// Picking an entry of the result list loads the guest of exactly the line the entry was
// made from: also when its text, searched again, would find that line no more (a letter
// stored with a token the search encoder never writes) or would find it twice (the same
// guest in two branch files).
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTest>

#include "guest/field_scramble.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "registration/gastneu.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "support/qt_print.h"

namespace {

const QString LoginId = QStringLiteral("ab3xyz");

using Fields = std::array<QString, 16>;

Fields guestFields(const QString& key, const QString& family, const QString& first,
                   const QString& phone, const QString& status) {
  return {key,     family,   first,       "xy",  "xy", "01.02.1980",      "Berlin",
          "10115", "Berlin", "Hauptstr.", phone, "5",  "Personalausweis", "xy",
          "xy",    status};
}

// The wire line of a guest (fields in token text), as the record's save builds it.
QString wireLine(const Fields& fields) {
  QRandomGenerator random(11);
  QStringList parts;
  for (int i = 0; i < 16; ++i)
    parts << guest::WireCodes(guest::EncodeField(i, fields[i], LoginId, random).value());
  return parts.join(QStringLiteral("---"));
}

class ResultPick : public ::testing::Test {
 protected:
  void SetUp() override { start::instance().quendalID = LoginId; }
  void TearDown() override { forms::unloadAll(); }

  // The branch guest files loaded one after the other, as the station load does.
  static void loadBranchFiles(const std::vector<std::vector<Fields>>& branches) {
    cMain& c = cMain::instance();
    const QString clientData = DataFolder::file(QStringLiteral("clientdata.ini"));
    for (const auto& guests : branches) {
      QByteArray file;
      for (const Fields& g : guests) file += wireLine(g).toLatin1() + "\r\n";
      ASSERT_TRUE(platform::writeFileAtomic(clientData, file));
      c.Read_Files();
      c.FillGuestLists(0);
    }
  }

  // Searches for a first name, then clicks the entry of the listed hits that starts with
  // `entryStart` and (when given) is the `nth` such entry.
  static void pick(const QString& firstName, const QString& entryStart, int nth = 0) {
    cMain& c = cMain::instance();
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    c.suchfeld->setText(firstName);
    c.suchfeld2->clear();
    c.suchen_Click();
    ASSERT_TRUE(c.Ergebnisse->isVisible());
    guest::ResultList* list = c.Ergebnisse;
    int row = -1;
    for (int r = 0, seen = 0; r < list->count() && row < 0; ++r)
      if (list->model()->index(r, 0).data().toString().startsWith(entryStart) && seen++ == nth)
        row = r;
    ASSERT_GE(row, 0) << entryStart.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
  }
};

TEST_F(ResultPick, AnEntryWithASecondTokenOfALetterLoadsItsGuest) {
  // "eex9" is read as ė but never written: the search encoder writes ė as "ee3".
  loadBranchFiles({{guestFields("BEPExy01021980", "Beex9nas", "Peter", "030333", "0-01.01.2020"),
                    guestFields("SCPExy01021980", "Schmidt", "Peter", "030111", "0-01.01.2020")}});
  pick("peter", QStringLiteral("Bėnas Peter 01.02.1980 Berlin"));

  cMain& c = cMain::instance();
  EXPECT_EQ(c.datarecord[0]->text(), "BEPExy01021980");
  EXPECT_EQ(c.datarecord[1]->text(), "Bėnas");
  EXPECT_EQ(c.datarecord[10]->text(), "030333");
  EXPECT_FALSE(c.Ergebnisse->isVisible());
  EXPECT_FALSE(forms::exists<GastNeu>() && GastNeu::instance().isVisible());
}

TEST_F(ResultPick, OneKeyInTwoBranchFilesLoadsThePickedLine) {
  // The same guest stands in two branch files, with other data and status in each: the two
  // entries read the same but for nothing, and each pick loads its own line.
  const Fields first = guestFields("SCPExy01021980", "Schmidt", "Peter", "030111", "0-01.01.2020");
  const Fields second = guestFields("SCPExy01021980", "Schmidt", "Peter", "030222", "3-02.03.2021");
  const Fields other = guestFields("MUPExy01021980", "Mueller", "Peter", "030999", "0-01.01.2020");
  for (const int nth : {1, 0}) {
    SCOPED_TRACE(nth);
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    loadBranchFiles({{first, other}, {second}});
    ASSERT_EQ(cMain::instance().spielerdata[0].size(), 3);
    pick("peter", "Schmidt Peter 01.02.1980 Berlin", nth);

    cMain& c = cMain::instance();
    const Fields& picked = nth == 0 ? first : second;
    EXPECT_EQ(c.datarecord[0]->text(), "SCPExy01021980");
    EXPECT_EQ(c.datarecord[10]->text(), picked[10]);
    EXPECT_EQ(c.datarecord[15]->text(), picked[15]);
    EXPECT_EQ(c.suchenergebnis.size(), 1);
    EXPECT_FALSE(c.Ergebnisse->isVisible());
  }
}

TEST_F(ResultPick, AnEntryWhoseLineIsGoneSearchesItsText) {
  // The line changed after the list was shown (stored anew): the pick searches the entry's
  // text and finds the guest's line as it stands now.
  loadBranchFiles({{guestFields("SCPExy01021980", "Schmidt", "Peter", "030111", "0-01.01.2020"),
                    guestFields("SCANxy01021980", "Schmidt", "Anna", "030444", "0-01.01.2020")}});
  cMain& c = cMain::instance();
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  c.suchfeld->setText("schmidt");
  c.suchen_Click();
  ASSERT_EQ(c.Ergebnisse->count(), 2);
  const QString line = c.spielerdata[0].at(0);
  c.spielerdata[0].removeAt(0);
  c.spielerdata[0].append(QString(line).replace("030111", "030555"));
  guest::ResultList* list = c.Ergebnisse;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(0, 0)).center());
  EXPECT_EQ(c.datarecord[0]->text(), "SCPExy01021980");
  EXPECT_EQ(c.datarecord[10]->text(), "030555");
}

}  // namespace
