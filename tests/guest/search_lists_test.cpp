// The local guest lists: reading a branch guest data file, filling the search list, and the
// search list's word matching.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "guest/field_scramble.h"
#include "guest/guest_files.h"
#include "guest/guest_list.h"
#include "guest/guest_record.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "support/qt_print.h"

namespace {

const QString LoginId = QStringLiteral("ab3xyz");

// The wire line of a guest, as the record's save builds it.
QString wireLine(const std::array<QString, 16>& fields) {
  QRandomGenerator random(7);
  QStringList parts;
  for (int i = 0; i < 16; ++i)
    parts << guest::WireCodes(guest::EncodeField(i, fields[i], LoginId, random).value());
  return parts.join(QStringLiteral("---"));
}

std::array<QString, 16> guestFields(const QString& family, const QString& first,
                                    const QString& key) {
  return {key,     family,        first,       "xy",     "xy", "01.02.1980",      "Berlin",
          "10115", "Berlin",      "Hauptstr.", "030123", "5",  "Personalausweis", "xy",
          "xy",    "0-01.01.2020"};
}

class LocalGuestLists : public ::testing::Test {
 protected:
  void SetUp() override { start::instance().quendalID = LoginId; }
  void TearDown() override { forms::unloadAll(); }
  void putClientData(const QByteArray& bytes) {
    platform::writeFileAtomic(DataFolder::file(QStringLiteral("clientdata.ini")), bytes);
  }
  void setGDup(const char* value) {
    if (value)
      iniDateien::SaveINISetting(startup::clIni(), "start", "GDup", QString::fromUtf8(value));
  }
};

TEST_F(LocalGuestLists, ReadFilesCaseTable) {
  struct Case {
    const char* name;
    QByteArray file;
    const char* gdup;  // nullptr: key missing
    QStringList expected;
  };
  const Case cases[] = {
      {"10 chars skipped, 11 kept", "0123456789\r\n01234567890\r\n", nullptr, {"01234567890"}},
      {"angle brackets skipped",
       "<html>1234567890\r\n12345>67890x\r\n12345678901\r\n",
       nullptr,
       {"12345678901"}},
      {"%20 after the length test",
       "ab%20cd%20ef\nabcdefghijk",
       nullptr,
       {"ab cd ef", "abcdefghijk"}},
      {"GDup missing keeps repeats",
       "abcdefghijk\nabcdefghijk\n",
       nullptr,
       {"abcdefghijk", "abcdefghijk"}},
      {"GDup 0 keeps repeats", "abcdefghijk\nabcdefghijk\n", "0", {"abcdefghijk", "abcdefghijk"}},
      {"GDup 1 drops later repeats",
       "aaaaaaaaaaa\nbbbbbbbbbbb\naaaaaaaaaaa\nbbbbbbbbbbb\nccccccccccc",
       "1",
       {"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc"}},
      {"GDup empty is on", "abcdefghijk\nabcdefghijk\n", "", {"abcdefghijk"}},
      {"GDup other value is on", "abcdefghijk\nabcdefghijk\n", "x", {"abcdefghijk"}},
      {"case differs: both stay",
       "abcdefghijk\nABCdefghijk\n",
       "1",
       {"abcdefghijk", "ABCdefghijk"}},
      {"%20 and blank equal after replacement",
       "abc%20defghij\nabc defghij\n",
       "1",
       {"abc defghij"}},
      {"File Not reaches List1", "File Not Found\r\n", nullptr, {"File Not Found"}},
      {"CR only line ends", "abcdefghijk\rbcdefghijkl", nullptr, {"abcdefghijk", "bcdefghijkl"}},
      {"empty file", "", "1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forms::unloadAll();
    platform::deleteFile(startup::clIni());
    start::instance().quendalID = LoginId;
    putClientData(c.file);
    setGDup(c.gdup);
    cMain& console = cMain::instance();
    console.List1 = QStringList{"left over"};
    console.Read_Files();
    EXPECT_EQ(console.List1, c.expected);
    EXPECT_FALSE(
        iniDateien::GetINISetting(startup::clIni(), "temp", "timestamp", "none").isEmpty());
    EXPECT_NE(iniDateien::GetINISetting(startup::clIni(), "temp", "timestamp", "none"), "none");
  }
}

TEST_F(LocalGuestLists, MissingFileIsEmptyButStampsTheLoad) {
  cMain& console = cMain::instance();
  console.List1 = QStringList{"left over"};
  console.Read_Files();
  EXPECT_TRUE(console.List1.isEmpty());
  EXPECT_NE(iniDateien::GetINISetting(startup::clIni(), "temp", "timestamp", "none"), "none");
  EXPECT_FALSE(platform::pathExists(DataFolder::file(QStringLiteral("clientdata.ini"))));
}

TEST_F(LocalGuestLists, FillDecodesRestoresGermanLettersButNotTheKeyAndSkipsFileNot) {
  // A key whose characters spell the token of ü ("ue1") keeps them.
  const QString key = QStringLiteral("MUue1Rxy01021980Bxyxyxy");
  const QString line1 = wireLine(guestFields("Mue1ller", "Jue1rgen", key));
  const QString line2 = wireLine(guestFields("Schmidt", "Anna", "SCaaAN"));
  putClientData((line1 + "\r\nFile Not Found here\r\n" + line2 + "\r\nfile not " + line2 + "\r\n")
                    .toLatin1());
  cMain& console = cMain::instance();
  console.Read_Files();
  ASSERT_EQ(console.List1.size(), 4);
  console.FillGuestLists(0);
  EXPECT_EQ(console.ListLoading, 0);
  const guest::GuestList& list = console.spielerdata[0];
  ASSERT_EQ(list.size(), 3);  // "File Not" line left out, "file not" decoded
  EXPECT_TRUE(list.at(0).startsWith(key + "---Müller---Jürgen---xy---xy---01.02.1980---"));
  EXPECT_TRUE(list.at(1).startsWith("SCaaAN---Schmidt---Anna---"));
  for (qsizetype i = 0; i < list.size(); ++i) EXPECT_TRUE(list.at(i).endsWith("---"));
  // Only appends: a second fill doubles the lines.
  console.FillGuestLists(0);
  EXPECT_EQ(list.size(), 6);
  EXPECT_TRUE(console.spielerdata[1].isEmpty());
}

// The search list's matching equals QString::contains without regard to case, line by line.
TEST(GuestListMatching, AgreesWithPlainCaseInsensitiveContains) {
  // Letters stored in one, two and three bytes, a letter outside the 16-bit range (two
  // units), a line break.
  const QStringList alphabet = {"a", "B", "ä", "Ä", "ß",      "ue1", "---", " ", "é", "É",
                                "x", "Ω", "ω", "k", "\u212A", "1",   "-",   "😀", "\n"};
  QRandomGenerator random(42);
  guest::GuestList list, secondHalf;
  QStringList reference;
  for (int i = 0; i < 400; ++i) {
    QString line;
    const int n = random.bounded(0, 12);
    for (int k = 0; k < n; ++k) line += alphabet[random.bounded(alphabet.size())];
    (i < 200 ? list : secondHalf).append(line);
    reference.append(line);
  }
  // A list appended whole equals its lines appended one by one.
  list.append(std::move(secondHalf));
  EXPECT_TRUE(secondHalf.isEmpty());
  // Removing keeps the folded copy in step.
  for (int r = 0; r < 50; ++r) {
    const int i = random.bounded(int(reference.size()));
    list.removeAt(i);
    reference.removeAt(i);
  }
  ASSERT_EQ(list.lines(), reference);
  for (qsizetype i = 0; i < reference.size(); i += 7) {
    EXPECT_EQ(list.indexOf(reference[i]), reference.indexOf(reference[i]));
    const QString key = reference[i].section(QStringLiteral("---"), 0, 0);
    std::vector<qsizetype> withKey;
    for (qsizetype k = 0; k < reference.size(); ++k)
      if (guest::LineHasKey(reference[k], key)) withKey.push_back(k);
    EXPECT_EQ(list.positionsOfKey(key), withKey) << key.toStdString();
  }
  EXPECT_EQ(list.indexOf(QStringLiteral("no such line at all")), -1);
  // The search split into slices of a few lines gives the same hits as one scan.
  const std::size_t wholeList = guest::GuestList::parallelSearchBytes();
  for (int q = 0; q < 600; ++q) {
    guest::GuestList::parallelSearchBytes() = q % 2 ? 64 : wholeList;
    QStringList words;
    const int w = random.bounded(0, 4);
    for (int k = 0; k < w; ++k) {
      QString word;
      const int n = random.bounded(0, 3);
      for (int j = 0; j < n; ++j) word += alphabet[random.bounded(alphabet.size())];
      words << word;
    }
    std::vector<qsizetype> expected;
    for (qsizetype i = 0; i < reference.size(); ++i) {
      const QString& line = reference[i];
      if (line.isEmpty()) continue;
      bool all = true;
      for (const QString& word : words) all = all && line.contains(word, Qt::CaseInsensitive);
      if (all) expected.push_back(i);
    }
    EXPECT_EQ(list.findAll(words), expected) << words.join('|').toStdString();
  }
  guest::GuestList::parallelSearchBytes() = wholeList;
  list.clear();
  EXPECT_TRUE(list.findAll({"a"}).empty());
  EXPECT_TRUE(list.isEmpty());
}

}  // namespace
