// The settling of record requests without reply on its own: its file, read and written,
// and its windows on the manual clock against the loopback central server.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include "guest/guest_record.h"
#include "guest/record_settling.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/http_async.h"
#include "platform/paths.h"
#include "support/central_server_fixture.h"

namespace {

// A wire record of 16 fields; `first` makes its identity.
QString wireOf(const QString& first, const QString& rest = QStringLiteral("50")) {
  QStringList fields{first};
  for (int i = 1; i < 16; ++i) fields << rest;
  return fields.join(QStringLiteral("---"));
}

TEST(UnsettledFile, LinesOfEveryVersionAndWhatIsNoLine) {
  const QString wire = wireOf("49-50");
  const struct {
    QString line;
    bool read;
    bool putBack = false;
    bool previousForm = false;
    int looks = 0;
    QString idCode = {};  // the identity the line names beside its wire record
    bool deleteOnly = false;
  } cases[] = {
      // Written before the looks were kept: all of them are still owed.
      {"10002;1;0;" + wire, true, true, false, guest::SettleLooks},
      {"10002;0;1;" + wire + ";0", true, false, true, 0},
      {"10001;1;1;" + wire + ";2", true, true, true, 2},
      {"10002;1;0;" + wire + ";4", false},
      {"10002;1;0;" + wire + ";x", false},
      {"10002;1;0;" + wire + ";-1", false},
      {"10002;2;0;" + wire, false},
      {"10002;1;;" + wire, false},
      {";1;0;" + wire, false},
      {"100 02;1;0;" + wire, false},
      {"10002;1;0;" + wire.left(wire.size() / 2), false},
      {"10002;1;0", false},
      // A changed key: the identity of the record the road deleted.
      {"10002;1;0;" + wire + ";1;51-52", true, true, false, 1, "51-52"},
      {"10002;1;0;" + wire + ";1;x", false},
      {"10002;1;0;" + wire + ";1;51--52", false},
      {"10002;1;0;" + wire + ";1;", false},
      {"10002;1;0;" + wire + ";1;51;2", false},
      // A delete owed in another branch's file: the identity, then the flag.
      {"77777;0;0;" + wire + ";3;51-52;1", true, false, false, 3, "51-52", true},
      {"77777;0;0;" + wire + ";3;51-52;0", true, false, false, 3, "51-52"},
      {"77777;0;0;" + wire + ";3;51-52;2", false},
      {"77777;0;0;" + wire + ";3;51-52;1;1", false},
      {QString::fromLatin1("\x13\xff\x80"), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line.toStdString());
    const guest::UnsettledFile read = guest::ParseUnsettledFile(k.line + "\r\n");
    ASSERT_EQ(read.lines.size(), k.read ? 1 : 0);
    EXPECT_EQ(read.damaged, k.read ? 0 : 1);
    if (!k.read) continue;
    EXPECT_EQ(read.lines[0].branch, k.line.section(';', 0, 0));
    EXPECT_EQ(read.lines[0].wire, wire);
    EXPECT_EQ(read.lines[0].putBack, k.putBack);
    EXPECT_EQ(read.lines[0].previousForm, k.previousForm);
    EXPECT_EQ(read.lines[0].looks, k.looks);
    EXPECT_EQ(read.lines[0].idCode, k.idCode);
    EXPECT_EQ(read.lines[0].deleteOnly, k.deleteOnly);
  }
  {
    guest::UnsettledRecord owed{"77777", "51-52", wire, {}};
    owed.deleteOnly = true;
    const guest::UnsettledFile read =
        guest::ParseUnsettledFile(QString::fromLatin1(guest::UnsettledFileText({owed})));
    ASSERT_EQ(read.lines.size(), 1);
    EXPECT_TRUE(read.lines[0].deleteOnly);
    EXPECT_EQ(read.lines[0].idCode, "51-52");
  }
  // The form a road was made on, beside the seen flag; written whole, read back as it was.
  {
    guest::UnsettledRecord owed{"10002", "49-50", wire, {}, true};
    owed.before = QString::fromUtf8("Bäcker---Anna---x;y---15.01.2026 08:04:02;10002;0---");
    owed.otherSeen = true;
    const QString text = QString::fromLatin1(guest::UnsettledFileText({owed}));
    const guest::UnsettledFile read = guest::ParseUnsettledFile(text);
    ASSERT_EQ(read.lines.size(), 1);
    EXPECT_EQ(read.lines[0].before, owed.before);
    EXPECT_TRUE(read.lines[0].otherSeen);
    EXPECT_EQ(read.lines[0].idCode, "49-50");
    const QString line = text.trimmed();
    const QString encoded = line.section(';', 8);
    for (const QString& damaged :
         {line.section(';', 0, 7), line.section(';', 0, 6) + ";2;" + encoded,
          line.section(';', 0, 7) + ";" + encoded.left(encoded.size() - 1) + "%zz",
          line.section(';', 0, 7) + ";Anna"}) {
      SCOPED_TRACE(damaged.toStdString());
      EXPECT_EQ(guest::ParseUnsettledFile(damaged).damaged, 1);
    }
    // Another station's form seen, after it.
    owed.otherForm =
        QString::fromUtf8("Bäcker---Anna---x;y---15.01.2026 08:04:02;10002;2;1.1.2027---");
    const QString withOther = QString::fromLatin1(guest::UnsettledFileText({owed})).trimmed();
    const guest::UnsettledFile other = guest::ParseUnsettledFile(withOther);
    ASSERT_EQ(other.lines.size(), 1);
    EXPECT_EQ(other.lines[0].before, owed.before);
    EXPECT_EQ(other.lines[0].otherForm, owed.otherForm);
    EXPECT_TRUE(guest::ParseUnsettledFile(line).lines.value(0).otherForm.isEmpty());
    for (const QString& damaged : {withOther + ";" + encoded, line + ";Anna", line + ";%zz"}) {
      SCOPED_TRACE(damaged.toStdString());
      EXPECT_EQ(guest::ParseUnsettledFile(damaged).damaged, 1);
    }
    // A store staff were told is done, with and without another station's form.
    owed.toldStored = true;
    for (const QString& form : {owed.otherForm, QString()}) {
      owed.otherForm = form;
      const QString told = QString::fromLatin1(guest::UnsettledFileText({owed})).trimmed();
      SCOPED_TRACE(told.toStdString());
      const guest::UnsettledFile read = guest::ParseUnsettledFile(told);
      ASSERT_EQ(read.lines.size(), 1);
      EXPECT_TRUE(read.lines[0].toldStored);
      EXPECT_EQ(read.lines[0].otherForm, form);
      EXPECT_EQ(read.lines[0].before, owed.before);
      EXPECT_EQ(guest::ParseUnsettledFile(told.section(';', 0, 9) + ";2").damaged, 1);
      EXPECT_EQ(guest::ParseUnsettledFile(told + ";1").damaged, 1);
    }
    EXPECT_FALSE(guest::ParseUnsettledFile(line).lines.value(0).toldStored);
    EXPECT_EQ(guest::ParseUnsettledFile(line + ";").damaged, 1);
  }
  // Blank lines and every line end; what is written is read back as it was.
  const QList<guest::UnsettledRecord> records{{"10002", "49-50", wire, {}, true, false, 2},
                                              {"10003", "51", wireOf("51"), {}, false, true, 0},
                                              {"10003", "49-50", wireOf("51"), {}, true, false, 1}};
  const QByteArray text = guest::UnsettledFileText(records);
  EXPECT_EQ(text, "10002;1;0;" + wire.toLatin1() + ";2\r\n10003;0;1;" + wireOf("51").toLatin1() +
                      ";0\r\n10003;1;0;" + wireOf("51").toLatin1() + ";1;49-50\r\n");
  const guest::UnsettledFile back =
      guest::ParseUnsettledFile("\r\n" + QString::fromLatin1(text).replace("\r\n", "\n") + " \r");
  EXPECT_EQ(back.damaged, 0);
  ASSERT_EQ(back.lines.size(), 3);
  EXPECT_EQ(back.lines[1].wire, wireOf("51"));
  EXPECT_TRUE(back.lines[1].previousForm);
  EXPECT_EQ(back.lines[1].idCode, "");
  EXPECT_EQ(back.lines[2].idCode, "49-50");
}

class RecordSettlingModule : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    ASSERT_TRUE(sim::addCustomer(serverDir(), {.loginId = "hall7",
                                               .folder = "kunde7",
                                               .hallName = {},
                                               .customerName = {},
                                               .branchLines = {"Mitte---x---10002"}}));
    makeSettling();
  }
  // The settling as a station starts it, on the file of the one before.
  void makeSettling() {
    settling_.reset();
    guest::SettlingPeers peers;
    // As the console reaches the server: beside the test's thread, the replies handed back
    // from the event loop.
    peers.branchLines = [this](const QString& branch, guest::SettlingPeers::LinesHandler done) {
      platform::httpGetAsync(
          url("DATA/kunde7/data/" + branch + ".ini"), 0, &context_,
          [done](const std::optional<QString>& reply) { done(guest::BranchFileLines(reply)); });
    };
    peers.send = [this](const QString&, const QString& request,
                        guest::SettlingPeers::ReplyHandler done) {
      platform::httpGetAsync(request, 0, &context_, std::move(done));
    };
    peers.deleteRequest = [this](const QString& branch, const QString& id) {
      return guest::ClientDeleteRequest(baseUrl(), "hall7", branch, id);
    };
    peers.storeRequest = [this](const QString& branch, const QString& wire) {
      return guest::ClientRecordRequest(url("DATA/addclientF.cgi?"), "hall7", branch,
                                        {wire, wire.section("---", 0, 0), {}});
    };
    peers.settled = [this](const guest::UnsettledRecord&, const QString& line) {
      settledTo << line;
    };
    if (formOf_) peers.formOf = formOf_;
    peers.gone = [this](const guest::UnsettledRecord& record) { goneFor_ << record.idCode; };
    settling_ = std::make_unique<guest::RecordSettling>(std::move(peers), File);
    settling_->lateWindowMs = 60000;
  }
  void TearDown() override {
    settling_.reset();
    platform::installClock(nullptr);
    CentralServerFixture::TearDown();
  }
  QStringList serverLines() {
    return QString::fromLatin1(server().readFile(Branch).value_or(""))
        .split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
  }
  // One window on: the settling's timer fires, and its round goes through.
  void nextWindow() {
    ASSERT_TRUE(settling_->timer()->isActive());
    clock_.advance(settling_->timer()->interval());
    QSignalSpy ended(settling_.get(), &guest::RecordSettling::roundEnded);
    settling_->SettleRecords();
    ASSERT_TRUE(ended.count() > 0 || ended.wait(30000));
  }

  const QString Branch = QStringLiteral("DATA/kunde7/data/10002.ini");
  const QString File = DataFolder::file(QStringLiteral("unsettled.ini"));
  platform::ManualClock clock_;
  QObject context_;  // the replies' receiver, as the console is
  std::unique_ptr<guest::RecordSettling> settling_;
  QStringList settledTo;
  std::function<QString(const QString&)> formOf_;  // unset: forms are not compared
  QStringList goneFor_;
};

