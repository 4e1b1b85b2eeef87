// The registration forms driven as the hall's staff drive them, on the shown console with
// the loopback central server: the close picture of each form clicked with the mouse, the
// document-check form saved on each road the search opens it on, a document laid on the
// reader program while a new guest is being typed, and a later search while the new-guest
// form is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "guest/record_codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "registration/document_handoff.h"
#include "registration/gastcontrol.h"
#include "registration/gastneu.h"
#include "registration/listed_guest.h"
#include "registration/mrz_samples.h"
#include "registration/registration_fixture.h"
#include "support/data_root.h"

namespace {

namespace ho = registration::handoff;
using testsupport::putFile;

class StaffRoads : public testsupport::RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    cMain& c = console();
    // The search boxes as the console's load leaves them.
    c.suchfeld->setEnabled(true);
    c.suchen->setEnabled(true);
    for (QWidget* box : {static_cast<QWidget*>(c.suchfeld), static_cast<QWidget*>(c.suchfeld2),
                         static_cast<QWidget*>(c.suchfeldbesch)})
      box->show();
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  }

  // A left click on the control as shown, then the events that follow it.
  static void click(QWidget* control) {
    ASSERT_TRUE(control && control->isVisible())
        << (control ? control->objectName().toStdString() : "none");
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    QCoreApplication::processEvents();
  }
  // Text typed into a field as a person types it: a click into it, the old text selected,
  // then key by key (letters beyond ASCII as the keyboard sends them).
  static void type(QLineEdit* field, const QString& text) {
    ASSERT_TRUE(field->isEnabled()) << field->objectName().toStdString();
    click(field);
    field->selectAll();
    keys(field, text);
  }
  static void keys(QWidget* control, const QString& text) {
    for (const QChar ch : text) {
      if (ch.unicode() < 0x80) {
        QTest::keyClick(control, char(ch.unicode()));
      } else {
        QTest::sendKeyEvent(QTest::Press, control, Qt::Key_unknown, QString(ch), {});
        QTest::sendKeyEvent(QTest::Release, control, Qt::Key_unknown, QString(ch), {});
      }
    }
  }
  // The console's new-guest button, the form shown and exposed.
  GastNeu& openNewGuestForm() {
    console().GastNew->show();
    click(console().GastNew);
    GastNeu& form = GastNeu::instance();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    return form;
  }
  void searchOnConsole(const QString& text) {
    cMain& c = console();
    click(c.suchfeld);
    c.suchfeld->clear();
    keys(c.suchfeld, text);
    QTest::keyClick(c.suchfeld, Qt::Key_Return);
  }
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) console().TimerRestart_Timer();
  }
  static bool newGuestFormOpen() { return forms::exists<GastNeu>(); }
  // A form that a click of its own unloaded is destroyed once the click's event is through.
  static bool destroyed(const QPointer<QWidget>& form) {
    return QTest::qWaitFor([&form] { return form.isNull(); }, 20000);
  }
  static QString newGuestField(int i) { return GastNeu::instance().datarecord[i]->text(); }
};

// --- Closing a form with its close picture -------------------------------------------------

TEST_F(StaffRoads, TheNewGuestFormsCloseClickedWithTheMouse) {
  GastNeu& form = openNewGuestForm();
  type(form.datarecord[1], "Müller");
  putFile(ho::VizImage, "photo of a document");
  const QPointer<QWidget> closing(&form);

  click(form.setend);

  // The form is gone at once with its hand-off files, the client goes on, and a new form
  // comes up empty.
  EXPECT_FALSE(newGuestFormOpen());
  EXPECT_FALSE(platform::pathExists(ho::VizImage));
  ASSERT_TRUE(destroyed(closing));
  GastNeu& again = openNewGuestForm();
  EXPECT_EQ(again.datarecord[1]->text(), "");
  click(again.setend);
  EXPECT_FALSE(newGuestFormOpen());
}

TEST_F(StaffRoads, TheDocumentCheckFormsCloseClickedWithTheMouse) {
  Settings::instance().DC->setChecked(true);
  testsupport::listGuest("Schröder", "Hans", "01.02.1970");
  searchOnConsole("Schröder");
  ASSERT_TRUE(forms::exists<GastControl>());
  GastControl& form = GastControl::instance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QPointer<QWidget> closing(&form);

  click(form.setend);

  EXPECT_FALSE(forms::exists<GastControl>());
  ASSERT_TRUE(destroyed(closing));
  // The console goes on: the next search of the guest opens the form again.
  searchOnConsole("Schröder");
  EXPECT_TRUE(forms::exists<GastControl>() && GastControl::instance().isVisible());
}

