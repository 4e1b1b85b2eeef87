// The central server as the client relies on it: each request path's reply and effect,
// the log-in, the failures on demand, and the quendal-sim program.
#include "central_server.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "platform/http.h"
#include "support/build_paths.h"
#include "support/central_server_fixture.h"

namespace {

using sim::Failure;

// A wire record of 16 fields (decimal codes joined by "-", fields by "---").
QByteArray wireRecord(const QByteArray& idCode, int seed) {
  QByteArray record = idCode;
  for (int i = 1; i < 16; ++i)
    record += "---" + QByteArray::number(50 + seed) + "-" + QByteArray::number(i);
  return record;
}

class CentralServerTest : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    sim::Customer c;
    c.loginId = QStringLiteral("K123");
    c.folder = QStringLiteral("kunde1");
    c.hallName = QStringLiteral("Halle Nord");
    c.customerName = QStringLiteral("Muster Spielbetriebe GmbH");
    c.branchLines = {QStringLiteral("Halle Nord---Info---20001"),
                     QStringLiteral("Halle S\u00fcd---Info---20002")};
    ASSERT_TRUE(sim::addCustomer(serverDir(), c));
  }

  // The reply text, or "<no reply>" when the request failed outright. A reply may take its
  // time on a busy machine.
  QString get(const QString& path, int timeoutMs = 30000) {
    return platform::httpGet(url(path), timeoutMs).value_or(QStringLiteral("<no reply>"));
  }
  QByteArray file(const QString& relative) {
    return server().readFile(relative).value_or(QByteArrayLiteral("<missing>"));
  }
};

TEST_F(CentralServerTest, LoginDeliversFolderHallCustomerAndBranchList) {
  EXPECT_EQ(get(QStringLiteral("DATA/login.cgi?K123;20001")),
            QStringLiteral("OK\r\nkunde1\r\nHalle Nord\r\nMuster Spielbetriebe GmbH\r\n"
                           "Halle Nord---Info---20001\r\nHalle S\u00fcd---Info---20002\r\n"));
  // The login ID is matched without regard to case, the branch may be missing.
  EXPECT_TRUE(
      get(QStringLiteral("DATA/login.cgi?k123")).startsWith(QLatin1String("OK\r\nkunde1\r\n")));
  // A hall name of its own for one branch.
  QByteArray ini = file(QStringLiteral("customers.ini"));
  ASSERT_TRUE(server().writeFile(QStringLiteral("customers.ini"), ini + "hall.20002=Halle S\xFC"
                                                                        "d\r\n"));
  EXPECT_TRUE(get(QStringLiteral("DATA/login.cgi?K123;20002"))
                  .startsWith(QStringLiteral("OK\r\nkunde1\r\nHalle S\u00fcd\r\n")));
  for (const char* bad : {"DATA/login.cgi?nobody;20001", "DATA/login.cgi?", "DATA/login.cgi"})
    EXPECT_TRUE(get(QString::fromLatin1(bad)).startsWith(QLatin1String("ERROR"))) << bad;
}

TEST_F(CentralServerTest, LoginIdWithValueSignsArrivesWhenEscaped) {
  sim::Customer c{QStringLiteral("a#b&c+d %"),
                  QStringLiteral("k2"),
                  QStringLiteral("H"),
                  QStringLiteral("N"),
                  {}};
  ASSERT_TRUE(sim::addCustomer(serverDir(), c));
  EXPECT_EQ(get("DATA/login.cgi?" + platform::escapeQueryValue(c.loginId) + ";1"),
            QStringLiteral("OK\r\nk2\r\nH\r\nN\r\n"));
}

TEST_F(CentralServerTest, StoredRecordStandsInTheBranchFileUntilDeleted) {
  const QByteArray first = wireRecord("49-50-51", 1);
  const QByteArray second = wireRecord("52-53-54", 2);
  EXPECT_EQ(get("DATA/addclientF.cgi?K123;20001;" + QString::fromLatin1(first)),
            QStringLiteral("OK"));
  EXPECT_EQ(get("DATA/addclientF.cgi?K123;20001;" + QString::fromLatin1(second)),
            QStringLiteral("OK"));
  EXPECT_EQ(file(QStringLiteral("DATA/kunde1/data/20001.ini")), first + "\r\n" + second + "\r\n");
  EXPECT_EQ(get(QStringLiteral("DATA/kunde1/data/20001.ini")),
            QString::fromLatin1(first + "\r\n" + second + "\r\n"));

  // Delete by IDCode (field 0): only that record leaves; the answer is lower-case "ok".
  EXPECT_EQ(get(QStringLiteral("DATA/delclientF.cgi?K123---20001---49-50-51")),
            QStringLiteral("ok"));
  EXPECT_EQ(file(QStringLiteral("DATA/kunde1/data/20001.ini")), second + "\r\n");
  // A record that is gone already: still "ok", the file stays.
  EXPECT_EQ(get(QStringLiteral("DATA/delclientF.cgi?K123---20001---49-50-51")),
            QStringLiteral("ok"));
  // An IDCode that is only the start of another record's field 0 removes nothing.
  EXPECT_EQ(get(QStringLiteral("DATA/delclientF.cgi?K123---20001---52-53")), QStringLiteral("ok"));
  EXPECT_EQ(file(QStringLiteral("DATA/kunde1/data/20001.ini")), second + "\r\n");
}

