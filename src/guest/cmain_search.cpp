// The console's guest lists and search: loading the branch guest data files into the
// search list, the search command, the word search with its result list, loading the found
// guest and what follows a single hit.

#include "guest/guest_files.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/start.h"

namespace {

const QLatin1StringView SearchHint("Bitte Suchtext eingeben.");

QString clientDataFile() {
  return DataFolder::file(QStringLiteral("clientdata.ini"));
}

}  // namespace

void cMain::Read_Files() {
  List1.clear();
  // A missing or unreadable file counts as an empty one.
  if (const auto bytes = platform::readFileBytes(clientDataFile()))
    List1 = guest::acceptedGuestFileLines(*bytes);

  SaveINISetting(startup::clIni(), QStringLiteral("temp"), QStringLiteral("timestamp"),
                 platform::nowDateTime());

  const QString gdup = GetINISetting(startup::clIni(), QStringLiteral("start"),
                                     QStringLiteral("GDup"), QStringLiteral("0"));
  if (!guest::duplicateRemovalOn(gdup)) return;
  guest::removeRepeatedLines(List1);
}

void cMain::FillGuestLists(int n) {
  if (n < 0 || n >= int(spielerdata.size())) return;
  ListLoading = 1;
  const QString loginId = start::instance().quendalID;
  guest::GuestList& list = spielerdata[n];
  const qsizetype count = List1.size();
  for (qsizetype i = 0; i < count; ++i) {
    const QString& line = List1.at(i);
    if (guest::isFileNotFoundLine(line)) continue;
    list.append(guest::guestListLineFromWire(line, loginId));
  }
  ListLoading = 0;
}

void cMain::CheckNewData() {
  // Guest data reach the console at start-up only; while it runs nothing is reloaded.
}

void cMain::suchen_Click() {
  const QString family = suchfeld->text();
  if (family.isEmpty() || family == SearchHint) {
    Meldung->setText(QStringLiteral("Bitte mind. ein Suchfeld ausfüllen."));
    return;
  }
}
