// The console's search road: search command, word search, result list and its picks,
// loading the found guest, the found-guest hand-off file and the forms the search shows or
// hides.
#include <gtest/gtest.h>

#include <malloc.h>

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "guest/field_scramble.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "registration/gastcontrol.h"
#include "registration/gastneu.h"
#include "registration/uniz.h"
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

// What the list shows in a row: the text its view paints.
QString shownText(const QAbstractItemView* list, int row) {
  return list->model()->index(row, 0).data(Qt::DisplayRole).toString();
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
  EXPECT_EQ(shownText(c.Ergebnisse, 0),
            "Schmidt Anna 01.02.1980 " + QString(40, u' ') + "SCANxy01021980");
  EXPECT_EQ(shownText(c.Ergebnisse, 1),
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
  // The automatic check runs: its verdict replaces the request to compare the document.
  EXPECT_FALSE(c.Meldung->text().startsWith("Datensatz gefunden")) << c.Meldung->text();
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

// Heap in use: the blocks of the main thread's heap and those mapped on their own.
std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

TEST_F(ConsoleSearch, AHundredThousandHitsAreListedInOrderAndReachedByKeyboard) {
  cMain& c = cMain::instance();
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  const int guests = 100000;
  c.spielerdata[0].clear();
  QStringList lines;
  for (int i = 0; i < guests; ++i)
    lines << listLine(QStringLiteral("G%1Z").arg(i, 6, 10, QLatin1Char('0')),
                      QStringLiteral("Gast%1").arg(i), "Anna", i % 2 ? "Ort" : "xy");
  // A line whose display text is too short for an entry: not listed.
  lines[10] = "SHORTKEY---A---B---xy---xy---1---x---x---xy---x---x---x---x---xy---xy---0---";
  c.spielerdata[0].append(lines);
  auto entry = [&](int line) {
    return QStringLiteral("Gast%1 Anna 01.02.1980 %2").arg(line).arg(line % 2 ? "Ort" : "") +
           QString(40, u' ') + QStringLiteral("G%1Z").arg(line, 6, 10, QLatin1Char('0'));
  };

  const std::size_t before = heapInUse();
  search("a");
  QApplication::processEvents();  // laid out and painted
  ASSERT_EQ(c.suchenergebnis.size(), guests);
  ASSERT_EQ(c.Ergebnisse->count(), guests - 1);
  ASSERT_TRUE(c.Ergebnisse->isVisible());
#if !defined(__SANITIZE_ADDRESS__)
  // What is listed is made when it is shown: a text or an item kept per hit would take well
  // over a hundred bytes a hit.
  const std::size_t held = heapInUse() - std::min(before, heapInUse());
  EXPECT_LT(held / guests, 48u) << held << " bytes held for " << guests << " hits";
#endif
  for (const int row : {0, 9, 10, 50000, guests - 2})
    EXPECT_EQ(shownText(c.Ergebnisse, row), entry(row < 10 ? row : row + 1)) << row;

  // The keyboard: down from the first entry, to the last, Enter picks it.
  c.Ergebnisse->setFocus();
  QTest::keyClick(c.Ergebnisse, Qt::Key_Home);
  QTest::keyClick(c.Ergebnisse, Qt::Key_Down);
  EXPECT_EQ(c.Ergebnisse->currentIndex().row(), 1);
  EXPECT_EQ(c.Ergebnisse->currentIndex().data().toString(), entry(1));
  QTest::keyClick(c.Ergebnisse, Qt::Key_End);
  EXPECT_EQ(c.Ergebnisse->currentIndex().row(), guests - 2);
  QTest::keyClick(c.Ergebnisse, Qt::Key_Return);
  EXPECT_EQ(c.datarecord[0]->text(),
            QStringLiteral("G%1Z").arg(guests - 1, 6, 10, QLatin1Char('0')));
  EXPECT_EQ(c.suchenergebnis.size(), 1);
  EXPECT_FALSE(c.Ergebnisse->isVisible());
}

TEST_F(ConsoleSearch, ASearchPutsTheSpecialCharacterPadAway) {
  cMain& c = cMain::instance();
  // No pad yet: the search creates none.
  search("schmidt");
  EXPECT_FALSE(forms::exists<uniZ>());

  for (const char* text : {"schmidt", "x", "nobody"}) {  // several hits, too short, none
    SCOPED_TRACE(text);
    c.cUni2_Click();
    ASSERT_TRUE(uniZ::instance().isVisible());
    search(text);
    EXPECT_FALSE(uniZ::instance().isVisible());
  }
}

// The result list: one pick by the user runs the selection handler once. The handler's
// search lowers the restart count by 120 (above 6000), which counts its runs.
class ResultPicks : public ConsoleSearch {
 protected:
  void SetUp() override {
    ConsoleSearch::SetUp();
    cMain& c = cMain::instance();
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    search("schmidt");
    ASSERT_EQ(c.Ergebnisse->count(), 2);
    ASSERT_TRUE(c.Ergebnisse->isVisible());
    c.LabelRestart->setText("9000");
  }
  static int runs() { return (9000 - cMain::instance().LabelRestart->text().toInt()) / 120; }
  static QPoint centreOf(int row) {
    const guest::ResultList* list = cMain::instance().Ergebnisse;
    return list->visualRect(list->model()->index(row, 0)).center();
  }
};

TEST_F(ResultPicks, EachUserPickRunsTheHandlerOnce) {
  struct Case {
    const char* name;
    std::function<void(guest::ResultList*)> pick;
  };
  const Case cases[] = {
      {"click",
       [](guest::ResultList* list) {
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(1));
       }},
      {"double click",  // as the window system delivers it: a click, then press, double click,
                        // release
       [](guest::ResultList* list) {
         const QPoint at = centreOf(1);
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
         QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
       }},
      {"Enter",
       [](guest::ResultList* list) {
         list->setFocus();
         list->setCurrentRow(1);
         QTest::keyClick(list, Qt::Key_Return);
       }},
      {"keypad Enter",
       [](guest::ResultList* list) {
         list->setFocus();
         list->setCurrentRow(1);
         QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cMain& c = cMain::instance();
    c.datarecord[0]->clear();
    search("schmidt");
    ASSERT_EQ(c.Ergebnisse->count(), 2);
    c.LabelRestart->setText("9000");
    k.pick(c.Ergebnisse);
    EXPECT_EQ(runs(), 1);
    // The picked entry's key found the guest.
    EXPECT_EQ(c.datarecord[0]->text(), "SCPExy01021980");
    EXPECT_FALSE(c.Ergebnisse->isVisible());
  }
}

TEST_F(ResultPicks, FillingClearingOrSelectingByCodePicksNothing) {
  cMain& c = cMain::instance();
  const QString message = c.Meldung->text();
  c.Ergebnisse->setCurrentRow(1);
  c.Ergebnisse->clearSelection();
  c.Ergebnisse->clear();
  c.Ergebnisse->setLines(c.spielerdata[0].hitLinesAt({1, 2}));
  c.Ergebnisse->setCurrentRow(0);
  // A search that lists again fills the list: only its own search lowers the count.
  search("schmidt");
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(c.Ergebnisse->count(), 2);
  EXPECT_EQ(c.Meldung->text(), message);
  EXPECT_TRUE(c.datarecord[0]->text().isEmpty());
}

TEST_F(ResultPicks, EnterOnTheListReachesNoOtherControl) {
  cMain& c = cMain::instance();
  QSignalSpy searchButton(c.suchen, &QPushButton::clicked);
  c.Ergebnisse->setFocus();
  c.Ergebnisse->setCurrentRow(0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(c.Ergebnisse, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(searchButton.count(), 0);
  EXPECT_EQ(c.datarecord[0]->text(), "SCANxy01021980");
}

TEST_F(ConsoleSearch, TheDocumentCheckFormIsOwnedByTheConsole) {
  cMain& c = cMain::instance();
  Settings::instance().DC->setChecked(true);
  // No document type: the check is due.
  c.spielerdata[0].append(
      "DOCKxy01021980---Dock---Erik---xy---xy---01.02.1980---Berlin---10115---Bonn---Weg---"
      "030---5------xy---xy---0-01.01.2020---");
  search("DOCKxy01021980");
  ASSERT_TRUE(forms::exists<GastControl>());
  GastControl& form = GastControl::instance();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.parentWidget(), &c);
  EXPECT_TRUE(form.isWindow());  // still a window of its own, modeless
  EXPECT_FALSE(form.isModal());
  EXPECT_EQ(form.Meldung->text(), "Dokumentkontrolle erforderlich !");

  // Unloading the console takes the form with it.
  forms::Unload<cMain>();
  EXPECT_FALSE(forms::exists<GastControl>());
}

}  // namespace
