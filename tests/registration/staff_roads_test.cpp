// The registration forms driven as the hall's staff drive them, on the shown console with
// the loopback central server: the close picture of each form clicked with the mouse, the
// document-check form saved on each road the search opens it on, a document laid on the
// reader program while a new guest is being typed, and a later search while the new-guest
// form is open. The new-guest form closed by its window, and the form that comes back for
// a later search; the document scanner's photos on their way to the guests they belong to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "admission/gastdaliste.h"
#include "biometrics/webcamcapture.h"
#include "biometrics/webcampic2.h"
#include "guest/record_codec.h"
#include "platform/document_scanner.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "registration/document_handoff.h"
#include "registration/gastcontrol.h"
#include "registration/gastneu.h"
#include "registration/listed_guest.h"
#include "registration/mrz_main.h"
#include "registration/mrz_samples.h"
#include "registration/registration_fixture.h"
#include "support/build_paths.h"
#include "support/click.h"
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
    ASSERT_NO_FATAL_FAILURE(testsupport::clickShown(control));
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
  // The new-guest form with a guest typed in as far as its buttons show.
  GastNeu& newGuestTypedIn(const char* family, const char* first) {
    GastNeu& form = openNewGuestForm();
    const std::pair<int, const char*> typedIn[] = {
        {1, family}, {2, first}, {5, "01021970"}, {6, "Bonn"}};
    for (const auto& [i, text] : typedIn) {
      type(form.datarecord[i], text);
      QTest::keyClick(form.datarecord[i], Qt::Key_Tab);
    }
    return form;
  }
  // A search typed into the family-name box and, when given, the first-name box.
  void searchOnConsole(const QString& text, const QString& firstName = QString()) {
    cMain& c = console();
    click(c.suchfeld);
    c.suchfeld->clear();
    keys(c.suchfeld, text);
    if (!firstName.isEmpty() || !c.suchfeld2->text().isEmpty()) {
      click(c.suchfeld2);
      c.suchfeld2->clear();
      keys(c.suchfeld2, firstName);
    }
    QTest::keyClick(c.suchfeld, Qt::Key_Return);
  }
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) console().TimerRestart_Timer();
  }
  static bool newGuestFormOpen() { return forms::exists<GastNeu>(); }
  // A search that finds nobody, and the birth date typed into the new-guest form it opens.
  GastNeu& newGuestSearchedWithBirthDate(const QString& family, const QString& first,
                                         const QString& birthDigits) {
    searchOnConsole(family, first);
    EXPECT_TRUE(newGuestFormOpen());
    GastNeu& form = GastNeu::instance();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    type(form.datarecord[5], birthDigits);
    QTest::keyClick(form.datarecord[5], Qt::Key_Tab);
    return form;
  }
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

// --- Enter on the focused button ------------------------------------------------------------

// The keys that press the focused button besides Space: Enter, and Enter on the keypad.
const std::pair<const char*, Qt::Key> EnterKeys[] = {{"Enter", Qt::Key_Return},
                                                     {"keypad Enter", Qt::Key_Enter}};
// Each key with a guest of its own: a guest checked twice in a row is refused as a double
// admission.
struct EnterCheck {
  const char* name;
  Qt::Key key;
  const char* family;
  const char* first;
};
const EnterCheck EnterChecks[] = {{"Enter", Qt::Key_Return, "Huber", "Jonas"},
                                  {"keypad Enter", Qt::Key_Enter, "Meyer", "Anna"}};