TEST_F(CentralServerTest, AppendKeepsALastLineWithoutLineEnd) {
  const QByteArray old = wireRecord("1-2", 3);
  ASSERT_TRUE(server().writeFile(QStringLiteral("DATA/kunde1/data/20002.ini"), old));
  const QByteArray added = wireRecord("3-4", 4);
  EXPECT_EQ(get("DATA/addclientF.cgi?K123;20002;" + QString::fromLatin1(added)),
            QStringLiteral("OK"));
  EXPECT_EQ(file(QStringLiteral("DATA/kunde1/data/20002.ini")), old + "\r\n" + added + "\r\n");
}

TEST_F(CentralServerTest, BadRecordRequestsAreRefusedWithoutTouchingFiles) {
  const QString good = QString::fromLatin1(wireRecord("1-2", 1));
  const QString cases[] = {
      "DATA/addclientF.cgi?nobody;20001;" + good,                            // unknown login ID
      "DATA/addclientF.cgi?K123;20001;" + good + "%0D%0A9-9",                // line break injected
      "DATA/addclientF.cgi?K123;20001;" + good + "---7",                     // 17 fields
      QStringLiteral("DATA/addclientF.cgi?K123;20001;1-2---3"),              // 2 fields
      "DATA/addclientF.cgi?K123;20001;" + QString(good).replace(0, 1, "x"),  // not a code
      "DATA/addclientF.cgi?K123;..;" + good,  // path out of the folder
      "DATA/addclientF.cgi?K123;a%2Fb;" + good,
      QStringLiteral("DATA/addclientF.cgi?K123"),
      QStringLiteral("DATA/delclientF.cgi?nobody---20001---1-2"),
      QStringLiteral("DATA/delclientF.cgi?K123---..%2F..---1-2"),
      QStringLiteral("DATA/delclientF.cgi?K123---20001---"),
  };
  for (const QString& path : cases)
    EXPECT_TRUE(get(path).startsWith(QLatin1String("ERROR"))) << qPrintable(path);
  EXPECT_FALSE(server().readFile(QStringLiteral("DATA/kunde1/data/20001.ini")).has_value());
  EXPECT_FALSE(server().readFile(QStringLiteral("DATA/kunde1/.ini")).has_value());
}

TEST_F(CentralServerTest, StampRequestChangesTheStampDownload) {
  ASSERT_TRUE(server().writeFile(QStringLiteral("DATA/kunde1/timestamp/20001.ini"),
                                 "01.01.2024%2008:00:00"));
  // The client writes a blank; the wire carries "%20"; the stamp file keeps "%20".
  EXPECT_EQ(get(QStringLiteral("DATA/timestampF.cgi?K123---20001---05.03.2024 14:07:33")),
            QStringLiteral("OK"));
  EXPECT_EQ(get(QStringLiteral("DATA/kunde1/timestamp/20001.ini")),
            QStringLiteral("05.03.2024%2014:07:33"));
  // Not a date and time, or an unknown login: the stamp stays.
  for (const char* bad : {"DATA/timestampF.cgi?K123---20001---gestern",
                          "DATA/timestampF.cgi?nobody---20001---06.03.2024 10:00:00",
                          "DATA/timestampF.cgi?K123---20001"})
    EXPECT_TRUE(get(QString::fromLatin1(bad)).startsWith(QLatin1String("ERROR"))) << bad;
  EXPECT_EQ(file(QStringLiteral("DATA/kunde1/timestamp/20001.ini")), "05.03.2024%2014:07:33");
}

TEST_F(CentralServerTest, UploadedSettingsComeBackWithTheNextDownload) {
  const QString lines = QStringLiteral(
      "[settings],HV=1,FoPath=C:\\QUENDAL%20Formulare,NP=M\u00fcller;Kasse,"
      "SKpwd=\"<a>{b}|c^d`e?f&g+h%i%2C#,[clients],OASIS=0");
  EXPECT_EQ(get("DATA/addfilialini.cgi?kunde1;20001;" + lines), QStringLiteral("OK"));
  // The copy is the lines as sent: what the transport escaped stays escaped.
  const QString sent = QStringLiteral(
      "[settings],HV=1,FoPath=C:\\QUENDAL%20Formulare,NP=M%FCller;Kasse,"
      "SKpwd=\"<a>{b}|c^d`e%3Ff&g+h%i%2C%23,[clients],OASIS=0");
  EXPECT_EQ(get(QStringLiteral("DATA/kunde1/x20001.ini")), sent);
  // Without FL the copy is x.ini; without lines it is empty.
  EXPECT_EQ(get(QStringLiteral("DATA/addfilialini.cgi?kunde1;;[settings],HV=0")),
            QStringLiteral("OK"));
  EXPECT_EQ(get(QStringLiteral("DATA/kunde1/x.ini")), QStringLiteral("[settings],HV=0"));
  EXPECT_EQ(get(QStringLiteral("DATA/addfilialini.cgi?kunde1;20002")), QStringLiteral("OK"));
  EXPECT_EQ(get(QStringLiteral("DATA/kunde1/x20002.ini")), QString());
  // Unknown folder, escaping folder, a branch that names a path: refused, nothing written.
  for (const char* bad :
       {"DATA/addfilialini.cgi?nowhere;20001;[settings]",
        "DATA/addfilialini.cgi?..;20001;[settings]",
        "DATA/addfilialini.cgi?kunde1;..%2F..%2Fx;[settings]", "DATA/addfilialini.cgi?kunde1"})
    EXPECT_TRUE(get(QString::fromLatin1(bad)).startsWith(QLatin1String("ERROR"))) << bad;
  EXPECT_EQ(get(QStringLiteral("DATA/kunde1/x20001.ini")), sent);
}

