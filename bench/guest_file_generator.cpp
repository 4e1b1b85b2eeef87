/*
 * Builds synthetic guest files from one random stream: each guest is drawn from the name, town and
 * street tables, encoded as a record, given a key, scrambled field by field and joined into one
 * line. Lines collect in memory per file and are written when that file is complete, so a repeated
 * line always copies an earlier one of the same file. The fixed seed makes the draws repeatable,
 * and adding or reordering a draw changes all the data after it.
 */
#include "guest_file_generator.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "guest/field_scramble.h"
#include "guest/record_codec.h"
#include "platform/codepage.h"

namespace bench {

namespace {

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
const char* const Towns[] = {"Berlin",    "Hamburg",    "München",  "Köln",     "Frankfurt",
                             "Stuttgart", "Düsseldorf", "Leipzig",  "Dortmund", "Essen",
                             "Bremen",    "Dresden",    "Hannover", "Nürnberg", "Duisburg"};
const char* const Streets[] = {"Hauptstr.",   "Bahnhofstr.", "Gartenweg", "Schulstr.",
                               "Lindenallee", "Dorfstr.",    "Bergstr.",  "Kirchweg"};

QString pick(QRandomGenerator& r, const auto& list) {
  return QString::fromUtf8(list[r.bounded(int(std::size(list)))]);
}

// One character above 0x7F is enough, so "Jürgen" counts and "Peter" does not.
bool hasNational(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0x7F) return true;
  return false;
}

}  // namespace

QStringList writeBranchFiles(const QString& folder, int guests, int files, const QString& loginId) {
  QRandomGenerator r(2024);
  QDir().mkpath(folder);
  QStringList paths;
  QStringList lines;
  // 100,000 guests in 10 files give 10,000 lines each; `files` must not be zero.
  const int perFile = guests / files;
  for (int f = 0; f < files; ++f) {
    lines.clear();
    for (int g = 0; g < perFile; ++g) {
      // The first line of a file has nothing to copy. A repeat takes the finished scrambled line,
      // identical to the last character, and counts towards `perFile`.
      if (!lines.isEmpty() && r.bounded(100) == 0) {  // 1 % repeated lines
        lines.append(lines[r.bounded(int(lines.size()))]);
        continue;
      }
      // About 5 % of guests carry national letters; the others plain ASCII names.
      QString family, first;
      const bool national = r.bounded(100) < 5;
      // Draws pairs until one fits the choice made above, so the 5 % holds for guests whatever the
      // share of national letters in the tables. Both tables need plain names too, or the loop
      // would not end.
      do {
        family = pick(r, Family);
        first = pick(r, First);
      } while (hasNational(family + first) != national);
      // The upper bounds are exclusive: days stop at 28, so every month gives a valid date, and
      // years run from 1930 to 2005.
      const QString birth = QStringLiteral("%1.%2.%3")
                                .arg(r.bounded(1, 29), 2, 10, QLatin1Char('0'))
                                .arg(r.bounded(1, 13), 2, 10, QLatin1Char('0'))
                                .arg(r.bounded(1930, 2006));
      const QString town = pick(r, Towns);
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
          QStringLiteral("0-") + QStringLiteral("01.01.2021 10:00:00")};
      guest::EncodeDatensatz(fields);
      // The names come from the encoded fields, the date from the plain text. Names left unchanged
      // as Schmidt and Anna, born 01.02.1980, give SchAnn01021980.
      QString key = fields[1].left(3) + fields[2].left(3) + birth;
      key.remove(u'.');
      fields[0] = key + QString::number(f * perFile + g);
      QStringList parts;
      for (int i = 0; i < 16; ++i) {
        // A field that yields no value becomes an empty part, which keeps the 16 positions in
        // place.
        auto scrambled = guest::EncodeField(i, fields[i], loginId, r);
        parts << guest::WireCodes(scrambled.value_or(QString()));
      }
      lines.append(parts.join(QStringLiteral("---")));
    }
    const QString path = folder + QStringLiteral("/branch%1.ini").arg(f);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(platform::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    paths << path;
  }
  return paths;
}

}  // namespace bench
