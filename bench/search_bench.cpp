// Guest list load and word search at the scale of a large customer: 100,000 guests in 10
// branch files. Run: search_bench [--benchmark_repetitions=...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>

#include "guest/guest_files.h"
#include "guest/guest_list.h"
#include "guest/word_search.h"
#include "guests/guest_generator.h"

namespace {

constexpr int Guests = 100000;
constexpr int Files = 10;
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
    d->files = sim::writeBranchFiles(d->dir.path() + "/data", Guests, Files, LoginId);
    return d;
  }();
  return *d;
}

// What the console's start-up load does per branch file: read, filter, de-duplicate,
// unscramble, decode, append.
void loadLists(guest::GuestList& list) {
  list.clear();
  for (const QString& path : data().files) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QStringList raw = guest::acceptedGuestFileLines(file.readAll());
    guest::removeRepeatedLines(raw);
    list.append(guest::guestListLinesFromWire(raw, LoginId));
  }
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
    out.write(d.list.lines().join(u'\n').toUtf8() + '\n');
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

// A one-letter search that lists every hit, filling the result list.
void BM_OneLetterListAll(benchmark::State& state) {
  const guest::GuestList& list = loaded();
  QListWidget results;
  results.setUniformItemSizes(true);
  size_t hits = 0;
  for (auto _ : state) {
    const auto found = list.findAll({QStringLiteral("e")});
    QStringList entries;
    entries.reserve(qsizetype(found.size()));
    for (const qsizetype i : found) {
      QString entry = guest::resultEntry(list.at(i));
      if (!entry.isEmpty()) entries.append(std::move(entry));
    }
    results.clear();
    results.addItems(entries);
    hits = found.size();
  }
  state.counters["hits"] = double(hits);
}
BENCHMARK(BM_OneLetterListAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
