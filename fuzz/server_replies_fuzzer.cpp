// The central server's replies as the client judges them: the fuzz bytes are a reply body
// (ANSI, as the HTTP layer converts it) and go through every judgement of one; as a
// station's settings file they go the upload -> download round.
//
// - Branch settings download: an error page is never stored; a reply without "," that is
//   an INI text is stored byte for byte with CR LF after it. A station's INI file uploaded
//   (lines of 4 characters or more, "," as "%2C", joined by ",") and downloaded again comes
//   back as its uploaded lines. Merging a station's copy into a server copy takes every
//   value the save writes from the station, keeps the rest, and merging again changes
//   nothing.
// - Branch list: the entries of a plain reading; the window of up to 11 branches holds the
//   own branch and comes out last position first, the rest keeping its order.
// - Log-in reply: the customer folder is taken only as a plain name.
// - Branch guest data file: recognised and cut into lines as a plain reading does; each of
//   its lines decodes to a complete record.
// - Change stamp: a stamp that parses reads the same with blanks around it, and the
//   station's own form of the moment parses back to it. The stamp kept as seen is the reply
//   trimmed, and only a date; the branch is downloaded when nothing was seen, never when the
//   reply is the stamp seen, and an error page or an empty reply never calls for it alone.
// - Update check: a version text as the update check describes it.
// - Confirmation words: exactly "OK" / "ok".

#include <QDateTime>
#include <QSet>
#include <cctype>

#include "fuzz_check.h"
#include "guest/field_scramble.h"
#include "guest/guest_record.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/ini.h"
#include "startup/branch_list.h"
#include "startup/branch_settings.h"
#include "startup/branch_stamps.h"
#include "startup/guest_file.h"
#include "startup/start.h"