TEST_F(CentralServerTest, EntranceLogLinesAreCollected) {
  const QString first = QStringLiteral("AMMrAaxy01021980Bnxyxyxy_05.03.2024_14:07:33_1_20001");
  const QString second = QStringLiteral("AMMrAaxy01021980Bnxyxyxy_05.03.2024_14:09:00_0_20001");
  EXPECT_EQ(get("DATA/kunde1/writelog.cgi?2024_3_20001.ini---" + first), QStringLiteral("OK"));
  EXPECT_EQ(get("DATA/kunde1/writelog.cgi?2024_3_20001.ini---" + second), QStringLiteral("OK"));
  EXPECT_EQ(file(QStringLiteral("DATA/kunde1/log/2024_3_20001.ini")),
            (first + "\r\n" + second + "\r\n").toLatin1());
  for (const char* bad : {"DATA/kunde1/writelog.cgi?..%2F..%2Fcustomers.ini---x",
                          "DATA/kunde1/writelog.cgi?2024_3_20001.ini---",
                          "DATA/nowhere/writelog.cgi?2024_3_20001.ini---x_1"})
    EXPECT_TRUE(get(QString::fromLatin1(bad)).startsWith(QLatin1String("ERROR"))) << bad;
  EXPECT_TRUE(file(QStringLiteral("customers.ini")).contains("folder=kunde1"));
}

TEST_F(CentralServerTest, LinesGoOntoTheEndOfTheFileThatStands) {
  // A reader that follows the file, as tail -f does, sees each new line on the file it has
  // open: the line is appended, the file is not written anew. A last line without its line
  // end gets one first.
  struct Case {
    const char* name;
    QString file;
    QString request;
    QByteArray line;
  };
  const QByteArray record = wireRecord("9-9", 9);
  const Case cases[] = {
      {"entrance log", QStringLiteral("DATA/kunde1/log/2024_3_20001.ini"),
       QStringLiteral("DATA/kunde1/writelog.cgi?2024_3_20001.ini---K_1"), "K_1"},
      {"guest data", QStringLiteral("DATA/kunde1/data/20001.ini"),
       "DATA/addclientF.cgi?K123;20001;" + QString::fromLatin1(record), record},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(server().writeFile(k.file, "FIRST"));
    QFile follower(serverDir() + "/" + k.file);
    ASSERT_TRUE(follower.open(QIODevice::ReadOnly));
    EXPECT_EQ(follower.readAll(), "FIRST");
    for (int n = 1; n <= 2; ++n) {
      EXPECT_EQ(get(k.request), QStringLiteral("OK"));
      EXPECT_EQ(follower.readAll(), (n == 1 ? "\r\n" : "") + k.line + "\r\n") << n;
    }
    EXPECT_EQ(file(k.file), "FIRST\r\n" + k.line + "\r\n" + k.line + "\r\n");
  }
}

TEST_F(CentralServerTest, ALongRunKeepsOnlyTheNewestRequests) {
  // Told to, the server lets go of older requests as new ones come: its lists stay within
  // twice what it keeps, and the newest requests are always there, in their order. What it
  // carried out stands in its files all the same.
  const std::size_t keep = 4;
  server().keepLastRequests(keep);
  const QString log = QStringLiteral("DATA/kunde1/log/2024_3_20001.ini");
  auto sent = [](int n) { return "2024_3_20001.ini---K_" + QByteArray::number(n); };
  const int requests = 25;
  for (int n = 1; n <= requests; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(get("DATA/kunde1/writelog.cgi?" + QString::fromLatin1(sent(n))),
              QStringLiteral("OK"));
    for (const std::vector<sim::RecordedRequest>& list :
         {server().requests(), server().carriedOut()}) {
      ASSERT_LE(list.size(), 2 * keep);
      ASSERT_GE(list.size(), std::min(std::size_t(n), keep));
      for (std::size_t back = 0; back < list.size(); ++back)
        EXPECT_EQ(list[list.size() - 1 - back].rawQuery, sent(n - int(back)));
    }
  }
  EXPECT_EQ(file(log).count("\r\n"), requests);
  EXPECT_EQ(server().requestPaths().size(), qsizetype(server().requests().size()));

  // Keeping every request again: none is let go from then on.
  server().keepLastRequests(0);
  const std::size_t before = server().requests().size();
  for (int n = requests + 1; n <= requests + 3 * int(keep); ++n)
    ASSERT_EQ(get("DATA/kunde1/writelog.cgi?" + QString::fromLatin1(sent(n))),
              QStringLiteral("OK"));
  EXPECT_EQ(server().requests().size(), before + 3 * keep);
  EXPECT_EQ(server().carriedOut().size(), before + 3 * keep);
}

