// The field checks of the new-guest and the document-check form, without a window: the
// birth date (years alone included), the postcode, the clean-up of a left field, the
// typing help of the birth date, the Tab order and the tests of the two forms' buttons,
// each for both forms where they differ.
#include <gtest/gtest.h>

#include <array>

#include "registration/field_checks.h"
#include "support/qt_print.h"

namespace {

using registration::FieldForm;
using Kind = registration::BirthDateVerdict::Kind;
using Stop = registration::LeaveVerdict::Stop;
using Repaint = registration::LeaveVerdict::Repaint;

const QDate Today(2026, 1, 15);
const QString Format = QStringLiteral(
    "Bitte Geburtsdatum überprüfen. Format DD.MM.YYYY  oder nur Jahreszahl wenn so im Ausweis "
    "- Beispiel - 01.06.1980");
const QString Future = QStringLiteral("Das Geburtsdatum liegt in der Zukunft !?!");
const QString Under18 = QStringLiteral("Der Gast ist noch keine 18 Jahre alt !");
const QString Under21 =
    QStringLiteral("Der Einlass wird erst gestattet wenn Gast mind. 21 Jahre alt ist!");

std::array<QString, 12> withField(int index, const QString& text) {
  std::array<QString, 12> fields;
  fields[index] = text;
  return fields;
}

TEST(BirthDateCheck, FullDatesAndYearsOnBothForms) {
  struct Case {
    const char* text;
    int ageIndex;  // -1: no minimum age chosen
    Kind kind;
    QString message;
  };
  const Case cases[] = {
      {"01.06.1980", 0, Kind::Valid, ""},
      {"15.01.2008", 0, Kind::Valid, ""},  // 18 on the birthday itself
      {"16.01.2008", 0, Kind::TooYoung, Under18},
      {"16.01.2008", -1, Kind::Valid, ""},
      {"16.01.2005", 3, Kind::TooYoung, Under21},  // only the chosen minimum counts
      {"16.01.2026", -1, Kind::Future, Future},
      {"31.02.1980", -1, Kind::Format, Format},
      {"1.6.1980", -1, Kind::Format, Format},
      {"01.06.1980 ", -1, Kind::Format, Format},
      {"01:06:1980", -1, Kind::Format, Format},
      {"01,06,1980", -1, Kind::Format, Format},
      // A year alone: from 1911 on; the year 1910 reads as a (wrong) full date.
      {"1911", 0, Kind::Valid, ""},
      {"1910", -1, Kind::Format, Format},
      {"19x1", -1, Kind::Format, Format},
      // A year alone counts as born on 31 December: the future and the minimum age apply.
      {"2999", -1, Kind::Future, Future},
      {"2027", -1, Kind::Future, Future},
      {"2026", -1, Kind::Valid, ""},
      {"2026", 0, Kind::TooYoung, Under18},
      {"2008", 0, Kind::TooYoung, Under18},  // 18 only on 31.12.2026
      {"2007", 0, Kind::Valid, ""},
      {"2005", 3, Kind::TooYoung, Under21},
      {"2004", 3, Kind::Valid, ""},
  };
  for (const FieldForm form : {FieldForm::NewGuest, FieldForm::DocumentCheck}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.text) + " / index " + std::to_string(k.ageIndex) +
                   (form == FieldForm::NewGuest ? " / new guest" : " / document check"));
      const registration::BirthDateVerdict verdict =
          registration::CheckBirthDate(form, QString::fromUtf8(k.text), Today, k.ageIndex);
      EXPECT_EQ(verdict.kind, k.kind);
      EXPECT_EQ(verdict.message, k.message);
    }
  }
  // The store takes only a full date; a year alone is refused there.
  EXPECT_TRUE(registration::FullBirthDate(FieldForm::NewGuest, "01.06.1980"));
  EXPECT_FALSE(registration::FullBirthDate(FieldForm::NewGuest, "1980"));
}

