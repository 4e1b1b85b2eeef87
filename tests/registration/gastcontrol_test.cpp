// The document-check form against the loopback central server: the guest the console's
// search opens it with, its save (delete, change stamp, create, change stamp), the list
// line it replaces, the tests that refuse a save before anything is deleted, a create the
// server does not take, and its field events.
#include <gtest/gtest.h>

#include <QTest>

#include "guest/guest_record.h"
#include "registration/gastcontrol.h"
#include "registration/registration_fixture.h"
#include "support/late_look.h"
#include "support/wait.h"

namespace {

const QString Key = QStringLiteral("AMMrAaxy01021980Bnxyxyxy");
const QString Status = QStringLiteral("01.01.2026 09:00:00;10002;2");
const QString Missing = QStringLiteral("Es fehlen Eingaben. Bitte überprüfen !");

class DocumentCheckForm : public testsupport::RegistrationFixture {
 protected:
  void SetUp() override {
    RegistrationFixture::SetUp();
    console().LateWindowMs = 200;
    Settings::instance().DC->setChecked(true);
    // The guest as the console stored it: no document type, no contact data, under a
    // house ban of the branch.
    cMain& c = console();
    c.clearfields();
    const std::pair<int, QString> fields[] = {
        {1, "Meier"}, {2, "Anna"}, {5, "01.02.1980"}, {6, "Bonn"}, {15, Status}};
    for (const auto& [i, text] : fields) c.datarecord[i]->setText(text);
    c.SaveDatensatz_Click();
    ASSERT_EQ(serverGuests().size(), 1u);
    before_ = serverGuests().front();
    ASSERT_NO_FATAL_FAILURE(testsupport::lateLookEnds(c, clock_));
    c.clearfields();
    server().clearRequests();
  }

  // The console's search finds the guest and opens the form for the document check.
  GastControl& found() {
    console().suchfeld->setText(Key);
    console().suchen_Click();
    EXPECT_TRUE(forms::exists<GastControl>() && GastControl::instance().isVisible());
    return GastControl::instance();
  }
  // The staff complete the contact data and choose the document.
  GastControl& completed(int document = 1) {
    GastControl& form = found();
    const std::pair<int, const char*> fields[] = {
        {7, "53111"}, {8, "Bonn"}, {9, "Markt"}, {10, "0228123"}, {11, "5"}};
    for (const auto& [i, text] : fields) form.datarecord[i]->setText(text);
    form.Dokument->setCurrentIndex(document);
    return form;
  }

  guest::GuestFields before_;
};

TEST_F(DocumentCheckForm, LoadAndLayout) {
  GastControl& form = found();
  EXPECT_EQ(form.windowTitle(), "QUENDAL-Spielerschutz");
  EXPECT_EQ(form.Meldung->text(), "Dokumentkontrolle erforderlich !");
  EXPECT_EQ(form.datarecord[0]->text(), Key);
  EXPECT_EQ(form.IDCode->text(), console().IDCode);
  EXPECT_EQ(form.pos(), QPoint(0, console().Label25->mapToGlobal(QPoint(0, 0)).y()));
  // The guest came with names and birth date: the save is offered at once.
  EXPECT_TRUE(shown(form.SaveDatensatz));
  for (const int hidden : {0, 12, 13, 14, 15, 16}) EXPECT_TRUE(form.datarecord[hidden]->isHidden());
  expectTidyLayout(form);
}

TEST_F(DocumentCheckForm, SaveReplacesTheRecordWithItsOwnRequests) {
  GastControl& form = completed();
  const QString idCode = form.IDCode->text();
  form.datarecord[1]->setText("Meier-Schulz");  // a corrected name keeps the key
  form.SaveDatensatz_Click();

  // The branch asked first (its stamp, then its file: the copy was never taken at the
  // stamp); then delete, stamp, create, stamp: all for the record's own branch.
  std::vector<sim::RecordedRequest> requests = server().requests();
  ASSERT_EQ(server().requestPaths(),
            (QStringList{StampGet, BranchFile, DeletePath, StampPath, AddPath, StampPath}));
  requests.erase(requests.begin(), requests.begin() + 2);
  EXPECT_EQ(requests[0].rawQuery, "hall7---10002---" + idCode.toLatin1());
  // The server showed this second's stamp as the branch was asked: each stamp of the station
  // is a text the server has not shown yet.
  EXPECT_EQ(requests[1].rawQuery, "hall7---10002---15.01.2026%2010:00:01");
  ASSERT_TRUE(requests[2].rawQuery.startsWith("hall7;10002;"));
  EXPECT_EQ(requests[3].rawQuery, "hall7---10002---15.01.2026%2010:00:02");

  guest::GuestFields expected = before_;
  expected[1] = "Meier-Schulz";
  expected[7] = "53111";
  expected[8] = "Bonn";
  expected[9] = "Markt";
  expected[10] = "0228123";
  expected[11] = "5xy";
  expected[12] = "Personalausweis";  // the chosen document
  const guest::GuestFields sent =
      guest::DecodeRecordFields(QString::fromLatin1(requests[2].rawQuery.mid(12)), LoginId).fields;
  EXPECT_EQ(sent, expected);
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front(), expected);
  EXPECT_EQ(QString::fromLatin1(requests[2].rawQuery.mid(12)).section("---", 0, 0), idCode);

