/*
 * Keeps the owed lines in memory and their file in step with small writes: a row or sent mark goes
 * to the end, and a finished line has one byte overwritten. The whole file is written anew when an
 * earlier write failed, when too much of it is spent, or when no line is left. The reader rebuilds
 * the same state in one pass. lines_ and rows_ share their indices, and open() must run before the
 * first change because it sets end_, the place of the next write.
 */
#include "admission/owed_log.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace admission {

namespace {

bool isMonthlyLogName(const QString& name) {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}_\\d{1,2}_[0-9A-Za-z]+\\.ini")));
  return pattern.match(name).hasMatch();
}

// Catches CR and LF above all, which would split one row into two.
bool hasControl(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// A sent mark: "-" (not sent) or a date and time; nullopt when it is neither.
std::optional<QDateTime> sentMark(const QString& text) {
  // An invalid date means "not sent" and is a good result; nullopt means the text is no mark.
  if (text == QLatin1String("-")) return QDateTime();
  const QDateTime sent = platform::parseDateTime(text);
  if (!sent.isValid()) return std::nullopt;
  return sent;
}

QString sentText(const QDateTime& sentAt) {
  return sentAt.isValid() ? platform::shortDateTime(sentAt) : QStringLiteral("-");
}

// An owed line's row without its line end; nullopt when the row is no whole one.
std::optional<OwedLogLine> owedRow(const QByteArray& row) {
  const QString r = platform::fromAnsi(row);
  // Only the first two semicolons divide the row, so the line itself may hold more:
  // "-;2024_3_12.ini;a;b" gives the line "a;b".
  const qsizetype first = r.indexOf(QLatin1Char(';'));
  const qsizetype second = first < 0 ? -1 : r.indexOf(QLatin1Char(';'), first + 1);
  if (second < 0) return std::nullopt;
  const std::optional<QDateTime> sent = sentMark(r.left(first));
  if (!sent) return std::nullopt;
  OwedLogLine owed{r.mid(first + 1, second - first - 1), r.mid(second + 1), *sent};
  if (!isMonthlyLogName(owed.logName) || owed.line.isEmpty() || hasControl(owed.line))
    return std::nullopt;
  return owed;
}

// A changed sent mark, "+<place>;<sent>" without its line end: the place and the mark.
std::optional<std::pair<qint64, QDateTime>> markRow(const QByteArray& row) {
  // At most 15 digits, so the place fits a qint64.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("\\+(\\d{1,15});(.*)")));
  const QRegularExpressionMatch m = pattern.match(platform::fromAnsi(row));
  if (!m.hasMatch()) return std::nullopt;
  const std::optional<QDateTime> sent = sentMark(m.captured(2));
  if (!sent) return std::nullopt;
  return std::pair{m.capturedView(1).toLongLong(), *sent};
}

}  // namespace

// Example: "-;2024_3_12.ini;x" with its CR LF takes bytes 0 to 18, and a mark "+0;-" with CR LF
// the next 6. The result is one line at place 0, end 25 and spent 6.
OwedLogRead readOwedLog(const QByteArray& bytes) {
  OwedLogRead read;
  QHash<qint64, qsizetype> lineAt;  // the line whose row begins at a byte
  qint64 at = 0;
  // What follows the last line end is no whole row.
  for (qint64 end; (end = bytes.indexOf('\n', at)) >= 0; at = end + 1) {
    QByteArray row = bytes.mid(at, end - at);
    if (row.endsWith('\r')) row.chop(1);
    if (const auto owed = owedRow(row)) {
      lineAt.insert(at, read.lines.size());
      read.lines << *owed;
      read.rows << at;
      continue;
    }
    // Marks count as spent even when they apply, since a rewrite folds them into the line's own
    // row.
    read.spent += end + 1 - at;
    // A mark counts for a row before it.
    if (const auto mark = markRow(row); mark && lineAt.contains(mark->first))
      read.lines[lineAt.value(mark->first)].sentAt = mark->second;
  }
  read.end = at;
  return read;
}