namespace {

bool isAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

bool holdsHtmlTag(const QByteArray& bytes) {
  return bytes.toLower().contains("<html");
}

// --- Branch settings -----------------------------------------------------------------

// Characters QString::trimmed takes for blanks but the INI format does not.
bool holdsOtherBlanks(const QByteArray& bytes) {
  for (char c : bytes)
    if (c == '\v' || c == '\f' || c == '\x85' || c == '\xA0') return true;
  return false;
}

// A "%" escape the download turns back: the comma mend and what the upload's transport
// escapes because a URL cannot carry it ("%20" stays as the file keeps it).
bool holdsMendedEscape(const QByteArray& bytes) {
  for (qsizetype i = 0; i + 2 < bytes.size(); ++i) {
    if (bytes[i] != '%' || !isxdigit(uchar(bytes[i + 1])) || !isxdigit(uchar(bytes[i + 2])))
      continue;
    const unsigned char byte = uchar(bytes.mid(i + 1, 2).toUInt(nullptr, 16));
    if (byte == ',' || byte == '?' || (platform::unsendable(byte) && byte != ' ')) return true;
  }
  return false;
}

void checkSettingsDownload(const QByteArray& bytes, const QString& reply) {
  const std::optional<QByteArray> stored = startup::storedSettingsFromReply(reply);
  FUZZ_CHECK(startup::isErrorPage(reply) == holdsHtmlTag(bytes), "\"<html\" in any case");
  if (holdsHtmlTag(bytes)) FUZZ_CHECK(!stored, "an error page is never stored");
  FUZZ_CHECK(!startup::storedSettingsFromReply(std::nullopt), "no reply is never stored");
  if (!bytes.contains(',') && !holdsMendedEscape(bytes) && !holdsHtmlTag(bytes)) {
    const QByteArray whole = bytes + "\r\n";
    if (platform::ini::isIniText(whole))
      FUZZ_CHECK(stored == whole, "an INI text is stored byte for byte");
    else
      FUZZ_CHECK(!stored, "what is no INI text is not stored");
  }

  // The station's file up and down again.
  const QByteArray file = bytes;
  if (!platform::ini::isIniText(file) || holdsMendedEscape(file) || holdsHtmlTag(file) ||
      holdsOtherBlanks(file))
    return;
  const QStringList lines = startup::uploadLines(file);
  QList<QByteArray> kept;
  for (const QByteArray& line : file.split('\n'))
    for (const QByteArray& cut : line.split('\r'))
      if (cut.size() >= 4) kept << cut;
  FUZZ_CHECK(lines.size() == kept.size(), "the upload sends the lines of 4 characters or more");
  for (const QString& line : lines)
    FUZZ_CHECK(!line.contains(u','), "a comma of a line travels as %2C");
  const QByteArray down = kept.join("\r\r") + "\r\n";
  const auto again = startup::storedSettingsFromReply(lines.join(QLatin1Char(',')));
  if (platform::ini::isIniText(down))
    FUZZ_CHECK(again == down, "an uploaded file downloads as its uploaded lines");
  else
    FUZZ_CHECK(!again, "without its section lines the upload is no INI text");
}

QString readValue(QByteArrayView content, const startup::SettingKey& row) {
  const auto value = platform::ini::findValue(content, row.section, row.key);
  return value ? platform::ini::readResult(*value) : QStringLiteral("<missing>");
}

bool readsBackAsItIs(const QString& value) {
  if (value.isEmpty()) return true;
  const QChar first = value.front(), last = value.back();
  if (first == u' ' || first == u'\t' || last == u' ' || last == u'\t') return false;
  return !(value.size() >= 2 && (first == u'"' || first == u'\'') && last == first);
}

void checkMerge(const QByteArray& serverCopy, const QByteArray& stationCopy) {
  const QByteArray merged = startup::withStationSave(serverCopy, stationCopy);
  FUZZ_CHECK(startup::withStationSave(merged, stationCopy) == merged,
             "merging the station's copy again changes nothing");
  static const QSet<QString> shared = [] {
    QSet<QString> seen, twice;
    for (const startup::SettingKey& row : startup::branchSettingsSchema()) {
      if (row.store != startup::SettingsStore::Branch) continue;
      const QString name = row.qualified().toLower();
      if (seen.contains(name)) twice.insert(name);
      seen.insert(name);
    }
    return twice;
  }();
  for (const startup::SettingKey& row : startup::branchSettingsSchema()) {
    if (row.store != startup::SettingsStore::Branch || shared.contains(row.qualified().toLower()))
      continue;
    const bool fromStation =
        !row.loadOnly && platform::ini::findValue(stationCopy, row.section, row.key);
    if (!fromStation) {
      FUZZ_CHECK(readValue(merged, row) == readValue(serverCopy, row),
                 "a key the save does not write keeps the server's value");
      continue;
    }
    const QString station = readValue(stationCopy, row);
    if (readsBackAsItIs(station))
      FUZZ_CHECK(readValue(merged, row) == station,
                 "a key the save writes has the station's value");
  }
}

// --- Branch list -----------------------------------------------------------------------

bool isBranchId(const QString& id) {
  if (id.isEmpty()) return false;
  for (QChar c : id)
    if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_' || c == u'-'))) return false;
  return true;
}

void checkBranchList(const QString& reply, std::size_t size) {
  const QList<startup::BranchListEntry> entries = startup::parseBranchList(reply);
  QList<startup::BranchListEntry> want;
  for (const QString& line : fuzz::plainLines(reply)) {
    if (line.size() < 11) continue;
    const QStringList fields = line.split(QStringLiteral("---"));
    if (fields.size() >= 3 && isBranchId(fields[2])) want.append({fields[0], fields[2]});
  }
  FUZZ_CHECK(entries.size() == want.size(), "the entries of a plain reading");
  for (qsizetype i = 0; i < entries.size(); ++i)
    FUZZ_CHECK(entries[i].field0 == want[i].field0 && entries[i].id == want[i].id,
               "field 0 and the branch id of a plain reading");

  QStringList flics;
  for (const startup::BranchListEntry& e : entries) flics << e.listText();
  const int count = int(flics.size());
  const QString ownId = count ? entries[qsizetype(size % count)].id : QStringLiteral("10001");
  int own = 0;
  for (int i = count - 1; i >= 0; --i)
    if (entries[i].id == ownId) own = i;
  FUZZ_CHECK(startup::ownBranchPosition(flics, ownId) == own,
             "the own position is the first entry with the own id");

  const startup::BranchWindow w = startup::branchWindow(count, own);
  QStringList rest = flics;
  const QStringList taken = startup::takeWindow(rest, ownId);
  FUZZ_CHECK(taken.size() == std::min(count, 11), "a window of up to 11 branches");
  if (count == 0) return;
  FUZZ_CHECK(0 <= w.low && w.low <= own && own <= w.high && w.high < count,
             "the window lies in the list and holds the own branch");
  for (int i = 0; i < taken.size(); ++i)
    FUZZ_CHECK(taken[i] == flics[w.high - i], "the window comes out last position first");
  QStringList others = flics;
  others.erase(others.begin() + w.low, others.begin() + w.high + 1);
  FUZZ_CHECK(rest == others, "the other branches stay in their order");
}

// --- Log-in reply ----------------------------------------------------------------------

// The start form reads the log-in reply's lines itself; of them, the customer folder goes
// into every request path and is taken only when it is a plain name.
void checkLoginNames(const QString& reply) {
  for (const QString& line : fuzz::plainLines(reply))
    FUZZ_CHECK(startup::isPlainName(line) == isBranchId(line),
               "a plain name: letters, digits, \"_\" and \"-\", at least one");
}

// --- Guest data file -------------------------------------------------------------------

// A guest record line: codes and "-" only, not starting with "-", 16 fields joined by "---"
// (17 where a closing "---" follows the last).
bool isRecordLine(const QString& line) {
  if (line.isEmpty() || line.front() == u'-') return false;
  for (QChar c : line)
    if (!isAsciiDigit(c) && c != u'-') return false;
  const qsizetype fields = line.split(QStringLiteral("---")).size();
  return fields == 16 || (fields == 17 && line.endsWith(QStringLiteral("---")));
}

void checkGuestFile(const QByteArray& bytes, const QString& reply) {
  std::optional<QStringList> want = QStringList();
  for (QString line : reply.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.trimmed().isEmpty()) continue;
    if (!isRecordLine(line)) {
      want.reset();
      break;
    }
    *want << line;
  }
  const std::optional<QStringList> lines = guest::BranchFileLines(reply);
  FUZZ_CHECK(lines == want, "the branch file lines of a plain reading");
  FUZZ_CHECK(!guest::BranchFileLines(std::nullopt), "no reply has no lines");
  FUZZ_CHECK(guest::BranchFileLinesOfBytes(bytes) == lines,
             "the lines read from the bytes are those of the converted text");
  FUZZ_CHECK(startup::isGuestFileReply(bytes) == (want && !want->isEmpty()),
             "a guest file: at least one line, every line not blank a guest record");
  FUZZ_CHECK(startup::isEmptyGuestFileReply(bytes) == (want && want->isEmpty()),
             "an empty guest file: no line but blank ones");
  if (lines)
    for (const QString& line : *lines)
      FUZZ_CHECK(guest::DecodeRecordFields(line, u"Q17").complete(),
                 "a guest record line decodes to a complete record");
}

