/*
 * Checks INI reading and writing at two levels: the platform::ini functions, which take a file's
 * bytes and return a value or new content, and the iniDateien calls, which go through a file on
 * disk. The first level mostly runs tables of cases, each row naming itself through `what` so that
 * a failure tells which one broke. The second prepares a file, then compares its raw bytes through
 * onDisk and its values through GetINISetting. Contents are QByteArray, since line ends, NULs and
 * code page bytes must match exactly. Many disk tests share the path kFile, and some expect no
 * file or folder there at the start, so the tree must be emptied between tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <functional>
#include <optional>

#include <sys/inotify.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"

using iniDateien::GetINISetting;
using iniDateien::SaveINISetting;

namespace {

// Stops at the first NUL, because QByteArray measures a plain C string by its terminator. Content
// with a NUL inside needs raw().
QByteArray bytes(const char* text) {
  return QByteArray(text);
}

// Bytes with NULs inside.
template <std::size_t N>
QByteArray raw(const char (&text)[N]) {
  // N counts the literal's closing NUL, so N - 1 leaves just the bytes written: for "ab\0cd" N is
  // 6 and the array gets 5 bytes.
  return QByteArray(text, N - 1);
}

// A Windows path even on the test machine. platform::mapPath gives its real location, which the
// tests need when they look at the folder through QDir or QFileInfo.
const QString kFile = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\test.ini");

// Goes past the INI layer to the raw bytes. An empty optional never equals a QByteArray, so a
// comparison with expected bytes also fails when the read yields nothing.
std::optional<QByteArray> onDisk(const QString& systemPath = kFile) {
  return platform::readFileBytes(systemPath);
}

// ---------------------------------------------------------------------------------------
// Reading: the value a file's content gives for a section and key.

TEST(IniRead, ValueOfSectionAndKey) {
  // The duplicate rows fix the search order: the first match wins, but a section of the right name
  // that lacks the key does not end the search. With [s] j=1, [t] k=0 and [S] k=2, the first
  // section has no k, [t] is passed over, and the result is 2.
  struct Case {
    const char* what;
    QByteArray content;
    // Section and key are UTF-8 and become QStrings, while content holds code page bytes. In the
    // latin-1 row \xC3\xBC asks for a small u umlaut and the file's \xDC is the capital one, so
    // the row matches only if case is ignored beyond ASCII.
    const char* section;
    const char* key;
    // std::nullopt means the key was not found, "" that it was found with nothing after the =. The
    // two must stay apart, because GetINISetting uses its default for the first and not for the
    // second.
    std::optional<QByteArray> value;
  } cases[] = {
      {"plain", bytes("[s]\r\nk=v\r\n"), "s", "k", "v"},
      {"case-blind names", bytes("[Start]\r\nFL=7\r\n"), "START", "fl", "7"},
      {"case-blind latin-1 names", bytes("[\xC4rger]\r\n\xDC=1\r\n"), "\xC3\xA4RGER", "\xC3\xBC",
       "1"},
      {"empty value", bytes("[s]\r\nk=\r\n"), "s", "k", ""},
      {"empty value at end of file", bytes("[s]\r\nk="), "s", "k", ""},
      {"blank value", bytes("[s]\r\nk=  \t \r\n"), "s", "k", ""},
      {"blanks around key, = and value", bytes("[s]\r\n  k \t=  v w \t\r\n"), "s", "k", "v w"},
      {"blanks inside the key", bytes("[s]\r\nmy key=1\r\n"), "s", "my key", "1"},
      {"requested names are trimmed", bytes("[s]\r\nk=1\r\n"), " s ", "\tk ", "1"},
      {"blanks around the header and its name", bytes("  [  s  ]  \r\nk=1\r\n"), "s", "k", "1"},
      {"text after the header", bytes("[s] ; the s section\r\nk=1\r\n"), "s", "k", "1"},
      {"] inside a section name", bytes("[a]b]\r\nk=1\r\n"), "a]b", "k", "1"},
      {"= inside the value", bytes("[s]\r\nk=a=b\r\n"), "s", "k", "a=b"},
      {"double quotes stripped", bytes("[s]\r\nk=\" a b \"\r\n"), "s", "k", " a b "},
      {"single quotes stripped", bytes("[s]\r\nk='x'\r\n"), "s", "k", "x"},
      {"empty quotes", bytes("[s]\r\nk=\"\"\r\n"), "s", "k", ""},
      {"lone quote kept", bytes("[s]\r\nk=\"\r\n"), "s", "k", "\""},
      {"mismatched quotes kept", bytes("[s]\r\nk=\"x'\r\n"), "s", "k", "\"x'"},
      {"inner quotes kept", bytes("[s]\r\nk=a\"b\"\r\n"), "s", "k", "a\"b\""},
      {"LF line ends", bytes("[a]\nk=1\n[s]\nk=2\n"), "s", "k", "2"},
      {"lone CR line ends", bytes("[a]\rk=1\r[s]\rk=2\r"), "s", "k", "2"},
      {"mixed line ends", bytes("[a]\r\nk=1\r[s]\nx=0\r\r\nk=2"), "s", "k", "2"},
      {"no line end at all", bytes("[s]k=1"), "s", "k", std::nullopt},
      {"missing key", bytes("[s]\r\nk=1\r\n"), "s", "j", std::nullopt},
      {"missing section", bytes("[s]\r\nk=1\r\n"), "t", "k", std::nullopt},
      {"key of another section", bytes("[t]\r\nk=1\r\n[s]\r\nj=2\r\n"), "s", "k", std::nullopt},
      {"key before any section", bytes("k=1\r\n[s]\r\n"), "s", "k", std::nullopt},
      {"empty file", bytes(""), "s", "k", std::nullopt},
      {"comment is no key", bytes("[s]\r\n;k=1\r\n  ; k=2\r\n"), "s", "k", std::nullopt},
      {"comment name cannot be asked", bytes("[s]\r\n;k=1\r\n"), "s", ";k", std::nullopt},
      {"line without = is no key", bytes("[s]\r\nk\r\nk 1\r\n"), "s", "k", std::nullopt},
      {"line without = before the key", bytes("[s]\r\ngarbage\r\nk=1\r\n"), "s", "k", "1"},
      {"header without ] is no section", bytes("[s]\r\n[t\r\nk=1\r\n"), "s", "k", "1"},
      {"header without ] cannot be found", bytes("[t\r\nk=1\r\n"), "t", "k", std::nullopt},
      {"prefix of a key does not match", bytes("[s]\r\nkey=1\r\n"), "s", "k", std::nullopt},
      {"prefix of a section does not match", bytes("[start]\r\nk=1\r\n"), "star", "k",
       std::nullopt},
      {"duplicate key: first wins", bytes("[s]\r\nk=1\r\nK=2\r\n"), "s", "k", "1"},
      {"duplicate section: first wins", bytes("[s]\r\nk=1\r\n[S]\r\nk=2\r\n"), "s", "k", "1"},
      {"duplicate section: later one searched", bytes("[s]\r\nj=1\r\n[t]\r\nk=0\r\n[S]\r\nk=2\r\n"),
       "s", "k", "2"},
      {"empty section name refused", bytes("[]\r\nk=1\r\n"), "", "k", std::nullopt},
      {"empty key name refused", bytes("[s]\r\n=1\r\n"), "s", "", std::nullopt},
      {"NUL inside the value is stored", raw("[s]\r\nk=ab\0cd\r\n"), "s", "k", raw("ab\0cd")},
      {"bytes 0x80-0x9F", bytes("[s]\r\nk=\x80\x81\x9f\xff\r\n"), "s", "k", "\x80\x81\x9f\xff"},
  };
  // EXPECT instead of ASSERT inside the loop lets the remaining rows run after one has failed.
  for (const Case& c : cases) {
    EXPECT_EQ(
        platform::ini::findValue(c.content, QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
        c.value)
        << c.what;
  }
}

// findValue returns the stored bytes whole; readResult turns them into the text a caller sees. It
// stops at the first NUL, keeps at most 1023 characters and decodes the code page, so \x80 becomes
// the euro sign. Inputs of 1023 and 1024 bytes pin the limit from both sides: the first comes back
// whole, the second loses one character.
TEST(IniRead, ResultIsCutAtNulAndTo1023Characters) {
  EXPECT_EQ(platform::ini::readResult(raw("ab\0cd")), u"ab");
  EXPECT_EQ(platform::ini::readResult(raw("\0ab")), QString());
  EXPECT_EQ(platform::ini::readResult(QByteArray(1023, 'x')), QString(1023, u'x'));
  EXPECT_EQ(platform::ini::readResult(QByteArray(1024, 'x')), QString(1023, u'x'));
  EXPECT_EQ(platform::ini::readResult("\x80\x9f"), QString::fromUtf8("\u20AC\u0178"));
}

// A default has to obey the same NUL and 1023 character limits as a stored value. Trailing blanks
// go while leading ones stay, and a character the code page lacks becomes a question mark. A bool
// gives "True" with a capital, unlike QVariant's own toString, and 2.0 gives "2" without a
// fraction.
TEST(IniRead, DefaultBecomesText) {
  struct Case {
    const char* what;
    QVariant value;
    QString text;
  } cases[] = {
      {"text", QVariant(QStringLiteral("01.01.2000")), QStringLiteral("01.01.2000")},
      {"dash", QVariant("-"), QStringLiteral("-")},
      {"empty text", QVariant(QString()), QString()},
      {"no value", QVariant(), QString()},
      {"int", QVariant(5), QStringLiteral("5")},
      {"negative int", QVariant(-12), QStringLiteral("-12")},
      {"double", QVariant(1.5), QStringLiteral("1.5")},
      {"whole double", QVariant(2.0), QStringLiteral("2")},
      {"bool", QVariant(true), QStringLiteral("True")},
      {"trailing blanks dropped", QVariant(QStringLiteral(" a  ")), QStringLiteral(" a")},
      {"cut at NUL", QVariant(QStringLiteral("a") + QChar(0) + QStringLiteral("b")),
       QStringLiteral("a")},
      {"outside the code page", QVariant(QString::fromUtf8("\u0141x")), QStringLiteral("?x")},
      {"long", QVariant(QString(1500, u'd')), QString(1023, u'd')},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ini::defaultText(c.value), c.text) << c.what;
}

// ---------------------------------------------------------------------------------------
// Writing: the content a write leaves, byte for byte.

TEST(IniWrite, ChangesOnlyWhatItMust) {
  // A replacement starts right after the = and runs to the line end: "  My Key = old  " becomes "
  // My Key =new". The key's spelling and the blanks left of the = stay, and those right of it go
  // with the old value.
  struct Case {
    const char* what;
    // The content also decides the line end of added lines: a file with LF gets LF, one with CR
    // gets CR, and one without a line end gets CRLF. A last line that lacks its end is closed
    // first, so "[s]\r\na=1" does not grow into "a=1k=v".
    QByteArray before;
    const char* section;
    // Names are trimmed and then refused if the line written could not be read back under them.
    // Key "a=b" with value v would give the line a=b=v, which reads as key a. Empty names, line
    // breaks and a leading ; or [ in a key are refused too, and the content comes back unchanged.
    const char* key;
    // Written as given, without trimming or added quotes, but cut at the first CR or LF.
    // "a\r\n[admin]\r\npw=1" leaves k=a, so a value can never add lines of its own.
    const char* value;
    // The whole file, so each row also shows that other bytes stay. A new key goes after the
    // section's last line that is not blank, a comment included, which keeps the blank lines as
    // the gap before the next header.
    QByteArray after;
  } cases[] = {
      {"new file", bytes(""), "s", "k", "v", bytes("[s]\r\nk=v\r\n")},
      {"names written trimmed", bytes(""), " s ", " k\t", " v ", bytes("[s]\r\nk= v \r\n")},
      {"replace in place", bytes("; head\r\n[s]\r\na=1\r\nk=old\r\nb=2\r\n[t]\r\nk=x\r\n"), "s",
       "k", "new", bytes("; head\r\n[s]\r\na=1\r\nk=new\r\nb=2\r\n[t]\r\nk=x\r\n")},
      {"replace keeps the key's spelling and blanks", bytes("[S]\r\n  My Key = old  \r\n"), "s",
       "my key", "new", bytes("[S]\r\n  My Key =new\r\n")},
      {"replace with empty value", bytes("[s]\r\nk=abc\r\n"), "s", "k", "", bytes("[s]\r\nk=\r\n")},
      {"new key with empty value", bytes("[s]\r\n"), "s", "k", "", bytes("[s]\r\nk=\r\n")},
      {"replace keeps LF line ends", bytes("[s]\nk=1\nj=2\n"), "s", "k", "3",
       bytes("[s]\nk=3\nj=2\n")},
      {"replace in last line without line end", bytes("[s]\r\nk=1"), "s", "k", "2",
       bytes("[s]\r\nk=2")},
      {"replace the first duplicate key", bytes("[s]\r\nk=1\r\nk=2\r\n"), "s", "k", "3",
       bytes("[s]\r\nk=3\r\nk=2\r\n")},
      {"replace in the first duplicate section", bytes("[s]\r\nk=1\r\n[s]\r\nk=2\r\n"), "S", "K",
       "3", bytes("[s]\r\nk=3\r\n[s]\r\nk=2\r\n")},
      {"replace in a later duplicate section", bytes("[s]\r\nj=1\r\n[s]\r\nk=2\r\n"), "s", "k", "3",
       bytes("[s]\r\nj=1\r\n[s]\r\nk=3\r\n")},
      {"new key after the section's last line",
       bytes("[s]\r\na=1\r\n; note\r\n\r\n\r\n[t]\r\nb=2\r\n"), "s", "k", "v",
       bytes("[s]\r\na=1\r\n; note\r\nk=v\r\n\r\n\r\n[t]\r\nb=2\r\n")},
      {"new key in an empty section", bytes("[s]\r\n\r\n[t]\r\n"), "s", "k", "v",
       bytes("[s]\r\nk=v\r\n\r\n[t]\r\n")},
      {"new key in a header with blanks", bytes(" [ s ] \r\na=1\r\n"), "s", "k", "v",
       bytes(" [ s ] \r\na=1\r\nk=v\r\n")},
      {"new key in the first duplicate section", bytes("[s]\r\na=1\r\n[s]\r\nb=2\r\n"), "s", "k",
       "v", bytes("[s]\r\na=1\r\nk=v\r\n[s]\r\nb=2\r\n")},
      {"new key after a last line without line end", bytes("[s]\r\na=1"), "s", "k", "v",
       bytes("[s]\r\na=1\r\nk=v\r\n")},
      {"new key after a header without line end", bytes("[s]"), "s", "k", "v",
       bytes("[s]\r\nk=v\r\n")},
      {"new key uses the file's LF", bytes("[s]\na=1\n"), "s", "k", "v", bytes("[s]\na=1\nk=v\n")},
      {"new key uses the file's CR", bytes("[s]\ra=1\r"), "s", "k", "v", bytes("[s]\ra=1\rk=v\r")},
      {"new section at the end", bytes("[t]\r\na=1\r\n"), "s", "k", "v",
       bytes("[t]\r\na=1\r\n[s]\r\nk=v\r\n")},
      {"new section after a last line without line end", bytes("[t]\na=1"), "s", "k", "v",
       bytes("[t]\na=1\n[s]\nk=v\n")},
      {"new section in a file of unknown lines", bytes("garbage\r\n[broken\r\n"), "s", "k", "v",
       bytes("garbage\r\n[broken\r\n[s]\r\nk=v\r\n")},
      {"a comment is not replaced", bytes("[s]\r\n;k=1\r\n"), "s", "k", "2",
       bytes("[s]\r\n;k=1\r\nk=2\r\n")},
      {"quotes and blanks written as given", bytes("[s]\r\nk=1\r\n"), "s", "k", "\"a\" ",
       bytes("[s]\r\nk=\"a\" \r\n")},
      {"= in the value", bytes(""), "s", "k", "a=b", bytes("[s]\r\nk=a=b\r\n")},
      {"line break cannot inject lines", bytes("[s]\r\n"), "s", "k", "a\r\n[admin]\r\npw=1",
       bytes("[s]\r\nk=a\r\n")},
      {"lone LF cut too", bytes(""), "s", "k", "a\nb", bytes("[s]\r\nk=a\r\n")},
      {"empty section name refused", bytes("[t]\r\n"), " ", "k", "v", bytes("[t]\r\n")},
      {"empty key name refused", bytes("[t]\r\n"), "t", "", "v", bytes("[t]\r\n")},
      {"key with = refused", bytes("[t]\r\n"), "t", "a=b", "v", bytes("[t]\r\n")},
      {"key starting with ; refused", bytes("[t]\r\n"), "t", ";a", "v", bytes("[t]\r\n")},
      {"key starting with [ refused", bytes("[t]\r\n"), "t", "[a]", "v", bytes("[t]\r\n")},
      {"section with a line break refused", bytes("[t]\r\n"), "t]\r\n[u", "k", "v",
       bytes("[t]\r\n")},
      {"key with a line break refused", bytes("[t]\r\n"), "t", "k\nx", "v", bytes("[t]\r\n")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ini::withValue(c.before, QString::fromUtf8(c.section),
                                       QString::fromUtf8(c.key), QString::fromUtf8(c.value)),
              c.after)
        << c.what;
  }
}

// The old value starts with a NUL and holds high bytes, so it has to be replaced up to its line
// end and not up to the NUL. The bytes before [s], the stray brackets and the mixed line ends must
// come out as they went in, which a parse into sections and a rewrite from them could lose.
TEST(IniWrite, UnknownLinesAndNulBytesSurviveByteForByte) {
  const QByteArray before =
      raw("\xEF\xBB\xBF junk \x01\r\n[s]\r\nbin=\0\xff\x80\r\n]]]\r\n==\r\n[\r\n\r\r\n[t]\nx=1");
  const QByteArray after = platform::ini::withValue(before, u"s", u"bin", u"2");
  EXPECT_EQ(after,
            raw("\xEF\xBB\xBF junk \x01\r\n[s]\r\nbin=2\r\n]]]\r\n==\r\n[\r\n\r\r\n[t]\nx=1"));
}

// Random files built from well-formed and broken lines: a write never crashes, the
// written value reads back, and every other value reads as before.
TEST(IniWrite, RandomBrokenFilesKeepTheirValues) {
  // Names repeat in several spellings, such as [s], [S ] and [s] junk or k=1 and " K = 2 ", so the
  // random files can hold duplicate sections and keys that differ in case and blanks.
  const QByteArray pieces[] = {"[s]",      "[S ]",    "[t]",      "[u",  "]",        "[",
                               "[]",       "k=1",     " K = 2 ",  "j=3", "=4",       "k",
                               ";k=5",     "x=\"q\"", "noequals", "\0",  "\x80\x9f", "=",
                               "[s] junk", "j=",      " "};
  // The empty end glues two pieces into one line. [s] followed by k=1 becomes "[s]k=1", a header
  // with text behind it and no key, and [u followed by ] becomes the valid header [u].
  const QByteArray ends[] = {"\r\n", "\n", "\r", "", "\r\r\n"};
  // s/k is missing from the probes because it is the one value the test writes. All the others
  // have to read the same before and after, whether that is a value or nothing.
  const struct Probe {
    const char16_t* section;
    const char16_t* key;
  } probes[] = {{u"s", u"j"}, {u"t", u"k"}, {u"t", u"j"}, {u"u", u"k"}, {u"s", u"x"}};

  // A fixed seed builds the same files on each run, so a failure can be repeated. The messages
  // print the content as hex because it can hold control and high bytes.
  QRandomGenerator random(20240601);
  for (int round = 0; round < 500; ++round) {
    QByteArray content;
    // bounded(12) gives 0 to 11, so an empty file can come up as well.
    const int lines = random.bounded(12);
    for (int i = 0; i < lines; ++i) {
      content += pieces[random.bounded(int(std::size(pieces)))];
      content += ends[random.bounded(int(std::size(ends)))];
    }
    std::optional<QByteArray> before[std::size(probes)];
    for (std::size_t p = 0; p < std::size(probes); ++p)
      before[p] = platform::ini::findValue(content, probes[p].section, probes[p].key);

    const QByteArray after = platform::ini::withValue(content, u"s", u"k", u"new");
    // ASSERT ends the whole test at the first file whose written value does not read back. The
    // checks after it are EXPECTs, so one round can report several differences.
    ASSERT_EQ(platform::ini::findValue(after, u"s", u"k"), QByteArray("new"))
        << content.toHex().toStdString();
    for (std::size_t p = 0; p < std::size(probes); ++p)
      EXPECT_EQ(platform::ini::findValue(after, probes[p].section, probes[p].key), before[p])
          << content.toHex().toStdString();
    // Writing the same value again changes nothing.
    EXPECT_EQ(platform::ini::withValue(after, u"s", u"k", u"new"), after)
        << content.toHex().toStdString();
    // A new key only adds: every byte of the file stays, in order.
    if (!platform::ini::findValue(content, u"s", u"k")) {
      // `at` is the next byte of content still to be found, and it moves on when a byte of `after`
      // matches. It reaches content.size() just when the old bytes all appear in order: for
      // "[t]\n" and "[t]\n[s]\nk=new\n" it ends at 4. A lost or reordered byte leaves it short.
      qsizetype at = 0;
      for (char b : after)
        if (at < content.size() && content[at] == b) ++at;
      EXPECT_EQ(at, content.size()) << content.toHex().toStdString();
    }
  }
}

// ---------------------------------------------------------------------------------------
// Through the disk.

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefaultAndCreatesNothing) {
  const QString missing = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\nothere.ini");
  // The default comes back as text whatever its type: 0 gives "0", and without a default the
  // result is empty.
  EXPECT_EQ(GetINISetting(missing, QStringLiteral("start"), QStringLiteral("FL"), "-"), u"-");
  EXPECT_EQ(GetINISetting(missing, QStringLiteral("start"), QStringLiteral("FL"), 0), u"0");
  EXPECT_EQ(GetINISetting(missing, QStringLiteral("start"), QStringLiteral("FL")), QString());
  EXPECT_FALSE(platform::pathExists(missing));
  // The top folder is checked too, since a read that created folders but no file would pass the
  // line above.
  EXPECT_FALSE(platform::pathExists(QStringLiteral("c:\\ProgramData")));

  const QByteArray content("[start]\r\nFL=7\r\n");
  platform::writeFileAtomic(kFile, content);
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("other"), QStringLiteral("FL"), "01.01.2000"),
            u"01.01.2000");
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("start"), QStringLiteral("NP"), 5), u"5");
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("start"), QStringLiteral("fl"), "x"), u"7");
  EXPECT_EQ(onDisk(), content);
  // Lists the mapped folder, which shows a second file beside test.ini that reading kFile alone
  // would miss.
  EXPECT_EQ(QDir(platform::mapPath(DataFolder::Path)).entryList(QDir::Files),
            QStringList{QStringLiteral("test.ini")});
}

// A key with nothing after its = counts as found, so the default "1" stays unused both for a value
// that was empty in the file and for one emptied by a save.
TEST(IniFile, EmptyValueIsNotTheDefault) {
  platform::writeFileAtomic(kFile, "[temp]\r\nwb=\r\n");
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("temp"), QStringLiteral("wb"), "1"), QString());

  SaveINISetting(kFile, QStringLiteral("temp"), QStringLiteral("ab"), QStringLiteral("x"));
  // A null QString empties the value but keeps the line. TEMP and AB match the names already
  // there, so no second section or key appears.
  SaveINISetting(kFile, QStringLiteral("TEMP"), QStringLiteral("AB"), QString());
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("temp"), QStringLiteral("ab"), "1"), QString());
  EXPECT_EQ(onDisk(), QByteArray("[temp]\r\nwb=\r\nab=\r\n"));
}

// The length limit belongs to the read alone: the write stores all 1500 characters.
TEST(IniFile, LongValueReadsAsItsFirst1023Characters) {
  QString value;
  // A running alphabet instead of one repeated letter, so a read that dropped characters from the
  // middle would differ from left(1023).
  for (int i = 0; i < 1500; ++i) value += QChar(u'a' + i % 26);
  SaveINISetting(kFile, QStringLiteral("s"), QStringLiteral("long"), value);
  // a to z take one byte each, so the size is the 12 bytes of "[s]\r\nlong=\r\n" plus 1500, which
  // is 1512.
  EXPECT_EQ(onDisk()->size(), qsizetype(QByteArray("[s]\r\nlong=\r\n").size() + 1500));
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("s"), QStringLiteral("long")), value.left(1023));
}

// The value of j begins with a NUL. It reads as empty and not as the default, because the key is
// found first and its value cut afterwards.
TEST(IniFile, ReadStopsAtTheFirstNul) {
  platform::writeFileAtomic(kFile, raw("[s]\r\nk=ab\0cd\r\nj=\0\r\n"));
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("s"), QStringLiteral("k"), "x"), u"ab");
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("s"), QStringLiteral("j"), "x"), QString());
}

TEST(IniFile, CaseBlindNamesAndFileName) {
  SaveINISetting(kFile, QStringLiteral("Start"), QStringLiteral("Kennwort"), QStringLiteral("1"));
  // Path, section and key all differ in case from the first save, yet the value must land in the
  // same line. The spelling on disk stays that of the first save, so the file shows Kennwort=2
  // under [Start].
  SaveINISetting(QStringLiteral("C:\\PROGRAMDATA\\qor\\QUENDAL\\TEST.INI"), QStringLiteral("START"),
                 QStringLiteral("KENNWORT"), QStringLiteral("2"));
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("sTaRt"), QStringLiteral("kennWORT")), u"2");
  EXPECT_EQ(onDisk(), QByteArray("[Start]\r\nKennwort=2\r\n"));
}

// The file changes in three ways, by a save, by a write past the INI layer and by deletion, and
// the read after each has to follow it.
TEST(IniFile, NoCachingBetweenCalls) {
  SaveINISetting(kFile, QStringLiteral("SYS"), QStringLiteral("ToDo"), QStringLiteral("A"));
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("SYS"), QStringLiteral("ToDo")), u"A");
  // A companion program changes the file behind the client's back.
  platform::writeFileAtomic(kFile, "[SYS]\nToDo=ENDE\nOther=1\n");
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("SYS"), QStringLiteral("ToDo")), u"ENDE");
  SaveINISetting(kFile, QStringLiteral("SYS"), QStringLiteral("x"), QStringLiteral("2"));
  EXPECT_EQ(onDisk(), QByteArray("[SYS]\nToDo=ENDE\nOther=1\nx=2\n"));
  platform::deleteFile(kFile);
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("SYS"), QStringLiteral("ToDo"), "gone"), u"gone");
}

TEST(IniFile, AllLineEndStylesRead) {
  const QByteArray files[] = {"[a]\r\nk=1\r\n[s]\r\nk=v\r\n", "[a]\nk=1\n[s]\nk=v\n",
                              "[a]\rk=1\r[s]\rk=v\r", "[a]\rk=1\n[s]\r\nk=v"};
  for (const QByteArray& content : files) {
    platform::writeFileAtomic(kFile, content);
    EXPECT_EQ(GetINISetting(kFile, QStringLiteral("s"), QStringLiteral("k")), u"v")
        << content.toHex().toStdString();
    // Changes section a, which stands before s in each file, so a value in the middle is replaced
    // while the lines after it and their line ends have to stay.
    SaveINISetting(kFile, QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"));
    QByteArray expected = content;
    // k=1 occurs once in each content, so this plain replace gives the expected file without
    // another table.
    expected.replace("k=1", "k=2");
    EXPECT_EQ(onDisk(), expected) << content.toHex().toStdString();
  }
}

// All 128 high bytes are decoded, saved and must be the same bytes again. That holds only if no
// two of them decode to the same character, or one would come back as another.
TEST(IniFile, HighAnsiBytesRoundTrip) {
  QByteArray high;
  // The counter is an int because a signed char cannot hold 0x80 to 0xFF, and the loop would not
  // run as written.
  for (int b = 0x80; b <= 0xFF; ++b) high.append(char(b));
  const QString value = platform::fromAnsi(high);
  SaveINISetting(kFile, QStringLiteral("s"), QStringLiteral("k"), value);
  EXPECT_EQ(onDisk(), "[s]\r\nk=" + high + "\r\n");
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("s"), QStringLiteral("k")), value);

  // What a companion program wrote comes back as the same characters.
  platform::writeFileAtomic(kFile, "[s]\r\nk=\x80\x8a\x9f\r\n");
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("s"), QStringLiteral("k")),
            QString::fromUtf8("\u20AC\u0160\u0178"));
}

// Unlike a lookup by name, which ends at the first match, these two work on every section of that
// name. keysOf gives each key once in its first spelling, so A=1 and a=2 yield A; withoutKeys
// removes both lines.
TEST(IniWrite, KeysOfASectionAndTheContentWithoutSome) {
  struct Case {
    const char* what;
    QByteArray before;
    QStringList keys;     // keysOf "temp"
    QStringList dropped;  // withoutKeys "temp"
    // A dropped line takes its own line end with it and nothing before it: without the final j=2,
    // the LF after k=1 stays. A header stays even when its last key is gone.
    QByteArray after;
  } cases[] = {
      {"keys in file order, others stay",
       bytes("[start]\r\nFL=1\r\n[temp]\r\nnr=\r\nStampPending=10001\r\nx=2\r\n"),
       {"nr", "StampPending", "x"},
       {"stamppending"},
       bytes("[start]\r\nFL=1\r\n[temp]\r\nnr=\r\nx=2\r\n")},
      {"every section of the name, duplicates once",
       bytes("[temp]\r\nA=1\r\n[s]\r\nA=9\r\n[TEMP]\r\na=2\r\nb=3\r\n"),
       {"A", "b"},
       {"a"},
       bytes("[temp]\r\n[s]\r\nA=9\r\n[TEMP]\r\nb=3\r\n")},
      {"the last line without line end",
       bytes("[temp]\nk=1\nj=2"),
       {"k", "j"},
       {"j"},
       bytes("[temp]\nk=1\n")},
      {"comments and other lines are no keys",
       bytes("[temp]\r\n;k=1\r\nnote\r\nk=2\r\n"),
       {"k"},
       {"k"},
       bytes("[temp]\r\n;k=1\r\nnote\r\n")},
      {"no such section", bytes("[start]\r\nk=1\r\n"), {}, {"k"}, bytes("[start]\r\nk=1\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::ini::keysOf(c.before, u"temp"), c.keys);
    EXPECT_EQ(platform::ini::withoutKeys(c.before, u"temp", c.dropped), c.after);
  }
}

TEST(IniFile, AValueWrittenInPlaceLeavesTheFileAsAReplacementWould) {
  // The same file, once replaced, once written in place: byte for byte the same at each
  // step, as the value grows, shrinks and stands already.
  const QString replaced = QStringLiteral("c:\ProgramData\Qor\quendal\replaced.ini");
  const QString inPlace = QStringLiteral("c:\ProgramData\Qor\quendal\inplace.ini");
  // The lengths go 5, 17, 0, 0 and 5. The step from 17 to 0 matters most for a write in place,
  // since a file that was not shortened would keep the tail of the old text.
  for (const char* value : {"10001", "10001,10002,10003", "", "", "10002"}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(SaveINISetting(replaced, "temp", "StampPending", value));
    ASSERT_TRUE(iniDateien::SaveINISettingInPlace(inPlace, "temp", "StampPending", value,
                                                  platform::Outlives::Kill));
    EXPECT_EQ(onDisk(inPlace), onDisk(replaced));
    // The default "-" tells an empty value from a missing key: after a save of "" the read has to
    // give empty text and not the dash.
    EXPECT_EQ(GetINISetting(inPlace, "temp", "StampPending", "-"), QString::fromLatin1(value));
  }
}

TEST(IniFile, WriteCreatesFoldersAndLeavesNoTemporaryFile) {
  const QString deep = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\face\\del.ini");
  EXPECT_FALSE(platform::pathExists(QStringLiteral("c:\\ProgramData")));
  SaveINISetting(deep, QStringLiteral("del"), QStringLiteral("a"), QStringLiteral("1"));
  // i % 5 runs through n0 to n4 four times, so each key is created once and replaced three times.
  // n0 gets 0, 5, 10 and 15 and keeps the 15.
  for (int i = 0; i < 20; ++i)
    SaveINISetting(deep, QStringLiteral("del"), QStringLiteral("n%1").arg(i % 5),
                   QString::number(i));
  EXPECT_EQ(onDisk(deep),
            QByteArray("[del]\r\na=1\r\nn0=15\r\nn1=16\r\nn2=17\r\nn3=18\r\nn4=19\r\n"));
  // Hidden entries are listed too, so that a temporary file with a leading dot would show up.
  EXPECT_EQ(QDir(platform::mapPath(DataFolder::Face))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("del.ini")});
}

TEST(IniFile, UnreadableTargetIsLeftAlone) {
  // A folder where the file should be: the read gives the default, the write is lost
  // silently and nothing else appears.
  platform::makeFolder(kFile);
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("s"), QStringLiteral("k"), "d"), u"d");
  SaveINISetting(kFile, QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
  EXPECT_TRUE(QFileInfo(platform::mapPath(kFile)).isDir());
  // test.ini, still the folder, has to be the only entry; a write that gave up halfway would show
  // as a second one.
  EXPECT_EQ(QDir(platform::mapPath(DataFolder::Path))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("test.ini")});
}

// How often the file was replaced while `write` ran.
int replacementsOf(const QString& systemPath, const std::function<void()>& write) {
  const QFileInfo file(platform::mapPath(systemPath));
  // The watch goes on the folder and not on the file, because a rename over the file puts a new
  // inode under its name, which a watch on the old one would not follow. The folder must therefore
  // exist first.
  QDir().mkpath(file.path());
  // IN_NONBLOCK lets the read loop below end once the queue is empty. A blocking read would wait
  // forever after the last event.
  const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // IN_MOVED_TO is raised when something is renamed into the folder. A write that renames a
  // finished file over the target counts once, and one that writes into the existing file does not
  // count at all.
  EXPECT_GE(::inotify_add_watch(events, QFile::encodeName(file.path()).constData(), IN_MOVED_TO),
            0);
  // The kernel queues the events meanwhile, so they can be read after the write has returned.
  write();
  int count = 0;
  // Several events of different length can arrive in one read. The buffer is aligned for
  // inotify_event because the loop reads the structs in place.
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(events, buffer, sizeof buffer)) > 0;)
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Moves of other names in the folder are ignored; an event counts only when it carries the
      // target's own name.
      if (event->len > 0 && QFile::decodeName(event->name) == file.fileName()) ++count;
      // The name follows the fixed struct, and len includes its padding, so this sum leads to the
      // next event.
      at += ssize_t(sizeof(inotify_event) + event->len);
    }
  ::close(events);
  return count;
}

// Each row runs twice from the same start, once with a SaveINISetting per value and once with a
// single SaveINISettings. Both must leave the same bytes, the second with one replacement at most.
TEST(IniFile, SeveralValuesGoInOneReplacementAsSingleWritesLeaveThem) {
  using iniDateien::IniValue;
  const QString list = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\several.ini");
  const struct {
    const char* what;
    QByteArray before;  // empty: no file
    // Values apply in list order. In the first row L5/0 is written twice: the later text stands,
    // on the line the first one made, ahead of key 1.
    QList<IniValue> values;
    // False as soon as one value had to be left out for its name, although the others are still
    // written.
    bool result;
  } cases[] = {
      {"new file, one key written twice",
       "",
       {{"L5", "0", "-"}, {"L5", "1", "-"}, {"L5", "0", "09:05 - Anna  Abel - "}},
       true},
      {"keys replaced in place, new ones after their section's last line, other lines kept",
       "; kopf\r\n[L5]\r\n1=b\r\n0=a\r\n\r\n[LP]\r\n0=c:\\p.jpg\n",
       {{"l5", "0", "x"}, {"L5", "2", "y"}, {"LP", "1", ""}, {"neu", "k", "Straße"}},
       true},
      {"a value with an unusable name is left out",
       "[s]\r\nk=1\r\n",
       {{"s", "k", "2"}, {"s", "a=b", "3"}, {"", "k", "4"}, {"s", "j", "5\r\n[x]"}},
       false},
      {"nothing changes", "[s]\r\nk=1\r\n", {{"s", "k", "1"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::deleteFile(list);
    if (!c.before.isEmpty()) platform::writeFileAtomic(list, c.before);
    // The file the single writes leave.
    for (const IniValue& v : c.values) SaveINISetting(list, v.section, v.key, v.value);
    const std::optional<QByteArray> single = onDisk(list);
    platform::deleteFile(list);
    if (!c.before.isEmpty()) platform::writeFileAtomic(list, c.before);

    // Starts as the opposite of the expected result, so the check below cannot pass unless the
    // call has set it.
    bool result = !c.result;
    const int replaced =
        replacementsOf(list, [&] { result = iniDateien::SaveINISettings(list, c.values); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(onDisk(list), single);
    // The function on bytes has to agree with the way through the disk; "" takes the place of the
    // content where there is no file.
    EXPECT_EQ(platform::ini::withValues(c.before, c.values), single.value_or(""));
    // Content that stays the same must not cause a replacement, so the last row expects 0 and the
    // others 1.
    EXPECT_EQ(replaced, onDisk(list) == c.before ? 0 : 1);
  }

  // Names that are all unusable, or no values, write nothing, not even an empty file; a
  // file that cannot be read is left alone.
  platform::deleteFile(list);
  EXPECT_FALSE(iniDateien::SaveINISettings(list, {{"", "k", "v"}, {"s", "", "v"}}));
  // An empty list is a success with nothing to do, while the line above is a failure because each
  // of its values was refused.
  EXPECT_TRUE(iniDateien::SaveINISettings(list, {}));
  EXPECT_FALSE(platform::pathExists(list));
  platform::makeFolder(list);
  EXPECT_FALSE(iniDateien::SaveINISettings(list, {{"s", "k", "v"}}));
  EXPECT_TRUE(QFileInfo(platform::mapPath(list)).isDir());
}

TEST(IniFile, BrokenFileNeverCrashesAndKeepsItsLines) {
  // k== stands before the only valid header, since "[s" without a ] opens no section, so the first
  // read gives the default.
  const QByteArray broken = raw("\0\0[\r\n=\r\n[s\r\n]\r\n\xff\xfe=\x01\r\nk==\r\r\r\n[s]");
  platform::writeFileAtomic(kFile, broken);
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("s"), QStringLiteral("k"), "d"), u"d");
  SaveINISetting(kFile, QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
  // [s] is the last line and has no line end, so the save adds one before k=v and another after
  // it. All the old bytes stay in front.
  EXPECT_EQ(onDisk(), broken + "\r\nk=v\r\n");
  EXPECT_EQ(GetINISetting(kFile, QStringLiteral("s"), QStringLiteral("k"), "d"), u"v");
}

}  // namespace
