// The template databases: SQLite files through Qt Sql, one connection per open handle.

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <limits>
#include <memory>

#include "platform/fingerprint.h"
#include "platform/paths.h"

namespace platform::fingerprint {

namespace {

constexpr qsizetype MaxText = 1024;  // user id and memo
// Enough for a hall's largest file: tens of thousands of prints of a few kB each.
constexpr qint64 MemoryMapBytes = qint64(1) << 30;

const QString Columns = QStringLiteral("Serial, UserID, FingerIndex, Template1, Template2, Memo");

// The records in serial order, read one after the other: a list read index by index reads
// the file once. A read of another index starts it anew from there; a write through the
// handle ends it.
struct Cursor {
  std::unique_ptr<QSqlQuery> query;
  int index = -1;  // the row the query stands on
};

struct OpenDatabase {
  Handle handle = 0;
  QString connection;
  std::shared_ptr<Cursor> cursor = std::make_shared<Cursor>();
};

QList<OpenDatabase>& openList() {
  static QList<OpenDatabase> list;
  return list;
}

Handle nextHandle = 1;

const OpenDatabase* find(Handle handle) {
  for (const OpenDatabase& d : openList())
    if (d.handle == handle) return &d;
  return nullptr;
}

void endCursor(Handle handle) {
  if (const OpenDatabase* d = find(handle)) {
    d->cursor->query.reset();
    d->cursor->index = -1;
  }
}

void dropConnection(const QString& connection) {
  {
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(connection);
}

// A query on the database of the handle; nullopt for an unknown handle.
std::optional<QSqlQuery> query(Handle handle) {
  const OpenDatabase* d = find(handle);
  if (!d) return std::nullopt;
  return QSqlQuery(QSqlDatabase::database(d->connection, false));
}

// A query that changes the database: the records read in order start anew afterwards.
std::optional<QSqlQuery> writeQuery(Handle handle) {
  endCursor(handle);
  return query(handle);
}

bool validText(const QVariant& value) {
  return value.isNull() || value.toString().size() <= MaxText;
}

// A row of Columns as a record; RecordDamaged for values no record can hold.
Status readRecord(const QSqlQuery& q, Record& record) {
  bool serialOk = false;
  bool fingerOk = false;
  const qlonglong serial = q.value(0).toLongLong(&serialOk);
  const qlonglong finger = q.value(2).isNull() ? 0 : q.value(2).toLongLong(&fingerOk);
  if (q.value(2).isNull()) fingerOk = true;
  constexpr qlonglong Low = std::numeric_limits<std::int32_t>::min();
  constexpr qlonglong High = std::numeric_limits<std::int32_t>::max();
  const QByteArray t1 = q.value(3).toByteArray();
  const QByteArray t2 = q.value(4).toByteArray();
  if (!serialOk || !fingerOk || serial < Low || serial > High || finger < Low || finger > High ||
      t1.size() > MaxTemplateSize || t2.size() > MaxTemplateSize || !validText(q.value(1)) ||
      !validText(q.value(5)))
    return status::RecordDamaged;
  record.serial = std::int32_t(serial);
  record.userId = q.value(1).toString();
  record.fingerIndex = std::int32_t(finger);
  record.template1 = t1;
  record.template2 = t2;
  record.memo = q.value(5).toString();
  return status::Ok;
}

// A serial names one record: a file (from outside) where one stands on several would give
// one guest's finger another's name, and a deletion would take both. Where Serial is the
// table's key (as in every file the stations make) it cannot repeat; other tables are
// searched for a repeated one.
bool serialsUnique(QSqlQuery& q) {
  if (!q.exec(QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('Fingerprints') "
                             "WHERE pk > 0")) ||
      !q.next())
    return false;
  if (q.value(0).toString().compare(QLatin1String("Serial"), Qt::CaseInsensitive) == 0) return true;
  return q.exec(QStringLiteral("SELECT count(*) FROM (SELECT Serial FROM Fingerprints GROUP BY "
                               "Serial HAVING count(*) > 1)")) &&
         q.next() && q.value(0).toInt() == 0;
}

}  // namespace

bool createDatabase(const QString& systemPath) {
  const QString native = mapPath(systemPath);
  if (QFileInfo::exists(native)) return false;
  const QString connection = QStringLiteral("quendal-fp-create");
  bool created = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(native);
    if (db.open()) {
      QSqlQuery q(db);
      created = q.exec(QStringLiteral(
          "CREATE TABLE Fingerprints (Serial INTEGER PRIMARY KEY AUTOINCREMENT, "
          "UserID TEXT NOT NULL DEFAULT '', FingerIndex INTEGER NOT NULL DEFAULT 0, "
          "Template1 BLOB NOT NULL DEFAULT x'', Template2 BLOB NOT NULL DEFAULT x'', "
          "Memo TEXT NOT NULL DEFAULT '')"));
    }
  }
  dropConnection(connection);
  return created;
}

