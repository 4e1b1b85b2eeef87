// A branch database of 10,000 fingers: opening it and reading its prints, and one
// identification through libfprint's virtual storage reader over all of them (the first one
// reads the prints into libfprint; the next finds them read). Then the real matcher:
// libfprint's image reader with drawn fingers, galleries of 1,000 and 10,000 prints, an
// unknown finger and one matching the last print: the time of the identification and the
// longest gap between the ticks of a 10 ms timer of the program meanwhile.
// Run: fingerprint_bench [prints] [image gallery sizes...]
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "biometrics/virtual_image.h"
#include "biometrics/virtual_reader.h"
#include "platform/fingerprint.h"
#include "platform/paths.h"

namespace fp = platform::fingerprint;

int main(int argc, char** argv) {
  platform::fingerprint::prepareEventLoop();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir root;
  qputenv("QUENDAL_ROOT", root.path().toLocal8Bit());
  testsupport::VirtualReader reader;
  QApplication app(argc, argv);
  const int prints = argc > 1 ? std::atoi(argv[1]) : 10000;

  fp::Library& lib = fp::library();
  fp::Handle scanner = 0;
  if (lib.init() != fp::status::Ok || lib.scannerHandle(0, scanner) != fp::status::Ok) {
    std::fprintf(stderr, "no virtual reader\n");
    return 1;
  }
  // One touch per print.
  {
    auto sent = reader.sendLater({"SET_ENROLL_STAGES 1", "SCAN warm-up"});
    lib.capture(scanner, {});
    sent.get();
  }
  QList<QByteArray> enrolled;
  {
    QList<QByteArray> scans;
    for (int k = 0; k < prints; ++k) scans << "SCAN finger-" + QByteArray::number(k);
    auto sent = reader.sendLater(scans);
    QByteArray print;
    int quality = 0;
    for (int k = 0; k < prints; ++k)
      if (lib.enroll(scanner) == fp::status::Ok && lib.extract(scanner, print, quality) == 0)
        enrolled << print;
    sent.get();
  }
  const QString file = QString(DataFolder::Data) + "FP10001.mdb";
  platform::makeFolder(QString(DataFolder::Data));
  fp::createDatabase(file);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
    db.setDatabaseName(platform::mapPath(file));
    db.open();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(
        "INSERT INTO Fingerprints (UserID, FingerIndex, Template1, Memo) VALUES (?, 0, ?, "
        "'10001')");
    for (int k = 0; k < enrolled.size(); ++k) {
      q.addBindValue(QStringLiteral("GUEST%1").arg(k, 19, 10, QLatin1Char('0')));
      q.addBindValue(enrolled[k]);
      q.exec();
    }
    db.commit();
  }
  QSqlDatabase::removeDatabase("fill");

  QElapsedTimer t;
  t.start();
  fp::Handle db = 0;
  int number = 0;
  QList<fp::StoredTemplate> list;
  fp::openDatabase(file, db);
  fp::templateNumber(db, number);
  fp::templateList(db, list);
  fp::closeDatabase(db);
  const qint64 readMs = t.elapsed();
  QList<QByteArray> gallery;
  for (const auto& s : list) gallery << s.print;

  // One touch compared with the gallery: its status, time, the longest gap between the ticks
  // of a 10 ms timer of the program meanwhile, and the position matched.
  struct Identified {
    fp::Status status;
    qint64 ms;
    qint64 longestGap;
    int index;
  };
  auto identifyOn = [&lib](fp::Handle on, std::future<bool> sent, const QList<QByteArray>& prints) {
    testsupport::TickWatch ticks;
    const fp::Status status = lib.capture(on, prints);
    const qint64 ms = ticks.elapsed();
    const qint64 longestGap = ticks.longestGap();
    sent.get();
    fp::Handle matcher = 0;
    int index = -1;
    lib.createMatcher(matcher);
    lib.identify(matcher, on, 0, int(prints.size()), index);
    lib.deleteMatcher(matcher);
    return Identified{status, ms, longestGap, index};
  };
  auto identify = [&](const QByteArray& finger) {
    const Identified r = identifyOn(scanner, reader.sendLater({"SCAN " + finger}), gallery);
    return std::pair(r.ms, r.index);
  };
  const auto [firstMs, firstIndex] = identify("finger-" + QByteArray::number(prints / 2));
  const auto [againMs, againIndex] = identify("finger-" + QByteArray::number(prints - 1));
  std::printf("prints stored:                        %lld\n", static_cast<long long>(list.size()));
  std::printf("open, count and read the prints:      %lld ms\n", static_cast<long long>(readMs));
  std::printf("identification, prints read anew:     %lld ms (match at %d)\n",
              static_cast<long long>(firstMs), firstIndex);
  std::printf("identification, prints already read:  %lld ms (match at %d)\n",
              static_cast<long long>(againMs), againIndex);

  // --- The real matcher ---
  QList<int> sizes;
  for (int k = 2; k < argc; ++k) sizes << std::atoi(argv[k]);
  if (argc <= 2) sizes = {1000, 10000};
  // The image reader alone.
  lib.uninit();
  qunsetenv("FP_VIRTUAL_DEVICE_STORAGE");
  testsupport::ImageReader imageReader;
  fp::Handle imageScanner = 0;
  if (lib.init() != fp::status::Ok || lib.scannerHandle(0, imageScanner) != fp::status::Ok) {
    std::fprintf(stderr, "no image reader\n");
    return 1;
  }
  // Ten fingers to fill the galleries with, and the one stored last.
  auto enrolFinger = [&](unsigned seed) {
    const testsupport::SyntheticFinger finger(seed);
    QList<QByteArray> touches;
    for (int k = 0; k < 5; ++k) touches << finger.touch(2 * k - 4, k - 2, 10, unsigned(k));
    auto sent = imageReader.sendLater(touches);
    QByteArray print;
    int quality = 0;
    if (lib.enroll(imageScanner) != fp::status::Ok ||
        lib.extract(imageScanner, print, quality) != fp::status::Ok)
      print.clear();
    sent.get();
    return print;
  };
  QList<QByteArray> fillers;
  for (unsigned seed = 500; seed < 510; ++seed)
    if (const QByteArray p = enrolFinger(seed); !p.isEmpty()) fillers << p;
  const QByteArray last = enrolFinger(600);
  if (fillers.isEmpty() || last.isEmpty()) {
    std::fprintf(stderr, "the image reader enrolled no finger\n");
    return 1;
  }
  std::printf("\nimage reader, drawn fingers (%lld bytes a print)\n",
              static_cast<long long>(last.size()));
  const testsupport::SyntheticFinger stranger(700), lastFinger(600);
  for (const int size : sizes) {
    QList<QByteArray> images;
    for (int k = 0; k + 1 < size; ++k) images << fillers[k % fillers.size()];
    images << last;
    for (const bool known : {false, true}) {
      const QByteArray touch = known ? lastFinger.touch(4, -3, 12, 7) : stranger.touch(0, 0, 12, 8);
      const auto [result, ms, gap, index] =
          identifyOn(imageScanner, imageReader.sendLater({touch}), images);
      std::printf("%6d prints, %s: %lld ms (status %d, match at %d), longest timer gap %lld ms\n",
                  size, known ? "finger of the last print" : "unknown finger        ",
                  static_cast<long long>(ms), result, index, static_cast<long long>(gap));
      std::fflush(stdout);
    }
  }
  lib.uninit();
  return 0;
}
