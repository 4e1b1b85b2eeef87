// lurado-sim: a stand-in for the form-printing companion Lurado, for tests and the demo.
// The console starts Lurado with the list index of the chosen form template; the stand-in
// prints nothing and records every start instead: it appends one line with its arguments,
// joined by blanks, to lurado-sim.log beside its executable, and ends.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  QFile log(
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lurado-sim.log")));
  if (!log.open(QIODevice::Append | QIODevice::WriteOnly)) {
    std::fprintf(stderr, "lurado-sim: cannot write %s\n", qPrintable(log.fileName()));
    return 1;
  }
  log.write(args.join(QLatin1Char(' ')).toUtf8() + '\n');
  return log.flush() ? 0 : 1;
}
