// How long the console's GUI thread stalls on the roads whose work grows with a hall's size
// or with a slow or silent server. The real console runs offscreen; a stall meter (a 10 ms
// timer on the GUI thread) gives the longest gap between its ticks while each case runs, its
// events arriving as they come:
//   slowline  a branch file of 6.6 MB on a line of 256 KB/s (a peer that paces that file as
//             the server holds it at each read and passes every other request to the loopback
//             server): a store that gets no reply, then its settling until nothing is left to
//             settle
//   slowcheck the same, after another station stamped the branch: the store's check reads the
//             file over that line before the store goes
//   silent    a server silent from the store road's first request (the check's stamp) on: the
//             road; then a server that answers until the store, then accepts every request and
//             never answers: the store, its settling over a few late windows, and the settings
//             upload's re-sends after a save whose upload got no reply
//   search    the one-letter search over a large customer's guests, every hit listed, with
//             the process's memory: loaded lists, the peak of the search, and what the
//             listed search keeps
//   pictures  a single hit whose three pictures (webcam, document, face) are 4000x3000
//             JPEGs, shown in the guest picture box
//   tracking  the tracking window's periodic check with 2,000 present guests, every one of
//             them booked out
//
// Each of the last three runs several times (the machine's other load shows in single
// runs); the least and the median stall are printed. The slow and the silent server run
// once: a blocked console spends minutes in them. Their late window is shortened to a few
// seconds (the console's own is a minute), so that a run takes minutes and not hours; the
// time-outs are the console's own.
//
// Run: stall_bench [cases] [runs] [guests] [branch files]
//      (slowline,silent,search,pictures,tracking 5 1000000 100)
// QUENDAL_BENCH_DATA names a folder that keeps the generated guest files between runs (a
// million guests take about a minute to generate); it must be one per size.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_folders.h"
#include "central_server.h"
#include "guest/guest_files.h"
#include "guests/guest_generator.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/branch_stamps.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/paced_peer.h"
#include "support/tick_watch.h"
#include "tracking/tr5controll.h"
#include "tracking/tracking_files.h"