TEST_F(CentralServerTest, MessagesAreListedFetchedMarkedReadAndPosted) {
  const QString toBranch = QStringLiteral("2024_9_30_9:5_20001_0_");
  const QString older = QStringLiteral("2024_10_1_17:45_20001_0_");
  ASSERT_TRUE(server().writeFile("DATA/kunde1/mess/" + toBranch + ".ini", "Bitte%20melden_Danke"));
  ASSERT_TRUE(server().writeFile("DATA/kunde1/mess/" + older + ".ini", "Alt"));
  // Listed in ascending text order, each name with ".ini" and "<br>".
  EXPECT_EQ(get(QStringLiteral("DATA/readmess.cgi?K123")),
            older + ".ini<br>" + toBranch + ".ini<br>");
  EXPECT_EQ(get("DATA/kunde1/mess/" + toBranch + ".ini"), QStringLiteral("Bitte%20melden_Danke"));
  // Marked read: no longer listed.
  EXPECT_EQ(get("DATA/delmess.cgi?kunde1;" + older), QStringLiteral("OK"));
  EXPECT_EQ(get(QStringLiteral("DATA/readmess.cgi?K123")), toBranch + ".ini<br>");
  EXPECT_TRUE(get("DATA/delmess.cgi?kunde1;" + older).startsWith(QLatin1String("ERROR")));
  EXPECT_TRUE(get(QStringLiteral("DATA/delmess.cgi?kunde1;")).startsWith(QLatin1String("ERROR")));
  EXPECT_TRUE(get(QStringLiteral("DATA/readmess.cgi?nobody")).startsWith(QLatin1String("ERROR")));

  // A branch's message to the head office is stored as its query arrived: "_" for a line
  // break, the line feed after it and every other escape as on the wire, blanks as "%20";
  // a second message of the same minute is added to it.
  const QString name = QStringLiteral("2024_3_7_9:5_MAIN_0_");
  EXPECT_EQ(get("DATA/addmess.cgi?K123;" + name + ";von Filiale: Halle Nord_\nZeile; 50%25"),
            QStringLiteral("OK"));
  EXPECT_EQ(file("DATA/kunde1/mess/" + name + ".ini"),
            "von%20Filiale:%20Halle%20Nord_%0AZeile;%2050%25");
  EXPECT_EQ(get("DATA/addmess.cgi?K123;" + name + ";Nachtrag"), QStringLiteral("OK"));
  EXPECT_EQ(file("DATA/kunde1/mess/" + name + ".ini"),
            "von%20Filiale:%20Halle%20Nord_%0AZeile;%2050%25_Nachtrag");
  EXPECT_TRUE(get(QStringLiteral("DATA/addmess.cgi?nobody;2024_1_1_1:1_MAIN_0_;x"))
                  .startsWith(QLatin1String("ERROR")));
  EXPECT_TRUE(
      get(QStringLiteral("DATA/addmess.cgi?K123;..%2Fx;x")).startsWith(QLatin1String("ERROR")));
}

TEST_F(CentralServerTest, StaticFilesAndWhatIsNeverServed) {
  ASSERT_TRUE(server().writeFile(QStringLiteral("oasis2.ini"), "[LOG]\r\nB=user\r\n"));
  EXPECT_EQ(get(QStringLiteral("oasis2.ini")), QStringLiteral("[LOG]\r\nB=user\r\n"));
  const QString notServed[] = {
      QStringLiteral("update/filial400.ini"),  // missing
      QStringLiteral("customers.ini"),         // the server's own list of logins
      QStringLiteral("DATA/kunde1/../../customers.ini"),
      QStringLiteral("DATA/%2E%2E/customers.ini"),
      QStringLiteral("DATA/kunde1"),  // a folder
      QStringLiteral("DATA/unknown.cgi?x"),
  };
  for (const QString& path : notServed) {
    const QString reply = get(path);
    EXPECT_TRUE(reply.contains(QLatin1String("<HTML>")) &&
                reply.contains(QLatin1String("File Not")))
        << qPrintable(path) << " -> " << qPrintable(reply);
    EXPECT_FALSE(reply.contains(QLatin1String("folder="))) << qPrintable(path);
  }
  const auto outside = platform::httpGet(server().baseUrl().replace("/quendal/", "/other/x"));
  ASSERT_TRUE(outside.has_value());
  EXPECT_TRUE(outside->contains(QLatin1String("<HTML>")));
}

