// The message centre against the loopback central server: a branch's unread messages are
// listed, shown newest first and marked read; the poll; a branch's own message goes out as
// the exact escaped query and reads back as written; the console's note; the printed page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "messages/message_rules.h"
#include "messages/messcenterf.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "printing/pdf_reader.h"
#include "startup/cmain.h"
#include "startup/layout_checks.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"
#include "support/message_centre.h"
#include "support/qt_print.h"

namespace {

const QString Folder = QStringLiteral("kunde7");
const QString ListPath = QStringLiteral("DATA/readmess.cgi");
const QString MarkPath = QStringLiteral("DATA/delmess.cgi");
const QString PostPath = QStringLiteral("DATA/addmess.cgi");
// The file of the message "Rückruf?" written at the tests' time.
const QString CallBackFile = QStringLiteral("DATA/kunde7/mess/2024_3_7_9:5_MAIN_0_.ini");
const QString Rule = QString(74, u'-') + QStringLiteral("\r\n");
// "Rückruf?" with its sender line, as the server stores it.
const QByteArray CallBackStored = "von%20Filiale:%20Halle%20Mitte_%0ARueckruf%3F";
// What the status line says after a press that followed a send without any reply.
const QString Sent = QStringLiteral("Nachricht wurde versendet.");
const QString Found = QStringLiteral("Nachricht war schon angekommen.");
const QString NotKnown = QStringLiteral("Ankunft unklar - nicht doppelt gesendet !!!");
// The note of a message whose text did not come: in the list, and in the window in the
// text's place.
const QString NotLoaded = QStringLiteral("Text nicht geladen - bleibt ungelesen.");
const QString NotLoadedText = QStringLiteral(
    "Der Text dieser Nachricht konnte nicht geladen werden.\r\n"
    "Sie bleibt ungelesen - bitte erneut abrufen.");

class MessageCentre : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    ASSERT_TRUE(sim::addCustomer(serverDir(), {"hall7", Folder, "Halle Mitte", "Nord GmbH", {}}));
    iniDateien::SaveINISetting(startup::clIni(), "start", "Server",
                               QStringLiteral("127.0.0.1:%1").arg(server().port()));
    start& s = start::instance();
    s.quendalID = QStringLiteral("hall7");
    s.quendalverz = Folder;
    cMain& c = cMain::instance();
    c.flic = QStringLiteral("12");
    c.HalleName->setText(QStringLiteral("Halle Mitte"));
  }
  void TearDown() override {
    startup::OfflineMode = 0;
    forms::unloadAll();
    platform::installClock(nullptr);
    CentralServerFixture::TearDown();
  }

  void putMessage(const QString& name, const QByteArray& text) {
    ASSERT_TRUE(server().writeFile("DATA/" + Folder + "/mess/" + name + ".ini", text));
  }
  // The unread messages on the server.
  QStringList unread() {
    QStringList names = QDir(serverDir() + "/DATA/" + Folder + "/mess")
                            .entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (QString& name : names) name.chop(4);
    return names;
  }
  QStringList listed() {
    QStringList names;
    for (int i = 0; i < centre().List2->count(); ++i) names << centre().List2->item(i)->text();
    return names;
  }
  int requestsTo(const QString& path) { return int(server().requestPaths().count(path)); }
  // The console's showing of the message centre at the end of its load, once its list
  // has come.
  MessCenterF& opened() {
    centre().Show();
    EXPECT_TRUE(testsupport::messagesSettled());
    return centre();
  }
  // The window's requests answered.
  static void settle() { ASSERT_TRUE(testsupport::messagesSettled()); }
  static MessCenterF& centre() { return MessCenterF::instance(); }
  static QString caption() { return cMain::instance().MessCenter->text(); }
  static void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
  // The message centre opened from the console with a new message, as the staff do it.
  MessCenterF& newMessage() {
    MessCenterF& m = opened();
    click(cMain::instance().MessCenter);
    settle();
    click(m.Command2);
    m.Text1->setFocus();
    QTest::keyClick(m.Text1, Qt::Key_A, Qt::ControlModifier);
    return m;
  }
  // Types lines into the message window, a line break between them.
  static void type(MessCenterF& m, const QStringList& lines) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(m.Text1, Qt::Key_Return);
      // Each character as the key that gives it (letters of any keyboard included).
      for (QChar c : lines[i])
        QTest::sendKeyEvent(QTest::Click, m.Text1, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  // "Rückruf?" written as a new message and sent, the post failing so that no reply
  // comes; the message's file on the server removed first.
  MessCenterF& sentWithoutReply(const sim::Failure& failure) {
    QFile::remove(serverDir() + "/" + CallBackFile);
    MessCenterF& m = newMessage();
    type(m, {QStringLiteral("Rückruf?")});
    server().clearRequests();
    server().failNext(PostPath, failure);
    click(m.sendmess);
    settle();
    EXPECT_EQ(m.Licname->text(), QStringLiteral("Fehler beim versenden !!!"));
    return m;
  }
  // Every poll tick until the next list read.
  static void poll(MessCenterF& m) {
    for (int tick = 0; tick <= messages::PollTicks; ++tick) m.Timer1_Timer();
  }

  platform::ManualClock clock_{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 30))};
};

