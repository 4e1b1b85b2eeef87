// The template databases: records in, records out, the stored prints of a file, what an
// open refuses, damaged records, and no connection left open on any road.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "platform/files.h"
#include "platform/fingerprint.h"
#include "platform/paths.h"
#include "support/build_paths.h"
#include "support/data_root.h"

namespace {

namespace fp = platform::fingerprint;
using fp::status::Ok;

const QString File = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\data\\FP10001.mdb");

fp::Record record(const QString& user, int finger, const QByteArray& t1, const QByteArray& t2 = {},
                  const QString& memo = "10001") {
  fp::Record r;
  r.userId = user;
  r.fingerIndex = finger;
  r.template1 = t1;
  r.template2 = t2;
  r.memo = memo;
  return r;
}

class FingerprintDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::makeFolder(DataFolder::Data);
    ASSERT_TRUE(fp::createDatabase(File));
  }
  void TearDown() override {
    EXPECT_EQ(fp::openDatabases(), 0);
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
  }
  // Runs SQL on the file directly, as another program would.
  static void rawSql(const QString& sql) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
      db.setDatabaseName(platform::mapPath(File));
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase("raw");
  }
};

TEST_F(FingerprintDatabase, RecordsInSerialOrderAndTheirPrints) {
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(File, db), Ok);
  EXPECT_NE(db, 0);
  std::int32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(fp::addData(db, record("A", 0, "print-a"), &a), Ok);
  ASSERT_EQ(fp::addData(db, record("B", 1, "print-b1", "print-b2", "Memo"), &b), Ok);
  ASSERT_EQ(fp::addData(db, record("C", 0, ""), &c), Ok);  // no print
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);

  int count = 0;
  EXPECT_EQ(fp::dataNumber(db, count), Ok);
  EXPECT_EQ(count, 3);
  fp::Record r;
  ASSERT_EQ(fp::dataByIndex(db, 1, r), Ok);
  EXPECT_EQ(r.serial, b);
  EXPECT_EQ(r.userId, "B");
  EXPECT_EQ(r.fingerIndex, 1);
  EXPECT_EQ(r.template1, "print-b1");
  EXPECT_EQ(r.template2, "print-b2");
  EXPECT_EQ(r.memo, "Memo");
  EXPECT_EQ(fp::dataByIndex(db, 3, r), fp::status::NotFound);
  EXPECT_EQ(fp::dataByIndex(db, -1, r), fp::status::NotFound);
  ASSERT_EQ(fp::dataBySerial(db, c, r), Ok);
  EXPECT_EQ(r.userId, "C");
  EXPECT_TRUE(r.template1.isEmpty());

  // Template 1 and 2 of each record, an empty one left out.
  int templates = 0;
  QList<fp::StoredTemplate> list;
  EXPECT_EQ(fp::templateNumber(db, templates), Ok);
  ASSERT_EQ(fp::templateList(db, list), Ok);
  EXPECT_EQ(templates, 3);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[0].serial, a);
  EXPECT_EQ(list[1].serial, b);
  EXPECT_EQ(list[1].print, "print-b1");
  EXPECT_EQ(list[2].serial, b);
  EXPECT_EQ(list[2].print, "print-b2");
  EXPECT_EQ(fp::closeDatabase(db), Ok);
  EXPECT_EQ(fp::closeDatabase(db), fp::status::InvalidHandle);
  EXPECT_EQ(fp::dataNumber(db, count), fp::status::InvalidHandle);
}

TEST_F(FingerprintDatabase, ChangesAndRemovals) {
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(File, db), Ok);
  std::int32_t a = 0, b = 0;
  ASSERT_EQ(fp::addData(db, record("A", 0, "print-a"), &a), Ok);
  ASSERT_EQ(fp::addData(db, record("B", 0, "print-b"), &b), Ok);

  // Only what is given changes.
  ASSERT_EQ(fp::updateDataBySerial(db, a, {}, {}, QStringLiteral("neu")), Ok);
  ASSERT_EQ(fp::updateDataBySerial(db, b, "print-b-new", {}, std::nullopt), Ok);
  fp::Record r;
  fp::dataBySerial(db, a, r);
  EXPECT_EQ(r.memo, "neu");
  EXPECT_EQ(r.template1, "print-a");
  fp::dataBySerial(db, b, r);
  EXPECT_EQ(r.template1, "print-b-new");
  EXPECT_EQ(r.memo, "10001");
  EXPECT_EQ(fp::updateDataBySerial(db, 999, {}, {}, QStringLiteral("x")), fp::status::NotFound);

  EXPECT_EQ(fp::removeDataBySerial(db, a), Ok);
  EXPECT_EQ(fp::removeDataBySerial(db, a), fp::status::NotFound);
  // A serial is never given again.
  std::int32_t again = 0;
  ASSERT_EQ(fp::addData(db, record("D", 0, "print-d"), &again), Ok);
  EXPECT_GT(again, b);
  EXPECT_EQ(fp::removeAllData(db), Ok);
  int count = -1;
  fp::dataNumber(db, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(fp::addData(db, record("E", 0, QByteArray(fp::MaxTemplateSize + 1, 'x'))),
            fp::status::TemplateTooLarge);
  fp::closeDatabase(db);
}

