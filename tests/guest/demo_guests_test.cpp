// The demo customer's synthetic guests: stored as the console's store stores a guest, so
// the demo station can load and search them.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "central_server.h"
#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/guest_record.h"
#include "guest/record_codec.h"
#include "guests/guest_generator.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "startup/branch_settings.h"
#include "support/build_paths.h"
#include "support/qt_print.h"

namespace {

QStringList fileLines(const QString& path) {
  return platform::readTextFile(path).value_or(QString()).split("\r\n", Qt::SkipEmptyParts);
}

TEST(DemoGuests, EveryBranchGetsGuestsThatDecodeWithTheDemoLogin) {
  QTemporaryDir dir;
  ASSERT_TRUE(sim::seedDemo(dir.path()));
  ASSERT_TRUE(sim::seedDemoGuests(dir.path(), 50));
  for (const QString& branch : sim::DemoBranches) {
    SCOPED_TRACE(branch.toStdString());
    const QString base = dir.path() + "/DATA/" + sim::DemoFolder;
    const QStringList lines = fileLines(base + "/data/" + branch + ".ini");
    // The first branch also holds a guest without a document and the guest under its
    // house ban.
    const bool first = branch == sim::DemoBranches.first();
    ASSERT_EQ(lines.size(), first ? 52 : 50);
    for (const QString& line : lines) {
      const QStringList fields =
          guest::DecodeRecordLine(line, QString(sim::DemoLoginId)).split("---");
      ASSERT_GE(fields.size(), 16) << line;
      guest::GuestFields stored;
      for (int i = 0; i < 16; ++i) stored[i] = i == 0 ? fields[i] : guest::EncodeTokens(fields[i]);
      EXPECT_EQ(fields[0], guest::BuildGuestKey(stored));
      EXPECT_EQ(fields[15].section(';', 1, 1), branch);
    }
    if (first) {
      const QStringList banned =
          guest::DecodeRecordLine(lines.last(), QString(sim::DemoLoginId)).split("---");
      EXPECT_EQ(banned.value(1), "Sperling");
      EXPECT_EQ(banned.value(15), "01.01.2021 10:00:00;10001;1;31.12.2099");
      const QStringList unchecked =
          guest::DecodeRecordLine(lines.at(lines.size() - 2), QString(sim::DemoLoginId))
              .split("---");
      EXPECT_EQ(unchecked.value(1), "Kraus");
      EXPECT_EQ(unchecked.value(12), "xy");
    }
    EXPECT_TRUE(platform::readTextFile(base + "/timestamp/" + branch + ".ini")
                    .value_or(QString())
                    .contains("%20"));
  }
  // Seeding again leaves guest files that hold guests as they are.
  const QString firstFile =
      dir.path() + "/DATA/" + sim::DemoFolder + "/data/" + sim::DemoBranches[0] + ".ini";
  const QByteArray before = *platform::readFileBytes(firstFile);
  ASSERT_TRUE(sim::seedDemoGuests(dir.path(), 10));
  EXPECT_EQ(*platform::readFileBytes(firstFile), before);
}

TEST(DemoGuests, TheDemoStationAsksTheRegisterFromEighteen) {
  QTemporaryDir dir;
  ASSERT_TRUE(sim::seedDemoSettings(dir.path()));
  const QByteArray copy =
      *platform::readFileBytes(dir.path() + "/DATA/" + sim::DemoFolder + "/x10001.ini");
  const auto stored = startup::storedSettingsFromReply(platform::fromAnsi(copy));
  ASSERT_TRUE(stored.has_value()) << copy.constData();
  EXPECT_EQ(platform::ini::findValue(*stored, u"clients", u"OASIS"), QByteArray("1"));
  for (const char16_t* key : {u"COVIDLOG", u"COVID3G"})
    EXPECT_EQ(platform::ini::findValue(*stored, u"clients", key), QByteArray("1"))
        << QString::fromUtf16(key).toStdString();
  EXPECT_EQ(platform::ini::findValue(*stored, u"settings", u"abj"), QByteArray("0"));
  // Guest pictures and the document check on.
  EXPECT_EQ(platform::ini::findValue(*stored, u"settings", u"Gpic"), QByteArray("1"));
  EXPECT_EQ(platform::ini::findValue(*stored, u"settings", u"DC"), QByteArray("1"));
  // The counter's door through the module of station 1, whose gate input is polled.
  EXPECT_EQ(platform::ini::findValue(*stored, u"settings", u"RP"),
            QByteArray::number(sim::DemoRelayPort));
  EXPECT_TRUE(platform::ini::findValue(*stored, u"settings", u"G1")
                  ->startsWith("1-" + QByteArray::number(sim::DemoRelayOctet) + "-"));
  EXPECT_TRUE(platform::ini::findValue(*stored, u"settings", u"G0")->endsWith("-1"));
  // The people counter on, at the demo's counter simulator; admissions counted in, leaving
  // guests booked out on the present-guests list of the attendance list with its 3G proof.
  const std::pair<const char16_t*, QByteArray> counter[] = {
      {u"Aktiv", "1"},
      {u"IP", "127.0.0." + QByteArray::number(sim::DemoCounterOctet)},
      {u"QNoIP", "0"},
      {u"QNoIP2", "3"}};
  for (const auto& [key, value] : counter)
    EXPECT_EQ(platform::ini::findValue(*stored, u"PCount", key), value)
        << QString::fromUtf16(key).toStdString();
  for (const char16_t* key : {u"OASISUser", u"OASISpwd"}) {
    const auto value = platform::ini::findValue(*stored, u"clients", key);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(guest::decodierPWD(QString::fromLatin1(*value)), QStringLiteral("demo"));
  }
  // A station's own upload is not overwritten by seeding again.
  platform::writeFileAtomic(dir.path() + "/DATA/" + sim::DemoFolder + "/x10001.ini", "[x],a=1");
  ASSERT_TRUE(sim::seedDemoSettings(dir.path()));
  EXPECT_EQ(platform::readFileBytes(dir.path() + "/DATA/" + sim::DemoFolder + "/x10001.ini"),
            QByteArray("[x],a=1"));
}

// The demo server as scripts/run starts it: its branch files hold every guest once, so a
// search lists no guest twice.
TEST(DemoGuests, TheDemoServersBranchFilesHoldNoGuestTwice) {
  QTemporaryDir dir;
  QProcess sim;
  sim.start(testsupport::builtFile(QStringLiteral(QUENDAL_SIM_EXE)),
            {"--host", "127.0.0.1", "--port", "0", "--data", dir.path(), "--seed-demo"});
  ASSERT_TRUE(sim.waitForStarted(30000));
  // It seeds before it listens.
  QByteArray out;
  QDeadlineTimer deadline(60000);
  while (!out.contains("listening") && !deadline.hasExpired() &&
         sim.state() != QProcess::NotRunning) {
    sim.waitForReadyRead(200);
    out += sim.readAllStandardOutput();
  }
  sim.terminate();
  sim.waitForFinished(30000);
  ASSERT_TRUE(out.contains("listening")) << out.constData();

  QMap<QString, QString> keys;  // guest key -> where first seen
  int guests = 0;
  for (const QString& branch : sim::DemoBranches) {
    const QStringList lines =
        fileLines(dir.path() + "/DATA/" + sim::DemoFolder + "/data/" + branch + ".ini");
    EXPECT_GE(lines.size(), 200) << branch.toStdString();
    QSet<QString> records;
    for (int i = 0; i < lines.size(); ++i) {
      const QString record = guest::DecodeRecordLine(lines[i], QString(sim::DemoLoginId));
      const QStringList fields = record.split("---");
      ASSERT_GE(fields.size(), 16) << lines[i].toStdString();
      const QString where =
          QStringLiteral("%1 line %2 (%3 %4)").arg(branch).arg(i + 1).arg(fields[1], fields[2]);
      EXPECT_FALSE(records.contains(record)) << "the same record again: " << where.toStdString();
      records.insert(record);
      EXPECT_FALSE(keys.contains(fields[0]))
          << where.toStdString() << " has the key of " << keys.value(fields[0]).toStdString();
      keys.insert(fields[0], where);
      ++guests;
    }
  }
  EXPECT_EQ(keys.size(), guests);
}

}  // namespace
