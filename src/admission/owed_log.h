#pragma once
// The entrance log lines the station owes the central server, in logpending.ini: a file
// that grows by a row for each line and keeps the lines of a long outage as well, without
// being written anew for each one.
//
// Its rows, each ending in CR LF:
// - "<sent>;<log name>;<line>": an owed line, the row owedLogText writes: <sent> is "-" or
//   the date and time the line went out without any reply yet;
// - the same row with "#" in place of its first character: a line the server has (the row
//   is marked in place, its length kept);
// - "+<place>;<sent>": the sent mark of the line whose row begins at byte <place> changed
//   to <sent> ("-" again, or a date and time); the last such row of a line counts.
// A station that knows only the first kind reads such a file as the lines still owed: the
// other two kinds are rows it leaves out (no date as sent mark, too few fields). Only a
// sent mark kept in a row of the third kind escapes it: it sends that line again without
// first looking into the server's log. Now and then, and when no line is owed, the file is
// written anew with the first kind of row alone (or deleted).

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

#include "admission/outcome_rules.h"

namespace admission {

// What a file of owed lines holds: the lines in their order with the places of their rows,
// where its last whole row ends (a row without line end that follows is part of a write
// cut short), and how many of the bytes up to there owe nothing (rows of lines the server
// has, sent marks, damaged rows).
struct OwedLogRead {
  QList<OwedLogLine> lines;
  QList<qint64> rows;  // the byte where each line's row begins
  qint64 end = 0;
  qint64 spent = 0;
};
OwedLogRead readOwedLog(const QByteArray& bytes);
// The row of one owed line, with its line end; empty when the line cannot stand in the
// file (an empty line, a control character, no monthly log name).
QByteArray owedLogRow(const OwedLogLine& line);

// The owed lines of a station and their file. Each change is written before it returns:
// a row is added, or a byte or a sent mark written. A new line and a sent mark are on the
// disk before it returns (a line sent is never taken for one not sent); the mark of a line
// the server has may be lost at a power cut, and then costs a look into the server's log
// (the line was sent, and the log shows it). The file is
// written anew (atomically) once more than half of it and more than CompactBytes owe
// nothing, and deleted when no line is owed. A change the file cannot take (a full disk,
// something else in its place) stays in memory; the next change then writes the file
// anew, and the first one that can be written brings the file up to the memory again.
class OwedLog {
 public:
  static constexpr qint64 CompactBytes = 64 * 1024;

  explicit OwedLog(QString systemPath) : path_(std::move(systemPath)) {}
  // Reads the lines the file holds, at the first call; later calls change nothing.
  void open();
  bool isOpen() const { return open_; }
  const QList<OwedLogLine>& lines() const { return lines_; }
  bool isEmpty() const { return lines_.isEmpty(); }
  qsizetype size() const { return lines_.size(); }

  // Each returns whether the file holds the change.
  // A new line at the end.
  bool append(const OwedLogLine& line);
  // Line i went out at `sentAt`, or is to go again (an invalid date).
  bool setSent(qsizetype i, const QDateTime& sentAt);
  // The server has line i.
  bool remove(qsizetype i);

 private:
  // The file written anew from the lines; deleted when there are none.
  bool rewrite();
  // After a change that was written: the file written anew when most of it owes nothing.
  bool compactIfSpent();

  // Where a line's row begins (-1 for a line the file cannot hold) and its length.
  struct Row {
    qint64 at = -1;
    qint64 size = 0;
  };
  QString path_;
  bool open_ = false;
  QList<OwedLogLine> lines_;
  QList<Row> rows_;
  qint64 end_ = 0;       // the file's end as last written or read
  qint64 spent_ = 0;     // bytes before end_ that owe nothing
  bool behind_ = false;  // a change was not written: the file is behind the lines
};

}  // namespace admission