TEST_F(CentralServerTest, RequestsAreRecordedInOrderWithTheirRawQuery) {
  get(QStringLiteral("update/filial400.ini"));
  get(QStringLiteral("DATA/timestampF.cgi?K123---20001---05.03.2024 14:07:33"));
  server().failNext(QStringLiteral("DATA/kunde1/timestamp/20001.ini"), Failure::refuse());
  get(QStringLiteral("DATA/kunde1/timestamp/20001.ini"));
  const auto requests = server().requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, QStringLiteral("update/filial400.ini"));
  EXPECT_TRUE(requests[0].rawQuery.isEmpty());
  EXPECT_EQ(requests[1].path, QStringLiteral("DATA/timestampF.cgi"));
  EXPECT_EQ(requests[1].rawQuery, "K123---20001---05.03.2024%2014:07:33");
  EXPECT_EQ(requests[1].query(), QStringLiteral("K123---20001---05.03.2024 14:07:33"));
  EXPECT_EQ(server().requestPaths().last(), QStringLiteral("DATA/kunde1/timestamp/20001.ini"));
  server().clearRequests();
  EXPECT_TRUE(server().requests().empty());
}

// Every failure on every script: the reply the client sees, and nothing carried out.
TEST_F(CentralServerTest, FailuresOnDemandPerPathChangeNothing) {
  const QString record = QString::fromLatin1(wireRecord("7-7", 7));
  ASSERT_TRUE(server().writeFile(QStringLiteral("DATA/kunde1/data/20001.ini"),
                                 wireRecord("8-8", 8) + "\r\n"));
  ASSERT_TRUE(
      server().writeFile(QStringLiteral("DATA/kunde1/mess/2024_1_1_1:1_20001_0_.ini"), "x"));
  struct Script {
    QString path;
    QString query;
    QString normalReply;
  };
  const Script scripts[] = {
      {"DATA/login.cgi", "K123;20001", ""},
      {"DATA/addclientF.cgi", "K123;20001;" + record, "OK"},
      {"DATA/timestampF.cgi", "K123---20001---05.03.2024 14:07:33", "OK"},
      {"DATA/delclientF.cgi", "K123---20001---8-8", "ok"},
      {"DATA/addfilialini.cgi", "kunde1;20001;[settings]", "OK"},
      {"DATA/kunde1/writelog.cgi", "2024_3_20001.ini---K_1", "OK"},
      {"DATA/readmess.cgi", "K123", ""},
      {"DATA/delmess.cgi", "kunde1;2024_1_1_1:1_20001_0_", "OK"},
      {"DATA/addmess.cgi", "K123;2024_1_1_1:2_MAIN_0_;x", "OK"},
      {"update/filial400.ini", "", ""},
  };
  const Failure failures[] = {Failure::empty(), Failure::htmlErrorUpper(),
                              Failure::htmlErrorLower(), Failure::refuse()};
  const QStringList before = QDir(serverDir()).entryList(QDir::Files);
  const QByteArray dataBefore = file(QStringLiteral("DATA/kunde1/data/20001.ini"));
  for (const Script& s : scripts) {
    const QString path = s.query.isEmpty() ? s.path : s.path + "?" + s.query;
    for (const Failure& f : failures) {
      server().failNext(s.path, f);
      const auto reply = platform::httpGet(url(path));
      const std::string what = s.path.toStdString() + " kind " + std::to_string(int(f.kind));
      switch (f.kind) {
        case Failure::Kind::Empty:
          EXPECT_EQ(reply, QString()) << what;
          break;
        case Failure::Kind::HtmlErrorUpper:
          ASSERT_TRUE(reply.has_value()) << what;
          EXPECT_TRUE(reply->startsWith(QLatin1String("<HTML>"))) << what;
          break;
        case Failure::Kind::HtmlErrorLower:
          ASSERT_TRUE(reply.has_value()) << what;
          EXPECT_TRUE(reply->startsWith(QLatin1String("<html>"))) << what;
          break;
        default:
          EXPECT_FALSE(reply.has_value()) << what;
      }
    }
  }
  EXPECT_EQ(file(QStringLiteral("DATA/kunde1/data/20001.ini")), dataBefore);
  EXPECT_FALSE(server().readFile(QStringLiteral("DATA/kunde1/timestamp/20001.ini")).has_value());
  EXPECT_FALSE(server().readFile(QStringLiteral("DATA/kunde1/x20001.ini")).has_value());
  EXPECT_FALSE(server().readFile(QStringLiteral("DATA/kunde1/log/2024_3_20001.ini")).has_value());
  EXPECT_FALSE(
      server().readFile(QStringLiteral("DATA/kunde1/mess/2024_1_1_1:2_MAIN_0_.ini")).has_value());
  EXPECT_TRUE(
      server().readFile(QStringLiteral("DATA/kunde1/mess/2024_1_1_1:1_20001_0_.ini")).has_value());
  EXPECT_EQ(QDir(serverDir()).entryList(QDir::Files), before);
  // The failures were one-shot: every script answers normally again.
  for (const Script& s : scripts) {
    if (s.normalReply.isEmpty()) continue;
    EXPECT_EQ(get(s.path + "?" + s.query), s.normalReply) << qPrintable(s.path);
  }
}

