/*
 * Makes up guest records, turns them into scrambled 16-field wire lines and writes these as branch
 * files, either as bulk data in a given folder or into the demo customer's part of the server's
 * data folder. The path of a record runs from the name tables through the line generator to the
 * encoder, and the finished lines are joined with CRLF and converted to ANSI just before writing.
 * One random generator is handed down the whole path, and both file writers seed it with a
 * constant, so adding or reordering a draw changes the guests that follow it. The demo settings
 * are built separately and need no generator.
 */
#include "guests/guest_generator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "central_server.h"
#include "guest/field_scramble.h"
#include "guest/guest_record.h"
#include "guest/record_codec.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace sim {

namespace {

// Both this table and First must keep plain ASCII entries, and at least one of them an entry with
// national letters: generatedGuestLines redraws until a pair matches the kind it wants and would
// otherwise loop forever.
const char* const Family[] = {
    "Müller",   "Schmidt",  "Schneider", "Fischer",    "Weber",  "Meyer",    "Wagner",  "Becker",
    "Schulz",   "Hoffmann", "Schäfer",   "Koch",       "Bauer",  "Richter",  "Klein",   "Wolf",
    "Schröder", "Neumann",  "Schwarz",   "Zimmermann", "Braun",  "Krüger",   "Hofmann", "Hartmann",
    "Lange",    "Schmitt",  "Werner",    "Schmitz",    "Krause", "Meier",    "Lehmann", "Schmid",
    "Schulze",  "Maier",    "Köhler",    "Herrmann",   "König",  "Walter",   "Mayer",   "Huber",
    "Kaiser",   "Fuchs",    "Peters",    "Lang",       "Scholz", "Möller",   "Weiß",    "Jung",
    "Hahn",     "Vogel",    "Yılmaz",    "Kaya",       "Nowak",  "Kowalski", "Dvořák",  "Novák",
    "Łukasz",   "Öztürk",   "Çelik",     "Jørgensen"};
const char* const First[] = {
    "Anna",   "Peter", "Thomas", "Michael", "Andreas", "Stefan", "Sabine", "Monika", "Petra",
    "Jürgen", "Klaus", "Uwe",    "Frank",   "Bernd",   "Maria",  "Ursula", "Helga",  "Jörg",
    "Sören",  "Lukas", "Leon",   "Finn",    "Jonas",   "Emma",   "Mia",    "Hannah", "Sophie",
    "Lea",    "Ömer",  "Zoë",    "Renée",   "José",    "Ángel",  "Mehmet", "Ayşe",   "Björn"};
// Towns with national letters can turn up for a guest with a plain ASCII name too, since only
// family and first name are tested.
const char* const Towns[] = {"Berlin",    "Hamburg",    "München",  "Köln",     "Frankfurt",
                             "Stuttgart", "Düsseldorf", "Leipzig",  "Dortmund", "Essen",
                             "Bremen",    "Dresden",    "Hannover", "Nürnberg", "Duisburg"};
const char* const Streets[] = {"Hauptstr.",   "Bahnhofstr.", "Gartenweg", "Schulstr.",
                               "Lindenallee", "Dorfstr.",    "Bergstr.",  "Kirchweg"};

// Takes real arrays, as std::size gives the upper bound, which bounded() excludes. The entries are
// read as UTF-8, so the source must stay in that encoding.
QString pick(QRandomGenerator& r, const auto& list) {
  return QString::fromUtf8(list[r.bounded(int(std::size(list)))]);
}

bool hasNational(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0x7F) return true;
  return false;
}

}  // namespace

namespace {

// Takes the fields by value because encoding changes them. The order matters: the key in field 0
// is built from the fields as EncodeDatensatz leaves them, and before the loop scrambles each one.
QString wireLine(guest::GuestFields fields, const QString& loginId, QRandomGenerator& r) {
  guest::EncodeDatensatz(fields);
  fields[0] = guest::BuildGuestKey(fields);
  QStringList parts;
  for (int i = 0; i < 16; ++i) {
    // The field index goes into the scrambling, so a value encoded for one position can't be moved
    // to another. A field that fails to encode becomes empty text, which keeps 16 parts in the
    // line.
    auto scrambled = guest::EncodeField(i, fields[i], loginId, r);
    parts << guest::WireCodes(scrambled.value_or(QString()));
  }
  return parts.join(QStringLiteral("---"));
}

}  // namespace

