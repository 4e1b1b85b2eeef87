// The admission rules in their order: one table walks every rule's pass and refusal with
// the exact texts, screens and face messages, and the decision the register state leads to.
#include <gtest/gtest.h>

#include "admission/admission_rules.h"
#include "admission/outcome_rules.h"
#include "platform/clock.h"
#include "support/qt_print.h"

namespace {

using admission::CheckInput;
using admission::CheckResult;
using admission::Exit;
using admission::Outcome;

// Every date in the tables is chosen around this day: someone born on 15.01.2008 turns 18 today,
// and a block until 14.01.2026 ended yesterday.
const QDateTime Now(QDate(2026, 1, 15), QTime(9, 5, 30));
const QString Age18 = QStringLiteral("Der Gast ist noch keine 18 Jahre alt !");
const QString Age21 =
    QStringLiteral("Der Einlass wird erst gestattet wenn Gast mind. 21 Jahre alt ist!");
const QString HouseBan = QStringLiteral("Der Gast hat Hausverbot ! Einlass nicht gestatten !");
// A lapsed self-exclusion (type 3) is expected to give this text too; only the play pause (type 5)
// has a lapse text of its own.
const QString HouseBanLapsed = QStringLiteral("Hausverbot aufgehoben bzw. abgelaufen.");
const QString PauseLapsed = QStringLiteral("Spielpause aufgehoben bzw. abgelaufen.");

// A guest who passes every rule, so that a test changes only what it is about. The status is split
// at ";": element 1 is the branch, element 2 the block type and element 3 the last day of the
// block. Type 0 here means no block.
CheckInput guest(const QString& status = QStringLiteral("01.01.2020 10:00:00;10002;0")) {
  CheckInput in;
  in.fields[1] = QStringLiteral("Meier");
  in.fields[2] = QStringLiteral("Anna");
  in.fields[5] = QStringLiteral("01.02.1980");
  in.fields[6] = QStringLiteral("Bonn");
  in.fields[15] = status;
  // Point "I" belongs to hygiene[0], which is why the hygiene rows below set that element.
  in.inputPoint = QStringLiteral("I");
  in.minimumAgeIndex = 0;
  // The start value of the marker, before any guest was checked. It contains no name, so it does
  // not match a guest whose name fields are filled.
  in.marker = QStringLiteral("-");
  in.registerOn = true;
  // Equal to the branch in the default status; a type 1 ban blocks only when the two agree, as the
  // rows with 10002 and 10003 show.
  in.ownBranch = QStringLiteral("10002");
  in.now = Now;
  return in;
}

// The result together with the number of register queries, which shows whether the check got as
// far as the register or left it out.
struct CheckRun {
  CheckResult result;
  int queries = 0;
};

// Runs the check with a register that answers `answer` (and prepares the fields as the
// real query does for umlauts).
CheckRun run(const CheckInput& in, int answer = 0) {
  // Only the query step is set. The passedHygiene step stays unset, so runCheck has to work
  // without it.
  CheckRun run;
  admission::CheckSteps steps;
  steps.query = [&](guest::GuestFields& fields) {
    ++run.queries;
    // The fields come by reference, so this change reaches the later steps and the result. The
    // marker test relies on it: "Müller" is asked as "Mueller" and stays so in the result.
    fields[1].replace(QStringLiteral("ü"), QStringLiteral("ue"));
    return answer;
  };
  run.result = admission::runCheck(in, steps);
  return run;
}

TEST(AdmissionRules, EveryRuleInItsOrder) {
  struct Case {
    const char* what;
    CheckInput in;
    // What the register would reply. It has no effect in rows with 0 queries: "register off" has
    // the blocking answer 1 here and still expects admission.
    int answer;
    Exit exit;
    QString status;  // "<none>": left as it was
    QString refusal;
    // The expected notice numbers: 12 for a repeated entry, 8 for an age refusal, a register block
    // or an own block of types 1 to 5. Type 9 and a ban of another branch also give 8, although
    // the guest is admitted.
    QList<int> notices;
    QList<int> screens;
    // Mostly the register's answer itself, but no answer (-1) becomes 5. An own block that still
    // holds gives 1, and a lapsed one leaves the register's value, so 5 remains 5.
    int state;  // at the decision (Decided only)
    Outcome outcome;
    // A 0 means that an earlier rule ended the check or that the register was skipped, as for
    // INTERN.
    int queries;
  };
  // Takes the guest by value, changes that copy and returns it, so a row can state its difference
  // inline and no row affects another.
  auto with = [](CheckInput in, auto change) {
    change(in);
    return in;
  };
  const QString none = QStringLiteral("<none>");
  // The block rows fix the edges of the end date. A ban until 15.01.2026 still holds today, while
  // one until 14.01.2026 has lapsed but keeps its refusal text beside the lapse text. Type 4
  // ignores its end date, so 01.01.2000 still blocks, and the short form "1.1.2026" does not lapse
  // either.
  const Case cases[] = {
      // 1. Counter limit: only the status line.
      {"counter full",
       with(guest(), [](auto& in) { in.counterFull = true; }),
       0,
       Exit::CounterFull,
       "Maximale Personenanzahl erreicht. Keine weitere Abfrage möglich.",
       "",
       {},
       {},
       -1,
       Outcome::Refusal,
       0},
      // 2. Hygiene: screen 6 alone.
      {"dispenser not used",
       with(guest(),
            [](auto& in) {
              // The first two flags say which sensors apply at the point, the last two whether
              // they were used. One sensor applies here and was not used, so the guest is stopped.
              in.hygiene[0] = {true, false, false, false};
            }),
       0,
       Exit::Hygiene,
       "Bitte zuerst Hygienemaßnamen durchführen.",
       "",
       {},
       {6},
       -1,
       Outcome::Refusal,
       0},
      {"thermal sensor alone not passed",
       with(guest(),
            [](auto& in) {
              // Either sensor is enough to stop the guest on its own; this row has the second one
              // apply without the first.
              in.hygiene[0] = {false, true, false, false};
            }),
       0,
       Exit::Hygiene,
       "Bitte zuerst Hygienemaßnamen durchführen.",
       "",
       {},
       {6},
       -1,
       Outcome::Refusal,
       0},
      {"both sensors, one used",
       with(guest(),
            [](auto& in) {
              // With both sensors in force, using one of them is not enough.
              in.hygiene[0] = {true, true, true, false};
            }),
       0,
       Exit::Hygiene,
       "Bitte zuerst Hygienemaßnamen durchführen.",
       "",
       {},
       {6},
       -1,
       Outcome::Refusal,
       0},
      {"both sensors used",
       with(guest(),
            [](auto& in) {
              // Each sensor that applies was used, so the check goes on to the register, which is
              // asked once.
              in.hygiene[0] = {true, true, true, true};
            }),
       0,
       Exit::Decided,
       "",
       "",
       {},
       {},
       0,
       Outcome::Admission,
       1},
      {"another point's sensors do not count",
       with(guest(),
            [](auto& in) {
              // The guest stands at point "I", which is element 0, so unused sensors in element 3
              // must not stop him.
              in.hygiene[3] = {true, true, false, false};
            }),
       0,
       Exit::Decided,
       "",
       "",
       {},
       {},
       0,
       Outcome::Admission,
       1},
      // 4. An open door ends silently.
      // The open-door exit ends without a word: the status line as step 1 emptied it.
      {"door open",
       with(guest(), [](auto& in) { in.anyDoorOpen = true; }),
       0,
       Exit::DoorOpen,
       "",
       "",
       {},
       {},
       -1,
       Outcome::Refusal,
       0},
      // 6. Minimum age, index 0 included.
      {"17 at index 0",
       with(guest(), [](auto& in) { in.fields[5] = "16.01.2008"; }),
       0,
       Exit::Age,
       Age18,
       "",
       {8},
       {},
       -1,
       Outcome::Refusal,
       0},
      {"18 today at index 0",
       with(guest(), [](auto& in) { in.fields[5] = "15.01.2008"; }),
       0,
       Exit::Decided,
       "",
       "",
       {},
       {},
       0,
       Outcome::Admission,
       1},
      {"21st birthday tomorrow at index 3",
       with(guest(),
            [](auto& in) {
              // Index 3 asks for 18 + 3 = 21 years. Born on 16.01.2005, the guest is 20 until
              // tomorrow.
              in.fields[5] = "16.01.2005";
              in.minimumAgeIndex = 3;
            }),
       0,
       Exit::Age,
       Age21,
       "",
       {8},
       {},
       -1,
       Outcome::Refusal,
       0},
      {"no date at index 0",
       with(guest(), [](auto& in) { in.fields[5] = "kein Datum"; }),
       0,
       Exit::Age,
       Age18,
       "",
       {8},
       {},
       -1,
       Outcome::Refusal,
       0},
      {"year alone, adult",
       with(guest(), [](auto& in) { in.fields[5] = "1980"; }),
       0,
       Exit::Decided,
       "",
       "",
       {},
       {},
       0,
       Outcome::Admission,
       1},
      {"year alone, 18 only at the year's end",
       with(guest(), [](auto& in) { in.fields[5] = "XX.XX.2008"; }),
       0,
       Exit::Age,
       Age18,
       "",
       {8},
       {},
       -1,
       Outcome::Refusal,
       0},
      {"no age list entry tests nothing",
       with(guest(),
            [](auto& in) {
              // The guest is five years old, so any age limit would refuse him; he passes only
              // because index -1 switches the rule off.
              in.fields[5] = "16.01.2020";
              in.minimumAgeIndex = -1;
            }),
       0,
       Exit::Decided,
       "",
       "",
       {},
       {},
       0,
       Outcome::Admission,
       1},
      {"INTERN skips age and register",
       with(guest(),
            [](auto& in) {
              // Both skipped rules would stop this guest: the birth date is empty and the
              // register's answer would be 1. Admission with 0 queries shows that neither was
              // applied.
              in.fields[5] = "";
              in.fields[6] = "INTERN";
            }),
       1,
       Exit::Decided,
       "",
       "",
       {},
       {},
       0,
       Outcome::Admission,
       0},
      // 7. Repeated entry: screen and face message 12, no colour.
      {"checked a moment ago",
       with(guest(), [](auto& in) { in.marker = "09:01 - MeierAnna01.02.1980"; }),
       0,
       Exit::Repeat,
       "Doppelter Einlass ! Letzte Prüfung war um 09:01 Uhr.",
       "",
       {12},
       {},
       -1,
       Outcome::Refusal,
       0},
      {"another guest in the marker",
       with(guest(), [](auto& in) { in.marker = "09:01 - MeierAnne01.02.1980"; }),
       0,
       Exit::Decided,
       "",
       "",
       {},
       {},
       0,
       Outcome::Admission,
       1},
      {"empty names with the start marker",
       with(guest(),
            [](auto& in) {
              // The guest's name and date join to an empty text, which every marker contains, so
              // even "-" counts as a repeat and appears in the place of the time. The age rule is
              // switched off in the next line because the empty date would be refused there first.
              in.fields[1] = in.fields[2] = in.fields[5] = "";
              in.minimumAgeIndex = -1;
            }),
       0,
       Exit::Repeat,
       "Doppelter Einlass ! Letzte Prüfung war um - Uhr.",
       "",
       {12},
       {},
       -1,
       Outcome::Refusal,
       0},
      // 9. - 11. The register's answers.
      {"register: not blocked",
       guest(),
       0,
       Exit::Decided,
       "",
       "",
       {},
       {},
       0,
       Outcome::Admission,
       1},
      {"register: blocked",
       guest(),
       1,
       Exit::Decided,
       "",
       "Es wurde ein Sperreintag gefunden ! Einlass nicht gestatten !",
       {8},
       {},
       1,
       Outcome::Refusal,
       1},
      {"register: no answer",
       guest(),
       -1,
       Exit::Decided,
       "",
       "",
       {},
       {},
       5,
       Outcome::RegisterError,
       1},
      {"register: several hits",
       guest(),
       4,
       Exit::Decided,
       "",
       "",
       {},
       {},
       4,
       Outcome::RegisterError,
       1},
      {"register: maintenance",
       guest(),
       7,
       Exit::Decided,
       "",
       "",
       {},
       {},
       7,
       Outcome::RegisterError,
       1},
      {"register: invalid input",
       guest(),
       8,
       Exit::Decided,
       "",
       "",
       {},
       {},
       8,
       Outcome::RegisterError,
       1},
      {"register off",
       with(guest(), [](auto& in) { in.registerOn = false; }),
       1,
       Exit::Decided,
       "",
       "",
       {},
       {},
       0,
       Outcome::Admission,
       0},
      // 12. Own blocking states.
      {"house ban here",
       guest("x;10002;1;31.12.2026"),
       0,
       Exit::Decided,
       "",
       HouseBan,
       {8},
       {},
       1,
       Outcome::Refusal,
       1},
      {"house ban here, until today",
       guest("x;10002;1;15.01.2026"),
       0,
       Exit::Decided,
       "",
       HouseBan,
       {8},
       {},
       1,
       Outcome::Refusal,
       1},
      {"house ban here, lapsed",
       guest("x;10002;1;14.01.2026"),
       0,
       Exit::Decided,
       HouseBanLapsed,
       HouseBan,
       {8},
       {},
       0,
       Outcome::Admission,
       1},
      {"house ban lapsed after a register error",
       guest("x;10002;1;14.01.2026"),
       5,
       Exit::Decided,
       HouseBanLapsed,
       HouseBan,
       {8},
       {},
       5,
       Outcome::RegisterError,
       1},
      {"house ban of another branch",
       guest("x;10003;1;31.12.2026"),
       0,
       Exit::Decided,
       "",
       "",
       {8},
       {},
       0,
       Outcome::Admission,
       1},
      {"another branch's house ban, register off",
       with(guest("x;10003;1;31.12.2026"), [](auto& in) { in.registerOn = false; }),
       0,
       Exit::Decided,
       "",
       "",
       {8},
       {},
       -1,
       Outcome::Admission,
       0},
      {"general house ban",
       guest("x;10003;2;31.12.2026"),
       0,
       Exit::Decided,
       "",
       "Der Gast hat ein generelles Hausverbot ! Einlass nicht gestatten !",
       {8},
       {},
       1,
       Outcome::Refusal,
       1},
      {"self-exclusion lapsed",
       guest("x;10003;3;01.01.2026"),
       0,
       Exit::Decided,
       HouseBanLapsed,
       "Der Gast hat sich selbst sperren lassen ! Einlass nicht gestatten !",
       {8},
       {},
       0,
       Outcome::Admission,
       1},
      {"blocked without end",
       guest("x;10003;4;01.01.2000"),
       0,
       Exit::Decided,
       "",
       "Der Gast wurde gesperrt ! Einlass nicht gestatten !",
       {8},
       {},
       1,
       Outcome::Refusal,
       1},
      {"play pause",
       guest("x;10003;5;20.01.2026"),
       0,
       Exit::Decided,
       "",
       "Der Gast wollte ein Spielpause ! Einlass nicht gestatten ! Sperre bis 20.01.2026",
       {8},
       {},
       1,
       Outcome::Refusal,
       1},
      {"play pause, short date never lapses",
       guest("x;10003;5;1.1.2026"),
       0,
       Exit::Decided,
       "",
       "Der Gast wollte ein Spielpause ! Einlass nicht gestatten !",
       {8},
       {},
       1,
       Outcome::Refusal,
       1},
      {"play pause lapsed",
       guest("x;10003;5;14.01.2026"),
       0,
       Exit::Decided,
       PauseLapsed,
       "Der Gast wollte ein Spielpause ! Einlass nicht gestatten ! Sperre bis 14.01.2026",
       {8},
       {},
       0,
       Outcome::Admission,
       1},
      {"INTERN with a house ban here",
       with(guest("x;10002;1;31.12.2026"), [](auto& in) { in.fields[6] = "INTERN"; }),
       0,
       Exit::Decided,
       "",
       HouseBan,
       {8},
       {},
       1,
       Outcome::Refusal,
       0},
      {"register block wins without the own rule",
       guest("x;10002;4"),
       1,
       Exit::Decided,
       "",
       "Es wurde ein Sperreintag gefunden ! Einlass nicht gestatten !",
       {8},
       {},
       1,
       Outcome::Refusal,
       1},
      {"status with two elements",
       guest("x;10002"),
       0,
       Exit::Decided,
       "",
       "",
       {},
       {},
       0,
       Outcome::Admission,
       1},
      {"unknown block type",
       guest("x;10002;9"),
       0,
       Exit::Decided,
       "",
       "",
       {8},
       {},
       0,
       Outcome::Admission,
       1},
  };
  for (const Case& k : cases) {
    const CheckRun r = run(k.in, k.answer);
    SCOPED_TRACE(k.what);
    EXPECT_EQ(r.result.exit, k.exit);
    EXPECT_EQ(r.result.status.value_or(none), k.status);
    EXPECT_EQ(r.result.refusalText, k.refusal);
    EXPECT_EQ(r.result.notices, k.notices);
    EXPECT_EQ(r.result.screens, k.screens);
    EXPECT_EQ(r.queries, k.queries);
    // The other exits come before a decision, so their rows carry only fillers in state and
    // outcome.
    if (k.exit == Exit::Decided) {
      EXPECT_EQ(r.result.state, k.state);
      EXPECT_EQ(r.result.outcome, k.outcome);
    }
  }
}

// The marker of a guest the register was asked about holds his names as they were asked
// (umlauts written out). The same guest checked again as the search loads him, with his own
// names, is a repeated entry all the same; another guest is not.
TEST(AdmissionRules, AGuestCheckedAgainWithHisOwnNamesIsARepeatedEntry) {
  // The clock is declared before its guard, so it outlives the guard, which is destroyed first.
  platform::ManualClock clock(Now);
  platform::ClockGuard guard(&clock);
  CheckInput in = guest();
  in.fields[1] = QStringLiteral("Müller");
  const CheckRun first = run(in, 0);
  // Stops the test here if no marker was set, because the next line dereferences it.
  ASSERT_TRUE(first.result.marker);
  // The marker now holds "MuellerAnna01.02.1980" while the guest is still entered as "Müller". The
  // repeat must be found all the same, and before the register is asked a second time.
  in.marker = *first.result.marker;
  const CheckRun again = run(in, 0);
  EXPECT_EQ(again.result.exit, Exit::Repeat);
  EXPECT_EQ(again.queries, 0);
  // One different first name is enough to make this another guest, although surname and birth date
  // still agree with the marker.
  in.fields[2] = QStringLiteral("Berta");
  EXPECT_EQ(run(in, 0).result.exit, Exit::Decided);
}

TEST(AdmissionRules, MarkerHygieneAndTheAttendanceLine) {
  // The marker takes its time from the clock and not from in.now, so the expected 09:05 needs a
  // clock that stands still.
  platform::ManualClock clock(Now);
  platform::ClockGuard guard(&clock);
  // The marker takes the names as the register query left them, for states below 2 only,
  // and the time when it is set: a wait that ran into the next minute shows in it.
  CheckInput in = guest();
  in.fields[1] = QStringLiteral("Müller");
  EXPECT_EQ(run(in, 0).result.marker, QStringLiteral("09:05 - MuellerAnna01.02.1980"));
  {
    admission::CheckSteps steps;
    // This query leaves the names alone, so the marker keeps "Müller", unlike the one made through
    // run. The clock stays at 09:06:15 afterwards, which does not matter below because the
    // attendance line is given its time directly.
    steps.query = [&clock](guest::GuestFields&) {
      clock.advance(45000);  // the wait: 09:05:30 to 09:06:15
      return 0;
    };
    EXPECT_EQ(admission::runCheck(in, steps).marker,
              QStringLiteral("09:06 - MüllerAnna01.02.1980"));
  }
  // The result carries the fields as the query changed them; the input is untouched, so each run
  // starts from "Müller" again.
  EXPECT_EQ(run(in, 0).result.fields[1], QStringLiteral("Mueller"));
  // Answer 5 leads to state 5, a register error. Without a marker the guest can be checked again
  // at once and is not taken for a repeated entry.
  EXPECT_FALSE(run(in, 5).result.marker.has_value());
  // INTERN skips the register, and no marker is set then, even though the guest is admitted.
  in.fields[6] = QStringLiteral("INTERN");
  EXPECT_FALSE(run(in, 0).result.marker.has_value());

  // A pass consumes the point's flags, at the gates 1 and 2 both with one sensor for two.
  in = guest();
  // The digit after "G" is the index of the point's flags, so "G1" uses element 1.
  in.inputPoint = QStringLiteral("G1");
  EXPECT_EQ(run(in).result.consumedHygiene, QList<int>({1}));
  // Gates 1 and 2 now share one sensor, so a pass at either one must use up both sets of flags;
  // otherwise the same use could open the second gate too.
  in.oneSensorTwoDoors = true;
  EXPECT_EQ(run(in).result.consumedHygiene, QList<int>({1, 2}));
  // The shared-sensor setting is still on, but it concerns gates 1 and 2 only, so gate 3 consumes
  // just its own flags.
  in.inputPoint = QStringLiteral("G3");
  EXPECT_EQ(run(in).result.consumedHygiene, QList<int>({3}));
  // The point names are compared with their case.
  in.inputPoint = QStringLiteral("g1");  // no point: nothing consumed
  EXPECT_TRUE(run(in).result.consumedHygiene.isEmpty());

  // The attendance line is made for everybody past the hygiene rule, refused later or not.
  in = guest();
  // One day short of 18, so the age rule refuses him, yet the attendance line is already due.
  in.fields[5] = QStringLiteral("16.01.2008");
  EXPECT_TRUE(run(in).result.attendanceLine);
  // The counter limit ends the check before the hygiene rule, and then no line is made.
  in.counterFull = true;
  EXPECT_FALSE(run(in).result.attendanceLine);
  // The line does not follow the field numbers: after the birth date come fields 9, 11, 7, 8 and
  // 10. The values differ from each other, so a swap would show.
  guest::GuestFields f = guest().fields;
  f[9] = "Hauptstr.";
  f[11] = "5";
  f[7] = "53111";
  f[8] = "Bonn";
  f[10] = "Cola";
  EXPECT_EQ(admission::attendanceLine(Now, f),
            "15.01.2026;09:05:30;Meier;Anna;01.02.1980;Hauptstr.;5;53111;Bonn;Cola;++EINLASS++");
  EXPECT_EQ(admission::presentGuestRow(f), "Meier  Anna  01.02.1980");

  // Several hits without birth place: the new-guest form takes the guest, the check goes
  // on with emptied fields and ends in the register error.
  in = guest();
  // Both conditions are needed for the form: answer 4 and an empty field 6. The table row with the
  // same answer has "Bonn" there.
  in.fields[6] = QStringLiteral("");
  const CheckResult several = run(in, 4).result;
  EXPECT_TRUE(several.severalHitsForm);
  // The guest is copied for the form before the check's own fields are emptied, so the name is
  // found here and no longer in several.fields.
  EXPECT_EQ(several.severalHitsGuest[1], "Meier");
  EXPECT_TRUE(several.fields[1].isEmpty());
  EXPECT_EQ(several.outcome, Outcome::RegisterError);
}

// Where two rules both apply, the earlier one in the order decides: each row has a guest
// whom both rules would stop, and the exit names the rule that must win.
TEST(AdmissionRules, WhenTwoRulesApplyTheEarlierDecides) {
  // Like with in the first test, but it starts from a fresh default guest each time.
  auto make = [](auto change) {
    CheckInput in = guest();
    change(in);
    return in;
  };
  auto hygieneMissing = [](CheckInput& in) { in.hygiene[0] = {true, false, false, false}; };
  auto minor = [](CheckInput& in) { in.fields[5] = QStringLiteral("16.01.2008"); };
  // Builds the marker from the guest's present fields, so it has to run after any change to the
  // name or birth date.
  auto checkedMoments = [](CheckInput& in) {
    in.marker = QStringLiteral("09:01 - ") + in.fields[1] + in.fields[2] + in.fields[5];
  };
  struct Case {
    const char* what;
    CheckInput in;
    Exit exit;
    bool attendanceLine;  // the guest got past the hygiene rule
    int queries;
  };
  const Case cases[] = {
      {"counter limit before hygiene", make([&](CheckInput& in) {
         in.counterFull = true;
         hygieneMissing(in);
       }),
       Exit::CounterFull, false, 0},
      {"hygiene before the open door", make([&](CheckInput& in) {
         hygieneMissing(in);
         in.anyDoorOpen = true;
       }),
       Exit::Hygiene, false, 0},
      // The attendance line is made before the door test, so a guest who meets an open
      // door is on the list all the same.
      {"attendance line before the open door", make([](CheckInput& in) { in.anyDoorOpen = true; }),
       Exit::DoorOpen, true, 0},
      {"open door before the age", make([&](CheckInput& in) {
         in.anyDoorOpen = true;
         minor(in);
       }),
       Exit::DoorOpen, true, 0},
      {"age before the repeated entry", make([&](CheckInput& in) {
         minor(in);
         // Must follow minor, so that the marker holds 16.01.2008. The other way round it would
         // hold the old birth date, the repeat rule would not apply, and the row would prove
         // nothing about the order.
         checkedMoments(in);
       }),
       Exit::Age, true, 0},
      {"repeated entry before the register", make(checkedMoments), Exit::Repeat, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Counts the calls of the passedHygiene step, which must run exactly once when the attendance
    // line is due and not at all otherwise.
    int passed = 0;
    int queries = 0;
    admission::CheckSteps steps;
    steps.passedHygiene = [&](const CheckResult&) { ++passed; };
    // The answer 0 would admit the guest, so a rule that failed to stop him would show up as
    // Exit::Decided and as a query too many.
    steps.query = [&](guest::GuestFields&) {
      ++queries;
      return 0;
    };
    const CheckResult r = admission::runCheck(k.in, steps);
    EXPECT_EQ(r.exit, k.exit);
    EXPECT_EQ(r.attendanceLine, k.attendanceLine);
    // Ties the step to the flag in the result: a guest who meets an open door has passed the
    // hygiene rule and is reported once, while one stopped by the counter is not.
    EXPECT_EQ(passed, k.attendanceLine ? 1 : 0);
    EXPECT_EQ(queries, k.queries);
  }
}

// Every minimum age with its own text: one day short of the age is refused with the text
// of that index, the birthday itself passes.
TEST(AdmissionRules, AgeTextOfEveryIndex) {
  const QDate today = Now.date();
  const char* texts[] = {
      "Der Gast ist noch keine 18 Jahre alt !",
      "Der Einlass wird erst gestattet wenn Gast mind. 19 Jahre alt ist!",
      "Der Einlass wird erst gestattet wenn Gast mind. 20 Jahre alt ist!",
      "Der Einlass wird erst gestattet wenn Gast mind. 21 Jahre alt ist!",
      "Der Einlass wird erst gestattet wenn Gast mind. 22 Jahre alt ist!",
      "Der Einlass wird erst gestattet wenn Gast mind. 23 Jahre alt ist!",
  };
  for (int index = 0; index <= 5; ++index) {
    SCOPED_TRACE(index);
    // Index 5, for example, asks for 23 years, so the birthday is 15.01.2003 and dayShort is
    // 16.01.2003, which makes the guest 22 until tomorrow.
    const QDate birthday = today.addYears(-(18 + index));
    const QString dayShort = birthday.addDays(1).toString(QStringLiteral("dd.MM.yyyy"));
    // The rule is called directly first, with today's date passed in. An empty optional means that
    // the age is reached, which the birthday itself must give.
    EXPECT_EQ(admission::ageRefusal(index, dayShort, today), QString::fromUtf8(texts[index]));
    EXPECT_EQ(admission::ageRefusal(index, birthday.toString(QStringLiteral("dd.MM.yyyy")), today),
              std::nullopt);
    // Through the whole check: the status line is the text of the index.
    CheckInput in = guest();
    // The same limit again through runCheck, which shows that the index and the birth date reach
    // the rule and that its text becomes the status line.
    in.minimumAgeIndex = index;
    in.fields[5] = dayShort;
    const CheckResult r = run(in).result;
    EXPECT_EQ(r.exit, Exit::Age);
    EXPECT_EQ(r.status, QString::fromUtf8(texts[index]));
  }
}

// The status line of each register error, and no text for the states that are none.
TEST(AdmissionRules, RegisterErrorTexts) {
  // States 2 to 8 have a text. The values on both sides of that range are listed as well, so an
  // index running past either end would be noticed. The -1 has no text here because the check
  // turns a missing answer into state 5 beforehand.
  const std::pair<int, const char*> texts[] = {
      {2, "HESSEN Abfrage nicht möglich - OASIS - TimeOut !"},
      {3, "Ungültiges Zeichen - HESSEN Abfrage nicht möglich !"},
      {4, "OASIS - Abfrage ergab mehrere Treffer. Bitte manuell mit Ausweis prüfen !"},
      {5, "OASIS Abfrage nicht möglich!"},
      {6, "OASIS - Abfrage - Geburtstaum nicht gültig > 120 Jahre"},
      {7, "OASIS meldet - Wartungsarbeiten!"},
      {8, "OASIS meldet - ungültige Eingabe"},
      {-1, ""},
      {0, ""},
      {1, ""},
      {9, ""},
  };
  // The state is added to the failure message, since the loop sets no trace of its own.
  for (const auto& [state, text] : texts)
    EXPECT_EQ(admission::registerErrorText(state), QString::fromUtf8(text)) << state;
}

}  // namespace
