// pellvarn-sim: a stand-in for the state-register companion Pellvarn, for tests and the
// demo. It watches OASISToDo.INI as Pellvarn does and answers with a scripted state:
//
//   - ToDo "RUN" with RES "-" (the log-in hand-off): RES := "RUN";
//   - ToDo "Abfrage" with State "-" (a query): after the scripted delay RES := the scripted
//     message, then State := the scripted code (RES before State, as the client reads
//     RES in the look that sees State change); with "never" the query stays unanswered;
//   - ToDo "ENDE": the stand-in ends.
//
// It judges ToDo, State and RES from one reading of the file (the client replaces the file
// whole at every write) and ends on its own when the file's folder is gone (a test's data
// root removed). It runs once per data root, as Pellvarn runs once on a station: a second
// start ends at once.
//
//   pellvarn-sim [--file PATH] [--state CODE] [--res TEXT] [--delay MS|never] [--poll MS]
//
// The file defaults to the client's DataFolder\OASISToDo.INI under QUENDAL_ROOT. Missing
// options come from pellvarn-sim.ini beside the executable, section [Abfrage], keys State,
// RES, Delay and Poll, else from the defaults State "0", RES "OK", Delay 500, Poll 50.
// In RES, {NN}, {VN}, {GEB} and {GORT} stand for the guest's values as the query gave them.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <optional>

#include "admission/oasis_todo.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/singleinstance.h"

namespace {

namespace todo = admission::todo;

struct Script {
  QString state = QStringLiteral("0");
  QString res = QStringLiteral("OK");
  int delayMs = 500;  // -1: never
  int pollMs = 50;
};

int usage(const QString& why) {
  std::fprintf(stderr,
               "pellvarn-sim: %s\n"
               "usage: pellvarn-sim [--file PATH] [--state CODE] [--res TEXT] "
               "[--delay MS|never] [--poll MS]\n",
               qPrintable(why));
  return 2;
}

// A delay as the script gives it: milliseconds, or "never" (-1); nullopt when neither.
std::optional<int> delayOf(const QString& text) {
  if (text.compare(QLatin1String("never"), Qt::CaseInsensitive) == 0) return -1;
  bool good = false;
  const int ms = text.toInt(&good);
  return good && ms >= 0 ? std::optional<int>(ms) : std::nullopt;
}

std::optional<int> pollOf(const QString& text) {
  bool good = false;
  const int ms = text.toInt(&good);
  return good && ms > 0 ? std::optional<int>(ms) : std::nullopt;
}

// The script of pellvarn-sim.ini beside the executable, on top of the defaults.
Script scriptBeside(const QString& folder) {
  Script s;
  const QString ini = QDir(folder).filePath(QStringLiteral("pellvarn-sim.ini"));
  if (!QFileInfo::exists(ini)) return s;
  auto value = [&](const char* key) {
    return iniDateien::GetINISetting(ini, QStringLiteral("Abfrage"), QLatin1String(key));
  };
  if (const QString v = value("State"); !v.isEmpty()) s.state = v;
  if (const QString v = value("RES"); !v.isEmpty()) s.res = v;
  if (const auto d = delayOf(value("Delay"))) s.delayMs = *d;
  if (const auto p = pollOf(value("Poll"))) s.pollMs = *p;
  return s;
}

void say(const QString& line) {
  std::fprintf(stderr, "pellvarn-sim: %s\n", qPrintable(line));
}

// A query taken up, waiting for its answer time.
struct Pending {
  qint64 dueMs;
  QString res;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Script script = scriptBeside(QCoreApplication::applicationDirPath());
  QString file;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (i + 1 >= args.size()) return usage(QStringLiteral("missing value after ") + a);
    const QString& v = args[++i];
    if (a == QLatin1String("--file")) {
      file = v;
    } else if (a == QLatin1String("--state")) {
      script.state = v;
    } else if (a == QLatin1String("--res")) {
      script.res = v;
    } else if (a == QLatin1String("--delay")) {
      const auto d = delayOf(v);
      if (!d) return usage(QStringLiteral("bad delay ") + v);
      script.delayMs = *d;
    } else if (a == QLatin1String("--poll")) {
      const auto p = pollOf(v);
      if (!p) return usage(QStringLiteral("bad poll interval ") + v);
      script.pollMs = *p;
    } else {
      return usage(QStringLiteral("unknown argument ") + a);
    }
  }
  file = platform::mapPath(file.isEmpty() ? admission::oasisToDoFile() : file);
  const QString folder = QFileInfo(file).absolutePath();
  if (!QFileInfo(folder).isDir()) return usage(QStringLiteral("no folder ") + folder);
  // One instance on the station, as Pellvarn allows: the client starts it at every log-in,
  // and a start while one runs ends at once, leaving the file to the running one.
  const platform::SingleInstance only(QStringLiteral("Pellvarn"));
  if (only.isAnotherRunning()) {
    say(QStringLiteral("already running, ending"));
    return 0;
  }
  say(QStringLiteral("watching %1").arg(file));

  QElapsedTimer clock;
  clock.start();
  std::optional<Pending> pending;
  bool queryTaken = false;  // the query standing in the file has been taken up
  for (;;) {
    if (!QFileInfo(folder).isDir()) {
      say(QStringLiteral("data folder gone, ending"));
      return 0;
    }
    const QByteArray content = platform::readFileBytes(file).value_or(QByteArray());
    const QString command = todo::valueIn(content, todo::ToDo);
    const QString state = todo::valueIn(content, todo::State);
    const QString res = todo::valueIn(content, todo::RES);

    if (command == todo::End) {
      say(QStringLiteral("ENDE"));
      return 0;
    }
    if (command == todo::LogIn && res == todo::Nothing) {
      iniDateien::SaveINISetting(file, todo::RES.section, todo::RES.name, todo::LoggedIn);
      say(QStringLiteral("logged in"));
    }

    const bool queryStands = command == todo::Query && state == todo::Nothing;
    if (!queryStands) {
      queryTaken = false;
    } else if (!queryTaken) {
      queryTaken = true;
      QString answerText = script.res;
      for (const todo::Key& key : {todo::NN, todo::VN, todo::GEB, todo::GORT})
        answerText.replace(QLatin1Char('{') + key.name + QLatin1Char('}'),
                           todo::valueIn(content, key));
      say(QStringLiteral("query %1, %2, %3, %4")
              .arg(todo::valueIn(content, todo::NN), todo::valueIn(content, todo::VN),
                   todo::valueIn(content, todo::GEB), todo::valueIn(content, todo::GORT)));
      if (script.delayMs >= 0) pending = Pending{clock.elapsed() + script.delayMs, answerText};
    }

    if (pending && clock.elapsed() >= pending->dueMs) {
      iniDateien::SaveINISetting(file, todo::RES.section, todo::RES.name, pending->res);
      iniDateien::SaveINISetting(file, todo::State.section, todo::State.name, script.state);
      say(QStringLiteral("answered %1: %2").arg(script.state, pending->res));
      pending.reset();
      continue;
    }
    QThread::msleep(static_cast<unsigned long>(script.pollMs));
  }
}
