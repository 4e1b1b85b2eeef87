// What asking the server before a store costs: new guests stored one after another on the
// console against the loopback central server, whose branch file holds a hall's guests
// already. Three ways are timed per store:
//   bare     the store request and its change stamp alone, as the console sent them before
//            it asked the server first (two requests, sent here directly)
//   unchanged  the console's store when the branch's stamp is still the one its copy was
//            taken at: one short stamp request more, no file read
//   changed  the console's store after another station stored: the stamp differs, and the
//            branch file is read once before the store goes out
// Then what a store costs in a healthy hall, in requests and bytes the server sends, the
// console's stores following one another as they come (nothing set between them):
//   one station   the console alone stores into the branch
//   two stations  another station stores (its store and its stamp, by its own clock) between
//                 any two of the console's
//
// Run: store_bench [guests in the branch file] [stores]   (20000, 200)
// Prints the median and 90th percentile per store for each way, and the extra of the two
// asking ways over the bare one; then per store of the console in the hall: its requests,
// the branch file reads among them and the server's bytes (the file's size at each read, the
// short replies counted as their text).
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_folders.h"
#include "central_server.h"
#include "guest/guest_record.h"
#include "guests/guest_generator.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "startup/branch_stamps.h"
#include "startup/cmain.h"
#include "startup/start.h"

namespace {

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

const QString StampFile = QStringLiteral("DATA/kunde7/timestamp/10002.ini");
const QString BranchFile = QStringLiteral("DATA/kunde7/data/10002.ini");

}  // namespace