TEST_F(MessageCentre, BranchListsOnlyItsOwnMessagesAndShowsTheNewestFirst) {
  putMessage("2024_9_30_9:5_12_0_", "Bitte%20melden_Danke");
  putMessage("2024_10_1_17:45_12_0_", "Neue%20Sperrliste");
  // Other branches' messages that hold "12" elsewhere, and the branch's own to the head
  // office.
  putMessage("2024_5_17_9:5_120_0_", "x");
  putMessage("2012_1_1_8:0_20_0_", "x");
  putMessage("2024_12_1_8:0_7_0_", "x");
  putMessage("2024_3_12_9:5_MAIN_0_", "x");

  MessCenterF& m = opened();
  EXPECT_EQ(listed(), QStringList({"2024_9_30_9:5_12_0_", "2024_10_1_17:45_12_0_"}));
  EXPECT_EQ(m.Meldung->text(), QStringLiteral("Sie haben 2 ungelesene Nachrichten."));
  EXPECT_EQ(caption(), QStringLiteral("Message Center\r\n2 Nachrichten"));
  EXPECT_TRUE(m.isVisible());
  EXPECT_EQ(m.parentWidget(), &cMain::instance());
  EXPECT_FALSE(m.Timer1->isActive());
  EXPECT_EQ(m.Licname->text(), QStringLiteral("Neueste Nachricht wird angezeigt."));
  // The newest by date, although its name sorts first as text.
  EXPECT_EQ(m.List2->currentRow(), 1);
  EXPECT_EQ(m.Text1Text(),
            Rule + "1.10.2024 - 17:45  an  12\r\n" + Rule + "Neue Sperrliste\r\n" + Rule);
  EXPECT_EQ(m.messnr->text(), QStringLiteral("Nachricht \r\nNr. 2\r\n wird angezeigt."));
  EXPECT_EQ(m.lookfilial->text(), QStringLiteral("Filial Nachricht 1 abrufen"));
  EXPECT_TRUE(m.messread->isVisible());
  EXPECT_TRUE(m.Combo1->isHidden());
  EXPECT_EQ(server().requests().front().rawQuery, "hall7");

  // The fetch button wraps around to the first entry.
  m.lookfilial->click();
  settle();
  EXPECT_EQ(m.List2->currentRow(), 0);
  EXPECT_EQ(m.Text1Text(),
            Rule + "30.9.2024 - 9:5  an  12\r\n" + Rule + "Bitte melden\r\nDanke\r\n" + Rule);
  EXPECT_EQ(m.lookfilial->text(), QStringLiteral("nächste Filial Nachricht abrufen"));
  EXPECT_EQ(m.messnr->text(), QStringLiteral("Nachricht \r\nNr. 1\r\n wird angezeigt."));
}

TEST_F(MessageCentre, MessageIsReadAndMarkedRead) {
  putMessage("2024_9_30_9:5_12_0_", "Erste");
  putMessage("2024_10_1_17:45_12_0_", "Zweite");
  MessCenterF& m = opened();
  ASSERT_EQ(m.List2->currentItem()->text(), QStringLiteral("2024_10_1_17:45_12_0_"));

  server().clearRequests();
  m.messread->click();
  settle();
  const auto requests = server().requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, MarkPath);
  EXPECT_EQ(requests[0].rawQuery, "kunde7;2024_10_1_17:45_12_0_");
  EXPECT_EQ(requests[1].path, ListPath);
  EXPECT_EQ(unread(), QStringList{"2024_9_30_9:5_12_0_"});
  // One left: the count changed, so it is shown.
  EXPECT_EQ(caption(), QStringLiteral("Message Center\r\n1 Nachrichten"));
  EXPECT_TRUE(m.isVisible());
  EXPECT_TRUE(m.Text1Text().contains(QStringLiteral("\r\nErste\r\n")));
  EXPECT_EQ(m.lookfilial->text(), QStringLiteral("nächste Filial Nachricht abrufen"));

  // The last one read: the window closes and polls.
  m.messread->click();
  settle();
  EXPECT_TRUE(unread().isEmpty());
  EXPECT_EQ(caption(), QStringLiteral("Message Center\r\n0 Nachrichten"));
  EXPECT_EQ(m.Meldung->text(), QStringLiteral("Sie haben 0 ungelesene Nachrichten."));
  EXPECT_FALSE(m.isVisible());
  EXPECT_TRUE(m.Timer1->isActive());
  EXPECT_EQ(m.Text1Text(), QStringLiteral("von (Name):"));
  EXPECT_EQ(m.Licname->text(), QStringLiteral("Nachricht an Zentrale senden."));
  EXPECT_TRUE(m.messread->isHidden());
  EXPECT_TRUE(m.messnr->text().isEmpty());
}

