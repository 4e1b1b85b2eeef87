// The fingerprint rules without a window: messages, hits, the companion's command line and
// answer, and the database file a record's memo names.
#include <gtest/gtest.h>

#include "biometrics/fingerprint_rules.h"

namespace {

using namespace biometrics;

// When several words match, the order in which the function tests them decides, not their place in
// the text: "Core, bottom, left" gives the hint for "bottom" although "left" stands after it.
TEST(FingerprintRules, PlacementHintTakesTheLastWordFound) {
  const struct {
    const char* errorText;
    const char* hint;
  } cases[] = {
      {"Core not found", "Finger mittig auflegen"},
      {"move left", "Finger weiter links auflegen"},
      {"move right", "Finger weiter rechts auflegen"},
      {"too far top", "Finger weiter nach oben auflegen"},
      {"bottom edge", "Finger weiter unten auflegen"},
      {"left and top", "Finger weiter nach oben auflegen"},  // "top" is tested after "left"
      {"Core, bottom, left", "Finger weiter unten auflegen"},
      {"LEFT", "Finger auflegen"},  // case counts
      {"core", "Finger auflegen"},
      {"", "Finger auflegen"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(placementHint(QString::fromUtf8(c.errorText)), QString::fromUtf8(c.hint))
        << c.errorText;
}

TEST(FingerprintRules, QualityMinimumAndMessage) {
  // A first argument of 0 or -1 switches the minimum off whatever the text says; from 1 on, the
  // number is read from the text.
  EXPECT_EQ(minimumQuality(0, "nicht aktiv"), 0);
  EXPECT_EQ(minimumQuality(-1, ""), 0);
  EXPECT_EQ(minimumQuality(1, "35"), 35);
  EXPECT_EQ(minimumQuality(8, "70"), 70);
  EXPECT_FALSE(qualityTooLow(50, 50));  // equal passes
  EXPECT_TRUE(qualityTooLow(49, 50));
  EXPECT_FALSE(qualityTooLow(0, 0));  // no minimum never rejects
  EXPECT_EQ(qualityMessage(30, 45),
            "Schlechter Fingerscan ! Quality nur - 30.    Muss mind. 45 betragen.");
}

// The boundary is 24 characters, the length of a guest key such as the one in
// EnrollArgumentsRoundTrip; one fewer, or a null string, is no hit.
TEST(FingerprintRules, AHitNeedsAGuestKeyLongUserId) {
  EXPECT_FALSE(isGuestHit(QString(23, 'A')));
  EXPECT_TRUE(isGuestHit(QString(24, 'A')));
  EXPECT_FALSE(isGuestHit(QString()));
}

TEST(FingerprintRules, ScannerEntries) {
  // An entry keeps the last six characters, so "SN00A1B2C3" loses its first four; a shorter serial
  // stays whole.
  EXPECT_EQ(scannerListEntry("SN00A1B2C3"), "A1B2C3");
  EXPECT_EQ(scannerListEntry("XY1"), "XY1");
  // Two scanners with the same last six: the first is taken.
  EXPECT_EQ(scannerIndex({"A1B2C3", "FFFFFF", "FFFFFF"}, "FFFFFF"), 1);
  // A name that is not in the list gives -1, which callers must check before using it as an index.
  EXPECT_EQ(scannerIndex({"A1B2C3"}, "kein Scanner"), -1);
}

TEST(FingerprintRules, EnrollArgumentsRoundTrip) {
  EnrollRequest r;
  r.guestKey = "MUEJUE01021980K50667DOM5";
  r.hasStoredFinger = true;
  r.branch = "10001";
  r.folder = "c:\\ProgramData\\Qor\\quendal";
  r.minimumQuality = 45;
  r.centreDetection = false;
  r.scanner = "A1B2C3";
  // Seven fields in fixed order, joined by "---", with the flags written as 1 or 0.
  EXPECT_EQ(enrollArguments(r),
            "MUEJUE01021980K50667DOM5---1---10001---c:\\ProgramData\\Qor\\quendal---45---0---"
            "A1B2C3");
  const auto back = parseEnrollArguments(enrollArguments(r));
  ASSERT_TRUE(back);
  // Every field shows in the string, so equal strings mean that no field was lost or swapped on
  // the way.
  EXPECT_EQ(enrollArguments(*back), enrollArguments(r));

  EnrollRequest none;
  none.scanner = "kein Scanner";
  // The nine dashes are three separators around an empty branch and an empty folder; the parser
  // must keep empty fields, or the count of seven would no longer match.
  EXPECT_EQ(enrollArguments(none), "---0---------0---0---kein Scanner");
  ASSERT_TRUE(parseEnrollArguments(enrollArguments(none)));
  // Two fields are too few and eight too many: both are refused.
  EXPECT_FALSE(parseEnrollArguments("a---b"));
  EXPECT_FALSE(parseEnrollArguments("1---2---3---4---5---6---7---8"));
}

// "Q" is looked for before "M", and the number ahead of it may have spaces around it or be absent,
// which gives 0.
TEST(FingerprintRules, EnrollAnswers) {
  const struct {
    const char* value;
    EnrollOutcome::Kind kind;
    int quality;
  } cases[] = {
      {"ok", EnrollOutcome::Enrolled, 0},
      {"OK", EnrollOutcome::Nothing, 0},  // only lower case counts
      {"-", EnrollOutcome::Nothing, 0},
      {"N", EnrollOutcome::NoFinger, 0},
      {"45Q", EnrollOutcome::LowQuality, 45},
      {"Q", EnrollOutcome::LowQuality, 0},
      {" 38 Q", EnrollOutcome::LowQuality, 38},
      {"45QM", EnrollOutcome::LowQuality, 45},  // the quality message, not the hint
      {"q", EnrollOutcome::Nothing, 0},
      {"M", EnrollOutcome::NotCentred, 0},
      {"E", EnrollOutcome::NotStored, 0},
      {"S", EnrollOutcome::NoScanner, 0},
      {"R", EnrollOutcome::Unreadable, 0},
      {"e", EnrollOutcome::Nothing, 0},
  };
  for (const auto& c : cases) {
    const EnrollOutcome o = evaluateEnrollAnswer(QString::fromUtf8(c.value));
    EXPECT_EQ(o.kind, c.kind) << c.value;
    EXPECT_EQ(o.quality, c.quality) << c.value;
  }
  // Writer and reader must agree on the format: what lowQuality builds from 52 has to be read back
  // as 52.
  EXPECT_EQ(evaluateEnrollAnswer(EnrollValue::lowQuality(52)).quality, 52);
}

}  // namespace