// The window made the one the keyboard types into (a window it owns shares the owner's look
// of being active, but not its keys).
bool activated(QWidget* window) {
  window->activateWindow();
  return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// The key as the keyboard gives it to the active window, which hands it to its focus.
void pressOnActiveWindow(QWidget* window, Qt::Key key) {
  ASSERT_TRUE(activated(window));
  QTest::keyClick(window->windowHandle(), key,
                  key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
}

const QColor Admitted(0x00, 0xC0, 0x00);

TEST_F(StaffRoads, EnterOnTheFocusedCheckButtonChecksTheGuestFound) {
  cMain& c = console();
  for (const auto& [name, key, family, first] : EnterChecks) {
    SCOPED_TRACE(name);
    testsupport::listGuest(family, first, "01.01.1980");
    c.clearfields();
    searchOnConsole(family, first);
    ASSERT_EQ(c.datarecord[1]->text(), family);
    ASSERT_EQ(c.Meldung->text(), FoundMessage);
    // The search hands the focus to "Prüfen".
    ASSERT_EQ(c.focusWidget(), c.CheckIt);
    ASSERT_NE(c.backg->palette().color(QPalette::Window), Admitted);
    pressOnActiveWindow(&c, key);
    EXPECT_EQ(c.backg->palette().color(QPalette::Window), Admitted)
        << c.Meldung->text().toStdString();
  }
}

TEST_F(StaffRoads, EnterOnTheNewGuestFormsFocusedCheckButtonChecksTheTypedGuest) {
  cMain& c = console();
  for (const auto& [name, key, family, first] : EnterChecks) {
    SCOPED_TRACE(name);
    c.clearfields();
    GastNeu& form = newGuestTypedIn(family, first);
    // Tab on to "Abfrage starten".
    for (int i = 0; i < 40 && form.focusWidget() != form.CheckIt && form.focusWidget(); ++i)
      QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(form.focusWidget(), form.CheckIt);
    const QPointer<QWidget> checking(&form);
    pressOnActiveWindow(&form, key);
    EXPECT_FALSE(newGuestFormOpen());
    EXPECT_EQ(c.datarecord[1]->text(), family);
    EXPECT_EQ(c.backg->palette().color(QPalette::Window), Admitted)
        << c.Meldung->text().toStdString();
    EXPECT_TRUE(destroyed(checking));
  }
}

// Each form's buttons take Enter as they take Space: one press, one click.
TEST_F(StaffRoads, EnterPressesTheFocusedButtonOfEachForm) {
  struct Case {
    const char* form;
    std::function<QPushButton*()> open;  // shows the form, returns the button
  };
  const auto webcam = [this] {
    console().datarecord[0]->setText("MEANxy01021980");
    console().makepic_Click();
    webcamcapture& form = webcamcapture::instance();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    return &form;
  };
  const Case cases[] = {
      {"new guest: Daten speichern",
       [this] { return newGuestTypedIn("Meier", "Hans").SaveDatensatz; }},
      {"new guest: Abfrage starten", [this] { return newGuestTypedIn("Lang", "Uwe").CheckIt; }},
      {"webcam: Bild machen", [&] { return webcam()->cmdsave; }},
      {"picture browser: Bild speichern",
       [&] {
         webcam()->cmdsave2->click();
         return webcampic2::instance().cmdsave;
       }},
      {"present guests: X",
       [] {
         GastDaListe& form = GastDaListe::instance();
         form.Show();
         return form.Hide;
       }},
  };
  for (const Case& k : cases) {
    for (const auto& [name, key] : EnterKeys) {
      SCOPED_TRACE(std::string(k.form) + ", " + name);
      QPushButton* button = k.open();
      ASSERT_TRUE(button && button->isVisible());
      QWidget* window = button->window();
      ASSERT_TRUE(activated(window));
      button->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), button);
      QSignalSpy clicked(button, &QPushButton::clicked);
      QTest::keyClick(window->windowHandle(), key,
                      key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      EXPECT_EQ(clicked.count(), 1);
      forms::Unload<webcamcapture>();  // with the browser it owns
      forms::Unload<GastNeu>();
      forms::Unload<GastDaListe>();
      platform::MsgBoxScript::clear();
    }
  }
}

// A message box takes Enter on the button that has the focus, not only on its default one.
TEST_F(StaffRoads, EnterInAMessageBoxPressesItsFocusedButton) {
  platform::MsgBoxScript::uninstall();
  bool answered = false;
  QTimer::singleShot(0, [&answered] {
    QPointer<QMessageBox> box;
    QTest::qWaitFor([&box] {
      box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      return box && box->isVisible();
    });
    if (!box) return;
    EXPECT_TRUE(activated(box));
    // From the default "Ja" on to "Nein".
    QTest::keyClick(box->windowHandle(), Qt::Key_Tab);
    const auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    EXPECT_TRUE(focused && focused->text() == "Nein");
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    answered = QTest::qWaitFor([&box] { return !box || !box->isVisible(); });
    if (!answered && box) box->reject();
  });
  const platform::MsgResult result =
      platform::MsgBox("Gast wirklich löschen?", platform::MsgButtons::YesNo);
  platform::MsgBoxScript::install();
  EXPECT_TRUE(answered);
  EXPECT_EQ(result, platform::MsgResult::No);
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
  searchOnConsole("Weiß");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(newGuestField(1), "Weiß");
}

// --- The new-guest form closed by its window, and the form a later search brings back -------

// However the window is closed, the form unloads as its close picture unloads it: the
// hand-off files go, and the next search that finds nobody gets a form of its own.
TEST_F(StaffRoads, EveryWayOfClosingTheNewGuestFormsWindowUnloadsIt) {
  const std::pair<const char*, std::function<void(QWidget&)>> closes[] = {
      {"the window manager's close",
       [](QWidget& window) {
         ASSERT_TRUE(window.windowHandle());
         window.windowHandle()->close();
       }},
      {"a close event sent to the window",
       [](QWidget& window) {
         QCloseEvent close;
         QCoreApplication::sendEvent(&window, &close);
       }},
      {"the window's close", [](QWidget& window) { window.close(); }},
  };
  for (const auto& [name, closeWindow] : closes) {
    SCOPED_TRACE(name);
    GastNeu& form = newGuestSearchedWithBirthDate("Stalea", "Guest", "02021990");
    EXPECT_EQ(newGuestField(1), "Stalea");
    putFile(ho::VizImage, "photo of a document");
    const QPointer<QWidget> closing(&form);

    closeWindow(form);

    EXPECT_FALSE(newGuestFormOpen());
    EXPECT_FALSE(platform::pathExists(ho::VizImage));
    ASSERT_TRUE(destroyed(closing));
    searchOnConsole("Otherb", "Person");
    ASSERT_TRUE(newGuestFormOpen());
    EXPECT_EQ(newGuestField(1), "Otherb");
    EXPECT_EQ(newGuestField(2), "Person");
    EXPECT_EQ(newGuestField(5), "");
    click(GastNeu::instance().setend);
    ASSERT_FALSE(newGuestFormOpen());
  }
}

// The message line of a form that kept its guest against a search for other names.
QString namesNotTaken(const char* names) {
  return QStringLiteral(
             "Suche %1 nicht übernommen - bitte zuerst diesen Gast speichern oder "
             "schließen und neu suchen.")
      .arg(QString::fromUtf8(names));
}

// A form put away by a search that found someone comes back with what was typed, for the
// same guest and for a search that finds another nobody knows; only then are the staff
// told that the searched names were not taken.
TEST_F(StaffRoads, AFormPutAwayComesBackWithItsGuestForTheNextSearch) {
  testsupport::listGuest("Sperling", "Max", "12.03.1975");
  newGuestSearchedWithBirthDate("Stalea", "Guest", "02021990");

  struct Step {
    const char* family;
    const char* first;
    bool found;            // found: the form put away
    const char* notTaken;  // the names the message line says were not taken, or none
  };
  const Step steps[] = {
      {"Sperling", "", true, nullptr}, {"stalea", "guest", false, nullptr},
      {"Sperling", "", true, nullptr}, {"Stalea", "", false, nullptr},
      {"Sperling", "", true, nullptr}, {"Thirdc", "Human", false, "Thirdc Human"},
      {"Sperling", "", true, nullptr}, {"Fourth", "", false, "Fourth"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.family) + " " + step.first);
    searchOnConsole(QString::fromUtf8(step.family), QString::fromUtf8(step.first));
    if (step.found) {
      EXPECT_EQ(console().datarecord[1]->text(), "Sperling");
      EXPECT_FALSE(forms::exists<GastNeu>() && GastNeu::instance().isVisible());
      continue;
    }
    ASSERT_TRUE(newGuestFormOpen());
    EXPECT_TRUE(GastNeu::instance().isVisible());
    EXPECT_EQ(newGuestField(1), "Stalea");
    EXPECT_EQ(newGuestField(2), "Guest");
    EXPECT_EQ(newGuestField(5), "02.02.1990");
    if (step.notTaken)
      EXPECT_EQ(GastNeu::instance().Meldung->text(), namesNotTaken(step.notTaken));
    else
      EXPECT_FALSE(GastNeu::instance().Meldung->text().contains("nicht übernommen"));
  }
}

