// How long the console's GUI thread stalls on the roads whose work grows with a hall's size.
// The real console runs offscreen; a stall meter (a 10 ms timer on the GUI thread) gives the
// longest gap between its ticks while each case runs, its events arriving as they come:
//   search    the one-letter search over a large customer's guests, every hit listed, with
//             the process's memory: loaded lists, the peak of the search, and what the
//             listed search keeps
//   pictures  a single hit whose three pictures (webcam, document, face) are 4000x3000
//             JPEGs, shown in the guest picture box
//   tracking  the tracking window's periodic check with 2,000 present guests, every one of
//             them booked out
//
// Each case runs several times (the machine's other load shows in single runs); the least
// and the median stall are printed.
//
// Run: stall_bench [cases] [runs] [guests] [branch files]
//      (search,pictures,tracking 5 1000000 100)
// QUENDAL_BENCH_DATA names a folder that keeps the generated guest files between runs (a
// million guests take about a minute to generate); it must be one per size.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_folders.h"
#include "guest/guest_files.h"
#include "guests/guest_generator.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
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
      QString::fromLocal8Bit(argc > 1 ? argv[1] : "search,pictures,tracking").split(',');
  Runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  const int guests = argc > 3 ? std::max(1000, atoi(argv[3])) : 1000000;
  const int files = argc > 4 ? std::max(1, atoi(argv[4])) : 100;
  // A box the road did not expect is answered, not waited for.
  platform::MsgBoxScript::install();
  std::printf("case      longest stall, least of %d runs\n", Runs);
  // The lists of a million guests go last: they stay loaded.
  if (cases.contains(QStringLiteral("pictures"))) {
    picturesCase();
    forms::unloadAll();
  }
  if (cases.contains(QStringLiteral("tracking"))) trackingCase(2000);
  if (cases.contains(QStringLiteral("search"))) searchCase(guests, files);
  return 0;
}
