// zelmor-sim: a stand-in for the restart program Zelmor, for tests and the demo. The client
// starts Zelmor and ends; the stand-in waits until the client has ended (its one-instance
// guard in the data root under QUENDAL_ROOT is free), then starts the client again with the
// environment it was started with, and ends.
//
// The client's program comes from zelmor-sim.ini beside the executable: section [Zelmor],
// key Client (the program's path), key Args (its arguments, joined by blanks; optional).
// Beside itself the stand-in writes zelmor-sim.pid: its own process id while it waits, then
// the process id of the client it started, so a demo script can follow the restarted client.
// A client that has not ended within Wait seconds (key Wait, default 60) is not started.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSaveFile>
#include <QThread>
#include <cstdio>

#include "platform/ini.h"
#include "platform/singleinstance.h"

namespace {

QString besideMe(const char* name) {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

bool writePid(qint64 pid) {
  QSaveFile file(besideMe("zelmor-sim.pid"));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QByteArray::number(pid) + '\n');
  return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString ini = QDir::toNativeSeparators(besideMe("zelmor-sim.ini"));
  const QByteArray settings = [&ini] {
    QFile file(ini);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  auto value = [&settings](const char* key) {
    const auto found =
        platform::ini::findValue(settings, QStringLiteral("Zelmor"), QString::fromLatin1(key));
    return found ? platform::ini::readResult(*found).trimmed() : QString();
  };
  const QString client = value("Client");
  if (client.isEmpty()) {
    std::fprintf(stderr, "zelmor-sim: no [Zelmor] Client in %s\n", qPrintable(ini));
    return 1;
  }
  const QStringList args = value("Args").split(QLatin1Char(' '), Qt::SkipEmptyParts);
  bool waitOk = false;
  int waitSeconds = value("Wait").toInt(&waitOk);
  if (!waitOk || waitSeconds <= 0) waitSeconds = 60;

  writePid(QCoreApplication::applicationPid());
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    platform::SingleInstance guard(QStringLiteral("quendal_cl"));
    if (!guard.isAnotherRunning()) break;
    if (waited.elapsed() > qint64(waitSeconds) * 1000) {
      std::fprintf(stderr, "zelmor-sim: the client did not end within %d s\n", waitSeconds);
      return 1;
    }
    QThread::msleep(100);
  }
  qint64 pid = 0;
  if (!QProcess::startDetached(client, args, QString(), &pid)) {
    std::fprintf(stderr, "zelmor-sim: cannot start %s\n", qPrintable(client));
    return 1;
  }
  writePid(pid);
  return 0;
}
