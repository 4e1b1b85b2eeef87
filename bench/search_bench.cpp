// Guest list load and word search at the scale of a large customer.
// Run: search_bench [guests [branch files]] [--benchmark_...]
// (default 100,000 guests in 10 branch files; e.g. "search_bench 1000000 100").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "guest/guest_files.h"
#include "guest/guest_list.h"
#include "guest/result_list.h"
#include "guest/word_search.h"
#include "guests/guest_generator.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "startup/guest_file.h"

namespace {

int Guests = 100000;
int Files = 10;
const QString LoginId = QStringLiteral("ab3xyz");

struct Data {
  QTemporaryDir dir;
  QStringList files;
  QString decodedFile;
  guest::GuestList list;
};

Data& data() {
  static Data* d = [] {
    auto* d = new Data;
    // QUENDAL_BENCH_DATA names a folder that keeps the generated files between runs (a
    // million guests take about a minute to generate); it must be one per size.
    if (const QString keep = qEnvironmentVariable("QUENDAL_BENCH_DATA"); !keep.isEmpty()) {
      const QStringList kept = QDir(keep).entryList({"*.ini"}, QDir::Files, QDir::Name);
      for (const QString& file : kept) d->files << keep + "/" + file;
      if (d->files.isEmpty()) d->files = sim::writeBranchFiles(keep, Guests, Files, LoginId);
      return d;
    }
    d->files = sim::writeBranchFiles(d->dir.path() + "/data", Guests, Files, LoginId);
    return d;
  }();
  return *d;
}

// What the console's start-up load does: the branch files read, filtered, de-duplicated,
// unscrambled and decoded side by side, then appended in their order.
void loadLists(guest::GuestList& list) {
  list.clear();
  guest::appendGuestFiles(list, data().files, true, LoginId);
  platform::releaseFreedMemory();
}

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

void BM_LoadLists(benchmark::State& state) {
  data();  // the branch files are written once, before the timing
  guest::GuestList list;
  for (auto _ : state) {
    loadLists(list);
    benchmark::DoNotOptimize(list.size());
  }
  state.counters["guests"] = double(list.size());
}
BENCHMARK(BM_LoadLists)->Unit(benchmark::kMillisecond)->Iterations(3);

guest::GuestList& loaded() {
  Data& d = data();
  if (d.list.isEmpty()) {
    loadLists(d.list);
    d.decodedFile = d.dir.path() + "/decoded.txt";
    QFile out(d.decodedFile);
    out.open(QIODevice::WriteOnly);
    for (qsizetype i = 0; i < d.list.size(); ++i) out.write(d.list.at(i).toUtf8() + '\n');
    platform::releaseFreedMemory();
  }
  return d.list;
}

void BM_Memory(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(loaded().size());
  state.counters["rss_MB"] = double(residentKb()) / 1024.0;
  state.counters["guests"] = double(loaded().size());
}
BENCHMARK(BM_Memory)->Iterations(1);

const char* const Queries[] = {"Schneider", "müller anna", "schmidt peter berlin", "Jürgen",
                               "zzzz"};

void BM_Search(benchmark::State& state) {
  const guest::GuestList& list = loaded();
  const QStringList words = guest::searchWords(QString::fromUtf8(Queries[state.range(0)]));
  size_t hits = 0;
  for (auto _ : state) {
    hits = list.findAll(words).size();
    benchmark::DoNotOptimize(hits);
  }
  state.SetLabel(Queries[state.range(0)]);
  state.counters["hits"] = double(hits);
}
BENCHMARK(BM_Search)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// grep -Fci for the same single word over the same decoded lines (process start included).
void BM_GrepFci(benchmark::State& state) {
  loaded();
  const QString word = QString::fromUtf8(Queries[state.range(0)]);
  for (auto _ : state) {
    QProcess grep;
    grep.start(QStringLiteral("grep"), {"-Fci", word, data().decodedFile});
    grep.waitForFinished();
    benchmark::DoNotOptimize(grep.readAllStandardOutput());
  }
  state.SetLabel(Queries[state.range(0)]);
}
BENCHMARK(BM_GrepFci)
    ->Arg(0)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The client's own work on a downloaded branch file of 10,000 guests (about 6.6 MB): the
// check that it is a guest file and the two stored copies (the working copy and the
// branch's file), as the start-up does it after the transfer.
void BM_StoreDownloadedFile(benchmark::State& state) {
  QTemporaryDir dir;
  QRandomGenerator random(11);
  const QByteArray reply = platform::toAnsi(
      sim::generatedGuestLines(10000, QStringLiteral("10001"), LoginId, random).join("\r\n"));
  for (auto _ : state) {
    if (!startup::isGuestFileReply(reply)) state.SkipWithError("no guest file");
    const QByteArray content = reply + "\r\n";
    platform::writeFileAtomic(dir.path() + "/clientdata.ini", content);
    platform::writeFileAtomic(dir.path() + "/10001.ini", content);
  }
  state.counters["MB"] = double(reply.size()) / 1e6;
}
BENCHMARK(BM_StoreDownloadedFile)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A one-letter search that lists every hit, filling the result list as the console does.
void BM_OneLetterListAll(benchmark::State& state) {
  const guest::GuestList& list = loaded();
  guest::ResultList results;
  results.setUniformItemSizes(true);
  size_t hits = 0;
  for (auto _ : state) {
    const guest::HitLines lines = list.hitLinesAt(list.findAll({QStringLiteral("e")}));
    results.setLines(lines);
    hits = lines.size();
  }
  state.counters["hits"] = double(hits);
  state.counters["listed"] = double(results.count());
}
BENCHMARK(BM_OneLetterListAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // What the benchmark library left: the sizes.
  if (argc > 1) Guests = std::max(1, std::atoi(argv[1]));
  if (argc > 2) Files = std::max(1, std::atoi(argv[2]));
  benchmark::AddCustomContext("guests", std::to_string(Guests));
  benchmark::AddCustomContext("branch files", std::to_string(Files));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
