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

TEST(GateRules, StatusReplyFields) {
  struct Case {
    std::optional<QString> reply;
    bool answered;
    IoEvent event;
    std::optional<bool> door;
  };
  const Case cases[] = {
      {QString("0;1;0;0"), true, IoEvent::First, false},
      {QString("0;2;0;1"), true, IoEvent::Second, true},
      {QString("7;0;9;1"), true, IoEvent::None, true},
      {QString("7;0;9;0"), true, IoEvent::None, false},
      {QString("0;1.0;0;1.0"), true, IoEvent::None, true},  // field 1 is compared as text
      {QString("0; 1;0;1x"), true, IoEvent::None, true},
      {QString("0;01;0;1.5"), true, IoEvent::None, false},
      {QString("0;1;0;abc"), true, IoEvent::First, false},
      {QString("0;1;0;0;9;9"), true, IoEvent::First, false},  // later fields are ignored
      {QString("0;1"), true, IoEvent::First, std::nullopt},   // no field 3: the door stays
      {QString("garbled"), true, IoEvent::None, std::nullopt},
      {QString(";;;"), true, IoEvent::None, false},
      // No answer: the substitute "0;0", no event and no door state.
      {std::nullopt, false, IoEvent::None, std::nullopt},
      {QString(), false, IoEvent::None, std::nullopt},
      {QString("<HTML><BODY>500 Internal Server Error</BODY></HTML>"), false, IoEvent::None,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.value_or("<no reply>").toStdString());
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

// The poll waits for the modules that answered last time; a silent one is not waited for,
// and its late reply is kept for the next tick.
TEST(GatePollBookkeeping, SilentModulesAreNotWaitedFor) {
  devices::IoPoll poll;
  const int gate1 = devices::IoPoll::gateSlot(1), gate2 = devices::IoPoll::gateSlot(2);
  poll.modules[gate1].planned = poll.modules[gate2].planned = true;
  poll.modules[gate1].inFlight = poll.modules[gate2].inFlight = true;
  EXPECT_FALSE(poll.complete());
  poll.replied(gate2, QString("0;1;0;0"));
  EXPECT_FALSE(poll.complete());  // gate 1 answered before: it is waited for
  poll.replied(gate1, std::nullopt);
  EXPECT_TRUE(poll.complete());
  EXPECT_TRUE(poll.modules[gate1].silent);
  EXPECT_EQ(poll.take(gate1), std::nullopt);
  EXPECT_EQ(poll.take(gate2), QString("0;1;0;0"));
  poll.close();

  // Next tick: gate 1 silent with a request out, gate 2 asked again.
  poll.modules[gate1].planned = poll.modules[gate2].planned = true;
  poll.modules[gate1].inFlight = poll.modules[gate2].inFlight = true;
  EXPECT_FALSE(poll.complete());
  poll.replied(gate2, QString("0;0;0;0"));
  EXPECT_TRUE(poll.complete());
  EXPECT_EQ(poll.take(gate1), std::nullopt);
  EXPECT_TRUE(poll.modules[gate1].inFlight);  // its request stays out
  poll.close();
  // Its reply comes between the ticks: it is kept, and the module is waited for again.
  poll.replied(gate1, QString("0;2;0;0"));
  EXPECT_FALSE(poll.modules[gate1].silent);
  poll.modules[gate1].planned = true;
  EXPECT_TRUE(poll.complete());
  EXPECT_EQ(poll.take(gate1), QString("0;2;0;0"));

  // A skipped tick drops what its planned modules said.
  poll.modules[gate2].planned = true;
  poll.replied(gate2, QString("0;1;0;0"));
  poll.skip();
  EXPECT_FALSE(poll.modules[gate2].reply.has_value());
  EXPECT_FALSE(poll.open);
}

}  // namespace
