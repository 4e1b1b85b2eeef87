#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "platform/paths.h"
#include "platform/singleinstance.h"
#include "support/fifo_watch.h"
#include "support/other_account.h"

namespace {

using platform::SingleInstance;

TEST(SingleInstanceTest, SecondGuardSeesTheFirstUntilItIsGone) {
  auto first = std::make_unique<SingleInstance>("quendal_cl");
  EXPECT_FALSE(first->isAnotherRunning());
  EXPECT_TRUE(first->holds());
  {
    SingleInstance second("quendal_cl");
    EXPECT_TRUE(second.isAnotherRunning());
    EXPECT_FALSE(second.holds());
    // Another program's guard is independent.
    SingleInstance updater("mervane");
    EXPECT_FALSE(updater.isAnotherRunning());
  }
  // The failed second guard did not take the first one's lock away.
  EXPECT_TRUE(SingleInstance("quendal_cl").isAnotherRunning());

  first.reset();
  SingleInstance third("quendal_cl");
  EXPECT_FALSE(third.isAnotherRunning());
  EXPECT_TRUE(third.holds());
  third.release();
  EXPECT_FALSE(third.holds());
  EXPECT_FALSE(SingleInstance("quendal_cl").isAnotherRunning());
}

TEST(SingleInstanceTest, ReleaseAllFreesEveryGuard) {
  SingleInstance a("quendal_cl");
  SingleInstance b("other");
  platform::releaseAllInstanceGuards();
  EXPECT_FALSE(a.holds());
  EXPECT_FALSE(b.holds());
  EXPECT_FALSE(SingleInstance("quendal_cl").isAnotherRunning());
}

TEST(SingleInstanceTest, NamesStayInsideTheDataRoot) {
  const QString path = SingleInstance::lockPath("../../x/y z");
  EXPECT_EQ(QFileInfo(path).absolutePath(), platform::rootFolder());
  SingleInstance odd("../../x/y z");
  EXPECT_TRUE(odd.holds());
}

// Run in a child process by the tests below: takes the guard of the root given in the
// environment, says so, waits for a line on stdin, then gives the guard back or dies
// without giving it back.
TEST(SingleInstanceChild, DISABLED_HoldGuard) {
  const QByteArray root = qgetenv("QUENDAL_TEST_GUARD_ROOT");
  if (root.isEmpty()) GTEST_SKIP();
  qputenv("QUENDAL_ROOT", root);
  SingleInstance guard("quendal_cl");
  std::cout << (guard.holds() ? "GUARD-TAKEN" : "GUARD-REFUSED") << std::endl;
  std::string line;
  std::getline(std::cin, line);
  if (qgetenv("QUENDAL_TEST_GUARD_MODE") == "die") std::_Exit(0);
}

// Starts the child and waits until it holds the guard; false when it did not get there.
// `theirs`: the child runs as another account.
bool startHolder(QProcess& child, const char* mode, bool theirs = false) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUENDAL_TEST_GUARD_ROOT", platform::rootFolder());
  env.insert("QUENDAL_TEST_GUARD_MODE", mode);
  child.setProcessEnvironment(env);
  if (theirs) child.setChildProcessModifier(testsupport::becomeOtherAccount);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=SingleInstanceChild.*"});
  QByteArray out;
  while (!out.contains("GUARD-") && child.waitForReadyRead(20000))
    out += child.readAllStandardOutput();
  return out.contains("GUARD-TAKEN");
}

TEST(SingleInstanceTest, AnotherProcessHoldingTheGuardIsSeen) {
  QProcess child;
  ASSERT_TRUE(startHolder(child, "release"));
  EXPECT_TRUE(SingleInstance("quendal_cl").isAnotherRunning());
  child.write("\n");
  child.closeWriteChannel();
  ASSERT_TRUE(child.waitForFinished(20000));
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_FALSE(SingleInstance("quendal_cl").isAnotherRunning());
}

TEST(SingleInstanceTest, TheLockOfADeadProcessCountsAsFree) {
  QProcess child;
  ASSERT_TRUE(startHolder(child, "die"));
  child.write("\n");
  child.closeWriteChannel();
  ASSERT_TRUE(child.waitForFinished(20000));
  // The dead holder left its lock file behind; it is taken over, not obeyed.
  EXPECT_TRUE(QFileInfo::exists(SingleInstance::lockPath("quendal_cl")));
  SingleInstance next("quendal_cl");
  EXPECT_FALSE(next.isAnotherRunning());
  EXPECT_TRUE(next.holds());
}

// A lock file that is no plain file of the account's own proves nothing, and is neither
// obeyed nor read: the lock of another account's program that still runs (it took it while it
// could write in the data root, which is closed to it since), a link in the lock's place to
// that account's file, a named pipe it left there. Each is put aside and said, and the guard
// is taken in a file of the account's own, at once.
TEST(SingleInstanceTest, ALockFileNotTheAccountsOwnIsPutAsideNotObeyed) {
  if (!testsupport::canChangeOwners())
    GTEST_SKIP() << "files cannot be given to another account here: not tried";
  const QString root = platform::rootFolder();
  const QString lock = SingleInstance::lockPath("quendal_cl");
  QProcess holder;
  struct Case {
    const char* what;
    std::function<void(const QString& theirs)> prepare;
  };
  const Case cases[] = {
      {"the lock of another account's running program",
       [&](const QString&) {
         ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0777), 0);
         ASSERT_TRUE(startHolder(holder, "release", true));
         ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
       }},
      {"a link to another account's file",
       [&](const QString& theirs) { ASSERT_TRUE(QFile::link(theirs + "/lock", lock)); }},
      {"a named pipe of another account's",
       [&](const QString&) {
         ASSERT_TRUE(testsupport::makeFifo(lock));
         ASSERT_TRUE(testsupport::giveToOtherAccount(lock));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root));
    const testsupport::OthersFolder others;
    ASSERT_TRUE(testsupport::putNativeFile(others.path + "/lock", "theirs"));
    ASSERT_TRUE(others.giveAway());
    c.prepare(others.path);
    const auto theirs = testsupport::snapshotOf(others.path);

    std::optional<SingleInstance> guard;
    {
      const testsupport::FifoWatch watch({lock});
      guard.emplace("quendal_cl");
      EXPECT_TRUE(watch.held().isEmpty()) << "the guard waited on the pipe";
    }

    EXPECT_FALSE(guard->isAnotherRunning());
    EXPECT_TRUE(guard->holds());
    EXPECT_EQ(guard->putAside().toStdString(),
              (lock + " (beiseitegelegt als " + lock + ".beschaedigt)").toStdString());
    EXPECT_EQ(testsupport::ownerAt(lock), long(::geteuid()));
    EXPECT_EQ(testsupport::snapshotOf(others.path), theirs);
    guard.reset();
    if (holder.state() != QProcess::NotRunning) {
      holder.write("\n");
      holder.closeWriteChannel();
      EXPECT_TRUE(holder.waitForFinished(20000));
    }
  }
}

}  // namespace
