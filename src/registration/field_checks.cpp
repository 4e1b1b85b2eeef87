/*
 * Judges what is typed into the two registration forms and returns verdicts for the forms to carry
 * out, without touching a window or keeping state. FieldLeave does the main work when a field is
 * left: postcode, birth date, button test, street and separator come in that order, and a refusal
 * ends the chain before the clean-up. For the birth date it relies on CheckBirthDate, which tries
 * a year alone first and a full date second. Smaller functions answer single questions from their
 * arguments, such as typing help, restart credit or a busy console.
 */
#include "registration/field_checks.h"

#include <cmath>

#include "guest/guest_record.h"
#include "platform/numbers.h"
#include "startup/housekeeping_rules.h"

namespace registration {

namespace {

// An index beyond the span counts as too short, so a short record gives false and is not read past
// its end.
bool longEnough(std::span<const QString> fields, std::initializer_list<int> indexes) {
  for (const int i : indexes)
    if (i >= int(fields.size()) || fields[i].size() < 2) return false;
  return true;
}

}  // namespace

std::optional<int> NextInTabOrder(int index) {
  // The loop ends one entry early so that k + 1 stays inside the array; the last field therefore
  // finds no match.
  for (std::size_t k = 0; k + 1 < std::size(ScreenOrder); ++k)
    if (ScreenOrder[k] == index) return ScreenOrder[k + 1];
  return std::nullopt;
}

QString NewGuestHint(int index) {
  switch (index) {
    case 1:
      return QStringLiteral("Nachname wie im Ausweis angegeben. OASIS Hinweise beachten.");
    case 2:
      return QStringLiteral("Alle Vornamen. Wie im Ausweis. OASIS Hinweise beachten.");
    case 3:
      return QStringLiteral("Geburtsname - leer lassen wenn im Ausweis nicht angegeben.");
    case 5:
      return QStringLiteral(
          "Geburtsdatum im Format DD.MM.JJJJ oder nur Jahreszahl wenn so im Ausweis.");
    case 6:
      return QStringLiteral(
          "In welchem Ort ist der Gast geboren ? OASIS Hinweise beachten. Wenn nicht angegeben, "
          "dann bitte NON eingeben.");
    case 7:
      return QStringLiteral("Postleitzahl - 5-stellig");
    case 8:
      return QStringLiteral("Wohnort ohne PLZ");
    case 9:
      return QStringLiteral("Wohnanschrift / Strasse - wie im Ausweis.");
    case 10:
      return QStringLiteral("Beliebig - z.B. Cafe, Cola etc.");
    // Fields without a hint, such as 4 and 11, get an empty text.
    default:
      return QString();
  }
}

QString BirthDateFormatMessage() {
  return QStringLiteral(
      "Bitte Geburtsdatum überprüfen. Format DD.MM.YYYY  oder nur Jahreszahl wenn so im "
      "Ausweis - Beispiel - 01.06.1980");
}

std::optional<int> YearOnly(const QString& text) {
  if (text.size() != 4) return std::nullopt;
  // The limit itself is refused: "1910" gives nullopt, "1911" gives 1911.
  const double value = platform::leadingNumber(text);
  if (value <= 1910) return std::nullopt;
  return int(value);
}

std::optional<QDate> FullBirthDate(FieldForm form, const QString& text) {
  // The comma is refused here because the shared date rule below serves both forms and does not
  // know which one is asking.
  if (form == FieldForm::NewGuest && text.contains(u',')) return std::nullopt;
  return guest::AcceptableBirthDate(text);
}

BirthDateVerdict CheckBirthDate(FieldForm form, const QString& text, const QDate& today,
                                int ageIndex) {
  using Kind = BirthDateVerdict::Kind;
  if (const std::optional<int> year = YearOnly(text)) {
    if (*year > today.year()) return {Kind::Future, guest::FutureBirthDateMessage()};
    // Within the current year the last day may still lie ahead: such a guest is below any
    // minimum age, but not born in the future.
    const int age = guest::AgeInYears(guest::YearOnlyBirthDay(*year), today);
    // With a minimum of 18, "2008" counts as born on 31.12.2008: on 15.01.2026 the age is 17 and
    // the guest is refused. An index without a minimum skips the test.
    if (const std::optional<int> minimum = guest::MinimumAge(ageIndex); minimum && age < *minimum)
      return {Kind::TooYoung, guest::AgeMessage(ageIndex)};
    return {};
  }
  const std::optional<QDate> birth = FullBirthDate(form, text);
  if (!birth) return {Kind::Format, BirthDateFormatMessage()};
  // One call refuses both future births and guests below the minimum age; the sign of the age then
  // tells the two kinds apart.
  if (const std::optional<QString> refusal = guest::BirthDateRefusal(*birth, today, ageIndex))
    return {guest::AgeInYears(*birth, today) < 0 ? Kind::Future : Kind::TooYoung, *refusal};
  return {};
}

DateTyping BirthDateTyping(const QString& text) {
  DateTyping typed{text, DateTyping::Caret::Unchanged};
  // "01" becomes "01." and "01.06" becomes "01.06.", so the staff need to type digits only.
  if (typed.text.size() == 2 || typed.text.size() == 5) {
    typed.text += u'.';
    typed.caret = DateTyping::Caret::End;
  }
  // This must follow the appending, as that can itself make a double dot: "1." grows to "1.." and
  // is cut back to "1.". A dot typed by hand after "01." ends the same way.
  if (typed.text.contains(QLatin1String(".."))) {
    typed.text.replace(QLatin1String(".."), QLatin1String("."));
    typed.caret = DateTyping::Caret::SelectAll;
  }
  return typed;
}

QString TidyStreet(const QString& street) {
  // One character goes per call: "Weg.-" gives "Weg.".
  if (street.endsWith(u'.') || street.endsWith(u',') || street.endsWith(u'-'))
    return street.left(street.size() - 1);
  return street;
}

LeaveVerdict FieldLeave(FieldForm form, int index, std::span<const QString> fields,
                        const QDate& today, int ageIndex) {
  using Stop = LeaveVerdict::Stop;
  using Repaint = LeaveVerdict::Repaint;
  // The default verdict stops nothing and writes nothing. A return before the button test leaves
  // showButtons false, which means only that the test was not reached.
  LeaveVerdict v;
  if (index < 0 || index >= int(fields.size())) return v;
  QString text = fields[index];

  // The postcode.
  if (index == 7 && !text.isEmpty() && !guest::PostcodeAcceptable(text)) {
    v.stop = Stop::Postcode;
    v.message = guest::PostcodeMessage();
    v.beep = true;
    v.focusBack = true;
    v.repaint = Repaint::Form;
    return v;
  }

  // The birth date: a year alone, or a full date; not in the future, the minimum age.
  if (index == 5 && !text.isEmpty()) {
    // A valid date leaves the switch and goes on to the button test, separator check and clean-up
    // like other fields.
    const BirthDateVerdict date = CheckBirthDate(form, text, today, ageIndex);
    v.message = date.message;
    switch (date.kind) {
      case BirthDateVerdict::Kind::Valid:
        break;
      case BirthDateVerdict::Kind::Format:
        v.stop = Stop::DateFormat;
        v.beep = true;
        v.focusBack = form == FieldForm::DocumentCheck;
        v.repaint = Repaint::Form;
        return v;
      case BirthDateVerdict::Kind::Future:
        v.stop = Stop::FutureDate;
        v.focusBack = true;
        return v;
      case BirthDateVerdict::Kind::TooYoung:
        v.stop = Stop::TooYoung;
        v.focusBack = true;
        v.repaint = Repaint::MessageLine;
        return v;
    }
  }

  // The buttons, counted before the clean-up.
  v.showButtons = NamesAndBirthDateGiven(fields);

  // The new-guest form tidies the street whichever field was left.
  if (form == FieldForm::NewGuest && fields.size() > 9) {
    const QString street = TidyStreet(fields[9]);
    if (street != fields[9]) {
      v.street = street;
      // The later steps must see the tidied street; otherwise the clean-up, which the form writes
      // after `street`, would bring the removed character back.
      if (index == 9) text = street;
    }
  }

  // A text that would carry the guest list's separator is refused where it was typed.
  if (const std::optional<QString> refusal = guest::SeparatorRefusal(text)) {
    // Unlike the earlier stops, this one keeps the showButtons and street already set, so the form
    // still applies both.
    v.stop = Stop::Separator;
    v.message = *refusal;
    v.beep = true;
    v.focusBack = true;
    v.repaint = Repaint::Form;
    return v;
  }

  // The clean-up: trimmed, underscores as blanks, blank runs shortened, capital initials.
  if (text.isEmpty()) return v;
  // Both stages are kept because the form writes them one after the other. An empty field has
  // returned above and is not written at all.
  const guest::Normalised normalised = guest::NormaliseField(text);
  v.trimmed = normalised.trimmed;
  v.normalised = normalised.result;
  return v;
}

double RestartCountAfterLeave(FieldForm form, double count) {
  namespace hk = startup::housekeeping;
  if (form == FieldForm::DocumentCheck)
    return hk::creditedCounter(count, hk::Credit::DocumentCheckField);
  // The new-guest form writes a whole number back.
  const double credited = hk::creditedCounter(count, hk::Credit::NewGuestField);
  // Only a count that the credit changed is rounded; an unchanged one keeps its fraction. In the
  // default rounding mode a half goes to the even neighbour, 6500.5 to 6500.
  return credited == count ? count : std::nearbyint(credited);
}

bool NamesAndBirthDateGiven(std::span<const QString> fields) {
  return longEnough(fields, {1, 2, 5});
}

bool RequiredForStore(std::span<const QString> fields) {
  // The birthplace is needed here as well, which is why NewGuestHint asks for "NON" when the
  // document gives none: its three characters pass the length test.
  return longEnough(fields, {1, 2, 5, 6});
}

bool ContactFieldsFilled(std::span<const QString> fields) {
  // One character is enough here, unlike the two that longEnough asks for; an index missing from
  // the span counts as empty.
  for (const int i : {7, 8, 9, 10, 11})
    if (i >= int(fields.size()) || fields[i].isEmpty()) return false;
  return true;
}

bool PhoneHasAreaCode(const QString& phone) {
  // Only the first character decides, so an empty text or a number starting with "+49" gives
  // false.
  return phone.startsWith(u'0');
}

bool NewGuestConsoleBusy(const QString& consoleFamilyName, bool fingerprintRunning) {
  return !consoleFamilyName.isEmpty() || fingerprintRunning;
}

bool DocumentCheckConsoleBusy(const QString& formKey, const QString& consoleKey,
                              const QString& consoleFamilyName, bool fingerprintRunning) {
  // Equal keys settle the answer before the shared rule is asked, so even a running fingerprint
  // operation does not count then. Two empty keys are equal too.
  return formKey != consoleKey && NewGuestConsoleBusy(consoleFamilyName, fingerprintRunning);
}

}  // namespace registration
