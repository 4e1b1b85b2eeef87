// The card reader form through pcsc-lite itself: a private pcscd with the virtual reader
// driver of vsmartcard and a virtual card of ours. A card is read once while it stays and
// again after it was laid back, with the UID command's bytes; statuses without a UID hand
// nothing over; the card buttons assign and delete a guest's card on the loopback central
// server, and the card of a stored guest finds that guest; a thousand polls leave no card
// handle open.
#include <gtest/gtest.h>

#include <QTextBlock>

#include "chipcard_support.h"
#include "devices/qn_chipcard.h"
#include "guest/field_scramble.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "private_pcscd.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"
#include "support/qt_print.h"
#include "virtual_card.h"

namespace {

using devicestest::listCardGuest;
using devicestest::PrivatePcscd;
using devicestest::readerLog;
namespace pcsc = platform::pcsc;

const QByteArray Uid = QByteArray::fromHex("04A1B2C3D4E5F6");
const QString UidText = QStringLiteral("04 A1 B2 C3 D4 E5 F6 ");
const QString CardNumber = QStringLiteral("04A1B2C3D4E5F6");
const QString FoundMessage = QStringLiteral(
    "Datensatz gefunden. Bitte vergleichen Sie die Daten mit dem Personalausweis und starten "
    "dann die Prüfung ?");

// Counts the card handles and contexts the form holds open, around pcsc-lite's calls.
class CountingPcsc : public pcsc::Api {
 public:
  explicit CountingPcsc(pcsc::Api& real) : real_(real) {}
  int openContexts = 0;
  int openCards = 0;
  int connects = 0;
  QList<pcsc::Disposition> disconnects;

  pcsc::Result establishContext(pcsc::Scope scope, pcsc::Context& context) override {
    const pcsc::Result r = real_.establishContext(scope, context);
    if (r == pcsc::Success) ++openContexts;
    return r;
  }
  pcsc::Result listReaders(pcsc::Context context, QByteArray& names, int length) override {
    return real_.listReaders(context, names, length);
  }
  pcsc::Result connect(pcsc::Context context, const QString& reader, pcsc::ShareMode mode,
                       std::uint32_t protocols, pcsc::Card& card, std::uint32_t& active) override {
    const pcsc::Result r = real_.connect(context, reader, mode, protocols, card, active);
    if (r == pcsc::Success) ++connects, ++openCards;
    return r;
  }
  pcsc::Result transmit(pcsc::Card card, std::uint32_t protocol, const QByteArray& command,
                        QByteArray& reply, int length) override {
    return real_.transmit(card, protocol, command, reply, length);
  }
  pcsc::Result disconnect(pcsc::Card card, pcsc::Disposition disposition) override {
    const pcsc::Result r = real_.disconnect(card, disposition);
    if (r == pcsc::Success) --openCards, disconnects << disposition;
    return r;
  }
  pcsc::Result releaseContext(pcsc::Context context) override {
    const pcsc::Result r = real_.releaseContext(context);
    if (r == pcsc::Success) --openContexts;
    return r;
  }

