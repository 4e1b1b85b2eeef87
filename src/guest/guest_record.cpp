/*
 * Carries a guest's data from typed text to stored record and back. Typed fields are normalised
 * and checked for form, age and stray separators. The fields of a record then yield the guest key,
 * the local list line and the encoded wire record, which RecordRefusal judges before
 * ClientRecordRequest turns it into a request. In the other direction a branch file's reply is
 * split into wire lines and taken whole or not at all. The functions keep no changeable state
 * between calls. What ties them together is the field numbering and the "---" between fields.
 */
#include "guest/guest_record.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>

#include "guest/field_scramble.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/http.h"

namespace guest {

namespace {

// Entry i belongs to the minimum age 18 + i that MinimumAge returns, so a change to the order or
// number of entries must be matched there and in both bounds checks.
const std::array<const char*, 6> AgeMessages = {
    "Der Gast ist noch keine 18 Jahre alt !",
    "Der Einlass wird erst gestattet wenn Gast mind. 19 Jahre alt ist!",
    "Der Einlass wird erst gestattet wenn Gast mind. 20 Jahre alt ist!",
    "Der Einlass wird erst gestattet wenn Gast mind. 21 Jahre alt ist!",
    "Der Einlass wird erst gestattet wenn Gast mind. 22 Jahre alt ist!",
    "Der Einlass wird erst gestattet wenn Gast mind. 23 Jahre alt ist!",
};

// A field of one character gives that character twice ("A" becomes "AA"); an empty field gives
// nothing, so the key built from it gets shorter.
QString firstAndLast(const QString& field) {
  if (field.isEmpty()) return QString();
  return QString(field.front()) + field.back();
}

QString first(const QString& field) {
  return field.isEmpty() ? QString() : QString(field.front());
}

}  // namespace

// The indexes are the positions in GuestFields, so the hints also tell what BuildGuestKey reads: 1
// is the surname, 2 the first names, 5 the birth date. An index without a case gets an empty
// string.
QString FieldHint(int index) {
  switch (index) {
    case 1:
      return QStringLiteral("Nachname - OASIS Hinweise beachten.");
    case 2:
      return QStringLiteral("Alle Vornamen - OASIS Hinweise beachten.");
    case 3:
      return QStringLiteral("Geburtsname - leer lassen wenn im Ausweis nicht angegeben.");
    case 5:
      return QStringLiteral("Geburtsdatum im Format DD.MM.JJJJ");
    case 6:
      return QStringLiteral("In welchem Ort ist der Gast geboren - OASIS Hinweise beachten.");
    case 7:
      return QStringLiteral("Postleitzahl - 5-stellig");
    case 8:
      return QStringLiteral("Wohnort ohne PLZ");
    case 9:
      return QStringLiteral("Wohnanschrift / Strasse");
    case 10:
      return QStringLiteral("Beliebig - z.B. Cafe, Cola etc.");
    default:
      return QString();
  }
}

bool FieldAcceptsKey(int index, int keyCode) {
  if (index != 5 && index != 7) return true;
  // 8 is the backspace character; without this line a typing error in these two fields could not
  // be deleted.
  if (keyCode == 8) return true;
  return (keyCode >= '0' && keyCode <= '9') || keyCode == '.';
}

// The range is tested on the text without blanks, the length on the text as typed: "123 45" fails
// by its six characters although 12345 is in range.
bool PostcodeAcceptable(const QString& text) {
  QString digits = text;
  digits.remove(QLatin1Char(' '));
  const double value = LeadingNumber(digits);
  if (value > 99999 || value < 1000) return false;
  return text.size() >= 4 && text.size() <= 5;
}

std::optional<QDate> AcceptableBirthDate(const QString& text) {
  // Only as the staff are told to type it: the same day written otherwise ("1990-01-01",
  // "01/01/1990") would give the same guest another key.
  static const QRegularExpression dayMonthYear(QStringLiteral("^[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}$"));
  // The pattern checks only the shape. "31.02.1990" passes it, so whether the day exists is left
  // to the parse and the validity test after it.
  if (!dayMonthYear.match(text).hasMatch()) return std::nullopt;
  const QDate date = platform::parseDate(text);
  if (!date.isValid()) return std::nullopt;
  return date;
}

int AgeInYears(const QDate& birth, const QDate& today) {
  int age = today.year() - birth.year();
  // Month and day are compared as one number: born on 15 June 2000, on 14 June 2018 it is 615 >
  // 614, so 18 becomes 17. A birth later than today always ends below zero, even within the same
  // year, and BirthDateRefusal relies on that.
  if (birth.month() * 100 + birth.day() > today.month() * 100 + today.day()) --age;
  return age;
}

// The last day of the year gives the lowest age the year allows: for 2000, AgeInYears still says
// 17 on 30 December 2018, so nobody is taken for older than they are.
QDate YearOnlyBirthDay(int year) {
  return QDate(year, 12, 31);
}

std::optional<int> MinimumAge(int listIndex) {
  // An index outside 0 to 5 means no minimum age, not an error; BirthDateRefusal then checks only
  // for a date in the future.
  if (listIndex < 0 || listIndex > 5) return std::nullopt;
  return 18 + listIndex;
}

QString AgeMessage(int listIndex) {
  if (listIndex < 0 || listIndex > 5) return QString();
  return QString::fromUtf8(AgeMessages[listIndex]);
}

bool IsAgeMessage(const QString& text) {
  for (const char* message : AgeMessages)
    if (text == QString::fromUtf8(message)) return true;
  return false;
}

QString PostcodeMessage() {
  return QStringLiteral("Bitte PLZ überprüfen.");
}

QString BirthDateMessage() {
  return QStringLiteral("Bitte Geburtsdatum überprüfen. Format DD.MM.YYYY - Beispiel - 01.06.1980");
}

QString FutureBirthDateMessage() {
  return QStringLiteral("Das Geburtsdatum liegt in der Zukunft !?!");
}

// `trimmed` is set in every case; `result` stays unset when nothing is left after trimming, so
// callers need a fallback as in SeparatorRefusal.
Normalised NormaliseField(const QString& text) {
  Normalised out;
  QString t = text;
  // The loops are bounded: at most 11 blanks go from the end and 10 from the start, and any beyond
  // that stay.
  for (int n = 0; n < 11 && t.endsWith(QLatin1Char(' ')); ++n) t.chop(1);
  for (int n = 0; n < 10 && t.startsWith(QLatin1Char(' ')); ++n) t.remove(0, 1);
  out.trimmed = t;

  QString copy = t;
  // Underscores count as blanks from here on, so the letter after one is capitalised too:
  // "anna_maria" becomes "Anna Maria".
  copy.replace(QLatin1Char('_'), QLatin1Char(' '));
  copy.replace(QLatin1String("  "), QLatin1String(" "));
  copy.replace(QLatin1String("   "), QLatin1String(" "));
  copy.replace(QLatin1String("    "), QLatin1String(" "));
  if (copy.isEmpty()) return out;

  // Needs the return above: an empty text has no first character to index.
  copy[0] = copy[0].toUpper();
  // Positions counted from 0 here: p and p+1 are the pair, p+2 the letter after CR LF.
  for (qsizetype p = 0; p + 1 < copy.size(); ++p) {
    // The loop condition vouches for p + 1 only. A text that ends in CR LF has no character at p +
    // 2, hence the extra bound.
    if (copy[p] == QLatin1Char('\r') && copy[p + 1] == QLatin1Char('\n') && p + 2 < copy.size())
      copy[p + 2] = copy[p + 2].toUpper();
    if (copy[p] == QLatin1Char(' ')) copy[p + 1] = copy[p + 1].toUpper();
  }
  out.result = copy;
  return out;
}

// A dash at the edge of a field would merge with the separator: "Anna-" before "Berta" and "Anna"
// before "-Berta" both join to "Anna----Berta", and a reader could not tell which field owned the
// dash. A single dash inside a field does no harm.
bool CarriesSeparator(QStringView field) {
  return field.contains(QLatin1String("---")) || field.startsWith(u'-') || field.endsWith(u'-');
}

QString SeparatorMessage() {
  return QStringLiteral(
      "Bitte Eingabe überprüfen - kein \"---\" und kein \"-\" am Anfang oder Ende.");
}

std::optional<QString> SeparatorRefusal(const QString& typed) {
  const Normalised normalised = NormaliseField(typed);
  // The text is judged as normalised, not as typed: in "Anna- " the dash reaches the end only once
  // the blank is gone.
  if (!CarriesSeparator(normalised.result.value_or(normalised.trimmed))) return std::nullopt;
  return SeparatorMessage();
}

QList<int> FieldsCarryingSeparator(const GuestFields& fields) {
  QList<int> carrying;
  for (int i = 0; i < GuestFieldCount; ++i)
    if (CarriesSeparator(fields[i])) carrying.append(i);
  return carrying;
}

// For Muster, Anna, no birth name, 01.06.1980, Berlin, 10115, Berlin, "Weg 1" the parts are AM,
// Mr, Aa, nothing, the date, Bn, 15, Bn and W1, giving "AMMrAa01061980Bn15BnW1". Any change to
// order or parts gives known guests other keys. Fields 7 to 9 enter as they stand, so running
// PadForStore first can change the key.
QString BuildGuestKey(const GuestFields& f) {
  QString key = first(f[2]) + first(f[1]);
  key += firstAndLast(f[1]) + firstAndLast(f[2]) + firstAndLast(f[3]);
  key += f[5];
  key += firstAndLast(f[6]) + firstAndLast(f[7]) + firstAndLast(f[8]) + firstAndLast(f[9]);
  // Removes the dots of all parts, not just the date's: a street "Hauptstr." adds only "H".
  key.remove(QLatin1Char('.'));
  return key;
}

// The branch must stay element 1 between the semicolons, because RecordRefusal and OwnedStatus
// read it there.
QString DefaultGuestStatus(const QString& date, const QString& time, const QString& branch) {
  return date + QLatin1Char(' ') + time + QLatin1Char(';') + branch + QLatin1String(";0");
}

bool NeedsDefaultStatus(const QString& status) {
  return status.isEmpty() || status == EmptyFieldMark;
}

// Counts from 0. An element that is there but empty comes back as an empty string, not as nothing,
// so a caller who needs a value must test for both.
std::optional<QString> StatusElement(const QString& status, int n) {
  const QStringList parts = status.split(QLatin1Char(';'));
  if (n < 0 || n >= parts.size()) return std::nullopt;
  return parts.at(n);
}

QString GuestListLineOf(const GuestFields& stored) {
  QString line;
  // The last field gets a separator too, unlike in the text of BuildWireRecord.
  for (const QString& field : stored) line += field + QLatin1String("---");
  return line;
}

WireRecord BuildWireRecord(const GuestFields& stored, QStringView loginId,
                           QRandomGenerator& random) {
  WireRecord wire;
  for (int i = 0; i < GuestFieldCount; ++i) {
    const std::optional<QString> scrambled = EncodeField(i, stored[i], loginId, random);
    if (!scrambled) {
      // The loop goes on after a failure so that RecordRefusal can name all the fields concerned
      // at once.
      wire.failedFields.append(i);
      continue;
    }
    const QString codes = WireCodes(*scrambled);
    if (i == 0) wire.idCode = codes;
    wire.text += codes;
    if (i < GuestFieldCount - 1) wire.text += QLatin1String("---");
  }
  // A skipped field would shift the later ones by one position, so a partial text is dropped;
  // ClientRecordRequest refuses an empty one.
  if (!wire.ok()) wire.text.clear();
  return wire;
}

std::optional<QString> ClientRecordRequest(const QString& storeAddress, const QString& loginId,
                                           const std::optional<QString>& branch,
                                           const WireRecord& wire) {
  if (!branch || branch->isEmpty() || !wire.ok() || wire.text.isEmpty()) return std::nullopt;
  return storeAddress + platform::escapeQueryValue(loginId) + QLatin1Char(';') +
         platform::escapeQueryValue(*branch) + QLatin1Char(';') + wire.text;
}

QString ClientTimestampRequest(const QString& baseUrl, const QString& loginId,
                               const QString& branch, const QString& dateTime) {
  // The blank inside the date-time travels as "%20", as the server's stamp files hold it.
  return baseUrl + QLatin1String("DATA/timestampF.cgi?") + platform::escapeQueryValue(loginId) +
         QLatin1String("---") + platform::escapeQueryValue(branch) + QLatin1String("---") +
         platform::escapeQueryValue(dateTime);
}

QString ClientDeleteRequest(const QString& baseUrl, const QString& loginId, const QString& branch,
                            const QString& idCode) {
  return baseUrl + QLatin1String("DATA/delclientF.cgi?") + platform::escapeQueryValue(loginId) +
         QLatin1String("---") + platform::escapeQueryValue(branch) + QLatin1String("---") +
         platform::escapeQueryValue(idCode);
}

// In fields 7, 8 and 9 a value of fewer than two characters is replaced, so a single typed
// character is lost; field 11 keeps it and has the mark added behind.
void PadForStore(GuestFields& fields) {
  for (int optional : {8, 9, 7})
    if (fields[optional].size() < 2) fields[optional] = QString(EmptyFieldMark);
  if (fields[11].size() < 2) fields[11] += EmptyFieldMark;
}

QString PreviousRecordRestoredNote() {
  return QStringLiteral(" Der bisherige Datensatz ist unverändert gespeichert.");
}

QString UnsettledNote() {
  return QStringLiteral(" Keine Antwort vom Server - der Datensatz wird in Kürze abgeglichen.");
}

QString UnsettledNotKeptNote() {
  return QStringLiteral(
      " Keine Antwort vom Server - der Abgleich kann nicht gespeichert werden (unsettled.ini)."
      " Bitte das Programm nicht beenden und die Daten am Server prüfen !");
}

QString LookNotKeptNote() {
  return QStringLiteral(
      " Der Zeitstempel ist noch nicht bestätigt, der Abgleich kann nicht gespeichert werden"
      " (lookpending.ini). Bitte das Programm nicht beenden !");
}

QString OldRecordStillStoredNote() {
  return QStringLiteral(
      " Der bisherige Datensatz konnte nicht gelöscht werden - er wird in Kürze abgeglichen.");
}

QString SettledMeanwhileText() {
  return QStringLiteral(
      "Der Datensatz wurde inzwischen mit dem Server abgeglichen und wird so angezeigt, wie "
      "der Server ihn hält. Nichts wurde geändert - bitte die Änderung erneut vornehmen.");
}

QString ChangedElsewhereText() {
  return QStringLiteral(
      "Der Gast ist am Server nicht mehr unter diesen Daten gespeichert (an einer anderen "
      "Station geändert oder gelöscht). Nichts wurde geändert - bitte den Gast neu suchen.");
}

QString UnsettledDamagedText(const QString& keptAs) {
  QString text = QStringLiteral(
      "Die Datei unsettled.ini ist beschädigt. Noch nicht abgeglichene Datensätze daraus "
      "konnten nicht gelesen werden.");
  if (!keptAs.isEmpty()) text += QStringLiteral(" Die Datei wurde als %1 aufbewahrt.").arg(keptAs);
  return text + QStringLiteral(" Bitte die betroffenen Gäste am Server prüfen !");
}

QString RecordNoLongerStoredNote() {
  return QStringLiteral(
      " Der Gast ist nicht mehr am Server gespeichert - bitte erneut speichern !");
}

// Returns the first reason found, or nothing when the record may be sent. `wire` must have been
// built from the same `stored`, which is not checked here. The numbers shown are field indexes
// counted from 0.
std::optional<QString> RecordRefusal(const GuestFields& stored, const WireRecord& wire) {
  auto numbers = [](const QList<int>& fields) {
    QStringList out;
    for (int i : fields) out << QString::number(i);
    return out.join(QStringLiteral(", "));
  };
  if (const QList<int> carrying = FieldsCarryingSeparator(stored); !carrying.isEmpty())
    return QStringLiteral(
               "Datensatz nicht gespeichert: Feld %1 enthält \"---\" oder beginnt oder endet "
               "mit \"-\". Bitte überprüfen !")
        .arg(numbers(carrying));
  if (!wire.ok())
    return QStringLiteral(
               "Datensatz nicht gespeichert: Feld %1 kann so nicht gespeichert werden. Bitte "
               "überprüfen !")
        .arg(numbers(wire.failedFields));
  // ClientRecordRequest makes no request without a branch, so a status lacking one is reported
  // here in words.
  const std::optional<QString> branch = StatusElement(stored[15], 1);
  if (!branch || branch->isEmpty())
    return QStringLiteral(
        "Datensatz nicht gespeichert: der Status nennt keine Filiale. Bitte überprüfen !");
  return std::nullopt;
}

QString BranchFileUrl(const QString& baseUrl, const QString& folder, const QString& branch) {
  return baseUrl + QLatin1String("DATA/") + platform::escapeQueryValue(folder) +
         QLatin1String("/data/") + platform::escapeQueryValue(branch) + QLatin1String(".ini");
}

bool IsWireRecordLine(QStringView line) {
  if (line.isEmpty() || line.front() == u'-') return false;
  for (QChar c : line)
    if ((c < u'0' || c > u'9') && c != u'-') return false;
  qsizetype fields = 1;
  // Stepping by 3 keeps separators from overlapping, so "----" counts once. A separator at the
  // very end makes a 17th, empty field, which is accepted; 17 fields with anything in the last are
  // not.
  for (qsizetype at = line.indexOf(u"---"); at >= 0; at = line.indexOf(u"---", at + 3)) ++fields;
  return fields == 16 || (fields == 17 && line.endsWith(u"---"));
}

// One line that is no record voids the whole reply, so an error page is not taken for guests. An
// empty reply gives an empty list, which is different from nothing.
std::optional<QStringList> BranchFileLines(const std::optional<QString>& reply) {
  if (!reply) return std::nullopt;
  QStringList lines;
  for (QStringView line : QStringView(*reply).split(u'\n')) {
    // The CR of a CR LF line end would otherwise fail the digits-and-dashes test.
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.trimmed().isEmpty()) continue;
    if (!IsWireRecordLine(line)) return std::nullopt;
    lines << line.toString();
  }
  return lines;
}