QStringList generatedGuestLines(int count, const QString& branchId, const QString& loginId,
                                QRandomGenerator& r, int repeatPercent) {
  QStringList lines;
  // Built once, so every new guest of a call shares the same status text.
  const QString status =
      guest::DefaultGuestStatus(QStringLiteral("01.01.2021"), QStringLiteral("10:00:00"), branchId);
  for (int g = 0; g < count; ++g) {
    // The first guest is never a repeat, as there is nothing to copy yet. With repeatPercent 10,
    // draws 0 to 9 out of 0 to 99 repeat an earlier line; with 0 none does. A repeat is the
    // finished line, identical byte for byte, and counts towards `count`.
    if (!lines.isEmpty() && int(r.bounded(100)) < repeatPercent) {
      lines.append(lines[r.bounded(int(lines.size()))]);
      continue;
    }
    // About 5 % of guests carry national letters; the others plain ASCII names.
    QString family, first;
    // The kind is settled before the names are drawn, and pairs are redrawn until they fit. Taking
    // the first pair instead would give national letters to nearly half the guests, because the
    // tables are rich in them.
    const bool national = r.bounded(100) < 5;
    do {
      family = pick(r, Family);
      first = pick(r, First);
    } while (hasNational(family + first) != national);
    // Upper bounds are exclusive: days run from 1 to 28, so the date exists in every month,
    // February included, and years from 1930 to 2005.
    const QString birth = QStringLiteral("%1.%2.%3")
                              .arg(r.bounded(1, 29), 2, 10, QLatin1Char('0'))
                              .arg(r.bounded(1, 13), 2, 10, QLatin1Char('0'))
                              .arg(r.bounded(1930, 2006));
    const QString town = pick(r, Towns);
    // The position of each value is its field index in wireLine. Field 0 stays empty because
    // wireLine puts the key there.
    guest::GuestFields fields = {
        QString(),
        family,
        first,
        QStringLiteral("xy"),
        QStringLiteral("xy"),
        birth,
        town,
        QString::number(r.bounded(10000, 99999)),
        town,
        pick(r, Streets),
        QStringLiteral("0") + QString::number(r.bounded(100000000, 999999999)),
        QString::number(r.bounded(1, 200)),
        QStringLiteral("Personalausweis"),
        QStringLiteral("xy"),
        QStringLiteral("xy"),
        status};
    lines.append(wireLine(fields, loginId, r));
  }
  return lines;
}

// Returns the paths of the files it could open; one that can't be opened is skipped, and the
// others keep the same guests because its lines were drawn already.
QStringList writeBranchFiles(const QString& folder, int guests, int files, const QString& loginId) {
  QRandomGenerator r(2024);
  QDir().mkpath(folder);
  QStringList paths;
  for (int f = 0; f < files; ++f) {
    // Integer division drops the remainder: 100 guests in 3 files give 33 lines each. File 0
    // belongs to branch 10001, file 1 to 10002 and so on.
    const QStringList lines =
        generatedGuestLines(guests / files, QString::number(10001 + f), loginId, r);
    const QString path = folder + QStringLiteral("/branch%1.ini").arg(f);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) continue;
    file.write(platform::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    paths << path;
  }
  return paths;
}

// Plain field values, still to be passed through wireLine. The status reads time, branch, 1 and
// end date, separated by semicolons.
guest::GuestFields demoBannedGuest() {
  return {QString(), QStringLiteral("Sperling"), QStringLiteral("Max"), QStringLiteral("xy"),
          QStringLiteral("xy"), QStringLiteral("12.03.1975"), QStringLiteral("Bonn"),
          QStringLiteral("53111"), QStringLiteral("Bonn"), QStringLiteral("Hauptstr."),
          QStringLiteral("0228123456"), QStringLiteral("7"), QStringLiteral("Personalausweis"),
          QStringLiteral("xy"), QStringLiteral("xy"),
          // A house ban of the demo station's own branch, in force until the end of 2099.
          QStringLiteral("01.01.2021 10:00:00;") + DemoBranches.first() +
              QStringLiteral(";1;31.12.2099")};
}

// Here the status ends in 0 and has no end date, unlike the banned guest's. The demo settings
// switch on the document check with this guest in mind, so change the two together.
guest::GuestFields demoUncheckedGuest() {
  return {QString(), QStringLiteral("Kraus"), QStringLiteral("Lena"), QStringLiteral("xy"),
          QStringLiteral("xy"), QStringLiteral("03.03.1981"), QStringLiteral("Köln"),
          QStringLiteral("50667"), QStringLiteral("Köln"), QStringLiteral("Domstr."),
          QStringLiteral("0221987654"), QStringLiteral("12"),
          // No identity document on record: the document check asks for one.
          QStringLiteral("xy"), QStringLiteral("xy"), QStringLiteral("xy"),
          QStringLiteral("01.06.2023 11:30:00;") + DemoBranches.first() + QStringLiteral(";0")};
}

