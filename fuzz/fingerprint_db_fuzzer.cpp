// The fingerprint template databases on any file: the fuzz bytes are a database file as it
// comes from the shared folder, and the layer reads it as the console does (records by
// index, the stored prints), then hands each print to libfprint's reader as an
// identification would.
//
// - An open either fails with no handle or gives one; nothing stays open afterwards.
// - A record read is within the limits: templates of at most MaxTemplateSize bytes.
// - The print count and the print list agree; every listed print is non-empty and belongs
//   to a record of the file.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <cstdlib>

#include "fuzz_check.h"
#include "platform/fingerprint.h"
#include "platform/paths.h"

namespace {

namespace fp = platform::fingerprint;

const QString kFile = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\data\\FPFuzz.mdb");
constexpr int kMaxRecords = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fp::prepareEventLoop();
  static QCoreApplication app(*argc, *argv);
  fuzz::useTemporaryRoot("fpdb");
  platform::makeFolder(QString(DataFolder::Data));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    QFile f(platform::mapPath(kFile));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
      std::abort();
  }
  fp::Handle db = 0;
  const fp::Status opened = fp::openDatabase(kFile, db);
  FUZZ_CHECK((opened == fp::status::Ok) == (db != 0), "an open gives a handle exactly on success");
  if (opened == fp::status::Ok) {
    QSet<std::int32_t> serials;
    int count = 0;
    if (fp::dataNumber(db, count) == fp::status::Ok) {
      FUZZ_CHECK(count >= 0, "a record count is not negative");
      fp::Record r;
      for (int k = 0; k < std::min(count, kMaxRecords); ++k) {
        if (fp::dataByIndex(db, k, r) != fp::status::Ok) continue;
        FUZZ_CHECK(
            r.template1.size() <= fp::MaxTemplateSize && r.template2.size() <= fp::MaxTemplateSize,
            "a record's templates are within the limit");
        serials.insert(r.serial);
      }
    }
    int number = 0;
    QList<fp::StoredTemplate> prints;
    if (fp::templateNumber(db, number) == fp::status::Ok &&
        fp::templateList(db, prints) == fp::status::Ok) {
      FUZZ_CHECK(number == prints.size(), "the print count and the print list agree");
      fp::Record r;
      for (const fp::StoredTemplate& t : prints) {
        FUZZ_CHECK(!t.print.isEmpty() && t.print.size() <= fp::MaxTemplateSize,
                   "a listed print is not empty and within the limit");
        FUZZ_CHECK(fp::dataBySerial(db, t.serial, r) == fp::status::Ok,
                   "a listed print belongs to a record of the file");
        fp::printReadable(t.print);
      }
    }
    FUZZ_CHECK(fp::closeDatabase(db) == fp::status::Ok, "an open database closes");
  }
  FUZZ_CHECK(fp::openDatabases() == 0, "no database stays open");
  FUZZ_CHECK(QSqlDatabase::connectionNames().isEmpty(), "no connection stays open");
  return 0;
}
