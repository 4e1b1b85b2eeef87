// The new-guest form against the loopback central server: its load and layout, the typing
// help and hints of its fields, the check only, the store through the console with the
// document photo and the search by the key, a store the server refuses, and its unload.
#include <gtest/gtest.h>

#include <QTest>

#include "admission/outcome_rules.h"
#include "guest/guest_record.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "registration/gastcontrol.h"
#include "registration/gastneu.h"
#include "registration/registration_fixture.h"
#include "support/data_root.h"

namespace {

const QString Key = QStringLiteral("AMMrAaxy01021980Bnxyxyxy");
const QString MrzFile = QStringLiteral("C:\\ProgramData\\Qor\\MRZ.ini");
const QString VizFile = QStringLiteral("C:\\ProgramData\\Qor\\VIZ.ini");
const QString VizImage = QStringLiteral("C:\\ProgramData\\Qor\\VIZImage.jpg");
const QString Missing = QStringLiteral("Es fehlen Eingaben. Bitte überprüfen !");
const QString Busy = QStringLiteral("Es läuft gerade eine Abfrage. Bitte warten Sie einen Moment.");

class NewGuestForm : public testsupport::RegistrationFixture {
 protected:
  void TearDown() override {
    startup::OfflineMode = 0;
    RegistrationFixture::TearDown();
  }