  // The list holds the new line in place of the old; the console found the guest again,
  // and with a document type the check does not come back.
  ASSERT_EQ(console().spielerdata[0].size(), 1);
  EXPECT_EQ(console().spielerdata[0].at(0), guest::GuestListLineOf(expected));
  EXPECT_FALSE(forms::exists<GastControl>());
  EXPECT_EQ(console().datarecord[0]->text(), Key);
  EXPECT_EQ(console().datarecord[1]->text(), "Meier-Schulz");
  EXPECT_EQ(console().Meldung->text(), FoundMessage);
}

TEST_F(DocumentCheckForm, TheDriversLicenceStillCallsForTheCheck) {
  completed(3).SaveDatensatz_Click();
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(guest::DecodeRecordField(12, serverGuests().front()[12]), "Führerschein");
  // The save's own search found the guest while the form was still shown.
  EXPECT_FALSE(forms::exists<GastControl>());
  console().clearfields();
  found();
}

TEST_F(DocumentCheckForm, RefusalsBeforeAnythingIsDeleted) {
  struct Case {
    const char* name;
    std::function<void(GastControl&)> prepare;
    QString message;
  };
  const Case cases[] = {
      {"console on another guest",
       [this](GastControl&) {
         console().datarecord[0]->setText("ANDERER");
         console().datarecord[1]->setText("Anderer");
       },
       "Es läuft gerade eine Abfrage. Bitte warten Sie einen Moment."},
      {"empty phone", [](GastControl& f) { f.datarecord[10]->clear(); },
       "Telefonnummer muss mit Vorwahl 0* beginnen !"},
      {"phone with +", [](GastControl& f) { f.datarecord[10]->setText("+49228"); },
       "Telefonnummer muss mit Vorwahl 0* beginnen !"},
      {"no house number", [](GastControl& f) { f.datarecord[11]->clear(); }, Missing},
      {"short birth place", [](GastControl& f) { f.datarecord[6]->setText("B"); }, Missing},
      {"status without branch", [](GastControl& f) { f.datarecord[15]->setText("01.01.2026"); },
       "Datensatz nicht gespeichert: der Status nennt keine Filiale. Bitte überprüfen !"},
      {"separator in a field", [](GastControl& f) { f.datarecord[9]->setText("Markt---1"); },
       "Datensatz nicht gespeichert: Feld 9 enthält \"---\" oder beginnt oder endet mit \"-\". "
       "Bitte überprüfen !"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    GastControl& form = completed();
    const QString consoleKey = console().datarecord[0]->text();
    k.prepare(form);
    form.SaveDatensatz->show();
    server().clearRequests();
    form.SaveDatensatz_Click();

    EXPECT_EQ(form.Meldung->text(), k.message);
    EXPECT_TRUE(server().requestPaths().isEmpty());
    EXPECT_EQ(serverGuests().size(), 1u);
    EXPECT_TRUE(shown(form.SaveDatensatz));
    // The console is left as it was.
    if (std::string(k.name) != "console on another guest")
      EXPECT_EQ(console().datarecord[0]->text(), consoleKey);
    form.setend_Click();
    console().clearfields();
  }
}

TEST_F(DocumentCheckForm, TheConsoleShowingThisGuestIsNotBusy) {
  GastControl& form = completed();
  ASSERT_EQ(console().datarecord[0]->text(), Key);
  ASSERT_EQ(console().datarecord[1]->text(), "Meier");
  form.SaveDatensatz_Click();
  EXPECT_EQ(server().requestPaths().size(), 6);
}

TEST_F(DocumentCheckForm, AFailedDeleteChangesNothingOnTheServer) {
  GastControl& form = completed();
  server().failNext(DeletePath, sim::Failure::replyWith("OK"));
  form.SaveDatensatz_Click();
  EXPECT_EQ(server().requestPaths(), (QStringList{StampGet, BranchFile, DeletePath}));
  EXPECT_EQ(form.Meldung->text(), "Fehler beim löschen ! Internetverbindung ?");
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front(), before_);
  EXPECT_EQ(console().datarecord[0]->text(), "");  // cleared before the delete
}

