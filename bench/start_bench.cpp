// The start of a station up to a console ready for a search, against the loopback central
// server: a customer with several branch files of generated guests. Three starts in turn,
// again and again: the first online (no copies on the station, every file downloaded), a
// second online (the copies current, nothing downloaded) and an offline start. The clock is
// a manual one, so the start's own waits take no time: what is measured is the client's
// own work and its loopback round trips.
//
// Run: start_bench [runs] [guests per file] [files]   (5, 10000 and 10 by default)
// Prints each start's milliseconds and the median of each kind.
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_folders.h"
#include "central_server.h"
#include "guests/guest_generator.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fingerprint.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/start.h"

using iniDateien::SaveINISetting;

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// One start up to the console; its milliseconds, or a negative number when no console came.
double timedStart() {
  QElapsedTimer timer;
  timer.start();
  start& s = start::instance();
  s.Load();
  if (s.Timer2->isActive() && s.Timer2->interval() == 2502) s.Timer2_Timer();
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  const bool ready = forms::exists<cMain>() && cMain::instance().isVisible() &&
                     cMain::instance().suchfeld->isEnabled();
  forms::unloadAll();
  return ready ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  const int guests = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;
  const int files = argc > 3 ? std::max(1, atoi(argv[3])) : 10;
  const BenchFolders folders;
  platform::fingerprint::prepareEventLoop();
  QApplication app(argc, argv);

  sim::CentralServer server(folders.serverData.path());
  if (!server.start()) {
    std::fprintf(stderr, "start_bench: the central server could not start\n");
    return 1;
  }
  const QString login = QStringLiteral("hall7");
  sim::Customer customer{
      login, QStringLiteral("kunde7"), QStringLiteral("Halle"), QStringLiteral("Kunde"), {}};
  QStringList ids;
  for (int f = 0; f < files; ++f) {
    ids << QString::number(10001 + f);
    customer.branchLines << QStringLiteral("Halle %1---x---%2").arg(f).arg(ids.last());
  }
  if (!sim::addCustomer(folders.serverData.path(), customer)) return 1;
  QRandomGenerator random(46);
  for (const QString& id : ids) {
    const QStringList lines = sim::generatedGuestLines(guests, id, login, random);
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toLatin1() + "\r\n";
    server.writeFile("DATA/kunde7/data/" + id + ".ini", bytes);
    server.writeFile("DATA/kunde7/timestamp/" + id + ".ini", "10.01.2026%2008:00:00");
  }
  server.writeFile("update/filial400.ini", "V 4.1.1");

  platform::ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0)));
  platform::installClock(&clock);
  // A box the road did not expect is answered, not waited for.
  platform::MsgBoxScript::install();
  platform::setNetworkAdaptersForTest(QStringList{QStringLiteral("001B2C0A0FFF")});
  const QString cl = startup::clIni();
  SaveINISetting(cl, "start", "Server", QStringLiteral("127.0.0.1:%1").arg(server.port()));
  SaveINISetting(cl, "start", "FL", ids.first());
  SaveINISetting(cl, "start", "log", "1");
  SaveINISetting(cl, "start", "ID", login);

  const char* kinds[] = {"first online", "second online", "offline"};
  std::vector<double> times[3];
  for (int run = 0; run < runs; ++run) {
    for (int kind = 0; kind < 3; ++kind) {
      if (kind == 0) {
        // No copy and no stamp on the station.
        platform::deleteFilesIn(DataFolder::Data);
        for (const QString& id : ids) SaveINISetting(cl, "temp", "timestamp" + id, "");
      }
      SaveINISetting(cl, "OFFLINE", "A", kind == 2 ? "1" : "0");
      startup::OfflineMode = 0;
      const double ms = timedStart();
      if (ms < 0) {
        std::fprintf(stderr, "start_bench: the %s start did not reach the console\n", kinds[kind]);
        return 1;
      }
      times[kind].push_back(ms);
      std::printf("run %d %-14s %8.1f ms\n", run + 1, kinds[kind], ms);
      std::fflush(stdout);
    }
  }
  std::printf("median of %d runs, %d files of %d guests:\n", runs, files, guests);
  for (int kind = 0; kind < 3; ++kind)
    std::printf("  %-14s %8.1f ms\n", kinds[kind], median(times[kind]));
  platform::installClock(nullptr);
  return 0;
}