Status openDatabase(const QString& systemPath, Handle& database) {
  database = 0;
  const QString native = mapPath(systemPath);
  if (!QFileInfo(native).isFile()) return status::DatabaseOpen;
  const Handle handle = nextHandle++;
  const QString connection = QStringLiteral("quendal-fp-%1").arg(handle);
  bool usable = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(native);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (db.open()) {
      QSqlQuery q(db);
      // A file from outside: its schema runs nothing of its own, damaged pages are found.
      q.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
      q.exec(QStringLiteral("PRAGMA cell_size_check = ON"));
      // A file is read whole at every open (the check below) and again for a listing: read
      // through the memory map, not page by page through the file.
      q.exec(QStringLiteral("PRAGMA mmap_size = %1").arg(MemoryMapBytes));
      // A file damaged in copying (pages cut off, rows out of order) would answer a scan
      // and a look-up differently: it is refused as a whole.
      usable = q.exec(QStringLiteral("PRAGMA quick_check(1)")) && q.next() &&
               q.value(0).toString() == QLatin1String("ok") &&
               q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                     "AND name = 'Fingerprints'")) &&
               q.next() && q.value(0).toInt() == 1 &&
               q.exec(QStringLiteral("SELECT %1 FROM Fingerprints LIMIT 0").arg(Columns)) &&
               serialsUnique(q);
    }
  }
  if (!usable) {
    dropConnection(connection);
    return status::DatabaseOpen;
  }
  openList().append({handle, connection});
  database = handle;
  return status::Ok;
}

Status closeDatabase(Handle database) {
  const OpenDatabase* d = find(database);
  if (!d) return status::InvalidHandle;
  endCursor(database);
  const QString connection = d->connection;
  openList().removeIf([database](const OpenDatabase& o) { return o.handle == database; });
  dropConnection(connection);
  return status::Ok;
}

int openDatabases() {
  return int(openList().size());
}

Status dataNumber(Handle database, int& count) {
  count = 0;
  auto q = query(database);
  if (!q) return status::InvalidHandle;
  if (!q->exec(QStringLiteral("SELECT count(*) FROM Fingerprints")) || !q->next())
    return status::DatabaseRead;
  count = q->value(0).toInt();
  return status::Ok;
}

Status dataByIndex(Handle database, int index, Record& record) {
  const OpenDatabase* d = find(database);
  if (!d) return status::InvalidHandle;
  if (index < 0) return status::NotFound;
  Cursor& cursor = *d->cursor;
  if (!cursor.query || index != cursor.index + 1) {
    cursor.query = std::make_unique<QSqlQuery>(QSqlDatabase::database(d->connection, false));
    cursor.index = index - 1;
    QSqlQuery& q = *cursor.query;
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM Fingerprints ORDER BY Serial LIMIT -1 OFFSET ?")
                  .arg(Columns));
    q.addBindValue(index);
    if (!q.exec()) {
      endCursor(database);
      return status::DatabaseRead;
    }
  }
  QSqlQuery& q = *cursor.query;
  if (!q.next()) {
    const bool failed = q.lastError().isValid();
    endCursor(database);
    return failed ? status::DatabaseRead : status::NotFound;
  }
  cursor.index = index;
  return readRecord(q, record);
}

Status dataBySerial(Handle database, std::int32_t serial, Record& record) {
  auto q = query(database);
  if (!q) return status::InvalidHandle;
  q->prepare(QStringLiteral("SELECT %1 FROM Fingerprints WHERE Serial = ?").arg(Columns));
  q->addBindValue(serial);
  if (!q->exec()) return status::DatabaseRead;
  if (!q->next()) return q->lastError().isValid() ? status::DatabaseRead : status::NotFound;
  return readRecord(*q, record);
}

Status addData(Handle database, const Record& record, std::int32_t* serial) {
  auto q = writeQuery(database);
  if (!q) return status::InvalidHandle;
  if (record.template1.size() > MaxTemplateSize || record.template2.size() > MaxTemplateSize)
    return status::TemplateTooLarge;
  if (record.userId.size() > MaxText || record.memo.size() > MaxText) return status::Failed;
  q->prepare(
      QStringLiteral("INSERT INTO Fingerprints (UserID, FingerIndex, Template1, "
                     "Template2, Memo) VALUES (?, ?, ?, ?, ?)"));
  q->addBindValue(record.userId);
  q->addBindValue(record.fingerIndex);
  // Blobs, also when empty (an empty QByteArray would bind as NULL).
  q->addBindValue(record.template1.isNull() ? QByteArray("") : record.template1);
  q->addBindValue(record.template2.isNull() ? QByteArray("") : record.template2);
  q->addBindValue(record.memo);
  if (!q->exec()) return status::DatabaseWrite;
  if (serial) *serial = std::int32_t(q->lastInsertId().toLongLong());
  return status::Ok;
}