// A new guest typed field by field, the document chosen and the shown save button clicked:
// stored, the form gone, and the console shows the guest found by his key, ready for the
// check.
TEST_F(StaffRoads, ANewGuestTypedInIsStoredByTheShownSaveButton) {
  cMain& c = console();
  GastNeu& form = openNewGuestForm();
  const std::pair<int, const char*> typedIn[] = {
      {1, "Meier"}, {2, "Hans"}, {5, "01021970"}, {6, "Bonn"}};
  for (const auto& [i, text] : typedIn) {
    type(form.datarecord[i], text);
    QTest::keyClick(form.datarecord[i], Qt::Key_Tab);
  }
  EXPECT_EQ(newGuestField(5), "01.02.1970");
  click(form.Dokument);
  if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
  QTest::keyClick(form.Dokument, Qt::Key_Down);
  ASSERT_EQ(form.Dokument->currentText(), "Personalausweis");
  const QPointer<QWidget> saving(&form);

  click(form.SaveDatensatz);

  EXPECT_FALSE(newGuestFormOpen());
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(guest::DecodeRecordField(12, serverGuests().front()[12]), "Personalausweis");
  EXPECT_EQ(c.datarecord[1]->text(), "Meier");
  EXPECT_EQ(c.Meldung->text(), FoundMessage);
  EXPECT_TRUE(c.CheckIt->isVisible());
  EXPECT_TRUE(destroyed(saving));
}

// --- The document-check form saved on each road the search opens it on -----------------------

struct CheckRoad {
  const char* name;
  bool documentCheck;  // Settings.DC
  bool covidMode;      // Settings.CovidLogFile and CovidVoll
  bool contactStored;  // the guest's contact data stored complete
  const char* status;  // what the form tells
  QList<int> editable;
  bool chooseDocument;
};

TEST_F(StaffRoads, TheDocumentCheckFormIsSavedOnEveryRoadThatOpensIt) {
  const QString documentStatus = QStringLiteral("Dokumentkontrolle erforderlich !");
  const QString contactStatus = QStringLiteral("Weitere Daten erforderlich - Covid19 Maßnahme!");
  const QList<int> correctable{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const CheckRoad roads[] = {
      {"document check", true, false, true, "doc", correctable, true},
      {"document check and contact data", true, true, false, "doc", correctable, true},
      {"contact data", false, true, false, "contact", {7, 8, 9, 10, 11}, false},
  };
  const std::pair<int, const char*> contact[] = {
      {9, "Markt"}, {11, "5"}, {7, "53111"}, {8, "Bonn"}, {10, "0228123"}};

  for (const CheckRoad& road : roads) {
    SCOPED_TRACE(road.name);
    cMain& c = console();
    Settings& settings = Settings::instance();
    // As a downloaded settings file sets them (the settings panel's COVID box unticks DC).
    settings.CovidLogFile->setChecked(road.covidMode);
    settings.CovidVoll->setChecked(road.covidMode);
    settings.DC->setChecked(road.documentCheck);
    // The guest as stored: no document type, the contact data as the road has them.
    c.spielerdata[0].clear();
    server().writeFile(BranchFile, "");
    c.clearfields();
    const std::pair<int, const char*> person[] = {
        {1, "Meier"}, {2, "Anna"}, {5, "01.02.1980"}, {6, "Bonn"}};
    for (const auto& [i, text] : person) c.datarecord[i]->setText(text);
    if (road.contactStored)
      for (const auto& [i, text] : contact) c.datarecord[i]->setText(text);
    c.SaveDatensatz_Click();
    ASSERT_EQ(serverGuests().size(), 1u);
    c.clearfields();

    searchOnConsole("Meier");
    ASSERT_TRUE(forms::exists<GastControl>());
    GastControl& form = GastControl::instance();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.Meldung->text(),
              QString::fromLatin1(road.status) == "doc" ? documentStatus : contactStatus);
    for (int i = 0; i <= 11; ++i)
      EXPECT_EQ(form.datarecord[i]->isEnabled(), road.editable.contains(i)) << "field " << i;
    // Missing contact data: the console is cleared and checks nobody.
    EXPECT_EQ(c.datarecord[1]->text().isEmpty(), !road.contactStored);

    // The staff complete what is missing, choose the document and save.
    if (!road.contactStored)
      for (const auto& [i, text] : contact) type(form.datarecord[i], text);
    if (road.chooseDocument) {
      click(form.Dokument);
      QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                        : static_cast<QWidget*>(form.Dokument),
                      Qt::Key_Escape);
      QTest::keyClick(form.Dokument, Qt::Key_Down);
      EXPECT_EQ(form.Dokument->currentText(), "Personalausweis");
    }
    const QPointer<QWidget> saving(&form);
    click(form.SaveDatensatz);

    // Stored with what the staff gave; the console shows the guest, found again.
    EXPECT_FALSE(forms::exists<GastControl>());
    ASSERT_EQ(serverGuests().size(), 1u);
    const guest::GuestFields stored = serverGuests().front();
    EXPECT_EQ(guest::DecodeRecordField(10, stored[10]), "0228123");
    EXPECT_EQ(guest::DecodeRecordField(12, stored[12]),
              road.chooseDocument ? "Personalausweis" : "");
    EXPECT_EQ(c.datarecord[1]->text(), "Meier");
    EXPECT_EQ(c.Meldung->text(), FoundMessage);

    // With the document on record the next hit asks for no check.
    ASSERT_TRUE(destroyed(saving));
    c.clearfields();
    searchOnConsole("Meier");
    EXPECT_FALSE(forms::exists<GastControl>());
    EXPECT_EQ(c.Meldung->text(), FoundMessage);
    c.clearfields();
  }
}

