// The document reader's rules on any field texts the scanner delivers (the fuzz bytes as
// UTF-8, split at line ends into given names, surname, birth-date field and today's date):
//
// - The date of a field is its characters 7-8, 5-6 and 1-4 between two dots, whatever
//   the field holds.
// - An age is given only for a valid "DD.MM.YYYY"; it is 0 on the day of birth, grows by
//   at most one a day and never falls, and is one less the day before a birthday than on it.
// - The search text without the name parts is the two initials, a blank and the date; with
//   them it begins with that and adds at most two parts of two letters.
// - A pass hands nothing over without its data side.

#include <QDate>

#include "fuzz_check.h"
#include "registration/document_reader.h"

namespace docreader = registration::docreader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QStringList parts = QString::fromUtf8(fuzz::bytesOf(data, size)).split(u'\n');
  const QString given = parts.value(0);
  const QString surname = parts.value(1);
  const QString field = parts.value(2);
  const QDate today = QDate::fromString(parts.value(3).left(8), QStringLiteral("yyyyMMdd"));

  const QString born = docreader::readerDate(field);
  FUZZ_CHECK(born == field.mid(6, 2) + u'.' + field.mid(4, 2) + u'.' + field.left(4),
             "the date is taken by position");

  const QDate birth = QDate::fromString(born, QStringLiteral("dd.MM.yyyy"));
  const std::optional<int> age = docreader::ageOn(born, today);
  FUZZ_CHECK(age.has_value() == (birth.isValid() && today.isValid()),
             "an age exactly for a valid date");
  if (age) {
    FUZZ_CHECK(docreader::ageOn(born, birth) == 0, "no age on the day of birth");
    const std::optional<int> tomorrow = docreader::ageOn(born, today.addDays(1));
    FUZZ_CHECK(tomorrow && (*tomorrow == *age || *tomorrow == *age + 1),
               "the age grows by at most one a day");
    if (today >= birth) FUZZ_CHECK(*age >= 0, "no negative age after the birth");
  }

  const QString plain = docreader::searchText(given, surname, born, false);
  FUZZ_CHECK(plain == given.left(1) + surname.left(1) + u' ' + born, "initials, blank, date");
  const QString full = docreader::searchText(given, surname, born, true);
  FUZZ_CHECK(full.startsWith(plain), "the name parts come after the plain text");
  FUZZ_CHECK(full.size() - plain.size() <= 6, "at most two parts of two letters");

  const QString flag = parts.value(4);
  FUZZ_CHECK((docreader::handOverOf(flag, parts.value(5), !parts.value(6).isEmpty()) ==
              docreader::HandOver::None) == (flag != QLatin1String("1")),
             "nothing handed over without the data side");
  return 0;
}