// Applies the rules of BranchFileLines to the raw bytes, making a string only for lines that
// consist of digits and dashes instead of converting the whole reply first.
std::optional<QStringList> BranchFileLinesOfBytes(const std::optional<QByteArray>& reply) {
  if (!reply) return std::nullopt;
  const char* data = reply->constData();
  const qsizetype size = reply->size();
  QStringList lines;
  lines.reserve(reply->count('\n') + 1);
  // With begin == size the loop runs once more after a final line break and meets an empty line,
  // which is skipped below; a last line without a break sets begin to size + 1 and ends it.
  for (qsizetype begin = 0; begin <= size;) {
    const void* found =
        begin < size ? std::memchr(data + begin, '\n', size_t(size - begin)) : nullptr;
    const qsizetype end = found ? static_cast<const char*>(found) - data : size;
    const char* p = data + begin;
    qsizetype n = end - begin;
    // Moved on before the tests, because the `continue` statements below would otherwise read the
    // same line for ever.
    begin = end + 1;
    if (n > 0 && p[n - 1] == '\r') --n;
    // A guest record is made of digits and dashes, which read alike in every code page.
    const bool recordBytes =
        std::all_of(p, p + n, [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    if (!recordBytes) {
      if (std::all_of(p, p + n, [](char c) {
            return platform::ansiChar(static_cast<unsigned char>(c)).isSpace();
          }))
        continue;  // a blank line
      return std::nullopt;
    }
    // An empty line passes the byte test above, as all_of is true for no bytes, so it has to be
    // skipped here.
    if (n == 0) continue;
    QString line = QString::fromLatin1(p, n);
    if (!IsWireRecordLine(line)) return std::nullopt;
    lines << std::move(line);
  }
  return lines;
}

// Compares the whole first element with regard to case: key "AB" does not match a line that begins
// "ABC---".
bool LineHasKey(QStringView line, QStringView key) {
  const qsizetype sep = line.indexOf(QLatin1String("---"));
  return (sep < 0 ? line : line.left(sep)) == key;
}

QString OwnedStatus(const QString& status, const QStringList& flics, const QStringList& flicstoload,
                    const QString& ownBranch) {
  QStringList parts = status.split(QLatin1Char(';'));
  if (parts.size() < 3) return status;
  // Refers into `parts`, so it must not be read once parts[1] has been replaced below.
  const QString& branch = parts.at(1);
  // An entry is "<name>---<branch id>"; the whole id counts, whatever its length.
  auto listed = [&](const QStringList& list) {
    for (const QString& entry : list) {
      // The last separator counts because a name may contain one itself: "Bar---Nord---12" gives
      // the id "12". An entry without a separator is taken as the id.
      const qsizetype sep = entry.lastIndexOf(QLatin1String("---"));
      if ((sep < 0 ? entry : entry.mid(sep + 3)) == branch) return true;
    }
    return false;
  };
  if (listed(flics) || listed(flicstoload)) return status;
  // Only the branch changes: "x;7;0" with 7 in neither list and own branch 3 becomes "x;3;0".
  parts[1] = ownBranch;
  return parts.join(QLatin1Char(';'));
}

std::optional<QString> BirthDateRefusal(const QDate& birth, const QDate& today, int listIndex) {
  const int age = AgeInYears(birth, today);
  // Must come before the minimum: a negative age is also below 18 and would get the age message
  // instead.
  if (age < 0) return FutureBirthDateMessage();
  if (const std::optional<int> minimum = MinimumAge(listIndex); minimum && age < *minimum)
    return AgeMessage(listIndex);
  return std::nullopt;
}

}  // namespace guest
