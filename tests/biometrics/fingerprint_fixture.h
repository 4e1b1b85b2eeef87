#pragma once
// The console with its fingerprint part on a test library: scanners of the double, the
// branch databases in a shared folder with their local copies, guests in the search list.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "biometrics/fingerprint_store.h"
#include "guest/record_codec.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fingerprint.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/fingerprint_double.h"

namespace testsupport {

inline const QString SharedFolder = QStringLiteral("c:\\FPShare");
inline const QString Branch = QStringLiteral("10001");
// Guest keys are 24 characters long.
inline const QString KeyA = QStringLiteral("MUEJUE01021980K50667DOM5");
inline const QString KeyB = QStringLiteral("SCHANN12031975B10115HAU7");
// The console's message when the identification found one guest.
inline const QString GuestFound = QStringLiteral(
    "Datensatz gefunden. Bitte vergleichen Sie die Daten mit dem Personalausweis und starten "
    "dann die Prüfung ?");

inline platform::fingerprint::Record fingerRecord(const QString& user, const QByteArray& finger,
                                                  const QString& memo, int index = 0) {
  platform::fingerprint::Record r;
  r.userId = user;
  r.fingerIndex = index;
  r.template1 = finger;
  r.memo = memo;
  return r;
}

class FingerprintConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installClock(&clock_);
    platform::makeFolder(DataFolder::Data);
    platform::makeFolder(SharedFolder);
    start::instance().quendalID = QStringLiteral("ab3xyz");
    Settings::instance().Dir1->setPath(SharedFolder);
    cMain& c = console();
    c.flic = Branch;
    c.spielerdata[0].clear();
    for (QComboBox* list : c.FPSN) {
      list->clear();
      list->addItem(QStringLiteral("kein Scanner"));
      list->setCurrentIndex(0);
    }
    c.FPQ->clear();
    c.FPQ->addItems({"nicht aktiv", "35", "40", "45", "50"});
    c.FPQ->setCurrentIndex(0);
    c.btnInit_Click();
    c.FPSN[0]->setCurrentIndex(1);
    c.FPaktiv->setChecked(true);
  }
  void TearDown() override {
    // No road leaves a database or a matcher open.
    EXPECT_EQ(platform::fingerprint::openDatabases(), 0);
    EXPECT_EQ(scanners_.openMatchers(), 0);
    forms::unloadAll();
    platform::installClock(nullptr);
  }

  static cMain& console() { return cMain::instance(); }

  // A database in the shared folder and its local copy, listed for the console.
  static void database(const QString& name, const QList<platform::fingerprint::Record>& records) {
    const QString shared = biometrics::sharedDatabasePath(SharedFolder, name);
    platform::deleteFile(shared);
    ASSERT_TRUE(platform::fingerprint::createDatabase(shared));
    platform::fingerprint::Handle db = 0;
    ASSERT_EQ(platform::fingerprint::openDatabase(shared, db), platform::fingerprint::status::Ok);
    for (const auto& r : records)
      ASSERT_EQ(platform::fingerprint::addData(db, r), platform::fingerprint::status::Ok);
    platform::fingerprint::closeDatabase(db);
    ASSERT_TRUE(biometrics::refreshLocalCopy(name, SharedFolder));
    if (!console().FPFileList.contains(name)) console().FPFileList << name;
  }

  // The user ids stored in a database file; nullopt when it cannot be read.
  static std::optional<QStringList> users(const QString& systemPath) {
    namespace fp = platform::fingerprint;
    fp::Handle db = 0;
    if (fp::openDatabase(systemPath, db) != fp::status::Ok) return std::nullopt;
    QStringList ids;
    int count = 0;
    fp::dataNumber(db, count);
    fp::Record r;
    for (int k = 0; k < count; ++k)
      if (fp::dataByIndex(db, k, r) == fp::status::Ok) ids << r.userId;
    fp::closeDatabase(db);
    return ids;
  }

  // A guest in the search list, as the record's save stores it.
  static void guest(const QString& key, const QString& family, const QString& first) {
    guest::GuestFields fields = {
        key,     family,        first,     "xy",      "xy", "01.02.1980",      "Köln",
        "50667", "Köln",        "Domstr.", "0221123", "5",  "Personalausweis", "",
        "",      "0-01.01.2020"};
    guest::EncodeDatensatz(fields);
    QString line;
    for (const QString& f : fields) line += f + QStringLiteral("---");
    console().spielerdata[0].append(line);
  }

  // The user ids of the console's record list, in list order.
  static QStringList listedUsers() {
    QStringList ids;
    const QTreeWidget* list = console().lvDatabaseList;
    for (int r = 0; r < list->topLevelItemCount(); ++r) ids << list->topLevelItem(r)->text(1);
    return ids;
  }

  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 0, 0))};
  FingerprintDouble scanners_{{QStringLiteral("SN00A1B2C3"), QStringLiteral("XY1")}};
};

}  // namespace testsupport