TEST_F(RecordSettlingModule, NothingGoesOutBeforeTheWindowAndTheLooksAreWrittenDown) {
  const QString wire = wireOf("49-50");
  const QString another = wireOf("51");  // another guest of the branch
  server().writeFile(Branch, (another + "\r\n").toLatin1());
  settling_->add({"10002", "49-50", wire,
                  *guest::ClientRecordRequest(url("DATA/addclientF.cgi?"), "hall7", "10002",
                                              {wire, "49-50", {}}),
                  true});
  EXPECT_EQ(settling_->timer()->interval(), 60000);
  EXPECT_EQ(platform::readTextFile(File), "10002;1;0;" + wire + ";3\r\n");
  clock_.advance(59999);
  EXPECT_TRUE(settling_->settleGuest("49-50") == false);
  EXPECT_TRUE(server().requestPaths().isEmpty());
  // Three looks, each written down, then the record goes in as the only one.
  for (int looks = 2; looks >= 0; --looks) {
    nextWindow();
    EXPECT_EQ(platform::readTextFile(File),
              "10002;1;0;" + wire + ";" + QString::number(looks) + "\r\n");
  }
  EXPECT_FALSE(server().requestPaths().contains("DATA/addclientF.cgi"));
  nextWindow();
  EXPECT_EQ(serverLines(), (QStringList{another, wire}));
  // Stored, it ends at the next look that shows it as the guest's only line.
  EXPECT_EQ(settling_->size(), 1);
  EXPECT_TRUE(settledTo.isEmpty());
  nextWindow();
  EXPECT_EQ(settling_->size(), 0);
  EXPECT_EQ(settledTo, QStringList{wire});
  EXPECT_FALSE(platform::pathExists(File));
}