// --- Change stamp, update check, confirmation words ----------------------------------

void checkChangeStamp(const QString& reply) {
  const std::optional<QString> kept = startup::StampOfReply(reply);
  if (kept) {
    QString readable = *kept;
    readable.replace(QStringLiteral("%20"), QStringLiteral(" "));
    FUZZ_CHECK(*kept == reply.trimmed() && !kept->isEmpty() && !kept->contains(u'<') &&
                   platform::parseDateTime(readable).isValid(),
               "the stamp kept is the reply trimmed, and a date");
    FUZZ_CHECK(!startup::StampCallsForDownload(reply, *kept), "the stamp seen is no change");
  } else {
    FUZZ_CHECK(startup::StampCallsForDownload(reply, QStringLiteral("01.01.2000%2000:00:00")),
               "a reply that is no stamp downloads the branch");
  }
  FUZZ_CHECK(startup::StampCallsForDownload(reply, QString()), "nothing seen: downloaded");
  QString stamp = reply;
  stamp.replace(QStringLiteral("%20"), QStringLiteral(" "));
  const QDateTime moment = platform::parseDateTime(stamp);
  if (!moment.isValid()) return;
  FUZZ_CHECK(platform::parseDateTime(QStringLiteral(" \t") + stamp + QStringLiteral(" ")) == moment,
             "blanks around a stamp are ignored");
  FUZZ_CHECK(moment.date().year() >= 100, "a year of two digits is 19xx or 20xx");
  FUZZ_CHECK(platform::parseDateTime(platform::shortDateTime(moment)) == moment,
             "the station's form of a moment parses back to it");
  FUZZ_CHECK(platform::parseDateTime(platform::shortDate(moment.date())) ==
                 QDateTime(moment.date(), QTime(0, 0)),
             "a date alone means midnight");
}

bool isVersion(const QString& reply) {
  if (reply.isEmpty() || reply.size() > 15) return false;
  QString text = reply;
  if (text.endsWith(QStringLiteral("\r\n")))
    text.chop(2);
  else if (text.endsWith(u'\r') || text.endsWith(u'\n'))
    text.chop(1);
  if (text.isEmpty() || (text[0] != u'V' && text[0] != u'v')) return false;
  qsizetype i = text.size() > 1 && text[1] == u' ' ? 2 : 1;
  int numbers = 0;
  while (true) {
    const qsizetype start = i;
    while (i < text.size() && isAsciiDigit(text[i])) ++i;
    if (i == start) return false;
    ++numbers;
    if (i == text.size()) return numbers >= 2;
    if (text[i] != u'.') return false;
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const QString reply = platform::fromAnsi(bytes);

  checkSettingsDownload(bytes, reply);
  if (const auto stored = startup::storedSettingsFromReply(reply)) checkMerge(*stored, bytes);
  checkBranchList(reply, size);
  checkLoginNames(reply);
  checkGuestFile(bytes, reply);
  checkChangeStamp(reply);
  FUZZ_CHECK(startup::isVersionText(reply) == isVersion(reply),
             "a version text: V, numbers with dots, a line end after them allowed");
  FUZZ_CHECK(startup::uploadAccepted(reply) == (bytes == "OK"), "only \"OK\" accepts an upload");
  FUZZ_CHECK(platform::replyIs(reply, u"ok") == (bytes == "ok"), "only \"ok\" confirms a delete");
  return 0;
}