TEST_F(FingerprintDatabase, AnOpenRefusesWhatIsNoTemplateDatabaseAndCreatesNothing) {
  const QString folder = QString(DataFolder::Data);
  testsupport::putFile(folder + "FPJet.mdb", QByteArray("Standard Jet DB\0\0\0", 18));
  testsupport::putFile(folder + "FPEmpty.mdb", QByteArray());
  const struct { const char* file; } cases[] = {{"FPMissing.mdb"}, {"FPJet.mdb"}, {"FPEmpty.mdb"}};
  for (const auto& c : cases) {
    fp::Handle db = 77;
    EXPECT_EQ(fp::openDatabase(folder + c.file, db), fp::status::DatabaseOpen) << c.file;
    EXPECT_EQ(db, 0);
  }
  EXPECT_FALSE(platform::pathExists(folder + "FPMissing.mdb"));
  // An SQLite file without the table.
  rawSql("DROP TABLE Fingerprints");
  fp::Handle db = 0;
  EXPECT_EQ(fp::openDatabase(File, db), fp::status::DatabaseOpen);
  EXPECT_FALSE(fp::createDatabase(File));  // exists: replaced by nothing

  // A table of another program's where one serial stands on two guests' records: a hit
  // or a deletion by serial could not tell them apart.
  rawSql(
      "CREATE TABLE Fingerprints (Serial INTEGER, UserID TEXT, FingerIndex INTEGER, "
      "Template1 BLOB, Template2 BLOB, Memo TEXT)");
  rawSql(
      "INSERT INTO Fingerprints VALUES (1, 'A', 0, x'00', x'', ''), (2, 'C', 0, x'02', x'', '')");
  ASSERT_EQ(fp::openDatabase(File, db), Ok);  // serials apart: a file like any other
  fp::closeDatabase(db);
  rawSql("INSERT INTO Fingerprints VALUES (1, 'B', 0, x'01', x'', '')");
  EXPECT_EQ(fp::openDatabase(File, db), fp::status::DatabaseOpen);
  EXPECT_EQ(db, 0);
}

TEST_F(FingerprintDatabase, EveryIndexGivesItsRecordInWhateverOrderItIsRead) {
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(File, db), Ok);
  QList<std::int32_t> serials(5);
  for (int k = 0; k < 5; ++k)
    ASSERT_EQ(fp::addData(db, record(QString("U%1").arg(k), k, "p"), &serials[k]), Ok);
  fp::Record r;
  auto userAt = [&](int index) {
    r = {};
    const fp::Status s = fp::dataByIndex(db, index, r);
    return s == Ok ? r.userId : QString("status %1").arg(s);
  };
  // In order, skipping ahead, going back, reading the same twice, past the end.
  const struct {
    int index;
    const char* user;
  } reads[] = {{0, "U0"}, {1, "U1"}, {2, "U2"},          {4, "U4"}, {1, "U1"}, {1, "U1"},
               {2, "U2"}, {3, "U3"}, {5, "status -304"}, {4, "U4"}, {0, "U0"}};
  for (const auto& read : reads) EXPECT_EQ(userAt(read.index), read.user) << read.index;
  // Changes in the middle of a list read: the next index is that of the changed file.
  EXPECT_EQ(userAt(1), "U1");
  ASSERT_EQ(fp::removeDataBySerial(db, serials[2]), Ok);
  EXPECT_EQ(userAt(2), "U3");
  std::int32_t added = 0;
  ASSERT_EQ(fp::addData(db, record("U5", 5, "p"), &added), Ok);
  EXPECT_EQ(userAt(3), "U4");
  EXPECT_EQ(userAt(4), "U5");
  ASSERT_EQ(fp::updateDataBySerial(db, added, {}, {}, QStringLiteral("neu")), Ok);
  ASSERT_EQ(fp::dataByIndex(db, 4, r), Ok);
  EXPECT_EQ(r.memo, "neu");
  ASSERT_EQ(fp::removeAllData(db), Ok);
  EXPECT_EQ(userAt(0), "status -304");
  EXPECT_EQ(fp::closeDatabase(db), Ok);
}