TEST_F(CentralServerTest, StandingFailureLastsUntilCleared) {
  ASSERT_TRUE(server().writeFile(QStringLiteral("update/filial400.ini"), "V 4.1.1"));
  server().setFailure(QStringLiteral("update/filial400.ini"), Failure::htmlErrorUpper());
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(get(QStringLiteral("update/filial400.ini")).startsWith(QLatin1String("<HTML>")));
  // Another path is not touched; a one-shot failure goes first.
  EXPECT_EQ(get(QStringLiteral("DATA/readmess.cgi?K123")), QString());
  server().failNext(QStringLiteral("update/filial400.ini"), Failure::empty());
  EXPECT_EQ(get(QStringLiteral("update/filial400.ini")), QString());
  server().setFailure(QStringLiteral("update/filial400.ini"), Failure::none());
  EXPECT_EQ(get(QStringLiteral("update/filial400.ini")), QStringLiteral("V 4.1.1"));
  // Every path at once: the server looks down.
  server().setFailure(sim::AnyPath, Failure::refuse());
  EXPECT_EQ(get(QStringLiteral("update/filial400.ini")), QStringLiteral("<no reply>"));
  EXPECT_EQ(get(QStringLiteral("DATA/login.cgi?K123")), QStringLiteral("<no reply>"));
  server().clearFailures();
  EXPECT_EQ(get(QStringLiteral("update/filial400.ini")), QStringLiteral("V 4.1.1"));
}

TEST_F(CentralServerTest, DelayedRequestIsCarriedOutAfterTheClientGaveUp) {
  // The delay outlasts the client's time-out: it counts from the request's arrival.
  server().failNext(QStringLiteral("DATA/addclientF.cgi"), Failure::delay(1500));
  const QString record = QString::fromLatin1(wireRecord("5-5", 5));
  EXPECT_EQ(get("DATA/addclientF.cgi?K123;20001;" + record, 1000), QStringLiteral("<no reply>"));
  // The slow server still stores the record once its delay is over.
  ASSERT_TRUE(QTest::qWaitFor(
      [this] {
        return server().requestPaths().contains(QStringLiteral("DATA/addclientF.cgi")) &&
               server().inHand() == 0;
      },
      30000));
  EXPECT_EQ(file(QStringLiteral("DATA/kunde1/data/20001.ini")), record.toLatin1() + "\r\n");
}

TEST_F(CentralServerTest, TimedOutRequestIsCarriedOutLateBeforeTheNextOneIsServed) {
  const QString add = QStringLiteral("DATA/addclientF.cgi");
  const QString branchFile = QStringLiteral("DATA/kunde1/data/20001.ini");
  auto onDisk = [&] {
    QFile f(serverDir() + QLatin1Char('/') + branchFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<missing>");
  };
  const QByteArray record = wireRecord("5-5", 5);

  // A store: no reply, nothing done yet; the next request of any path sees it done.
  server().failNext(add, Failure::timeoutLate());
  EXPECT_EQ(get(add + "?K123;20001;" + QString::fromLatin1(record)), QStringLiteral("<no reply>"));
  EXPECT_EQ(server().lateCount(), 1);
  EXPECT_EQ(onDisk(), "<missing>");
  EXPECT_EQ(get(branchFile), QString::fromLatin1(record + "\r\n"));
  EXPECT_EQ(server().lateCount(), 0);

  // One held past a request: the first look still finds the file as it was.
  server().failNext(QStringLiteral("DATA/delclientF.cgi"), Failure::timeoutLate(1));
  EXPECT_EQ(get(QStringLiteral("DATA/delclientF.cgi?K123---20001---5-5")),
            QStringLiteral("<no reply>"));
  EXPECT_EQ(get(branchFile), QString::fromLatin1(record + "\r\n"));
  EXPECT_EQ(get(branchFile), QString());
  EXPECT_EQ(server().lateCount(), 0);

  // A stamp held until the state is read: reading carries it out.
  server().failNext(QStringLiteral("DATA/timestampF.cgi"), Failure::timeoutLate(5));
  EXPECT_EQ(get(QStringLiteral("DATA/timestampF.cgi?K123---20001---02.03.2026 10:11:12")),
            QStringLiteral("<no reply>"));
  EXPECT_EQ(file(QStringLiteral("DATA/kunde1/timestamp/20001.ini")), "02.03.2026%2010:11:12");

  // The requests are recorded as they arrived.
  EXPECT_EQ(server().requestPaths().count(add), 1);
}

TEST_F(CentralServerTest, HeldRequestGetsNoReplyBeforeTheClientGivesUpAndIsCarriedOutLate) {
  const QString add = QStringLiteral("DATA/addclientF.cgi");
  const QString branchFile = QStringLiteral("DATA/kunde1/data/20001.ini");
  const QByteArray record = wireRecord("6-6", 6);
  server().failNext(add, Failure::holdLate(1));
  EXPECT_EQ(get(add + "?K123;20001;" + QString::fromLatin1(record), 1000),
            QStringLiteral("<no reply>"));
  // The client gave up on its own time-out; the server still has the request in hand.
  ASSERT_TRUE(QTest::qWaitFor([this] { return server().lateCount() == 1; }, 30000));
  EXPECT_EQ(server().inHand(), 1);
  const std::vector<sim::RecordedRequest> held = server().lateRequests();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].path, add);
  EXPECT_EQ(held[0].query(), "K123;20001;" + QString::fromLatin1(record));
  // A peek leaves it held.
  EXPECT_EQ(server().peekFile(branchFile), std::nullopt);
  EXPECT_EQ(server().lateCount(), 1);
  // The first look still finds the file as it was, the second one the record.
  EXPECT_TRUE(get(branchFile).contains(QLatin1String("File Not Found")));
  EXPECT_EQ(get(branchFile), QString::fromLatin1(record + "\r\n"));
  EXPECT_EQ(server().lateCount(), 0);
  // Carried out, the held connection is let go.
  EXPECT_TRUE(QTest::qWaitFor([this] { return server().inHand() == 0; }, 30000));
  EXPECT_EQ(server().requestPaths().count(add), 1);
}