// Staff typing a new guest search again under another spelling: nobody is found, and the
// form keeps everything typed; closed by the staff, the next search gets a form of its own.
TEST_F(StaffRoads, ASearchUnderAnotherSpellingKeepsTheGuestBeingTyped) {
  GastNeu& form = newGuestSearchedWithBirthDate("Schmidt", "Karl", "03041980");
  type(form.datarecord[9], "Lindenweg");
  QTest::keyClick(form.datarecord[9], Qt::Key_Tab);

  searchOnConsole("Schmitt", "Karl");

  ASSERT_TRUE(newGuestFormOpen());
  EXPECT_EQ(&GastNeu::instance(), &form);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(newGuestField(1), "Schmidt");
  EXPECT_EQ(newGuestField(2), "Karl");
  EXPECT_EQ(newGuestField(5), "03.04.1980");
  EXPECT_EQ(newGuestField(9), "Lindenweg");
  EXPECT_EQ(form.Meldung->text(), namesNotTaken("Schmitt Karl"));

  const QPointer<QWidget> closing(&form);
  click(form.setend);
  ASSERT_TRUE(destroyed(closing));
  searchOnConsole("Schmitt", "Karl");
  ASSERT_TRUE(newGuestFormOpen());
  EXPECT_EQ(newGuestField(1), "Schmitt");
  EXPECT_EQ(newGuestField(2), "Karl");
  EXPECT_EQ(newGuestField(5), "");
  EXPECT_EQ(newGuestField(9), "");
  EXPECT_FALSE(GastNeu::instance().Meldung->text().contains("nicht übernommen"));
}