namespace {

const QString LoginId = QStringLiteral("ab3xyz");

// Lets events arrive for that long.
void runEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The longest stall, in milliseconds, while `action` runs from the event loop and its
// events settle.
qint64 stallOf(const std::function<void()>& action, int settleMs = 500) {
  testsupport::TickWatch ticks;
  runEvents(100);
  bool done = false;
  QTimer::singleShot(0, [&] {
    action();
    done = true;
  });
  while (!done) runEvents(10);
  runEvents(settleMs);
  return ticks.longestGap();
}

// The longest stall while the console's events run until `over` holds or `capMs` has
// passed, and how long that took.
struct Watched {
  qint64 stallMs = 0;
  qint64 tookMs = 0;
  bool over = false;
};
Watched watchUntil(const std::function<bool()>& over, qint64 capMs) {
  testsupport::TickWatch ticks;
  Watched w;
  while (!(w.over = over()) && ticks.elapsed() < capMs) runEvents(50);
  w.stallMs = ticks.longestGap();
  w.tookMs = ticks.elapsed();
  return w;
}

long statusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  long value = 0;
  while (status >> word) {
    if (word == key) {
      status >> value;
      return value;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}
double residentMb() {
  return double(statusKb("VmRSS:")) / 1024.0;
}
double peakMb() {
  return double(statusKb("VmHWM:")) / 1024.0;
}
// Starts the peak of the resident memory afresh from what is resident now.
void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

int Runs = 5;

// The least and the median of the stalls.
struct Stalls {
  std::vector<qint64> ms;
  void add(qint64 stall) { ms.push_back(stall); }
  QString text() const {
    std::vector<qint64> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return QStringLiteral("%1 ms (median %2 ms)")
        .arg(sorted.front(), 6)
        .arg(sorted[sorted.size() / 2]);
  }
};

cMain& shownConsole() {
  cMain& c = cMain::instance();
  // What the console's load does once the station's data are in.
  c.suchfeld->setEnabled(true);
  c.suchen->setEnabled(true);
  c.show();
  if (!QTest::qWaitForWindowExposed(&c)) std::fprintf(stderr, "stall_bench: no console\n");
  return c;
}

// A search as the staff run it: a click into the family-name box, the text typed, Enter.
void searchFor(cMain& c, const QString& text) {
  QTest::mouseClick(c.suchfeld, Qt::LeftButton);
  c.suchfeld->clear();
  QTest::keyClicks(c.suchfeld, text);
  QTest::keyClick(c.suchfeld, Qt::Key_Return);
}

// --- a store on a slow line and against a silent server -----------------------------------

const QString Branch = QStringLiteral("10002");
const QString BranchFile = QStringLiteral("DATA/kunde7/data/10002.ini");
const QString StampFile = QStringLiteral("DATA/kunde7/timestamp/10002.ini");
int WindowMs = 3000;

// The loopback server with a branch file of about `bytes`, and the console logged in to the
// server at `port` (0: the server's own) as a station of that branch.
struct StoreStation {
  sim::CentralServer server;
  QByteArray file;
  explicit StoreStation(const QString& dataDir, qsizetype bytes) : server(dataDir) {
    if (!server.start()) std::fprintf(stderr, "stall_bench: the central server did not start\n");
    sim::addCustomer(dataDir, {"hall7", "kunde7", "Halle", "Kunde", {"Mitte---x---10002"}});
    QRandomGenerator random(11);
    while (file.size() < bytes)
      file += (sim::generatedGuestLines(5000, Branch, "hall7", random, 0).join("\r\n") + "\r\n")
                  .toLatin1();
    server.writeFile(BranchFile, file);
    server.writeFile(StampFile, "15.01.2026%2008:00:00");
  }
  cMain& console(int port) {
    iniDateien::SaveINISetting(startup::clIni(), "start", "Server",
                               QStringLiteral("127.0.0.1:%1").arg(port ? port : server.port()));
    start& s = start::instance();
    s.quendalID = QStringLiteral("hall7");
    s.quendalverz = QStringLiteral("kunde7");
    s.flicstoload = QStringList{QStringLiteral("Mitte---10002")};
    cMain& c = shownConsole();
    c.flic = Branch;
    c.LateWindowMs = WindowMs;
    return c;
  }
  // A new guest typed in; the branch's stamp as this station saw it last, so that the store
  // goes out without a read of the branch file before it.
  void typeGuest(cMain& c) {
    c.clearfields();
    c.datarecord[1]->setText(QStringLiteral("Langsam"));
    c.datarecord[2]->setText(QStringLiteral("Anna"));
    c.datarecord[5]->setText(QStringLiteral("01.02.1980"));
    c.datarecord[6]->setText(QStringLiteral("Bonn"));
    startup::SetSeenStamp(Branch, QString::fromLatin1(server.readFile(StampFile).value_or("")));
  }
  int requestsOf(const QString& path) const { return int(server.requestPaths().count(path)); }
};

void printWatched(const char* name, qint64 stallMs, const QString& what) {
  std::printf("%-9s %6lld ms  %s\n", name, static_cast<long long>(stallMs), qPrintable(what));
  std::fflush(stdout);
}

// `checkReads`: another station stamped the branch after this station's copy was taken, so the
// store's check reads the file over the slow line before the store goes.
void slowLineCase(const QString& dataDir, bool checkReads) {
  StoreStation station(dataDir, qsizetype(6.6 * 1000 * 1000));
  testsupport::PacedPeer line;
  line.start(station.server.port());
  // 256 KB/s: 32 KB every 125 ms, the file as the server holds it when each read comes.
  const QString path = QStringLiteral("quendal/") + BranchFile;
  line.pace(path, {.chunkBytes = 32 * 1024, .intervalMs = 125, .fromUpstream = true});
  cMain& c = station.console(line.port());
  station.typeGuest(c);
  if (checkReads) station.server.writeFile(StampFile, "15.01.2026%2008:55:00");
  // The store is taken by the server, and its reply never comes.
  station.server.failNext(QStringLiteral("DATA/addclientF.cgi"), sim::Failure::holdLate());
  QElapsedTimer road;
  road.start();
  const qint64 store = stallOf([&] { c.SaveDatensatz_Click(); }, 0);
  const qint64 roadMs = road.elapsed();
  const int readsInStore = line.outcome(path).requests;
  printWatched(checkReads ? "slowcheck" : "slowline", store,
               QStringLiteral("the store without reply (%1 MB file at 256 KB/s), %2 file read(s) "
                              "before it, the road %3 s")
                   .arg(double(station.file.size()) / 1e6, 0, 'f', 1)
                   .arg(readsInStore)
                   .arg(double(roadMs) / 1000, 0, 'f', 1));
  const Watched settling = watchUntil([&] { return c.unsettledRecords() == 0; }, 20 * 60 * 1000);
  printWatched("", settling.stallMs,
               QStringLiteral("its settling: %1 file read(s) more, %2 s, %3")
                   .arg(line.outcome(path).requests - readsInStore)
                   .arg(settling.tookMs / 1000)
                   .arg(settling.over ? "settled" : "still unsettled"));
  forms::unloadAll();
  line.stop();
  station.server.stop();
}

void silentCase(const QString& dataDir) {
  StoreStation station(dataDir, 100 * 1000);
  {
    // A server silent from the store's first request on (its check's stamp request).
    testsupport::PacedPeer silentAll;
    silentAll.start(station.server.port());
    silentAll.silenceFrom(QStringLiteral("quendal/") + StampFile);
    cMain& c = station.console(silentAll.port());
    station.typeGuest(c);
    QElapsedTimer road;
    road.start();
    const qint64 held = stallOf([&] { c.SaveDatensatz_Click(); }, 0);
    printWatched("silent", held,
                 QStringLiteral("the store road against a server silent from its first request: "
                                "%1 s, %2 request(s) unanswered")
                     .arg(double(road.elapsed()) / 1000, 0, 'f', 1)
                     .arg(silentAll.unanswered(QStringLiteral("quendal/") + StampFile) +
                          silentAll.unanswered(QStringLiteral("quendal/") + BranchFile)));
    forms::unloadAll();
    silentAll.stop();
  }
  // The server answers until the store; from the store on it takes every request and never
  // answers.
  testsupport::PacedPeer silentServer;
  silentServer.start(station.server.port());
  silentServer.silenceFrom(QStringLiteral("quendal/DATA/addclientF.cgi"));
  const QString file = QStringLiteral("quendal/") + BranchFile;
  const QString upload = QStringLiteral("quendal/DATA/addfilialini.cgi");
  cMain& c = station.console(silentServer.port());
  station.typeGuest(c);
  const qint64 store = stallOf([&] { c.SaveDatensatz_Click(); }, 0);
  const int readsInStore = silentServer.unanswered(file);
  printWatched(
      "silent", store,
      QStringLiteral("the store (its own time-out included), %1 file read(s)").arg(readsInStore));
  // The settling never ends while the server is silent: a few of its windows.
  const int looks = guest::SettleLooks + 1;
  const Watched settling =
      watchUntil([&] { return silentServer.unanswered(file) >= readsInStore + looks; },
                 qint64(looks) * (WindowMs + 4 * platform::DefaultHttpTimeoutMs));
  printWatched("", settling.stallMs,
               QStringLiteral("its settling: %1 file read(s) in %2 s")
                   .arg(silentServer.unanswered(file) - readsInStore)
                   .arg(settling.tookMs / 1000));
  silentServer.stop();
  // A console of its own, with nothing to settle: a save of the branch settings, whose
  // upload gets no reply; the station sends the saved values again by itself.
  forms::unloadAll();
  testsupport::PacedPeer silentToUploads;
  silentToUploads.start(station.server.port());
  silentToUploads.silenceFrom(upload);
  cMain& d = station.console(silentToUploads.port());
  const qint64 save = stallOf([&] { d.overwsave_Click(); }, 0);
  printWatched("", save, QStringLiteral("the settings save (its own upload's time-out included)"));
  const Watched again = watchUntil(
      [&] {
        return silentToUploads.unanswered(upload) > guest::SettleLooks && !d.uploadAgainDue();
      },
      qint64(guest::SettleLooks) * (16 * WindowMs + 2 * platform::DefaultHttpTimeoutMs));
  printWatched("", again.stallMs,
               QStringLiteral("the upload sent again: %1 time(s) in %2 s")
                   .arg(silentToUploads.unanswered(upload) - 1)
                   .arg(again.tookMs / 1000));
  forms::unloadAll();
  silentToUploads.stop();
  station.server.stop();
}

// --- the one-letter search --------------------------------------------------------------

void searchCase(int guests, int files) {
  QStringList paths;
  const QString keep = qEnvironmentVariable("QUENDAL_BENCH_DATA");
  const QString folder = keep.isEmpty() ? platform::mapPath(QStringLiteral("c:\\guests")) : keep;
  for (const QString& name : QDir(folder).entryList({"*.ini"}, QDir::Files, QDir::Name))
    paths << folder + "/" + name;
  if (paths.isEmpty()) paths = sim::writeBranchFiles(folder, guests, files, LoginId);

  start::instance().quendalID = LoginId;
  cMain& c = shownConsole();
  guest::appendGuestFiles(c.spielerdata[0], paths, true, LoginId);
  platform::releaseFreedMemory();
  runEvents(200);
  const double loaded = residentMb();
  Stalls search, pick;
  double peak = 0, kept = 0;
  qsizetype hits = 0;
  int listed = 0;
  for (int run = 0; run < Runs; ++run) {
    // The screen reset between guests empties the list.
    c.clearfields();
    platform::releaseFreedMemory();
    runEvents(100);
    resetPeak();
    search.add(stallOf([&] { searchFor(c, QStringLiteral("e")); }));
    peak = std::max(peak, peakMb());
    hits = c.suchenergebnis.size();
    listed = c.Ergebnisse->model()->rowCount();
    platform::releaseFreedMemory();
    kept = std::max(kept, residentMb());
    // What picking an entry then costs: the second one clicked.
    pick.add(stallOf([&] {
      QListView* list = c.Ergebnisse;
      const QModelIndex row = list->model()->index(1, 0);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    }));
  }
  std::printf("search    %s  one letter over %lld guests: %lld hits, %d listed\n",
              qPrintable(search.text()), static_cast<long long>(c.spielerdata[0].size()),
              static_cast<long long>(hits), listed);
  std::printf(
      "          memory: lists loaded %.0f MB, search peak %.0f MB (+%.0f), kept with the "
      "list %.0f MB (+%.0f)\n",
      loaded, peak, peak - loaded, kept, kept - loaded);
  std::printf("pick      %s  an entry clicked: %s loaded\n", qPrintable(pick.text()),
              qPrintable(c.datarecord[0]->text()));
  std::fflush(stdout);
}

// --- three large pictures -----------------------------------------------------------------

QByteArray largeJpeg(QColor colour, quint32 seed) {
  QImage image(4000, 3000, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  QPainter painter(&image);
  QLinearGradient shade(0, 0, 4000, 3000);
  shade.setColorAt(0, colour);
  shade.setColorAt(1, colour.darker(300));
  painter.fillRect(image.rect(), shade);
  // Detail all over, as a photo has (a picture of one colour decodes far faster): about as
  // many bytes as a camera's JPEG of that size.
  for (int i = 0; i < 500; ++i) {
    painter.setPen(QColor::fromRgb(random.generate() | 0xff000000u));
    painter.drawLine(int(random.bounded(4000)), int(random.bounded(3000)),
                     int(random.bounded(4000)), int(random.bounded(3000)));
  }
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return bytes;
}

void picturesCase() {
  const QString folder = QStringLiteral("c:\\Gastbilder");
  platform::makeFolder(folder);
  const QString key = QStringLiteral("PICT0001");
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  const char* endings[] = {".jpg", "VIZ.jpg", "FR.jpg"};
  qint64 bytes = 0;
  for (int i = 0; i < 3; ++i) {
    const QByteArray jpeg = largeJpeg(colours[i], quint32(7 + i));
    bytes += jpeg.size();
    platform::writeFileAtomic(folder + "\\" + key + endings[i], jpeg);
  }
  Settings& settings = Settings::instance();
  settings.Gpic->setChecked(true);
  settings.GpicP->setPath(folder);
  start::instance().quendalID = LoginId;
  cMain& c = shownConsole();
  c.spielerdata[0].append(key +
                          "---Bild---Anna---xy---xy---01.02.1980---Berlin---10115---Berlin---"
                          "Hauptstr.---030123---5---Personalausweis---xy---xy---0-01.01.2020---");
  Stalls stalls;
  for (int run = 0; run < Runs; ++run) {
    c.clearfields();
    runEvents(100);
    stalls.add(stallOf([&] { searchFor(c, key); }));
  }
  std::printf(
      "pictures  %s  three 4000x3000 JPEGs (%.1f MB): shown %dx%d from a %dx%d "
      "decode\n",
      qPrintable(stalls.text()), double(bytes) / 1e6, c.GBild->pixmap().width(),
      c.GBild->pixmap().height(), c.GBildorg->pixmap().width(), c.GBildorg->pixmap().height());
  std::fflush(stdout);
}

// --- the tracking check -------------------------------------------------------------------

void trackingCase(int present) {
  const QString shared = QStringLiteral("c:\\FPshare");
  platform::makeFolder(shared);
  Settings::instance().Dir1->setPath(shared);
  cMain::instance().flic = QStringLiteral("7");
  // Every guest came two hours ago: past the presence limit of 30 minutes.
  const QString came = platform::shortDateTime(platform::clock().now().addSecs(-7200));
  QStringList records;
  for (int i = 0; i < present; ++i)
    records << QStringLiteral("Gast %1, Anna;%2;_;_;_;_;_").arg(i, 5, 10, QChar('0')).arg(came);
  Stalls stalls;
  qsizetype before = 0, left = 0;
  for (int run = 0; run < Runs; ++run) {
    platform::writeFileAtomic(tracking::recordFile(),
                              platform::toAnsi(tracking::fileText(records)));
    TR5Controll& form = TR5Controll::instance();
    form.Load();
    form.Show();
    form.Form_Activate();
    before = form.TR5Da->count();
    // The next tick of the one-second timer runs the check.
    stalls.add(stallOf([&] { form.TimeC = TR5Controll::CheckTicks - 1; }, 1500));
    left = form.TR5Da->count();
    forms::Unload<TR5Controll>();
  }
  std::printf("tracking  %s  the check with %lld present: %lld left\n", qPrintable(stalls.text()),
              static_cast<long long>(before), static_cast<long long>(left));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const BenchFolders folders;
  QApplication app(argc, argv);
  const QStringList cases =
      QString::fromLocal8Bit(argc > 1 ? argv[1] : "slowline,silent,search,pictures,tracking")
          .split(',');
  Runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  const int guests = argc > 3 ? std::max(1000, atoi(argv[3])) : 1000000;
  const int files = argc > 4 ? std::max(1, atoi(argv[4])) : 100;
  // A box the road did not expect is answered, not waited for.
  platform::MsgBoxScript::install();
  std::printf("case      longest stall\n");
  if (cases.contains(QStringLiteral("slowline"))) {
    slowLineCase(folders.serverData.path() + "/slow", false);
    forms::unloadAll();
  }
  if (cases.contains(QStringLiteral("slowcheck"))) {
    slowLineCase(folders.serverData.path() + "/slowcheck", true);
    forms::unloadAll();
  }
  if (cases.contains(QStringLiteral("silent"))) {
    silentCase(folders.serverData.path() + "/silent");
    forms::unloadAll();
  }
  // The lists of a million guests go last: they stay loaded.
  if (cases.contains(QStringLiteral("pictures"))) {
    picturesCase();
    forms::unloadAll();
  }
  if (cases.contains(QStringLiteral("tracking"))) trackingCase(2000);
  if (cases.contains(QStringLiteral("search"))) searchCase(guests, files);
  return 0;
}
