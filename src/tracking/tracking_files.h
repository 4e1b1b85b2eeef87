#pragma once
// The player-tracking window's files and its one shared computation, without a window.
//
// - TR5set.ini (section SET): the two limits and their check boxes.
// - GNames.ini: the hall's gaming devices, one name per line.
// - TR5Data.ini: one tracking record per line, seven fields joined by ";" ("_" marks a field
//   without a value): guest entry, arrival, leaving position, play start, play end position,
//   play duration position, device. A present guest has "_" as play start; a guest who is
//   gone has no line. Records of newly arrived guests are appended by another program, so
//   the window merges its own changes into the file as it finds it on disk.
// - <shared folder>\<Year>_<Month>_<branch>_TR5.ini: the monthly log, one line per
//   departure and end of play, in the record's layout.
//
// GNames.ini, TR5Data.ini and the log are plain ANSI text with CR LF line ends.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tracking {

// Fields of a record and of a log line.
inline constexpr int FieldCount = 7;
namespace field {
inline constexpr int Entry = 0;
inline constexpr int Arrival = 1;
inline constexpr int Leaving = 2;
inline constexpr int PlayStart = 3;
inline constexpr int PlayEnd = 4;
inline constexpr int PlayMinutes = 5;
inline constexpr int Device = 6;
}  // namespace field

// A field without a value.
inline const QString NoValue = QStringLiteral("_");
// The mark in front of a device line of the device list while a guest plays at it.
inline const QString BusyMark = QString(48, QLatin1Char('-'));

// --- Files ---
QString settingsFile();     // DataFolder\TR5set.ini
QString settingsSection();  // "SET"
QString deviceNameFile();   // DataFolder\GNames.ini
QString recordFile();       // DataFolder\TR5Data.ini
// <folder>\<Year>_<Month>_<branch>_TR5.ini, year and month of the date without leading
// zeros. A final "\" of the folder is not doubled.
QString logFile(const QString& folder, const QDate& date, const QString& branch);

// The device list of a hall without GNames.ini: "Gerät 1" to "Gerät 10".
QStringList defaultDeviceNames();

// The lines of a device-name or record file that count: CR LF, LF and a lone CR end a line;
// lines of fewer than 3 characters (blank lines among them) are skipped.
QStringList fileLines(const QString& text);
// The file text of a list: every entry as one line ended by CR LF.
QString fileText(const QStringList& lines);

// --- Records ---
// The fields of a record split at ";", at least FieldCount of them: a line written by hand
// with fewer fields reads its missing ones as NoValue.
QStringList recordFields(const QString& record);
// Fields joined by ";".
QString joinFields(const QStringList& fields);
// A present guest's record: entry and arrival kept, every other field NoValue.
QString presentRecord(const QStringList& fields);
// Whether the guest lists show the record as playing: a play start of more than 4
// characters and an arrival.
bool showsAsPlaying(const QStringList& fields);

// The record of a guest entry as the lists show it: the last record whose entry is that
// text; when none is, the last record that contains the text anywhere. -1 when none does
// (or the entry is empty).
int findRecord(const QStringList& records, const QString& entry);

// The record file as it is to be written. `base` is the file as the window last read or
// wrote it, `working` the window's list now, `disk` the file as it is now. The guests
// (entries) whose lines the window changed since `base` get the window's lines, in the
// place where the file has them (appended when the file has none); every other line is
// the file's, in the file's order: guests added or changed by another program stay.
QStringList mergeRecords(const QStringList& base, const QStringList& working,
                         const QStringList& disk);

// --- Time ---
// The time-difference text of end minus start: "h m s" (hours 0 to 23, minutes and seconds
// without leading zeros), preceded by "<days>T " from one day on; "0 0 0" below one second
// and for a negative difference. The seconds are cut. Dates are taken as the station's
// clock shows them (a change to or from summer time does not count).
struct TimeDiff {
  QString text;
  int errorNumber = 0;  // 0: computed
  QString errorText;
};
inline constexpr int MaxDays = 32767;
TimeDiff timeDifference(const QDateTime& start, const QDateTime& end);

// Whole minutes of a time-difference text: days × 1440 + hours × 60 + minutes; 0 for a
// text that is none.
int minutesOf(const QString& diffText);

// A number written as a plain decimal number: no exponent, no trailing zeros after the
// point ("65", "70.5").
QString plainNumber(double value);
// The text a minute box shows for a stored value: its leading number as a plain decimal
// number ("70 min" -> "70", "abc" -> "0").
QString minutesBoxText(const QString& stored);

}  // namespace tracking