 private:
  pcsc::Api& real_;
};

class CardOnDaemon : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    QString why;
    daemon_ = PrivatePcscd::shared(&why);
    if (!daemon_) {
      if (PrivatePcscd::notInstalled(why)) GTEST_SKIP() << why.toStdString();
      FAIL() << why.toStdString();
    }
    platform::installClock(&clock_);
    sim::Customer customer{"hall7", "kunde7", "Halle", "Kunde", {"Mitte---x---10002"}};
    ASSERT_TRUE(sim::addCustomer(serverDir(), customer));
    iniDateien::SaveINISetting(startup::clIni(), "start", "Server",
                               QStringLiteral("127.0.0.1:%1").arg(server().port()));
    iniDateien::SaveINISetting(startup::clIni(), "start", "FL", "10002");
    start& s = start::instance();
    s.quendalID = "hall7";
    s.quendalverz = "kunde7";
    s.flicstoload = QStringList{"Mitte---10002"};
    cMain::instance().flic = "10002";
    card_.setUid(Uid);
  }
  void TearDown() override {
    if (daemon_) {
      card_.lift();
      EXPECT_TRUE(daemon_->waitForCard(PrivatePcscd::acceptedReader(0), false));
    }
    forms::unloadAll();
    platform::installClock(nullptr);
    CentralServerFixture::TearDown();
  }

  // The console opens the reader form, which runs the reader start-up. The tests then call
  // the poll and rotation ticks themselves.
  QN_chipcard& openReader() {
    QN_chipcard& reader = QN_chipcard::instance();
    reader.Show();
    reader.Timer1->stop();
    reader.Timer2->stop();
    return reader;
  }
  void lay() {
    ASSERT_TRUE(card_.layOn(daemon_->acceptedPort(0)));
    ASSERT_TRUE(daemon_->waitForCard(PrivatePcscd::acceptedReader(0), true)) << daemon_->logTail();
  }
  void lift() {
    card_.lift();
    ASSERT_TRUE(daemon_->waitForCard(PrivatePcscd::acceptedReader(0), false));
  }
  // A guest in the search list, with a card number.
  // The server's record of the guest, decoded.
  guest::GuestFields serverGuest() {
    const QByteArray bytes =
        server().readFile("DATA/kunde7/data/10002.ini").value_or(QByteArray()).trimmed();
    return guest::DecodeRecordFields(QString::fromLatin1(bytes), u"hall7").fields;
  }

  PrivatePcscd* daemon_ = nullptr;
  sim::VirtualCard card_;
  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 5, 0))};
};

TEST_F(CardOnDaemon, ReadsACardOnceWhileItStaysAndAgainAfterItWasLaidBack) {
  listCardGuest("Meier", CardNumber);
  lay();  // already on the reader when the form starts
  QN_chipcard& reader = openReader();
  cMain& c = cMain::instance();

  // The start-up: the accepted reader's two slots, the other reader left out.
  ASSERT_EQ(reader.cbReader->count(), 2);
  EXPECT_EQ(reader.cbReader->itemText(0), PrivatePcscd::acceptedReader(0));
  EXPECT_EQ(reader.cbReader->itemText(1), PrivatePcscd::acceptedReader(1));
  EXPECT_EQ(reader.cbReader->currentIndex(), 0);
  EXPECT_EQ(reader.anzReader->text(), "2");
  EXPECT_EQ(c.RFID->text(), "QUENDAL-RFID AKTIV");
  EXPECT_EQ(c.RFID->palette().color(QPalette::WindowText), QColor(0, 192, 0));
  EXPECT_EQ(reader.Timer1->interval(), 500);
  EXPECT_EQ(reader.Timer2->interval(), 1000);
  EXPECT_TRUE(reader.isVisible());

  // The card that lay there at the start is not read, however often the reader is polled.
  for (int i = 0; i < 3; ++i) reader.btnConnect_Click();
  EXPECT_TRUE(card_.commands().isEmpty());
  EXPECT_EQ(reader.Label4->text(), "-");

  lift();
  reader.btnConnect_Click();
  EXPECT_EQ(reader.Label4->text(), "");
  lay();
  reader.btnConnect_Click();
  EXPECT_EQ(card_.commands(), QList<QByteArray>{QByteArray::fromHex("FFCA000000")});
  EXPECT_EQ(reader.Label4->text(), UidText);
  EXPECT_EQ(c.datarecord[1]->text(), "Meier");
  EXPECT_EQ(c.datarecord[13]->text(), CardNumber);
  EXPECT_EQ(c.Meldung->text(), FoundMessage);
  EXPECT_EQ(c.nocard, "nocard");
  EXPECT_EQ(readerLog().mid(0, 2), (QStringList{"<< FF CA 00 00 00 ", ">> 9000"}));

  // Staying on the reader, it is not read again.
  c.clearfields();
  for (int i = 0; i < 5; ++i) reader.btnConnect_Click();
  EXPECT_EQ(card_.commands().size(), 1);
  EXPECT_EQ(c.datarecord[1]->text(), "");

  // Lifted and laid back it is read once more, as an ISO 14443 A card with P1 01.
  reader.check1->setChecked(true);
  lift();
  reader.btnConnect_Click();
  lay();
  reader.btnConnect_Click();
  reader.btnConnect_Click();
  EXPECT_EQ(card_.commands(), (QList<QByteArray>{QByteArray::fromHex("FFCA000000"),
                                                 QByteArray::fromHex("FFCA010000")}));
  EXPECT_EQ(c.datarecord[1]->text(), "Meier");
}