TEST_F(CentralServerTest, AChooserGivesEachRequestItsFailureAndTheServerTellsWhatItDid) {
  const QString add = QStringLiteral("DATA/addclientF.cgi");
  const QByteArray first = wireRecord("7-7", 7), second = wireRecord("8-8", 8);
  // Stores are refused, every other request goes to the chooser as it arrived; failures
  // set for a path go first.
  QStringList asked;
  server().setFailureChooser([&asked](const sim::RecordedRequest& r) {
    asked << r.path;
    return r.path.endsWith(QLatin1String("addclientF.cgi")) && r.query().contains("20002")
               ? Failure::empty()
               : Failure::none();
  });
  server().failNext(add, Failure::delay(4000));
  EXPECT_EQ(get(add + "?K123;20001;" + QString::fromLatin1(first), 500),
            QStringLiteral("<no reply>"));
  // Waiting out its delay, the store is not yet carried out.
  EXPECT_EQ(server().delayedCount(), 1);
  EXPECT_TRUE(server().carriedOut().empty());
  ASSERT_TRUE(QTest::qWaitFor([this] { return server().delayedCount() == 0; }, 30000));
  ASSERT_EQ(server().carriedOut().size(), 1u);
  EXPECT_EQ(server().carriedOut()[0].path, add);
  EXPECT_EQ(server().carriedOut()[0].rawQuery, "K123;20001;" + first);
  EXPECT_EQ(get(add + "?K123;20002;" + QString::fromLatin1(second)), QString());
  EXPECT_EQ(get(QStringLiteral("DATA/kunde1/data/20001.ini")), QString::fromLatin1(first + "\r\n"));
  EXPECT_EQ(asked, (QStringList{add, QStringLiteral("DATA/kunde1/data/20001.ini")}));
  // The refused store was not carried out; the file read was.
  ASSERT_EQ(server().carriedOut().size(), 2u);
  EXPECT_EQ(server().carriedOut()[1].path, QStringLiteral("DATA/kunde1/data/20001.ini"));
  // Cleared with the other failures.
  server().clearFailures();
  EXPECT_EQ(get(add + "?K123;20002;" + QString::fromLatin1(second)), QStringLiteral("OK"));
  EXPECT_EQ(asked.size(), 2);
}

TEST_F(CentralServerTest, StopEndsPendingDelaysAndRefusesFurtherRequests) {
  ASSERT_TRUE(server().writeFile(QStringLiteral("update/filial400.ini"), "V 4.1.1"));
  server().setFailure(QStringLiteral("update/filial400.ini"), Failure::delay(60000));
  auto pending = std::async(std::launch::async, [u = url(QStringLiteral("update/filial400.ini"))] {
    return platform::httpGet(u, 30000);
  });
  // Stopped while the server holds the request in its delay.
  ASSERT_TRUE(QTest::qWaitFor([this] { return server().inHand() == 1; }, 30000));
  const QString base = baseUrl();
  server().stop();  // must not wait out the minute
  EXPECT_FALSE(pending.get().has_value());
  EXPECT_FALSE(server().isRunning());
  EXPECT_FALSE(platform::httpGet(base + "update/filial400.ini", 1000).has_value());
}

TEST(CentralServerStart, OnlyLoopbackHosts) {
  QTemporaryDir dir;
  sim::CentralServer server(dir.path());
  for (const char* host : {"192.168.1.10", "0.0.0.0", "127.1", "example.com"})
    EXPECT_FALSE(server.start(0, QString::fromLatin1(host))) << host;
  EXPECT_TRUE(server.start(0, QStringLiteral("127.0.0.2")));
  EXPECT_TRUE(server.baseUrl().startsWith(QLatin1String("http://127.0.0.2:")));
  EXPECT_FALSE(server.start(0));  // already running
}

