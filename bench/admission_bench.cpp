// Admissions in a row at the counter's input point: the check, the door relay and its
// release, the entrance log here and on the central server, the attendance log, the last
// admissions and the people counter, every peer on loopback answering at once. The clock
// is a manual one: the waits of the outcome take no time, so what is measured is the
// client's own work and its loopback round trips.
//
// Run: admission_bench [admissions]   (10000 by default)
// Prints the median and 90th percentile per admission and the median of the first and the
// last 1,000, which shows whether the work grows with the size of the logs; then the median
// and 90th percentile of the door's release after the hold.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_folders.h"
#include "central_server.h"
#include "io_module.h"
#include "people_counter.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"

namespace {

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

}  // namespace

int main(int argc, char** argv) {
  const int admissions = argc > 1 ? std::max(2000, atoi(argv[1])) : 10000;
  const BenchFolders folders;
  QApplication app(argc, argv);

  sim::CentralServer server(folders.serverData.path());
  sim::IoModule module;
  sim::PeopleCounter counter(admissions + 100, 0);  // never full
  if (!server.start() || !module.start(21) || !counter.startOnFreeAddress(30, 39)) {
    std::fprintf(stderr, "admission_bench: the loopback peers could not start\n");
    return 1;
  }
  // Nothing here looks at the requests the server saw: a run of thousands keeps the newest.
  server.keepLastRequests(1000);
  sim::addCustomer(folders.serverData.path(), {"hall7", "kunde7", "Halle", "Kunde", {}});
  iniDateien::SaveINISetting(startup::clIni(), "start", "Server",
                             QStringLiteral("127.0.0.1:%1").arg(server.port()));

  platform::ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 0, 0)));
  platform::installClock(&clock);
  start::instance().quendalverz = QStringLiteral("kunde7");
  cMain& c = cMain::instance();
  Settings& s = Settings::instance();
  c.flic = QStringLiteral("10002");
  c.Inputhelper->setText(QStringLiteral("I"));
  c.RIP0->setText(QStringLiteral("127"));
  c.RIP1->setText(QStringLiteral("0"));
  c.RIP->setText(QStringLiteral("0"));
  c.RP->setText(QString::number(module.port()));
  c.GIP[1]->setText(QStringLiteral("21"));
  c.R1a[0]->setChecked(true);
  c.R1sec->setText(QStringLiteral("3"));
  for (QLabel* door : c.PicZu) door->show();
  s.abj->setCurrentIndex(0);
  s.lfive->setChecked(true);
  s.CovidLogFile->setChecked(true);
  s.PCountAktiv->setChecked(true);
  s.PCountIP->setText(counter.address());
  s.PCountQNoIP[0]->setChecked(true);

  std::vector<double> ms;
  std::vector<double> releaseMs;
  ms.reserve(size_t(admissions));
  int admitted = 0;
  for (int i = 0; i < admissions; ++i) {
    // A different guest each time, after the door's hold: no repeat and no open door.
    clock.advance(5000);
    if (c.pendingRelease() >= 0) {
      QElapsedTimer release;
      release.start();
      c.RTimer1_Timer();
      releaseMs.push_back(double(release.nsecsElapsed()) / 1e6);
    }
    const QString family = QStringLiteral("Gast%1").arg(i, 5, 10, QLatin1Char('0'));
    c.datarecord[0]->setText(QStringLiteral("GAxy%1").arg(i, 8, 10, QLatin1Char('0')));
    c.datarecord[1]->setText(family);
    c.datarecord[2]->setText(QStringLiteral("Anna"));
    c.datarecord[5]->setText(QStringLiteral("01.02.1980"));
    c.datarecord[15]->setText(QStringLiteral("01.01.2020 10:00:00;10002;0"));
    QElapsedTimer timer;
    timer.start();
    c.CheckIt_Click();
    ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    if (!c.TextOK->isHidden()) ++admitted;
  }

  const auto log =
      platform::readTextFile(QString(DataFolder::Log) + QStringLiteral("2026_1_10002.ini"));
  const qsizetype logLines = log ? log->count(QStringLiteral("\r\n")) : 0;
  const std::vector<double> first(ms.begin(), ms.begin() + 1000);
  const std::vector<double> lastK(ms.end() - 1000, ms.end());
  std::printf("admissions            %d (admitted %d, entrance log lines %lld)\n", admissions,
              admitted, static_cast<long long>(logLines));
  std::printf("relay requests        %lld, counter requests %lld\n",
              static_cast<long long>(module.requests().size()),
              static_cast<long long>(counter.requests().size()));
  std::printf("per admission         median %.3f ms, p90 %.3f ms\n", median(ms),
              percentile(ms, 0.9));
  std::printf("first 1,000           median %.3f ms\n", median(first));
  std::printf("last 1,000            median %.3f ms (%.2fx the first)\n", median(lastK),
              median(lastK) / median(first));
  std::printf("release               median %.3f ms, p90 %.3f ms\n", median(releaseMs),
              percentile(releaseMs, 0.9));
  platform::installClock(nullptr);
  return admitted == admissions ? 0 : 2;
}