// --- Documents and searches while a new guest is being typed ----------------------------------

TEST_F(StaffRoads, ADocumentLaidOnWhileANewGuestIsTypedWaitsForTheFormToClose) {
  cMain& c = console();
  GastNeu& form = openNewGuestForm();
  const std::pair<int, const char*> typedIn[] = {
      {1, "Meier"}, {2, "Hans"}, {8, "Bonn"}, {7, "53111"}, {9, "Markt"}};
  for (const auto& [i, text] : typedIn) type(form.datarecord[i], text);
  c.Meldung->setText("Ruhe");

  // An identity card, then the visual zone of another document, each as the reader
  // program leaves it, for as long as the tick would ever wait.
  using namespace testsupport::mrz;
  putFile(ho::MrzFile, mrzFile({Td1Top, Td1Data, Td1Name}));
  tick(ho::HandOffWatch::QuietTicks + 2);
  putFile(ho::VizFile, "ERIKSSON<<ANNA<MARIA<<xy<<STOCKHOLM<<12.08.1974");
  tick(ho::HandOffWatch::QuietTicks + 2);

  // The guest being typed stays as typed; neither file is read, the console searched
  // nothing.
  for (const auto& [i, text] : typedIn) EXPECT_EQ(newGuestField(i), text) << "field " << i;
  EXPECT_EQ(newGuestField(5), "");
  EXPECT_TRUE(platform::pathExists(ho::MrzFile));
  EXPECT_TRUE(platform::pathExists(ho::VizFile));
  EXPECT_EQ(c.Meldung->text(), "Ruhe");
  EXPECT_EQ(c.datarecord[1]->text(), "");

  // Closing the form deletes what waited; the next ticks open nothing.
  const QPointer<QWidget> closing(&form);
  click(form.setend);
  EXPECT_FALSE(platform::pathExists(ho::MrzFile));
  EXPECT_FALSE(platform::pathExists(ho::VizFile));
  ASSERT_TRUE(destroyed(closing));
  tick(2);
  EXPECT_FALSE(newGuestFormOpen());
}

