// The gate poll's and the pager's rules without a window: the status request and its reply,
// the hygiene count and hold, the camera channel, the pager's call report and the sounds,
// and the bookkeeping of the poll's requests.
#include <gtest/gtest.h>

#include <climits>

#include "devices/gate_inputs.h"
#include "devices/pager.h"
#include "support/qt_print.h"

namespace {

using devices::IoEvent;

TEST(GateRules, StatusUrlTakesTheFieldsAsTyped) {
  EXPECT_EQ(devices::ioStatusUrl({"192", "168", "2", "31", "85"}),
            "http://192.168.2.31:85/allout?PW=&");
  EXPECT_EQ(devices::ioStatusUrl({"127", "0", "0", "012", "8080"}),
            "http://127.0.0.012:8080/allout?PW=&");
}

// A reply with a status and a body.
platform::HttpReply reply(int status, const QString& body) {
  platform::HttpReply r;
  r.sent = true;
  r.status = status;
  r.body = body;
  return r;
}

TEST(GateRules, StatusReplyFields) {
  struct Case {
    platform::HttpReply reply;
    bool answered;
    IoEvent event;
    std::optional<bool> door;
  };
  const Case cases[] = {
      {reply(200, "0;1;0;0"), true, IoEvent::First, false},
      {reply(200, "0;2;0;1"), true, IoEvent::Second, true},
      {reply(200, "7;0;9;1"), true, IoEvent::None, true},
      {reply(200, "7;0;9;0"), true, IoEvent::None, false},
      {reply(200, "0;1.0;0;1.0"), true, IoEvent::None, true},  // field 1 is compared as text
      {reply(200, "0; 1;0;1x"), true, IoEvent::None, true},
      {reply(200, "0;01;0;1.5"), true, IoEvent::None, false},
      {reply(200, "0;1;0;abc"), true, IoEvent::First, false},
      {reply(200, "0;1;0;0;9;9"), true, IoEvent::First, false},  // later fields are ignored
      {reply(200, "0;1"), true, IoEvent::First, std::nullopt},   // no field 3: the door stays
      {reply(200, "garbled"), true, IoEvent::None, std::nullopt},
      {reply(200, ";;;"), true, IoEvent::None, false},
      // The status decides whether the module answered, never the body: a page of HTML with
      // success is an answer (without an event), an empty body too.
      {reply(200, "<html><body>Eingang 1: AUS</body></html>"), true, IoEvent::None, std::nullopt},
      {reply(200, ""), true, IoEvent::None, std::nullopt},
      {reply(204, ""), true, IoEvent::None, std::nullopt},
      // No answer: the substitute "0;0", no event and no door state, whatever the body says.
      {reply(500, "0;1;0;1"), false, IoEvent::None, std::nullopt},
      {reply(404, "ERROR"), false, IoEvent::None, std::nullopt},
      {reply(0, ""), false, IoEvent::None, std::nullopt},
      {platform::HttpReply{}, false, IoEvent::None, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.reply.status).arg(c.reply.body).toStdString());
    EXPECT_EQ(devices::moduleAnswered(c.reply), c.answered);
    const devices::IOStatusReply status = devices::readIOStatusReply(c.reply);
    EXPECT_EQ(status.event(), c.event);
    EXPECT_EQ(status.doorOpen(), c.door);
  }
}