QByteArray owedLogRow(const OwedLogLine& line) {
  QByteArray row = platform::toAnsi(sentText(line.sentAt) + QLatin1Char(';') + line.logName +
                                    QLatin1Char(';') + line.line);
  // The row is tried on the reader itself, so what is written is what a later start will accept.
  if (!owedRow(row)) return QByteArray();
  return row + "\r\n";
}

void OwedLog::open() {
  if (open_) return;
  open_ = true;
  const auto bytes = platform::readFileBytes(path_);
  if (!bytes) return;
  OwedLogRead read = readOwedLog(*bytes);
  lines_ = std::move(read.lines);
  rows_.clear();
  // A row's length: up to its line end.
  for (const qint64 at : read.rows) rows_ << Row{at, bytes->indexOf('\n', at) + 1 - at};
  end_ = read.end;
  spent_ = read.spent;
}

bool OwedLog::append(const OwedLogLine& line) {
  const QByteArray row = owedLogRow(line);
  // Memory takes the line before the file does, so a failed write does not lose it.
  lines_ << line;
  rows_ << Row{row.isEmpty() ? -1 : end_, row.size()};
  // The rewrite already includes the new line, so no row is added at the end.
  if (behind_) return rewrite();
  if (row.isEmpty()) return true;  // nothing the file could hold
  if (!platform::writeFileTail(path_, end_, row)) return behind_ = true, false;
  end_ += row.size();
  return true;
}

bool OwedLog::setSent(qsizetype i, const QDateTime& sentAt) {
  lines_[i].sentAt = sentAt;
  if (behind_) return rewrite();
  if (rows_[i].at < 0) return true;
  // The mark names the row by its byte place, which holds until the next rewrite sets new places.
  const QByteArray mark = platform::toAnsi(QLatin1Char('+') + QString::number(rows_[i].at) +
                                           QLatin1Char(';') + sentText(sentAt)) +
                          "\r\n";
  if (!platform::writeFileTail(path_, end_, mark)) return behind_ = true, false;
  end_ += mark.size();
  spent_ += mark.size();
  return compactIfSpent();
}

bool OwedLog::remove(qsizetype i) {
  // Taken from both lists to keep the indices matched; the lines after i move down by one. The
  // index is not checked here or in setSent.
  const Row row = rows_.takeAt(i);
  lines_.removeAt(i);
  if (behind_ || lines_.isEmpty()) return rewrite();
  if (row.at < 0) return true;
  // Overwriting one byte moves no other row, so the places in rows_ and in earlier marks stay
  // right.
  if (!platform::overwriteFileBytes(path_, row.at, QByteArrayLiteral("#")))
    return behind_ = true, false;
  spent_ += row.size;
  return compactIfSpent();
}

bool OwedLog::compactIfSpent() {
  // Both limits must be passed: 60,000 spent bytes of 100,000 are over half but under 65,536, so
  // the file stays; 110,000 of 200,000 cause a rewrite.
  if (spent_ > CompactBytes && spent_ * 2 > end_) return rewrite();
  return true;
}

bool OwedLog::rewrite() {
  QByteArray text;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    const QByteArray row = owedLogRow(lines_[i]);
    // The new places are set before the write. If it fails they do not match the old file, but
    // behind_ makes the next change rewrite before it uses them.
    rows_[i] = Row{row.isEmpty() ? -1 : text.size(), row.size()};
    text += row;
  }
  // Empty text also arises when the file can hold none of the lines; a file that is already absent
  // counts as written.
  const bool written = text.isEmpty() ? !platform::pathExists(path_) || platform::deleteFile(path_)
                                      : platform::writeFileAtomic(path_, text);
  if (!written) return behind_ = true, false;
  behind_ = false;
  end_ = text.size();
  spent_ = 0;
  return true;
}

}  // namespace admission