TEST_F(CardOnDaemon, StatusesWithoutAUidHandNothingOver) {
  struct Case {
    const char* name;
    QByteArray uid;
    std::uint16_t status;
    bool handedOver;
    const char* lastLog;
  };
  const Case cases[] = {
      {"function not supported", Uid, 0x6A81, false, "This function is not supported"},
      {"error status 63 00 with bytes before it", Uid, 0x6300, false, ">> 6300"},
      {"the status alone", {}, 0x9000, false, ">> 9000"},
      {"warning 62 82 still carries the UID", Uid, 0x6282, true, ">> 6282"},
  };
  listCardGuest("Meier", CardNumber);
  QN_chipcard& reader = openReader();
  cMain& c = cMain::instance();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    lift();
    reader.btnConnect_Click();
    ASSERT_EQ(reader.Label4->text(), "");
    c.clearfields();
    card_.clearCommands();
    reader.btnClear_Click();
    card_.setUid(k.uid, k.status);
    lay();

    reader.btnConnect_Click();
    reader.btnConnect_Click();
    // Without a UID the read is tried again on the next poll.
    EXPECT_EQ(card_.commands().size(), k.handedOver ? 1 : 2);
    EXPECT_EQ(reader.Label4->text(), k.handedOver ? UidText : QString());
    EXPECT_EQ(c.datarecord[1]->text(), k.handedOver ? "Meier" : "");
    EXPECT_EQ(c.Meldung->text(), k.handedOver ? FoundMessage : QString());
    ASSERT_FALSE(readerLog().isEmpty());
    EXPECT_EQ(readerLog().last(), k.lastLog);
    const QTextBlock last = reader.rbOutput->document()->lastBlock().previous();
    EXPECT_EQ(last.begin().fragment().charFormat().foreground().color() == QColor(255, 0, 0),
              k.status == 0x6A81);
  }
}

