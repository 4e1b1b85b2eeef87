#pragma once
// The monthly system log of the station: "log\sys_<year>_<month>_<branch>.ini", one line
// "<date>_<time>_<text>" per event, only ever appended to.

#include <QDate>
#include <QString>

namespace startup {

// The start notice written when the console opens.
inline constexpr QLatin1String StartNotice{"Programmstart"};

// "c:\ProgramData\Qor\quendal\log\sys_2026_1_7.ini" for January 2026 and branch 7.
QString systemLogFile(const QDate& date, const QString& branchId);

// Appends "<date>_<time>_<text>" at the current time to this month's system log of the
// branch. A file that cannot be written is passed over.
void appendSystemLog(const QString& branchId, const QString& text);

}  // namespace startup