// Another station's road on the guest deletes him just before this station's look and stores
// its own form just after: the wanted record, put back because nothing of the guest stood, lands
// beside that form. The look after the store sees both, and the other station's form, carried
// out, stays alone.
TEST_F(RecordSettlingModule, AFormStoredJustAfterTheLookThatFoundNothingStaysAlone) {
  const QString before = wireOf("49-50", "52");
  const QString wanted = wireOf("49-50", "53");
  const QString others = wireOf("49-50", "54");  // the other station's form, same identity
  const QString another = wireOf("51");
  formOf_ = [](const QString& wire) { return wire; };
  makeSettling();
  guest::UnsettledRecord owed{"10002", "49-50", wanted,
                              *guest::ClientRecordRequest(url("DATA/addclientF.cgi?"), "hall7",
                                                          "10002", {wanted, "49-50", {}}),
                              true};
  owed.before = before;
  server().writeFile(Branch, (another + "\r\n").toLatin1());  // deleted by the other station
  settling_->add(owed);
  for (int look = 0; look <= guest::SettleLooks && serverLines().size() < 2; ++look) nextWindow();
  ASSERT_EQ(serverLines(), (QStringList{another, wanted}));
  // The other station's store lands right after this station's own.
  server().writeFile(Branch,
                     (QStringList{another, wanted, others}.join("\r\n") + "\r\n").toLatin1());
  EXPECT_TRUE(settledTo.isEmpty());
  for (int look = 0; look < 3 && settling_->size() > 0; ++look) nextWindow();
  EXPECT_EQ(settling_->size(), 0);
  EXPECT_EQ(serverLines(), (QStringList{another, others}));
  EXPECT_EQ(settledTo, QStringList{others});
}

