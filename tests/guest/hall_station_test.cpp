// The ban and the card one form of a guest carries, kept where two forms of him meet.
#include <gtest/gtest.h>

#include <QStringList>

#include "guest/hall_station.h"

namespace {

// A list line: the fields given, every other one as the first station typed it.
QString line(const QString& phone, const QString& card, const QString& status) {
  // Counted from 0, the phone is field 10, the card field 13 and the status field 15. A field with
  // nothing in it is stored as "xy", so a card of "xy" means no card.
  QStringList fields{"AMMrAaxy01021980Bnxyxyxy",
                     "Meier",
                     "Anna",
                     "xy",
                     "xy",
                     "01.02.1980",
                     "Bonn",
                     "53111",
                     "Bonn",
                     "Markt",
                     phone,
                     "5xy",
                     "Personalausweis",
                     card,
                     "xy",
                     status};
  // join() sets separators between fields only, so the closing one is added by hand.
  return fields.join("---") + "---";
}

const QString Owner = QStringLiteral("01.01.2026 09:00:00;10002");
// The third status element is the ban: "0" means none, another digit is its type, and an until
// date can follow.
const QString Unbanned = Owner + ";0";
const QString Banned = Owner + ";2;31.12.2027";

// FormKeepingBans compares two list lines. A ban or card missing from the staying line is brought
// over when the lines also differ elsewhere, say in the phone. When the lack is their sole
// difference, staff removed it on purpose and it stays off. A ban or card the staying line already
// has is not replaced.
TEST(FormKeepingBans, TheBanAndTheCardStayInTheFormThatStaysUnlessStaffTookThemOff) {
  const struct {
    const char* what;
    QString staying, other;
    // The whole staying line with the missing parts filled in, or nullopt when nothing is to be
    // changed.
    std::optional<QString> kept;
  } cases[] = {
      {"a card given on an older list, over a ban", line("0228", "04A1", Unbanned),
       line("0228", "xy", Banned), line("0228", "04A1", Banned)},
      {"another phone, over a ban and a card", line("0221", "xy", Unbanned),
       line("0228", "04A1", Banned), line("0221", "04A1", Banned)},
      {"registered anew: another created moment keeps the ban's own",
       line("0221", "xy", "15.01.2026 11:30:00;10002;0"), line("0228", "xy", Banned),
       line("0221", "xy", "15.01.2026 11:30:00;10002;2;31.12.2027")},
      {"an empty card field", line("0221", "", Unbanned), line("0228", "04A1", Unbanned),
       line("0221", "04A1", Unbanned)},
      // Staff took off what they saw: the ban lifted, the card deleted, or both.
      {"the ban lifted", line("0228", "04A1", Unbanned), line("0228", "04A1", Banned),
       std::nullopt},
      {"the card deleted", line("0228", "xy", Banned), line("0228", "04A1", Banned), std::nullopt},
      {"both taken off", line("0228", "xy", Unbanned), line("0228", "04A1", Banned), std::nullopt},
      // Nothing lacking.
      {"both banned", line("0221", "xy", Owner + ";3;01.06.2026"), line("0228", "xy", Banned),
       std::nullopt},
      {"neither banned", line("0221", "04A1", Unbanned), line("0228", "xy", Unbanned),
       std::nullopt},
      {"another card of its own", line("0228", "0455", Unbanned), line("0228", "04A1", Unbanned),
       std::nullopt},
      {"no record line", "Meier---Anna---", line("0228", "04A1", Banned), std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(guest::FormKeepingBans(k.staying, k.other), k.kept);
  }
}

}  // namespace