  // The console's new-guest button.
  GastNeu& open() {
    console().GastNew_Click();
    return GastNeu::instance();
  }
  // The guest typed in: family name, first names, birth date, birth place, house number.
  GastNeu& typed() {
    GastNeu& form = open();
    const std::pair<int, const char*> fields[] = {
        {1, "Meier"}, {2, "Anna"}, {5, "01.02.1980"}, {6, "Bonn"}, {11, "5"}};
    for (const auto& [i, text] : fields) form.datarecord[i]->setText(text);
    form.Dokument->setCurrentIndex(1);
    return form;
  }
  static bool open_() { return forms::exists<GastNeu>() && GastNeu::instance().isVisible(); }
  static void covid(bool on) {
    Settings::instance().CovidLogFile->setChecked(on);
    Settings::instance().CovidVoll->setChecked(on);
  }
};

TEST_F(NewGuestForm, LoadsOverTheConsoleAndUnloadsWithTheHandOffFiles) {
  covid(true);
  for (const QString& file : {MrzFile, VizFile, VizImage}) testsupport::putFile(file, "x");
  GastNeu& form = open();

  EXPECT_EQ(form.windowTitle(), "QUENDAL-Spielerschutz");
  EXPECT_EQ(form.pos(), QPoint(0, console().Label25->mapToGlobal(QPoint(0, 0)).y()));
  EXPECT_EQ(form.parentWidget(), &console());
  ASSERT_EQ(form.Dokument->count(), 5);
  EXPECT_EQ(form.Dokument->itemText(3), "ohne gültiges Dokument");
  EXPECT_EQ(form.Dokument->currentIndex(), 0);
  EXPECT_TRUE(shown(form.CheckIt));
  EXPECT_EQ(form.CheckIt->text(), "Abfrage starten");
  EXPECT_FALSE(shown(form.SaveDatensatz));
  EXPECT_TRUE(form.datarecord[0]->isHidden());
  // COVID mode: the contact captions red, the duty told.
  EXPECT_EQ(form.Meldung->text(), "Covid19 - Pflicht. Bitte alle roten Felder ausfüllen.");
  for (const char* caption : {"Label10", "Label13", "Label14", "Label15"})
    EXPECT_EQ(form.findChild<QLabel*>(caption)->palette().color(QPalette::WindowText),
              QColor(255, 0, 0))
        << caption;
  expectTidyLayout(form);

  // The load leaves files that are not complete documents (the reader program may still
  // be writing them) to the console's housekeeping tick; the unload deletes them all.
  EXPECT_TRUE(platform::pathExists(MrzFile));
  EXPECT_TRUE(platform::pathExists(VizFile));
  EXPECT_TRUE(platform::pathExists(VizImage));
  form.setend_Click();
  EXPECT_FALSE(forms::exists<GastNeu>());
  EXPECT_FALSE(platform::pathExists(VizImage));
}

TEST_F(NewGuestForm, TypingTheBirthDateWritesItsDots) {
  GastNeu& form = open();
  QLineEdit* date = form.datarecord[5];
  QTest::keyClicks(date, "01011990");
  EXPECT_EQ(date->text(), "01.01.1990");

  // A dot of one's own after an automatic one: one dot, the whole text selected, so the
  // next key replaces it.
  date->clear();
  QTest::keyClicks(date, "12.");
  EXPECT_EQ(date->text(), "12.");
  EXPECT_EQ(date->selectedText(), "12.");
  QTest::keyClicks(date, "3");
  EXPECT_EQ(date->text(), "3");

  // Deleting back to five characters brings the dot back.
  date->setText("01.01.");
  date->end(false);
  QTest::keyClick(date, Qt::Key_Backspace);
  EXPECT_EQ(date->text(), "01.01.");

  // A change of any field empties the message line; the document-check form's fields type
  // no dots (their own tests).
  form.Meldung->setText("alt");
  form.datarecord[8]->setText("Bonn");
  EXPECT_EQ(form.Meldung->text(), "");
}

TEST_F(NewGuestForm, HintsCaretAndTabOrder) {
  GastNeu& form = open();
  form.datarecord_GotFocus(5);
  EXPECT_EQ(form.poshelper, "5");
  EXPECT_EQ(form.Meldung->text(),
            "Geburtsdatum im Format DD.MM.JJJJ oder nur Jahreszahl wenn so im Ausweis.");
  form.datarecord_GotFocus(11);  // no hint: the line keeps its text
  EXPECT_EQ(form.poshelper, "11");
  EXPECT_EQ(form.Meldung->text(),
            "Geburtsdatum im Format DD.MM.JJJJ oder nur Jahreszahl wenn so im Ausweis.");
  form.Meldung->setText("Der Gast ist noch keine 18 Jahre alt !");
  form.datarecord_GotFocus(1);  // an age warning stays
  EXPECT_EQ(form.Meldung->text(), "Der Gast ist noch keine 18 Jahre alt !");

  // The caret the keypad inserts at: before a key acts, and after the caret moved.
  QLineEdit* name = form.datarecord[1];
  name->setText("Meier");
  name->setSelection(1, 3);
  EXPECT_FALSE(form.datarecord_KeyDown(1, 'x', 0));
  EXPECT_EQ(form.posh2, "1");
  name->setCursorPosition(2);
  EXPECT_EQ(form.posh2, "2");

  // Tab follows the screen: 9 goes to 11, 11 to 7.
  for (const auto& [from, to] : {std::pair{9, 11}, {11, 7}, {2, 5}}) {
    QTest::keyClick(form.datarecord[from], Qt::Key_Tab);
    EXPECT_EQ(form.focusWidget(), form.datarecord[to]) << from;
  }
}

TEST_F(NewGuestForm, CheckOnlyRunsTheConsolesCheckOnTheTypedGuest) {
  struct Case {
    const char* name;
    bool covid;
    const char* family;
    const char* consoleFamily;  // a guest on the console
    QString message;            // empty: the check runs
  };
  const Case cases[] = {
      {"console busy", false, "Meier", "Anderer", Busy},
      {"COVID contact data missing", true, "Meier", "",
       "Bitte alle roten Felder ausfüllen - COVID19 Maßnahme."},
      {"family name too short", false, "M", "", Missing},
      {"checked", false, "Meier", "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    covid(k.covid);
    GastNeu& form = typed();
    form.datarecord[1]->setText(k.family);
    form.datarecord[10]->setText("Cola");
    console().datarecord[1]->setText(k.consoleFamily);
    server().clearRequests();
    form.CheckIt_Click();

    if (!k.message.isEmpty()) {
      ASSERT_TRUE(open_());
      EXPECT_EQ(form.Meldung->text(), k.message);
      EXPECT_EQ(shown(form.CheckIt), k.message == Busy);
      form.setend_Click();
      console().clearfields();
      continue;
    }
    // The console checked the guest as typed, without key or document; nothing stored.
    EXPECT_FALSE(forms::exists<GastNeu>());
    EXPECT_EQ(console().Inputhelper->text(), "I");
    EXPECT_EQ(console().datarecord[1]->text(), "Meier");
    EXPECT_EQ(console().datarecord[10]->text(), "Cola");
    EXPECT_EQ(console().datarecord[0]->text(), "");
    EXPECT_EQ(console().datarecord[12]->text(), "");
    EXPECT_EQ(console().backg->palette().color(QPalette::Window), QColor(0x00, 0xC0, 0x00));
    EXPECT_FALSE(server().requestPaths().contains(AddPath));
  }
}

// A guest checked without being stored has no status on the console (no owning branch):
// his entrance log line cannot be built, and the log gets an empty line.
TEST_F(NewGuestForm, CheckOnlyGivesAnEmptyLogLine) {
  GastNeu& form = typed();
  QTest::mouseClick(form.CheckIt, Qt::LeftButton);
  ASSERT_FALSE(forms::exists<GastNeu>());
  ASSERT_EQ(console().datarecord[0]->text(), "");
  ASSERT_EQ(console().datarecord[15]->text(), "");
  const QDate today = platform::clock().now().date();
  const auto log =
      platform::readTextFile(QString(DataFolder::Log) + admission::entranceLogName(today, Branch));
  EXPECT_EQ(log, "\r\n");

  // Stored afterwards, the guest gets that key.
  GastNeu& again = typed();
  again.SaveDatensatz_Click();
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[0], Key);
}

TEST_F(NewGuestForm, StoreThenSearchByTheKeyWithoutAnotherDocumentsPhoto) {
  covid(true);  // the contact fields are the check's duty, not the store's
  // A hand-off picture that came with no document of this guest.
  testsupport::putFile(VizImage, "jpeg-bytes");
  GastNeu& form = typed();
  form.Dokument->setCurrentIndex(2);
  form.SaveDatensatz_Click();

  // The branch asked first whether another station registered him: its stamp, then its
  // file (empty: read twice), as the station's copy was never taken at that stamp.
  EXPECT_EQ(server().requestPaths(),
            (QStringList{StampGet, BranchFile, BranchFile, AddPath, StampPath}));
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[0], Key);
  EXPECT_EQ(serverGuests().front()[12], "Reisepass");
  // The console found the new guest by its key and, in COVID mode, hands it on for the
  // missing contact data; the form is gone with the hand-off image, which is not his.
  EXPECT_FALSE(forms::exists<GastNeu>());
  ASSERT_TRUE(forms::exists<GastControl>() && GastControl::instance().isVisible());
  EXPECT_EQ(GastControl::instance().datarecord[0]->text(), Key);
  EXPECT_EQ(GastControl::instance().datarecord[1]->text(), "Meier");
  EXPECT_EQ(GastControl::instance().Meldung->text(),
            "Weitere Daten erforderlich - Covid19 Maßnahme!");
  EXPECT_FALSE(platform::pathExists(QString(DataFolder::Pics) + Key + "VIZ.jpg"));
  EXPECT_FALSE(platform::pathExists(VizImage));
}