int main(int argc, char** argv) {
  const int guests = argc > 1 ? std::max(0, atoi(argv[1])) : 20000;
  const int stores = argc > 2 ? std::max(10, atoi(argv[2])) : 200;
  const BenchFolders folders;
  QApplication app(argc, argv);

  sim::CentralServer server(folders.serverData.path());
  if (!server.start()) {
    std::fprintf(stderr, "store_bench: the central server could not start\n");
    return 1;
  }
  sim::addCustomer(folders.serverData.path(),
                   {"hall7", "kunde7", "Halle", "Kunde", {"Mitte---x---10002"}});
  QRandomGenerator lineRandom(11);
  const QStringList lines = sim::generatedGuestLines(guests, "10002", "hall7", lineRandom, 0);
  server.writeFile("DATA/kunde7/data/10002.ini", (lines.join("\r\n") + "\r\n").toLatin1());
  server.writeFile(StampFile, "15.01.2026%2008:00:00");
  iniDateien::SaveINISetting(startup::clIni(), "start", "Server",
                             QStringLiteral("127.0.0.1:%1").arg(server.port()));

  platform::ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 0, 0)));
  platform::installClock(&clock);
  start& s = start::instance();
  s.quendalID = QStringLiteral("hall7");
  s.quendalverz = QStringLiteral("kunde7");
  s.flicstoload = QStringList{QStringLiteral("Mitte---10002")};
  cMain& c = cMain::instance();
  c.flic = QStringLiteral("10002");

  int n = 0;
  auto typeNext = [&] {
    c.clearfields();
    c.datarecord[1]->setText(QStringLiteral("Bench%1").arg(++n, 6, 10, QLatin1Char('0')));
    c.datarecord[2]->setText(QStringLiteral("Anna"));
    // The birth date is part of the key: one of its own for every guest.
    c.datarecord[5]->setText(QDate(1950, 1, 1).addDays(n).toString(QStringLiteral("dd.MM.yyyy")));
    c.datarecord[6]->setText(QStringLiteral("Bonn"));
    clock.advance(1000);
  };
  auto consoleStore = [&](bool stampAsSeen) {
    typeNext();
    const QString stamp = QString::fromLatin1(server.readFile(StampFile).value_or(""));
    startup::SetSeenStamp(QStringLiteral("10002"), stampAsSeen ? stamp : QString());
    QElapsedTimer timer;
    timer.start();
    c.SaveDatensatz_Click();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (c.Meldung->text() != QLatin1String("Datensatz am Server angelegt.")) {
      std::fprintf(stderr, "store_bench: a store failed: %s\n", qPrintable(c.Meldung->text()));
      std::exit(1);
    }
    return ms;
  };
  QRandomGenerator random(5);
  auto bareStore = [&] {
    typeNext();
    guest::GuestFields fields;
    for (int i = 0; i < 16; ++i) fields[i] = c.datarecord[i]->text();
    fields[0] = guest::BuildGuestKey(fields);
    fields[15] = QStringLiteral("15.01.2026 09:00:00;10002;0");
    const guest::WireRecord wire = guest::BuildWireRecord(fields, u"hall7", random);
    const QString request =
        *guest::ClientRecordRequest(startup::CentralServerURL() + "DATA/addclientF.cgi?",
                                    QStringLiteral("hall7"), QStringLiteral("10002"), wire);
    QElapsedTimer timer;
    timer.start();
    platform::httpGet(request);
    // Stamped as another station of the hall would, by its own clock (minutes behind).
    const QString stamp = clock.now().addSecs(-240).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    platform::httpGet(
        guest::ClientTimestampRequest(startup::CentralServerURL(), "hall7", "10002", stamp));
    return double(timer.nsecsElapsed()) / 1e6;
  };

  // The console's stores in a hall, the requests and the server's reply bytes they cost.
  struct HallCost {
    double requests = 0, fileReads = 0, bytes = 0, ms = 0;
  };
  auto hallStores = [&](int count, bool otherStation) {
    HallCost cost;
    startup::SetSeenStamp(QStringLiteral("10002"),
                          QString::fromLatin1(server.readFile(StampFile).value_or("")));
    for (int i = 0; i < count; ++i) {
      if (otherStation) bareStore();  // the other station's store and stamp
      typeNext();
      server.clearRequests();
      QElapsedTimer timer;
      timer.start();
      c.SaveDatensatz_Click();
      cost.ms += double(timer.nsecsElapsed()) / 1e6;
      if (c.Meldung->text() != QLatin1String("Datensatz am Server angelegt.")) {
        std::fprintf(stderr, "store_bench: a store failed: %s\n", qPrintable(c.Meldung->text()));
        std::exit(1);
      }
      const qint64 fileBytes = server.readFile(BranchFile).value_or(QByteArray()).size();
      for (const QString& path : server.requestPaths()) {
        ++cost.requests;
        if (path == BranchFile) {
          ++cost.fileReads;
          cost.bytes += double(fileBytes);
        } else if (path == StampFile) {
          cost.bytes += 21;  // "DD.MM.YYYY%20HH:MM:SS"
        } else {
          cost.bytes += 2;  // "OK"
        }
      }
    }
    for (double* value : {&cost.requests, &cost.fileReads, &cost.bytes, &cost.ms}) *value /= count;
    return cost;
  };

  std::vector<double> bare, unchanged, changed;
  for (int i = 0; i < stores; ++i) {
    bare.push_back(bareStore());
    unchanged.push_back(consoleStore(true));
    changed.push_back(consoleStore(false));
  }
  std::printf("branch file: %d guests before, %d after; %d stores each way\n", guests,
              guests + 3 * stores, stores);
  std::printf("%-10s %10s %10s %14s\n", "way", "median ms", "p90 ms", "extra (median)");
  const double base = percentile(bare, 0.5);
  for (const auto& [name, values] :
       {std::pair<const char*, const std::vector<double>&>{"bare", bare},
        {"unchanged", unchanged},
        {"changed", changed}})
    std::printf("%-10s %10.2f %10.2f %14.2f\n", name, percentile(values, 0.5),
                percentile(values, 0.9), percentile(values, 0.5) - base);
  const HallCost one = hallStores(stores, false);
  const HallCost two = hallStores(stores, true);
  std::printf("\nin a hall, per store of the console (%d stores each)\n", stores);
  std::printf("%-13s %9s %11s %14s %10s\n", "hall", "requests", "file reads", "server bytes",
              "mean ms");
  for (const auto& [name, cost] :
       {std::pair<const char*, const HallCost&>{"one station", one}, {"two stations", two}})
    std::printf("%-13s %9.2f %11.2f %14.0f %10.2f\n", name, cost.requests, cost.fileReads,
                cost.bytes, cost.ms);
  platform::installClock(nullptr);
  return 0;
}