TEST_F(DocumentCheckForm, AFailedCreatePutsThePreviousRecordBack) {
  const std::pair<const char*, sim::Failure> faults[] = {
      {"error text", sim::Failure::replyWith("ERROR unknown login ID")},
      {"error page", sim::Failure::htmlErrorUpper()},
  };
  for (const auto& [name, fault] : faults) {
    SCOPED_TRACE(name);
    GastControl& form = completed();
    const QString listBefore = console().spielerdata[0].at(0);
    server().failNext(AddPath, fault);
    form.SaveDatensatz_Click();

    ASSERT_TRUE(forms::exists<GastControl>() && form.isVisible());
    EXPECT_EQ(form.Meldung->text(), StoreFailed + guest::PreviousRecordRestoredNote());
    ASSERT_EQ(serverGuests().size(), 1u);
    EXPECT_EQ(serverGuests().front(), before_);
    EXPECT_EQ(console().spielerdata[0].lines(), QStringList{listBefore});
    // The fields show the guest in letters again, the house number without its padding.
    EXPECT_EQ(form.datarecord[11]->text(), "5");
    EXPECT_EQ(form.datarecord[8]->text(), "Bonn");
    // A second save goes through and leaves one record.
    form.SaveDatensatz_Click();
    EXPECT_FALSE(forms::exists<GastControl>());
    ASSERT_EQ(serverGuests().size(), 1u);
    EXPECT_EQ(serverGuests().front()[12], "Personalausweis");
    // Back to the stored guest for the next fault.
    server().writeFile(BranchFile, "");
    console().spielerdata[0].clear();
    console().clearfields();
    const std::pair<int, QString> fields[] = {
        {1, "Meier"}, {2, "Anna"}, {5, "01.02.1980"}, {6, "Bonn"}, {15, Status}};
    for (const auto& [i, text] : fields) console().datarecord[i]->setText(text);
    console().SaveDatensatz_Click();
    console().clearfields();
  }
}

TEST_F(DocumentCheckForm, ACreateWithoutReplyIsSettledNotUndone) {
  // The create may still be carried out: putting the previous record back beside it could
  // leave the guest twice. The new record is settled from the branch file instead, and sent
  // again when the server holds no line of the guest.
  GastControl& form = completed();
  server().failNext(AddPath, sim::Failure::refuse());
  form.SaveDatensatz_Click();
  ASSERT_TRUE(forms::exists<GastControl>() && form.isVisible());
  EXPECT_EQ(form.Meldung->text(), StoreFailed + guest::UnsettledNote());
  EXPECT_EQ(server().requestPaths().count(AddPath), 1);
  ASSERT_TRUE(QTest::qWaitFor([this] { return console().unsettledRecords() == 0; }, 20000));
  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[12], "Personalausweis");
  ASSERT_EQ(console().spielerdata[0].size(), 1);
  EXPECT_TRUE(console().spielerdata[0].at(0).contains("---Personalausweis---"));
}

