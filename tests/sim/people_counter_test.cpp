// The people counter simulator as the client and the demo rely on it: counting, the
// "INMAX" shape, the scripted answers, and one counter per address and port.
#include "people_counter.h"

#include <gtest/gtest.h>

#include "platform/http.h"

namespace {

using Answer = sim::PeopleCounter::Answer;

TEST(PeopleCounterSim, CountsAnswersAndRecords) {
  sim::PeopleCounter counter(2);
  ASSERT_TRUE(counter.start(30, 0));
  const QString base = QStringLiteral("http://127.0.0.30:%1").arg(counter.port());
  const auto get = [&](const char* path) {
    return platform::httpGet(base + QLatin1String(path), 30000).value_or("<no reply>");
  };
  // Own answers: the count after IN and OUT (never below 0), present-maximum, signs of life.
  const std::pair<const char*, const char*> own[] = {
      {"/INMAX", "0-2"}, {"/OUT", "0"},          {"/IN", "1"},  {"/IN", "2"},
      {"/IN", "3"},      {"/INMAX", "3-2"},      {"/OUT", "2"}, {"/GETCAP", "2"},
      {"/GETPOS", "2"},  {"/", "People Counter"}};
  for (const auto& [path, reply] : own) EXPECT_EQ(get(path), reply) << path;
  EXPECT_TRUE(get("/RESET").contains("404"));
  EXPECT_EQ(counter.requests().size(), 11);
  EXPECT_EQ(counter.requests().first(), "/INMAX");
  EXPECT_EQ(counter.requests().last(), "/RESET");

  // Scripted answers in turn, then the default again. A fixed text and an empty body still
  // count; silence and an error page do not.
  counter.script(Answer::reply("80-80"));
  counter.script(Answer::empty());
  counter.script(Answer::silence());
  counter.script(Answer::errorPage());
  EXPECT_EQ(get("/INMAX"), "80-80");
  EXPECT_EQ(get("/IN"), "");
  EXPECT_EQ(get("/IN"), "<no reply>");
  EXPECT_TRUE(get("/OUT").contains("500 Internal Server Error"));
  EXPECT_EQ(counter.present(), 3);
  EXPECT_EQ(get("/INMAX"), "3-2");
  counter.setDefault(Answer::silence());
  EXPECT_EQ(get("/INMAX"), "<no reply>");
  EXPECT_EQ(get("/INMAX"), "<no reply>");
}

TEST(PeopleCounterSim, OneCounterPerAddressAndPort) {
  sim::PeopleCounter first, second;
  ASSERT_TRUE(first.start(31, 0));
  EXPECT_EQ(first.address(), "127.0.0.31");
  EXPECT_FALSE(second.start(31, first.port()));
  EXPECT_FALSE(second.start(0, 0));
  ASSERT_TRUE(second.startOnFreeAddress(31, 32, first.port()));
  EXPECT_EQ(second.address(), "127.0.0.32");
  second.setPresent(5);
  EXPECT_EQ(platform::httpGet(QStringLiteral("http://127.0.0.32:%1/INMAX").arg(second.port())),
            "5-80");
  EXPECT_EQ(platform::httpGet(QStringLiteral("http://127.0.0.31:%1/INMAX").arg(first.port())),
            "0-80");
  second.stop();
  EXPECT_TRUE(second.address().isEmpty());
}

}  // namespace
