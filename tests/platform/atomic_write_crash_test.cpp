// A writer killed at random moments: every file it replaces atomically holds the old or the
// new content afterwards, never a mix, and the leftover clean-up takes away what the
// interrupted writes left beside them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace {

using Registry::Root;

const QString kCl = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\cl.ini");
const QString kGuests = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\data\\10001.ini");
const QString kLdat = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\ldat.ini");
const QByteArray kClStart = "[start]\r\nFL=10001\r\n";
const QString kRegKey = QStringLiteral("Software\\Qor\\quendal\\crash");

enum Target { Cl, Guests, Ldat, Store, TargetCount };

QString nativeOf(Target t) {
  switch (t) {
    case Cl:
      return platform::mapPath(kCl);
    case Guests:
      return platform::mapPath(kGuests);
    case Ldat:
      return platform::mapPath(kLdat);
    default:
      return Registry::storeFile(Root::HKEY_CURRENT_USER);
  }
}

// The value written in a round: the round number and letters whose length and order
// change from round to round, so that any mix of two contents is seen.
QString roundValue(qint64 round, Target t) {
  const int length = 1 + int((round * 7919 + t * 104729) % 1800);
  QString value = QString::number(round) + u'-';
  for (int i = 0; i < length; ++i) value += QChar(char16_t(u'a' + (round + i * 31 + t) % 26));
  return value;
}

// The whole file after a round; round -1 is the content before the first round.
QByteArray contentAfter(qint64 round, Target t) {
  const QByteArray v = round < 0 ? QByteArray() : roundValue(round, t).toLatin1();
  switch (t) {
    case Cl:
      return kClStart + (round < 0 ? QByteArray() : "[crash]\r\nv=" + v + "\r\n");
    case Guests:
      return v + "\r\n";
    case Ldat:
      return "[DATA]\r\nID=" + v + "\r\n";
    default:
      return "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + kRegKey.toLatin1() + "]\r\n\"v\"=\"" + v +
             "\"\r\n";
  }
}

// Writes every file of one round, each through the layer that writes it in the client.
// Around each write the child says which file it begins ("<" and the target) and that it is
// through (">"), so the parent sees where a kill landed.
bool writeRound(qint64 round) {
  const auto marked = [](Target t, const std::function<bool()>& write) {
    std::cout << '<' << int(t) << std::endl;
    const bool ok = write();
    std::cout << '>' << std::endl;
    return ok;
  };
  marked(Cl, [&] {
    iniDateien::SaveINISetting(kCl, "crash", "v", roundValue(round, Cl));
    return true;
  });
  const bool guests = marked(
      Guests, [&] { return platform::writeFileAtomic(kGuests, contentAfter(round, Guests)); });
  const bool ldat =
      marked(Ldat, [&] { return platform::writeFileAtomic(kLdat, contentAfter(round, Ldat)); });
  marked(Store, [&] {
    Registry::SaveRegString(Root::HKEY_CURRENT_USER, kRegKey, "v", roundValue(round, Store));
    return true;
  });
  return guests && ldat;
}

// Run in a child process by the test below: writes round after round from the first one
// given, says "go" before the first write and each round's number after it, until killed.
TEST(AtomicWriteCrashChild, DISABLED_RewriteUntilKilled) {
  const QByteArray root = qgetenv("QUENDAL_TEST_CRASH_ROOT");
  if (root.isEmpty()) GTEST_SKIP();
  qputenv("QUENDAL_ROOT", root);
  platform::markPrivate(kCl);
  std::cout << "go" << std::endl;
  for (qint64 round = qgetenv("QUENDAL_TEST_CRASH_FIRST").toLongLong();; ++round) {
    if (!writeRound(round)) {
      std::cout << "write failed" << std::endl;
      return;
    }
    std::cout << round << std::endl;
  }
}

// The round whose content the file holds: -1 for the content before the first round (a
// missing file but for cl.ini), nullopt for any other content (a torn file).
std::optional<qint64> roundOf(Target t) {
  QFile f(nativeOf(t));
  if (!f.exists() && t != Cl) return -1;
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = f.readAll();
  static const QRegularExpression number(QStringLiteral("(?:^|[=\"])(\\d+)-"));
  const auto m = number.match(QString::fromLatin1(bytes));
  const qint64 round = m.hasMatch() ? m.captured(1).toLongLong() : -1;
  if (bytes != contentAfter(round, t)) return std::nullopt;
  return round;
}

// Every file in the folders the child writes to, hidden ones too.
QStringList filesInWrittenFolders() {
  QStringList files;
  for (const QString& folder :
       {platform::mapPath(QStringLiteral("c:\\ProgramData\\Qor\\quendal")),
        platform::mapPath(QStringLiteral("c:\\ProgramData\\Qor\\quendal\\data")),
        QFileInfo(Registry::storeFile(Root::HKEY_CURRENT_USER)).absolutePath()})
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
      files << folder + u'/' + name;
  return files;
}

