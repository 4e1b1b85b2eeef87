// The console's fill procedures and the data-capture sheet's: every line of each form, for
// a full guest, an empty record and the edge cases of the field lines.
#include <gtest/gtest.h>

#include "form_tables.h"
#include "platform/clock.h"
#include "registration/datenblatt.h"
#include "registration/gastneu.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "support/qt_print.h"

namespace {

using formtables::Row;

// The buffer holds exactly the table's lines: the rows where they are given (a paragraph
// row: a line that begins so and is not empty), every other line empty.
void expectLines(const QStringList& buffer, const QList<Row>& rows, int count,
                 const std::string& what) {
  // The lines are reached by index below, so a buffer of the wrong length must end the check here.
  ASSERT_EQ(buffer.size(), count) << what;
  QList<bool> given(count, false);
  for (const Row& row : rows) {
    given[row.line] = true;
    if (row.paragraph) {
      // Every line starts with an empty text, so the second condition keeps a blank line from
      // passing for a paragraph.
      EXPECT_TRUE(buffer[row.line].startsWith(row.text) && !buffer[row.line].trimmed().isEmpty())
          << what << " line " << row.line << ": " << buffer[row.line];
    } else {
      EXPECT_EQ(buffer[row.line], row.text) << what << " line " << row.line;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (given[i]) continue;
    // This catches lines left over from an earlier fill and text that landed in the wrong line.
    EXPECT_EQ(buffer[i], QString()) << what << " line " << i;
  }
}

class FormLines : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installClock(&clock_);
    cMain& c = cMain::instance();
    c.NP->setText("Anna Berger");
    c.HalleName->setText("Spielhalle Nord");
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
  }
  formtables::Values values(const guest::GuestFields& g) const {
    // These texts repeat the staff name, the hall and the clock time set up above; change them
    // together.
    return {g, "Anna Berger", "Spielhalle Nord", "05.03.2026", "09:04:07"};
  }
  platform::ManualClock clock_{QDateTime(QDate(2026, 3, 5), QTime(9, 4, 7))};
};

TEST_F(FormLines, ConfirmationAndDeclarationOfTheGuestOnScreen) {
  struct Case {
    const char* name;
    std::function<void(guest::GuestFields&)> edit;
  } cases[] = {
      {"a full guest", [](guest::GuestFields&) {}},
      {"no guest loaded: every field line blank", [](guest::GuestFields& g) { g = {}; }},
      {"a family name without first names",
       [](guest::GuestFields& g) {
         g = {};
         g[1] = "Meier";
       }},
      {"a street without house number", [](guest::GuestFields& g) { g[11].clear(); }},
      {"a town without postcode", [](guest::GuestFields& g) { g[7].clear(); }},
      {"a postcode without town", [](guest::GuestFields& g) { g[8].clear(); }},
      {"fields of blanks count as filled",
       [](guest::GuestFields& g) {
         // A blank is not an empty string. These fields must come out as filled, unlike the same
         // fields in the case without a guest.
         g = {};
         g[4] = " ";
         g[1] = "  ";
         g[5] = " ";
         g[10] = " ";
       }},
  };
  cMain& c = cMain::instance();
  for (const Case& k : cases) {
    // Each case edits a fresh copy of the full guest, so no edit carries over into the next one.
    guest::GuestFields g = formtables::fullGuest();
    k.edit(g);
    c.setRecordFields(g);
    c.FormHausverbot();  // something else in the buffer first: each fill starts afresh
    c.FormCorona();
    expectLines(c.printtext, formtables::corona(values(g)), formtables::CoronaLineCount,
                std::string("confirmation, ") + k.name);
    // This fill finds the confirmation still in the shared buffer and must replace it completely,
    // length included.
    c.FormVersicherung();
    expectLines(c.printtext, formtables::versicherung(values(g)), formtables::VersicherungLineCount,
                std::string("declaration, ") + k.name);
  }
}