TEST_F(NewGuestForm, AStoreTheServerDoesNotTakeKeepsTheFormAndTheGuest) {
  const std::pair<const char*, sim::Failure> faults[] = {
      {"refused", sim::Failure::refuse()},
      {"error text", sim::Failure::replyWith("ERROR unknown login ID")},
      {"empty", sim::Failure::empty()},
  };
  console().LateWindowMs = 200;
  int written = 0;
  for (const auto& [name, fault] : faults) {
    SCOPED_TRACE(name);
    // The file written anew, with a stamp as a station's store leaves it.
    server().writeFile(BranchFile, "");
    server().writeFile(StampGet, "15.01.2026%2007:00:0" + QByteArray::number(++written));
    console().spielerdata[0].clear();
    GastNeu& form = typed();
    server().failNext(AddPath, fault);
    form.SaveDatensatz_Click();

    ASSERT_TRUE(open_());
    // Without any reply the store may still be carried out: the branch file is read again
    // once the server can no longer be busy with it, and only then is it sent again, as the
    // note says.
    const bool noReply = fault.kind == sim::Failure::Kind::Refuse;
    EXPECT_EQ(form.Meldung->text(), noReply ? StoreFailed + guest::UnsettledNote() : StoreFailed);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return console().unsettledRecords() == 0 && server().inHand() == 0; }, 20000));
    EXPECT_TRUE(shown(form.SaveDatensatz));
    EXPECT_EQ(form.datarecord[1]->text(), "Meier");
    EXPECT_EQ(form.datarecord[5]->text(), "01.02.1980");
    EXPECT_EQ(form.Dokument->currentIndex(), 1);
    EXPECT_EQ(serverGuests().size(), noReply ? 1u : 0u);
    // The console is free for the next attempt, which stores the guest once.
    EXPECT_EQ(console().datarecord[1]->text(), "");
    form.SaveDatensatz_Click();
    EXPECT_FALSE(forms::exists<GastNeu>());
    EXPECT_EQ(serverGuests().size(), 1u);
    EXPECT_EQ(console().datarecord[0]->text(), Key);
  }
}

