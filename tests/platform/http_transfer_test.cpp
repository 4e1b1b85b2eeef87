// How long a request may take, against a loopback peer that sends at a pace of its own: a
// file is taken as long as its bytes flow, however long that takes, and cut when they stall
// or the whole transfer outlasts its cap; a text reply is cut at its time-out whatever
// flows. What is asserted is what came and what the peer could send, not how long it took.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/http.h"
#include "support/paced_peer.h"

namespace {

// The time-out of these requests: short, so that a transfer of a few seconds spans several.
constexpr int TimeOutMs = 1000;
const QString kFile = QStringLiteral("quendal/DATA/k/data/10001.ini");

QByteArray fileOf(qsizetype size) {
  QByteArray body;
  body.reserve(size);
  for (qsizetype i = 0; body.size() < size; ++i) body += QByteArray::number(i % 97) + "---";
  body.truncate(size);
  return body;
}

class HttpTransfer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer_.start()); }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(peer_.port()) + kFile; }
  testsupport::PacedPeer peer_;
};

TEST_F(HttpTransfer, AFileThatFlowsOverSeveralTimeOutsIsTaken) {
  // 320 KB in pieces of 8 KB every 100 ms: about four time-outs long, never idle for long.
  const QByteArray body = fileOf(320 * 1024);
  peer_.pace(kFile, {body, 8 * 1024, 100});
  EXPECT_EQ(platform::httpGetBytes(url(), TimeOutMs), body);
  ASSERT_TRUE(QTest::qWaitFor([this] { return peer_.ended(kFile); }, 60000));
  EXPECT_TRUE(peer_.outcome(kFile).complete);
}

TEST_F(HttpTransfer, AFileIsCutWhenItsBytesStall) {
  const QByteArray body = fileOf(64 * 1024);
  const struct {
    const char* what;
    testsupport::PacedReply reply;
    qsizetype sentBeforeCut;  // negative: some, but not all
  } cases[] = {
      // Half the file, then nothing until the client gives up.
      {"stall in the middle", {body, 8 * 1024, 100, 32 * 1024}, 32 * 1024},
      // A server that accepts and then says nothing.
      {"silent from the start", {body, 8 * 1024, 100, 0}, 0},
      // A byte every 100 ms: bytes come, far below any line's rate.
      {"drip", {body, 1, 100}, -1},
  };
  for (const auto& c : cases) {
    peer_.pace(kFile, c.reply);
    EXPECT_FALSE(platform::httpGetBytes(url(), TimeOutMs).has_value()) << c.what;
    ASSERT_TRUE(QTest::qWaitFor([this] { return peer_.ended(kFile); }, 60000)) << c.what;
    const testsupport::PacedOutcome seen = peer_.outcome(kFile);
    EXPECT_TRUE(seen.clientClosed) << c.what;
    if (c.sentBeforeCut >= 0)
      EXPECT_EQ(seen.bytesSent, c.sentBeforeCut) << c.what;
    else
      EXPECT_LT(seen.bytesSent, body.size()) << c.what;
  }
}

TEST_F(HttpTransfer, AFileThatFlowsLongerThanTheWholeCapIsCut) {
  // The same steady flow as above, with a cap for the whole transfer shorter than it takes.
  const QByteArray body = fileOf(320 * 1024);
  peer_.pace(kFile, {body, 8 * 1024, 100});
  EXPECT_FALSE(platform::httpGetBytes(url(), TimeOutMs, 1500).has_value());
  ASSERT_TRUE(QTest::qWaitFor([this] { return peer_.ended(kFile); }, 60000));
  EXPECT_TRUE(peer_.outcome(kFile).clientClosed);
  EXPECT_LT(peer_.outcome(kFile).bytesSent, body.size());
}

TEST_F(HttpTransfer, ATextReplyIsCutAtItsTimeOutWhateverFlows) {
  const struct {
    const char* what;
    testsupport::PacedReply reply;
  } cases[] = {
      // One byte a second: the reply would take ten time-outs.
      {"drip of a byte a second", {"V 4.1.1 ok", 1, 1000}},
      // A long text flowing steadily for about three time-outs.
      {"steady flow", {fileOf(240 * 1024), 8 * 1024, 100}},
  };
  for (const auto& c : cases) {
    peer_.pace(kFile, c.reply);
    EXPECT_FALSE(platform::httpGet(url(), TimeOutMs).has_value()) << c.what;
    ASSERT_TRUE(QTest::qWaitFor([this] { return peer_.ended(kFile); }, 60000)) << c.what;
    EXPECT_TRUE(peer_.outcome(kFile).clientClosed) << c.what;
    EXPECT_LT(peer_.outcome(kFile).bytesSent, c.reply.body.size()) << c.what;
    // The same request with its status apart is cut alike.
    EXPECT_FALSE(platform::httpGetReply(url(), TimeOutMs).answered()) << c.what;
  }
}

TEST(TransferStallWatch, StallsWhenTooFewBytesCameWithinTheWindow) {
  // A window of 1000 ms at 4 KB/s: 4096 bytes must come within every second.
  struct Step {
    qint64 atMs;
    qint64 bytes;
    bool flowing;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"nothing at all", {{0, 0, true}, {500, 0, true}, {999, 0, true}, {1000, 0, false}}},
      {"a steady flow",
       {{0, 0, true},
        {400, 3000, true},
        {1000, 8000, true},
        {2000, 16000, true},
        {3000, 24000, true}}},
      {"a flow, then a stall",
       {{0, 0, true},
        {500, 50000, true},
        {1000, 100000, true},
        {1900, 100000, true},
        {2000, 100000, false}}},
      {"a drip below the rate",
       {{0, 0, true}, {300, 1000, true}, {600, 2000, true}, {1000, 3000, false}}},
      {"a late start that then flows",
       {{0, 0, true}, {900, 0, true}, {950, 5000, true}, {1500, 10000, true}}},
      // Sparse calls while idle: the window's start is the last sample before it.
      {"sparse calls", {{0, 0, true}, {2500, 4000, false}}},
  };
  for (const auto& c : cases) {
    platform::TransferStallWatch watch(1000, 4096);
    for (const Step& s : c.steps)
      EXPECT_EQ(watch.flowing(s.atMs, s.bytes), s.flowing) << c.what << " at " << s.atMs;
  }
}

}  // namespace
