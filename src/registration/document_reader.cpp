/*
 * Turns a document reader's raw results into a date, an age and a search text, and decides from
 * the scan flags how much goes to the search.
 */
#include "registration/document_reader.h"

namespace registration::docreader {

QString readerDate(const QString& digits) {
  return digits.mid(6, 2) + u'.' + digits.mid(4, 2) + u'.' + digits.left(4);
}

std::optional<int> ageOn(const QString& birthDate, const QDate& today) {
  const QDate born = QDate::fromString(birthDate, QStringLiteral("dd.MM.yyyy"));
  if (!born.isValid() || !today.isValid()) return std::nullopt;
  int years = today.year() - born.year();
  // Month and day compare as one number: born 15.06.2000, on 14.06.2018, 615 > 614 turns 18 into
  // 17.
  if (born.month() * 100 + born.day() > today.month() * 100 + today.day()) --years;
  return years;
}

HandOver handOverOf(const QString& mrzScan, const QString& imgScan, bool photosOn) {
  if (mrzScan != QLatin1String("1")) return HandOver::None;
  if (imgScan == QLatin1String("1") || !photosOn) return HandOver::Full;
  return HandOver::WithoutParts;
}

QString searchText(const QString& givenNames, const QString& surname, const QString& birthDate,
                   bool withNameParts) {
  QString text = givenNames.left(1) + surname.left(1) + u' ' + birthDate;
  if (!withNameParts) return text;
  // A one-letter name adds nothing more: "Anna", "Berg" give "AB 01.02.1980 An Be".
  if (givenNames.size() > 1) text += u' ' + givenNames.left(2);
  if (surname.size() > 1) text += u' ' + surname.left(2);
  return text;
}

}  // namespace registration::docreader
