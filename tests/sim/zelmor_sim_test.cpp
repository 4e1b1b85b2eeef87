// The restart program's stand-in as the client starts it: installed as Zelmor.exe in the
// data folder, started through the process layer while the client still holds its guard,
// it starts the client again only once that client has ended.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/singleinstance.h"
#include "support/build_paths.h"

#ifdef ZELMOR_SIM_EXE
namespace {

QString readText(const QString& native) {
  QFile file(native);
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

TEST(ZelmorStandIn, StartsTheClientAgainOnceItHasEnded) {
  const QString installed = platform::mapPath(platform::restartProgramPath());
  const QDir folder = QFileInfo(installed).absoluteDir();
  ASSERT_TRUE(QDir().mkpath(folder.path()));
  QFile::remove(installed);
  ASSERT_TRUE(QFile::copy(testsupport::builtFile(QStringLiteral(ZELMOR_SIM_EXE)), installed));
  // The "client": a script that leaves a mark with its arguments.
  const QString client = folder.filePath(QStringLiteral("client.sh"));
  const QString mark = folder.filePath(QStringLiteral("client-started"));
  {
    QFile script(client);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\necho \"$@\" > '" + mark + "'\n").toUtf8());
  }
  QFile::setPermissions(client, QFile::permissions(client) | QFileDevice::ExeOwner);
  {
    QFile ini(folder.filePath(QStringLiteral("zelmor-sim.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Zelmor]\r\nClient=" + client + "\r\nArgs=-a b\r\n").toUtf8());
  }
  const QString pidFile = folder.filePath(QStringLiteral("zelmor-sim.pid"));

  auto running = std::make_unique<platform::SingleInstance>(QStringLiteral("quendal_cl"));
  ASSERT_TRUE(running->holds());
  ASSERT_TRUE(platform::startProgram(platform::restartProgramPath()));
  // The stand-in waits: it has said so, and the client has not been started.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !readText(pidFile).isEmpty(); }, 30000));
  const QString waiting = readText(pidFile);
  EXPECT_FALSE(QFileInfo::exists(mark));

  running.reset();  // the client ends
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(mark); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return readText(mark) == QLatin1String("-a b"); }, 30000));
  // The process id of the client started again is left beside the stand-in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return readText(pidFile) != waiting; }, 30000));
  EXPECT_GT(readText(pidFile).toLongLong(), 0);
}

}  // namespace
#endif
