#pragma once
// The attendance (COVID) log and its lines beyond the entering line: the monthly log
// COVIDlog\<Y>_<M>.log that every entering, tagged and leaving line is appended to, the
// leaving line of a guest booked out, and the row of a guest waiting for the 3G proof.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace admission {

// The monthly attendance log of the date: DataFolder\COVIDlog\<year>_<month>.log, the month
// without leading zero.
QString covidLogPath(const QDate& date);

// Appends the line to this month's attendance log (the folder is made when missing). A
// failed write is not reported; the caller goes on as if it had worked.
void appendCovidLog(const QString& line);

// The leaving line of a guest from the guest's entering line: date and time of leaving,
// family name to phone from the entering line, an empty element and "++VERLASSEN++".
QString leavingLine(const QString& enteringLine, const QDateTime& now);

// The 3G queue's row of an entering line: the hour of the check without leading zero, ":",
// the minute, " - ", the family name, a blank and the first names ("9:05 - Meier Anna").
QString proofQueueRow(const QString& enteringLine);

}  // namespace admission
