// The file of the entrance log lines owed to the central server, as its changes land on
// the disk: what a later run reads back, what an older station reads, and what a write
// cut short or a disk that takes nothing leaves.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <random>

#include "admission/owed_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/full_disk.h"

namespace {

using admission::OwedLog;
using admission::OwedLogLine;

QString owedPath() {
  return DataFolder::file(QStringLiteral("logpending.ini"));
}

QByteArray onDisk() {
  return platform::readFileBytes(owedPath()).value_or(QByteArray());
}

// The file as a station reads it that knows only rows "<sent>;<log name>;<line>", <sent>
// being "-" or a date and time: the log names and lines it takes, in order.
QStringList olderReading(const QByteArray& bytes) {
  static const QRegularExpression sent(
      QStringLiteral("^(-|\\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d{1,2}:\\d{1,2}:\\d{1,2})$"));
  static const QRegularExpression name(QStringLiteral("^\\d{4}_\\d{1,2}_[0-9A-Za-z]+\\.ini$"));
  QStringList taken;
  QList<QByteArray> rows = bytes.split('\n');
  rows.removeLast();  // no line end: no whole row
  for (QByteArray row : rows) {
    if (row.endsWith('\r')) row.chop(1);
    const QStringList fields = QString::fromLatin1(row).split(u';');
    if (fields.size() < 3 || !sent.match(fields[0]).hasMatch() || !name.match(fields[1]).hasMatch())
      continue;
    const QString line = fields.mid(2).join(u';');
    if (line.isEmpty()) continue;
    taken << fields[1] + " " + line;
  }
  return taken;
}

QStringList namesAndLines(const QList<OwedLogLine>& lines) {
  QStringList taken;
  for (const OwedLogLine& l : lines) taken << l.logName + " " + l.line;
  return taken;
}

// Lines as a failure shows them: the end of each, one a line.
std::string shown(const QStringList& lines) {
  QStringList ends;
  for (const QString& line : lines) ends << line.right(30);
  return ends.join(u'\n').toStdString();
}
// The same with each line's sent mark.
std::string shown(const QList<OwedLogLine>& lines) {
  QStringList marked;
  for (const OwedLogLine& l : lines)
    marked << (l.sentAt.isValid() ? l.sentAt.toString(Qt::ISODate) : QStringLiteral("-")) + u' ' +
                  l.line.right(30);
  return marked.join(u'\n').toStdString();
}

OwedLogLine owedLine(int n, int seconds = 0) {
  // Long keys make the rows long, so that the file passes its size to be written anew.
  return {QStringLiteral("2026_1_10002.ini"),
          QStringLiteral("GAxy%1%2_15.01.2026_09:%3:%4_1_10003")
              .arg(QString(150, QLatin1Char('K')))
              .arg(n, 8, 10, QLatin1Char('0'))
              .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
              .arg(seconds % 60, 2, 10, QLatin1Char('0')),
          {}};
}

TEST(OwedLogFile, EveryChangeStandsInTheFileForTheNextRunAndForAnOlderStation) {
  // A long outage and its end, in seeded steps: lines added, sent, sent again, settled
  // (mostly the first, now and then another). After every step the file read back holds
  // the lines as the memory does, sent marks included, and an older station reads the
  // same lines from it. Every 250 steps a new run takes the file up. The file is written
  // anew now and then, so that it never holds much more than the lines owed; it is gone
  // once none is.
  std::mt19937 rng(7);
  auto log = std::make_unique<OwedLog>(owedPath());
  log->open();
  QList<OwedLogLine> model;
  const QDateTime start(QDate(2026, 1, 15), QTime(9, 0, 0));
  int added = 0;
  bool shrank = false;
  for (int step = 0; step < 1500; ++step) {
    SCOPED_TRACE(step);
    const int roll = int(rng() % 100);
    const qsizetype before = onDisk().size();
    const int appendShare = step < 750 ? 70 : 15;
    if (model.isEmpty() || roll < appendShare) {
      const OwedLogLine line = owedLine(added, added);
      ++added;
      ASSERT_TRUE(log->append(line));
      model << line;
    } else {
      const qsizetype i = roll % 10 == 0 ? qsizetype(rng() % model.size()) : 0;
      if (roll % 3 == 0) {
        const QDateTime sent = roll % 2 ? start.addSecs(step) : QDateTime();
        ASSERT_TRUE(log->setSent(i, sent));
        model[i].sentAt = sent;
      } else {
        ASSERT_TRUE(log->remove(i));
        model.removeAt(i);
        shrank = shrank || (!model.isEmpty() && onDisk().size() < before);
      }
    }
    ASSERT_EQ(log->lines(), model);
    const QByteArray bytes = onDisk();
    ASSERT_EQ(admission::readOwedLog(bytes).lines, model);
    ASSERT_EQ(olderReading(bytes), namesAndLines(model));
    ASSERT_EQ(platform::pathExists(owedPath()), !model.isEmpty());
    qint64 owedBytes = 0;
    for (OwedLogLine l : model) {
      l.sentAt = start;  // a row at its longest
      owedBytes += admission::owedLogRow(l).size();
    }
    ASSERT_LE(bytes.size(), std::max(2 * owedBytes, owedBytes + OwedLog::CompactBytes));
    if (step % 250 == 249) {
      log = std::make_unique<OwedLog>(owedPath());
      log->open();
      ASSERT_EQ(log->lines(), model);
    }
  }
  EXPECT_TRUE(shrank);  // written anew at least once while lines were owed
  while (!model.isEmpty()) {
    ASSERT_TRUE(log->remove(0));
    model.removeFirst();
  }
  EXPECT_FALSE(platform::pathExists(owedPath()));
}

TEST(OwedLogFile, AWriteCutShortLeavesTheRowsBeforeIt) {
  // A run killed inside its last write (a new row, a sent mark) leaves part of it after
  // the last line end. The next run reads the whole rows before it, and its first change
  // goes where the cut write began: the part is gone, the rows before it stand.
  const QDateTime sent(QDate(2026, 1, 15), QTime(9, 0, 5));
  OwedLog first(owedPath());
  first.open();
  ASSERT_TRUE(first.append(owedLine(1)));
  ASSERT_TRUE(first.append(owedLine(2)));
  ASSERT_TRUE(first.setSent(0, sent));
  const QByteArray whole = onDisk();
  const QList<OwedLogLine> before = first.lines();
  const QByteArray row = admission::owedLogRow(owedLine(3));
  const QByteArray mark = "+0;-\r\n";
  for (const QByteArray& cutWrite : {row, mark}) {
    for (qsizetype cut = 1; cut < cutWrite.size(); ++cut) {
      SCOPED_TRACE(cutWrite.left(cut).toStdString());
      ASSERT_TRUE(platform::writeFileAtomic(owedPath(), whole + cutWrite.left(cut)));
      OwedLog next(owedPath());
      next.open();
      ASSERT_EQ(next.lines(), before);
      ASSERT_TRUE(next.append(owedLine(4)));
      EXPECT_EQ(onDisk(), whole + admission::owedLogRow(owedLine(4)));
      EXPECT_EQ(admission::readOwedLog(onDisk()).lines, next.lines());
    }
  }
}

TEST(OwedLogFile, ChangesTheDiskCannotTakeAreWrittenOnceItCan) {
  // Something else in the file's place: no change lands, every one is kept in memory, and
  // the first one that can be written brings the whole file up to it.
  const QString native = platform::mapPath(owedPath());
  ASSERT_TRUE(QDir().mkpath(native));
  OwedLog log(owedPath());
  log.open();
  EXPECT_FALSE(log.append(owedLine(1)));
  EXPECT_FALSE(log.append(owedLine(2)));
  EXPECT_FALSE(log.setSent(0, QDateTime(QDate(2026, 1, 15), QTime(9, 0, 5))));
  EXPECT_EQ(log.lines().size(), 2);
  ASSERT_TRUE(QDir(native).removeRecursively());
  EXPECT_TRUE(log.remove(1));
  EXPECT_EQ(admission::readOwedLog(onDisk()).lines, log.lines());
  EXPECT_TRUE(log.append(owedLine(3)));
  EXPECT_EQ(admission::readOwedLog(onDisk()).lines, log.lines());
  EXPECT_EQ(namesAndLines(log.lines()), olderReading(onDisk()));
}

TEST(OwedLogFile, ALineAFullDiskRefusedKeepsItsPlaceBeforeTheNextOne) {
  // A long outage fills the disk: the file's first page takes rows while it has room, then
  // the next line does not go in. Once there is room again the next line is written behind
  // it, not in its place: the file holds every line in order, and the marks that follow
  // (the refused line settled, a later one sent) land on their own rows.
  testsupport::FullDisk disk(DataFolder::Path);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root): not tried";
  constexpr qint64 Page = 4096;
  OwedLog log(owedPath());
  log.open();
  int n = 0;
  while (onDisk().size() + admission::owedLogRow(owedLine(n)).size() <= Page) {
    ASSERT_TRUE(log.append(owedLine(n, n)));
    ++n;
  }
  ASSERT_TRUE(disk.fill());
  const OwedLogLine refused = owedLine(n, n);
  EXPECT_FALSE(log.append(refused));
  const QByteArray before = onDisk();
  EXPECT_EQ(admission::readOwedLog(before).lines.size(), n);
  disk.makeRoom();

  const OwedLogLine next = owedLine(n + 1, n + 1);
  ASSERT_TRUE(log.append(next));
  QList<OwedLogLine> model = admission::readOwedLog(before).lines;
  model << refused << next;
  const auto expectOnDisk = [&model] {
    EXPECT_EQ(shown(admission::readOwedLog(onDisk()).lines), shown(model));
    EXPECT_EQ(shown(olderReading(onDisk())), shown(namesAndLines(model)));
  };
  EXPECT_EQ(shown(log.lines()), shown(model));
  expectOnDisk();

  // The server has the refused line; the next one goes out.
  ASSERT_TRUE(log.remove(n));
  model.removeAt(n);
  const QDateTime sent(QDate(2026, 1, 15), QTime(9, 30, 0));
  ASSERT_TRUE(log.setSent(n, sent));
  model[n].sentAt = sent;
  expectOnDisk();
  OwedLog nextRun(owedPath());
  nextRun.open();
  EXPECT_EQ(shown(nextRun.lines()), shown(model));
}

}  // namespace