TEST_F(RecordSettlingModule, ARestoredRecordOwesTheLooksItHadAndDoublesAreCleaned) {
  // Another form of the guest stands on the server twice (a store landed late beside
  // one): the settling takes both away and puts the wanted one in, whatever looks it owed.
  const QString wire = wireOf("49-50");
  const QString other = wireOf("49-50", "51");
  server().writeFile(Branch, (other + "\r\n" + other + "\r\n").toLatin1());
  ASSERT_TRUE(platform::writeFileAtomic(File, ("10002;1;0;" + wire + ";2\r\n").toLatin1()));
  const guest::RecordSettling::Loaded loaded = settling_->load();
  ASSERT_EQ(loaded.records.size(), 1);
  EXPECT_EQ(loaded.records[0].looks, 2);
  EXPECT_EQ(loaded.damaged, 0);
  nextWindow();
  EXPECT_EQ(serverLines(), QStringList{wire});
  nextWindow();  // the look that shows it alone
  EXPECT_EQ(settling_->size(), 0);
  // A single other form after the looks is taken as it stands.
  server().writeFile(Branch, other.toLatin1());
  ASSERT_TRUE(platform::writeFileAtomic(File, ("10002;1;0;" + wire + ";1\r\n").toLatin1()));
  settledTo.clear();
  settling_->load();
  nextWindow();
  EXPECT_EQ(settling_->size(), 1);  // one look still owed
  nextWindow();
  EXPECT_EQ(settling_->size(), 0);
  EXPECT_EQ(settledTo, QStringList{other});
  EXPECT_EQ(serverLines(), QStringList{other});
}