TEST_F(FormLines, TheEdgeCasesReadAsTheFormsSay) {
  cMain& c = cMain::instance();
  guest::GuestFields g;
  g[1] = "Meier";
  c.setRecordFields(g);
  c.FormCorona();
  // A missing first name leaves its frame in place: the blanks on either side of nothing give "__
  // __".
  EXPECT_EQ(c.printtext[15], "Name* : __ Meier __  Vorname* : __  __ ");

  g = formtables::fullGuest();
  g[11].clear();
  c.setRecordFields(g);
  c.FormCorona();
  // The blank between street and house number stays without a number: "Seltersweg", that blank,
  // nothing, then " __" makes two blanks in a row. In the declaration below it becomes the blank
  // at the end of the line.
  EXPECT_EQ(c.printtext[21], "Adresse : __ Seltersweg  __ (Strasse und Hausnummer)");
  c.FormVersicherung();
  EXPECT_EQ(c.printtext[27], "Adresse : Seltersweg ");

  g[7].clear();
  c.setRecordFields(g);
  c.FormVersicherung();
  // With a town but no postcode the separating blank remains, hence two blanks before the town.
  EXPECT_EQ(c.printtext[24], QString::fromUtf8("PLZ/Ort :  Gießen"));
  g[7] = "35390";
  g[8].clear();
  c.setRecordFields(g);
  c.FormVersicherung();
  // The town decides: without it the filler takes the place of the whole entry, even though the
  // postcode 35390 is set.
  EXPECT_EQ(c.printtext[24], "PLZ/Ort : " + formtables::us(37) + " ");
}

TEST_F(FormLines, BanApplicationAndHouseBanNameStaffHallAndDate) {
  cMain& c = cMain::instance();
  c.FormSpielersperre();
  // The expected rows are built from an empty guest, because these two forms take only the staff
  // name, the hall and the date.
  expectLines(c.printtext, formtables::spielersperre(values({})),
              formtables::SpielersperreLineCount, "ban application");
  c.FormHausverbot();
  expectLines(c.printtext, formtables::hausverbot(values({})), formtables::HausverbotLineCount,
              "house ban");
}

TEST_F(FormLines, PreliminarySelfExclusionApplicationUnderItsOwnTitle) {
  cMain& c = cMain::instance();
  c.FormHausverbot();  // something else in the buffer first: the fill starts afresh
  c.FormSelbstsperreEntwurf();
  QList<Row> rows = formtables::spielersperre(values({}));
  for (Row& row : rows)
    if (row.line == 1)
      row.text = QStringLiteral("Formular zum Antrag auf Selbstsperre - Entwurf !!!");
  expectLines(c.printtext, rows, formtables::SpielersperreLineCount, "self-exclusion draft");
}

TEST_F(FormLines, DataCaptureSheetOfTheNewGuestForm) {
  GastNeu& form = GastNeu::instance();
  form.Load();
  const guest::GuestFields g = formtables::fullGuest();
  // The empty pass must come last: the check after the loop reads the form as that pass leaves it.
  for (const bool typed : {true, false}) {
    guest::GuestFields shown;
    for (int i = 1; i <= 11; ++i) {
      form.datarecord[i]->setText(typed ? g[i] : QString());
      // The expected values are read back from the fields, so the sheet is compared with what the
      // form really shows, not with what was put in.
      shown[i] = form.datarecord[i]->text();
    }
    form.Dokument->setCurrentIndex(2);
    expectLines(datenblatt::Fill_Datenblatt(form),
                formtables::datenblatt(shown, QString::fromUtf8("Reisepass")),
                formtables::DatenblattLineCount, typed ? "sheet" : "empty sheet");
  }
  // An empty form prints the markers side by side.
  EXPECT_EQ(datenblatt::Fill_Datenblatt(form)[12], "Spitzname ALIAS : __  __ ");
}

}  // namespace
