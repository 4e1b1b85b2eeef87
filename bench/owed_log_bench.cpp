// Checks at the counter while the central server is down: every entrance log line stays
// owed to it (logpending.ini). Measures what an admission and a refusal cost the console
// with few lines owed and with 5,000 and more, every peer on loopback. The clock is a
// manual one: the waits of the outcome take no time.
//
// Run: owed_log_bench [owed]   (5000 by default)
// Prints the median and 90th percentile of an admission and of a refusal, the first 400
// checks (0 to 400 lines owed) against 400 checks once [owed] lines are owed.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_folders.h"
#include "central_server.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"

namespace {

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

struct Costs {
  std::vector<double> admission, refusal;
};

}  // namespace

int main(int argc, char** argv) {
  const int owed = argc > 1 ? std::max(1000, atoi(argv[1])) : 5000;
  const int measured = 400;  // every other one a refusal
  const BenchFolders folders;
  QApplication app(argc, argv);

  // The server is there at the start (its address is known), then goes down.
  sim::CentralServer server(folders.serverData.path());
  if (!server.start()) {
    std::fprintf(stderr, "owed_log_bench: the loopback server could not start\n");
    return 1;
  }
  sim::addCustomer(folders.serverData.path(), {"hall7", "kunde7", "Halle", "Kunde", {}});
  iniDateien::SaveINISetting(startup::clIni(), "start", "Server",
                             QStringLiteral("127.0.0.1:%1").arg(server.port()));
  server.stop();

  platform::ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 0, 0)));
  platform::installClock(&clock);
  start::instance().quendalverz = QStringLiteral("kunde7");
  cMain& c = cMain::instance();
  c.flic = QStringLiteral("10002");
  c.Inputhelper->setText(QStringLiteral("I"));
  c.LateWindowMs = 24 * 3600 * 1000;  // the head line is not looked up during the run
  Settings::instance().abj->setCurrentIndex(0);

  int checks = 0;
  const auto check = [&](Costs* costs) {
    const bool refused = checks % 2 == 1;
    clock.advance(5000);
    c.datarecord[0]->setText(QStringLiteral("GAxy%1").arg(checks, 8, 10, QLatin1Char('0')));
    c.datarecord[1]->setText(QStringLiteral("Gast%1").arg(checks, 5, 10, QLatin1Char('0')));
    c.datarecord[2]->setText(QStringLiteral("Anna"));
    c.datarecord[5]->setText(QStringLiteral("01.02.1980"));
    // A house ban of the branch refuses the guest.
    c.datarecord[15]->setText(refused ? QStringLiteral("01.01.2020 10:00:00;10002;1;31.12.2099")
                                      : QStringLiteral("01.01.2020 10:00:00;10002;0"));
    QElapsedTimer timer;
    timer.start();
    c.CheckIt_Click();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    ++checks;
    if (refused != c.TextOK->isHidden()) {
      std::fprintf(stderr, "owed_log_bench: check %d took the wrong road\n", checks);
      std::exit(2);
    }
    if (costs) (refused ? costs->refusal : costs->admission).push_back(ms);
  };

  Costs few, many;
  for (int i = 0; i < measured; ++i) check(&few);
  while (checks < owed) check(nullptr);
  for (int i = 0; i < measured; ++i) check(&many);

  const auto owedFile = platform::readFileBytes(cMain::owedLogFile());
  std::printf("checks                    %d, lines owed %d, logpending.ini %lld bytes\n", checks,
              c.entranceLogsWaiting(), static_cast<long long>(owedFile ? owedFile->size() : 0));
  for (const auto& [what, costs] :
       {std::pair{"0 to 400 owed", &few}, std::pair{"5,000 and more owed", &many}}) {
    std::printf(
        "%-21s admission median %.3f ms, p90 %.3f ms; refusal median %.3f ms, p90 %.3f ms\n", what,
        percentile(costs->admission, 0.5), percentile(costs->admission, 0.9),
        percentile(costs->refusal, 0.5), percentile(costs->refusal, 0.9));
  }
  platform::installClock(nullptr);
  return 0;
}