bool seedDemoGuests(const QString& dataDir, int perBranch) {
  QRandomGenerator r(7);
  bool ok = true;
  // The % and the digits 20 are no date format letters and pass through unchanged, giving for
  // example 05.03.2024%2014:07:09, the form of the server's change stamps.
  const QString now =
      QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy%20HH:mm:ss"));
  for (const QString& branch : DemoBranches) {
    const QString base = dataDir + QStringLiteral("/DATA/") + DemoFolder;
    const QString file = base + QStringLiteral("/data/") + branch + QStringLiteral(".ini");
    // Tests the size, not existence, since seedDemo may have left an empty guest file that still
    // has to be filled; a missing file also counts as size 0. A filled branch keeps both its
    // guests and its stamp.
    if (QFileInfo(file).size() > 0) continue;
    // Every demo guest once: a repeated line would list the guest twice.
    QStringList lines = generatedGuestLines(perBranch, branch, DemoLoginId, r, 0);
    // The first branch thus gets two lines more than perBranch, at the end of its file.
    if (branch == DemoBranches.first())
      lines << wireLine(demoUncheckedGuest(), DemoLoginId, r)
            << wireLine(demoBannedGuest(), DemoLoginId, r);
    // The write stands left of && so that it still runs after an earlier failure; `ok` only
    // remembers that one happened.
    ok = platform::writeFileAtomic(
             file, platform::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) &&
         ok;
    ok = platform::writeFileAtomic(
             base + QStringLiteral("/timestamp/") + branch + QStringLiteral(".ini"),
             now.toLatin1()) &&
         ok;
  }
  return ok;
}

// In the gate 1 line, arg() replaces only the lowest-numbered marker, %1. A second arg() call
// would take the %20 in that text for a marker and overwrite it.
bool seedDemoSettings(const QString& dataDir) {
  const QString file = dataDir + QStringLiteral("/DATA/") + DemoFolder + QStringLiteral("/x") +
                       DemoBranches[0] + QStringLiteral(".ini");
  // Any existing file is kept, even an empty one, and counts as success, so settings uploaded
  // meanwhile survive another seeding.
  if (QFileInfo::exists(file)) return true;
  const auto stored = [](const QString& plain) {
    return guest::WireCodes(guest::ScrambleText(plain, 4, true).value_or(QString()));
  };
  // As the server keeps an upload: the lines joined by ",".
  // The counter's door (relay box of station 0) is switched through the module of station 1,
  // which the demo's simulator runs at 127.0.0.21:18085; gate 1's input is polled there too
  // (its bell rings when the simulator is sent SIGUSR1). Its people counter runs at
  // 127.0.0.22:8000.
  const QStringList lines{
      QStringLiteral("[settings]"), QStringLiteral("abj=0"), QStringLiteral("RIP0=127"),
      QStringLiteral("RIP1=0"), QStringLiteral("RIP=0"), QStringLiteral("RP=18085"),
      QStringLiteral("G0=0--kein%20Scanner-0-1"),
      QStringLiteral("G1=1-%1-kein%20Scanner-0-0").arg(DemoRelayOctet),
      // Guest pictures on: a two-sided card is read in two passes and its photo kept for
      // the new guest. The document check on: "Kraus, Lena", without a document on record,
      // is shown for it.
      QStringLiteral("Gpic=1"), QStringLiteral("DC=1"), QStringLiteral("[clients]"),
      QStringLiteral("OASIS=1"), QStringLiteral("OASISUser=") + stored(QStringLiteral("demo")),
      QStringLiteral("OASISpwd=") + stored(QStringLiteral("demo")),
      QStringLiteral("OASISSite=Demo-Halle"),
      // The attendance list with the 3G proof; leaving guests are booked
      // out on the present-guests list.
      QStringLiteral("COVIDLOG=1"), QStringLiteral("COVID3G=1"), QStringLiteral("[PCount]"),
      QStringLiteral("Aktiv=1"), QStringLiteral("IP=127.0.0.%1").arg(DemoCounterOctet),
      QStringLiteral("QNoIP=0"), QStringLiteral("QNoIP2=3")};
  // The comma is the line separator, so the file begins "[settings],abj=0,RIP0=127" and no entry
  // may contain a comma itself.
  return platform::writeFileAtomic(file, platform::toAnsi(lines.join(QLatin1Char(','))));
}

}  // namespace sim
