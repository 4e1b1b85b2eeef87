// lookpending.ini as the station reads it at its start, and two forms of a guest as the
// server's branch file gives them: the fuzz bytes are the file, and its first two lines the
// forms.
//
// - A look read names a branch without blanks and a wire record, and a form before it only as
//   a list line; what is read, written and read back is the same.
// - A form that keeps another's ban or card has its own fields, but for the card and the
//   status, whose created moment and owning branch stay its own.

#include "fuzz_check.h"
#include "guest/guest_record.h"
#include "guest/hall_station.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const QList<guest::OwedLook> looks = guest::ParseOwedLooks(bytes);
  for (const guest::OwedLook& look : looks) {
    FUZZ_CHECK(!look.branch.isEmpty() && !look.branch.contains(u' '), "a branch id");
    FUZZ_CHECK(guest::IsWireRecordLine(look.wire), "a wire record");
    FUZZ_CHECK(look.delayed, "read looks are delayed");
    FUZZ_CHECK(look.before.isEmpty() || look.before.contains(u"---"), "a form before");
  }
  const QList<guest::OwedLook> again = guest::ParseOwedLooks(guest::OwedLooksText(looks));
  FUZZ_CHECK(again.size() == looks.size(), "written back whole");
  for (qsizetype i = 0; i < again.size(); ++i)
    FUZZ_CHECK(again[i].branch == looks[i].branch && again[i].wire == looks[i].wire &&
                   again[i].replaced == looks[i].replaced && again[i].before == looks[i].before,
               "read back as written");

  const QStringList lines = fuzz::plainLines(platform::fromAnsi(bytes));
  if (lines.size() < 2) return 0;
  const std::optional<QString> kept = guest::FormKeepingBans(lines[0], lines[1]);
  if (!kept) return 0;
  const QStringList before = lines[0].split(QStringLiteral("---"));
  const QStringList after = kept->split(QStringLiteral("---"));
  FUZZ_CHECK(after.size() == before.size(), "as many fields");
  for (qsizetype i = 0; i < after.size(); ++i) {
    if (i == 13) continue;
    if (i == 15)
      FUZZ_CHECK(after[i].section(u';', 0, 1) == before[i].section(u';', 0, 1), "its own owner");
    else
      FUZZ_CHECK(after[i] == before[i], "its own fields");
  }
  return 0;
}
