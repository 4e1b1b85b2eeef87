// A branch guest data file (clientdata.ini) as the station reads it: the fuzz bytes are
// the file.
//
// - The accepted lines are those of a plain reading: the text converted from ANSI, cut at
//   CR LF, LF and CR, lines under 11 characters or with "<" or ">" dropped, "%20" made a
//   blank.
// - Removing repeated lines keeps the first copy of each line, in order, and nothing else.
// - The search list lines of the accepted lines are the plain decoder's, without the
//   "File Not" lines, in order.

#include <QSet>

#include "fuzz_check.h"
#include "guest/char_token_code.h"
#include "guest/field_scramble.h"
#include "guest/guest_files.h"

namespace {

QStringList plainAcceptedLines(const QByteArray& bytes) {
  QStringList accepted;
  for (QString line : fuzz::plainLines(platform::fromAnsi(bytes))) {
    if (line.size() < 11 || line.contains(u'<') || line.contains(u'>')) continue;
    accepted << line.replace(QStringLiteral("%20"), QStringLiteral(" "));
  }
  return accepted;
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