TEST_F(MessageCentre, PollEvery121TicksAndNoMarkReadWithoutAMessageShown) {
  // Start-up without a message: closed and polling.
  MessCenterF& m = opened();
  EXPECT_FALSE(m.isVisible());
  EXPECT_TRUE(m.Timer1->isActive());
  EXPECT_EQ(caption(), QStringLiteral("Message Center\r\n0 Nachrichten"));

  putMessage("2024_3_7_9:0_12_0_", "Eins");
  server().clearRequests();
  for (int tick = 0; tick < 120; ++tick) m.Timer1_Timer();
  EXPECT_EQ(requestsTo(ListPath), 0);
  EXPECT_EQ(m.nextlook, 120);
  m.Timer1_Timer();
  settle();
  EXPECT_EQ(requestsTo(ListPath), 1);
  EXPECT_EQ(m.nextlook, 0);
  EXPECT_TRUE(m.isVisible());  // 0 -> 1
  EXPECT_FALSE(m.Timer1->isActive());

  // Closed again; the next poll finds the same number: nothing opens, the list is rebuilt
  // without a selection.
  m.setend_Click();
  // Another message in place of the first: the number is the same.
  putMessage("2024_3_7_9:1_12_0_", "Zwei");
  ASSERT_TRUE(QFile::remove(serverDir() + "/DATA/kunde7/mess/2024_3_7_9:0_12_0_.ini"));
  for (int tick = 0; tick < 121; ++tick) m.Timer1_Timer();
  settle();
  EXPECT_EQ(requestsTo(ListPath), 2);
  EXPECT_FALSE(m.isVisible());
  EXPECT_EQ(m.List2->currentRow(), -1);

  // Opened from the console: the message on screen is gone from the list, so "Nachgricht
  // gelesen" is not offered.
  click(cMain::instance().MessCenter);
  settle();
  EXPECT_TRUE(m.isVisible());
  EXPECT_FALSE(m.Timer1->isActive());
  EXPECT_TRUE(m.messread->isHidden());
  // The fetch button starts again at the first entry.
  click(m.lookfilial);
  settle();
  EXPECT_EQ(m.List2->currentRow(), 0);
  EXPECT_TRUE(m.Text1Text().contains(QStringLiteral("\r\nZwei\r\n")));

  // A change of the number opens the window again with the newest.
  m.setend_Click();
  putMessage("2024_3_7_10:0_12_0_", "Drei");
  for (int tick = 0; tick < 121; ++tick) m.Timer1_Timer();
  settle();
  EXPECT_TRUE(m.isVisible());
  EXPECT_EQ(m.List2->currentItem()->text(), QStringLiteral("2024_3_7_10:0_12_0_"));
}

TEST_F(MessageCentre, SendingBuildsTheEscapedQueryAndReadsBackAsWritten) {
  MessCenterF& m = opened();
  cMain::instance().MessCenter_Click();
  m.Command2_Click();
  m.setText1Text(QStringLiteral("Größe/Maß: 50% & mehr #1\r\nTisch 3; 100%20 sicher"));
  server().clearRequests();
  m.sendmess->click();
  settle();

  const QByteArray text =
      "von%20Filiale:%20Halle%20Mitte_%0AGroesseMass:%2050%25%20%26%20mehr%20%231_%0A"
      "Tisch%203;%20100%2520%20sicher";
  ASSERT_EQ(requestsTo(PostPath), 1);
  EXPECT_EQ(server().requests().back().rawQuery, "hall7;2024_3_7_9:5_MAIN_0_;" + text);
  EXPECT_EQ(m.Licname->text(), QStringLiteral("Nachricht wurde versendet."));
  EXPECT_EQ(m.Text1Text(), QStringLiteral("von Filiale: Halle Mitte\r\nGröße/Maß: 50% & mehr "
                                          "#1\r\nTisch 3; 100%20 sicher"));
  // The server keeps it as it came; read as a message it shows what was written.
  const auto stored = server().readFile("DATA/kunde7/mess/2024_3_7_9:5_MAIN_0_.ini");
  ASSERT_EQ(stored, text);
  EXPECT_EQ(messages::ShownText(QString::fromLatin1(*stored)),
            QStringLiteral("von Filiale: Halle Mitte\r\nGroesseMass: 50% & mehr #1\r\n"
                           "Tisch 3; 100%20 sicher"));

  // Only "OK" is success; a second press puts a second sender line in front.
  struct Reply {
    sim::Failure failure;
    const char* result;
  };
  const Reply replies[] = {
      {sim::Failure::replyWith("OK\r\n"), "Fehler beim versenden !!!"},
      {sim::Failure::replyWith("ok"), "Fehler beim versenden !!!"},
      {sim::Failure::empty(), "Fehler beim versenden !!!"},
      {sim::Failure::none(), "Nachricht wurde versendet."},
  };
  for (const Reply& r : replies) {
    m.setText1Text(QStringLiteral("Hallo"));
    if (r.failure.kind != sim::Failure::Kind::None) server().failNext(PostPath, r.failure);
    m.sendmess_Click();
    settle();
    EXPECT_EQ(m.Licname->text(), QString::fromUtf8(r.result)) << r.failure.reply.constData();
  }
  m.sendmess_Click();
  settle();
  EXPECT_TRUE(m.Text1Text().startsWith(
      QStringLiteral("von Filiale: Halle Mitte\r\nvon Filiale: Halle Mitte\r\nHallo")));

  // Nothing to send, or no recipient: a note, and no request.
  server().clearRequests();
  platform::MsgBoxScript::clear();
  m.setText1Text(QString());
  m.sendmess_Click();
  m.setText1Text(QStringLiteral("x"));
  m.Licname->clear();
  m.sendmess_Click();
  settle();
  EXPECT_EQ(requestsTo(PostPath), 0);
  const auto& boxes = platform::MsgBoxScript::shown();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Bitte schreiben Sie noch eine Nachricht:"));
  EXPECT_EQ(boxes[0].title, QStringLiteral("Hinweis"));
  EXPECT_EQ(boxes[1].text, QStringLiteral("Bitte zuerst Filiale wählen oder  - Alle - "));
  EXPECT_EQ(boxes[1].title, QStringLiteral("Hinweis"));
  EXPECT_EQ(boxes[1].buttons, platform::MsgButtons::OK);

  // The recipient choice.
  m.Combo1->setCurrentIndex(0);
  EXPECT_EQ(m.Licname->text(), QStringLiteral("Message für alle Filialen"));
  m.Combo1->setCurrentIndex(1);
  EXPECT_EQ(m.Licname->text(), QStringLiteral("Nachricht an Zentrale senden."));
}

