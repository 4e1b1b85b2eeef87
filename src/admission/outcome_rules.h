#pragma once
// The formats and tables of the admission outcome: which door and display an input point
// uses, the last-admissions entry, the card guest's entry, the register-error texts, and
// the entrance log line with its file name and server request.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

#include "guest/record_codec.h"

namespace admission {

struct PointDoor {
  int relayBox;  // the R1a box that must be ticked (0 to 5)
  int relay;     // the door relay switched (1 to 5)
  int display;   // the point's own display (1 to 5)
};
// The door of an input point: "I" and "G1" share relay and display 1; nullopt for any
// other text.
std::optional<PointDoor> doorOfPoint(const QString& inputPoint);

// "HH:MM - <first names>  <family name> - <alias>".
QString lastFiveEntry(const QTime& time, const guest::GuestFields& fields);
// "<key>;<first names>;<family name>;<H>:<MM>".
QString cardGuestEntry(const QTime& time, const guest::GuestFields& fields);
// The status line of a register error (2 to 8); empty for any other state.
QString registerErrorText(int state);

// The guest key of the entrance log line: field 0 of the checked guest as he was loaded;
// a guest checked without being stored (the new-guest form's "Abfrage starten") has none,
// and gets the key his record would get when stored, so that the line still names him.
QString entranceLogKey(const guest::GuestFields& loaded);
// "<Year>_<Month>_<branch>.ini", the month without leading zero.
QString entranceLogName(const QDate& date, const QString& branch);
// "<key>_<DD.MM.YYYY>_<HH:MM:SS>_<admitted>_<owning branch>": the owning branch is element
// 1 of the status. A status of fewer than two elements (empty, or without ";") names no
// owning branch: the line cannot be built, and is empty.
QString entranceLogLine(const QString& key, const QDateTime& now, int admitted,
                        const QString& status);
// The request that carries the line to the central server; both parts escaped for the
// query.
QString entranceLogRequest(const QString& baseUrl, const QString& customerFolder,
                           const QString& logName, const QString& line);

// An entrance log line the central server does not have yet: waiting to be sent, or sent
// at `sentAt` without any reply (the server may still carry it out).
struct OwedLogLine {
  QString logName;   // the monthly log file's name, "<Year>_<Month>_<branch>.ini"
  QString line;      // the entrance log line
  QDateTime sentAt;  // invalid while not sent
  friend bool operator==(const OwedLogLine&, const OwedLogLine&) = default;
};
// The file of the owed lines, one a row in their order: "<sent>;<log name>;<line>", where
// <sent> is "-" or the date and time the line went out ("DD.MM.YYYY HH:MM:SS"); CR LF.
QByteArray owedLogText(const QList<OwedLogLine>& lines);
// The rows of such a file that are whole: a row whose sent mark is no date, whose log name
// is no monthly log name, or whose line is empty or holds a control character is left out,
// and so is a last row without line end (a write cut short). The marks the station writes
// into the file as it changes (owed_log.h) count.
QList<OwedLogLine> parseOwedLog(const QByteArray& text);
// Whether a monthly log file's bytes (as the server keeps it: one entrance log line a row)
// hold the line; nullopt when the bytes are no such log (empty, or a row that is no entrance
// log line: an error text in its place tells nothing).
std::optional<bool> logHoldsLine(const QByteArray& logBytes, const QString& line);

}  // namespace admission
