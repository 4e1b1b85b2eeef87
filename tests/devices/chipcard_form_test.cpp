// The card reader form over a double of the PC/SC layer, for what the virtual reader cannot
// show: the start-up with every kind of reader list and a missing service, failing
// transmissions, the input point of a card search with one and with several readers and a
// gate's card wait, reads held back during a running search, the reader rotation, the
// assignment switch of the status line and the test panel.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextBlock>

#include "admission/oasis_state.h"
#include "chipcard_support.h"
#include "devices/chipgast.h"
#include "devices/qn_chipcard.h"
#include "fake_pcsc.h"
#include "platform/clock.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "support/qt_print.h"

namespace {

using devicestest::FakePcsc;
using devicestest::listCardGuest;
using devicestest::readerLog;
namespace pcsc = platform::pcsc;

// Both names pass the reader filter, which looks for "ACR122" or "HID Global veriCLASS" with exact
// case. A test that lists them therefore finds them in the combo box, in the order given.
const QString Acr = QStringLiteral("ACS ACR122U PICC Interface 00 00");
const QString Hid = QStringLiteral("HID Global veriCLASS Reader 01 00");
// Seven UID bytes and then the status 90 00. CardNumber below is the same UID without the status
// and without blanks, so a guest listed under it is found when this reply is read.
const QByteArray UidReply = QByteArray::fromHex("04A1B2C3D4E5F69000");
const QString CardNumber = QStringLiteral("04A1B2C3D4E5F6");

// Tests call the timer and button handlers directly, so each poll or rotation step happens at a
// known point. The forms are shared instances, and the double and the clock belong to the fixture,
// so both are set up and taken down around each test.
class ChipCardForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The double has to be in place before the reader form opens, because the form's start-up
    // already asks for a context and the reader list.
    pcsc::install(&fake_);
    platform::installClock(&clock_);
  }
  void TearDown() override {
    // The forms are unloaded while the double is still installed, since they may hold a context or
    // a card until then. The two counters must be zero afterwards: whatever was opened in the test
    // has been given back.
    forms::unloadAll();
    EXPECT_EQ(fake_.openCards, 0);
    EXPECT_EQ(fake_.openContexts, 0);
    pcsc::install(nullptr);
    platform::installClock(nullptr);
  }
  // The console opens the reader form. With polledEmpty the test takes over the poll and
  // rotation ticks, and a first poll finds no card, so that the next card is read.
  QN_chipcard& openReader(bool polledEmpty = true) {
    QN_chipcard& reader = QN_chipcard::instance();
    reader.Show();
    // With false the timers stay as the start-up left them, which the start-up test needs to check
    // their intervals and whether they run.
    if (polledEmpty) {
      reader.Timer1->stop();
      reader.Timer2->stop();
      // The cards are set aside for one poll and put back after it, so a card laid on before this
      // call is still there for the test's own first poll.
      const QMap<QString, QByteArray> cards = std::exchange(fake_.cards, {});
      reader.btnConnect_Click();
      fake_.cards = cards;
    }
    return reader;
  }

  FakePcsc fake_;
  // Fixed at five past nine, so entries and labels must read "9:05": no leading zero for the hour,
  // one for the minute.
  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 5, 0))};
};

