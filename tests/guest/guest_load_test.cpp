// Loading the guest lists at start-up takes fast paths: the file's lines cut straight from
// its bytes on several threads, wire lines decoded by one pass over the line, and a whole
// batch of lines appended to the list at once. Each must give exactly what the plain path
// gives: random inputs with a fixed seed, compared with the plain composition.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstring>
#include <random>

#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/guest_files.h"
#include "guest/guest_list.h"
#include "guest/result_list.h"
#include "guest/word_search.h"
#include "guests/guest_generator.h"
#include "platform/codepage.h"
#include "support/qt_print.h"

namespace {

// The accepted lines as the plain reading gives them: the whole text converted, then cut.
QStringList plainAcceptedLines(const QByteArray& bytes) {
  QStringList lines;
  const QString text = platform::fromAnsi(bytes);
  qsizetype begin = 0;
  auto take = [&](qsizetype end) {
    const QString line = text.mid(begin, end - begin);
    if (line.size() < 11 || line.contains(u'<') || line.contains(u'>')) return;
    lines.append(QString(line).replace(QStringLiteral("%20"), QStringLiteral(" ")));
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n' && text[i] != u'\r') continue;
    take(i);
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    begin = i + 1;
  }
  if (begin < text.size()) take(text.size());
  return lines;
}

// Random file bytes of about `size` bytes: short and long lines, every kind of line end
// (often side by side), "<", ">", "%20" and its near misses, and bytes of 0x80-0xFF.
QByteArray randomFile(std::mt19937& rng, qsizetype size) {
  static const char* const pieces[] = {"\r\n", "\r",   "\n",   "\n\r", "<",    ">",    "%20",
                                       "%2",   "%%20", "%",    "20",   "abc",  "12-",  "---",
                                       " ",    "\x80", "\x81", "\xe4", "\xff", "\x00x"};
  std::uniform_int_distribution<int> pick(0, int(std::size(pieces)) - 1), letters(0, 30);
  QByteArray bytes;
  bytes.reserve(size + 16);
  while (bytes.size() < size) {
    const int p = pick(rng);
    if (letters(rng) < 20) {
      bytes.append(QByteArray(letters(rng) + 1, char('a' + letters(rng) % 26)));
    } else {
      bytes.append(pieces[p],
                   p == int(std::size(pieces)) - 1 ? 2 : qsizetype(std::strlen(pieces[p])));
    }
  }
  return bytes;
}

TEST(GuestFileLines, CutFromTheBytesLikeTheConvertedText) {
  std::mt19937 rng(0xF11E);
  // Small files take one slice; files of several megabytes are cut into slices at line
  // starts (on every machine with more than one core), so slice borders fall between CR
  // and LF, on lone line ends and in lines.
  const qsizetype sizes[] = {0, 1, 11, 12, 200, 5000, 3 << 20, (5 << 20) + 7};
  for (const qsizetype size : sizes) {
    for (int round = 0; round < (size > 100000 ? 2 : 40); ++round) {
      const QByteArray bytes = randomFile(rng, size);
      SCOPED_TRACE(::testing::Message() << "size " << bytes.size() << " round " << round);
      ASSERT_EQ(guest::acceptedGuestFileLines(bytes), plainAcceptedLines(bytes));
    }
  }
  // Line ends only, and a last line without one.
  for (const char* text : {"\r\n\r\n", "\r\r\n\n", "abcdefghijk", "abcdefghijk\r", "\n\n\r"})
    EXPECT_EQ(guest::acceptedGuestFileLines(text), plainAcceptedLines(text)) << text;
}

// A file's search list lines, taken from its bytes in one go, are those of its steps one
// after the other: lines accepted, later copies removed (a "%20" and a blank are one
// text), decoded, the error lines left out.
TEST(GuestFileLines, TheWholeFileEqualsItsStepsInTurn) {
  std::mt19937 rng(0x5EED);
  const QString login = QStringLiteral("ab3xyz");
  QByteArray wire;
  for (int k = 0; k < 40; ++k)
    wire += (QByteArray::number(65 + k % 7) + "-66---67-68" + QByteArray("---69").repeated(14));
  const QByteArray fixed = "65-66---%20abcdefghij\r\n65-66--- abcdefghij\r\n\xe4bc-65---66-67\r\n" +
                           wire.left(40) + " File Not Found\r\n" + wire + "\r\n" + wire + "\n";
  std::vector<QByteArray> files = {fixed, {}, "abcdefghijk"};
  for (const qsizetype size : {200, 5000, (3 << 20) + 5}) {
    QByteArray bytes = randomFile(rng, size);
    bytes += "\r\n" + bytes.left(size / 2);  // lines that come again
    files.push_back(bytes);
  }
  for (const QByteArray& bytes : files) {
    for (const bool removeRepeated : {false, true}) {
      for (const int threads : {1, 0}) {
        QStringList raw = guest::acceptedGuestFileLines(bytes);
        if (removeRepeated) guest::removeRepeatedLines(raw);
        EXPECT_EQ(guest::guestListLinesOfFile(bytes, removeRepeated, login, threads),
                  guest::guestListLinesFromWire(raw, login))
            << bytes.size() << " " << removeRepeated << " " << threads;
      }
    }
  }
  QStringList raw = guest::acceptedGuestFileLines(fixed);
  guest::removeRepeatedLines(raw);
  EXPECT_EQ(raw.size(), 4);  // "%20" and the blank are one line; the wire line came twice
}

// Wire pieces: usual codes, codes out of range, pieces LeadingNumber reads in its own way
// (blanks, signs, decimal points, halves, long digit runs, letters), empty pieces and
// characters beyond ANSI.
QString randomWireField(std::mt19937& rng) {
  static const QStringList odd = {"",
                                  " 65",
                                  "+66",
                                  "6.5",
                                  "7.5",
                                  "255.5",
                                  "254.5",
                                  "1e2",
                                  "x",
                                  "256",
                                  "999",
                                  "0000065",
                                  "-",
                                  ".",
                                  "12a",
                                  "0.4",
                                  "  ",
                                  "ä",
                                  "\u20AC",
                                  "49",
                                  "57",
                                  "3.49",
                                  "99999999999999999999999",
                                  "1.",
                                  "+"};
  std::uniform_int_distribution<int> count(0, 14), kind(0, 9), code(0, 255), digit(48, 57);
  std::uniform_int_distribution<int> oddPick(0, int(odd.size()) - 1);
  QStringList pieces;
  for (int n = count(rng); n > 0; --n) {
    const int k = kind(rng);
    if (k < 5)
      pieces << QString::number(code(rng));
    else if (k < 7)
      pieces << QString::number(digit(rng));  // digits, so key digit and tail take part
    else if (k < 9)
      pieces << QString::number(QChar(QLatin1Char("uoase1"[code(rng) % 6])).unicode());
    else
      pieces << odd[oddPick(rng)];
  }
  return pieces.join(u'-');
}

TEST(GuestWireLines, OnePassDecodeEqualsThePlainDecoder) {
  std::mt19937 rng(0xDEC0DE);
  const QString logins[] = {"ab3xyz", "ab", "", "abXyz", "ab9", "a\u00E47", "Q17"};
  QRandomGenerator random(11);
  auto check = [](const QString& wire, const QString& login) {
    ASSERT_EQ(guest::guestListLineFromWire(wire, login),
              guest::RestoreGermanLetters(guest::DecodeRecordLine(wire, login)))
        << wire.toStdString() << " / " << login.toStdString();
  };
  for (int i = 0; i < 4000; ++i) {
    const QString& login = logins[i % std::size(logins)];
    // Garbled and odd lines: any number of parts, runs of "-" of any length.
    std::uniform_int_distribution<int> parts(0, 19), glue(0, 9);
    QString wire;
    for (int p = parts(rng); p > 0; --p) {
      wire += randomWireField(rng);
      const int g = glue(rng);
      wire += g < 7 ? QStringLiteral("---") : g < 8 ? QStringLiteral("----") : QStringLiteral("-");
    }
    if (glue(rng) < 5 && !wire.isEmpty()) wire.chop(glue(rng) % 4);
    check(wire, login);
  }
  // Lines as the record's save writes them, with texts that hold tokens of the German
  // letters (also in the key and across field ends) and "---" inside field 0.
  const QString texts[] = {
      "Mue1ller", "ss1ae1oe1ue1", "ue",  "1", "---", "ue1---ae1", "Gro\u00DF", "u",        "e1",
      "xy",       "Jue1rgen",     "a-b", "",  "ss",  "9ss1",      "--ue1",     "oe1ae1ss1"};
  std::uniform_int_distribution<int> pick(0, int(std::size(texts)) - 1), halves(0, 1);
  for (int i = 0; i < 2000; ++i) {
    const QString& login = logins[i % std::size(logins)];
    QStringList wireFields;
    for (int p = 0; p < 16; ++p) {
      QString text = texts[pick(rng)];
      if (halves(rng)) text += texts[pick(rng)];
      const auto scrambled = guest::EncodeField(p, text, login, random);
      wireFields << guest::WireCodes(scrambled.value_or(QString()));
    }
    check(wireFields.join(QStringLiteral("---")), login);
  }
}

TEST(GuestListBulkAppend, EqualsAppendingLineByLine) {
  // Letters whose folding takes 1, 2 and 3 bytes, so the batch outgrows its estimate.
  const QStringList alphabet = {"a", "B",      "\u00E4", "\u00C4", "\u00DF", "ue1", "---",
                                " ", "\u00C9", "\u03A9", "\u212A", "\u1E9E", "1",   "\u00A0"};
  QRandomGenerator random(42);
  QStringList lines;
  for (int i = 0; i < 20000; ++i) {
    QString line;
    for (int k = random.bounded(0, 12); k > 0; --k)
      line += alphabet[random.bounded(alphabet.size())];
    lines.append(line);
  }
  guest::GuestList single, bulk;
  single.append(QStringLiteral("before"));
  bulk.append(QStringLiteral("before"));
  for (const QString& line : lines) single.append(line);
  bulk.append(lines);
  bulk.append(lines.mid(0, 10));  // a second batch behind the first
  for (const QString& line : lines.mid(0, 10)) single.append(line);
  ASSERT_EQ(bulk.lines(), single.lines());
  for (const QStringList& words :
       {QStringList{"a"}, QStringList{"\u00E4 ", "b"}, QStringList{"\u03C9"}, QStringList{"k1"},
        QStringList{"-a"}, QStringList{"\u00DF", "b"}, QStringList{"before"}}) {
    const std::vector<qsizetype> hits = bulk.findAll(words);
    EXPECT_EQ(hits, single.findAll(words)) << words.join(u'|');
    EXPECT_FALSE(hits.empty()) << words.join(u'|');
  }
  // Removing after a bulk append keeps the folded copy in step.
  bulk.removeAt(1);
  single.removeAt(1);
  EXPECT_EQ(bulk.findAll({"\u00E4"}), single.findAll({"\u00E4"}));
}

// A generated customer loaded as the console loads it gives the lines of the plain path
// (each file's accepted lines, later copies removed, each decoded by the plain decoder, one
// file after the other), and every search over it the hits of QString::contains, also
// when the search is split over threads.
TEST(GeneratedCustomer, LoadsAndFindsWhatThePlainPathDoes) {
  QTemporaryDir dir;
  const QString login = QStringLiteral("ab3xyz");
  const QStringList files = sim::writeBranchFiles(dir.path(), 12000, 4, login);
  ASSERT_EQ(files.size(), 4);

  QStringList reference;
  for (const QString& path : files) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList raw = plainAcceptedLines(file.readAll());
    QStringList unique;
    for (const QString& line : raw)
      if (!unique.contains(line)) unique << line;
    for (const QString& line : unique)
      if (!guest::isFileNotFoundLine(line))
        reference << guest::RestoreGermanLetters(guest::DecodeRecordLine(line, login));
  }