TEST_F(NewGuestForm, AGuestStoredAlreadyIsShownInstead) {
  typed().SaveDatensatz_Click();
  ASSERT_EQ(serverGuests().size(), 1u);
  console().clearfields();
  server().clearRequests();

  typed().SaveDatensatz_Click();
  EXPECT_TRUE(server().requestPaths().isEmpty());
  EXPECT_FALSE(forms::exists<GastNeu>());
  EXPECT_EQ(console().datarecord[0]->text(), Key);
  EXPECT_EQ(console().Meldung->text(), FoundMessage);
}

TEST_F(NewGuestForm, StoreRefusalsSendNothing) {
  struct Case {
    const char* name;
    std::function<void(GastNeu&)> prepare;
    QString message;
    bool saveShown;
    bool focusOnDate;
  };
  const Case cases[] = {
      {"offline", [](GastNeu&) { startup::OfflineMode = 1; },
       "Im OFFLINE-Modus speichern nicht möglich.", false, false},
      {"year only", [](GastNeu& f) { f.datarecord[5]->setText("1980"); }, "", true, true},
      {"no document", [](GastNeu& f) { f.Dokument->setCurrentIndex(0); },
       "Bitte Dokument auswählen.", true, false},
      {"console busy", [this](GastNeu&) { console().datarecord[1]->setText("Anderer"); }, Busy,
       true, false},
      {"no birth place", [](GastNeu& f) { f.datarecord[6]->setText("B"); }, Missing, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    GastNeu& form = typed();
    form.SaveDatensatz->show();
    k.prepare(form);
    form.Meldung->clear();
    server().clearRequests();
    form.SaveDatensatz_Click();

    EXPECT_TRUE(server().requestPaths().isEmpty());
    ASSERT_TRUE(open_());
    EXPECT_EQ(form.Meldung->text(), k.message);
    EXPECT_EQ(shown(form.SaveDatensatz), k.saveShown);
    if (k.focusOnDate) EXPECT_EQ(form.focusWidget(), form.datarecord[5]);
    startup::OfflineMode = 0;
    form.setend_Click();
    console().clearfields();
  }
}

TEST_F(NewGuestForm, LeavingAFieldChecksShowsTheButtonsAndTidies) {
  Settings::instance().abj->setCurrentIndex(0);
  GastNeu& form = open();
  form.datarecord[1]->setText("meier");
  form.datarecord[2]->setText("anna  maria");
  form.datarecord[9]->setText("Hauptstr.");
  int index = 1;
  form.datarecord_LostFocus(index);
  EXPECT_EQ(form.datarecord[1]->text(), "Meier");
  EXPECT_EQ(form.datarecord[9]->text(), "Hauptstr");
  EXPECT_FALSE(shown(form.SaveDatensatz));

  // A minor's year alone is refused as the full date would be, with the focus back.
  form.datarecord[5]->setText("2010");
  index = 5;
  form.datarecord_LostFocus(index);
  EXPECT_EQ(form.Meldung->text(), "Der Gast ist noch keine 18 Jahre alt !");
  EXPECT_EQ(form.focusWidget(), form.datarecord[5]);
  EXPECT_FALSE(shown(form.SaveDatensatz));

  form.datarecord[5]->setText("1980");
  form.datarecord_LostFocus(index);
  EXPECT_TRUE(shown(form.SaveDatensatz));
  EXPECT_TRUE(shown(form.CheckIt));
}

TEST_F(NewGuestForm, TheRegisterHandsItsAmbiguousGuestToTheForm) {
  guest::GuestFields guest;
  guest[1] = "Meier";
  guest[2] = "Anna";
  guest[5] = "01.02.1980";
  covid(true);
  console().SeveralHitsToNewGuest(guest);
  ASSERT_TRUE(open_());
  GastNeu& form = GastNeu::instance();
  EXPECT_EQ(form.Meldung->text(),
            "bitte manuell mit Ausweisvergleich prüfen und Geburtsort eingeben");
  EXPECT_EQ(form.datarecord[1]->text(), "Meier");
  EXPECT_EQ(form.datarecord[5]->text(), "01.02.1980");
  EXPECT_TRUE(shown(form.CheckIt));
  EXPECT_EQ(form.focusWidget(), form.datarecord[6]);
}

}  // namespace
