// The message rules without a window: which names of a list reply are the branch's and in
// which order they come, how a stored text is shown, the query of a branch's own message and
// the lines of a printed message.
#include <gtest/gtest.h>

#include "messages/message_rules.h"
#include "support/qt_print.h"

namespace {

using messages::BranchMessages;

TEST(MessageList, EntriesAreTheNamesBeforeEachBreakWithoutTheirExtension) {
  EXPECT_EQ(messages::ListEntries("a_12_x.ini<br>2024_1_2_3:4_12_0_.ini<br>rest without break"),
            QStringList({"a_12_x", "2024_1_2_3:4_12_0_"}));
  // An entry too short to carry ".ini" gives no name; the entries after it still count.
  EXPECT_EQ(messages::ListEntries("<br>ab<br>abcd<br>x.ini<br>"), QStringList({"", "x"}));
  EXPECT_TRUE(messages::ListEntries("no break at all").isEmpty());

  // Only the first 15000 entries are looked at, listed or not.
  QString reply;
  for (int i = 0; i < 15000; ++i) reply += QStringLiteral("skip.ini<br>");
  reply += QStringLiteral("2024_1_1_1:1_12_0_.ini<br>");
  EXPECT_EQ(messages::ListEntries(reply).size(), 15000);
  EXPECT_TRUE(BranchMessages(reply, "12").isEmpty());
}

TEST(MessageList, OnlyNamesWhoseRecipientIsTheBranchItself) {
  struct Case {
    const char* name;
    const char* branch;
    bool listed;
  };
  const Case cases[] = {
      {"2024_5_17_9:5_12_0_", "12", true},
      {"2024_5_17_9:5_12", "12", true},
      // Branch 20: the year 2024 holds "20", but the recipient is another branch.
      {"2024_5_17_9:5_12_0_", "20", false},
      {"2021_2_3_4:5_7_0_", "20", false},
      {"2024_5_17_9:5_20_0_", "20", true},
      // The branch id elsewhere in the name: month, day, time, a longer branch id.
      {"2024_12_1_8:0_7_0_", "12", false},
      {"2024_1_12_8:0_7_0_", "12", false},
      {"2024_1_1_12:12_7_0_", "12", false},
      {"2024_1_1_8:0_120_0_", "12", false},
      {"2012_1_1_8:0_1_0_12", "12", false},
      // To the head office, or "MAIN" anywhere.
      {"2024_3_12_9:5_MAIN_0_", "12", false},
      {"2024_3_1_9:5_12_MAIN", "12", false},
      // Eight characters or fewer, or fewer than five fields.
      {"1_1_1_12", "12", false},
      {"1_1_1_1_", "", false},
      {"2024_1_1_1:1", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(messages::IsForBranch(c.name, c.branch), c.listed) << c.name << " / " << c.branch;
}

TEST(MessageList, NewestByDateComesLastWhateverTheTextOrder) {
  // As text "2024_10_1" sorts before "2024_9_30" and "2024_1_1_10:0" before "2024_1_1_9:59".
  const QString reply = QStringLiteral(
      "2024_10_1_8:0_12_0_.ini<br>2024_9_30_23:59_12_0_.ini<br>2023_12_31_9:0_12_0_.ini<br>"
      "2024_1_1_10:0_12_0_.ini<br>2024_1_1_9:59_12_0_.ini<br>2024_1_1_9:59_12_1_.ini<br>"
      "x_y_z_w_12_0.ini<br>");
  EXPECT_EQ(BranchMessages(reply, "12"),
            QStringList({"x_y_z_w_12_0", "2023_12_31_9:0_12_0_", "2024_1_1_9:59_12_0_",
                         "2024_1_1_9:59_12_1_", "2024_1_1_10:0_12_0_", "2024_9_30_23:59_12_0_",
                         "2024_10_1_8:0_12_0_"}));
}

TEST(MessageShown, HeaderLineAndCounts) {
  EXPECT_EQ(messages::HeaderLine("2024_5_17_9:5_12"), QStringLiteral("17.5.2024 - 9:5  an  12"));
  EXPECT_EQ(messages::HeaderLine("2024_5_17_9:5_12_0_"), QStringLiteral("17.5.2024 - 9:5  an  12"));
  EXPECT_FALSE(messages::HeaderLine("2024_5_17_9:5").has_value());
  EXPECT_EQ(messages::SeparatorLine(), QString(74, u'-'));
  EXPECT_EQ(messages::UnreadText(1), QStringLiteral("Sie haben 1 ungelesene Nachrichten."));
  EXPECT_EQ(messages::ButtonCaption(0), QStringLiteral("Message Center\r\n0 Nachrichten"));
}

TEST(MessageShown, StoredTextIsDecoded) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      // The head office's form: "_" a line break, "%20" a blank.
      {"Bitte_melden%20.", "Bitte\r\nmelden ."},
      {"__", "\r\n\r\n"},
      // A branch's message: every escape decoded, the line feed after "_" part of the break.
      {"von%20Filiale:%20Nord_%0A50%25%20%26%20mehr%20%231", "von Filiale: Nord\r\n50% & mehr #1"},
      {"a_\nb", "a\r\nb"},
      {"a_%0A%0Ab", "a\r\n\nb"},
      // An escaped "_" is a character; "%2520" the text "%20"; a "%" without two hex digits
      // stays.
      {"a%5Fb%2520", "a_b%20"},
      {"100%_%4", "100%\r\n%4"},
      // Bytes from 0x80 are ANSI.
      {"Gr%FC%DFe%80", "Grüße€"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(messages::ShownText(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown))
        << c.stored;
}

TEST(MessageShown, OnlyAMessageTextIsTakenAsOne) {
  struct Case {
    QString body;
    bool message;
  };
  const Case cases[] = {
      {QStringLiteral("Bitte_melden%20."), true},
      {QStringLiteral("OK\r\n"), true},
      {QStringLiteral("a_\nb\tc"), true},
      {QStringLiteral("Gr%FC%DFe%80"), true},
      {QStringLiteral("_%20x"), true},
      // Nothing, or nothing but blanks and line breaks.
      {QString(), false},
      {QStringLiteral(" \r\n"), false},
      {QStringLiteral("%20%20_%0A"), false},
      // An error page, in either case.
      {QStringLiteral("<HTML><HEAD><TITLE>404 File Not Found"), false},
      {QStringLiteral("x<html>"), false},
      // Control characters, as they stand or escaped: no text of a message.
      {QStringLiteral("Text") + QChar(0) + QStringLiteral("mehr"), false},
      {QStringLiteral("Text\x1b"), false},
      {QStringLiteral("Text%00"), false},
      {QStringLiteral("Text%7F"), false},
      {QStringLiteral("Text") + QChar(0x8F), false},
      {QStringLiteral("Text%8F"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messages::IsMessageText(c.body), c.message) << c.body.toStdString();
    EXPECT_EQ(messages::FetchFailed(c.body), !c.message) << c.body.toStdString();
  }
  EXPECT_TRUE(messages::FetchFailed(std::nullopt));
}

TEST(MessageSent, QueryOfTheBranchsOwnMessage) {
  const QDateTime at(QDate(2024, 3, 7), QTime(9, 5, 59));
  EXPECT_EQ(messages::OwnMessageName(at), QStringLiteral("2024_3_7_9:5_MAIN_0_"));
  EXPECT_EQ(messages::OwnMessageName(QDateTime(QDate(2024, 12, 31), QTime(23, 59))),
            QStringLiteral("2024_12_31_23:59_MAIN_0_"));

  struct Case {
    const char* id;
    const char* text;
    const char* query;
  };
  const Case cases[] = {
      // Two lines: the sender line, "_" and a line feed, the first line, "_", a line feed.
      {"hall7", "von Filiale: Nord\r\nZeile eins\r\nZeile zwei",
       "hall7;2024_3_7_9:5_MAIN_0_;von%20Filiale:%20Nord_%0AZeile%20eins_%0AZeile%20zwei"},
      // The letters written out, "/" gone.
      {"hall7", "Größe/Maß ÄÖÜäöü", "hall7;2024_3_7_9:5_MAIN_0_;GroesseMass%20AeOeUeaeoeue"},
      // What would break the request is escaped; ";" and ":" stay, a typed "_" goes as
      // %5F: the "_" of the query is the line break alone.
      {"hall7", "50% & mehr #1; +2_x",
       "hall7;2024_3_7_9:5_MAIN_0_;50%25%20%26%20mehr%20%231;%20%2B2%5Fx"},
      {"h#1/a", "é", "h%231a;2024_3_7_9:5_MAIN_0_;%E9"},
      // A question, and the signs no URL may hold.
      {"hall7", "Können Sie zurückrufen?",
       "hall7;2024_3_7_9:5_MAIN_0_;Koennen%20Sie%20zurueckrufen%3F"},
      {"hall7", "\"<a>\" {b} [c] |d| \\e ^f `g`",
       "hall7;2024_3_7_9:5_MAIN_0_;%22%3Ca%3E%22%20%7Bb%7D%20%5Bc%5D%20%7Cd%7C%20%5Ce%20%5Ef%20"
       "%60g%60"},
      // A letter the ANSI code page lacks goes as its plain letter, the euro sign as ANSI.
      {"hall7", "Łukasz: 5 €", "hall7;2024_3_7_9:5_MAIN_0_;Lukasz:%205%20%80"},
      // A ";" in the login ID cannot move the split of the query.
      {"a;b", "x", "a%3Bb;2024_3_7_9:5_MAIN_0_;x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(messages::PostQuery(QString::fromUtf8(c.id), at, QString::fromUtf8(c.text)),
              QString::fromUtf8(c.query))
        << c.text;

  // Whatever the branch sends reads back as it was written (letters written out).
  const QString text = QStringLiteral("Tisch 3: 100%20 & 5% #2\r\n\r\nEnde? a_b __");
  const QString query = messages::PostQuery("id", at, text);
  EXPECT_EQ(messages::ShownText(query.section(u';', 2)), text);

  // What cannot be sent at all, even written out.
  EXPECT_EQ(messages::UnsendableCharacter(QString::fromUtf8("Łódź, 5 € ö ß")), std::nullopt);
  EXPECT_EQ(messages::UnsendableCharacter(QString::fromUtf8("Привет")), QString::fromUtf8("П"));
  EXPECT_EQ(messages::UnsendableNote(QString::fromUtf8("П")),
            QString::fromUtf8("Das Zeichen \"П\" kann nicht versendet werden. Bitte ersetzen Sie "
                              "es."));
}

TEST(MessageList, NamesThatWouldPointElsewhereAreNeverListedNorAsked) {
  // Names of a list reply that are not one plain file name of the message folder.
  const QString bad[] = {
      QStringLiteral("2024_1_1_1:1_12_x/../../../../update/filial400.ini?a="),
      QStringLiteral("2024_1_1_1:1_12_x\\..\\cl"),
      QStringLiteral("..2024_1_1_1:1_12_"),
      QStringLiteral("2024_1_1_1:1_12_") + QChar(0) + QStringLiteral("x"),
      QStringLiteral("2024_1_1_1:1_12_\r\nx"),
      QStringLiteral("2024_1_1_1:1_12_") + QString(190, u'x'),
  };
  for (const QString& name : bad) {
    EXPECT_FALSE(messages::IsPlainName(name)) << name;
    EXPECT_FALSE(messages::IsForBranch(name, "12")) << name;
    EXPECT_TRUE(BranchMessages(name + ".ini<br>", "12").isEmpty()) << name;
    EXPECT_EQ(messages::FetchUrl("http://h/quendal/", "k", name), std::nullopt) << name;
    EXPECT_EQ(messages::MarkReadUrl("http://h/quendal/", "k", name), std::nullopt) << name;
  }
  // The customer folder as well.
  EXPECT_EQ(messages::FetchUrl("http://h/quendal/", "../k", "2024_1_1_1:1_12_"), std::nullopt);
  EXPECT_EQ(messages::MarkReadUrl("http://h/quendal/", "", "2024_1_1_1:1_12_"), std::nullopt);

  // A plain name with signs that would cut or split a request goes out escaped.
  const QString odd = QStringLiteral("2024_1_1_1:1_12_a?b;c#d%e f");
  EXPECT_TRUE(messages::IsForBranch(odd, "12"));
  EXPECT_EQ(
      messages::FetchUrl("http://h/quendal/", "k", odd),
      QStringLiteral("http://h/quendal/DATA/k/mess/2024_1_1_1:1_12_a%3Fb%3Bc%23d%25e%20f.ini"));
  EXPECT_EQ(
      messages::MarkReadUrl("http://h/quendal/", "k", odd),
      QStringLiteral("http://h/quendal/DATA/delmess.cgi?k;2024_1_1_1:1_12_a%3Fb%3Bc%23d%25e%20f"));
}

TEST(MessageSent, AStoredFileHoldsAPostWholeOrAmongOthersOfItsMinute) {
  struct Case {
    const char* stored;
    bool holds;
  };
  const char* sent = "von%20A_%0AText";
  const Case cases[] = {
      {"von%20A_%0AText", true},         {"Frueher_von%20A_%0AText", true},
      {"von%20A_%0AText_Spaeter", true}, {"von%20A_%0AText2", false},
      {"xvon%20A_%0AText", false},       {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(messages::HoldsPostedText(c.stored, sent), c.holds) << c.stored;
  EXPECT_FALSE(messages::HoldsPostedText("abc", ""));
}

TEST(MessageList, OnlyEntriesOfNamesAreAList) {
  struct Case {
    const char* reply;
    bool list;
  };
  const Case cases[] = {
      {"", true},
      {"\r\n", true},
      {"2024_3_7_9:5_MAIN_0_.ini<br>", true},
      {"a.ini<br>2024_3_7_9:5_12_0_.ini<br>\r\n", true},
      {"garbled", false},
      {"a.ini<br>rest", false},
      {"a.ini<br><br>", false},
      {".ini<br>", false},
      {"2024_3_7_9:5_MAIN_0_.txt<br>", false},
      {"<html><body>a.ini<br></body></html>", false},
      {"ERROR unknown login ID", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(messages::IsListReply(QString::fromUtf8(c.reply)), c.list) << c.reply;
}

TEST(MessageSent, ALookAtTheServerTellsWhetherAPostIsStored) {
  using messages::PostSeen;
  const QString name = QStringLiteral("2024_3_7_9:5_MAIN_0_");
  const QString sent = QStringLiteral("von%20A_%0AText");
  const QString listed = name + QStringLiteral(".ini<br>");
  const QString other = QStringLiteral("2024_3_7_9:0_12_0_.ini<br>");
  struct Case {
    const char* what;
    std::optional<QString> list;
    int status;
    QString body;
    PostSeen seen;
  };
  const Case cases[] = {
      {"listed, stored", listed, 200, sent, PostSeen::Stored},
      {"stored among others of its minute", listed, 200, "Frueher_" + sent, PostSeen::Stored},
      {"list empty, file stored", QString(), 200, sent, PostSeen::Stored},
      {"not listed, no file", other, 404, "<HTML>404</HTML>", PostSeen::Missing},
      {"list empty, no file", QString(), 404, "<HTML>404</HTML>", PostSeen::Missing},
      {"another text of its minute", listed, 200, QStringLiteral("Anderes"), PostSeen::Missing},
      {"no list", std::nullopt, 200, sent, PostSeen::Unknown},
      {"list error page", QStringLiteral("<html>500</html>"), 200, sent, PostSeen::Unknown},
      {"list garbled", QStringLiteral("x\x01y"), 404, QString(), PostSeen::Unknown},
      {"listed, but no file", listed, 404, "<HTML>404</HTML>", PostSeen::Unknown},
      {"no reply of the file", listed, 0, QString(), PostSeen::Unknown},
      {"file error page", listed, 500, "<HTML>500</HTML>", PostSeen::Unknown},
      {"file empty", listed, 200, QString(), PostSeen::Unknown},
      {"file garbled", listed, 200, QStringLiteral("\x01\x02"), PostSeen::Unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(messages::LookForPost(c.list, c.status, c.body, name, sent), c.seen) << c.what;
}

TEST(MessageSent, SenderLineAndGuestNote) {
  EXPECT_EQ(messages::WithSenderLine("Halle Nord", "Text"),
            QStringLiteral("von Filiale: Halle Nord\r\nText"));
  EXPECT_EQ(messages::GuestNote("4711"),
            QStringLiteral("von (NAME):\r\n\r\nBei dem Gast mit der ID:   4711\r\n"
                           "ist folgendes aufgefallen:\r\n\r\n"));
}

TEST(MessagePrinted, EveryLineIsPrintedAndSemicolonsBreak) {
  struct Case {
    const char* text;
    QStringList lines;
  };
  const Case cases[] = {
      // A typed text without a final line break keeps its last line.
      {"eins\r\nzwei", {"eins", "zwei"}},
      {"nur eine Zeile", {"nur eine Zeile"}},
      // A shown message ends with a line break: no empty line after it.
      {"eins\r\nzwei\r\n", {"eins", "zwei"}},
      {"eins\r\n\r\ndrei", {"eins", "", "drei"}},
      {"a;b\r\nc;", {"a", "b", "c"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(messages::PrintedLines(c.text), c.lines) << c.text;
}

}  // namespace