// The visual zone's guest is found when the search found him: not when an earlier search's
// entries still stand in the result list, and also when his missing contact data clear the
// console.
TEST_F(StaffRoads, TheVisualZonesGuestIsFoundByWhatItsOwnSearchFound) {
  struct Case {
    const char* name;
    bool covidMode;
    const char* viz;
    bool found;
  };
  const Case cases[] = {
      {"found, contact data missing", true, "LARSEN<<OLE<<xy<<BONN<<03.04.1970", true},
      {"nobody, after a search of two", false, "NEUMANN<<PAUL<<xy<<KIEL<<05.06.1980", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cMain& c = console();
    Settings::instance().CovidLogFile->setChecked(k.covidMode);
    Settings::instance().CovidVoll->setChecked(k.covidMode);
    c.spielerdata[0].clear();
    testsupport::listGuest("Larsen", "Ole", "03.04.1970");
    testsupport::listGuest("Schmidt", "Anna", "01.01.1960");
    testsupport::listGuest("Schmidt", "Berta", "02.02.1962");
    searchOnConsole("Schmidt");
    ASSERT_EQ(c.Ergebnisse->count(), 2);

    putFile(ho::VizFile, k.viz);
    tick();

    EXPECT_FALSE(platform::pathExists(ho::VizFile));
    EXPECT_EQ(newGuestFormOpen(), !k.found);
    if (k.found) {
      // The contact data are asked for; nobody is registered a second time.
      ASSERT_TRUE(forms::exists<GastControl>());
      EXPECT_EQ(GastControl::instance().datarecord[1]->text(), "Larsen");
    } else {
      ASSERT_TRUE(newGuestFormOpen());
      EXPECT_EQ(newGuestField(1), "Neumann");
    }
    forms::Unload<GastNeu>();
    forms::Unload<GastControl>();
    c.clearfields();
  }
}

TEST_F(StaffRoads, ALaterSearchsResultListIsNotUnderTheNewGuestForm) {
  cMain& c = console();
  testsupport::listGuest("Schröder", "Hans", "01.02.1970");
  testsupport::listGuest("Schröder", "Eva", "03.04.1972");

  searchOnConsole("Weiß");
  ASSERT_TRUE(newGuestFormOpen());
  GastNeu& form = GastNeu::instance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(newGuestField(1), "Weiß");

  searchOnConsole("schröder");
  EXPECT_EQ(c.Meldung->text(),
            "Es wurden 2 gespeicherte Spieler gefunden. Geben Sie weitere "
            "Kriterien ein.");
  ASSERT_TRUE(c.Ergebnisse->isVisible());
  const QRect list(c.Ergebnisse->mapToGlobal(QPoint(0, 0)), c.Ergebnisse->size());
  const bool covered =
      forms::exists<GastNeu>() && form.isVisible() && form.geometry().intersects(list);
  EXPECT_FALSE(covered);

  // The form was put away with what was typed: a document laid on brings it back, still
  // with that guest (the document waits for it), and so does a search that finds nobody.
  ASSERT_TRUE(newGuestFormOpen());
  using namespace testsupport::mrz;
  putFile(ho::MrzFile, mrzFile({Td1Top, Td1Data, Td1Name}));
  tick();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(newGuestField(1), "Weiß");
  EXPECT_TRUE(platform::pathExists(ho::MrzFile));
  searchOnConsole("schröder");
  EXPECT_FALSE(form.isVisible());
  searchOnConsole("Weißmann");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(newGuestField(1), "Weiß");
}

// --- Birth dates typed in other forms ---------------------------------------------------------

// The same day written otherwise would key the guest anew and let the duplicate test miss
// him: the field takes only DD.MM.YYYY (or a year alone).
TEST_F(StaffRoads, ABirthDateIsTakenOnlyAsTheStaffAreToldToTypeIt) {
  Settings::instance().DC->setChecked(true);
  Settings::instance().abj->setCurrentIndex(0);
  testsupport::listGuest("Schröder", "Hans", "01.02.1970");
  searchOnConsole("Schröder");
  ASSERT_TRUE(forms::exists<GastControl>());
  GastControl& form = GastControl::instance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QString format = QStringLiteral(
      "Bitte Geburtsdatum überprüfen. Format DD.MM.YYYY  oder nur Jahreszahl wenn so im "
      "Ausweis - Beispiel - 01.06.1980");

  const std::pair<const char*, bool> dates[] = {
      {"1990-01-01", false}, {"01/01/1990", false}, {"01-01-1990", false},
      {"01.01.1990", true},  {"1990", true},
  };
  for (const auto& [date, taken] : dates) {
    SCOPED_TRACE(date);
    type(form.datarecord[5], QString::fromLatin1(date));
    QTest::keyClick(form.datarecord[5], Qt::Key_Tab);
    EXPECT_EQ(form.Meldung->text() == format, !taken);
    EXPECT_EQ(form.focusWidget() == form.datarecord[5], !taken);
  }
}

}  // namespace