TEST_F(CardOnDaemon, CardButtonsAssignAndDeleteAndTheCardFindsItsGuest) {
  cMain& c = cMain::instance();
  // A guest stored on the server and shown on the console.
  c.clearfields();
  c.datarecord[1]->setText("Meier");
  c.datarecord[2]->setText("Anna");
  c.datarecord[5]->setText("01.02.1980");
  c.datarecord[6]->setText("Bonn");
  c.datarecord[11]->setText("5");
  c.SaveDatensatz_Click();
  ASSERT_EQ(c.Meldung->text(), "Datensatz am Server angelegt.");
  c.suchfeld->setText("Meier");
  c.suchfeld2->setText("Anna");
  c.suchen_Click();
  ASSERT_EQ(c.datarecord[1]->text(), "Meier");

  // A card on the reader (or the reader not yet polled without one): nothing is armed.
  lay();
  QN_chipcard& reader = openReader();
  c.chip_save_Click(0);
  EXPECT_EQ(c.Meldung->text(), "Bitte vorhandene Chipkarte entfernen.");
  lift();
  reader.btnConnect_Click();
  c.chip_save_Click(0);
  ASSERT_EQ(c.Meldung->text(), "Bitte Chipkarte auflegen.");

  // The next card becomes the guest's card, stored without blanks.
  lay();
  reader.btnConnect_Click();
  EXPECT_EQ(c.datarecord[13]->text(), CardNumber);
  EXPECT_EQ(c.datarecord[1]->text(), "Meier");  // no search
  EXPECT_EQ(c.nocard, "nocard");
  EXPECT_EQ(serverGuest()[13], CardNumber);
  EXPECT_EQ(serverGuest()[1], "Meier");

  // The card of the stored guest finds that guest.
  c.clearfields();
  lift();
  reader.btnConnect_Click();
  lay();
  reader.btnConnect_Click();
  EXPECT_EQ(c.datarecord[1]->text(), "Meier");
  EXPECT_EQ(c.datarecord[13]->text(), CardNumber);
  EXPECT_EQ(c.Meldung->text(), FoundMessage);

  // Delete: a question first; another status text in between asks again.
  const QString question =
      QStringLiteral("Chipkarte wirklich löschen ? Bitte noch einmal auf löschen klicken.");
  c.chip_save_Click(1);
  EXPECT_EQ(c.Meldung->text(), question);
  c.Meldung->setText("Datensatz gefunden.");
  c.chip_save_Click(1);
  EXPECT_EQ(c.Meldung->text(), question);
  EXPECT_EQ(serverGuest()[13], CardNumber);
  // The second click in a row deletes the card number.
  c.chip_save_Click(1);
  EXPECT_EQ(c.datarecord[13]->text(), "");
  EXPECT_EQ(serverGuest()[13], "xy");
  EXPECT_EQ(serverGuest()[1], "Meier");
  EXPECT_EQ(c.nocard, "nocard");
}

TEST_F(CardOnDaemon, AThousandPollsLeaveNoCardHandleOpen) {
  CountingPcsc counting(pcsc::api());
  pcsc::install(&counting);
  struct Uninstall {
    ~Uninstall() { pcsc::install(nullptr); }
  } uninstall;
  listCardGuest("Meier", CardNumber);
  QN_chipcard& reader = openReader();
  EXPECT_EQ(counting.openContexts, 1);
  reader.btnConnect_Click();  // no card yet
  lay();
  // The daemon may power a new card down once after reading its ATR; the polls never do.
  const int powerOffs = card_.powerOffs();
  for (int i = 0; i < 1000; ++i) {
    reader.btnConnect_Click();
    ASSERT_EQ(counting.openCards, 0) << "after poll " << i;
  }
  // Every poll reached the card, which was read once and never powered down.
  EXPECT_EQ(counting.connects, 1000);
  EXPECT_EQ(counting.disconnects.size(), 1000);
  EXPECT_EQ(counting.disconnects.count(pcsc::Disposition::Leave), 1000);
  EXPECT_EQ(card_.commands().size(), 1);
  EXPECT_EQ(card_.powerOffs(), powerOffs);
  EXPECT_EQ(reader.Label4->text(), UidText);

  // Reset gives the context back; the polls then reach nothing until the start-up runs.
  reader.btnReset_Click();
  EXPECT_EQ(counting.openContexts, 0);
  reader.btnConnect_Click();
  EXPECT_EQ(counting.connects, 1000);
  EXPECT_EQ(reader.Label4->text(), "");
  reader.btnInit_Click();
  EXPECT_EQ(counting.openContexts, 1);
  reader.btnConnect_Click();
  EXPECT_EQ(counting.connects, 1001);
  EXPECT_EQ(card_.commands().size(), 2);
  EXPECT_EQ(counting.openCards, 0);

  // Quit gives it back as well and unloads the form.
  reader.btnQuit_Click();
  EXPECT_EQ(counting.openContexts, 0);
  EXPECT_FALSE(forms::exists<QN_chipcard>());
}

}  // namespace