TEST_F(FingerprintDatabase, AFileWithRowsOutOfOrderIsRefused) {
  // Three small records on the table's one page (page 2); swapping the first two cell
  // pointers puts serial 2 before serial 1: a scan still lists both while the look-up of
  // serial 2 finds nothing.
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(File, db), Ok);
  for (const char* user : {"A", "B", "C"}) ASSERT_EQ(fp::addData(db, record(user, 0, user)), Ok);
  fp::closeDatabase(db);
  QFile file(platform::mapPath(File));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  constexpr qint64 CellPointers = 4096 + 8;
  ASSERT_TRUE(file.seek(CellPointers));
  const QByteArray pointers = file.read(4);
  ASSERT_TRUE(file.seek(CellPointers));
  file.write(pointers.mid(2, 2) + pointers.left(2));
  file.close();

  EXPECT_EQ(fp::openDatabase(File, db), fp::status::DatabaseOpen);
  EXPECT_EQ(db, 0);
  EXPECT_EQ(fp::openDatabases(), 0);
}

TEST_F(FingerprintDatabase, APrintStoredAsTextIsCountedAsItIsListed) {
  // Another program may store a print as text; a NUL at its start must not hide it from
  // the count while the list has it.
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(File, db), Ok);
  ASSERT_EQ(fp::addData(db, record("A", 0, "print-a")), Ok);
  fp::closeDatabase(db);
  rawSql(
      QStringLiteral("INSERT INTO Fingerprints (UserID, FingerIndex, Template1, Memo) "
                     "VALUES ('B', 0, CAST(x'0041' AS TEXT), 'm')"));
  ASSERT_EQ(fp::openDatabase(File, db), Ok);
  int number = 0;
  QList<fp::StoredTemplate> list;
  ASSERT_EQ(fp::templateNumber(db, number), Ok);
  ASSERT_EQ(fp::templateList(db, list), Ok);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(number, list.size());
  fp::closeDatabase(db);
}

TEST_F(FingerprintDatabase, ADamagedRecordIsReportedAndTheRestStaysReadable) {
  fp::Handle db = 0;
  ASSERT_EQ(fp::openDatabase(File, db), Ok);
  ASSERT_EQ(fp::addData(db, record("A", 0, "print-a")), Ok);
  fp::closeDatabase(db);
  rawSql(
      QStringLiteral("INSERT INTO Fingerprints (UserID, FingerIndex, Template1, Memo) "
                     "VALUES ('B', 'zwei', x'01', 'm')"));
  rawSql(
      QStringLiteral("INSERT INTO Fingerprints (UserID, FingerIndex, Template1, Memo) "
                     "VALUES ('C', 99999999999, x'01', 'm')"));

  ASSERT_EQ(fp::openDatabase(File, db), Ok);
  fp::Record r;
  EXPECT_EQ(fp::dataByIndex(db, 0, r), Ok);
  EXPECT_EQ(fp::dataByIndex(db, 1, r), fp::status::RecordDamaged);
  EXPECT_EQ(fp::dataByIndex(db, 2, r), fp::status::RecordDamaged);
  QList<fp::StoredTemplate> list;
  EXPECT_EQ(fp::templateList(db, list), fp::status::RecordDamaged);
  EXPECT_TRUE(list.isEmpty());
  fp::closeDatabase(db);
}

}  // namespace

namespace {

// The empty databases a station's installation brings take records as the client writes them.
TEST(FingerprintDatabaseFiles, TheShippedDatabasesAreEmptyTemplateDatabases) {
  const QString dist = testsupport::sourcePath(QStringLiteral("dist/"));
  for (const char* name : {"FP00000.mdb", "FPData.mdb"}) {
    SCOPED_TRACE(name);
    const QString copy = QString(DataFolder::Data) + QString::fromLatin1(name);
    platform::makeFolder(DataFolder::Data);
    ASSERT_TRUE(QFile::copy(dist + name, platform::mapPath(copy)));
    fp::Handle db = 0;
    ASSERT_EQ(fp::openDatabase(copy, db), Ok);
    int count = -1;
    EXPECT_EQ(fp::dataNumber(db, count), Ok);
    EXPECT_EQ(count, 0);
    std::int32_t serial = 0;
    EXPECT_EQ(fp::addData(db, record("A", 0, "print-a"), &serial), Ok);
    EXPECT_EQ(serial, 1);
    fp::closeDatabase(db);
  }
}

}  // namespace
