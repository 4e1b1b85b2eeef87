// The road of a guest from one station to another: stored on station A, downloaded by
// station B at its next start, found there by the search with its record identity, for
// logins whose key digit (the login's third character) is 0 and for one where it is not.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "guest/field_scramble.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"
#include "support/qt_print.h"

using iniDateien::SaveINISetting;

namespace {

class GuestRoad : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    platform::setNetworkAdaptersForTest(QStringList{"001B2C0A0FFF"});
    server().writeFile("update/filial400.ini", "V 4.1.1");
  }
  void TearDown() override {
    forms::unloadAll();
    platform::setNetworkAdaptersForTest(std::nullopt);
    platform::installClock(nullptr);
    CentralServerFixture::TearDown();
  }

  void addCustomer(const QString& login, const QString& folder) {
    sim::Customer customer;
    customer.loginId = login;
    customer.folder = folder;
    customer.hallName = "Halle Mitte";
    customer.customerName = "Spielhallen Nord GmbH";
    customer.branchLines = {"Nord---x---10001", "Mitte---x---10002"};
    ASSERT_TRUE(sim::addCustomer(serverDir(), customer));
  }

  // A station of branch 10002 in its own data root, logging in automatically.
  void useStation(const QTemporaryDir& root, const QString& login) {
    forms::unloadAll();
    qputenv("QUENDAL_ROOT", root.path().toLocal8Bit());
    const QString cl = startup::clIni();
    SaveINISetting(cl, "start", "Server", QStringLiteral("127.0.0.1:%1").arg(server().port()));
    SaveINISetting(cl, "start", "FL", "10002");
    SaveINISetting(cl, "start", "log", "1");
    SaveINISetting(cl, "start", "ID", login);
  }

  // The start: log-in, guest files downloaded, the console loaded with them.
  static void startStation() {
    start& s = start::instance();
    s.Load();
    if (s.Timer2->isActive() && s.Timer2->interval() == 2502) s.Timer2_Timer();
  }

  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0))};
};

TEST_F(GuestRoad, StoredOnOneStationFoundOnTheOtherWithItsIdentity) {
  struct Case {
    const char* login;
    const char* folder;
    int keyDigit;
  };
  const Case cases[] = {{"hall7", "kunde7", 0}, {"ha4ll", "kunde4", 4}, {"k19x", "kunde9", 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.login);
    const QString login = QString::fromLatin1(k.login);
    ASSERT_EQ(guest::LoginKeyDigit(login), k.keyDigit);
    addCustomer(login, k.folder);
    QTemporaryDir rootA, rootB;

    // Station A stores a new guest.
    clock_.setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 5, 0)));
    useStation(rootA, login);
    startStation();
    cMain& a = cMain::instance();
    ASSERT_TRUE(a.isVisible());
    a.clearfields();
    a.datarecord[1]->setText("Meier");
    a.datarecord[2]->setText("Anna");
    a.datarecord[5]->setText("01.02.1980");
    a.datarecord[6]->setText("Bonn");
    a.datarecord[11]->setText("5");
    a.SaveDatensatz_Click();
    ASSERT_EQ(a.Meldung->text(), "Datensatz am Server angelegt.");
    const QString key = a.datarecord[0]->text();
    ASSERT_FALSE(key.isEmpty());
    const QByteArray stored =
        server().readFile(QStringLiteral("DATA/%1/data/10002.ini").arg(k.folder)).value_or("");
    ASSERT_EQ(stored.count('\n'), 1) << stored.constData();
    const QString storedIdentity = QString::fromLatin1(stored.left(stored.indexOf("---")));

    // Station B starts later, downloads the branch file and finds the guest.
    clock_.setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 10, 0)));
    useStation(rootB, login);
    startStation();
    cMain& b = cMain::instance();
    ASSERT_TRUE(b.isVisible());
    ASSERT_EQ(b.spielerdata[0].size(), 1);
    b.suchfeld->setText("meier");
    b.suchfeld2->setText("anna");
    b.suchen_Click();
    EXPECT_EQ(b.datarecord[0]->text(), key);
    EXPECT_EQ(b.datarecord[1]->text(), "Meier");
    EXPECT_EQ(b.datarecord[2]->text(), "Anna");
    EXPECT_EQ(b.datarecord[6]->text(), "Bonn");
    EXPECT_EQ(b.datarecord[11]->text(), "5");
    // The identity the search works out is the stored record's: a change or delete on
    // station B names that record on the server.
    EXPECT_EQ(b.IDCode, storedIdentity);
    forms::unloadAll();
  }
}

}  // namespace
