// unsettled.ini as the station reads it at its start: the fuzz bytes are the file.
//
// - Every non-blank line is either read or counted as damaged, never both, never lost.
// - A line read is one of the settling's: a branch without blanks, both flags, a wire
//   record, looks from 0 to the settling's number, and an identity of decimal codes joined
//   by "-" or none; an owed delete in another branch's file always names its record; the
//   form the road was made on and another station's form seen are list lines, the second
//   only beside the first; a store told as done is one only beside the form before.
// - What is read, written again and read back is the same, and no line of it is damaged.

#include "fuzz_check.h"
#include "guest/guest_record.h"
#include "guest/record_settling.h"

namespace {

// The record the line names: its own identity, or the wire record's.
QString identity(const guest::UnsettledLine& line) {
  return line.idCode.isEmpty() ? line.wire.section(QStringLiteral("---"), 0, 0) : line.idCode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = platform::fromAnsi(fuzz::bytesOf(data, size));
  const guest::UnsettledFile read = guest::ParseUnsettledFile(text);

  int nonBlank = 0;
  for (const QString& line : fuzz::plainLines(text))
    if (!line.trimmed().isEmpty()) ++nonBlank;
  FUZZ_CHECK(read.lines.size() + read.damaged == nonBlank, "each line read or damaged");

  QList<guest::UnsettledRecord> records;
  for (const guest::UnsettledLine& line : read.lines) {
    FUZZ_CHECK(!line.branch.isEmpty() && !line.branch.contains(u' '), "a branch id");
    FUZZ_CHECK(guest::IsWireRecordLine(line.wire), "a wire record");
    FUZZ_CHECK(line.looks >= 0 && line.looks <= guest::SettleLooks, "looks in range");
    FUZZ_CHECK(
        line.idCode.isEmpty() ||
            guest::IsWireRecordLine(QStringList(16, line.idCode).join(QStringLiteral("---"))),
        "an identity");
    FUZZ_CHECK(!line.deleteOnly || !line.idCode.isEmpty(), "an owed delete names its record");
    FUZZ_CHECK(line.before.isEmpty() || line.before.contains(QStringLiteral("---")), "a form");
    FUZZ_CHECK(line.otherForm.isEmpty() ||
                   (!line.before.isEmpty() && line.otherForm.contains(QStringLiteral("---"))),
               "another station's form beside the road's");
    FUZZ_CHECK(!line.toldStored || !line.before.isEmpty(), "told stored beside the form before");
    records.append({line.branch, identity(line), line.wire, QString(), line.putBack,
                    line.previousForm, line.looks});
    records.back().deleteOnly = line.deleteOnly;
    records.back().before = line.before;
    records.back().otherSeen = line.otherSeen;
    records.back().otherForm = line.otherForm;
    records.back().toldStored = line.toldStored;
  }
  const guest::UnsettledFile again =
      guest::ParseUnsettledFile(platform::fromAnsi(guest::UnsettledFileText(records)));
  FUZZ_CHECK(again.damaged == 0 && again.lines.size() == read.lines.size(), "written back whole");
  for (qsizetype i = 0; i < again.lines.size(); ++i) {
    const guest::UnsettledLine& a = read.lines[i];
    const guest::UnsettledLine& b = again.lines[i];
    FUZZ_CHECK(a.branch == b.branch && a.wire == b.wire && a.putBack == b.putBack &&
                   a.previousForm == b.previousForm && a.looks == b.looks &&
                   identity(a) == identity(b) && a.deleteOnly == b.deleteOnly &&
                   a.before == b.before && a.otherSeen == b.otherSeen &&
                   a.otherForm == b.otherForm && a.toldStored == b.toldStored,
               "read back as written");
  }
  return 0;
}
