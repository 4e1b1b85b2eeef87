/*
 * Checks a registry kept in text files, one for each root, both through its functions and through
 * the exact bytes on disk. Tests either write with SaveRegDWord and SaveRegString or lay down a
 * prepared store file, then read with ReadRegValue, which gives nullopt where no value can be
 * read. store() fetches the raw file to check its format, order and spelling. Comparisons of the
 * whole file need a store that does not exist when the test begins.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"

using Registry::ReadRegValue;
using Registry::RegKeyExists;
using Registry::Root;
using Registry::SaveRegDWord;
using Registry::SaveRegString;

namespace {

// Ends in a backslash so that a zone number can be added directly; kRun has none and is used as it
// stands.
const QString kZones =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\");
const QString kRun = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

// A missing or unreadable store gives empty bytes, so a check on its content fails normally
// instead of dereferencing nothing.
QByteArray store(Root root) {
  return platform::readFileBytes(Registry::storeFile(root)).value_or(QByteArray());
}

// Wraps the number as unsigned, matching the UInt type that the tests expect from ReadRegValue, so
// values above INT_MAX compare correctly.
std::optional<QVariant> dword(quint32 n) {
  return QVariant::fromValue<quint32>(n);
}

std::optional<QVariant> text(const QString& s) {
  return QVariant(s);
}

TEST(Registry, ZoneWritesCreateTheKeysInTheEditorFormat) {
  EXPECT_FALSE(RegKeyExists(Root::HKEY_CURRENT_USER, kZones + u'1'));
  // The second round writes the same values to keys that already exist; the file compared below
  // must still show each key and value once.
  for (int round = 0; round < 2; ++round)
    for (int zone = 1; zone <= 4; ++zone)
      SaveRegDWord(Root::HKEY_CURRENT_USER, kZones + QString::number(zone), QStringLiteral("1A04"),
                   0);

  for (int zone = 1; zone <= 4; ++zone) {
    const QString key = kZones + QString::number(zone);
    EXPECT_TRUE(RegKeyExists(Root::HKEY_CURRENT_USER, key));
    const auto value = ReadRegValue(Root::HKEY_CURRENT_USER, key, QStringLiteral("1A04"));
    ASSERT_TRUE(value);
    // toUInt would also turn the text "0" into 0, so the type check is what proves that a number
    // came back.
    EXPECT_EQ(value->typeId(), QMetaType::UInt);
    EXPECT_EQ(value->toUInt(), 0u);
  }
  // Parents exist, siblings and the other root do not.
  EXPECT_TRUE(RegKeyExists(Root::HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft")));
  EXPECT_FALSE(RegKeyExists(Root::HKEY_CURRENT_USER, kZones + u'5'));
  EXPECT_FALSE(RegKeyExists(Root::HKEY_CURRENT_USER, kZones + QStringLiteral("1\\x")));
  // "Micro" is the beginning of an existing component but not a whole one, so this fails if paths
  // are compared by their leading characters.
  EXPECT_FALSE(RegKeyExists(Root::HKEY_CURRENT_USER, QStringLiteral("Software\\Micro")));
  EXPECT_FALSE(RegKeyExists(Root::HKEY_LOCAL_MACHINE, kZones + u'1'));

  const QByteArray head =
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
      "Settings\\Zones\\";
  // Sections follow the order of their first write, with an empty line between them and none after
  // the last. Numbers are padded to eight hex digits. The parent keys have no section of their
  // own, although RegKeyExists finds them through the longer paths.
  EXPECT_EQ(store(Root::HKEY_CURRENT_USER), "REGEDIT4\r\n\r\n" + head +
                                                "1]\r\n\"1A04\"=dword:00000000\r\n\r\n" + head +
                                                "2]\r\n\"1A04\"=dword:00000000\r\n\r\n" + head +
                                                "3]\r\n\"1A04\"=dword:00000000\r\n\r\n" + head +
                                                "4]\r\n\"1A04\"=dword:00000000\r\n");
  // The listing includes hidden entries, so a left-over temporary would show. It also proves that
  // asking about the other root did not create a store for it.
  EXPECT_EQ(QDir(platform::rootFolder() + QStringLiteral("/registry"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("HKEY_CURRENT_USER.reg")});
}

TEST(Registry, RootsAreSeparate) {
  // Key and value name are the same in both roots, so a shared store would give "lm", the later
  // write, for both reads.
  SaveRegString(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("quendal"), QStringLiteral("cu"));
  SaveRegString(Root::HKEY_LOCAL_MACHINE, kRun, QStringLiteral("quendal"), QStringLiteral("lm"));
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("quendal")), text("cu"));
  EXPECT_EQ(ReadRegValue(Root::HKEY_LOCAL_MACHINE, kRun, QStringLiteral("quendal")), text("lm"));
  EXPECT_TRUE(store(Root::HKEY_LOCAL_MACHINE).contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\"));
  EXPECT_FALSE(store(Root::HKEY_LOCAL_MACHINE).contains("HKEY_CURRENT_USER"));

  // A section of the other root inside a store file is not this root's key.
  platform::writeFileAtomic(Registry::storeFile(Root::HKEY_LOCAL_MACHINE),
                            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=dword:00000001\r\n");
  EXPECT_EQ(ReadRegValue(Root::HKEY_LOCAL_MACHINE, QStringLiteral("A"), QStringLiteral("v")),
            std::nullopt);
  EXPECT_FALSE(RegKeyExists(Root::HKEY_LOCAL_MACHINE, QStringLiteral("A")));
}

TEST(Registry, OverwriteKeepsOneValueAndItsType) {
  const QString key =
      QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
  const QString name = QStringLiteral("EnableBalloonTips");
  SaveRegDWord(Root::HKEY_CURRENT_USER, key, name, 1);
  // The top bit of this number is set, so the read below would also reveal a conversion through a
  // signed int that loses the value.
  SaveRegDWord(Root::HKEY_CURRENT_USER, key, name, 0xDEADBEEF);
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, key, name), dword(0xDEADBEEF));
  EXPECT_EQ(store(Root::HKEY_CURRENT_USER).count("EnableBalloonTips"), 1);

  // The text and the number written next share the digit 5, so the type is what shows which of the
  // two writes is in force.
  SaveRegString(Root::HKEY_CURRENT_USER, key, name, QStringLiteral("5"));
  const auto asText = ReadRegValue(Root::HKEY_CURRENT_USER, key, name);
  ASSERT_TRUE(asText);
  EXPECT_EQ(asText->typeId(), QMetaType::QString);
  EXPECT_EQ(asText->toString(), u"5");
  SaveRegDWord(Root::HKEY_CURRENT_USER, key, name, 5);
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, key, name)->typeId(), QMetaType::UInt);
  // Changing the type twice must replace the line each time; a second line with this name would
  // leave two answers for one value.
  EXPECT_EQ(store(Root::HKEY_CURRENT_USER).count("EnableBalloonTips"), 1);

  // A text that looks like a number stays a text.
  SaveRegString(Root::HKEY_CURRENT_USER, key, QStringLiteral("t"),
                QStringLiteral("dword:00000005"));
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, key, QStringLiteral("t")),
            text(QStringLiteral("dword:00000005")));
  SaveRegDWord(Root::HKEY_CURRENT_USER, key, QStringLiteral("max"), 0xFFFFFFFFu);
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, key, QStringLiteral("max")), dword(0xFFFFFFFFu));
}

TEST(Registry, KeyPathsAndValueNamesAreCaseBlind) {
  SaveRegString(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("Quendal"), QStringLiteral("a"));
  // The same key in another case, with a leading, a doubled and a trailing backslash: the extra
  // separators must not produce empty components.
  SaveRegString(Root::HKEY_CURRENT_USER,
                QStringLiteral("\\software\\MICROSOFT\\\\windows\\currentversion\\run\\"),
                QStringLiteral("QUENDAL"), QStringLiteral("b"));
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER,
                         QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\RUN"),
                         QStringLiteral("quendal")),
            text(QStringLiteral("b")));
  EXPECT_TRUE(RegKeyExists(Root::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\microsoft")));
  // One key, one value, both with the spelling of their first write.
  EXPECT_EQ(store(Root::HKEY_CURRENT_USER),
            QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\"
                       "CurrentVersion\\Run]\r\n\"Quendal\"=\"b\"\r\n"));
}

TEST(Registry, MissingKeyOrValueReadsAsNothing) {
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("quendal")), std::nullopt);
  // The first read had no store at all. From here on there is one, and the reads miss for narrower
  // reasons: another name in the right key, a key below it, and the parent above it, which does
  // not pass on values of its sub keys.
  SaveRegDWord(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("a"), 1);
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("b")), std::nullopt);
  EXPECT_EQ(
      ReadRegValue(Root::HKEY_CURRENT_USER, kRun + QStringLiteral("\\Sub"), QStringLiteral("a")),
      std::nullopt);
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Microsoft"),
                         QStringLiteral("a")),
            std::nullopt);
}

TEST(Registry, OddTextsAndNamesSurvive) {
  // The names and texts contain the characters that the file format itself uses, such as quotes,
  // brackets, "=", "@", ";", backslashes and line ends, so each row breaks a writer or reader that
  // does not escape or anchor them.
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"path", "C:\\QUENDAL\\quendal_cl.exe 0"},
      {"equals", "a=b=c"},
      {"brackets", "[HKEY_CURRENT_USER\\x]"},
      {"close bracket", "]"},
      {"quotes", "\"quoted\" and \\\"escaped\\\""},
      {"trailing backslash", "c:\\dir\\"},
      {"empty", ""},
      {"blanks", "  padded  "},
      {"comment", "; not a comment"},
      {"at", "@"},
      {"line ends", "one\r\ntwo\rthree\nfour"},
      {"high ANSI", "\xE2\x82\xAC \xC5\xA0 \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},
      {"tab", "a\tb"},
      {"a=b", "name with ="},
      {"[x]", "name with brackets"},
      {"\"q\"", "name with quotes"},
      {"back\\slash", "name with backslash"},
      {"", "the key's default value"},
      {"@", "a value named @"},
  };
  // The key name has a closing bracket in the middle, so a section line cannot be cut at the first
  // "]".
  const QString key = QStringLiteral("Software\\Odd [key] = \"x\"");
  // All rows are written before any is read, so each later write has to carry the odd lines
  // already in the file through unharmed.
  for (const Case& c : cases)
    SaveRegString(Root::HKEY_CURRENT_USER, key, QString::fromUtf8(c.name),
                  QString::fromUtf8(c.text));
  for (const Case& c : cases)
    EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, key, QString::fromUtf8(c.name)),
              text(QString::fromUtf8(c.text)))
        << c.name;
  // One line per value after the header lines: line ends inside texts are escaped.
  EXPECT_EQ(store(Root::HKEY_CURRENT_USER).count("\r\n"), qsizetype(std::size(cases)) + 3);
  // The empty name is written as a bare @. The value really named "@" needs another form, since
  // both texts have to survive side by side.
  EXPECT_TRUE(store(Root::HKEY_CURRENT_USER).contains("\n@=\"the key's default value\"\r\n"));
  // Non-ASCII characters are stored as one Windows-1252 byte each; the UTF-8 forms in the table
  // would be longer and not match.
  EXPECT_TRUE(store(Root::HKEY_CURRENT_USER).contains("\"\x80 \x8a \xe4\xf6\xfc\xdf\""));
}

TEST(Registry, TextIsAnsiAndEndsAtNul) {
  SaveRegString(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("v"),
                QString::fromUtf8("\u0141\xC3\xA4") + QChar(0) + QStringLiteral("tail"));
  // U+0141 does not exist in Windows-1252 and becomes "?", while the next letter does and is kept.
  // Everything from the zero character on is dropped, "tail" included.
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("v")),
            text(QString::fromUtf8("?\xC3\xA4")));
}

TEST(Registry, UnknownLinesAreKeptAndBrokenStoresDoNotCrash) {
  // The last line has no line end. Adding a value to that section later must supply one first, or
  // the new entry would run on behind "o"="1".
  const QByteArray before =
      "REGEDIT4\r\n; comment\r\n\r\n[HKEY_CURRENT_USER\\App]\r\n\"bin\"=hex:01,02\r\n"
      "\"broken=\"x\r\n\"v\"=dword:zz\r\ngarbage\r\n\r\n[HKEY_CURRENT_USER\\Other]\r\n\"o\"=\"1\"";
  platform::writeFileAtomic(Registry::storeFile(Root::HKEY_CURRENT_USER), before);
  // The value has a line in the store, but of a kind that is not read, so it counts as absent
  // without disturbing its neighbours.
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, QStringLiteral("App"), QStringLiteral("bin")),
            std::nullopt);
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, QStringLiteral("App"), QStringLiteral("v")),
            std::nullopt);
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, QStringLiteral("Other"), QStringLiteral("o")),
            text(QStringLiteral("1")));

  // The key is found despite its lower case. "new" goes to the end of its section, before the
  // empty line, while "v" takes over its old line even though the data there could not be read.
  SaveRegDWord(Root::HKEY_CURRENT_USER, QStringLiteral("app"), QStringLiteral("new"), 7);
  SaveRegDWord(Root::HKEY_CURRENT_USER, QStringLiteral("app"), QStringLiteral("v"), 8);
  SaveRegDWord(Root::HKEY_CURRENT_USER, QStringLiteral("other"), QStringLiteral("p"), 9);
  EXPECT_EQ(
      store(Root::HKEY_CURRENT_USER),
      QByteArray("REGEDIT4\r\n; comment\r\n\r\n[HKEY_CURRENT_USER\\App]\r\n\"bin\"=hex:01,02\r\n"
                 "\"broken=\"x\r\n\"v\"=dword:00000008\r\ngarbage\r\n\"new\"=dword:00000007\r\n"
                 "\r\n[HKEY_CURRENT_USER\\Other]\r\n\"o\"=\"1\"\r\n\"p\"=dword:00000009\r\n"));

  // Random bytes as a store: reads give nothing, a write still works.
  QByteArray junk;
  // 37 is odd and so shares no factor with 256, which makes b * 37 % 256 hit each byte value
  // exactly once, zero bytes, quotes, brackets and line ends among them.
  for (int b = 0; b < 256; ++b) junk.append(char((b * 37) % 256));
  platform::writeFileAtomic(Registry::storeFile(Root::HKEY_LOCAL_MACHINE), junk);
  EXPECT_EQ(ReadRegValue(Root::HKEY_LOCAL_MACHINE, QStringLiteral("A"), QStringLiteral("v")),
            std::nullopt);
  SaveRegString(Root::HKEY_LOCAL_MACHINE, QStringLiteral("A"), QStringLiteral("v"),
                QStringLiteral("x"));
  EXPECT_EQ(ReadRegValue(Root::HKEY_LOCAL_MACHINE, QStringLiteral("A"), QStringLiteral("v")),
            text(QStringLiteral("x")));
  // The junk has to stay in front byte for byte, with the new section added after it.
  EXPECT_TRUE(store(Root::HKEY_LOCAL_MACHINE).startsWith(junk));
}

// A number is "dword:" and one to eight hex digits, in either case, as the store writes it;
// anything else after "dword:" (a sign, a blank, a "0x", a ninth digit) is no value.
TEST(Registry, ANumberIsDwordAndUpToEightHexDigits) {
  // A general conversion such as strtoul in base 16 would accept a leading blank, a sign and "0x",
  // and would stop quietly at the "g"; these rows expect no value for them. A blank after the
  // digits is allowed.
  const struct {
    QByteArray data;
    std::optional<QVariant> read;
  } cases[] = {
      {"dword:00000005", dword(5)},   {"dword:5", dword(5)},
      {"DWORD:a", dword(10)},         {"dword:FFFFFFFF", dword(0xFFFFFFFFu)},
      {"dword:0000000a ", dword(10)}, {"dword:0x1", std::nullopt},
      {"dword: 1", std::nullopt},     {"dword:+1", std::nullopt},
      {"dword:-1", std::nullopt},     {"dword:123456789", std::nullopt},
      {"dword:", std::nullopt},       {"dword:1g", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.toStdString());
    // The data is put into the file directly, because SaveRegDWord writes eight digits and could
    // not produce these forms.
    platform::writeFileAtomic(Registry::storeFile(Root::HKEY_CURRENT_USER),
                              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=" + c.data + "\r\n");
    EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, QStringLiteral("A"), QStringLiteral("v")),
              c.read);
  }
}

TEST(Registry, FailuresAreSilent) {
  // The store's place is taken by a folder: nothing is written, nothing thrown.
  QDir().mkpath(Registry::storeFile(Root::HKEY_CURRENT_USER));
  // Neither save function reports a result here, so the outcome has to be judged by the read and
  // by what is on disk.
  SaveRegDWord(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("a"), 1);
  SaveRegString(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("a"), QStringLiteral("x"));
  EXPECT_EQ(ReadRegValue(Root::HKEY_CURRENT_USER, kRun, QStringLiteral("a")), std::nullopt);
  // The folder must still be standing: a failed write may not clear it away to make room for the
  // file.
  EXPECT_TRUE(QFileInfo(Registry::storeFile(Root::HKEY_CURRENT_USER)).isDir());

  // A key path that would break the file's lines is not written.
  SaveRegDWord(Root::HKEY_LOCAL_MACHINE, QStringLiteral("A]\r\n[HKEY_LOCAL_MACHINE\\B"),
               QStringLiteral("v"), 1);
  // Written as it is, the key would close its section line after "A" and open a second section for
  // "B". Nothing else in this test writes to this root, so the missing file proves that the whole
  // write was dropped.
  EXPECT_FALSE(QFileInfo::exists(Registry::storeFile(Root::HKEY_LOCAL_MACHINE)));
}

}  // namespace