TEST_F(MessageCentre, OfflineStationAsksTheServerNothing) {
  putMessage("2024_3_7_9:0_12_0_", "Eins");
  startup::OfflineMode = 1;
  MessCenterF& m = opened();
  EXPECT_FALSE(m.isVisible());
  EXPECT_EQ(caption(), QStringLiteral("Message Center\r\n0 Nachrichten"));
  cMain::instance().MessCenter_Click();
  m.setText1Text(QStringLiteral("Hallo"));
  m.sendmess_Click();
  settle();
  EXPECT_EQ(m.Licname->text(), QStringLiteral("Fehler beim versenden !!!"));
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(MessageCentre, ConsoleNoteAboutTheGuestOnScreen) {
  putMessage("2024_3_7_9:0_12_0_", "Eins");
  cMain& c = cMain::instance();
  c.datarecord[0]->setText(QStringLiteral("4711-0815"));
  c.sendmess->click();
  settle();
  MessCenterF& m = centre();
  EXPECT_TRUE(m.isLoadDone());
  EXPECT_TRUE(m.isVisible());
  EXPECT_EQ(m.parentWidget(), &c);
  EXPECT_FALSE(m.Timer1->isActive());
  EXPECT_EQ(m.Text1Text(), QStringLiteral("von (NAME):\r\n\r\nBei dem Gast mit der ID:   4711-0815"
                                          "\r\nist folgendes aufgefallen:\r\n\r\n"));
  EXPECT_EQ(requestsTo(PostPath), 0);
}

TEST_F(MessageCentre, PrintedPageHoldsEveryLine) {
  const QString prints = qEnvironmentVariable("QUENDAL_PRINT_PDF");
  MessCenterF& m = opened();
  // Typed without a final line break; a ";" starts a line of its own.
  m.setText1Text(QStringLiteral("Erste Zeile\r\nZweite; dritte\r\nLetzte Zeile"));
  m.druck_Click();
  // A message as shown ends with a line break.
  putMessage("2024_3_7_9:0_12_0_", "Kasse_pr%FCfen");
  m.Read_Mess();
  settle();
  m.druck_Click();

  const QStringList jobs = pdfreader::jobsIn(prints);
  ASSERT_EQ(jobs.size(), 2);
  const auto texts = [](const QString& file) {
    QStringList lines;
    const QList<pdfreader::Page> pages = pdfreader::readPages(file);
    if (pages.size() == 1)
      for (const pdfreader::Line& line : pages[0].lines) lines << line.text;
    return lines;
  };
  EXPECT_EQ(texts(jobs[0]), QStringList({"Message Center - Nachricht:", "Erste Zeile", "Zweite",
                                         "dritte", "Letzte Zeile", "Ende:"}));
  EXPECT_EQ(texts(jobs[1]),
            QStringList({"Message Center - Nachricht:", QString(74, u'-'), "7.3.2024 - 9:0 an 12",
                         QString(74, u'-'), "Kasse", "prüfen", QString(74, u'-'), "Ende:"}));

  // Lines 100 dots apart, "Ende:" 200 dots below the last line (dots of 600 dpi).
  const QList<pdfreader::Line> lines = pdfreader::readPages(jobs[0]).value(0).lines;
  ASSERT_EQ(lines.size(), 6);
  constexpr double PointsPerDot = 72.0 / 600;
  EXPECT_NEAR(lines[2].top - lines[1].top, 100 * PointsPerDot, 0.5);
  EXPECT_NEAR(lines[1].top - lines[0].top, 150 * PointsPerDot, 0.5);
  EXPECT_NEAR(lines[5].top - lines[4].top, 200 * PointsPerDot, 0.5);
  EXPECT_NEAR(lines[0].left, 5 * 72 / 25.4 + 500 * PointsPerDot, 0.5);
}

TEST_F(MessageCentre, TypedMessageReadsBackAsTyped) {
  // What changes on the way from the keys to the head office and back (docs/messages.md):
  // each piece as typed, and as it reads back.
  struct Piece {
    const char* typed;
    const char* readBack;
  };
  QString printable;
  for (char16_t c = 0x20; c < 0x7F; ++c) printable += QChar(c);
  QString printableBack = printable;
  printableBack.remove(u'/');
  const Piece pieces[] = {
      {"Umlaute: ä ö ü ß Ä Ö Ü", "Umlaute: ae oe ue ss Ae Oe Ue"},
      {" Euro: €, é, Ł ł", " Euro: €, é, L l"},
      {" Zeichen: _ ? %20 %5F ; /", " Zeichen: _ ? %20 %5F ; "},
  };
  QString second, secondBack;
  for (const Piece& p : pieces) {
    second += QString::fromUtf8(p.typed);
    secondBack += QString::fromUtf8(p.readBack);
  }
  // Filled up to 300 typed characters, the line break one of them.
  const QString filler = QString(300 - printable.size() - 1 - second.size(), u'x');
  second += filler;
  secondBack += filler;
  ASSERT_EQ(printable.size() + 1 + second.size(), 300);

  MessCenterF& m = newMessage();
  type(m, {printable, second});
  ASSERT_EQ(m.Text1Text(), printable + "\r\n" + second);
  server().clearRequests();
  click(m.sendmess);
  settle();
  ASSERT_EQ(requestsTo(PostPath), 1);
  EXPECT_EQ(m.Licname->text(), QStringLiteral("Nachricht wurde versendet."));
  // Nothing in the query a server could take for the end of a value or of the query.
  const QByteArray query = server().requests().back().rawQuery;
  for (char sign : QByteArray("?#&+ \"<>[]{}|\\^`"))
    if (sign) EXPECT_FALSE(query.contains(sign)) << sign << " in " << query.constData();

  // The head office passes it on to the branch, which reads it with the fetch button.
  const auto stored = server().readFile("DATA/kunde7/mess/2024_3_7_9:5_MAIN_0_.ini");
  ASSERT_TRUE(stored.has_value());
  putMessage("2024_3_7_9:6_12_0_", *stored);
  poll(m);
  settle();
  ASSERT_EQ(listed(), QStringList{"2024_3_7_9:6_12_0_"});
  EXPECT_EQ(m.Text1Text(), Rule + "7.3.2024 - 9:6  an  12\r\n" + Rule +
                               "von Filiale: Halle Mitte\r\n" + printableBack + "\r\n" +
                               secondBack + "\r\n" + Rule);
}

TEST_F(MessageCentre, ALetterThatCannotBeSentIsNotSent) {
  MessCenterF& m = newMessage();
  type(m, {QStringLiteral("Gast sagt: Привет")});
  server().clearRequests();
  platform::MsgBoxScript::clear();
  click(m.sendmess);
  settle();
  EXPECT_EQ(requestsTo(PostPath), 0);
  ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
  EXPECT_EQ(
      platform::MsgBoxScript::shown()[0].text,
      QStringLiteral("Das Zeichen \"П\" kann nicht versendet werden. Bitte ersetzen Sie es."));
  EXPECT_EQ(platform::MsgBoxScript::shown()[0].title, QStringLiteral("Hinweis"));
  // The text stays as typed, without a sender line, for the staff to mend.
  EXPECT_EQ(m.Text1Text(), QStringLiteral("Gast sagt: Привет"));
}

TEST_F(MessageCentre, ASlowServerStoresTheMessageOnceAndTheConsoleRunsMeanwhile) {
  MessCenterF& m = newMessage();
  type(m, {QStringLiteral("Bitte zurückrufen")});
  server().clearRequests();
  // The server answers after 7 seconds; meanwhile the console's timers run, and the staff
  // press "abschicken" again while the server holds the message.
  server().failNext(PostPath, sim::Failure::delay(7000));
  // Ticks while the server holds the message: the first presses again.
  int ticksAfterPressedAgain = 0;
  bool pressedAgain = false;
  QTimer console;
  QObject::connect(&console, &QTimer::timeout, [&] {
    if (server().inHand() == 0) return;
    if (pressedAgain) {
      ++ticksAfterPressedAgain;
      return;
    }
    click(m.sendmess);
    pressedAgain = true;
  });
  console.start(100);
  click(m.sendmess);
  settle();
  console.stop();
  EXPECT_TRUE(pressedAgain);
  EXPECT_GT(ticksAfterPressedAgain, 0);
  EXPECT_EQ(m.Licname->text(), QStringLiteral("Nachricht wurde versendet."));
  EXPECT_EQ(requestsTo(PostPath), 1);
  EXPECT_EQ(m.Text1Text(), QStringLiteral("von Filiale: Halle Mitte\r\nBitte zurückrufen"));
  EXPECT_EQ(server().readFile("DATA/kunde7/mess/2024_3_7_9:5_MAIN_0_.ini"),
            QByteArray("von%20Filiale:%20Halle%20Mitte_%0ABitte%20zurueckrufen"));
  // Once the reply is there, the button sends again.
  EXPECT_TRUE(m.sendmess->isEnabled());
}

TEST_F(MessageCentre, PressedAgainAfterNoReplyTheMessageIsStoredOnce) {
  // No reply at all: the server may have stored the message or not, and may store it only
  // after the station's next requests. Pressed again, the station looks first, more than
  // once, and sends only what the server does not hold; the window says which it was.
  struct Case {
    const char* name;
    sim::Failure failure;  // of the post
    QString path;          // a look-up whose reply is lost on the way (empty: none)
    sim::Failure lost;
    int posts;  // post requests in all
    const QString& result;
  };
  const QString none;
  const Case cases[] = {
      {"carried out late", sim::Failure::timeoutLate(), none, {}, 1, Found},
      {"carried out one request later", sim::Failure::timeoutLate(1), none, {}, 1, Found},
      {"carried out two requests later", sim::Failure::timeoutLate(2), none, {}, 1, Found},
      {"carried out late, list empty", sim::Failure::timeoutLate(), ListPath, sim::Failure::empty(),
       1, Found},
      // Sent again as it was: its sender line once.
      {"refused", sim::Failure::refuse(), none, {}, 2, Sent},
      {"refused, list empty", sim::Failure::refuse(), ListPath, sim::Failure::empty(), 2, Sent},
  };
  for (const Case& c : cases) {
    MessCenterF& m = sentWithoutReply(c.failure);
    if (!c.path.isEmpty()) server().failNext(c.path, c.lost);
    click(m.sendmess);
    settle();
    EXPECT_EQ(m.Licname->text(), c.result) << c.name;
    EXPECT_EQ(layoutcheck::labelShortfall(m.Licname), "") << c.name;
    EXPECT_EQ(requestsTo(PostPath), c.posts) << c.name;
    EXPECT_EQ(server().readFile(CallBackFile), CallBackStored) << c.name;
    // A third press is a new send of its own, as always after a reply.
    forms::Unload<MessCenterF>();
  }
}

TEST_F(MessageCentre, AMessageWhoseArrivalCannotBeCheckedIsNotSentTwice) {
  // The message is stored but its reply is lost; the second press cannot find out whether
  // the server holds it (the look-up fails, or brings what is no list or no message):
  // nothing is sent, the window says so, and a later press that can look finds it stored
  // once.
  struct Case {
    const char* name;
    QString path;  // the look-up request that fails
    sim::Failure failure;
  };
  const QByteArray garbled("\x8f\x00\x1b\xff\x02ZQ\x7f", 8);
  const Case cases[] = {
      {"list refused", ListPath, sim::Failure::refuse()},
      {"list error page", ListPath, sim::Failure::htmlErrorLower()},
      {"list garbled", ListPath, sim::Failure::replyWith(garbled)},
      {"message file refused", CallBackFile, sim::Failure::refuse()},
      {"message file error page", CallBackFile, sim::Failure::htmlErrorUpper()},
      {"message file empty", CallBackFile, sim::Failure::empty()},
      {"message file garbled", CallBackFile, sim::Failure::replyWith(garbled)},
  };
  for (const Case& c : cases) {
    MessCenterF& m = sentWithoutReply(sim::Failure::timeoutLate());
    server().failNext(c.path, c.failure);
    click(m.sendmess);
    settle();
    EXPECT_EQ(m.Licname->text(), NotKnown) << c.name;
    EXPECT_EQ(layoutcheck::labelShortfall(m.Licname), "") << c.name;
    EXPECT_TRUE(server().requestPaths().contains(c.path)) << c.name;
    EXPECT_EQ(requestsTo(PostPath), 1) << c.name;
    EXPECT_TRUE(m.sendmess->isEnabled()) << c.name;
    click(m.sendmess);
    settle();
    EXPECT_EQ(m.Licname->text(), Found) << c.name;
    EXPECT_EQ(requestsTo(PostPath), 1) << c.name;
    EXPECT_EQ(server().readFile(CallBackFile), CallBackStored) << c.name;
    forms::Unload<MessCenterF>();
  }
}

TEST_F(MessageCentre, AMessageWhoseTextDidNotComeStaysUnread) {
  // The newest message's text comes back as an error page, as nothing, or as what is no
  // message text: it is not offered for reading, stays unread on the server, and the list
  // notes it; fetched again with its text, it is read as any other.
  const QString first = QStringLiteral("2024_3_7_9:0_12_0_");
  const QString newest = QStringLiteral("2024_3_7_9:1_12_0_");
  const QString newestFile = "DATA/kunde7/mess/" + newest + ".ini";
  struct Case {
    const char* name;
    sim::Failure failure;
  };
  const Case cases[] = {
      {"error page", sim::Failure::htmlErrorUpper()},
      {"empty", sim::Failure::empty()},
      {"garbled", sim::Failure::replyWith(QByteArray("\x8f\x00\x1b\xff\x02ZQ\x7f", 8))},
      {"control characters escaped", sim::Failure::replyWith("%01%02%1B%00")},
      {"blanks only", sim::Failure::replyWith("%20%20 ")},
  };
  for (const Case& c : cases) {
    putMessage(first, "Eins");
    putMessage(newest, "Zwei");
    server().clearRequests();
    server().failNext(newestFile, c.failure);
    MessCenterF& m = opened();
    ASSERT_EQ(m.List2->currentItem()->text(), newest) << c.name;
    EXPECT_TRUE(m.messread->isHidden()) << c.name;
    // Were it offered, the staff would click it.
    if (m.messread->isVisible()) click(m.messread);
    settle();
    EXPECT_TRUE(unread().contains(newest)) << c.name;
    EXPECT_EQ(requestsTo(MarkPath), 0) << c.name;
    EXPECT_EQ(m.Text1Text(),
              Rule + "7.3.2024 - 9:1  an  12\r\n" + Rule + NotLoadedText + "\r\n" + Rule)
        << c.name;
    // The list keeps it unread and says that its text did not come, also when read again.
    poll(m);
    settle();
    EXPECT_EQ(listed(), QStringList({first, newest})) << c.name;
    EXPECT_EQ(m.Meldung->text(), QStringLiteral("Sie haben 2 ungelesene Nachrichten.")) << c.name;
    EXPECT_EQ(m.List2->item(1)->toolTip(), NotLoaded) << c.name;
    EXPECT_EQ(m.List2->item(0)->toolTip(), QString()) << c.name;

    // Fetched again (the first, then the newest once more): now its text comes.
    click(m.lookfilial);
    settle();
    click(m.lookfilial);
    settle();
    ASSERT_EQ(m.List2->currentItem()->text(), newest) << c.name;
    EXPECT_EQ(m.Text1Text(), Rule + "7.3.2024 - 9:1  an  12\r\n" + Rule + "Zwei\r\n" + Rule)
        << c.name;
    EXPECT_EQ(m.List2->currentItem()->toolTip(), QString()) << c.name;
    ASSERT_TRUE(m.messread->isVisible()) << c.name;
    click(m.messread);
    settle();
    EXPECT_EQ(unread(), QStringList{first}) << c.name;
    forms::Unload<MessCenterF>();
    QFile::remove(serverDir() + "/DATA/kunde7/mess/" + first + ".ini");
    cMain::instance().MessCenter->setText(QStringLiteral("Message Center"));
  }
}

TEST_F(MessageCentre, APollOfASilentServerDoesNotHoldTheConsole) {
  MessCenterF& m = opened();
  ASSERT_TRUE(m.Timer1->isActive());
  putMessage("2024_3_7_9:0_12_0_", "Eins");
  server().failNext(ListPath, sim::Failure::delay(3000));
  m.nextlook = messages::PollTicks;
  m.Timer1_Timer();
  // Back from the tick while the list is still on its way.
  EXPECT_TRUE(m.busy());
  EXPECT_TRUE(listed().isEmpty());
  // Opened from the console while the list is on its way: it opens after the list's
  // effects, so the list read does not close it again.
  click(cMain::instance().MessCenter);
  EXPECT_FALSE(m.isVisible());
  settle();
  EXPECT_TRUE(m.isVisible());
  EXPECT_FALSE(m.Timer1->isActive());
  EXPECT_EQ(listed(), QStringList{"2024_3_7_9:0_12_0_"});
  EXPECT_TRUE(m.Text1Text().contains(QStringLiteral("\r\nEins\r\n")));
}

TEST_F(MessageCentre, NamesFromTheServerNeverPointElsewhere) {
  ASSERT_TRUE(server().writeFile("update/filial400.ini", "V 4.1.1"));
  const QString odd = QStringLiteral("2024_3_7_9:0_12_a;b?c#d");
  putMessage(odd, "Seltsamer%20Name");
  QByteArray reply =
      "2024_3_7_9:1_12_x/../../../../update/filial400.ini?a=.ini<br>"
      "2024_3_7_9:2_12_x\\..\\..\\cl.ini<br>";
  reply += QByteArray("2024_3_7_9:3_12_x", 17) + '\0' + QByteArray("y.ini<br>");
  reply += "..2024_3_7_9:4_12_.ini<br>" + platform::toAnsi(odd) + ".ini<br>";
  server().failNext(ListPath, sim::Failure::replyWith(reply));
  MessCenterF& m = opened();
  EXPECT_EQ(listed(), QStringList{odd});
  EXPECT_TRUE(m.Text1Text().contains(QStringLiteral("\r\nSeltsamer Name\r\n")));
  click(m.messread);
  settle();
  const QStringList allowed = {ListPath, MarkPath, "DATA/kunde7/mess/" + odd + ".ini"};
  for (const sim::RecordedRequest& r : server().requests())
    EXPECT_TRUE(allowed.contains(r.path)) << r.path.toStdString() << "?" << r.rawQuery.constData();
  const auto marks = server().requests();
  const auto mark = std::find_if(marks.begin(), marks.end(),
                                 [](const sim::RecordedRequest& r) { return r.path == MarkPath; });
  ASSERT_NE(mark, marks.end());
  EXPECT_EQ(mark->rawQuery, "kunde7;2024_3_7_9:0_12_a%3Bb%3Fc%23d");
  EXPECT_TRUE(unread().isEmpty());
  EXPECT_EQ(server().readFile("update/filial400.ini"), QByteArray("V 4.1.1"));
}

TEST_F(MessageCentre, APollWithTheSameCountKeepsTheShownMessageMarkable) {
  putMessage("2024_3_7_9:0_12_0_", "Eins");
  putMessage("2024_3_7_9:1_12_0_", "Zwei");
  MessCenterF& m = opened();
  ASSERT_TRUE(m.Text1Text().contains(QStringLiteral("\r\nZwei\r\n")));
  click(m.setend);
  // Another station read the first; a new one came: the number stays 2.
  ASSERT_TRUE(QFile::remove(serverDir() + "/DATA/kunde7/mess/2024_3_7_9:0_12_0_.ini"));
  putMessage("2024_3_7_8:0_12_0_", "Null");
  poll(m);
  settle();
  EXPECT_FALSE(m.isVisible());
  click(cMain::instance().MessCenter);
  settle();
  // The message on screen is still "Zwei": "Nachgricht gelesen" marks it.
  ASSERT_TRUE(m.Text1Text().contains(QStringLiteral("\r\nZwei\r\n")));
  ASSERT_TRUE(m.messread->isVisible());
  server().clearRequests();
  click(m.messread);
  settle();
  ASSERT_GE(requestsTo(MarkPath), 1);
  EXPECT_EQ(server().requests().front().rawQuery, "kunde7;2024_3_7_9:1_12_0_");
  EXPECT_EQ(unread(), QStringList{"2024_3_7_8:0_12_0_"});
}

TEST_F(MessageCentre, AClickThatWaitedForAFailedFetchMarksNothing) {
  putMessage("2024_3_7_9:0_12_0_", "Eins");
  putMessage("2024_3_7_9:1_12_0_", "Zwei");
  MessCenterF& m = opened();
  ASSERT_TRUE(m.messread->isVisible());
  server().clearRequests();
  // "abrufen", and "Nachgricht gelesen" at once after it, before the first message's text
  // has come; it does not come.
  server().failNext("DATA/kunde7/mess/2024_3_7_9:0_12_0_.ini", sim::Failure::htmlErrorUpper());
  click(m.lookfilial);
  click(m.messread);
  settle();
  EXPECT_EQ(requestsTo(MarkPath), 0);
  EXPECT_EQ(unread().size(), 2);
  EXPECT_TRUE(m.messread->isHidden());
}

TEST_F(MessageCentre, TheConsolesDraftIsANewMessage) {
  putMessage("2024_3_7_9:0_12_0_", "Eins");
  putMessage("2024_3_7_9:1_12_0_", "Zwei");
  MessCenterF& m = opened();
  ASSERT_EQ(m.Licname->text(), QStringLiteral("Neueste Nachricht wird angezeigt."));
  ASSERT_FALSE(m.messnr->text().isEmpty());
  cMain& c = cMain::instance();
  c.datarecord[0]->setText(QStringLiteral("4711"));
  click(c.sendmess);
  settle();
  EXPECT_TRUE(m.isVisible());
  EXPECT_EQ(m.Licname->text(), QStringLiteral("Nachricht an Zentrale senden."));
  EXPECT_TRUE(m.messnr->text().isEmpty());
  EXPECT_TRUE(m.messread->isHidden());
  EXPECT_TRUE(m.Text1Text().contains(QStringLiteral("Bei dem Gast mit der ID:   4711")));
}

}  // namespace