// What leaving a field does on each form: the stops with their beep, focus and repaint,
// the street tidy (new-guest form only) and the buttons.
TEST(FieldLeave, StopsAndTheFormsDifferences) {
  struct Case {
    const char* name;
    int index;
    const char* text;
    int ageIndex;
    FieldForm form;
    Stop stop;
    bool beep;
    bool focusBack;
    Repaint repaint;
  };
  const FieldForm NG = FieldForm::NewGuest;
  const FieldForm DC = FieldForm::DocumentCheck;
  const Case cases[] = {
      {"postcode 0999", 7, "0999", -1, NG, Stop::Postcode, true, true, Repaint::Form},
      {"postcode 0999", 7, "0999", -1, DC, Stop::Postcode, true, true, Repaint::Form},
      {"postcode 123", 7, "123", -1, DC, Stop::Postcode, true, true, Repaint::Form},
      {"postcode 123456", 7, "123456", -1, NG, Stop::Postcode, true, true, Repaint::Form},
      {"postcode 1234", 7, "1234", -1, NG, Stop::None, false, false, Repaint::None},
      {"postcode 01067", 7, "01067", -1, DC, Stop::None, false, false, Repaint::None},
      {"postcode 1234.", 7, "1234.", -1, DC, Stop::None, false, false, Repaint::None},
      {"postcode 1234a", 7, "1234a", -1, NG, Stop::None, false, false, Repaint::None},
      // A wrongly written date keeps the focus on the new-guest form only.
      {"date format", 5, "1.6.1980", -1, NG, Stop::DateFormat, true, false, Repaint::Form},
      {"date format", 5, "1.6.1980", -1, DC, Stop::DateFormat, true, true, Repaint::Form},
      {"future", 5, "01.01.2999", -1, NG, Stop::FutureDate, false, true, Repaint::None},
      {"future year", 5, "2999", -1, DC, Stop::FutureDate, false, true, Repaint::None},
      {"too young", 5, "16.01.2008", 0, NG, Stop::TooYoung, false, true, Repaint::MessageLine},
      {"too young year", 5, "2008", 0, DC, Stop::TooYoung, false, true, Repaint::MessageLine},
      {"separator", 1, "Meier---x", -1, NG, Stop::Separator, true, true, Repaint::Form},
      {"separator", 9, "Weg -", -1, DC, Stop::Separator, true, true, Repaint::Form},
      {"empty date", 5, "", 0, DC, Stop::None, false, false, Repaint::None},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + (k.form == NG ? " / new guest" : " / document check"));
    const auto fields = withField(k.index, QString::fromUtf8(k.text));
    const registration::LeaveVerdict v =
        registration::FieldLeave(k.form, k.index, fields, Today, k.ageIndex);
    EXPECT_EQ(v.stop, k.stop);
    EXPECT_EQ(v.beep, k.beep);
    EXPECT_EQ(v.focusBack, k.focusBack);
    EXPECT_EQ(v.repaint, k.repaint);
    EXPECT_EQ(v.message.isEmpty(), k.stop == Stop::None);
    if (k.stop != Stop::None) {
      EXPECT_FALSE(v.trimmed);
      EXPECT_FALSE(v.showButtons);
    }
  }
}

TEST(FieldLeave, StreetTidyAndButtons) {
  std::array<QString, 12> fields;
  fields[1] = "Meier";
  fields[2] = "Jo";
  fields[5] = "1980";
  fields[9] = "Weg.-";
  // Leaving any field: the new-guest form drops one final dot, comma or hyphen of the
  // street (two leaves for two), the document-check form leaves it; both show their buttons.
  const auto ng = registration::FieldLeave(FieldForm::NewGuest, 4, fields, Today, -1);
  EXPECT_EQ(ng.street, QString("Weg."));
  EXPECT_TRUE(ng.showButtons);
  fields[9] = *ng.street;
  EXPECT_EQ(registration::FieldLeave(FieldForm::NewGuest, 4, fields, Today, -1).street,
            QString("Weg"));
  const auto dc = registration::FieldLeave(FieldForm::DocumentCheck, 4, fields, Today, -1);
  EXPECT_FALSE(dc.street);
  EXPECT_TRUE(dc.showButtons);
  // The street left itself is tidied, then cleaned up.
  fields[9] = "am  hang,";
  const auto street = registration::FieldLeave(FieldForm::NewGuest, 9, fields, Today, -1);
  EXPECT_EQ(street.street, QString("am  hang"));
  EXPECT_EQ(street.normalised, QString("Am Hang"));
  // A short name: no buttons (and they are never hidden by a leave).
  fields[2] = "J";
  EXPECT_FALSE(
      registration::FieldLeave(FieldForm::DocumentCheck, 2, fields, Today, -1).showButtons);
}

TEST(FieldLeave, CleanUpOfTheLeftField) {
  struct Case {
    const char* typed;
    const char* trimmed;
    std::optional<const char*> normalised;
  };
  const Case cases[] = {
      {"meier", "meier", "Meier"},
      {"  von der heide ", "von der heide", "Von Der Heide"},
      {"meier-schmidt", "meier-schmidt", "Meier-schmidt"},  // no capital after a hyphen
      {"o'neil", "o'neil", "O'neil"},
      {"McDonald", "McDonald", "McDonald"},  // nothing is lowered
      {"anna_maria", "anna_maria", "Anna Maria"},
      {"a  b", "a  b", "A B"},
      {"a   b", "a   b", "A  B"},
      {"a    b", "a    b", "A  B"},
      {"a     b", "a     b", "A B"},
      {"a       b", "a       b", "A  B"},
      {"non", "non", "Non"},
      {"ölçek ümit", "ölçek ümit", "Ölçek Ümit"},
      {"   ", "", std::nullopt},
      {"_", "_", " "},  // the underscore's blank is not trimmed again
  };
  for (const FieldForm form : {FieldForm::NewGuest, FieldForm::DocumentCheck}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(k.typed);
      const auto v =
          registration::FieldLeave(form, 8, withField(8, QString::fromUtf8(k.typed)), Today, -1);
      EXPECT_EQ(v.stop, Stop::None);
      EXPECT_EQ(v.trimmed, QString::fromUtf8(k.trimmed));
      if (k.normalised)
        EXPECT_EQ(v.normalised, QString::fromUtf8(*k.normalised));
      else
        EXPECT_FALSE(v.normalised);
    }
  }
  // An empty field is left as it is.
  const auto empty = registration::FieldLeave(FieldForm::NewGuest, 8, withField(8, ""), Today, -1);
  EXPECT_FALSE(empty.trimmed);
}

