#pragma once
// Another account's own client on the same PC: the built client, run as the other account
// (other_account.h) on a data root of that account's. It holds its single-instance lock
// there until the test is over.

#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "platform/singleinstance.h"
#include "support/other_account.h"
#include "support/wait.h"

namespace testsupport {

class TheirClient {
 public:
  // Starts the program (the built client) as the other account on the native data root;
  // true once it holds its lock there.
  bool start(const QString& program, const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENDAL_ROOT"), root);
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUENDAL_LOOPBACK_ONLY"), QStringLiteral("1"));
    process_.setProcessEnvironment(env);
    process_.setChildProcessModifier(becomeOtherAccount);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(program, {});
    if (!process_.waitForStarted(WaitMs)) return false;
    lock_ = root + QLatin1Char('/') +
            QFileInfo(platform::SingleInstance::lockPath(QStringLiteral("quendal_cl"))).fileName();
    return QTest::qWaitFor([&] { return holdsLock(); }, WaitMs);
  }
  // Whether it runs and its lock file stands as it left it: the other account's, naming it.
  bool holdsLock() const {
    qint64 pid = 0;
    QString host, app;
    return process_.state() == QProcess::Running && ownerAt(lock_) == long(OtherAccount) &&
           QLockFile(lock_).getLockInfo(&pid, &host, &app) && pid == process_.processId();
  }

  ~TheirClient() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(WaitMs)) {
      process_.kill();
      process_.waitForFinished(WaitMs);
    }
  }

 private:
  QProcess process_;
  QString lock_;
};

}  // namespace testsupport