// --- The document scanner's photos ------------------------------------------------------------

// The console with the document-reader form on the demo's scanner, which lays on every side
// file that appears in its folder; guest pictures on.
class ScannedDocuments : public StaffRoads {
 protected:
  void SetUp() override {
    StaffRoads::SetUp();
    ASSERT_TRUE(sides_.isValid());
    platform::installDocumentScanner(&scanner_);
    Settings::instance().Gpic->setChecked(true);
    MRZ_Main::instance().Show();
    ASSERT_TRUE(forms::IsFormLoaded("MRZ_Main"));
  }
  void TearDown() override {
    StaffRoads::TearDown();
    platform::installDocumentScanner(nullptr);
  }

  // A photo of one colour, as a picture file in the data root; its system path.
  static QString photoFile(const char* name, const QColor& colour) {
    const QString path = QStringLiteral("C:\\scans\\") + QLatin1String(name) + ".png";
    putFile(path, testsupport::pictureBytes(colour, QSize(60, 80)));
    return path;
  }
  // A side laid on the scanner: its file written whole into the scanner's folder.
  void layOn(const QByteArray& side) {
    QSaveFile file(QDir(sides_.path()).filePath(QStringLiteral("seite%1.ini").arg(++laid_)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(side);
    ASSERT_TRUE(file.commit());
  }
  static QByteArray shippedSide(const char* name) {
    return platform::readFileBytes(testsupport::sourcePath(QStringLiteral("dist/demo-scanner/")) +
                                   QLatin1String(name))
        .value_or(QByteArray());
  }
  // A passport with the holder's photo beside the data.
  static QByteArray passport(const char* surname, const char* given, const char* born,
                             const QString& photo) {
    return QByteArray("[Seite]\n10131=P\n10132=D\n10130=C01X00T11\n10103=") + surname +
           "\n10102=" + given + "\n10119=DEU\n10113=" + born +
           "\n10120=F\n10136=20300101\nFoto=" + photo.toLatin1() + "\n";
  }
  static bool waitFor(const std::function<bool()>& event) { return QTest::qWaitFor(event, 30000); }

  // The guest on the new-guest form completed (birth place) and stored with the shown save
  // button; the key the console then shows.
  QString storeShownGuest() {
    GastNeu& form = GastNeu::instance();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The staff's click into the form makes its window the active one (the offscreen
    // platform activates a window shown again only after another one was active).
    for (QWidget* window : {static_cast<QWidget*>(&console()), static_cast<QWidget*>(&form)}) {
      window->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    type(form.datarecord[6], "Berlin");
    QTest::keyClick(form.datarecord[6], Qt::Key_Tab);
    if (form.Dokument->currentIndex() <= 0) form.Dokument->setCurrentIndex(2);
    const QPointer<QWidget> saving(&form);
    click(form.SaveDatensatz);
    EXPECT_TRUE(destroyed(saving));
    return console().datarecord[0]->text();
  }
  static QString documentPicture(const QString& key) {
    return Settings::instance().GuestPictureFolder() + u'\\' + key + QStringLiteral("VIZ.jpg");
  }
  // Whether the stored document picture is of that colour.
  static bool pictureOf(const QString& key, const QColor& colour) {
    const QImage stored =
        QImage::fromData(platform::readFileBytes(documentPicture(key)).value_or(QByteArray()));
    if (stored.isNull()) return false;
    const QColor middle = stored.pixelColor(stored.width() / 2, stored.height() / 2);
    return qAbs(middle.red() - colour.red()) < 24 && qAbs(middle.green() - colour.green()) < 24 &&
           qAbs(middle.blue() - colour.blue()) < 24;
  }

  QTemporaryDir sides_;
  platform::FolderDocumentScanner scanner_{sides_.path()};
  int laid_ = 0;
};

const QColor Red(0xE0, 0x10, 0x10);
const QColor Blue(0x10, 0x20, 0xD0);

// Another new guest's passport laid on while a new guest is typed: the staff are told, the
// guest typed keeps his data and gets no photo, and the passport's holder, laid on again,
// is stored with his own.
TEST_F(ScannedDocuments, AnotherNewGuestsPassportIsToldAndItsPhotoStaysHis) {
  GastNeu& form = newGuestSearchedWithBirthDate("Photoa", "Alpha", "01021990");

  const QByteArray neumann = passport("NEUMANN", "ANNA", "19850304", photoFile("rot", Red));
  layOn(neumann);
  ASSERT_TRUE(waitFor([&form] { return form.Meldung->text().contains("NEUMANN ANNA"); }));
  EXPECT_EQ(form.Meldung->text(),
            "Ausweis NEUMANN ANNA nicht übernommen - bitte zuerst diesen Gast speichern oder "
            "schließen und den Ausweis neu auflegen.");
  EXPECT_EQ(newGuestField(1), "Photoa");
  EXPECT_EQ(newGuestField(2), "Alpha");
  EXPECT_EQ(newGuestField(5), "01.02.1990");

  const QString photoa = storeShownGuest();
  ASSERT_GE(photoa.size(), 11);
  EXPECT_FALSE(platform::pathExists(documentPicture(photoa)));

  layOn(neumann);
  ASSERT_TRUE(waitFor([] { return newGuestFormOpen() && newGuestField(1) == "NEUMANN"; }));
  const QString neumannKey = storeShownGuest();
  ASSERT_GE(neumannKey.size(), 11);
  EXPECT_NE(neumannKey, photoa);
  EXPECT_TRUE(pictureOf(neumannKey, Red));
}

// An identity card read in two passes opens the form with its holder's photo; a guest on
// record scanned meanwhile takes nothing from it, and the holder is stored with her photo.
TEST_F(ScannedDocuments, AFormKeepsItsDocumentsPhotoWhileAGuestOnRecordIsScanned) {
  testsupport::listGuest("Sperling", "Max", "12.03.1975");
  layOn(shippedSide("ausweis-rueckseite.ini"));
  ASSERT_TRUE(waitFor([] { return MRZ_Main::instance().MRZscan->text() == "1"; }));
  layOn("[Seite]\nFoto=" + photoFile("blau", Blue).toLatin1() + "\n");
  ASSERT_TRUE(waitFor([] { return newGuestFormOpen() && newGuestField(1) == "MUSTERMANN"; }));

  layOn(shippedSide("reisepass-sperling.ini"));
  ASSERT_TRUE(waitFor([this] { return console().datarecord[1]->text() == "Sperling"; }));
  EXPECT_FALSE(GastNeu::instance().isVisible());

  searchOnConsole("Mustermann", "Erika");
  ASSERT_TRUE(newGuestFormOpen());
  EXPECT_EQ(newGuestField(1), "MUSTERMANN");
  EXPECT_EQ(newGuestField(5), "12.08.1964");
  const QString erika = storeShownGuest();
  ASSERT_GE(erika.size(), 11);
  EXPECT_TRUE(pictureOf(erika, Blue));
}

// The same road with a search that finds nobody after the guest on record: the form comes
// back with the card holder's data and photo, not with the searched names.
TEST_F(ScannedDocuments, ASearchForSomeoneElseKeepsTheDocumentsGuestAndPhoto) {
  testsupport::listGuest("Sperling", "Max", "12.03.1975");
  layOn(shippedSide("ausweis-rueckseite.ini"));
  ASSERT_TRUE(waitFor([] { return MRZ_Main::instance().MRZscan->text() == "1"; }));
  layOn("[Seite]\nFoto=" + photoFile("blau", Blue).toLatin1() + "\n");
  ASSERT_TRUE(waitFor([] { return newGuestFormOpen() && newGuestField(1) == "MUSTERMANN"; }));
  const QString given = newGuestField(2);

  layOn(shippedSide("reisepass-sperling.ini"));
  ASSERT_TRUE(waitFor([this] { return console().datarecord[1]->text() == "Sperling"; }));
  EXPECT_FALSE(GastNeu::instance().isVisible());

  searchOnConsole("Niemand", "Nora");
  ASSERT_TRUE(newGuestFormOpen());
  EXPECT_TRUE(GastNeu::instance().isVisible());
  EXPECT_EQ(newGuestField(1), "MUSTERMANN");
  EXPECT_EQ(newGuestField(2), given);
  EXPECT_EQ(newGuestField(5), "12.08.1964");
  EXPECT_EQ(GastNeu::instance().Meldung->text(), namesNotTaken("Niemand Nora"));
  const QString erika = storeShownGuest();
  ASSERT_GE(erika.size(), 11);
  EXPECT_TRUE(pictureOf(erika, Blue));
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