TEST_F(DocumentCheckForm, ACreateAndAPutBackBothRefusedKeepTheGuestToPutBackLater) {
  // The delete is answered; the new record is refused, and putting the previous one back
  // fails as well. The banned guest must not end without a record: the station keeps him
  // and puts the previous record back once the server takes it.
  const struct {
    const char* what;
    sim::Failure create;
    sim::Failure putBack;
  } cases[] = {
      {"ERROR twice", sim::Failure::replyWith("ERROR"), sim::Failure::replyWith("ERROR")},
      {"an error page, then ERROR", sim::Failure::htmlErrorLower(),
       sim::Failure::replyWith("ERROR")},
      {"ERROR, then a cut connection", sim::Failure::replyWith("ERROR"), sim::Failure::refuse()},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    GastControl& form = completed();
    const QString listBefore = console().spielerdata[0].at(0);
    server().failNext(AddPath, k.create);
    server().failNext(AddPath, k.putBack);
    ASSERT_TRUE(shown(form.SaveDatensatz));
    QTest::mouseClick(form.SaveDatensatz, Qt::LeftButton);

    ASSERT_TRUE(forms::exists<GastControl>() && form.isVisible());
    EXPECT_EQ(form.Meldung->text(), StoreFailed + guest::UnsettledNote());
    EXPECT_EQ(console().spielerdata[0].lines(), QStringList{listBefore});
    EXPECT_EQ(server().requestPaths().count(AddPath), 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return console().unsettledRecords() == 0 && server().inHand() == 0; }, 30000));
    ASSERT_EQ(serverGuests().size(), 1u);
    EXPECT_EQ(serverGuests().front(), before_);
    EXPECT_EQ(console().spielerdata[0].lines(), QStringList{listBefore});
    form.setend_Click();
    console().clearfields();
    server().clearRequests();
  }
}

// The console puts a ban on; its store gets no reply and is carried out late, and the list
// still shows the guest without it. The search opens the form on the list's form, once the
// server can no longer be busy with the ban. The ban is found by the save's own settling,
// or by the settling's round while the form kept the fields without it: either way nothing
// is deleted or stored over it, and the form shows the guest as the server holds him.
class SaveAfterLateBan : public DocumentCheckForm {
 protected:
  void saveOnTheUnbannedForm(bool roundAfterOpening) {
    cMain& c = console();
    c.LateWindowMs = 60000;  // the settling's timer does not fire by itself here
    Settings::instance().DC->setChecked(false);
    c.suchfeld->setText(Key);
    c.suchen_Click();
    ASSERT_EQ(c.datarecord[0]->text(), Key);
    const QString ban = "01.01.2026 09:00:00;10002;2;31.12.2026";
    server().failNext(AddPath, sim::Failure::timeoutLate(1000));
    c.datarecord[15]->setText(ban);
    c.changedata_Click();
    ASSERT_EQ(c.Meldung->text(), StoreFailed + guest::UnsettledNote());
    server().carryOutLate();
    ASSERT_EQ(serverGuests().size(), 1u);
    ASSERT_EQ(serverGuests().front()[15], ban);

    if (!roundAfterOpening) clock_.advance(60000);  // the window is over
    Settings::instance().DC->setChecked(true);
    c.clearfields();
    GastControl& form = found();
    ASSERT_EQ(form.datarecord[15]->text(), Status);  // the list's form
    if (roundAfterOpening) {
      clock_.advance(60000);  // the window is over: the settling's round
      c.SettleRecords();
      ASSERT_TRUE(QTest::qWaitFor([&c] { return c.unsettledRecords() == 0; }, 20000));
      ASSERT_EQ(c.spielerdata[0].size(), 1);
      ASSERT_TRUE(c.spielerdata[0].at(0).endsWith(ban + "---"));
    }
    server().clearRequests();
    const std::pair<int, const char*> fields[] = {
        {7, "53111"}, {8, "Bonn"}, {9, "Markt"}, {10, "0228123"}, {11, "5"}};
    for (const auto& [i, text] : fields) {
      form.datarecord[i]->clear();
      QTest::keyClicks(form.datarecord[i], text);
    }
    form.Dokument->setCurrentIndex(1);
    ASSERT_TRUE(shown(form.SaveDatensatz));
    QTest::mouseClick(form.SaveDatensatz, Qt::LeftButton);
    if (!roundAfterOpening) {
      // The save is held while its guest is settled beside the console.
      EXPECT_EQ(form.Meldung->text(),
                "Fehler beim löschen ! Internetverbindung ?" + guest::UnsettledNote());
      WAIT_EQ(form.Meldung->text(), guest::SettledMeanwhileText());
    }
    // Settled to the ban: shown, and nothing was deleted or stored over it.
    EXPECT_FALSE(server().requestPaths().contains(DeletePath));
    EXPECT_FALSE(server().requestPaths().contains(AddPath));
    ASSERT_TRUE(forms::exists<GastControl>() && form.isVisible());
    EXPECT_EQ(form.Meldung->text(), guest::SettledMeanwhileText());
    EXPECT_EQ(form.datarecord[15]->text(), ban);
    EXPECT_EQ(form.datarecord[1]->text(), "Meier");
    EXPECT_EQ(form.datarecord[7]->text(), "");  // as the server holds him
    ASSERT_EQ(serverGuests().size(), 1u);
    EXPECT_EQ(serverGuests().front()[15], ban);
    // The check done again on the guest as shown now: stored once, with his ban.
    for (const auto& [i, text] : fields) form.datarecord[i]->setText(text);
    ASSERT_TRUE(shown(form.SaveDatensatz));
    QTest::mouseClick(form.SaveDatensatz, Qt::LeftButton);
    EXPECT_FALSE(forms::exists<GastControl>());
    const auto guests = serverGuests();
    ASSERT_EQ(guests.size(), 1u);
    EXPECT_EQ(guests.front()[15], ban);
    EXPECT_EQ(guests.front()[7], "53111");
    ASSERT_EQ(c.spielerdata[0].size(), 1);
    EXPECT_TRUE(c.spielerdata[0].at(0).endsWith(ban + "---"));
  }
};

