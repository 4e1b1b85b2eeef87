// The HTTP channel against the loopback central server and an IO module: reply text whatever
// the status, the reply with its status apart, failed requests as "no reply", the wire form
// of URLs and the loopback guard.
#include "platform/http.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTest>
#include <functional>
#include <future>
#include <vector>

#include "io_module.h"
#include "platform/codepage.h"
#include "support/central_server_fixture.h"

namespace {

using sim::Failure;

struct HostCase {
  const char* url;
  bool allowed;
};

TEST(HttpLoopbackGuard, OnlyLiteralLoopbackHostsPass) {
  const HostCase cases[] = {
      {"http://127.0.0.1/quendal/x", true},
      {"http://127.0.0.1:8080/quendal/update/filial400.ini", true},
      {"http://127.255.3.4/allout?PW=&", true},
      {"http://localhost:5000/", true},
      {"HTTP://LocalHost/quendal/", true},
      {"https://127.0.0.9/", true},
      {"http://[::1]:80/x", true},
      {"http://[0:0:0:0:0:0:0:1]/x", true},
      // The hall LAN defaults of the settings and other outside hosts.
      {"http://192.168.1.10/quendal/x", false},
      {"http://192/quendal/", false},
      {"http://168/outputaccess0?PW=&State=ON&", false},
      {"http://192.168.x.xxx/quendal/", false},
      {"http://10.0.0.1:8000/", false},
      {"http://example.com/quendal/", false},
      // Forms that some parsers read as another address, or that need a name lookup.
      {"http://0127.0.0.1/", false},
      {"http://127.1/", false},
      {"http://2130706433/", false},
      {"http://0x7f.0.0.1/", false},
      {"http://256.0.0.1/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://localhost.example.com/", false},
      {"http://localhost./", false},
      {"http://[::ffff:192.168.1.10]/", false},
      {"http://[fe80::1%25eth0]/", false},
      // User information, escapes and other tricks in the authority.
      {"http://127.0.0.1@192.168.1.10/", false},
      {"http://127.0.0.1:80@192.168.1.10/", false},
      {"http://192.168.1.10\\@127.0.0.1/", false},
      {"http://127.0.0.1%2F@192.168.1.10/", false},
      {"http://127.0.0.1:80x/", false},
      {"http://127.0.0.1 /", false},
      // Not an http URL at all.
      {"ftp://127.0.0.1/", false},
      {"127.0.0.1/quendal/", false},
      {"", false},
  };
  for (const HostCase& c : cases)
    EXPECT_EQ(platform::isLoopbackAllowed(QString::fromUtf8(c.url)), c.allowed) << c.url;
}

TEST(HttpLoopbackGuard, UrlHostIsTheAuthorityHost) {
  EXPECT_EQ(platform::urlHost("http://127.0.0.1:81/a?b"), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(platform::urlHost("http://user@192.168.1.10/x"), QStringLiteral("192.168.1.10"));
  EXPECT_EQ(platform::urlHost("http://[::1]:80/"), QStringLiteral("[::1]"));
  EXPECT_EQ(platform::urlHost("http://192.168.1.10?x@127.0.0.1"), QStringLiteral("192.168.1.10"));
  EXPECT_FALSE(platform::urlHost("no url").has_value());
}

TEST(HttpLoopbackGuard, EnvironmentSwitchesTheGuard) {
  const QByteArray saved = qgetenv("QUENDAL_LOOPBACK_ONLY");
  qputenv("QUENDAL_LOOPBACK_ONLY", "1");
  EXPECT_TRUE(platform::loopbackOnly());
  EXPECT_FALSE(platform::hostAllowed("http://192.168.1.10/quendal/x"));
  EXPECT_TRUE(platform::hostAllowed("http://127.0.0.1/quendal/x"));
  // The refused request fails as a request: no reply.
  EXPECT_FALSE(platform::httpGet("http://192.168.1.10/quendal/x", 200).has_value());
  EXPECT_FALSE(platform::httpGet("http://127.1/quendal/x", 200).has_value());
  qputenv("QUENDAL_LOOPBACK_ONLY", "0");
  EXPECT_FALSE(platform::loopbackOnly());
  EXPECT_TRUE(platform::hostAllowed("http://192.168.1.10/quendal/x"));
  qputenv("QUENDAL_LOOPBACK_ONLY", saved);
}

TEST(HttpWireForm, OnlyUnsendableBytesAreEscaped) {
  // Blanks, control characters, "#" and ANSI bytes from 0x80 are escaped; "%20" stays as written;
  // every other sign goes out as the system wrote it.
  EXPECT_EQ(platform::wireUrl(QStringLiteral("http://h/q?a b%20c")), "http://h/q?a%20b%20c");
  // "#" would end the address: it is escaped, so that the rest of the query goes out too.
  EXPECT_EQ(platform::wireUrl(QStringLiteral("http://h/q?p#ss&[x]\\y?z")),
            "http://h/q?p%23ss&[x]\\y%3Fz");
  EXPECT_EQ(platform::wireUrl(QStringLiteral("http://h/q?x\r\ny\tz")), "http://h/q?x%0D%0Ay%09z");
  EXPECT_EQ(platform::wireUrl(QStringLiteral("http://h/q?M\u00fcller\u20ac")),
            "http://h/q?M%FCller%80");
  EXPECT_EQ(platform::wireUrl(QStringLiteral("http://h/q?a;b---c_1:2,3<br>")),
            "http://h/q?a;b---c_1:2,3<br>");
}

TEST(HttpWireForm, EscapeQueryValueProtectsValueSigns) {
  EXPECT_EQ(platform::escapeQueryValue(QStringLiteral("a#b&c+d%e f\u00e4\u20ac")),
            QStringLiteral("a%23b%26c%2Bd%25e%20f%E4%80"));
  EXPECT_EQ(platform::escapeQueryValue(QStringLiteral("K123;-_.:")), QStringLiteral("K123;-_.:"));
  // Decoding gives back the ANSI bytes of the value, whatever it held.
  const QString value = QStringLiteral("100% #1 & +2 \u00df\u0160\n");
  EXPECT_EQ(platform::percentDecode(platform::escapeQueryValue(value).toLatin1()),
            platform::toAnsi(value));
  // A "%" without two hex digits stays.
  EXPECT_EQ(platform::percentDecode("50%+%2x%4"), "50%+%2x%4");
}

TEST(HttpWireForm, EscapeQueryValueLeavesNoSignAServerMightSplitOrRefuse) {
  // Every printable ASCII character: letters, digits and the signs a query holds within a
  // value stay; every other one goes out escaped.
  QString printable;
  for (char16_t c = 0x20; c < 0x7F; ++c) printable += QChar(c);
  EXPECT_EQ(platform::escapeQueryValue(printable),
            QStringLiteral("%20!%22%23$%25%26'()*%2B,-./0123456789:;%3C=%3E%3F@"
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B%5C%5D%5E_%60"
                           "abcdefghijklmnopqrstuvwxyz%7B%7C%7D~"));
  // Letters the ANSI code page lacks are written as their plain letters, not as "?"; what
  // has no letter in it still cannot go as ANSI.
  struct Case {
    const char* value;
    const char* escaped;
  };
  const Case cases[] = {
      {"Können Sie zurückrufen?", "K%F6nnen%20Sie%20zur%FCckrufen%3F"},
      {"Łódź ł", "L%F3dz%20l"},
      {"Čeština ő Ǆ", "Ce%9Atina%20o%20DZ"},
      {"€ Š œ", "%80%20%8A%20%9C"},
      {"Ж", "%3F"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::escapeQueryValue(QString::fromUtf8(c.value)), QString::fromUtf8(c.escaped))
        << c.value;
  EXPECT_EQ(platform::firstBeyondAnsi(QString::fromUtf8("Łódź € ok")), std::nullopt);
  EXPECT_EQ(platform::firstBeyondAnsi(QString::fromUtf8("ab Жx")), QString::fromUtf8("Ж"));
  EXPECT_EQ(platform::firstBeyondAnsi(QString::fromUtf8("a \U0001F600")),
            QString::fromUtf8("\U0001F600"));
}

class HttpGetTest : public testsupport::CentralServerFixture {};

TEST_F(HttpGetTest, ReturnsTheBodyWhateverTheStatus) {
  ASSERT_TRUE(server().writeFile("update/filial400.ini", "V 4.1.1"));
  EXPECT_EQ(platform::httpGet(url("update/filial400.ini")), QStringLiteral("V 4.1.1"));
  // A missing file answers 404 with an error page: its text is the reply.
  const auto missing = platform::httpGet(url("DATA/none/x1.ini"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->contains(QLatin1String("<HTML>")));
  EXPECT_TRUE(missing->contains(QLatin1String("File Not Found")));
}

struct FailureCase {
  const char* name;
  Failure failure;
  bool reply;               // a reply (text) comes back at all
  const char* contains;     // text the reply holds
  const char* notContains;  // text it must not hold
};

TEST_F(HttpGetTest, EachFailureModeArrivesAsTheClientSeesIt) {
  ASSERT_TRUE(server().writeFile("update/filial400.ini", "V 4.1.1"));
  const FailureCase cases[] = {
      {"empty", Failure::empty(), true, "", "V 4.1.1"},
      {"upper", Failure::htmlErrorUpper(), true, "<HTML>", "V 4.1.1"},
      {"lower", Failure::htmlErrorLower(), true, "<html>", "<HTML>"},
      {"refuse", Failure::refuse(), false, "", ""},
  };
  for (const FailureCase& c : cases) {
    server().failNext("update/filial400.ini", c.failure);
    const auto reply = platform::httpGet(url("update/filial400.ini"));
    EXPECT_EQ(reply.has_value(), c.reply) << c.name;
    if (!reply) continue;
    EXPECT_TRUE(reply->contains(QLatin1String(c.contains))) << c.name;
    EXPECT_FALSE(reply->contains(QLatin1String(c.notContains))) << c.name;
    if (c.failure == Failure::empty()) {
      EXPECT_TRUE(reply->isEmpty());
    }
  }
  // The one-shot failures are used up: the next request is answered normally.
  EXPECT_EQ(platform::httpGet(url("update/filial400.ini")), QStringLiteral("V 4.1.1"));
}

TEST_F(HttpGetTest, ASlowServerIsNoReplyAfterTheTimeOut) {
  ASSERT_TRUE(server().writeFile("update/filial400.ini", "V 4.1.1"));
  // The server would answer after a minute; its stop at the end of the test cuts that short.
  server().failNext("update/filial400.ini", Failure::delay(60000));
  EXPECT_FALSE(platform::httpGet(url("update/filial400.ini"), 1000).has_value());
  // Given up on its own time-out, long before the server would have answered: the server
  // still holds the request.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !server().requestPaths().isEmpty(); }, 30000));
  EXPECT_EQ(server().inHand(), 1);
}

TEST_F(HttpGetTest, AReplyLongerThanItsKindIsNoReply) {
  // A text reply up to its bound comes whole; one byte more, or a reply of 10 MB to a
  // request that expects a word, ends the request. A file stored as it came may be long.
  // Ten megabytes take their time on a busy machine: the time-out must not be what ends a
  // request here.
  constexpr int LongTransferMs = 60000;
  const QByteArray atBound(platform::MaxTextReplyBytes, 'a');
  const QByteArray tenMegabytes(10 << 20, 'b');
  ASSERT_TRUE(server().writeFile("DATA/k/data/big.ini", tenMegabytes));
  const struct {
    const char* what;
    QByteArray body;
    bool text;  // httpGet, else httpGetBytes
    bool comes;
  } cases[] = {
      {"text at its bound", atBound, true, true},
      {"text one byte over", atBound + 'x', true, false},
      {"text of 10 MB", tenMegabytes, true, false},
      {"file of 10 MB", tenMegabytes, false, true},
  };
  for (const auto& k : cases) {
    server().failNext(sim::AnyPath, sim::Failure::replyWith(k.body));
    const QString address = url("DATA/k/data/big.ini");
    std::optional<QByteArray> got;
    if (!k.text)
      got = platform::httpGetBytes(address, LongTransferMs);
    else if (const std::optional<QString> text = platform::httpGet(address, LongTransferMs))
      got = text->toLatin1();
    EXPECT_EQ(got.has_value(), k.comes) << k.what;
    if (got && k.comes) EXPECT_EQ(got->size(), k.body.size()) << k.what;
  }
  // The file as the server stores it.
  EXPECT_FALSE(platform::httpGet(url("DATA/k/data/big.ini"), LongTransferMs).has_value());
  EXPECT_EQ(platform::httpGetBytes(url("DATA/k/data/big.ini"), LongTransferMs), tenMegabytes);
}

TEST_F(HttpGetTest, NothingListeningIsNoReply) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  EXPECT_FALSE(platform::httpGet(QStringLiteral("http://127.0.0.1:%1/quendal/x").arg(port), 1000));
}

TEST_F(HttpGetTest, ReplyBytesAreReadAsAnsi) {
  QByteArray bytes;
  for (int b = 0x80; b <= 0x9F; ++b) bytes.append(char(b));
  bytes += "\xE4\xF6\xFC\xDF";
  ASSERT_TRUE(server().writeFile("DATA/k/mess/m.ini", bytes));
  const auto reply = platform::httpGet(url("DATA/k/mess/m.ini"));
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(reply->size(), 36);
  EXPECT_EQ(reply->at(0x00), QChar(0x20AC));  // euro sign
  EXPECT_EQ(reply->at(0x01), QChar(0x0081));  // unassigned: its C1 control
  EXPECT_EQ(reply->at(0x0A), QChar(0x0160));  // S with caron
  EXPECT_EQ(reply->at(0x13), QChar(0x201C));  // left double quotation mark
  EXPECT_EQ(reply->at(0x1F), QChar(0x0178));  // Y with diaeresis
  EXPECT_EQ(reply->mid(32), QStringLiteral("\u00e4\u00f6\u00fc\u00df"));
  EXPECT_EQ(platform::toAnsi(*reply), bytes);
}

TEST_F(HttpGetTest, TheUrlGoesOutAsTheSystemWroteIt) {
  const QString query = QStringLiteral(
      "K1;2024_3_7_9:5_MAIN_0_;von Filiale: A\r\nZeile \u00e4 \"x\" {y} |z| ^`<br>%20");
  const auto reply = platform::httpGet(url("DATA/addmess.cgi?") + query);
  ASSERT_TRUE(reply.has_value());
  const auto requests = server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, QStringLiteral("DATA/addmess.cgi"));
  EXPECT_EQ(requests[0].rawQuery,
            "K1;2024_3_7_9:5_MAIN_0_;von%20Filiale:%20A%0D%0AZeile%20%E4%20\"x\"%20{y}%20|z|%20^`"
            "<br>%20");
  // An escaped value arrives whole, "#", "&" and "+" included.
  const QString value = QStringLiteral("a#b&c+d 50%");
  ASSERT_TRUE(platform::httpGet(url("DATA/login.cgi?") + platform::escapeQueryValue(value)));
  EXPECT_EQ(server().requests().back().query(), value);
}

TEST_F(HttpGetTest, ConcurrentRequestsFromSeveralThreads) {
  ASSERT_TRUE(server().writeFile("update/filial400.ini", "V 4.1.1"));
  std::vector<std::future<std::optional<QString>>> replies;
  for (int i = 0; i < 8; ++i)
    replies.push_back(std::async(std::launch::async, [this] {
      return platform::httpGet(url("update/filial400.ini"), 30000);
    }));
  for (auto& r : replies) EXPECT_EQ(r.get(), QStringLiteral("V 4.1.1"));
  EXPECT_EQ(server().requests().size(), 8u);
}

// The reply with its status: the status and the body come apart, and whether the request went
// out at all is told beside them.
TEST(HttpReplyStatus, StatusBodyAndWhetherTheRequestWentOut) {
  using Answer = sim::IoModule::Answer;
  sim::IoModule module;
  ASSERT_TRUE(module.start(44));
  const QString url =
      QStringLiteral("http://127.0.0.44:%1/outputaccess0?PW=&State=ON&").arg(module.port());
  struct Case {
    const char* name;
    std::function<void()> answer;
    bool sent;
    int status;
    const char* body;
    bool succeeded;
    int timeoutMs = 30000;  // a reply that comes may take its time on a busy machine
  };
  const Case cases[] = {
      {"error status, plain body", [&] { module.scriptReply(500, "ERROR"); }, true, 500, "ERROR",
       false},
      {"success, a page of HTML",
       [&] { module.scriptReply(200, "<html><b>Relais 1: EIN</b></html>"); }, true, 200,
       "<html><b>Relais 1: EIN</b></html>", true},
      {"not found, empty body", [&] { module.scriptReply(404, ""); }, true, 404, "", false},
      {"success, empty body", [&] { module.scriptReply(200, ""); }, true, 200, "", true},
      {"cut without a reply", [&] { module.script(Answer::Silence); }, true, 0, "", false},
      {"too late", [&] { module.script(Answer::Late); }, true, 0, "", false, 1000},
  };
  // The late answer waits until the module stops: only the client's time-out ends it.
  module.setLateMs(60000);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.answer();
    const platform::HttpReply reply = platform::httpGetReply(url, k.timeoutMs);
    EXPECT_EQ(reply.sent, k.sent);
    EXPECT_EQ(reply.status, k.status);
    EXPECT_EQ(reply.answered(), k.status > 0);
    EXPECT_EQ(reply.body, QString::fromUtf8(k.body));
    EXPECT_EQ(reply.succeeded(), k.succeeded);
  }
  // The text GET still hands back the body of an error status.
  module.scriptReply(500, "ERROR");
  EXPECT_EQ(platform::httpGet(url, 30000), QStringLiteral("ERROR"));

  // Nothing listening, and a host the loopback guard refuses: nothing went out.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  for (const QString& unsent : {QStringLiteral("http://127.0.0.1:%1/allout?PW=&").arg(port),
                                QStringLiteral("http://192.168.2.17:85/allout?PW=&")}) {
    SCOPED_TRACE(unsent.toStdString());
    const platform::HttpReply reply = platform::httpGetReply(unsent, 400);
    EXPECT_FALSE(reply.sent);
    EXPECT_FALSE(reply.answered());
  }
}

TEST(ServerReply, OnlyTheExactConfirmationWordCounts) {
  const struct {
    std::optional<QString> reply;
    const char16_t* word;
    bool confirmed;
  } cases[] = {
      {QString("OK"), u"OK", true},          {QString("OK\r\n"), u"OK", false},
      {QString("OK\n"), u"OK", false},       {QString("ok"), u"ok", true},
      {QString("ok"), u"OK", false},         {QString("OK"), u"ok", false},
      {QString(" OK"), u"OK", false},        {QString("OK "), u"OK", false},
      {QString("OK\r\nmore"), u"OK", false}, {QString(), u"OK", false},
      {std::nullopt, u"OK", false},          {QString("<HTML>OK</HTML>"), u"OK", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::replyIs(c.reply, QStringView(c.word)), c.confirmed)
        << c.reply.value_or("<no reply>").toStdString();
}

}  // namespace