TEST(CentralServerSeed, DemoCustomerLogsInWithThreeEmptyBranches) {
  QTemporaryDir dir;
  ASSERT_TRUE(sim::seedDemo(dir.path()));
  sim::CentralServer server(dir.path());
  ASSERT_TRUE(server.start());
  const auto login = platform::httpGet(server.baseUrl() + "DATA/login.cgi?demo;10001");
  ASSERT_TRUE(login.has_value());
  const QStringList lines = login->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[0], QStringLiteral("OK"));
  EXPECT_EQ(lines[1], QString(sim::DemoFolder));
  for (int i = 0; i < 3; ++i) {
    const QString branch = sim::DemoBranches[i];
    EXPECT_TRUE(lines[4 + i].endsWith("---" + branch));
    EXPECT_EQ(platform::httpGet(server.baseUrl() + "DATA/demo/data/" + branch + ".ini"), QString());
    const auto stamp =
        platform::httpGet(server.baseUrl() + "DATA/demo/timestamp/" + branch + ".ini");
    ASSERT_TRUE(stamp.has_value());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}%20\\d\\d:\\d\\d:\\d\\d$"))
            .match(*stamp)
            .hasMatch())
        << qPrintable(*stamp);
  }
  EXPECT_EQ(platform::httpGet(server.baseUrl() + "update/filial400.ini"),
            QStringLiteral("V 4.1.1"));
  EXPECT_TRUE(platform::httpGet(server.baseUrl() + "DATA/readmess.cgi?demo")->contains("_10001_"));
  // Seeding again keeps what the server changed meanwhile: a message marked read stays
  // read at the demo's next start.
  ASSERT_TRUE(server.writeFile(QStringLiteral("update/filial400.ini"), "V 4.2.0"));
  EXPECT_EQ(platform::httpGet(server.baseUrl() + "DATA/delmess.cgi?demo;2024_10_2_8:15_10001_0_"),
            QStringLiteral("OK"));
  const auto listed = [&] {
    return platform::httpGet(server.baseUrl() + "DATA/readmess.cgi?demo").value_or("");
  };
  ASSERT_EQ(listed(), QStringLiteral("2024_3_1_9:5_10001_0_.ini<br>"));
  ASSERT_TRUE(sim::seedDemo(dir.path()));
  EXPECT_EQ(platform::httpGet(server.baseUrl() + "update/filial400.ini"),
            QStringLiteral("V 4.2.0"));
  EXPECT_EQ(listed(), QStringLiteral("2024_3_1_9:5_10001_0_.ini<br>"));
}

TEST(QuendalSimProgram, AnswersOnLoopbackUntilTerminated) {
  QTemporaryDir dir;
  QProcess sim;
  sim.setProgram(testsupport::builtFile(QStringLiteral(QUENDAL_SIM_EXE)));
  sim.setArguments({"--host", "127.0.0.1", "--port", "0", "--data", dir.path(), "--seed-demo"});
  sim.start();
  ASSERT_TRUE(sim.waitForStarted(30000));
  // The first line names the address it listens on.
  QByteArray out;
  QDeadlineTimer deadline(60000);
  while (!out.contains('\n') && !deadline.hasExpired()) {
    sim.waitForReadyRead(200);
    out += sim.readAllStandardOutput();
  }
  const auto match =
      QRegularExpression(
          QStringLiteral("^quendal-sim listening on (http://127\\.0\\.0\\.1:(\\d+)/quendal/)\n"))
          .match(QString::fromLatin1(out));
  ASSERT_TRUE(match.hasMatch()) << out.constData();
  const QString base = match.captured(1);
  std::optional<QString> version;
  while (!deadline.hasExpired() &&
         !(version = platform::httpGet(base + "update/filial400.ini", 30000)))
    QThread::msleep(50);
  EXPECT_EQ(version, QStringLiteral("V 4.1.1"));
  EXPECT_TRUE(
      platform::httpGet(base + "DATA/login.cgi?demo;10002", 30000)->startsWith("OK\r\ndemo\r\n"));
  // The demo hall's people counter, empty, 80 at most; unless another counter holds its
  // address already (a demo running beside the tests), which the program reports.
  QByteArray errors;
  while (!out.contains("people counter") && !errors.contains("people counter") &&
         !deadline.hasExpired()) {
    sim.waitForReadyRead(200);
    out += sim.readAllStandardOutput();
    errors += sim.readAllStandardError();
  }
  if (out.contains("quendal-sim: people counter on 127.0.0.22:8000\n")) {
    EXPECT_EQ(platform::httpGet("http://127.0.0.22:8000/INMAX", 30000), QStringLiteral("0-80"));
  } else {
    EXPECT_TRUE(errors.contains("people counter 127.0.0.22:8000 not started")) << out.constData();
  }
  sim.terminate();  // SIGTERM
  ASSERT_TRUE(sim.waitForFinished(30000));
  EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sim.exitCode(), 0);
  EXPECT_FALSE(platform::httpGet(base + "update/filial400.ini", 1000).has_value());
}

TEST(QuendalSimProgram, RefusesHostsOutsideLoopback) {
  QTemporaryDir dir;
  for (const char* host : {"192.168.1.10", "0.0.0.0"}) {
    QProcess sim;
    sim.start(testsupport::builtFile(QStringLiteral(QUENDAL_SIM_EXE)),
              {"--host", host, "--port", "0", "--data", dir.path()});
    ASSERT_TRUE(sim.waitForFinished(30000)) << host;
    EXPECT_EQ(sim.exitCode(), 2) << host;
    EXPECT_FALSE(sim.readAllStandardOutput().contains("listening")) << host;
  }
}

}  // namespace