Status updateDataBySerial(Handle database, std::int32_t serial, const QByteArray& template1,
                          const QByteArray& template2, const std::optional<QString>& memo) {
  auto q = writeQuery(database);
  if (!q) return status::InvalidHandle;
  if (template1.size() > MaxTemplateSize || template2.size() > MaxTemplateSize)
    return status::TemplateTooLarge;
  if (memo && memo->size() > MaxText) return status::Failed;
  QStringList sets;
  QVariantList values;
  if (!template1.isEmpty()) sets << QStringLiteral("Template1 = ?"), values << template1;
  if (!template2.isEmpty()) sets << QStringLiteral("Template2 = ?"), values << template2;
  if (memo) sets << QStringLiteral("Memo = ?"), values << *memo;
  // Nothing to change still needs the record.
  if (sets.isEmpty()) sets << QStringLiteral("Serial = Serial");
  q->prepare(QStringLiteral("UPDATE Fingerprints SET %1 WHERE Serial = ?")
                 .arg(sets.join(QStringLiteral(", "))));
  for (const QVariant& v : values) q->addBindValue(v);
  q->addBindValue(serial);
  if (!q->exec()) return status::DatabaseWrite;
  return q->numRowsAffected() > 0 ? status::Ok : status::NotFound;
}

Status removeDataBySerial(Handle database, std::int32_t serial) {
  auto q = writeQuery(database);
  if (!q) return status::InvalidHandle;
  q->prepare(QStringLiteral("DELETE FROM Fingerprints WHERE Serial = ?"));
  q->addBindValue(serial);
  if (!q->exec()) return status::DatabaseWrite;
  return q->numRowsAffected() > 0 ? status::Ok : status::NotFound;
}

Status changeUserId(Handle database, const QString& from, const QString& to, int* changed) {
  if (changed) *changed = 0;
  auto q = writeQuery(database);
  if (!q) return status::InvalidHandle;
  if (to.size() > MaxText) return status::Failed;
  q->prepare(QStringLiteral("UPDATE Fingerprints SET UserID = ? WHERE UserID = ?"));
  q->addBindValue(to);
  q->addBindValue(from);
  if (!q->exec()) return status::DatabaseWrite;
  const int rows = q->numRowsAffected();
  if (changed) *changed = rows;
  return rows > 0 ? status::Ok : status::NotFound;
}

Status removeAllData(Handle database) {
  auto q = writeQuery(database);
  if (!q) return status::InvalidHandle;
  return q->exec(QStringLiteral("DELETE FROM Fingerprints")) ? status::Ok : status::DatabaseWrite;
}

Status templateNumber(Handle database, int& count) {
  count = 0;
  auto q = query(database);
  if (!q) return status::InvalidHandle;
  // Counted in bytes: the length of a text stops at its first NUL, and a template stored as
  // text by another program may hold one.
  if (!q->exec(QStringLiteral(
          "SELECT ifnull(sum((ifnull(length(CAST(Template1 AS BLOB)), 0) > 0) + "
          "(ifnull(length(CAST(Template2 AS BLOB)), 0) > 0)), 0) FROM Fingerprints")) ||
      !q->next())
    return status::DatabaseRead;
  count = q->value(0).toInt();
  return status::Ok;
}

Status templateList(Handle database, QList<StoredTemplate>& templates) {
  templates.clear();
  auto q = query(database);
  if (!q) return status::InvalidHandle;
  q->setForwardOnly(true);
  if (!q->exec(QStringLiteral("SELECT %1 FROM Fingerprints ORDER BY Serial").arg(Columns)))
    return status::DatabaseRead;
  Record record;
  while (q->next()) {
    if (const Status s = readRecord(*q, record); s != status::Ok) {
      templates.clear();
      return s;
    }
    if (!record.template1.isEmpty()) templates.append({record.serial, record.template1});
    if (!record.template2.isEmpty()) templates.append({record.serial, record.template2});
  }
  if (q->lastError().isValid()) {
    templates.clear();
    return status::DatabaseRead;
  }
  return status::Ok;
}

}  // namespace platform::fingerprint
