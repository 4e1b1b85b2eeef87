#pragma once
// The rules of the document-reader form that need no window: the reader's dates as the
// system writes them, the holder's age, the search text built from a document and what a
// finished pass hands over to the console's search.

#include <QDate>
#include <QString>
#include <optional>

namespace registration::docreader {

// "DD.MM.YYYY" from the reader's eight digits YYYYMMDD, taken by position: characters 7-8,
// ".", 5-6, ".", 1-4 (a shorter text gives shorter parts, an empty one "..").
QString readerDate(const QString& digits);

// The age in full years on `today` of someone born on `birthDate` ("DD.MM.YYYY"): the
// difference of the calendar years, less one before the birthday (on the birthday itself
// the new year counts). nullopt when the text is no valid date.
std::optional<int> ageOn(const QString& birthDate, const QDate& today);

// What a finished pass hands to the console's search.
enum class HandOver {
  Full,          // the data and, with photos on, the saved photo: search with the name parts
  WithoutParts,  // the data without the photo that photos on ask for: search without them
  None,          // no data side yet: no search
};
// From the flags "MRZscan" and "IMGscan" ("1" when read) and whether photos are on.
HandOver handOverOf(const QString& mrzScan, const QString& imgScan, bool photosOn);

// The search text of a document: the first letter of the given names and of the surname, a
// blank and the birth date; with the name parts, then a blank and the first two letters of
// the given names when they have more than one letter, and the same for the surname.
QString searchText(const QString& givenNames, const QString& surname, const QString& birthDate,
                   bool withNameParts);

}  // namespace registration::docreader
