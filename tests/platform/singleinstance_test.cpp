#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/paths.h"
#include "platform/singleinstance.h"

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
bool startHolder(QProcess& child, const char* mode) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUENDAL_TEST_GUARD_ROOT", platform::rootFolder());
  env.insert("QUENDAL_TEST_GUARD_MODE", mode);
  child.setProcessEnvironment(env);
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

}  // namespace
