// The settling of record requests without reply on its own: its file, read and written,
// and its windows on the manual clock against the loopback central server.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimer>

#include "guest/guest_record.h"
#include "guest/record_settling.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/paths.h"
#include "support/central_server_fixture.h"

namespace {

// A wire record of 16 fields; `first` makes its identity.
QString wireOf(const QString& first, const QString& rest = QStringLiteral("50")) {
  QStringList fields{first};
  for (int i = 1; i < 16; ++i) fields << rest;
  return fields.join(QStringLiteral("---"));
}

TEST(UnsettledFile, LinesOfEveryVersionAndWhatIsNoLine) {
  const QString wire = wireOf("49-50");
  const struct {
    QString line;
    bool read;
    bool putBack;
    bool previousForm;
    int looks;
  } cases[] = {
      // Written before the looks were kept: all of them are still owed.
      {"10002;1;0;" + wire, true, true, false, guest::SettleLooks},
      {"10002;0;1;" + wire + ";0", true, false, true, 0},
      {"10001;1;1;" + wire + ";2", true, true, true, 2},
      {"10002;1;0;" + wire + ";4", false},
      {"10002;1;0;" + wire + ";x", false},
      {"10002;1;0;" + wire + ";-1", false},
      {"10002;2;0;" + wire, false},
      {"10002;1;;" + wire, false},
      {";1;0;" + wire, false},
      {"100 02;1;0;" + wire, false},
      {"10002;1;0;" + wire.left(wire.size() / 2), false},
      {"10002;1;0", false},
      {"10002;1;0;" + wire + ";1;1", false},
      {QString::fromLatin1("\x13\xff\x80"), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line.toStdString());
    const guest::UnsettledFile read = guest::ParseUnsettledFile(k.line + "\r\n");
    ASSERT_EQ(read.lines.size(), k.read ? 1 : 0);
    EXPECT_EQ(read.damaged, k.read ? 0 : 1);
    if (!k.read) continue;
    EXPECT_EQ(read.lines[0].branch, k.line.section(';', 0, 0));
    EXPECT_EQ(read.lines[0].wire, wire);
    EXPECT_EQ(read.lines[0].putBack, k.putBack);
    EXPECT_EQ(read.lines[0].previousForm, k.previousForm);
    EXPECT_EQ(read.lines[0].looks, k.looks);
  }
}

}  // namespace
