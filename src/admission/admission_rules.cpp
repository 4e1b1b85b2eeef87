#include "admission/admission_rules.h"

#include <QRegularExpression>

#include "admission/register_query.h"
#include "guest/field_scramble.h"
#include "guest/guest_record.h"
#include "guest/word_search.h"
#include "platform/clock.h"

namespace admission {

namespace {

// Field indexes of the guest record the rules read.
constexpr int FamilyName = 1;
constexpr int FirstNames = 2;
constexpr int BirthDate = 5;
constexpr int BirthPlace = 6;
constexpr int Status = 15;

struct BlockKind {
  const char* refusal;
  const char* lapseNote;  // nullptr: never lapses
};

// Block types 1 to 5.
const BlockKind BlockKinds[] = {
    {"Der Gast hat Hausverbot ! Einlass nicht gestatten !",
     "Hausverbot aufgehoben bzw. abgelaufen."},
    {"Der Gast hat ein generelles Hausverbot ! Einlass nicht gestatten !",
     "Hausverbot aufgehoben bzw. abgelaufen."},
    {"Der Gast hat sich selbst sperren lassen ! Einlass nicht gestatten !",
     "Hausverbot aufgehoben bzw. abgelaufen."},
    {"Der Gast wurde gesperrt ! Einlass nicht gestatten !", nullptr},
    {"Der Gast wollte ein Spielpause ! Einlass nicht gestatten !",
     "Spielpause aufgehoben bzw. abgelaufen."},
};

}  // namespace

QString CheckText::repeatedEntry(QStringView marker) {
  return QStringLiteral("Doppelter Einlass ! Letzte Prüfung war um ") + marker.left(5).toString() +
         QStringLiteral(" Uhr.");
}

bool hygieneMissing(const HygienePoint& point) {
  int count = 0;
  if (point.dispenser) count = 1;
  if (point.thermal) ++count;
  if (point.dispenser && point.dispenserDone) --count;
  if (point.thermal && point.thermalDone) --count;
  return count > 0;
}

QList<int> hygieneConsumed(int point, bool oneSensorTwoDoors) {
  if (point < 0 || point > 5) return {};
  QList<int> points{point};
  if (oneSensorTwoDoors && point == 1) points << 2;
  if (oneSensorTwoDoors && point == 2) points << 1;
  return points;
}

std::optional<QDate> checkedBirthDate(const QString& text) {
  const QDate date = platform::parseDate(text);
  if (date.isValid()) return date;
  static const QRegularExpression yearOnly(
      QStringLiteral("^(?:(?:00|XX)\\.(?:00|XX)\\.)?([0-9]{4})$"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = yearOnly.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate lastDay = guest::YearOnlyBirthDay(m.capturedView(1).toInt());
  return lastDay.isValid() ? std::optional<QDate>(lastDay) : std::nullopt;
}

std::optional<QString> ageRefusal(int minimumAgeIndex, const QString& birthDate,
                                  const QDate& today) {
  const std::optional<int> minimum = guest::MinimumAge(minimumAgeIndex);
  if (!minimum) return std::nullopt;
  const std::optional<QDate> birth = checkedBirthDate(birthDate);
  const int age = birth ? guest::AgeInYears(*birth, today) : 0;
  if (age < *minimum) return guest::AgeMessage(minimumAgeIndex);
  return std::nullopt;
}

QString entryMarker(const QString& timeText, const guest::GuestFields& fields) {
  return timeText.left(5) + QStringLiteral(" - ") + fields[FamilyName] + fields[FirstNames] +
         fields[BirthDate];
}

bool isRepeatedEntry(QStringView marker, const guest::GuestFields& fields) {
  if (marker.isEmpty()) return false;
  return marker.contains(fields[FamilyName] + fields[FirstNames] + fields[BirthDate]);
}

int blockType(const QString& status) {
  const QStringList parts = status.split(QLatin1Char(';'));
  if (parts.size() < 3) return 0;
  return static_cast<int>(guest::LeadingNumber(parts.at(2)));
}

OwnBlock ownBlock(const QString& status, const QString& ownBranch, const QDate& today) {
  OwnBlock block;
  const QStringList parts = status.split(QLatin1Char(';'));
  block.type = blockType(status);
  if (block.type < 1 || block.type > 5) return block;
  if (block.type == 1 && parts.at(1) != ownBranch) return block;  // another branch's ban
  const BlockKind& kind = BlockKinds[block.type - 1];
  block.refusalText = QString::fromUtf8(kind.refusal);
  const QString until = parts.size() > 3 ? parts.at(3) : QString();
  if (block.type == 5 && until.size() == 10)
    block.refusalText += QStringLiteral(" Sperre bis ") + until;
  block.inForce = true;
  if (kind.lapseNote && until.size() == 10) {
    const QDate date = platform::parseDate(until);
    if (date.isValid() && date.daysTo(today) > 0) {
      block.inForce = false;
      block.lapsed = true;
      block.lapseNote = QString::fromUtf8(kind.lapseNote);
    }
  }
  return block;
}

Outcome decide(int state) {
  if (state == 0 || state == -1) return Outcome::Admission;
  if (state == 1) return Outcome::Refusal;
  return Outcome::RegisterError;
}

QString attendanceLine(const QDateTime& now, const guest::GuestFields& fields) {
  QStringList elements{now.date().toString(QStringLiteral("dd.MM.yyyy")),
                       now.time().toString(QStringLiteral("hh:mm:ss"))};
  // A ";" typed into a field would shift the elements after it (and cut the notes off the
  // leaving line, which is built from these elements): it is written as ",".
  for (int index : {FamilyName, FirstNames, BirthDate, 9, 11, 7, 8, 10})
    elements << QString(fields[index]).replace(QLatin1Char(';'), QLatin1Char(','));
  elements << QStringLiteral("++EINLASS++");
  return elements.join(QLatin1Char(';'));
}

QString presentGuestRow(const guest::GuestFields& fields) {
  return fields[FamilyName] + QStringLiteral("  ") + fields[FirstNames] + QStringLiteral("  ") +
         fields[BirthDate];
}

CheckResult runCheck(const CheckInput& input, const CheckSteps& steps) {
  CheckResult r;
  r.fields = input.fields;
  r.inputPoint = input.inputPoint;
  r.loaded = input.fields;
  guest::GuestFields& f = r.fields;

  // 1. Counter limit.
  if (input.counterFull) {
    r.exit = Exit::CounterFull;
    r.status = CheckText::CounterFull;
    return r;
  }
  r.status = QString();

  // 2. Hygiene of the input point.
  const int point = guest::inputPointIndex(input.inputPoint);
  if (point >= 0 && hygieneMissing(input.hygiene[std::size_t(point)])) {
    r.exit = Exit::Hygiene;
    r.status = CheckText::HygieneMissing;
    r.screens << Screen::HygieneMissing;
    return r;
  }
  r.consumedHygiene = hygieneConsumed(point, input.oneSensorTwoDoors);

  // 3. - 4. The attendance line for everybody past here; a door still open ends silently.
  r.attendanceLine = true;
  if (steps.passedHygiene) steps.passedHygiene(r);
  if (input.anyDoorOpen) {
    // Without a word: the status line stays as step 1 emptied it.
    r.exit = Exit::DoorOpen;
    return r;
  }

  // 6. Minimum age, unless the guest is in-house staff.
  const bool intern = f[BirthPlace] == CheckText::Intern;
  if (!intern) {
    if (const auto refusal = ageRefusal(input.minimumAgeIndex, f[BirthDate], input.now.date())) {
      r.exit = Exit::Age;
      r.status = *refusal;
      r.notices << Screen::Refused;
      r.redBackground = true;
      return r;
    }
  }

  // 7. Repeated entry. A guest the register was asked about is in the marker with his names
  //    as they were asked (umlauts written out): loaded again with his own names, he is
  //    found by that form too.
  guest::GuestFields asAsked = f;
  prepareForRegisterQuery(asAsked);
  if (isRepeatedEntry(input.marker, f) || isRepeatedEntry(input.marker, asAsked)) {
    r.exit = Exit::Repeat;
    r.status = CheckText::repeatedEntry(input.marker);
    r.notices << Screen::RepeatedEntry;
    return r;
  }

  // 8. - 9. The register.
  if (steps.waiting) steps.waiting();
  int state = -1;
  if (!intern) {
    if (input.registerOn) {
      r.registerQueried = true;
      state = steps.query ? steps.query(f) : 5;
      if (state == -1) state = 5;
    }
    if (state == 4 && f[BirthPlace].isEmpty()) {
      // The new-guest form takes the guest for a comparison with the document; the
      // console's screen is cleared and the check goes on with the emptied fields.
      r.severalHitsForm = true;
      // The form takes the guest as he was loaded: it may store him, and the names the
      // register was asked with (umlauts written out, accents gone) are not his own.
      r.severalHitsGuest = input.fields;
      f = guest::GuestFields{};
    }
    // 10. The marker of a guest the register did not refuse for an error, with the time it
    //     is set (the register wait may have taken the check into the next minute).
    if (state < 2)
      r.marker = entryMarker(platform::clock().now().time().toString(QStringLiteral("hh:mm")), f);
  }

  // 11. The register's block.
  if (state == 1) {
    r.refusalText = CheckText::RegisterBlock;
    r.notices << Screen::Refused;
  }

  // 12. The own blocking states.
  r.status = QString();
  if (state != 1) {
    const OwnBlock block = ownBlock(f[Status], input.ownBranch, input.now.date());
    if (block.type == 0) {
      if (state == -1) state = 0;
    } else {
      if (!block.refusalText.isEmpty()) r.refusalText = block.refusalText;
      if (block.inForce) state = 1;
      if (block.lapsed) {
        // Only a guest the register let through (or was not asked about) is admitted
        // after a lapsed block; a register error stays an error.
        if (state == -1 || state == 0) state = 0;
        r.status = block.lapseNote;
      }
      r.notices << Screen::Refused;
    }
  }

  // 13. The decision.
  r.exit = Exit::Decided;
  r.state = state;
  r.outcome = decide(state);
  return r;
}

}  // namespace admission