TEST_F(MessageCentre, TextTypedWhileARequestIsOnItsWayStays) {
  // On a slow server the staff press a button, and while its request is on its way they
  // start a new message (and send it): the reply that comes later does not write over what
  // they typed, nor close the window under their hands.
  const QString first = QStringLiteral("2024_3_7_9:0_12_0_");
  const QString second = QStringLiteral("2024_3_7_9:1_12_0_");
  struct Case {
    const char* name;
    bool two;                           // two unread messages, else only the first
    QPushButton* MessCenterF::*button;  // pressed on the shown newest message
    QString slowPath;                   // the request that is slow
    bool send;                          // the staff also press "abschicken" before the reply came
    const char* statusLine;             // Licname afterwards
  };
  const QString typed = QStringLiteral("Bitte zurueckrufen");
  const QString sent = QStringLiteral("von Filiale: Halle Mitte\r\n") + typed;
  const Case cases[] = {
      {"the next message", true, &MessCenterF::lookfilial, "DATA/kunde7/mess/" + first + ".ini",
       false, "Nachricht an Zentrale senden."},
      {"the next message, sent", true, &MessCenterF::lookfilial,
       "DATA/kunde7/mess/" + first + ".ini", true, "Nachricht wurde versendet."},
      {"the list after one of two read", true, &MessCenterF::messread, ListPath, true,
       "Nachricht wurde versendet."},
      {"the list after the last one read", false, &MessCenterF::messread, ListPath, false,
       "Nachricht an Zentrale senden."},
  };
  for (const Case& c : cases) {
    putMessage(first, "Eins");
    if (c.two) putMessage(second, "Zwei");
    // A console that has not yet seen these: the window opens with the newest.
    cMain::instance().MessCenter->setText(QStringLiteral("Message Center"));
    MessCenterF& m = opened();
    ASSERT_TRUE(m.Text1Text().contains(c.two ? "\r\nZwei\r\n" : "\r\nEins\r\n")) << c.name;
    server().failNext(c.slowPath, sim::Failure::delay(1500));
    click(m.*c.button);
    ASSERT_TRUE(m.busy()) << c.name;
    click(m.Command2);
    m.Text1->setFocus();
    QTest::keyClick(m.Text1, Qt::Key_A, Qt::ControlModifier);
    type(m, {typed});
    if (c.send) click(m.sendmess);
    settle();
    EXPECT_EQ(m.Text1Text(), c.send ? sent : typed) << c.name;
    EXPECT_EQ(m.Licname->text(), QString::fromUtf8(c.statusLine)) << c.name;
    EXPECT_TRUE(m.isVisible()) << c.name;
    // What came is not on screen: it cannot be marked read from here.
    EXPECT_TRUE(m.messread->isHidden()) << c.name;
    forms::Unload<MessCenterF>();
    for (const QString& name : {first, second})
      QFile::remove(serverDir() + "/DATA/kunde7/mess/" + name + ".ini");
  }
}