  guest::GuestList list;
  const std::vector<bool> read =
      guest::appendGuestFiles(list, files + QStringList{dir.path() + "/missing.ini"}, true, login);
  EXPECT_EQ(read, (std::vector<bool>{true, true, true, true, false}));
  ASSERT_EQ(list.size(), reference.size());
  ASSERT_EQ(list.lines(), reference);

  const QStringList queries = {"Schneider", "müller anna", "schmidt peter berlin",
                               "JÜRGEN",    "e",           "zzzz",
                               "ue1",       "1980 köln",   "Ömer",
                               "---",       "x y"};
  const std::size_t wholeList = guest::GuestList::parallelSearchBytes();
  for (const std::size_t split : {wholeList, std::size_t(4096)}) {
    guest::GuestList::parallelSearchBytes() = split;
    for (const QString& query : queries) {
      const QStringList words = guest::searchWords(query);
      std::vector<qsizetype> expected;
      for (qsizetype i = 0; i < reference.size(); ++i)
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) {
              return reference[i].contains(w, Qt::CaseInsensitive);
            }))
          expected.push_back(i);
      EXPECT_EQ(list.findAll(words), expected) << query.toStdString() << " split " << split;
    }
  }
  guest::GuestList::parallelSearchBytes() = wholeList;

  // The result list of the widest search: one entry per line that has one, in order,
  // each with its line.
  const QStringList hits = list.linesAt(list.findAll({QStringLiteral("e")}));
  guest::ResultModel results;
  results.setLines(list.hitLinesAt(list.findAll({QStringLiteral("e")})));
  int row = 0;
  for (const QString& line : hits) {
    const QString entry = guest::resultEntry(line);
    if (entry.isEmpty()) continue;
    ASSERT_LT(row, results.rowCount());
    EXPECT_EQ(results.index(row, 0).data().toString(), entry);
    EXPECT_EQ(results.lineAt(row), line);
    ++row;
  }
  EXPECT_EQ(row, results.rowCount());
  EXPECT_GT(row, 10000);
}

}  // namespace
