// The demo customer's synthetic guests: stored as the console's store stores a guest, so
// the demo station can load and search them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "central_server.h"
#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/guest_record.h"
#include "guest/record_codec.h"
#include "guests/guest_generator.h"
#include "platform/files.h"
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
    ASSERT_EQ(lines.size(), 50);
    for (const QString& line : lines) {
      const QStringList fields =
          guest::DecodeRecordLine(line, QString(sim::DemoLoginId)).split("---");
      ASSERT_GE(fields.size(), 16) << line;
      guest::GuestFields stored;
      for (int i = 0; i < 16; ++i) stored[i] = i == 0 ? fields[i] : guest::EncodeTokens(fields[i]);
      EXPECT_EQ(fields[0], guest::BuildGuestKey(stored));
      EXPECT_EQ(fields[15].section(';', 1, 1), branch);
    }
    EXPECT_TRUE(platform::readTextFile(base + "/timestamp/" + branch + ".ini")
                    .value_or(QString())
                    .contains("%20"));
  }
  // Seeding again leaves guest files that hold guests as they are.
  const QString first =
      dir.path() + "/DATA/" + sim::DemoFolder + "/data/" + sim::DemoBranches[0] + ".ini";
  const QByteArray before = *platform::readFileBytes(first);
  ASSERT_TRUE(sim::seedDemoGuests(dir.path(), 10));
  EXPECT_EQ(*platform::readFileBytes(first), before);
}

}  // namespace