TEST(BirthDateTyping, DotsAndTheSelection) {
  using Caret = registration::DateTyping::Caret;
  struct Case {
    const char* text;
    const char* after;
    Caret caret;
  };
  const Case cases[] = {
      {"0", "0", Caret::Unchanged},       {"01", "01.", Caret::End},
      {"01.0", "01.0", Caret::Unchanged}, {"01.01", "01.01.", Caret::End},
      {"01..", "01.", Caret::SelectAll},  {"01.01..", "01.01.", Caret::SelectAll},
      {"1.", "1.", Caret::SelectAll},     {"01.01.1990", "01.01.1990", Caret::Unchanged},
      {"", "", Caret::Unchanged},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const registration::DateTyping typed = registration::BirthDateTyping(k.text);
    EXPECT_EQ(typed.text, QString(k.after));
    EXPECT_EQ(typed.caret, k.caret);
  }
}

TEST(FormRules, TabOrderRestartCreditAndButtonTests) {
  const std::pair<int, std::optional<int>> tabs[] = {{4, 1},  {1, 2},  {2, 5},   {5, 6},
                                                     {6, 3},  {3, 8},  {8, 9},   {9, 11},
                                                     {11, 7}, {7, 10}, {10, {}}, {0, {}}};
  for (const auto& [from, to] : tabs) EXPECT_EQ(registration::NextInTabOrder(from), to) << from;

  struct Credit {
    FieldForm form;
    double before;
    double after;
  };
  const Credit credits[] = {
      {FieldForm::NewGuest, 6001, 5991},      {FieldForm::NewGuest, 6000, 6000},
      {FieldForm::NewGuest, 9000.5, 8990},    {FieldForm::DocumentCheck, 6001, 5901},
      {FieldForm::DocumentCheck, 6000, 6000}, {FieldForm::DocumentCheck, 6100.5, 6000.5}};
  for (const Credit& c : credits)
    EXPECT_EQ(registration::RestartCountAfterLeave(c.form, c.before), c.after) << c.before;

  EXPECT_TRUE(registration::PhoneHasAreaCode("0221"));
  EXPECT_FALSE(registration::PhoneHasAreaCode("+49221"));
  EXPECT_FALSE(registration::PhoneHasAreaCode(""));

  std::array<QString, 12> fields;
  fields[1] = "Meier";
  fields[2] = "Jo";
  fields[5] = "1980";
  EXPECT_TRUE(registration::NamesAndBirthDateGiven(fields));
  EXPECT_FALSE(registration::RequiredForStore(fields));  // birth place missing
  fields[6] = "NON";
  EXPECT_TRUE(registration::RequiredForStore(fields));
  EXPECT_FALSE(registration::ContactFieldsFilled(fields));
  for (const int i : {7, 8, 9, 10, 11}) fields[i] = "1";
  EXPECT_TRUE(registration::ContactFieldsFilled(fields));
}

TEST(FormRules, BusyTestsOfTheTwoForms) {
  // The new-guest form: a guest on the console or a fingerprint operation.
  EXPECT_FALSE(registration::NewGuestConsoleBusy("", false));
  EXPECT_TRUE(registration::NewGuestConsoleBusy("Meier", false));
  EXPECT_TRUE(registration::NewGuestConsoleBusy("", true));
  // The document-check form: only when the console works on another guest.
  EXPECT_FALSE(registration::DocumentCheckConsoleBusy("KEY1", "KEY1", "Meier", true));
  EXPECT_TRUE(registration::DocumentCheckConsoleBusy("KEY1", "KEY2", "Meier", false));
  EXPECT_FALSE(registration::DocumentCheckConsoleBusy("KEY1", "KEY2", "", false));
  EXPECT_TRUE(registration::DocumentCheckConsoleBusy("KEY1", "", "", true));
}

TEST(FormRules, NewGuestHints) {
  EXPECT_EQ(registration::NewGuestHint(5),
            "Geburtsdatum im Format DD.MM.JJJJ oder nur Jahreszahl wenn so im Ausweis.");
  EXPECT_EQ(registration::NewGuestHint(9), "Wohnanschrift / Strasse - wie im Ausweis.");
  for (const int none : {0, 4, 11}) EXPECT_TRUE(registration::NewGuestHint(none).isEmpty());
}

}  // namespace