int crashRuns() {
  bool ok = false;
  const int runs = qEnvironmentVariableIntValue("QUENDAL_CRASH_RUNS", &ok);
  return ok && runs > 0 ? runs : 40;
}

TEST(AtomicWriteCrash, KilledWriterLeavesWholeFilesAndLeftoversAreRemoved) {
  const quint32 seed = QRandomGenerator::global()->generate();
  QRandomGenerator random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  ASSERT_TRUE(platform::writeFileAtomic(kCl, kClStart));
  platform::markPrivate(kCl);
  const QString childTemp = platform::rootFolder() + QStringLiteral("/childtmp");
  ASSERT_TRUE(QDir().mkpath(childTemp));

  // Per file the round it holds; the next child starts beyond all of them.
  std::array<qint64, TargetCount> held;
  held.fill(-1);
  qint64 first = 0;
  int leftovers = 0;
  // Kills that landed inside a write, between its begin and its end. The runs go on past
  // their number until some did, so that whole files and the clean-up are checked after
  // interrupted writes, not only between them.
  int insideWrite = 0;
  constexpr int WantedInsideWrite = 3;
  const int runs = crashRuns();
  int run = 0;
  for (; run < runs || (insideWrite < WantedInsideWrite && run < 20 * runs); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUENDAL_TEST_CRASH_ROOT", platform::rootFolder());
    // The child's own temporary files (its test root) stay inside this test's root.
    env.insert("TMPDIR", childTemp);
    env.insert("QUENDAL_TEST_CRASH_FIRST", QString::number(first));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=AtomicWriteCrashChild.DISABLED_RewriteUntilKilled"});
    // Past the test framework's own lines to the child's "go".
    const QDeadlineTimer started(60000);
    bool going = false;
    while (!going && !started.hasExpired() && child.state() != QProcess::NotRunning) {
      if (!child.canReadLine()) child.waitForReadyRead(100);
      while (!going && child.canReadLine()) going = child.readLine().trimmed() == "go";
    }
    ASSERT_TRUE(going) << child.readAllStandardError().toStdString();
    // Anywhere in the first rounds, also before the first write is through.
    QThread::usleep(random.bounded(25000));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

    // The rounds the child reported as written completely, and whether it was inside a
    // write when the kill came.
    qint64 done = -2;
    bool inWrite = false;
    for (const QByteArray& line : child.readAll().split('\n')) {
      bool isRound = false;
      const qint64 round = line.trimmed().toLongLong(&isRound);
      if (isRound) done = round;
      if (line.startsWith('<')) inWrite = true;
      if (line.startsWith('>')) inWrite = false;
    }
    if (inWrite) ++insideWrite;
    for (int t = 0; t < TargetCount; ++t) {
      const auto round = roundOf(Target(t));
      ASSERT_TRUE(round) << qPrintable(nativeOf(Target(t))) << " is torn";
      // The round before the one the kill interrupted, or that one.
      const qint64 before = done >= first ? done : held[t];
      const qint64 during = done >= first ? done + 1 : first;
      EXPECT_TRUE(*round == before || *round == during)
          << qPrintable(nativeOf(Target(t))) << " holds round " << *round << ", not " << before
          << " or " << during;
      held[t] = *round;
    }
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(nativeOf(Cl)).constData(), &st), 0);
    ASSERT_EQ(st.st_mode & 0777, 0600u);

    int removed =
        platform::removeWriteLeftovers(QStringLiteral("c:\\ProgramData\\Qor\\quendal\\*.ini"));
    removed += platform::removeWriteLeftovers(
        QStringLiteral("c:\\ProgramData\\Qor\\quendal\\data\\*.ini"));
    removed += platform::removeWriteLeftovers(Registry::storeFile(Root::HKEY_CURRENT_USER));
    leftovers += removed;
    QStringList expected;
    for (int t = 0; t < TargetCount; ++t)
      if (held[t] >= 0 || t == Cl) expected << nativeOf(Target(t));
    QStringList left = filesInWrittenFolders();
    left.sort();
    expected.sort();
    ASSERT_EQ(left, expected);
    first = *std::max_element(held.begin(), held.end()) + 1;
  }
  std::cout << run << " kills, " << insideWrite << " inside a write, " << leftovers
            << " leftovers removed" << std::endl;
  EXPECT_GE(insideWrite, WantedInsideWrite) << "the kills never landed inside a write";
  RecordProperty("runs", run);
  RecordProperty("rounds", int(first));
  RecordProperty("insideWrite", insideWrite);
  RecordProperty("leftovers", leftovers);
}

}  // namespace
