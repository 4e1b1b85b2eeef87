// The guest record without a window: key, field checks, normalisation, stored forms and
// the requests of store, change stamp and delete.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/guest_record.h"
#include "support/qt_print.h"

namespace {

using guest::GuestFields;

// The stored form of a guest: token text, "xy" for empty fields.
GuestFields stored(const QString& family, const QString& first, const QString& birthDate,
                   const QString& birthPlace, const QString& birthName = {},
                   const QString& postcode = {}, const QString& town = {},
                   const QString& street = {}) {
  // Field 0 and the fields not set here stay empty until EncodeDatensatz turns them into "xy".
  // Keys are built from this stored form, which is why a missing part shows up in them as "xy".
  GuestFields f;
  f[1] = family;
  f[2] = first;
  f[3] = birthName;
  f[5] = birthDate;
  f[6] = birthPlace;
  f[7] = postcode;
  f[8] = town;
  f[9] = street;
  guest::EncodeDatensatz(f);
  return f;
}

// The key begins with the initials of first and family name. Then come the first and last
// character of family name, first name and birth name, the date without dots, and the same two
// characters of birth place, postcode, town and street. Anna Meier gives A, M, Mr, Aa, xy,
// 01021980, Bn and three times xy, 24 characters in all.
TEST(GuestKey, ExampleGuestAndStreetWithDot) {
  const GuestFields meier = stored("Meier", "Anna", "01.02.1980", "Bonn");
  EXPECT_EQ(guest::BuildGuestKey(meier), "AMMrAaxy01021980Bnxyxyxy");

  const GuestFields street =
      stored("Meier", "Anna", "01.02.1980", "Bonn", {}, "53111", "Bonn", "Hauptstr.");
  // "Hauptstr." would end in a dot, but dots drop out of the key. Only the H remains for the
  // street, and the key is one character shorter than usual, so its length must not be taken as
  // fixed.
  const QString key = guest::BuildGuestKey(street);
  EXPECT_EQ(key, "AMMrAaxy01021980Bn51BnH");
  EXPECT_EQ(key.size(), 23);
}

TEST(GuestKey, OtherCases) {
  struct Case {
    const char* what;
    GuestFields fields;
    QString key;
  };
  const QString ue = guest::tokenOf(QChar(0xFC));  // ü
  const QString oe = guest::tokenOf(QChar(0xF6));  // ö
  // front() and back() below need a token that is not empty, so the test stops here if the table
  // has none for these letters.
  ASSERT_FALSE(ue.isEmpty());
  ASSERT_FALSE(oe.isEmpty());
  // A birth name of one character is both first and last, hence BB. A date holding just the year
  // goes in as it is and makes the key four characters shorter.
  const Case cases[] = {
      {"date without dots", stored("Meier", "Anna", "01021980", "Bonn"),
       "AMMrAaxy01021980Bnxyxyxy"},
      {"year only", stored("Meier", "Anna", "1980", "Bonn"), "AMMrAaxy1980Bnxyxyxy"},
      {"one-character birth name twice", stored("Meier", "Anna", "01.02.1980", "Bonn", "B"),
       "AMMrAaBB01021980Bnxyxyxy"},
      {"full address",
       stored("Meier", "Anna", "01.02.1980", "Bonn", "Schulz", "53111", "Bonn", "Ring"),
       "AMMrAaSz01021980Bn51BnRg"},
      // A national letter at the edge gives the first or last character of its token.
      {"token at the start and end",
       stored(QString::fromUtf8("özkan"), QString::fromUtf8("Jürü"), "01.02.1980", "Bonn"),
       QString("J") + oe.front() + oe.front() + "n" + "J" + ue.back() + "xy01021980Bnxyxyxy"},
  };
  for (const Case& c : cases) EXPECT_EQ(guest::BuildGuestKey(c.fields), c.key) << c.what;
}

TEST(GuestRecordChecks, Postcode) {
  // The cases follow the number the text spells, from 1000 to 99999, and not the count of digits.
  // 01067 passes as 1067, while 0999 and "0100." fall below the range and 100000 lies above it. A
  // space between the digits does not matter.
  const std::pair<const char*, bool> cases[] = {
      {"1000", true},  {"01067", true}, {"99999", true},   {"1234.", true},
      {"999", false},  {"0999", false}, {"123456", false}, {"100000", false},
      {"abcd", false}, {"12 34", true}, {"0100.", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(guest::PostcodeAcceptable(text), ok) << text;
}

TEST(GuestRecordChecks, BirthDateAndAge) {
  EXPECT_EQ(guest::AcceptableBirthDate("01.06.1980"), QDate(1980, 6, 1));
  // The same day in another form would key the guest differently.
  for (const char* refused : {"1.6.1980", "31.02.1980", "01:06:1980", "01.06.19801", "xx.06.1980",
                              "1980-06-01", "01/06/1980", "01-06-1980", " 01.6.1980"})
    EXPECT_FALSE(guest::AcceptableBirthDate(refused)) << refused;

  // Today is passed in, so these checks need no installed clock.
  const QDate today(2026, 1, 15);
  EXPECT_EQ(guest::AgeInYears(QDate(2008, 1, 15), today), 18);  // birthday today counts
  EXPECT_EQ(guest::AgeInYears(QDate(2008, 1, 16), today), 17);
  // The years differ by 0 and the birthday is still to come, which makes -1. A negative age thus
  // marks a birth date in the future.
  EXPECT_EQ(guest::AgeInYears(QDate(2026, 3, 20), today), -1);  // later this year

  // The list index maps to 18 plus index, for 0 to 5. Outside that range there is no value at all,
  // so a missing choice cannot be mistaken for an age of 0.
  EXPECT_EQ(guest::MinimumAge(0), 18);
  EXPECT_EQ(guest::MinimumAge(5), 23);
  EXPECT_FALSE(guest::MinimumAge(-1));
  EXPECT_FALSE(guest::MinimumAge(6));
  EXPECT_EQ(guest::AgeMessage(0), "Der Gast ist noch keine 18 Jahre alt !");
  EXPECT_EQ(guest::AgeMessage(3),
            "Der Einlass wird erst gestattet wenn Gast mind. 21 Jahre alt ist!");
  // Age messages are recognised by their text, so a new wording has to reach both functions.
  EXPECT_TRUE(guest::IsAgeMessage(guest::AgeMessage(5)));
  EXPECT_FALSE(guest::IsAgeMessage("Bitte PLZ überprüfen."));
}

TEST(GuestRecordChecks, KeyFilter) {
  for (int index : {5, 7}) {
    for (char c : QByteArray("0123456789.")) EXPECT_TRUE(guest::FieldAcceptsKey(index, c));
    // Code 8 is Backspace; without it a typed digit could not be taken back.
    EXPECT_TRUE(guest::FieldAcceptsKey(index, 8));
    for (int refused : {'a', ' ', '-', ':', 'Z'})
      EXPECT_FALSE(guest::FieldAcceptsKey(index, refused));
  }
  for (int index : {0, 1, 6, 8, 15}) EXPECT_TRUE(guest::FieldAcceptsKey(index, 'a'));
}

// NormaliseField gives two texts: trimmed has the ends cut and the inside as typed, result also
// has capitals set and spaces reduced. A capital follows a space, an underscore turned into a
// space, or a line break, but not a hyphen, and later letters keep their case, as in McDonald.
TEST(GuestRecordChecks, Normalisation) {
  struct Case {
    QString in;
    QString trimmed;
    std::optional<QString> out;
  };
  // Runs of spaces are reduced by a fixed pattern, not down to one: three or four inside leave
  // two, five or six leave one. Trimming has a limit as well, so 25 spaces leave 4 in trimmed and
  // 2 in result. Text that trims to nothing has no result.
  const Case cases[] = {
      {"  meier  ", "meier", "Meier"},
      {"anna maria", "anna maria", "Anna Maria"},
      {"meier-lüdenscheid", "meier-lüdenscheid", "Meier-lüdenscheid"},
      {"mcDonald", "mcDonald", "McDonald"},
      {"a  b", "a  b", "A B"},
      {"a   b", "a   b", "A  B"},
      {"a    b", "a    b", "A  B"},
      {"a     b", "a     b", "A B"},
      {"a      b", "a      b", "A B"},
      {"anna_maria", "anna_maria", "Anna Maria"},
      {"_anna", "_anna", " Anna"},
      {"abc\r\ndef", "abc\r\ndef", "Abc\r\nDef"},
      {"     ", "", std::nullopt},
      {QString(25, ' '), QString(4, ' '), QString(2, ' ')},
      {"x" + QString(13, ' '), "x  ", "X "},
  };
  for (const Case& c : cases) {
    const guest::Normalised n = guest::NormaliseField(c.in);
    EXPECT_EQ(n.trimmed, c.trimmed) << c.in;
    EXPECT_EQ(n.result, c.out) << c.in;
  }
}

TEST(GuestStoredForms, StatusListLineAndWireRecord) {
  EXPECT_EQ(guest::DefaultGuestStatus("15.01.2026", "10:00:00", "10002"),
            "15.01.2026 10:00:00;10002;0");
  // Both the empty text and the stored mark for empty call for a default status. The comparison is
  // by case, so "XY" counts as content.
  EXPECT_TRUE(guest::NeedsDefaultStatus(""));
  EXPECT_TRUE(guest::NeedsDefaultStatus("xy"));
  EXPECT_FALSE(guest::NeedsDefaultStatus("XY"));
  // Elements are counted from 0, and one that is not there gives no value.
  EXPECT_EQ(guest::StatusElement("a;b;c", 1), "b");
  EXPECT_FALSE(guest::StatusElement("a", 1));

  GuestFields f = stored("Meier", "Anna", "01.02.1980", "Bonn");
  // The key is built from the encoded fields, so they have to be complete before this step.
  f[0] = guest::BuildGuestKey(f);
  f[15] = "15.01.2026 10:00:00;10002;0";
  const QString line = guest::GuestListLineOf(f);
  EXPECT_TRUE(line.startsWith("AMMrAaxy01021980Bnxyxyxy---Meier---Anna---xy---"));
  EXPECT_TRUE(line.endsWith("15.01.2026 10:00:00;10002;0---"));
  // One separator after each of the 16 fields, the last included.
  EXPECT_EQ(line.count("---"), 16);

  // Fixed seeds keep the scrambled text the same from run to run.
  QRandomGenerator random(7);
  const guest::WireRecord wire = guest::BuildWireRecord(f, u"hall7", random);
  ASSERT_TRUE(wire.ok());
  // Unlike the list line, the wire record has no closing separator; with one, the split would give
  // 17 parts.
  EXPECT_EQ(wire.text.split("---").size(), 16);
  for (QChar c : wire.text) EXPECT_TRUE(c.isDigit() || c == '-') << wire.text;
  // The record comes back field by field, and field 0 is the same under one login.
  const guest::DecodedRecordLine back = guest::DecodeRecordFields(wire.text, u"hall7");
  EXPECT_EQ(back.fields, f);
  EXPECT_EQ(wire.idCode, wire.text.section("---", 0, 0));
  // A different seed must not change the id code: it depends on field 0 and the login, not on the
  // random numbers.
  QRandomGenerator other(99);
  EXPECT_EQ(guest::BuildWireRecord(f, u"hall7", other).idCode, wire.idCode);

  // A field that no key can scramble leaves no record at all.
  f[10] = QString(50, ' ');
  const guest::WireRecord broken = guest::BuildWireRecord(f, u"hall7", random);
  // One failed field voids the whole record. Its index is reported, the text stays empty and no
  // request can be built from it, so a partial record is not sent.
  EXPECT_FALSE(broken.ok());
  EXPECT_EQ(broken.failedFields, QList<int>{10});
  EXPECT_TRUE(broken.text.isEmpty());
  EXPECT_FALSE(guest::ClientRecordRequest("http://h/quendal/DATA/addclientF.cgi?", "hall7",
                                          QString("10002"), broken));
}

TEST(GuestRequests, ExactTexts) {
  // Filled by hand, so the expected requests can be read without any scrambling.
  guest::WireRecord wire;
  wire.text = "1-2---3";
  wire.idCode = "1-2";
  const QString store = "http://127.0.0.1:81/quendal/DATA/addclientF.cgi?";
  // The store request parts login, branch and record with ";", and the record goes in as it
  // stands. The time stamp and delete requests further down use "---" instead.
  EXPECT_EQ(guest::ClientRecordRequest(store, "hall7", QString("10002"), wire),
            store + "hall7;10002;1-2---3");
  // Values that would break the request are escaped.
  EXPECT_EQ(guest::ClientRecordRequest(store, "a&b#c d", QString("10 02"), wire),
            store + "a%26b%23c%20d;10%2002;1-2---3");
  // No branch: no request (no older one may go out instead).
  EXPECT_FALSE(guest::ClientRecordRequest(store, "hall7", std::nullopt, wire));
  // An empty branch counts the same as a missing one.
  EXPECT_FALSE(guest::ClientRecordRequest(store, "hall7", QString(), wire));

  // These two take the base address and add their own script path, whereas the store request gets
  // its full address from the caller.
  const QString base = "http://127.0.0.1:81/quendal/";
  EXPECT_EQ(guest::ClientTimestampRequest(base, "hall7", "10002", "15.01.2026 10:00:00"),
            base + "DATA/timestampF.cgi?hall7---10002---15.01.2026%2010:00:00");
  EXPECT_EQ(guest::ClientDeleteRequest(base, "hall7", "10002", "65-66"),
            base + "DATA/delclientF.cgi?hall7---10002---65-66");
  EXPECT_EQ(guest::ClientDeleteRequest(base, "h&7", "10002", "65-66"),
            base + "DATA/delclientF.cgi?h%267---10002---65-66");
}

TEST(GuestLists, LineHasKeyComparesFieldZeroExactly) {
  const QString key = "AMMrAaxy01021980Bnxyxyxy";
  const std::pair<QString, bool> cases[] = {
      {key + "---Meier---", true},
      {key, true},
      {"ZZ---" + key + "---", false},          // the key inside another field
      {key.toLower() + "---Meier---", false},  // case counts
      {key + "X---Meier---", false},           // longer
      {key.left(23) + "---Meier---", false},   // shorter
      {"", false},
  };
  // The part before the first separator has to equal the key in full; a line that is nothing but
  // the key also counts.
  for (const auto& [line, hit] : cases) EXPECT_EQ(guest::LineHasKey(line, key), hit) << line;
}

TEST(GuestStatusOwner, ReStoreKeepsBlockAndUntilDate) {
  // In both lists the branch id is the last part of an entry, here 10001 and 10002.
  const QStringList flics{"Nord---x---10001"};
  const QStringList toLoad{"Mitte---10002"};
  const struct {
    QString status;
    QString expected;
  } cases[] = {
      {"01.01.2026 10:00:00;10001;0", "01.01.2026 10:00:00;10001;0"},  // in flics
      {"01.01.2026 10:00:00;10002;1;31.12.2026", "01.01.2026 10:00:00;10002;1;31.12.2026"},
      // None of the customer's: this branch owns it, block type and until date stay.
      {"01.01.2026 10:00:00;99999;2;31.12.2026", "01.01.2026 10:00:00;10003;2;31.12.2026"},
      {"01.01.2026 10:00:00;99999;0", "01.01.2026 10:00:00;10003;0"},
      {"01.01.2026 10:00:00;99999", "01.01.2026 10:00:00;99999"},  // fewer than three
  };
  // An owner found in neither list is replaced by the fourth argument, so 99999 becomes 10003
  // while the moment and the ban stay. A status with fewer than three elements comes back
  // unchanged.
  for (const auto& c : cases)
    EXPECT_EQ(guest::OwnedStatus(c.status, flics, toLoad, "10003"), c.expected) << c.status;
}

TEST(ListSeparator, NoFieldCarriesItIntoAListLine) {
  // A single hyphen at either end is enough, because it runs together with the separator beside
  // it: "Meier-" and the next field are joined by four hyphens, and a split takes the first three
  // and leaves the fourth to the next field. One or two hyphens inside a field do no harm.
  const std::pair<const char*, bool> cases[] = {
      {"Cola---Raucher", true},
      {"Meier-", true},
      {"-Meier", true},
      {"a----b", true},
      {"---", true},
      {"-", true},
      {"Meier-Schulz", false},
      {"a--b", false},
      {"", false},
      {"xy", false},
      {"5xy", false},
      {"01.02.1980", false},
  };
  for (const auto& [text, carries] : cases) {
    EXPECT_EQ(guest::CarriesSeparator(QString::fromUtf8(text)), carries) << text;
    // Such a field would shift every later field of the list line.
    guest::GuestFields fields;
    // The other fields are filled with "xy", so field 10 alone decides the outcome.
    fields.fill("xy");
    fields[10] = QString::fromUtf8(text);
    fields[15] = "01.01.2026 10:00:00;10002;2";
    const QStringList parts = guest::GuestListLineOf(fields).split("---");
    if (!carries) {
      EXPECT_EQ(parts.value(15), fields[15]) << text;
    }
    EXPECT_EQ(guest::FieldsCarryingSeparator(fields), carries ? QList<int>{10} : QList<int>{})
        << text;
  }
  // Typed text is judged as the leave normalisation would write it.
  const std::pair<const char*, bool> typed[] = {
      {"  -Meier", true}, {"Meier- ", true}, {"a_-", true}, {"Meier - Schulz", false}, {"", false}};
  // The refusal looks at the normalised text: "Meier- " loses its trailing space and then ends in
  // a hyphen, and "a_-" becomes "a -" in effect, ending in one too.
  for (const auto& [text, refused] : typed)
    EXPECT_EQ(guest::SeparatorRefusal(QString::fromUtf8(text)).has_value(), refused) << text;
}

TEST(ListSeparator, LinesStoredWithItLoadAsBefore) {
  // A record stored before the check: its wire line decodes into the same list line.
  guest::GuestFields fields;
  fields.fill("xy");
  fields[0] = "AMMrAaxy01021980Bnxyxyxy";
  fields[1] = "Meier-";
  fields[10] = "Cola---Raucher";
  fields[15] = "01.01.2026 10:00:00;10002;2";
  QRandomGenerator random(7);
  // Building the wire record does not refuse such fields; that check stands apart, so older
  // records can still be sent and read.
  const guest::WireRecord wire = guest::BuildWireRecord(fields, u"hall7", random);
  ASSERT_TRUE(wire.ok());
  EXPECT_EQ(guest::DecodeRecordLine(wire.text, u"hall7"), guest::GuestListLineOf(fields));
}

TEST(GuestStatusOwner, TheWholeBranchIdCounts) {
  // Ids of other lengths than five: a guest of one's own branch stays there, and an id
  // that merely ends like one of the customer's is another's.
  const QStringList flics{"Nord---x---1234", "Hafen---B-100017", "Ost"};
  const QStringList toLoad{"Mitte---HALLE-12"};
  // The refused ids are near misses: "00017" ends B-100017, "E-12" ends HALLE-12, and "x---1234"
  // is the tail of an entry rather than its id. Matching by ending would wrongly leave these
  // guests with their old branch.
  const struct {
    QString branch;
    bool customers;
  } cases[] = {
      {"1234", true},   {"HALLE-12", true}, {"B-100017", true}, {"Ost", true},
      {"00017", false}, {"E-12", false},    {"234", false},     {"x---1234", false},
  };
  for (const auto& c : cases) {
    const QString status = "01.01.2026 10:00:00;" + c.branch + ";1;31.12.2026";
    EXPECT_EQ(guest::OwnedStatus(status, flics, toLoad, "10003"),
              c.customers ? status : "01.01.2026 10:00:00;10003;1;31.12.2026")
        << c.branch;
  }
}

}  // namespace