// A branch file the server answers with an empty body shows nothing of the guest: the
// settling sends nothing on what one such reply lacks (another station's form may stand
// there) and ends on what the file shows once it answers again. Only a file that stays empty
// at every look is taken as one without guests: the wanted record goes in, with no delete
// before it (another station's store may have landed since the last look), and it ends at a
// look that shows it alone.
TEST_F(RecordSettlingModule, ABranchFileThatStaysEmptyNeverLeavesTheGuestTwice) {
  const QString old = wireOf("51-52");
  const QString wanted = wireOf("49-50", "53");
  const QString request = *guest::ClientRecordRequest(url("DATA/addclientF.cgi?"), "hall7", "10002",
                                                      {wanted, "49-50", {}});
  server().writeFile(Branch, (old + "\r\n").toLatin1());
  // Empty now and then: at the last look, and at a look after it.
  for (int empty : {0, 1, 2}) {
    SCOPED_TRACE(empty);
    settledTo.clear();
    settling_->add({"10002", "51-52", wanted, request, true});
    for (int look = 0; look < 4; ++look) {
      server().failNext(
          Branch, look >= 3 - empty && look < 3 ? sim::Failure::empty() : sim::Failure::none());
      nextWindow();
      if (settling_->size() == 0) break;
    }
    EXPECT_EQ(settling_->size(), 0);
    EXPECT_FALSE(server().requestPaths().contains("DATA/addclientF.cgi"));
    EXPECT_EQ(serverLines(), QStringList{old});  // the delete never took effect
    EXPECT_EQ(settledTo, QStringList{old});
  }
  // Empty at every look and once more: the wanted record goes in beside what the file hid.
  server().setFailure(Branch, sim::Failure::empty());
  settling_->add({"10002", "51-52", wanted, request, true});
  for (int look = 0; look < 6 && !server().requestPaths().contains("DATA/addclientF.cgi"); ++look)
    nextWindow();
  server().setFailure(Branch, sim::Failure::none());
  EXPECT_FALSE(server().requestPaths().contains("DATA/delclientF.cgi"));
  EXPECT_EQ(serverLines(), (QStringList{old, wanted}));
  // The file answered again shows the guest twice: both go, the wanted one alone comes back,
  // and a look that shows it alone ends it.
  for (int look = 0; look < 4 && settling_->size() > 0; ++look) nextWindow();
  EXPECT_EQ(settling_->size(), 0);
  EXPECT_EQ(serverLines(), QStringList{wanted});
}

// The delete of a record owed in another branch's file than the one the guest now stands in:
// refused, it stays owed across a restart; answered, or seen gone, it ends, and the guest's
// record in his own file is never touched.
TEST_F(RecordSettlingModule, ADeleteOwedInAnotherBranchsFileEndsWhenTheRecordIsGone) {
  const QString old = wireOf("51-52");
  const QString wanted = wireOf("49-50", "53");
  const QString otherFile = QStringLiteral("DATA/kunde7/data/77777.ini");
  server().writeFile(otherFile, (old + "\r\n").toLatin1());
  server().writeFile(Branch, (wanted + "\r\n").toLatin1());
  settling_->oweDelete("77777", "51-52", wanted,
                       guest::ClientDeleteRequest(baseUrl(), "hall7", "77777", "51-52"));
  EXPECT_TRUE(settling_->contains("49-50"));  // nothing more goes out for the guest meanwhile
  server().setFailure("DATA/delclientF.cgi", sim::Failure::htmlErrorUpper());
  nextWindow();
  ASSERT_EQ(settling_->size(), 1);
  // The station ends: the owed delete is read back from its file.
  makeSettling();
  ASSERT_EQ(settling_->load().records.size(), 1);
  ASSERT_TRUE(settling_->records().front().deleteOnly);
  server().setFailure("DATA/delclientF.cgi", sim::Failure::none());
  nextWindow();
  EXPECT_EQ(settling_->size(), 0);
  EXPECT_EQ(server().readFile(otherFile).value_or("x").trimmed(), QByteArray());
  EXPECT_EQ(serverLines(), QStringList{wanted});
  EXPECT_TRUE(settledTo.isEmpty());
}

}  // namespace

namespace {

// A road's store refused: the road goes on to put the previous record back. A station ended
// between the two still owes the guest, so the road's entry stays written down until the
// road ends, whatever its store was answered; its end takes it back.
TEST_F(RecordSettlingModule, ARoadsEntryOutlivesItsAnsweredStoreUntilTheRoadEnds) {
  const QString previous = wireOf("49-50");
  const QString wanted = wireOf("49-50", "53");
  auto request = [this](const QString& wire) {
    return *guest::ClientRecordRequest(url("DATA/addclientF.cgi?"), "hall7", "10002",
                                       {wire, "49-50", {}});
  };
  {
    guest::WrittenRoad road(*settling_, {"10002", "49-50", wanted, request(wanted), true});
    settling_->sending({"10002", "49-50", wanted, request(wanted)});
    settling_->answered("10002", "49-50");  // refused
    EXPECT_EQ(platform::readTextFile(File), "10002;1;0;" + wanted + ";3\r\n");
    settling_->sending({"10002", "49-50", previous, request(previous)});  // put back
    EXPECT_EQ(platform::readTextFile(File), "10002;1;0;" + previous + ";3\r\n");
    settling_->answered("10002", "49-50");
    EXPECT_EQ(settling_->size(), 1);
  }
  EXPECT_EQ(settling_->size(), 0);
  EXPECT_FALSE(platform::pathExists(File));
}

}  // namespace

