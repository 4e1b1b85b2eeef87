// A branch database of 10,000 fingers: opening it and reading its prints, and one
// identification through libfprint's virtual reader over all of them (the first one reads
// the prints into libfprint; the next finds them read). Run: fingerprint_bench [prints]
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "biometrics/virtual_reader.h"
#include "platform/fingerprint.h"
#include "platform/paths.h"

namespace fp = platform::fingerprint;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir root;
  qputenv("QUENDAL_ROOT", root.path().toLocal8Bit());
  testsupport::VirtualReader reader;
  platform::fingerprint::prepareEventLoop();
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

  auto identify = [&](const QByteArray& finger) {
    auto sent = reader.sendLater({"SCAN " + finger});
    QElapsedTimer timer;
    timer.start();
    lib.capture(scanner, gallery);
    const qint64 ms = timer.elapsed();
    sent.get();
    fp::Handle matcher = 0;
    int index = -1;
    lib.createMatcher(matcher);
    lib.identify(matcher, scanner, 0, int(gallery.size()), index);
    lib.deleteMatcher(matcher);
    return std::pair(ms, index);
  };
  const auto [firstMs, firstIndex] = identify("finger-" + QByteArray::number(prints / 2));
  const auto [againMs, againIndex] = identify("finger-" + QByteArray::number(prints - 1));
  std::printf("prints stored:                        %lld\n", static_cast<long long>(list.size()));
  std::printf("open, count and read the prints:      %lld ms\n", static_cast<long long>(readMs));
  std::printf("identification, prints read anew:     %lld ms (match at %d)\n",
              static_cast<long long>(firstMs), firstIndex);
  std::printf("identification, prints already read:  %lld ms (match at %d)\n",
              static_cast<long long>(againMs), againIndex);
  lib.uninit();
  return 0;
}
