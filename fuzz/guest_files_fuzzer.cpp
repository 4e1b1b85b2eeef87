// A branch guest data file (clientdata.ini) as the station reads it: the fuzz bytes are
// the file.
//
// - The accepted lines are those of a plain reading: the text converted from ANSI, cut at
//   CR LF, LF and CR, lines under 11 characters or with "<" or ">" dropped, "%20" made a
//   blank.
// - Removing repeated lines keeps the first copy of each line, in order, and nothing else.
// - The search list lines of the accepted lines are the plain decoder's, without the
//   "File Not" lines, in order.
// - A search's hits taken from the list, all of them or every second one, are the lines
//   at those places; the quick judgement whether a line gets a result entry agrees with
//   the entry made, on the search list lines and on the file's lines as they are.

#include <QSet>

#include "fuzz_check.h"
#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/guest_files.h"
#include "guest/guest_list.h"
#include "guest/word_search.h"

namespace {

QStringList plainAcceptedLines(const QByteArray& bytes) {
  QStringList accepted;
  for (QString line : fuzz::plainLines(platform::fromAnsi(bytes))) {
    if (line.size() < 11 || line.contains(u'<') || line.contains(u'>')) continue;
    accepted << line.replace(QStringLiteral("%20"), QStringLiteral(" "));
  }
  return accepted;
}

void checkHits(const QStringList& listLines) {
  guest::GuestList list;
  list.append(listLines);
  for (const int step : {1, 2}) {
    std::vector<qsizetype> positions;
    QStringList expected;
    for (qsizetype i = 0; i < listLines.size(); i += step) {
      positions.push_back(i);
      expected << listLines.at(i);
    }
    FUZZ_CHECK(list.hitLinesAt(positions).lines() == expected, "the hits are the lines found");
  }
}

void checkLines(const QByteArray& bytes, const QString& loginId) {
  // The whole file as the load reads it: the composition of the steps below.
  for (const bool removeRepeated : {false, true}) {
    QStringList raw = guest::acceptedGuestFileLines(bytes);
    if (removeRepeated) guest::removeRepeatedLines(raw);
    FUZZ_CHECK(guest::guestListLinesOfFile(bytes, removeRepeated, loginId) ==
                   guest::guestListLinesFromWire(raw, loginId),
               "a file's search list lines are those of its steps one after the other");
  }

  QStringList lines = guest::acceptedGuestFileLines(bytes);
  FUZZ_CHECK(lines == plainAcceptedLines(bytes), "the accepted lines of a plain reading");

  QStringList wanted;
  for (const QString& line : lines)
    if (!line.contains(QStringLiteral("File Not")))
      wanted << guest::RestoreGermanLetters(guest::DecodeRecordLine(line, loginId));
  FUZZ_CHECK(guest::guestListLinesFromWire(lines, loginId) == wanted,
             "the search list lines of the plain decoder, without the error lines");
  checkHits(wanted);
  for (const QStringList* some : {&wanted, &lines})
    for (const QString& line : *some)
      FUZZ_CHECK(guest::hasResultEntry(line) == !guest::resultEntry(line).isEmpty(),
                 "a line gets an entry when the quick judgement says so");

  QStringList firstCopies;
  QSet<QString> seen;
  for (const QString& line : lines)
    if (!seen.contains(line)) {
      seen.insert(line);
      firstCopies << line;
    }
  guest::removeRepeatedLines(lines);
  FUZZ_CHECK(lines == firstCopies, "the first copy of each line stays, in order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkLines(fuzz::bytesOf(data, size), QStringLiteral("Q17"));
  return 0;
}