namespace {

// A guest's list line: key, family name, first name, birth date and status among the fields.
QString listLineOf(const QString& family, const QString& first, const QString& birth,
                   const QString& extra = QStringLiteral("x")) {
  QStringList fields{family.left(2) + first.left(2) + birth, family, first, "x", "x", birth};
  for (int i = 6; i < 15; ++i) fields << (i == 10 ? extra : QStringLiteral("x"));
  fields << "15.01.2026 08:04:02;10002;0";
  return fields.join(QStringLiteral("---")) + "---";
}

// This station's change (a new family name) was carried out without reply; another station
// found the guest in that form and gave him a new birth date, so a new key. Neither his
// family name nor his birth date is the one the road was made on: the settling knows him by
// the wanted form and takes him as he stands, storing nothing.
TEST_F(RecordSettlingModule, AGuestChangedAgainFromTheWantedFormIsTakenUnderHisNewKey) {
  const QString old = wireOf("49-50", "50");
  const QString wanted = wireOf("51-52", "51");
  const QString changedAgain = wireOf("53-54", "52");
  const QHash<QString, QString> forms{
      {old, listLineOf("Schulz", "Anna", "12.11.1975")},
      {wanted, listLineOf("Hoffmann", "Anna", "12.11.1975")},
      {changedAgain, listLineOf("Hoffmann", "Anna", "01.02.1980")},
  };
  formOf_ = [&forms](const QString& wire) { return forms.value(wire, wire); };
  makeSettling();
  guest::UnsettledRecord owed{"10002", "49-50", wanted,
                              *guest::ClientRecordRequest(url("DATA/addclientF.cgi?"), "hall7",
                                                          "10002", {wanted, "51-52", {}}),
                              true};
  owed.before = forms.value(old);
  settling_->add(owed);
  server().writeFile(Branch, (changedAgain + "\r\n").toLatin1());
  for (int look = 0; look <= guest::SettleLooks + 1 && settling_->size() > 0; ++look) nextWindow();
  EXPECT_EQ(settling_->size(), 0);
  EXPECT_EQ(serverLines(), QStringList{changedAgain});
  EXPECT_EQ(settledTo, QStringList{changedAgain});
  EXPECT_FALSE(server().requestPaths().contains("DATA/addclientF.cgi"));
}

// Two stations changed the guest's key at once, each on the record before: this one his birth
// date, without reply; the other his family name, with a ban. Both deletes took the old
// record and both stores went in: he stands twice, once without the ban. Whether this
// station's look comes at once or after a restart, he ends once, in the other station's form.
TEST_F(RecordSettlingModule, TwoKeyChangesAtOnceLeaveTheGuestOnceWithTheBan) {
  const QString old = wireOf("49-50", "50");
  const QString wanted = wireOf("51-52", "51");
  const QString others = wireOf("53-54", "52");
  const QString stranger = wireOf("55-56", "54");
  const QHash<QString, QString> forms{
      {old, listLineOf("Becker", "Anna", "23.04.1990")},
      {wanted, listLineOf("Becker", "Anna", "05.09.1988")},
      {others, listLineOf("Meier", "Anna", "23.04.1990", "BANNED")},
      {stranger, listLineOf("Wagner", "Carla", "12.11.1975")},
  };
  formOf_ = [&forms](const QString& wire) { return forms.value(wire, wire); };
  const QString request = *guest::ClientRecordRequest(url("DATA/addclientF.cgi?"), "hall7", "10002",
                                                      {wanted, "51-52", {}});
  for (const guest::FirstLook first : {guest::FirstLook::Store, guest::FirstLook::None}) {
    SCOPED_TRACE(int(first));
    makeSettling();
    settledTo.clear();
    server().writeFile(Branch,
                       (QStringList{stranger, wanted, others}.join("\r\n") + "\r\n").toLatin1());
    guest::UnsettledRecord owed{"10002", "49-50", wanted, request, true};
    owed.before = forms.value(old);
    owed.firstLook = first;
    settling_->add(owed);
    for (int look = 0; look <= guest::SettleLooks + 1 && settling_->size() > 0; ++look)
      nextWindow();
    EXPECT_EQ(settling_->size(), 0);
    EXPECT_EQ(serverLines(), (QStringList{stranger, others}));
    EXPECT_EQ(settledTo, QStringList{others});
  }
  EXPECT_FALSE(server().requestPaths().contains("DATA/addclientF.cgi"));
}

// Another station took up the guest while this station's road on him was unsettled: it
// stored its own form of him (a ban), changed his key, or both. This station's road gives
// way: nothing it still owes is put back over that station's end, across a restart too. Only
// a guest of whom no other station's form was ever seen is put back when he stands nowhere.
TEST_F(RecordSettlingModule, AnotherStationsRoadOnTheGuestEndsWhatThisOneBegan) {
  const QString old = wireOf("49-50", "50");       // the record the road was made on
  const QString wanted = wireOf("49-50", "51");    // what the road stored, without reply
  const QString banned = wireOf("49-50", "52");    // another station's form, same key
  const QString rekeyed = wireOf("53-54", "53");   // another station's form, a new key
  const QString stranger = wireOf("55-56", "54");  // another guest, stored meanwhile
  const QHash<QString, QString> forms{
      {old, listLineOf("Becker", "Anna", "23.04.1990")},
      {wanted, listLineOf("Becker", "Anna", "23.04.1990", "04A1B2C3")},
      {banned, listLineOf("Becker", "Anna", "23.04.1990", "BANNED")},
      {rekeyed, listLineOf("Wagner", "Anna", "23.04.1990", "BANNED")},
      {stranger, listLineOf("Wagner", "Carla", "12.11.1975")},
  };
  formOf_ = [&forms](const QString& wire) { return forms.value(wire, wire); };
  const QString request = *guest::ClientRecordRequest(url("DATA/addclientF.cgi?"), "hall7", "10002",
                                                      {wanted, "49-50", {}});
  const struct {
    const char* road;
    QList<QStringList> looks;  // the branch file at each look, one window apart
    bool restart;              // the station ends after the first look
    QStringList end;           // the file at the end
    QStringList settled;       // what the lists took
    bool gone;                 // the lists let go of the guest
    bool newGuest = false;     // the road registered the guest: no form before it
  } cases[] = {
      {"seen banned, then gone: nothing put back",
       {{banned, stranger}, {stranger}, {stranger}, {stranger}},
       false,
       {stranger},
       {},
       true},
      {"the same across a restart",
       {{banned, stranger}, {stranger}, {stranger}, {stranger}},
       true,
       {stranger},
       {},
       true},
      {"changed to a new key: taken under it",
       {{stranger, rekeyed}, {stranger, rekeyed}, {stranger, rekeyed}, {stranger, rekeyed}},
       false,
       {stranger, rekeyed},
       {rekeyed},
       false},
      {"the wanted record landed beside another's: the other's stays alone",
       {{banned, wanted}, {}},
       false,
       {banned},
       {banned},
       false},
      {"a new guest's store, carried out and given a new key elsewhere: taken under it",
       {{stranger, rekeyed}, {stranger, rekeyed}, {stranger, rekeyed}, {stranger, rekeyed}},
       false,
       {stranger, rekeyed},
       {rekeyed},
       false,
       true},
      {"only the road's own delete went through: put back",
       {{old, stranger}, {stranger}, {stranger}, {stranger}, {}},
       true,
       {stranger, wanted},
       {wanted},
       false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.road);
    makeSettling();
    settledTo.clear();
    goneFor_.clear();
    guest::UnsettledRecord owed{"10002", "49-50", wanted, request, true};
    if (!k.newGuest) owed.before = forms.value(old);
    settling_->add(owed);
    for (qsizetype look = 0; look < k.looks.size() && settling_->size() > 0; ++look) {
      if (!k.looks[look].isEmpty())
        server().writeFile(Branch, (k.looks[look].join("\r\n") + "\r\n").toLatin1());
      nextWindow();
      if (look == 0 && k.restart) {
        makeSettling();
        ASSERT_EQ(settling_->load().records.size(), 1);
        EXPECT_EQ(settling_->records().front().before, k.newGuest ? QString() : forms.value(old));
      }
    }
    EXPECT_EQ(settling_->size(), 0);
    EXPECT_EQ(serverLines(), k.end);
    EXPECT_EQ(settledTo, k.settled);
    EXPECT_EQ(goneFor_, k.gone ? QStringList{"49-50"} : QStringList{});
    EXPECT_FALSE(platform::pathExists(File));
  }
}

}  // namespace
