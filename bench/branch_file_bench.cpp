// The memory a branch guest file takes when the station reads it from the central server:
// the start's download (stored as it came) and the settling's read (the file's lines). The
// file is served by quendal-sim in a process of its own, so that the peak resident memory of
// this process is the client's alone; one read per run, as the peak only ever grows.
//
// Run: branch_file_bench [megabytes] [download|lines|lines-of-text]   (250, download)
// "lines" is the settling's read, "lines-of-text" the former read through a text copy of
// the whole file. Prints the file's size, the peak growth and its ratio to the file.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <cstdio>

#include "bench_folders.h"
#include "guest/guest_record.h"
#include "guests/guest_generator.h"
#include "platform/codepage.h"
#include "platform/http.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "startup/start.h"

namespace {

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A branch file of at least `bytes` bytes of guest records, written in pieces.
bool writeBranchFile(const QString& path, qint64 bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QRandomGenerator random(46);
  while (file.size() < bytes) {
    QByteArray piece;
    for (const QString& line : sim::generatedGuestLines(2000, "10001", "hall7", random))
      piece += line.toLatin1() + "\r\n";
    if (file.write(piece) != piece.size()) return false;
  }
  return true;
}

int freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

}  // namespace

int main(int argc, char** argv) {
  const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 250;
  const QString mode = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("download");
  const BenchFolders folders;
  QApplication app(argc, argv);

  const QString file = folders.serverData.path() + "/DATA/kunde7/data/10001.ini";
  if (!writeBranchFile(file, std::min(megabytes << 20, qint64(platform::MaxFileReplyBytes)))) {
    std::fprintf(stderr, "branch_file_bench: the branch file could not be written\n");
    return 1;
  }
  const qint64 size = QFileInfo(file).size();
  const int port = freePort();
  QProcess sim;
  sim.start(QCoreApplication::applicationDirPath() + "/../sim/quendal-sim",
            {"--host", "127.0.0.1", "--port", QString::number(port), "--data",
             folders.serverData.path()});
  if (!sim.waitForStarted(30000) || !sim.waitForReadyRead(30000)) {
    std::fprintf(stderr, "branch_file_bench: quendal-sim did not start\n");
    return 1;
  }
  const QString url =
      QStringLiteral("http://127.0.0.1:%1/quendal/DATA/kunde7/data/10001.ini").arg(port);
  iniDateien::SaveINISetting(startup::clIni(), "start", "Server",
                             QStringLiteral("127.0.0.1:%1").arg(port));
  start& s = start::instance();
  s.quendalverz = QStringLiteral("kunde7");

  const long before = peakKilobytes();
  bool read = false;
  qsizetype lines = 0;
  if (mode == QLatin1String("download")) {
    s.DownloadTimeoutMs = 60000;
    s.Load_Clientdata(QStringLiteral("10001"));
    read = QFileInfo(platform::mapPath(DataFolder::Data + "10001.ini")).size() == size + 2;
  } else if (mode == QLatin1String("lines")) {
    const auto got = guest::BranchFileLinesOfBytes(platform::httpGetBytes(url, 60000));
    read = got.has_value();
    lines = got ? got->size() : 0;
  } else if (mode == QLatin1String("lines-of-text")) {
    const auto bytes = platform::httpGetBytes(url, 60000);
    const auto got = guest::BranchFileLines(
        bytes ? std::optional<QString>(platform::fromAnsi(*bytes)) : std::nullopt);
    read = got.has_value();
    lines = got ? got->size() : 0;
  } else {
    std::fprintf(stderr, "branch_file_bench: unknown mode\n");
    return 1;
  }
  const long after = peakKilobytes();
  sim.kill();
  sim.waitForFinished();
  if (!read) {
    std::fprintf(stderr, "branch_file_bench: the file was not read\n");
    return 1;
  }
  const double fileMb = double(size) / (1 << 20);
  const double grownMb = double(after - before) / 1024;
  std::printf("%s: file %.1f MB (%lld lines), peak grew by %.1f MB = %.2f x the file\n",
              qPrintable(mode), fileMb, static_cast<long long>(lines), grownMb, grownMb / fileMb);
  return 0;
}
