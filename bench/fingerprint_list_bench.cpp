// The record list of the fingerprint files at a hall's scale: one branch file of 1,000,
// 10,000 and 50,000 records (prints of 2 kB), listed by the template layer alone (open, the
// count, every record by its index, close) and by the console (LoadFPDatabases, which also
// fills the record list view). The clock is a manual one, so the console's short waits
// between the steps take no time: what is measured is the reading and the listing.
//
// Run: fingerprint_list_bench [records...]   (1000 10000 50000 by default)
// Prints the time of each listing and the time per 1,000 records, which stays flat when
// the listing grows linearly with the file.
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

#include "platform/clock.h"
#include "platform/fingerprint.h"
#include "platform/paths.h"
#include "startup/cmain.h"

namespace fp = platform::fingerprint;

namespace {

// A branch file of `records` records, each with a print of 2 kB, written in one go.
bool writeFile(const QString& systemPath, int records) {
  if (!fp::createDatabase(systemPath)) return false;
  bool written = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(platform::mapPath(systemPath));
    if (db.open()) {
      QSqlQuery q(db);
      db.transaction();
      q.prepare(
          QStringLiteral("INSERT INTO Fingerprints (UserID, FingerIndex, Template1, Memo) "
                         "VALUES (?, ?, ?, '10001')"));
      QByteArray print(2048, Qt::Uninitialized);
      written = true;
      for (int k = 0; k < records && written; ++k) {
        for (char& b : print) b = char(QRandomGenerator::global()->bounded(256));
        q.addBindValue(QStringLiteral("KEY%1XY01021980").arg(k, 6, 10, QLatin1Char('0')));
        q.addBindValue(k % 2);
        q.addBindValue(print);
        written = q.exec();
      }
      written = db.commit() && written;
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("fill"));
  return written;
}

// The template layer's listing: the records read index after index.
qint64 layerListing(const QString& systemPath, int& listed) {
  QElapsedTimer timer;
  timer.start();
  listed = 0;
  fp::Handle db = 0;
  if (fp::openDatabase(systemPath, db) != fp::status::Ok) return -1;
  int count = 0;
  fp::dataNumber(db, count);
  fp::Record record;
  for (int index = 0; index < count; ++index)
    if (fp::dataByIndex(db, index, record) == fp::status::Ok) ++listed;
  fp::closeDatabase(db);
  return timer.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
  fp::prepareEventLoop();
  QTemporaryDir root;
  qputenv("QUENDAL_ROOT", root.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QList<int> sizes;
  for (int k = 1; k < argc; ++k) sizes << std::max(1, atoi(argv[k]));
  if (sizes.isEmpty()) sizes = {1000, 10000, 50000};

  platform::ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(9, 0, 0)));
  platform::installClock(&clock);
  platform::makeFolder(QString(DataFolder::Data));
  cMain& console = cMain::instance();
  console.flic = QStringLiteral("10001");

  std::printf("%10s %14s %16s %14s %16s\n", "records", "layer ms", "layer ms/1000", "console ms",
              "console ms/1000");
  for (const int records : sizes) {
    const QString name = QStringLiteral("FP1%1.mdb").arg(records);
    const QString file = QString(DataFolder::Data) + name;
    if (!writeFile(file, records)) {
      std::fprintf(stderr, "fingerprint_list_bench: the file of %d records could not be written\n",
                   records);
      return 1;
    }
    int listed = 0;
    const qint64 layer = layerListing(file, listed);
    console.FPFileList = QStringList{name};
    QElapsedTimer timer;
    timer.start();
    console.LoadFPDatabases();
    const qint64 shown = timer.elapsed();
    const int rows = console.lvDatabaseList->topLevelItemCount();
    if (listed != records || rows != records) {
      std::fprintf(stderr, "fingerprint_list_bench: %d records, %d read, %d rows listed\n", records,
                   listed, rows);
      return 1;
    }
    std::printf("%10d %14lld %16.1f %14lld %16.1f\n", records, static_cast<long long>(layer),
                1000.0 * double(layer) / records, static_cast<long long>(shown),
                1000.0 * double(shown) / records);
    std::fflush(stdout);
  }
  return 0;
}
