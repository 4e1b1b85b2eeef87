// The found guest on the console: the document check and the completeness check with the
// document-check form, the steps after a single hit (fingerprint count, card buttons, face
// data, pictures, messages), an entry with missing parts, the document reader's road
// through the search command and the clicks into the search boxes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTreeWidget>

#include "devices/qn_chipcard.h"
#include "guest/record_codec.h"
#include "platform/clock.h"
#include "platform/document_scanner.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "registration/gastcontrol.h"
#include "registration/gastneu.h"
#include "registration/mobile.h"
#include "registration/mrz_main.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"
#include "support/data_root.h"
#include "support/qt_print.h"

namespace {

using startup::twipsToPixels;
using testsupport::pictureBytes;

// Identifies the station's login for the tests. SetUp stores it, and the loops that search again
// after forms::unloadAll() store it once more, so every console that searches starts with the same
// value.
const QString LoginId = QStringLiteral("ab3xyz");
// The request left on screen by a single hit when no admission check follows. Most cases compare
// it whole; the automatic check case tests only its opening words, because there the check's
// verdict may have replaced it.
const QString FoundMessage = QStringLiteral(
    "Datensatz gefunden. Bitte vergleichen Sie die Daten mit dem Personalausweis und starten "
    "dann die Prüfung ?");
// The resting text of the family-name box. A finished single hit and the clearing of the console
// both bring it back, and a click into the box treats it like an empty box, not like typed text.
const QString Hint = QStringLiteral("Bitte Suchtext eingeben.");

// A guest in letters; the list holds it in token form as the record's save stores it.
guest::GuestFields guestFields(const QString& key) {
  // The order is fixed and the tests change fields by index: 0 key, 1 family name, 2 first names,
  // 5 date of birth, 6 place of birth, 7 postcode, 8 town, 9 street, 10 phone, 11 house number, 12
  // document, 13 card. The "xy" in 3 and 4 is filler that loads as empty. Unchanged, this guest
  // passes both the document check and the completeness check.
  return {key,     "Müller",      "Jürgen",  "xy",      "xy", "01.02.1980",      "Köln",
          "50667", "Köln",        "Domstr.", "0221123", "5",  "Personalausweis", "",
          "",      "0-01.01.2020"};
}

// Takes the fields by value because EncodeDatensatz changes them in place, so the caller's letters
// stay readable for later comparisons. Each field is followed by "---", the last one too: 16
// fields give 16 separators.
QString listLine(guest::GuestFields fields) {
  guest::EncodeDatensatz(fields);
  QString line;
  for (const QString& f : fields) line += f + QStringLiteral("---");
  return line;
}

// Samples the middle pixel, away from borders and scaling effects at the edges. A label without a
// picture gives an invalid QColor, so the size is never used to index a null image.
QColor centreColour(const QLabel* label) {
  const QImage image = label->pixmap().toImage();
  return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Asks for the widget's own hidden flag and not for isVisible(), which is also false for a child
// whose window is not on screen. The tests can so read what the code decided without opening the
// console window. A null pointer counts as not shown.
bool shown(const QWidget* w) {
  return w && !w->isHidden();
}

// The forms are single instances reached through instance(), so state would run from one test into
// the next. The fixture gives each test the login and an empty guest list, and throws all forms
// away at the end. Loops over cases do the same by hand between cases.
class FoundGuest : public ::testing::Test {
 protected:
  // The login is set before the console is asked for, the order the loops repeat after unloading.
  // List 0 is then emptied so that a search can hit only the guests the test adds itself.
  void SetUp() override {
    start::instance().quendalID = LoginId;
    cMain& c = cMain::instance();
    c.spielerdata[0].clear();
  }
  void TearDown() override { forms::unloadAll(); }

  // Puts the guest straight into the console's list in memory. Loops that unload the forms add
  // their guests again afterwards, since the console they get is a new one.
  void addGuest(const guest::GuestFields& fields) {
    cMain::instance().spielerdata[0].append(listLine(fields));
  }
  // Writes both boxes each time, so a first name left from an earlier search cannot narrow the
  // next one. The click handler is called directly and has finished on return, so expectations can
  // follow without an event loop.
  void search(const QString& family, const QString& first = QString()) {
    cMain& c = cMain::instance();
    c.suchfeld->setText(family);
    c.suchfeld2->setText(first);
    c.suchen_Click();
  }
  // Goes through setChecked, so handlers tied to the box run as for a real click. One switch can
  // therefore change another, and the order of calls matters. The assertion ends only this helper;
  // the calling test would run on.
  static void setSwitch(QCheckBox* box, bool value) {
    ASSERT_NE(box, nullptr);
    box->setChecked(value);
  }
  // Reads the hand-off file for the found guest. An empty optional means it could not be read, so
  // EXPECT_TRUE(ldat()) asks only whether the file is there, not what it holds.
  static std::optional<QByteArray> ldat() {
    return platform::readFileBytes(DataFolder::file(QStringLiteral("ldat.ini")));
  }
  // A console of its own for the next case, and the guest picture folder empty.
  static void afreshWithPictureFolder(const QString& folder) {
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    platform::deleteFilesIn(folder);
    ASSERT_TRUE(platform::makeFolder(folder));
  }
};

// --- Document check ---------------------------------------------------------------------

TEST_F(FoundGuest, DocumentCheckOpensTheFormWithTheGuestAndGoesOnWithTheSearch) {
  // The form opens when the check is on, the place of birth is not exactly "INTERN" and the
  // document is either empty or exactly "Führerschein". Both words are compared with case:
  // "führerschein" passes as a document, and "Intern" does not exempt the guest.
  struct Case {
    const char* name;
    const char* birthPlace;
    const char* documentType;
    bool dcOn;
    bool opens;
  };
  const Case cases[] = {
      {"no document", "Berlin", "", true, true},
      {"driving licence", "Berlin", "Führerschein", true, true},
      {"identity card", "Berlin", "Personalausweis", true, false},
      {"driving licence lower case is a document", "Berlin", "führerschein", true, false},
      {"in-house person", "INTERN", "", true, false},
      {"INTERN differs in case", "Intern", "", true, true},
      {"check switched off", "Berlin", "", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A form left open by the case before would be kept as it is by the check, so each case needs
    // new forms. The switch and the guest are then set again from scratch.
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    cMain& c = cMain::instance();
    setSwitch(Settings::instance().DC, k.dcOn);
    auto fields = guestFields("DOCK0001");
    fields[6] = QString::fromUtf8(k.birthPlace);
    fields[12] = QString::fromUtf8(k.documentType);
    addGuest(fields);
    search("DOCK0001");

    // The search goes on either way: the guest on screen, the hand-off file, the message.
    EXPECT_EQ(c.datarecord[1]->text(), "Müller");
    EXPECT_EQ(c.Meldung->text(), FoundMessage);
    ASSERT_TRUE(ldat());
    EXPECT_TRUE(shown(c.CheckIt));

    // exists() comes first because instance() would itself create the form. The same pair is used
    // wherever a test asks whether a form stayed away.
    const bool open = forms::exists<GastControl>() && GastControl::instance().isVisible();
    // Asserted and not only expected: the lines below read the form's fields, which make sense
    // only if the open state matches the case.
    ASSERT_EQ(open, k.opens);
    if (!open) continue;
    GastControl& form = GastControl::instance();
    EXPECT_EQ(form.Meldung->text(), "Dokumentkontrolle erforderlich !");
    // Compares with the console's fields and not with the table, so the form must carry exactly
    // what the search put on screen. The form has one field more than the 16 stored ones, index
    // 16, which is checked on its own below.
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(form.datarecord[i]->text(), c.datarecord[i]->text()) << "field " << i;
      // The staff correct what the document shows; the key stays as stored.
      EXPECT_EQ(form.datarecord[i]->isEnabled(), i != 0) << "field " << i;
    }
    EXPECT_EQ(form.datarecord[7]->text(), "50667");
    EXPECT_EQ(form.datarecord[8]->text(), "Köln");  // letters, not tokens
    EXPECT_TRUE(form.datarecord[16]->isEnabled());
    // Comparing the two codes alone would also pass if both were empty, so the console's code is
    // first required to hold something.
    EXPECT_FALSE(c.IDCode.isEmpty());
    EXPECT_EQ(form.IDCode->text(), c.IDCode);
    // The document list as the form's load leaves it.
    EXPECT_TRUE(shown(form.Dokument));
    EXPECT_TRUE(shown(form.Label16));
    // Entry 0 stays selected for the driving licence guest too, although "Führerschein" is entry
    // 3: the stored document is not preselected in the list.
    ASSERT_EQ(form.Dokument->count(), 5);
    EXPECT_EQ(form.Dokument->currentIndex(), 0);
    EXPECT_EQ(form.Dokument->itemText(3), "Führerschein");
  }
}

// --- Completeness check -----------------------------------------------------------------

TEST_F(FoundGuest, CompletenessCheckHandsAnIncompleteGuestToTheFormAndClearsTheConsole) {
  // A guest counts as incomplete only with both switches on. Missing contact data or a phone
  // number beginning with "+" then hands the guest over. With either switch off, even a guest with
  // no contact data at all goes through as a normal hit.
  struct Case {
    const char* name;
    bool logFile;
    bool complete;  // Settings.CovidVoll
    const char* street;
    const char* houseNumber;  // stored text; "xy" loads empty
    const char* postcode;
    const char* town;
    const char* phone;
    bool incomplete;
    // The phone, field 10, is in every list of an incomplete guest, even when it is filled. With
    // postcode and town missing and phone "0221", fields 7, 8 and 10 take input, while street and
    // house number stay locked.
    QList<int> editable;  // fields 0..11 of the form that take input afterwards
  };
  const Case cases[] = {
      {"all there", true, true, "Domstr.", "5", "50667", "Köln", "0221123", false, {}},
      {"list off", false, true, "", "", "", "", "", false, {}},
      {"completeness off", true, false, "", "", "", "", "", false, {}},
      {"no phone", true, true, "Domstr.", "5", "50667", "Köln", "", true, {10}},
      {"phone with plus", true, true, "Domstr.", "5", "50667", "Köln", "+49221", true, {10}},
      {"house number stored xy",
       true,
       true,
       "Domstr.",
       "xy",
       "50667",
       "Köln",
       "0221",
       true,
       {10, 11}},
      {"house number 5xy keeps 5",
       true,
       true,
       "Domstr.",
       "5xy",
       "50667",
       "Köln",
       "0221",
       false,
       {}},
      {"all contact data missing", true, true, "", "", "", "", "", true, {7, 8, 9, 10, 11}},
      {"postcode and town missing", true, true, "Domstr.", "5", "", "", "0221", true, {7, 8, 10}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    // Removes the file of the case before. Otherwise a leftover would fail the incomplete cases,
    // which expect no file, and would hide a missing write in the complete ones.
    platform::deleteFile(DataFolder::file(QStringLiteral("ldat.ini")));
    cMain& c = cMain::instance();
    // The document check needs no switching here: guestFields carries "Personalausweis", which
    // that check accepts, so a form on screen can come only from the completeness check.
    setSwitch(Settings::instance().CovidLogFile, k.logFile);
    setSwitch(Settings::instance().CovidVoll, k.complete);
    // A gate event on screen: the clearing keeps its label.
    c.InputM->show();
    auto fields = guestFields("COVI0001");
    fields[9] = QString::fromUtf8(k.street);
    fields[11] = QString::fromUtf8(k.houseNumber);
    fields[7] = QString::fromUtf8(k.postcode);
    fields[8] = QString::fromUtf8(k.town);
    fields[10] = QString::fromUtf8(k.phone);
    addGuest(fields);
    search("COVI0001");

    // A complete guest takes the whole road of a single hit: record and message on screen,
    // hand-off file written and the clear timer running. The incomplete branch below expects the
    // opposite of each.
    if (!k.incomplete) {
      EXPECT_FALSE(forms::exists<GastControl>() && GastControl::instance().isVisible());
      EXPECT_EQ(c.datarecord[0]->text(), "COVI0001");
      EXPECT_EQ(c.Meldung->text(), FoundMessage);
      EXPECT_TRUE(ldat());
      EXPECT_TRUE(c.Timer1->isActive());
      // The filler is removed wherever it stands in the stored text: "5xy" loads as "5" and is
      // complete, while a bare "xy" loads as empty and is missing.
      if (QByteArray(k.houseNumber) == "5xy") {
        EXPECT_EQ(c.datarecord[11]->text(), "5");
      }
      continue;
    }
    // The form gets the guest with the contact fields to fill in.
    ASSERT_TRUE(forms::exists<GastControl>());
    GastControl& form = GastControl::instance();
    ASSERT_TRUE(form.isVisible());
    // Both checks use the same form, so this message is what tells staff, and this test, which of
    // them opened it. The document list and its label are hidden here, unlike after the document
    // check.
    EXPECT_EQ(form.Meldung->text(), "Weitere Daten erforderlich - Covid19 Maßnahme!");
    EXPECT_EQ(form.datarecord[0]->text(), "COVI0001");
    EXPECT_EQ(form.datarecord[1]->text(), "Müller");
    EXPECT_EQ(form.datarecord[11]->text(),
              QByteArray(k.houseNumber) == "xy" ? QString() : QString::fromUtf8(k.houseNumber));
    EXPECT_FALSE(form.IDCode->text().isEmpty());
    EXPECT_TRUE(form.Dokument->isHidden());
    EXPECT_TRUE(form.Label16->isHidden());
    for (QLabel* caption : {form.Label10, form.Label13, form.Label14, form.Label15})
      EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(255, 0, 0))
          << caption->objectName();
    // Runs over all 17 fields. From 12 on they take input in every incomplete case; below that,
    // only the ones listed in the case do, so a filled field such as the family name is locked.
    for (int i = 0; i <= 16; ++i)
      EXPECT_EQ(form.datarecord[i]->isEnabled(), i >= 12 || k.editable.contains(i))
          << "field " << i;
    // The search ends there: the console is cleared, nothing of the found-guest steps.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c.datarecord[i]->text(), "") << "field " << i;
    EXPECT_EQ(c.suchfeld->text(), Hint);
    EXPECT_NE(c.Meldung->text(), FoundMessage);
    // The completeness check comes before the hand-off. If it ran later, the file would already
    // name a guest whose data is still missing.
    EXPECT_FALSE(ldat());
    EXPECT_FALSE(c.Timer1->isActive());
    EXPECT_FALSE(shown(c.CheckIt));
    EXPECT_FALSE(shown(c.sendmess));
    EXPECT_TRUE(shown(c.InputM));
    // The early end must leave the flag at 0 just as a full single hit does, because the steps
    // that normally follow a hit are skipped.
    EXPECT_EQ(c.SuppressFlag, 0);
    // No new-guest form: somebody was found.
    EXPECT_FALSE(forms::exists<GastNeu>() && GastNeu::instance().isVisible());
  }
}

// Three searches run against one form that stays open: a guest failing both checks, an incomplete
// one, and one with full contact data but no document. Only the first may fill the form. The
// completeness check still clears the console each time it fails, whether or not it could use the
// form.
TEST_F(FoundGuest, AFormOnScreenIsLeftAsItIsByBothChecks) {
  cMain& c = cMain::instance();
  // Switching the attendance list on in the settings form unticks the document check; a
  // station's stored settings can still have both.
  setSwitch(Settings::instance().CovidLogFile, true);
  setSwitch(Settings::instance().CovidVoll, true);
  // Ticked last on purpose. Ticking the attendance list afterwards would untick this box again,
  // and only the completeness check would be left to test.
  setSwitch(Settings::instance().DC, true);
  auto first = guestFields("BOTH0001");
  first[12] = "Führerschein";
  first[10] = "";  // incomplete too
  addGuest(first);
  auto second = guestFields("BOTH0002");
  second[1] = "Schulz";
  second[12] = "";
  second[9] = "";
  addGuest(second);

  // Both checks fail for one guest: the document check opens the form, the completeness
  // check finds it open, leaves it, and clears the console.
  search("BOTH0001");
  ASSERT_TRUE(forms::exists<GastControl>());
  GastControl& form = GastControl::instance();
  ASSERT_TRUE(form.isVisible());
  EXPECT_EQ(form.Meldung->text(), "Dokumentkontrolle erforderlich !");
  EXPECT_TRUE(shown(form.Dokument));
  EXPECT_TRUE(shown(form.Label16));
  // The document check's fields take corrections: the missing phone can be filled in.
  EXPECT_TRUE(form.datarecord[10]->isEnabled());
  EXPECT_EQ(form.datarecord[0]->text(), "BOTH0001");
  // Kept to prove later that the second search did not write its own code into the open form.
  const QString firstIdCode = form.IDCode->text();
  EXPECT_FALSE(firstIdCode.isEmpty());
  EXPECT_EQ(c.datarecord[0]->text(), "");
  EXPECT_FALSE(ldat());

  // Another incomplete guest while the staff work in the form: the form keeps the first
  // guest and the staff's typing; the console is cleared again.
  form.datarecord[12]->setText("Reisepass");
  // Field 12 now holds typing that is stored nowhere. If the form were filled again, "Reisepass"
  // would be overwritten and the staff's work lost.
  search("BOTH0002");
  EXPECT_EQ(form.datarecord[0]->text(), "BOTH0001");
  EXPECT_EQ(form.datarecord[1]->text(), "Müller");
  EXPECT_EQ(form.datarecord[12]->text(), "Reisepass");
  EXPECT_EQ(form.IDCode->text(), firstIdCode);
  EXPECT_EQ(c.datarecord[1]->text(), "");
  EXPECT_FALSE(ldat());

  // A complete guest without a document while the form is open: no check touches the
  // form, and the found-guest steps run.
  auto third = guestFields("BOTH0003");
  third[12] = "";
  addGuest(third);
  search("BOTH0003");
  EXPECT_EQ(form.datarecord[0]->text(), "BOTH0001");
  // A missing document alone does not end the search. The guest stays on the console and is handed
  // off, although the form still shows somebody else.
  EXPECT_EQ(c.datarecord[0]->text(), "BOTH0003");
  EXPECT_EQ(c.Meldung->text(), FoundMessage);
  EXPECT_TRUE(ldat());
}

// --- After a guest is found --------------------------------------------------------------

TEST_F(FoundGuest, FingerprintCountAndButtons) {
  // With the switch on, the buttons follow the number of own rows: enrolling is offered below two,
  // deleting from one on, and the logo appears at two or more, where the enrol button is gone.
  // With the switch off the count reads "0" even with two rows listed, and only the logo shows.
  struct Case {
    const char* name;
    bool fpOn;
    int ownRows;  // rows whose user id is the guest's stored key
    QString count;
    bool enroll, remove, logo;
  };
  const Case cases[] = {
      {"switch off", false, 2, "0", false, false, true},
      {"no record", true, 0, "0", true, false, false},
      {"one record", true, 1, "1", true, true, false},
      {"two records", true, 2, "2", false, true, true},
      {"three records", true, 3, "3", false, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    cMain& c = cMain::instance();
    setSwitch(c.FPaktiv, k.fpOn);
    // Rows of other guests, one differing from the key only in case.
    for (const char* other : {"FING0002", "fing0001", "FING00011"})
      new QTreeWidgetItem(c.lvDatabaseList, {"1", other, "", "", "", "branch.db"});
    for (int r = 0; r < k.ownRows; ++r)
      new QTreeWidgetItem(c.lvDatabaseList, {"1", "FING0001", "", "", "", "branch.db"});
    // The rows are in the list before the search, which counts them by comparing column 1 with the
    // key. "fing0001" and "FING00011" must not count, so the comparison is exact in case and
    // length.
    addGuest(guestFields("FING0001"));
    search("FING0001");
    ASSERT_EQ(c.datarecord[0]->text(), "FING0001");

    EXPECT_EQ(c.FPNOEXIST->text(), k.count);
    EXPECT_EQ(shown(c.FPenroll), k.enroll);
    EXPECT_EQ(shown(c.btnSelectionDelete), k.remove);
    EXPECT_EQ(shown(c.Piclogo), k.logo);
    // The search also marks the guest's own rows and leaves the others unmarked. With the switch
    // off nothing is marked, though two rows carry the key.
    for (int r = 0; r < c.lvDatabaseList->topLevelItemCount(); ++r) {
      const QTreeWidgetItem* row = c.lvDatabaseList->topLevelItem(r);
      EXPECT_EQ(row->isSelected(), k.fpOn && row->text(1) == "FING0001") << "row " << r;
    }
  }
}

// A single hit lists the fingerprint records first when none are listed (fingerprints on),
// and runs the admission check at once at an input point set to search automatically;
// otherwise the clear timer waits for the staff.
TEST_F(FoundGuest, ASingleHitLoadsTheFingerprintsAndStartsTheCheckWhereThePartsSay) {
  struct Case {
    const char* name;
    bool fpOn;
    bool rowsListed;
    const char* inputPoint;
    // The index pairs with the input point: box 0 belongs to the desk "I", and box 3 to gate "G3".
    // With box 0 ticked and the guest at "G3" no check starts, and "g1" does not match box 1
    // because the case of the letter counts.
    int automaticBox;  // the Sa box ticked; -1 none
    std::vector<std::string> operations;
  };
  const Case cases[] = {
      {"fingerprints on, none listed", true, false, "I", -1, {"LoadFPDatabases"}},
      {"fingerprints on, records listed", true, true, "I", -1, {}},
      {"fingerprints off", false, false, "I", -1, {}},
      {"desk set to automatic", false, false, "I", 0, {"CheckIt_Click"}},
      {"gate 3 set to automatic", false, false, "G3", 3, {"CheckIt_Click"}},
      {"only the desk automatic, guest at gate 3", false, false, "G3", 0, {}},
      {"input point in lower case", false, false, "g1", 1, {}},
      {"both, records listed first", true, false, "G5", 5, {"LoadFPDatabases", "CheckIt_Click"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    cMain& c = cMain::instance();
    setSwitch(c.FPaktiv, k.fpOn);
    if (k.rowsListed)
      new QTreeWidgetItem(c.lvDatabaseList, {"1", "OTHER", "", "", "", "branch.db"});
    c.Inputhelper->setText(k.inputPoint);
    if (k.automaticBox >= 0) setSwitch(c.Sa[k.automaticBox], true);
    addGuest(guestFields("AUTO0001"));
    addGuest(guestFields("AUTO0002"));

    std::vector<std::string> operations;
    QString shownAtCheck;
    std::optional<QByteArray> handOffAtCheck;
    // The console calls this hook with the name of an operation as it enters it. The lambda notes
    // the two of interest in order and ignores other names, so further operations during a search
    // do not disturb the comparison.
    c.OperationEntered = [&](const char* operation) {
      const std::string name(operation);
      if (name != "LoadFPDatabases" && name != "CheckIt_Click") return;
      operations.push_back(name);
      if (name == "CheckIt_Click") {
        // Taken at the moment the check begins, since the check may change the screen afterwards.
        // Reading the same values after the search could not prove that record and file were ready
        // in time.
        shownAtCheck = c.datarecord[0]->text();
        handOffAtCheck = ldat();
      }
    };
    // Several hits run neither.
    search("AUTO000");
    // "AUTO000" is the start of both keys, so the search has two hits. No fingerprint loading and
    // no check may start until one guest is settled.
    EXPECT_TRUE(operations.empty());
    search("AUTO0002");
    // The lambda refers to variables of this loop pass, so it has to go before they do. A later
    // operation would otherwise write into dead objects.
    c.OperationEntered = nullptr;

    EXPECT_EQ(operations, k.operations);
    // The check, if it runs, is the last operation, so looking at the final entry is enough. In
    // the "G5" case the list holds the loading first and the check second.
    const bool checked = !k.operations.empty() && k.operations.back() == "CheckIt_Click";
    if (checked) {
      // The guest is on screen and handed off before the check runs.
      EXPECT_EQ(shownAtCheck, "AUTO0002");
      ASSERT_TRUE(handOffAtCheck);
      EXPECT_TRUE(handOffAtCheck->contains("ID=AUTO0002"));
    }
    // Without the check the clear timer runs and the request to compare stays; the check
    // replaces the request with its verdict.
    if (!checked) {
      EXPECT_TRUE(c.Timer1->isActive());
    }
    EXPECT_EQ(c.Meldung->text().startsWith("Datensatz gefunden"), !checked) << c.Meldung->text();
  }
}

TEST_F(FoundGuest, CardButtonsFollowTheReaderInUseAndTheStoredCard) {
  struct Case {
    const char* name;
    bool readerProgram;  // VIZ\Vossum.exe present
    // An interval of 0 on the chip card form's timer stands for no card reader in use; 500 is a
    // running poll.
    int pollInterval;
    const char* card;
    bool assign, remove;
  };
  // Both buttons need a polling card reader and no document reader program. Assigning is then
  // offered with or without a stored card, while removing also needs one. The last two cases have
  // a card stored and still show neither button.
  const Case cases[] = {
      {"card reader, no card", false, 500, "", true, false},
      {"card reader, card stored", false, 500, "04A1B2C3", true, true},
      {"no card reader", false, 0, "04A1B2C3", false, false},
      {"document reader program", true, 500, "04A1B2C3", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    const QString program = QStringLiteral("C:\\ProgramData\\Qor\\quendal\\VIZ\\Vossum.exe");
    if (k.readerProgram)
      ASSERT_TRUE(platform::writeFileAtomic(program, "MZ"));
    else
      platform::deleteFile(program);
    // Set after the forms are unloaded and before the search, which reads the interval to decide
    // on the buttons.
    QN_chipcard::instance().Timer1->setInterval(k.pollInterval);
    cMain& c = cMain::instance();
    auto fields = guestFields("CARD0001");
    fields[13] = QString::fromUtf8(k.card);
    addGuest(fields);
    search("CARD0001");
    ASSERT_EQ(c.datarecord[0]->text(), "CARD0001");
    // The card number loads whichever buttons are shown, so a hidden remove button comes from the
    // reader setup and not from an empty field.
    EXPECT_EQ(c.datarecord[13]->text(), QString::fromUtf8(k.card));
    EXPECT_EQ(shown(c.chip_save[0]), k.assign);
    EXPECT_EQ(shown(c.chip_save[1]), k.remove);
  }
}

TEST_F(FoundGuest, FaceDataButtonFollowsTheFaceFileOfTheGuest) {
  struct Case {
    const char* name;
    const char* fileKey;  // whose face file exists; nullptr: none
    const char* section;
    const char* id;
    bool shownAfter;
  };
  // The button is hidden when the guest's own file has no ID under "Number", or has "0" there. An
  // ID that is present but empty still shows it, so an empty value is not the same as a missing
  // one.
  const Case cases[] = {
      {"no face file", nullptr, "Number", "", false},
      {"face record 0", "FACE0001", "Number", "0", false},
      {"face record 17", "FACE0001", "Number", "17", true},
      {"empty value", "FACE0001", "Number", "", true},
      {"other section only", "FACE0001", "Nummer", "17", false},
      {"another guest's file", "FACE0002", "Number", "17", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    // Face files outlive the forms, so unloading is not enough: a file from the case before would
    // make "no face file" or "another guest's file" pass for the wrong reason.
    platform::deleteFilesIn(QString(DataFolder::Face) + "dat\\");
    if (k.fileKey)
      iniDateien::SaveINISetting(
          QString(DataFolder::Face) + "dat\\" + QString::fromUtf8(k.fileKey) + ".ini",
          QString::fromUtf8(k.section), "ID", QString::fromUtf8(k.id));
    cMain& c = cMain::instance();
    // Set the other way first: the step decides both ways.
    c.face_del->setVisible(!k.shownAfter);
    addGuest(guestFields("FACE0001"));
    search("FACE0001");
    ASSERT_EQ(c.datarecord[0]->text(), "FACE0001");
    EXPECT_EQ(shown(c.face_del), k.shownAfter);
  }
}

TEST_F(FoundGuest, PicturePlacementFollowsTheFilesOfTheGuest) {
  // One bit for each file, so a case can combine them: Webcam | Document is 3. Broken stands for a
  // webcam file with unreadable content and writes to the same name as Webcam, so a case uses one
  // or the other.
  enum Pic { Webcam = 1, Document = 2, Face = 4, Broken = 8 };
  struct Case {
    const char* name;
    bool gpic;
    int files;
    bool picture;     // GBild shown
    int left, width;  // twips, when shown
    bool frame;
    QColor colour;  // the picture in GBild; invalid: none painted
  };
  const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
  // The face photo wins over the document photo, and the document photo over the webcam photo. The
  // first two sit at 5880 twips in a narrow box with a frame; the webcam photo sits at 4680 in a
  // wide box without one. Each source has its own colour, so the pixel shows which file was used.
  const Case cases[] = {
      {"pictures off", false, Webcam | Document | Face, false, 0, 0, false, {}},
      {"no picture file", true, 0, false, 0, 0, false, {}},
      {"webcam photo", true, Webcam, true, 4680, 5640, false, red},
      {"document photo", true, Document, true, 5880, 3241, true, green},
      {"face photo", true, Face, true, 5880, 3240, true, blue},
      {"webcam and document", true, Webcam | Document, true, 5880, 3241, true, green},
      {"all three: face wins", true, Webcam | Document | Face, true, 5880, 3240, true, blue},
      {"webcam file not a picture", true, Broken, true, 4680, 5640, false, {}},
  };
  const QString folder = QStringLiteral("c:\\Gastbilder");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    afreshWithPictureFolder(folder);
    // The key and a suffix make the file name: ".jpg" for the webcam, "VIZ.jpg" for the document
    // and "FR.jpg" for the face. All go into the folder set below, not the default one.
    auto put = [&](const char* suffix, const QByteArray& bytes) {
      ASSERT_TRUE(platform::writeFileAtomic(folder + "\\PICT0001" + suffix, bytes));
    };
    if (k.files & Webcam) put(".jpg", pictureBytes(red));
    if (k.files & Broken) put(".jpg", "not a picture");
    if (k.files & Document) put("VIZ.jpg", pictureBytes(green));
    if (k.files & Face) put("FR.jpg", pictureBytes(blue));
    // Pictures of another guest in the default folder are not the guest's.
    ASSERT_TRUE(platform::writeFileAtomic(QString(DataFolder::Pics) + "PICT0001.jpg",
                                          pictureBytes(Qt::white)));
    Settings& settings = Settings::instance();
    // Switch and folder have to be set before the search, which looks for the files as part of the
    // hit.
    setSwitch(settings.Gpic, k.gpic);
    ASSERT_TRUE(settings.GpicP->setPath(folder));
    cMain& c = cMain::instance();
    addGuest(guestFields("PICT0001"));
    search("PICT0001");
    ASSERT_EQ(c.datarecord[0]->text(), "PICT0001");

    EXPECT_EQ(shown(c.makepic), k.gpic);
    EXPECT_EQ(shown(c.GBild), k.picture);
    EXPECT_EQ(shown(c.GbildH), k.frame);
    // The check button makes room for the picture: with the box shown it moves down from 6960 to
    // 8040 twips and shrinks from 1095 to 885. Without a picture it must be back at its first
    // place.
    EXPECT_EQ(c.CheckIt->y(), twipsToPixels(k.picture ? 8040 : 6960));
    EXPECT_EQ(c.CheckIt->height(), twipsToPixels(k.picture ? 885 : 1095));
    if (k.picture) {
      EXPECT_EQ(c.GBild->x(), twipsToPixels(k.left));
      EXPECT_EQ(c.GBild->width(), twipsToPixels(k.width));
      EXPECT_EQ(c.GBild->height(), twipsToPixels(3375));  // heights stay
    }
    // In the broken case the box is shown at the webcam's place but stays empty. The file's
    // existence decides the layout, and decoding decides only whether something is painted.
    if (k.colour.isValid()) {
      EXPECT_EQ(c.GBild->pixmap().size(), c.GBild->size());  // stretched to the whole box
      EXPECT_EQ(centreColour(c.GBild), k.colour);
    } else {
      EXPECT_TRUE(c.GBild->pixmap().isNull());
    }
  }
}

TEST_F(FoundGuest, APictureIsDecodedAtTheSizeItIsShown) {
  // A camera's photo is far larger than the box: it is read at the box's size, not whole.
  // A small picture comes to the box's size as well; either way the box shows it whole.
  struct Case {
    const char* name;
    const char* suffix;
    QSize size;
    const char* format;
  };
  // The sizes cover both directions, shrinking and enlarging, and both landscape and portrait. The
  // small picture is PNG data under a ".jpg" name, so the reader must go by the content and not by
  // the file's ending.
  const Case cases[] = {
      {"large webcam photo", ".jpg", QSize(2400, 1800), "JPG"},
      {"large face photo", "FR.jpg", QSize(1800, 2400), "JPG"},
      {"small picture", "VIZ.jpg", QSize(40, 30), "PNG"},
  };
  const QString folder = QStringLiteral("c:\\Gastbilder");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    afreshWithPictureFolder(folder);
    // Green on the left half, red on the right: the picture comes whole, not cut.
    QImage picture(k.size, QImage::Format_RGB32);
    picture.fill(Qt::green);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = picture.width() / 2; x < picture.width(); ++x)
        picture.setPixelColor(x, y, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saved through a buffer first, so the file is written by the same platform call as elsewhere
    // and its format comes from the case, not from the name.
    ASSERT_TRUE(picture.save(&buffer, k.format, 90));
    ASSERT_TRUE(platform::writeFileAtomic(folder + "\\PICT0001" + k.suffix, bytes));
    Settings& settings = Settings::instance();
    setSwitch(settings.Gpic, true);
    ASSERT_TRUE(settings.GpicP->setPath(folder));
    cMain& c = cMain::instance();
    addGuest(guestFields("PICT0001"));
    search("PICT0001");
    ASSERT_EQ(c.datarecord[0]->text(), "PICT0001");

    ASSERT_TRUE(shown(c.GBild));
    // GBildorg holds the picture as it came from the file. Had the 2400 x 1800 photo been decoded
    // whole and scaled only for display, this size would differ while the one on the next line
    // would still be right.
    EXPECT_EQ(c.GBildorg->pixmap().size(), c.GBild->size());  // as decoded
    EXPECT_EQ(c.GBild->pixmap().size(), c.GBild->size());     // as shown
    const QImage shownPicture = c.GBild->pixmap().toImage();
    // JPEG compression and scaling shift colours a little, so each channel may be off by up to 47.
    // Pure green and pure red lie 255 apart in two channels and cannot be confused.
    auto near = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) < 48 && std::abs(a.green() - b.green()) < 48 &&
             std::abs(a.blue() - b.blue()) < 48;
    };
    const int y = shownPicture.height() / 2;
    // Looks at the third pixel from the left edge and the third from the right. A picture that was
    // cut, or centred with a margin, would show a wrong colour at one of them at least.
    EXPECT_TRUE(near(shownPicture.pixelColor(2, y), Qt::green));
    EXPECT_TRUE(near(shownPicture.pixelColor(shownPicture.width() - 3, y), Qt::red));
  }
}

TEST_F(FoundGuest, NothingOfThePreviousGuestStaysWhenTheNextOneHasNone) {
  cMain& c = cMain::instance();
  setSwitch(c.FPaktiv, true);
  setSwitch(Settings::instance().Gpic, true);
  QN_chipcard::instance().Timer1->setInterval(500);
  // The first guest gets something for every step: two fingerprint rows, three pictures, a face
  // record and a card. The second gets none of them, so each leftover on screen would be visible.
  for (int r = 0; r < 2; ++r)
    new QTreeWidgetItem(c.lvDatabaseList, {"1", "RICH0001", "", "", "", "branch.db"});
  for (const char* suffix : {".jpg", "VIZ.jpg", "FR.jpg"})
    ASSERT_TRUE(platform::writeFileAtomic(QString(DataFolder::Pics) + "RICH0001" + suffix,
                                          pictureBytes(Qt::blue)));
  iniDateien::SaveINISetting(QString(DataFolder::Face) + "dat\\RICH0001.ini", "Number", "ID", "4");
  auto rich = guestFields("RICH0001");
  rich[13] = "04A1B2C3";
  addGuest(rich);
  auto plain = guestFields("PLAI0001");
  plain[1] = "Schulz";
  addGuest(plain);

  search("RICH0001");
  // These are assertions because the test proves nothing unless the first guest really filled the
  // screen: a button that was never shown would also count as gone afterwards.
  ASSERT_EQ(c.datarecord[0]->text(), "RICH0001");
  ASSERT_EQ(c.FPNOEXIST->text(), "2");
  ASSERT_TRUE(shown(c.btnSelectionDelete));
  ASSERT_TRUE(shown(c.chip_save[1]));
  ASSERT_TRUE(shown(c.face_del));
  ASSERT_TRUE(shown(c.GbildH));
  ASSERT_FALSE(c.GBild->pixmap().isNull());

  // The next single hit without the screen reset between.
  search("PLAI0001");
  // Each step has to write its off state as well as its on state, since nothing is cleared between
  // two single hits. A step that only switched things on would leave the first guest's picture or
  // card button beside the second guest's name.
  ASSERT_EQ(c.datarecord[0]->text(), "PLAI0001");
  EXPECT_EQ(c.datarecord[13]->text(), "");
  EXPECT_EQ(c.FPNOEXIST->text(), "0");
  EXPECT_TRUE(shown(c.FPenroll));
  EXPECT_FALSE(shown(c.btnSelectionDelete));
  EXPECT_FALSE(shown(c.Piclogo));  // fewer than two records: room for the enrol button
  for (int r = 0; r < c.lvDatabaseList->topLevelItemCount(); ++r)
    EXPECT_FALSE(c.lvDatabaseList->topLevelItem(r)->isSelected()) << "row " << r;
  EXPECT_TRUE(shown(c.chip_save[0]));
  EXPECT_FALSE(shown(c.chip_save[1]));
  EXPECT_FALSE(shown(c.face_del));
  EXPECT_FALSE(shown(c.GBild));
  EXPECT_FALSE(shown(c.GbildH));
  EXPECT_TRUE(c.GBild->pixmap().isNull());
  EXPECT_TRUE(shown(c.makepic));
  EXPECT_EQ(c.CheckIt->y(), twipsToPixels(6960));
  EXPECT_EQ(c.CheckIt->height(), twipsToPixels(1095));

  // And the first guest again: the count starts from zero, not from the last value.
  search("RICH0001");
  // A count carried on from an earlier search would not come back to exactly "2" here.
  EXPECT_EQ(c.FPNOEXIST->text(), "2");
  EXPECT_TRUE(shown(c.GbildH));
}

TEST_F(FoundGuest, MessagesAndButtonsOfASingleHitAlsoOnTheTouchFrontEnd) {
  for (const bool mobileOnScreen : {false, true}) {
    SCOPED_TRACE(mobileOnScreen ? "touch front end on screen" : "console only");
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    platform::deleteFile(DataFolder::file(QStringLiteral("ldat.ini")));
    cMain& c = cMain::instance();
    Mobile& mobile = Mobile::instance();
    // "alt" is a marker: if it is still there after the search, the touch front end was not
    // written to. The form exists in both passes and only show() differs, so being on screen and
    // not merely being loaded is what decides.
    mobile.Meldung->setText("alt");
    mobile.suchfeld->setText("alt");
    mobile.Ergebnisse->addItem("alt");
    mobile.Ergebnisse->show();
    if (mobileOnScreen) mobile.show();
    // Each widget and the flag start in the state opposite to the expected one, so a step that was
    // skipped cannot pass by chance.
    c.sendmess->hide();
    c.cUni2->show();
    c.SaveDatensatz->show();
    c.FPIdent->show();
    c.SuppressFlag = 1;
    auto fields = guestFields("MESS0001");
    fields[2] = "";  // no first names: "VN" stays with an empty value
    addGuest(fields);
    search("MESS0001");

    EXPECT_EQ(c.Meldung->text(), FoundMessage);
    EXPECT_TRUE(shown(c.sendmess));
    EXPECT_FALSE(shown(c.cUni2));
    EXPECT_TRUE(shown(c.PicNo));
    EXPECT_TRUE(shown(c.PicOK));
    EXPECT_TRUE(shown(c.CheckIt));
    EXPECT_FALSE(shown(c.SaveDatensatz));
    EXPECT_FALSE(shown(c.FPIdent));
    EXPECT_EQ(c.SuppressFlag, 0);
    EXPECT_EQ(c.suchfeld->text(), Hint);
    EXPECT_EQ(c.suchfeld2->text(), "");
    for (int i = 0; i <= 11; ++i) EXPECT_FALSE(c.datarecord[i]->isEnabled()) << "field " << i;
    ASSERT_TRUE(ldat());
    // Compared byte by byte: CRLF line ends, the order ID, VN, NN, and the ü as the single byte FC
    // and not as UTF-8. The guest has no first names, yet the VN line is written with nothing
    // behind the equals sign.
    EXPECT_EQ(*ldat(), QByteArray("[DATA]\r\nID=MESS0001\r\nVN=\r\nNN=M\xfcller\r\n"));
    EXPECT_EQ(mobile.Meldung->text(), mobileOnScreen ? FoundMessage : QString("alt"));
    EXPECT_EQ(mobile.suchfeld->text(), mobileOnScreen ? Hint : QString("alt"));
    // The result list is hidden only when the touch front end is on screen. Its one entry remains
    // in both passes, so hiding does not empty it.
    EXPECT_EQ(mobile.Ergebnisse->isHidden(), mobileOnScreen);
    EXPECT_EQ(mobile.Ergebnisse->count(), 1);  // hidden, entries kept
  }
}

// --- An entry with fewer than 16 parts ---------------------------------------------------

TEST_F(FoundGuest, AShortEntryEmptiesTheFieldsItHasNoPartFor) {
  struct Case {
    const char* name;
    QString entry;
    int parts;  // fields that get a part
  };
  // These entries go into the list as plain text, past listLine, because that would give each of
  // them 16 parts. The second ends in "---", so what follows the last separator is an empty part
  // and field 3 must still come out empty.
  const Case cases[] = {
      {"key only", "KURZ0001", 1},
      {"three fields", "KURZ0002---Kurz---Karl---", 3},
      {"fifteen fields",
       "KURZ0003---Kurz---Karl---xy---xy---02.03.1970---Bonn---53111---Bonn"
       "---Weg---0228---7---Reisepass---xy---xy",
       15},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cMain& c = cMain::instance();
    // The forms are not unloaded in this loop, so the list has to be emptied by hand. The console
    // stays the same on purpose, with the fields of earlier searches in it.
    c.spielerdata[0].clear();
    addGuest(guestFields("FULL0001"));
    c.spielerdata[0].append(k.entry);
    // The full guest fills all 16 fields first. If loading the short entry skipped the fields it
    // has no part for, the full guest's values would stay beside the new key.
    search("FULL0001");
    ASSERT_EQ(c.datarecord[15]->text(), "0-01.01.2020");
    // The keys are eight characters long, so this cuts the key off the entry before the first
    // separator.
    const QString key = k.entry.left(8);
    search(key);
    ASSERT_EQ(c.datarecord[0]->text(), key);
    // Begins at the first field without a part: 1 for the key alone, 3 for three fields, and just
    // field 15 for the longest entry.
    for (int i = k.parts; i < 16; ++i) EXPECT_EQ(c.datarecord[i]->text(), "") << "field " << i;
    if (k.parts == 15) {
      EXPECT_EQ(c.datarecord[12]->text(), "Reisepass");
      EXPECT_EQ(c.datarecord[11]->text(), "7");
    }
    if (k.parts >= 3) {
      EXPECT_EQ(c.datarecord[1]->text(), "Kurz");
      EXPECT_EQ(c.datarecord[2]->text(), "Karl");
    }
    // The hand-off file names only the new guest.
    EXPECT_EQ(*ldat(), QByteArray("[DATA]\r\nID=") + key.toLatin1() +
                           "\r\nVN=" + (k.parts >= 3 ? "Karl" : "") +
                           "\r\nNN=" + (k.parts >= 2 ? "Kurz" : "") + "\r\n");
    EXPECT_EQ(c.Meldung->text(), FoundMessage);
  }
}

// --- The document reader's road through the search command --------------------------------

class ReaderSearch : public FoundGuest {
 protected:
  // Runs the base setup first, then installs a scripted scanner in place of a device. It must be
  // in place before readDocument loads the reader form.
  void SetUp() override {
    FoundGuest::SetUp();
    platform::installDocumentScanner(&scanner_);
    addGuest(guestFields("READ0001"));
  }
  void TearDown() override {
    // The order is the reverse of the setup: the forms go first, because the reader form was
    // loaded with this scanner, and only then is the pointer taken back. The scanner is a member
    // of the fixture, so the pointer must not outlive the test.
    FoundGuest::TearDown();
    platform::installDocumentScanner(nullptr);
  }
  // The reader form, loaded with its scanner, with a document read (its results, as the
  // reader fills them).
  MRZ_Main& readDocument(const char* mrz, const char* img, const char* type) {
    MRZ_Main& reader = MRZ_Main::instance();
    // Loading comes before the results are written, so whatever the load puts into the labels is
    // overwritten and not the other way round.
    reader.Load();
    reader.MRZscan->setText(QString::fromUtf8(mrz));
    reader.IMGscan->setText(QString::fromUtf8(img));
    reader.lSurname->setText("Öztürk");
    reader.lGivenName->setText("Ayşe Elif");
    reader.lDateOfBirth->setText("07.08.1991");
    reader.lType->setText(QString::fromUtf8(type));
    reader.prStatus->setText("Scan komplett. ");
    // The reader's own timer clears an unused document. It is started here so that the tests can
    // tell whether a search stopped it.
    reader.Timer1->start();
    return reader;
  }
  platform::ScriptedDocumentScanner scanner_;
  static QString field(GastNeu& form, int i) { return form.datarecord[i]->text(); }
  static int document(GastNeu& form) { return form.Dokument->currentIndex(); }
  // The reader form as its reset leaves it: waiting, both flags "0", no results.
  static void expectCleared(const MRZ_Main& reader) {
    // "0" in both flags means nothing has been scanned. Together with the empty results and the
    // waiting text this is the only state from which a later search cannot take over an old
    // document.
    EXPECT_EQ(reader.MRZscan->text(), "0");
    EXPECT_EQ(reader.IMGscan->text(), "0");
    for (const QLabel* result :
         {reader.lSurname, reader.lGivenName, reader.lDateOfBirth, reader.lType})
      EXPECT_EQ(result->text(), "") << result->objectName();
    EXPECT_EQ(reader.prStatus->text(), "Warte auf Dokument. Bitte Ausweis einlegen...");
  }
};

TEST_F(ReaderSearch, NobodyFoundAfterAScanFillsTheNewGuestFormFromTheDocument) {
  struct Case {
    const char* type;
    int document;
  };
  // Only the exact texts choose a document: "ID" and "I" give entry 1, and "P" gives entry 2.
  // Lower case "id", "PP" and an empty type leave the list at entry 0 for the staff to choose.
  const Case cases[] = {{"ID", 1}, {"I", 1}, {"P", 2}, {"id", 0}, {"PP", 0}, {"", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    addGuest(guestFields("READ0001"));
    GastNeu& form = GastNeu::instance();
    // With pictures on, a scan without a photo would keep the new-guest form away, so the switch
    // is off while the photo flag is "0".
    setSwitch(Settings::instance().Gpic, false);
    MRZ_Main& reader = readDocument("1", "0", k.type);
    // The first name searched for is shorter than the one on the document. Field 2 must read "Ayşe
    // Elif", which shows that the names come from the document and not from the search boxes.
    search("Öztürk", "Ayşe");

    EXPECT_TRUE(cMain::instance().suchenergebnis.isEmpty());
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(field(form, 1), "Öztürk");
    EXPECT_EQ(field(form, 2), "Ayşe Elif");
    EXPECT_EQ(field(form, 5), "07.08.1991");
    EXPECT_EQ(field(form, 6), "");
    EXPECT_EQ(form.focusWidget(), form.datarecord[5]);
    EXPECT_EQ(document(form), k.document);
    EXPECT_EQ(form.Dokument->count(), 5);
    EXPECT_FALSE(reader.Timer1->isActive());
    EXPECT_FALSE(reader.isVisible());
    // The document is used: the reader form is back to waiting.
    expectCleared(reader);
  }
}

TEST_F(ReaderSearch, ReaderRoadsOfTheSearchCommand) {
  struct Case {
    const char* name;
    bool readerLoaded;
    const char* mrz;
    const char* img;
    bool gpic;
    const char* searchText;
    const char* typedInForm;  // field 1 of the new-guest form before the search
    // expectations
    bool newGuestForm;  // the new-guest form comes up
    const char* field1;
    bool readerShown;
    bool readerTimerRuns;
  };
  // A scan fills the new-guest form only if nobody was found, the reader is loaded and the form's
  // name field is still empty. With pictures on and no photo yet, the reader form comes up in
  // place of the new-guest form. A hit gives the document back in any case.
  const Case cases[] = {
      {"hit after a scan", true, "1", "0", true, "READ0001", "", false, "", false, false},
      {"hit, reader without scan", true, "0", "0", false, "READ0001", "", false, "", false, false},
      {"nobody, pictures on, no photo", true, "1", "0", true, "Nobody", "", false, "", true, true},
      {"nobody, pictures on, photo found", true, "1", "1", true, "Nobody", "", true, "Öztürk",
       false, false},
      {"nobody, no scan", true, "0", "0", false, "Nobody", "", true, "Nobody", false, true},
      {"nobody, reader not loaded", false, "1", "0", false, "Nobody", "", true, "Nobody", false,
       false},
      {"nobody, name already in the form", true, "1", "0", false, "Nobody", "Meier", true, "Meier",
       false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    addGuest(guestFields("READ0001"));
    // Created before the search so that a name can be typed into it first. A name already there,
    // like "Meier", is kept against both the document and the search text.
    GastNeu& form = GastNeu::instance();
    form.datarecord[1]->setText(QString::fromUtf8(k.typedInForm));
    setSwitch(Settings::instance().Gpic, k.gpic);
    // Without a loaded reader the scan flags in the table are not used. The pointer stays null,
    // and the checks below then ask only that the search did not load the form by itself.
    MRZ_Main* reader = k.readerLoaded ? &readDocument(k.mrz, k.img, "P") : nullptr;
    search(QString::fromUtf8(k.searchText));

    cMain& c = cMain::instance();
    EXPECT_EQ(form.isVisible(), k.newGuestForm);
    EXPECT_EQ(field(form, 1), QString::fromUtf8(k.field1).isEmpty() && !k.newGuestForm
                                  ? QString::fromUtf8(k.typedInForm)
                                  : QString::fromUtf8(k.field1));
    if (reader) {
      EXPECT_EQ(reader->isVisible(), k.readerShown);
      EXPECT_EQ(reader->Timer1->isActive(), k.readerTimerRuns);
      // A hit, or a new-guest form filled from the document, gives the document back; a
      // document nobody used stays on the reader form until its own timer clears it.
      const bool used = !c.suchenergebnis.isEmpty() ||
                        (k.newGuestForm && QByteArray(k.mrz) == "1" && *k.typedInForm == 0);
      // A document that was used must be cleared, or the next search would take its data for
      // another person. An unused one keeps both its flag and its name, which the branch below
      // checks.
      if (used) {
        expectCleared(*reader);
      } else {
        EXPECT_EQ(reader->MRZscan->text(), QString::fromUtf8(k.mrz));
        EXPECT_EQ(reader->lSurname->text(), "Öztürk");
      }
    } else {
      EXPECT_FALSE(forms::IsFormLoaded("MRZ_Main"));
    }
    // Every end leaves the boxes and their label visible.
    EXPECT_TRUE(shown(c.suchfeld));
    EXPECT_TRUE(shown(c.suchfeld2));
    EXPECT_TRUE(shown(c.suchfeldbesch));
    if (QByteArray(k.searchText) == "READ0001") {
      EXPECT_EQ(c.datarecord[0]->text(), "READ0001");
    }
  }
}

TEST_F(ReaderSearch, TheReaderHandsItsSearchTextOverAsTheFormDoes) {
  cMain& c = cMain::instance();
  // The gate and the record on screen are leftovers of an earlier guest. The click has to clear
  // them before the reader's text is searched.
  c.Inputhelper->setText("G2");
  c.datarecord[1]->setText("Vorheriger");
  MRZ_Main& reader = readDocument("1", "1", "ID");
  // The reader form's order: click into the box, write the text, run the search.
  c.suchfeld_Click(0);
  // The text has to follow the click. Written first, it would count as typed text, and the click
  // would then leave the old record and the input point "G2" as they are.
  c.suchfeld->setText("READ0001");
  c.suchen_Click();
  EXPECT_EQ(c.datarecord[0]->text(), "READ0001");
  EXPECT_EQ(c.datarecord[1]->text(), "Müller");
  EXPECT_EQ(c.Inputhelper->text(), "I");
  EXPECT_FALSE(reader.Timer1->isActive());
  EXPECT_FALSE(forms::exists<GastNeu>() && GastNeu::instance().isVisible());
  expectCleared(reader);
}

TEST_F(ReaderSearch, TheReaderTimerGivesTheDocumentBackAndStops) {
  MRZ_Main& reader = readDocument("1", "1", "P");
  // A value other than the normal one, so that the last line can prove the interval is set back:
  // 10000 before, 5000 after. Calling the handler directly saves the waiting.
  reader.Timer1->setInterval(10000);  // as the console's document button leaves it
  reader.Timer1_Timer();
  expectCleared(reader);
  EXPECT_FALSE(reader.Timer1->isActive());
  EXPECT_EQ(reader.Timer1->interval(), 5000);
}

// Nobody found, no document: the new-guest form gets the two search texts as typed, each
// tidied as when the user leaves the field.
TEST_F(ReaderSearch, TheTypedNamesReachTheNewGuestFormTidied) {
  struct Case {
    const char* family;
    const char* first;
    const char* field1;
    const char* field2;
  };
  // Tidying trims the ends, turns "_" into a space, halves double spaces once and starts each word
  // with a capital. Three spaces therefore become two, as in "Anna  Maria", and a letter after a
  // hyphen stays small.
  const Case cases[] = {
      {"nobody", "", "Nobody", ""},
      {"öztürk", "ayşe", "Öztürk", "Ayşe"},
      {"  von_der  heide ", "anna   maria", "Von Der Heide", "Anna  Maria"},
      {"meier-schmidt", "jo", "Meier-schmidt", "Jo"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.family);
    forms::unloadAll();
    start::instance().quendalID = LoginId;
    addGuest(guestFields("READ0001"));
    search(QString::fromUtf8(k.family), QString::fromUtf8(k.first));
    ASSERT_TRUE(cMain::instance().suchenergebnis.isEmpty());
    GastNeu& form = GastNeu::instance();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(field(form, 1), QString::fromUtf8(k.field1));
    EXPECT_EQ(field(form, 2), QString::fromUtf8(k.field2));
    // Only the two names may be carried over. The rest of the form has to be empty, with no
    // document chosen, because nothing else is known about the guest.
    for (const int i : {0, 3, 4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(field(form, i), "") << i;
    EXPECT_EQ(document(form), 0);
  }
}

// The new-guest form's handling of a left field, which the search runs for the names.
TEST_F(FoundGuest, NewGuestFieldLeaveChecksAndTidies) {
  // Taken from the platform clock, so the case does not age. This guest turns 18 today and is
  // accepted; the next date lies at least one day short of 18 years and is refused when the age
  // check is on.
  const QString today18 = platform::today().addYears(-18).toString("dd.MM.yyyy");
  const QString today17 = platform::today().addYears(-17).addDays(-364).toString("dd.MM.yyyy");
  const QString postcodeMessage = "Bitte PLZ überprüfen.";
  const QString dateMessage =
      "Bitte Geburtsdatum überprüfen. Format DD.MM.YYYY  oder nur Jahreszahl wenn so im "
      "Ausweis - Beispiel - 01.06.1980";
  struct Case {
    int index;
    QString text;
    int ageIndex;  // Settings.abj; -1 none
    // expectations
    QString after;
    QString message;
    QString street;  // field 9 holds "Weg." before
  };
  // The street column shows how far the handler got. After a complaint "Weg." keeps its dot,
  // because the handler ends before tidying; without one it becomes "Weg", even though another
  // field was left. The limits lie at 1911 against 1910 for a bare year, and for postcodes "1234"
  // passes while "0999" and "123456" do not.
  const Case cases[] = {
      {1, "nobody", -1, "Nobody", "", "Weg"},
      {1, "   ", -1, "", "", "Weg"},
      {6, "non", -1, "Non", "", "Weg"},
      {9, "am  hang-", -1, "Am Hang", "", "Am Hang"},
      {7, "1234", -1, "1234", "", "Weg"},
      {7, "0999", -1, "0999", postcodeMessage, "Weg."},
      {7, "123456", -1, "123456", postcodeMessage, "Weg."},
      {5, "1911", 0, "1911", "", "Weg"},
      {5, "2999", 0, "2999", "Das Geburtsdatum liegt in der Zukunft !?!", "Weg."},
      {5, "1910", -1, "1910", dateMessage, "Weg."},
      {5, "31.02.1980", -1, "31.02.1980", dateMessage, "Weg."},
      {5, "01.06.1980", 0, "01.06.1980", "", "Weg"},
      {5, "01.01.2999", -1, "01.01.2999", "Das Geburtsdatum liegt in der Zukunft !?!", "Weg."},
      {5, today18, 0, today18, "", "Weg"},
      {5, today17, 0, today17, "Der Gast ist noch keine 18 Jahre alt !", "Weg."},
      {5, today17, -1, today17, "", "Weg"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text.toStdString() + " in field " + std::to_string(k.index));
    forms::unloadAll();
    Settings::instance().abj->setCurrentIndex(k.ageIndex);
    GastNeu& form = GastNeu::instance();
    form.Load();
    // For field 9 the case's own text is the street, so the marker would only be overwritten.
    if (k.index != 9) form.datarecord[9]->setText("Weg.");
    form.datarecord[k.index]->setText(k.text);
    // Handed over as a variable so that the last check can see whether the handler changed it.
    int index = k.index;
    form.datarecord_LostFocus(index);
    EXPECT_EQ(form.datarecord[k.index]->text(), k.after);
    EXPECT_EQ(form.Meldung->text(), k.message);
    EXPECT_EQ(form.datarecord[9]->text(), k.street);
    EXPECT_EQ(index, k.index);
  }
}

TEST_F(FoundGuest, NewGuestFieldLeaveCreditsTheRestartCount) {
  // Leaving a field takes 10 off the count, but only above 6000: 6001 becomes 5991 and 6000 stays.
  // A fraction is dropped, so 9000.5 ends as 8990.
  const std::pair<const char*, const char*> cases[] = {
      {"6001", "5991"}, {"6000", "6000"}, {"9000.5", "8990"}};
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    cMain::instance().LabelRestart->setText(before);
    int index = 1;
    GastNeu::instance().datarecord_LostFocus(index);
    EXPECT_EQ(cMain::instance().LabelRestart->text(), after);
  }
}

// --- Clicks into the search boxes ----------------------------------------------------------

TEST_F(FoundGuest, ClickIntoTheFamilyNameBox) {
  // The marker "---" stands beside the box in use. It takes four characters with its space, so the
  // gap is 33 spaces here and 37 when the marker is at the other end; "Vorname" begins at column
  // 54 either way and does not jump.
  const QString familyMarker = "z.B. Familienname ---" + QString(33, u' ') + "Vorname";
  struct Case {
    const char* name;
    QString box;
    QString restart;
    QString restartAfter;
    bool clears;
  };
  // A click clears the console only if the box is empty or holds the resting hint; other text is
  // kept with the record on screen. Separately from that, the restart count loses 120 if it is
  // above 6000: 7000 becomes 6880, while 6000 and 120 stay.
  const Case cases[] = {
      {"at rest", Hint, "6001", "5881", true},
      {"empty", "", "6000", "6000", true},
      {"typed text", "Mül", "7000", "6880", false},
      {"joined text after several hits", "schmidt ", "120", "120", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    forms::unloadAll();
    cMain& c = cMain::instance();
    c.suchfeld->setText(k.box);
    c.suchfeld2->setText("Anna");
    c.suchfeldbesch->setText("z.B. Familienname" + QString(37, u' ') + "Vorname ---");
    c.LabelRestart->setText(k.restart);
    // The state before the click is chosen so that both outcomes can be told apart: a cleared
    // console loses the record, the check button and the gate, and gains cUni2, while a kept one
    // changes none of these.
    c.GastNew->show();
    c.cUni2->hide();
    c.Inputhelper->setText("G4");
    c.datarecord[1]->setText("Müller");
    c.CheckIt->show();
    c.suchfeld_Click(0);

    EXPECT_EQ(c.suchfeldbesch->text(), familyMarker);
    EXPECT_FALSE(shown(c.GastNew));
    EXPECT_EQ(c.LabelRestart->text(), k.restartAfter);
    // A cleared console also returns the input point to the desk "I". With typed text the gate
    // "G4" stays, since the guest on screen may still be the one being handled.
    if (k.clears) {
      EXPECT_EQ(c.suchfeld->text(), "");
      EXPECT_EQ(c.suchfeld2->text(), "");
      EXPECT_EQ(c.datarecord[1]->text(), "");
      EXPECT_FALSE(shown(c.CheckIt));
      EXPECT_TRUE(shown(c.cUni2));
      EXPECT_EQ(c.Inputhelper->text(), "I");
    } else {
      EXPECT_EQ(c.suchfeld->text(), k.box);
      EXPECT_EQ(c.suchfeld2->text(), "Anna");
      EXPECT_EQ(c.datarecord[1]->text(), "Müller");
      EXPECT_TRUE(shown(c.CheckIt));
      EXPECT_FALSE(shown(c.cUni2));
      EXPECT_EQ(c.Inputhelper->text(), "G4");
    }
  }
}

TEST_F(FoundGuest, ClickIntoTheFirstNameBoxOnlyMovesTheMarker) {
  cMain& c = cMain::instance();
  c.suchfeld->setText("Mül");
  c.suchfeld2->setText("");
  c.LabelRestart->setText("7000");
  c.GastNew->show();
  c.suchfeld2_Click(0);
  EXPECT_EQ(c.suchfeldbesch->text(), "z.B. Familienname" + QString(37, u' ') + "Vorname ---");
  // The count is 7000, which a click into the family-name box would lower to 6880, and GastNew is
  // on screen, which that click would hide. Both staying as they are shows that this handler
  // changes nothing but the label.
  EXPECT_EQ(c.suchfeld->text(), "Mül");
  EXPECT_EQ(c.LabelRestart->text(), "7000");
  EXPECT_TRUE(shown(c.GastNew));
  // Back in the family-name box the marker moves back.
  c.suchfeld_Click(0);
  EXPECT_EQ(c.suchfeldbesch->text(), "z.B. Familienname ---" + QString(33, u' ') + "Vorname");
}

}  // namespace