TEST(GateRules, HygieneCountFindsTheMissingConfirmations) {
  struct Case {
    bool dispenser, thermal;
    const char* h1;
    const char* h2;
    int count;
  };
  const Case cases[] = {
      {false, false, "0", "0", 0},  {true, false, "0", "0", 1},
      {true, false, "1", "0", 0},   {false, true, "0", "1", 0},
      {true, true, "1", "0", 1},    {true, true, "1", "1", 0},
      {true, true, "0", "0", 2},    {false, false, "1", "1", 0},
      {true, false, "1.0", "0", 0},  // the flag's numeric value
      {true, false, "2", "0", 1},   {false, true, "0", "x", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(devices::hygieneCount(c.dispenser, c.thermal, c.h1, c.h2), c.count)
        << c.dispenser << c.thermal << " " << c.h1 << " " << c.h2;
}

TEST(GateRules, HygieneHoldLastsAtLeastASecond) {
  EXPECT_EQ(devices::hygieneHoldMs("60"), 60000);
  EXPECT_EQ(devices::hygieneHoldMs("30 s"), 30000);
  EXPECT_EQ(devices::hygieneHoldMs("1.5"), 1500);
  EXPECT_EQ(devices::hygieneHoldMs("2.0625"), 2062);  // 2062.5 ms: half to even
  EXPECT_EQ(devices::hygieneHoldMs("2.1875"), 2188);
  // A hold that would never end: zero, no number, negative, below a second.
  for (const char* text : {"0", "", "abc", "-5", "0.2"})
    EXPECT_EQ(devices::hygieneHoldMs(text), 1000) << text;
  EXPECT_EQ(devices::hygieneHoldMs("99999999999"), INT_MAX);
}

TEST(GateRules, CameraChannelOfAStation) {
  EXPECT_EQ(devices::cameraChannel("3"), 2);
  EXPECT_EQ(devices::cameraChannel("1"), 0);
  EXPECT_EQ(devices::cameraChannel("32"), 31);
  // Less 1 first, then to the nearest (halves to even): 1.5 is 2, 2.5 is 2, 0.5 is 0.
  EXPECT_EQ(devices::cameraChannel("2.5"), 2);
  EXPECT_EQ(devices::cameraChannel("3.5"), 2);
  EXPECT_EQ(devices::cameraChannel("1.5"), 0);
  EXPECT_EQ(devices::cameraChannel("99999"), 32767);
  // No camera: no channel (an empty box would select channel -1).
  for (const char* text : {"", "0", "abc", "-3", "0.4"})
    EXPECT_EQ(devices::cameraChannel(text), std::nullopt) << text;
}

TEST(PagerRules, CallReportBytes) {
  const QByteArray fixed =
      QByteArray::fromHex("00 01 313032303330 02 30383030303130 00 30313232333334313030 03 04 00");
  const QByteArray report = devices::pagerCallReport("3");
  ASSERT_EQ(report.size(), 65);
  for (int i = 0; i < 30; ++i) {
    if (i != 16) {
      EXPECT_EQ(report[i], fixed[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(report.mid(29), QByteArray(36, '\0'));
  struct Case {
    const char* number;
    char digit;
  };
  // The counter "1", gates "2" to "6", every manipulation alarm "7", anything else 00.
  const Case cases[] = {{"0", '1'},   {"1", '2'}, {"3", '4'},  {"5", '6'},
                        {"6", '7'},   {"8", '7'}, {"10", '7'}, {"11", '\0'},
                        {"-1", '\0'}, {"", '1'},  {"2.5", '3'}};
  for (const Case& c : cases)
    EXPECT_EQ(devices::pagerCallReport(c.number)[16], c.digit) << c.number;
}

TEST(PagerRules, AlarmSoundOfAKind) {
  const char* chosen[] = {"Ring01",   "S_Morse",   "S_Sirene", "S_Telefon",
                          "S_Wecker", "S_Glocken", "ALERT"};
  for (int index = 0; index < 7; ++index) {
    EXPECT_EQ(devices::alarmSoundName(1, index), QString(chosen[index]));
    EXPECT_EQ(devices::alarmSoundName(2, index), "ALERT");
  }
  EXPECT_EQ(devices::alarmSoundName(1, -1), std::nullopt);
  EXPECT_EQ(devices::alarmSoundName(1, 7), std::nullopt);
  EXPECT_EQ(devices::alarmSoundName(2, -1), "ALERT");
  EXPECT_EQ(devices::alarmSoundName(0, 0), std::nullopt);
  EXPECT_EQ(devices::alarmSoundName(3, 0), std::nullopt);
  EXPECT_EQ(devices::alarmSoundFile("ALERT"), "c:\\ProgramData\\Qor\\quendal\\ALERT.wav");
}

// Each module is asked on its own: not again while its request is out or its reply waits;
// a reply waits until it is taken, and is dropped when the module is no longer polled.
TEST(GatePollBookkeeping, EachModuleIsAskedOnItsOwn) {
  devices::IoPoll poll;
  const int gate1 = devices::IoPoll::gateSlot(1), gate2 = devices::IoPoll::gateSlot(2);
  EXPECT_FALSE(poll.due(gate1));  // not polled
  poll.setPolled(gate1, true);
  poll.setPolled(gate2, true);
  ASSERT_TRUE(poll.due(gate1));
  poll.asked(gate1);
  poll.asked(gate2);
  EXPECT_TRUE(poll.asking());
  EXPECT_FALSE(poll.due(gate1));

  // Gate 2 answers while gate 1's request is out: its reply waits to be taken, by itself.
  poll.replied(gate2, reply(200, "0;1;0;0"));
  EXPECT_TRUE(poll.waiting());
  EXPECT_FALSE(poll.due(gate2));  // not asked again before its reply is taken
  EXPECT_EQ(poll.take(gate1), std::nullopt);
  const auto taken = poll.take(gate2);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->body, "0;1;0;0");
  EXPECT_FALSE(poll.waiting());
  EXPECT_TRUE(poll.due(gate2));
  EXPECT_FALSE(poll.due(gate1));  // still out
  EXPECT_TRUE(poll.asking());

  // Gate 1's time-out comes: no answer, kept like any reply.
  poll.replied(gate1, platform::HttpReply{});
  EXPECT_FALSE(poll.asking());
  EXPECT_TRUE(poll.waiting());
  EXPECT_EQ(poll.take(gate1)->status, 0);

  // A module switched off loses what waits, and a reply coming after is not kept.
  poll.asked(gate1);
  poll.replied(gate2, reply(200, "0;2;0;0"));
  poll.setPolled(gate2, false);
  poll.setPolled(gate1, false);
  EXPECT_FALSE(poll.waiting());
  poll.replied(gate1, reply(200, "0;1;0;0"));
  EXPECT_FALSE(poll.waiting());
  EXPECT_FALSE(poll.asking());
}

}  // namespace