TEST_F(ChipCardForm, StartUpChoosesAnAcceptedReaderOrReportsNone) {
  struct Case {
    const char* name;
    pcsc::Result establish;
    QStringList readers;
    QString rfid;  // empty: the console's initial text stays
    QColor colour;
    QStringList listed;
    // The expected interval of Timer1 in milliseconds. 0 also means that the timer must not be
    // running.
    int poll;
    bool rotation;
  };
  // Each name is over 130 characters long, 133 and 134, and contains "ACR122". The filter would
  // accept them, so the empty result of that case comes from the length of the list.
  const QString longName = QString(120, 'x') + " ACR122 00 00";
  const Case cases[] = {
      {"service not running", pcsc::NoService, {Acr}, {}, {}, {}, 0, false},
      {"reader list longer than its buffer",
       pcsc::Success,
       {longName, longName + "1"},
       {},
       {},
       {},
       0,
       false},
      {"no accepted reader",
       pcsc::Success,
       {"Virtual PCD 00 00", "ACS acr122u 00 00", "HID Global 00 00"},
       "QUENDAL-RFID Leser nicht gefunden",
       QColor(255, 0, 0),
       {},
       0,
       false},
      {"one accepted among others",
       pcsc::Success,
       {"Virtual PCD 00 00", Acr},
       "QUENDAL-RFID AKTIV",
       QColor(0, 192, 0),
       {Acr},
       500,
       false},
      {"two accepted, in their order",
       pcsc::Success,
       {Hid, "Virtual PCD 00 00", Acr},
       "QUENDAL-RFID AKTIV",
       QColor(0, 192, 0),
       {Hid, Acr},
       500,
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The start-up runs when the form is opened afresh, so the console and reader of the previous
    // case have to go first. Otherwise their label text, list and timers would carry over.
    forms::unloadAll();
    fake_.establishResult = k.establish;
    fake_.setReaders(k.readers);
    cMain& c = cMain::instance();
    QN_chipcard& reader = openReader(false);

    // The console's initial text lacks the "QUENDAL-" prefix. That tells a start-up that broke off
    // early, leaving the label alone, from one that looked through the list and reported no
    // reader.
    EXPECT_EQ(c.RFID->text(), k.rfid.isEmpty() ? "RFID Leser nicht gefunden" : k.rfid);
    if (!k.rfid.isEmpty()) {
      EXPECT_EQ(c.RFID->palette().color(QPalette::WindowText), k.colour);
    }
    QStringList listed;
    for (int i = 0; i < reader.cbReader->count(); ++i) listed << reader.cbReader->itemText(i);
    EXPECT_EQ(listed, k.listed);
    EXPECT_EQ(reader.cbReader->currentIndex(), k.listed.isEmpty() ? -1 : 0);
    // Opened by the console, the form is on screen in every case.
    EXPECT_TRUE(reader.isVisible());
    EXPECT_EQ(reader.Timer1->interval(), k.poll);
    EXPECT_EQ(reader.Timer1->isActive(), k.poll > 0);
    EXPECT_EQ(reader.Timer2->isActive(), k.rotation);
    if (k.rotation) {
      EXPECT_EQ(reader.Timer2->interval(), 1000);
    }
    // A start-up counts as run through once it has written the RFID label, even if no reader was
    // accepted. Then btnConnect is enabled and btnInit disabled; after a missing service or an
    // overlong list it is the other way round.
    const bool ranThrough = !k.rfid.isEmpty();
    EXPECT_EQ(reader.anzReader->text(), QString::number(k.listed.size()));
    EXPECT_EQ(reader.btnConnect->isEnabled(), ranThrough);
    EXPECT_EQ(reader.btnInit->isEnabled(), !ranThrough);
    EXPECT_EQ(reader.Label4->text(), "-");
    EXPECT_EQ(reader.pos(), QPoint(0, 0));
    EXPECT_EQ(reader.size(), QSize(64, 64));
    EXPECT_EQ(reader.windowTitle(), "QUENDAL-Spielerschutz");
  }
}

// A failed transmission must not mark the card as read. Two polls in a row therefore send the UID
// command twice and log the error twice, while the UID label stays empty.
TEST_F(ChipCardForm, FailedTransmissionLogsItsTextAndIsTriedAgain) {
  struct Case {
    pcsc::Result code;
    const char* text;
  };
  const Case cases[] = {
      {0x80100016, "An attempt was made to end a non-existent transaction."},
      {0x80100018, "?"},
      {pcsc::RemovedCard,
       "The smart card has been removed, so that further communication is not possible."},
  };
  fake_.setReaders({Acr});
  cMain& c = cMain::instance();
  QN_chipcard& reader = openReader();
  // The card stays on the reader through all the cases. As no case reads it successfully, each
  // starts with a card that is not yet remembered.
  fake_.layOn(Acr, UidReply);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    reader.btnClear_Click();
    fake_.sent.clear();
    fake_.transmitResult = k.code;
    // A marker text: if it is still there after the polls, the error went to the log box and left
    // the console's status line alone.
    c.Meldung->setText("vorher");
    reader.btnConnect_Click();
    reader.btnConnect_Click();
    EXPECT_EQ(fake_.sent.size(), 2);
    EXPECT_EQ(reader.Label4->text(), "");
    EXPECT_EQ(c.Meldung->text(), "vorher");
    EXPECT_EQ(readerLog(),
              (QStringList{"<< FF CA 00 00 00 ", k.text, "<< FF CA 00 00 00 ", k.text}));
    // Block 0 is the command sent, block 1 the error text of the first poll, which is written in
    // red.
    const QTextBlock error = reader.rbOutput->document()->findBlockByNumber(1);
    EXPECT_EQ(error.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
  }
}

// With one reader the search runs at the counter "I", even if a gate point such as "G2" was set
// before. With two readers the point that was set is kept, and a gate point leads to the
// confirmation form.
TEST_F(ChipCardForm, TheSearchRunsAtTheCounterOrForTheWaitingGate) {
  struct Case {
    const char* name;
    QStringList readers;
    const char* pointBefore;
    const char* pointInCheck;
    bool cardGuest;
  };
  const Case cases[] = {
      {"one reader: the counter", {Acr}, "G2", "I", false},
      {"two readers, no gate waiting", {Acr, Hid}, "I", "I", false},
      {"two readers, gate 2 waiting", {Acr, Hid}, "G2", "G2", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    forms::unloadAll();
    fake_.cards.clear();
    fake_.setReaders(k.readers);
    cMain& c = cMain::instance();
    listCardGuest("Meier", CardNumber);
    for (QCheckBox* automatic : c.Sa) automatic->setChecked(true);
    QString pointInCheck, nocardInCheck;
    // The values are caught on entry to the check, because the search puts both back before the
    // poll returns: the point to "I" and nocard to "nocard".
    c.OperationEntered = [&](const char* operation) {
      if (QLatin1String(operation) != QLatin1String("CheckIt_Click")) return;
      pointInCheck = c.Inputhelper->text();
      nocardInCheck = c.nocard;
    };
    QN_chipcard& reader = openReader();
    // A gate's card wait is imitated by the running timer and a TComm[0] other than "0". Reading a
    // card must end it, so the timer is stopped and TComm[0] is "0" afterwards.
    reader.Timer3->start(5000);
    c.Inputhelper->setText(k.pointBefore);
    start::instance().TComm[0] = "4";
    fake_.layOn(Acr, UidReply);
    reader.btnConnect_Click();

    EXPECT_EQ(pointInCheck, k.pointInCheck);
    EXPECT_EQ(nocardInCheck, "card");
    EXPECT_EQ(c.datarecord[1]->text(), "Meier");
    EXPECT_FALSE(reader.Timer3->isActive());
    EXPECT_EQ(c.Inputhelper->text(), "I");
    EXPECT_EQ(c.nocard, "nocard");
    EXPECT_EQ(start::instance().TComm[0], "0");
    EXPECT_TRUE(reader.isVisible());
    // A card at a gate goes to the confirmation form, with the time of the check.
    ASSERT_EQ(forms::exists<chipgast>(), k.cardGuest);
    if (k.cardGuest) {
      const chipgast& form = chipgast::instance();
      ASSERT_EQ(form.gastlist->count(), 1);
      EXPECT_EQ(form.gastlist->item(0)->text(), "KEYMeier;Anna;Meier;9:05");
      EXPECT_EQ(form.Label2->text(), "Um 9:05 Uhr wurde der Gast");
      EXPECT_TRUE(form.isVisible());
    }
    // The callback holds references to variables of this loop pass, so it is removed before they
    // go out of scope.
    c.OperationEntered = nullptr;
    // This state belongs to no form, so it is put back by hand for the next pass.
    admission::OASISState = -1;
  }
}

// The polls made inside the callback stand for timer ticks that arrive while the first card's
// check is still running. They may notice that the card was lifted, but must not read the next
// one.
TEST_F(ChipCardForm, AReadDuringARunningSearchWaitsUntilItHasEnded) {
  fake_.setReaders({Acr});
  cMain& c = cMain::instance();
  listCardGuest("Meier", CardNumber);
  listCardGuest("Becker", "0B0B0B0B");
  c.Sa[0]->setChecked(true);
  QN_chipcard& reader = openReader();
  QStringList checked;
  c.OperationEntered = [&](const char* operation) {
    if (QLatin1String(operation) != QLatin1String("CheckIt_Click")) return;
    checked << c.datarecord[1]->text();
    // The nested polls belong to the first check. Without this return the second check, Becker's,
    // would lift and lay on the cards again.
    if (checked.size() > 1) return;
    // While the first card's check runs, it is lifted and another card laid on.
    fake_.lift(Acr);
    reader.btnConnect_Click();
    EXPECT_EQ(reader.Label4->text(), "");
    fake_.layOn(Acr, QByteArray::fromHex("0B0B0B0B9000"));
    // The number of commands sent so far; the two polls that follow must not add to it.
    const qsizetype sentBefore = fake_.sent.size();
    reader.btnConnect_Click();
    reader.btnConnect_Click();
    EXPECT_EQ(fake_.sent.size(), sentBefore);  // not read, not remembered
    EXPECT_EQ(reader.Label4->text(), "");
  };
  fake_.layOn(Acr, UidReply);
  reader.btnConnect_Click();
  EXPECT_EQ(checked, QStringList{"Meier"});

  // The search has ended: the waiting card is read once.
  reader.btnConnect_Click();
  // The second poll finds the card already remembered, so Becker appears once in the list of
  // checks.
  reader.btnConnect_Click();
  EXPECT_EQ(checked, (QStringList{"Meier", "Becker"}));
  EXPECT_EQ(reader.Label4->text(), "0B 0B 0B 0B ");
  c.OperationEntered = nullptr;
  admission::OASISState = -1;
}

// The path is Acr, then Hid, where a card is read and holds the selection, then the third reader
// once the card is lifted, and back to Acr.
TEST_F(ChipCardForm, RotationMovesOnOnlyWhileNoCardIsRemembered) {
  const QString third = QStringLiteral("ACR122U 02 00");
  fake_.setReaders({Acr, Hid, third});
  cMain::instance();
  QN_chipcard& reader = openReader();
  fake_.layOn(Hid, UidReply);
  reader.btnConnect_Click();  // nothing on the first reader
  reader.Timer2_Timer();
  EXPECT_EQ(reader.cbReader->currentText(), Hid);
  reader.btnConnect_Click();
  EXPECT_EQ(reader.Label4->text(), "04 A1 B2 C3 D4 E5 F6 ");
  EXPECT_EQ(fake_.connectedReaders.last(), Hid);
  // The card stays remembered: the selection stays with its reader.
  reader.Timer2_Timer();
  reader.Timer2_Timer();
  EXPECT_EQ(reader.cbReader->currentText(), Hid);
  fake_.lift(Hid);
  // Lifting the card is noticed by a poll, not by the rotation. Without this poll the card would
  // still be remembered and the next tick would stay on Hid.
  reader.btnConnect_Click();
  reader.Timer2_Timer();
  EXPECT_EQ(reader.cbReader->currentText(), third);
  reader.Timer2_Timer();
  EXPECT_EQ(reader.cbReader->currentText(), Acr);  // after the last, the first
}

// The handler is called directly instead of waiting five seconds. It must undo the whole wait: the
// input point, the timer, the prompt and TComm[0].
TEST_F(ChipCardForm, GateCardWaitEndsAfterItsTime) {
  fake_.setReaders({Acr, Hid});
  cMain& c = cMain::instance();
  QN_chipcard& reader = openReader();
  reader.Timer3->start(5000);
  c.Inputhelper->setText("G3");
  c.Meldung->setText("Warte auf Chipcard.");
  start::instance().TComm[0] = "7";
  reader.Timer3_Timer();
  EXPECT_EQ(c.Inputhelper->text(), "I");
  EXPECT_EQ(reader.Timer3->interval(), 0);
  EXPECT_FALSE(reader.Timer3->isActive());
  EXPECT_EQ(c.Meldung->text(), "");
  EXPECT_EQ(start::instance().TComm[0], "0");
}

// The prompt is compared as a whole and with its case. One more character at the end or a small
// first letter makes the poll search for the card instead of assigning it.
TEST_F(ChipCardForm, OnlyTheExactPromptArmsTheAssignment) {
  struct Case {
    const char* status;
    bool assigned;
  };
  for (const Case k :
       {Case{"Bitte Chipkarte auflegen.", true}, Case{"Bitte Chipkarte auflegen.x", false},
        Case{"bitte chipkarte auflegen.", false}}) {
    SCOPED_TRACE(k.status);
    forms::unloadAll();
    fake_.cards.clear();
    fake_.setReaders({Acr});
    cMain& c = cMain::instance();
    listCardGuest("Meier", CardNumber);
    QN_chipcard& reader = openReader();
    // Schulz is not in the search list, so this name can stay on screen only if no search has
    // replaced it with Meier, the listed owner.
    c.datarecord[1]->setText("Schulz");
    c.Meldung->setText(k.status);
    fake_.layOn(Acr, UidReply);
    reader.btnConnect_Click();
    // Assigned: the guest on screen gets the card (its store reports on the status line);
    // else the card is searched and its owner shown.
    EXPECT_EQ(c.datarecord[1]->text(), k.assigned ? "Schulz" : "Meier");
    // The same number is expected either way: assigned to Schulz, or loaded with Meier's record,
    // where it is field 13.
    EXPECT_EQ(c.datarecord[13]->text(), CardNumber);
    EXPECT_NE(c.Meldung->text(), k.status);
    EXPECT_EQ(c.nocard, "nocard");
  }
}

// An empty CLA or P2 stops the command and puts "00" into the field. An empty P1 ends the command
// after INS, so 80 CA goes out although P2, Lc and Le are filled.
TEST_F(ChipCardForm, TestPanelSendsTheCommandOfItsFields) {
  struct Case {
    const char* name;
    QStringList fields;  // CLA INS P1 P2 Lc Le
    const char* data;
    QByteArray sent;    // empty: nothing sent
    QStringList after;  // the fields afterwards
  };
  const Case cases[] = {
      {"select with data on two lines",
       {"00", "A4", "04", "00", "02", ""},
       "3F\r\n00",
       QByteArray::fromHex("00A40400023F00"),
       {"00", "A4", "04", "00", "02", ""}},
      {"data with blanks and Le",
       {"00", "A4", "04", "00", "02", "00"},
       " 3F 00 ",
       QByteArray::fromHex("00A40400023F0000"),
       {"00", "A4", "04", "00", "02", "00"}},
      {"data shorter than Lc",
       {"00", "A4", "04", "00", "02", ""},
       "3F0",
       {},
       {"00", "A4", "04", "00", "02", ""}},
      {"P1 empty: CLA and INS",
       {"80", "CA", "", "7F", "01", "00"},
       "",
       QByteArray::fromHex("80CA"),
       {"80", "CA", "", "7F", "01", "00"}},
      {"CLA empty", {"", "CA", "00", "00", "", ""}, "", {}, {"00", "CA", "00", "00", "", ""}},
      {"P2 empty", {"FF", "CA", "00", "", "", "00"}, "", {}, {"FF", "CA", "00", "00", "", "00"}},
      {"no Lc, Le",
       {"FF", "CA", "00", "00", "", "00"},
       "",
       QByteArray::fromHex("FFCA000000"),
       {"FF", "CA", "00", "00", "", "00"}},
  };
  fake_.setReaders({Acr});
  cMain::instance();
  QN_chipcard& reader = openReader();
  // No poll follows the laying on, so what is sent and logged below comes from the panel's button
  // alone. The same reply answers each command.
  fake_.layOn(Acr, QByteArray::fromHex("6F0A9000"));
  // The order must match Case::fields, as both are walked with the same index.
  QLineEdit* const fields[] = {reader.tbCLA, reader.tbINS, reader.tbP1,
                               reader.tbP2,  reader.tbLc,  reader.tbLe};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fake_.sent.clear();
    reader.btnClear_Click();
    for (int i = 0; i < 6; ++i) fields[i]->setText(k.fields[i]);
    reader.tbData->setPlainText(QString::fromLatin1(k.data));
    reader.btnSendCommand_Click();
    QStringList after;
    for (QLineEdit* field : fields) after << field->text();
    EXPECT_EQ(after, k.after);
    if (k.sent.isEmpty()) {
      EXPECT_TRUE(fake_.sent.isEmpty());
      EXPECT_TRUE(readerLog().isEmpty());
      continue;
    }
    EXPECT_EQ(fake_.sent, QList<QByteArray>{k.sent});
    // A log line ends with a blank after the last byte, for example "<< 80 CA ", so one is added
    // here.
    const QString hex = QString::fromLatin1(k.sent.toHex(' ').toUpper()) + ' ';
    EXPECT_EQ(readerLog(), (QStringList{"<< " + hex, ">> 6F 0A 90 00 "}));
  }

  // Typing into a byte field: a to f upper case, other letters dropped, control keys pass.
  reader.Frame2->setEnabled(true);  // as after a poll that reached a card
  // The last case left "CA" in the field, which would otherwise stand before the typed letters.
  reader.tbINS->clear();
  QTest::keyClicks(reader.tbINS, "a4g");
  EXPECT_EQ(reader.tbINS->text(), "A4");
  QTest::keyClick(reader.tbINS, Qt::Key_Backspace);
  EXPECT_EQ(reader.tbINS->text(), "A");
}

}  // namespace