TEST_F(SaveAfterLateBan, FoundByTheSavesOwnSettling) {
  saveOnTheUnbannedForm(false);
}

TEST_F(SaveAfterLateBan, FoundByTheSettlingsRoundAfterTheFormOpened) {
  saveOnTheUnbannedForm(true);
}

TEST_F(DocumentCheckForm, FieldEvents) {
  Settings::instance().abj->setCurrentIndex(0);
  GastControl& form = completed();
  // The save button as a save that stopped leaves it: the field checks show it again.
  form.SaveDatensatz->hide();
  // A change empties the status line and types no dots.
  form.Meldung->setText("alt");
  form.datarecord[5]->setText("01");
  EXPECT_EQ(form.datarecord[5]->text(), "01");
  EXPECT_EQ(form.Meldung->text(), "");
  // The focus event leaves the status line alone.
  form.Meldung->setText("Dokumentkontrolle erforderlich !");
  form.datarecord_GotFocus(5);
  EXPECT_EQ(form.Meldung->text(), "Dokumentkontrolle erforderlich !");

  // A wrongly written date keeps the focus; a minor's year alone is refused.
  form.datarecord[5]->setText("1.2.1980");
  int index = 5;
  form.datarecord[8]->setFocus();
  form.datarecord_LostFocus(index);
  EXPECT_EQ(form.focusWidget(), form.datarecord[5]);
  EXPECT_EQ(form.Meldung->text(),
            QStringLiteral("Bitte Geburtsdatum überprüfen. Format DD.MM.YYYY  oder nur "
                           "Jahreszahl wenn so im Ausweis - Beispiel - 01.06.1980"));
  form.datarecord[5]->setText("2010");
  form.datarecord_LostFocus(index);
  EXPECT_EQ(form.Meldung->text(), "Der Gast ist noch keine 18 Jahre alt !");
  EXPECT_FALSE(shown(form.SaveDatensatz));
  form.datarecord[5]->setText("01.02.1980");
  form.datarecord_LostFocus(index);
  EXPECT_TRUE(shown(form.SaveDatensatz));

  // The street keeps its final dot here; every field is tidied, the phone included.
  form.datarecord[9]->setText("markt.");
  form.datarecord[10]->setText("0228 anrufen");
  for (int i : {9, 10}) form.datarecord_LostFocus(i);
  EXPECT_EQ(form.datarecord[9]->text(), "Markt.");
  EXPECT_EQ(form.datarecord[10]->text(), "0228 Anrufen");

  // Tab in the screen order.
  QTest::keyClick(form.datarecord[11], Qt::Key_Tab);
  EXPECT_EQ(form.focusWidget(), form.datarecord[7]);

  // The restart credit: 100 seconds above 6000.
  console().LabelRestart->setText("6500");
  index = 4;
  form.datarecord_LostFocus(index);
  EXPECT_EQ(console().LabelRestart->text(), "6400");
}

}  // namespace
