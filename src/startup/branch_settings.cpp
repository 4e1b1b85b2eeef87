/*
 * Keeps one table of the station's settings and converts branch settings between the station's
 * file and the server's comma-joined text. buildSchema fills the table once; the lookups, the
 * defaults and withStationSave all read it from there. On the way up, uploadLines escapes commas
 * inside lines and uploadQuery then joins the lines with commas. On the way down,
 * storedSettingsFromReply splits at commas first and decodes the escapes afterwards. When a
 * refused save is sent again, withStationSave lays the station's values over the server's copy.
 */
#include "startup/branch_settings.h"

#include <QLocale>
#include <cmath>

#include "platform/codepage.h"
#include "platform/http.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text_lines.h"

namespace startup {

namespace {

using F = StoredForm;

SettingKey branch(const char* section, const char* key, const char* control, F form,
                  const char* defaultValue = "0") {
  SettingKey row;
  row.section = QString::fromLatin1(section);
  row.key = QString::fromLatin1(key);
  row.control = QString::fromLatin1(control);
  row.form = form;
  row.defaultValue = QString::fromUtf8(defaultValue);
  return row;
}

// A row marked this way is passed over by withStationSave, so the server's value survives a merge
// even when the station's copy holds another one.
SettingKey loadOnly(SettingKey row) {
  row.loadOnly = true;
  return row;
}

// The row keeps its place in the table but belongs to cl.ini: withStationSave skips it, and
// findSettingKey reaches it only in its second pass.
SettingKey clIniKey(const char* key, const char* control, F form, const char* defaultValue) {
  SettingKey row = branch("start", key, control, form, defaultValue);
  row.store = SettingsStore::ClIni;
  return row;
}

QList<SettingKey> buildSchema() {
  QList<SettingKey> rows;
  rows << branch("PCount", "Aktiv", "Settings.PCountAktiv", F::Flag)
       << clIniKey("GDup", "Settings.GDup", F::Flag, "0")
       << branch("PCount", "IP", "Settings.PCountIP", F::Text, "192.168.x.xxx")
       << branch("PCount", "QNoIP", "Settings.PCountQNoIP0", F::OptionPair, "-")
       << branch("PCount", "QNoIP2", "Settings.PCountQNoIP2", F::OptionPair, "-");
  // Each line holds key, control and default. Only L5 is ticked by default, so a file without that
  // key does not mean "off" for it.
  const char* clientFlags[][3] = {{"COVID", "Settings.Covid", "0"},
                                  {"COVIDLOG", "Settings.CovidLogFile", "0"},
                                  {"COVIDVOLL", "Settings.CovidVoll", "0"},
                                  {"COVID3G", "Settings.covid3G", "0"},
                                  {"L5", "Settings.lfive", "1"},
                                  {"win", "Settings.Check2", "0"},
                                  {"automin", "Settings.Check3", "0"},
                                  {"nomin", "Settings.nomin", "0"},
                                  {"winb", "Settings.winblock", "0"},
                                  {"noclose", "Settings.noclose", "0"},
                                  {"K2", "Settings.K2", "0"},
                                  {"fa", "Settings.FaceAktiv", "0"}};
  for (const auto& flag : clientFlags)
    rows << branch("clients", flag[0], flag[1], F::Flag, flag[2]);
  rows << loadOnly(branch("clients", "OASIS", "cMain.OASISaktiv", F::Flag))
       << loadOnly(branch("clients", "OASISUser", "cMain.OASISUser", F::Scrambled, ""))
       << loadOnly(branch("clients", "OASISpwd", "cMain.OASISpwd", F::Scrambled, ""))
       << loadOnly(branch("clients", "OASISUserNr", "cMain.OASISUserNr", F::Text, "001"))
       << loadOnly(branch("clients", "OASISSite", "cMain.OASISSite", F::Text, ""))
       << loadOnly(branch("clients", "pass", "cMain.pwdn1", F::Scrambled, ""));
  rows << clIniKey("NP", "cMain.NP", F::Text, "");
  rows << branch("settings", "HV", "cMain.HV", F::Flag)
       << branch("settings", "FoPath", "Settings.FoPath", F::Folder, "c:\\quendal")
       << branch("settings", "FPpath", "Settings.Dir1", F::Folder, "c:\\ProgramData\\Qor\\quendal")
       << branch("settings", "GpicP", "Settings.GpicP", F::Folder,
                 "c:\\ProgramData\\Qor\\quendal\\pics")
       << branch("settings", "Gpic", "Settings.Gpic", F::Flag)
       << branch("settings", "kGA", "cMain.kGA", F::Flag)
       << branch("settings", "KS", "cMain.KSound", F::Index)
       << branch("settings", "DE", "Settings.DE", F::Index, "4")
       << branch("settings", "wait", "cMain.Combo1", F::Index);
  // A second key for the control that [clients] OASIS already fills. With notRead set,
  // findSettingKey prefers any readable row of the same name, yet withStationSave still carries
  // the value over because the row is not load-only.
  SettingKey oasisCopy = branch("settings", "OASIS", "cMain.OASISaktiv", F::Flag);
  oasisCopy.notRead = true;
  rows << oasisCopy << branch("settings", "DC", "Settings.DC", F::AlwaysZero)
       << branch("settings", "SK", "Settings.SKaktiv", F::Flag)
       << branch("settings", "SKIP", "Settings.SKIP", F::Text, "")
       << branch("settings", "SKP1", "Settings.SKP1", F::Text, "80")
       << branch("settings", "SKP2", "Settings.SKP2", F::Text, "4550")
       << branch("settings", "SKP3", "Settings.SKP3", F::Text, "5550")
       << branch("settings", "SKCam", "Settings.SKCam", F::Text, "1")
       << branch("settings", "SKUser", "Settings.SKUser", F::Text, "")
       << branch("settings", "SKpwd", "Settings.SKpwd", F::Text, "")
       << branch("settings", "RIP", "cMain.RIP", F::Text, "2")
       << branch("settings", "RIP0", "cMain.RIP0", F::Text, "192")
       << branch("settings", "RIP1", "cMain.RIP1", F::Text, "168")
       << branch("settings", "RP", "cMain.RP", F::Text, "85")
       << branch("settings", "R1S", "cMain.R1sec", F::Text, "3")
       << branch("settings", "NDFP", "Settings.NDFP", F::Flag)
       << branch("settings", "NDAD", "Settings.NDAD", F::Flag)
       << branch("settings", "NDV", "Settings.NDV", F::Flag)
       << branch("settings", "abj", "Settings.abj", F::Index)
       << branch("settings", "FPC", "cMain.FPC", F::Flag)
       << branch("settings", "FPQ", "cMain.FPQ", F::Index)
       << branch("settings", "FPD", "cMain.FPD", F::Flag);
  // Appends the index to both the key and the control name, so "HS" with 3 becomes the key HS3 and
  // the control Settings.HS3. A key prefix plus its number must not equal another key of the
  // section, also when only the case differs, since lookups ignore case and return the first
  // match.
  auto indexed = [&](const char* key, int i, const char* control, F form, const char* def) {
    SettingKey row = branch("settings", key, control, form, def);
    row.key += QString::number(i);
    row.control += QString::number(i);
    return row;
  };
  for (int i = 0; i < StationCount; ++i)
    rows << indexed("G", i, "cMain.Station", F::Station, "--------");
  for (int i = 0; i < 6; ++i) rows << indexed("HS", i, "Settings.HS", F::Flag, "0");
  for (int i = 0; i < 6; ++i) rows << indexed("HT", i, "Settings.HT", F::Flag, "0");
  for (int i = 0; i < 6; ++i) rows << indexed("HIP", i, "Settings.HIP", F::Text, "");
  // The save names the key "Hsec", the load "HSEC": one key, names are case-blind.
  rows << branch("settings", "Hsec", "Settings.Hsec", F::Text, "30")
       << branch("settings", "S12T", "Settings.S1T2", F::Flag);
  for (int i = 0; i < 4; ++i) rows << indexed("GS", i, "cMain.GIS", F::Flag, "0");
  rows << loadOnly(branch("settings", "FPaktiv", "cMain.FPaktiv", F::Flag));
  return rows;
}

}  // namespace

const QList<SettingKey>& branchSettingsSchema() {
  // Built on the first call and never changed afterwards, so the row pointers that findSettingKey
  // returns stay valid while the program runs.
  static const QList<SettingKey> schema = buildSchema();
  return schema;
}

// Searches twice. The first pass accepts only rows of the branch file that are read back; the
// second takes any row, which is how [start] NP of cl.ini and the unread [settings] OASIS are
// found.
const SettingKey* findSettingKey(QStringView section, QStringView key) {
  for (const SettingKey& row : branchSettingsSchema())
    if (row.store == SettingsStore::Branch &&
        row.section.compare(section, Qt::CaseInsensitive) == 0 &&
        row.key.compare(key, Qt::CaseInsensitive) == 0 && !row.notRead)
      return &row;
  for (const SettingKey& row : branchSettingsSchema())
    if (row.section.compare(section, Qt::CaseInsensitive) == 0 &&
        row.key.compare(key, Qt::CaseInsensitive) == 0)
      return &row;
  return nullptr;
}

QString settingDefault(QStringView section, QStringView key) {
  const SettingKey* row = findSettingKey(section, key);
  return row ? row->defaultValue : QString();
}

// FL goes into the file name unescaped, here and in the two paths below, so it has to be a plain
// name as isPlainName defines it. For FL "12" the names are 12.ini, 12c.ini for the backup and
// x12.ini on the server.
QString branchSettingsPath(const QString& fl) {
  return DataFolder::file(fl + QStringLiteral(".ini"));
}

QString branchSettingsBackupPath(const QString& fl) {
  return QString(DataFolder::Data) + fl + QStringLiteral("c.ini");
}

QString branchSettingsDownloadPath(const QString& customerFolder, const QString& fl) {
  return QStringLiteral("DATA/") + customerFolder + QStringLiteral("/x") + fl +
         QStringLiteral(".ini");
}

// Writes exactly six elements: a short list is padded with empty ones and surplus elements are
// dropped. The elements "1", "" and "a-b" become "1--a%2Db---".
QString joinStationEntry(const QStringList& elements) {
  QStringList stored;
  for (int i = 0; i < StationElements; ++i) {
    QString element = i < elements.size() ? elements[i] : QString();
    stored << element.replace(QLatin1Char('-'), QLatin1String("%2D"));
  }
  return stored.join(QLatin1Char('-'));
}

QStringList splitStationEntry(const QString& entry) {
  // The split has to come before "%2D" is turned back; otherwise a "-" inside an element would
  // count as a separator and shift the elements behind it.
  QStringList elements = entry.split(QLatin1Char('-'));
  for (QString& element : elements)
    element.replace(QLatin1String("%2D"), QLatin1String("-"), Qt::CaseInsensitive);
  return elements;
}

QString stationScannerName(const QString& element) {
  // The blank code is removed here, not turned into a blank as in loadedText: "USB%20Cam" becomes
  // "USBCam", so the list name compared with it must have its blanks removed too.
  return QString(element).remove(QLatin1String("%20"));
}

QString loadedText(const QString& stored) {
  return QString(stored).replace(QLatin1String("%20"), QLatin1String(" "));
}

QString decimalText(double value) {
  // Negative zero also equals 0, so "-0" cannot appear, and infinity or NaN gives "0" instead of a
  // word in a number box.
  if (value == 0 || !std::isfinite(value)) return QStringLiteral("0");
  return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

int countdownSeconds(int index) {
  static constexpr int seconds[] = {0, 5, 10, 15, 20, 30};
  // An index outside 0 to 5, such as the -1 of an empty choice, gives 0 seconds; index 4 gives 20.
  return index >= 0 && index < 6 ? seconds[index] : 0;
}

QString startCountdownText(int seconds) {
  return QStringLiteral("Start in ") + QString::number(seconds) + QStringLiteral(" Sekunden");
}

bool isErrorPage(QStringView reply) {
  return reply.contains(QLatin1String("<html"), Qt::CaseInsensitive);
}

namespace {

// Whether a piece of the downloaded text between two commas begins a line of its own: a
// blank piece, a section, a comment or a key=value line. Any other piece is the rest of a
// value that held a comma in a file stored before commas travelled as "%2C".
bool beginsLine(QStringView piece) {
  // Only the text up to the first line break is judged, because a piece can hold several lines and
  // just its start decides what the comma before it meant.
  qsizetype end = 0;
  while (end < piece.size() && piece[end] != u'\r' && piece[end] != u'\n') ++end;
  const QStringView first = piece.first(end).trimmed();
  if (first.isEmpty() || first.front() == u'[' || first.front() == u';' || first.front() == u'#')
    return true;
  const qsizetype equals = first.indexOf(u'=');
  // A key must stand before the "=": "K2=1" begins a line, while "b" or "=5" continues the value
  // before it.
  return equals > 0 && !first.first(equals).trimmed().isEmpty();
}

// The escapes the download turns back: the comma mend and what the transport escaped
// because a URL cannot carry it, except the blank, which the file keeps as "%20".
bool mendedOnDownload(unsigned char byte) {
  // The blank is left out because the working copy keeps it as "%20" until loadedText turns it
  // back on load.
  return byte == ',' || byte == '?' || (platform::unsendable(byte) && byte != ' ');
}

}  // namespace

std::optional<QByteArray> storedSettingsFromReply(const std::optional<QString>& reply) {
  if (!reply || isErrorPage(*reply)) return std::nullopt;
  QString text;
  // Splitting comes before decoding, so a "%2C" can never act as a separator. The reply
  // "[s],A=1,2%2C3" gives the pieces "[s]", "A=1" and "2%2C3" and ends as "[s]", two carriage
  // returns, "A=1,2,3" and CR LF.
  const QList<QStringView> pieces = QStringView(*reply).split(u',');
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += beginsLine(pieces[i]) ? QStringLiteral("\r\r") : QStringLiteral(",");
    text += pieces[i];
  }
  // The text becomes ANSI bytes before decoding, since one escape stands for one byte of the file
  // and mendedOnDownload judges byte by byte.
  QByteArray stored = platform::percentDecode(platform::toAnsi(text), mendedOnDownload) + "\r\n";
  // The check runs on the finished bytes, so what is tested is exactly what the caller would
  // store; on nullopt the old file and its backup must stay.
  if (!platform::ini::isIniText(stored)) return std::nullopt;
  return stored;
}

QStringList uploadLines(QByteArrayView fileBytes) {
  QStringList lines;
  for (const platform::TextLine& line : platform::splitTextLines(fileBytes)) {
    QString text = platform::fromAnsi(fileBytes.sliced(line.begin, line.end - line.begin));
    // The length is measured before commas are escaped, so the limit applies to the line as it
    // stands in the file: "K2=1" has four characters and is kept.
    if (text.size() >= 4) lines << text.replace(QLatin1Char(','), CommaCode);
  }
  return lines;
}

QString uploadQuery(const QString& customerFolder, const QString& fl,
                    const std::optional<QStringList>& lines) {
  QString query = platform::escapeQueryValue(customerFolder) + QLatin1Char(';') +
                  platform::escapeQueryValue(fl);
  // A missing working copy and an empty list of lines give the same query, folder and FL alone.
  // With folder "hall", FL "7" and the lines "[s]" and "K2=1" it reads "hall;7;[s],K2=1".
  if (!lines) return query;
  // The lines go as they are; the transport escapes what a URL cannot carry.
  for (qsizetype i = 0; i < lines->size(); ++i)
    query += (i == 0 ? QLatin1Char(';') : QLatin1Char(',')) + lines->at(i);
  return query;
}

QByteArray withStationSave(QByteArrayView serverCopy, QByteArrayView stationCopy) {
  // Starts from the server's bytes, so keys that the table does not know are carried along and
  // only values found in the station's copy are replaced.
  QByteArray merged = serverCopy.toByteArray();
  for (const SettingKey& row : branchSettingsSchema()) {
    if (row.loadOnly || row.store != SettingsStore::Branch) continue;
    // A key that the station's copy lacks is left alone; writing its default here would overwrite
    // the server's value. Each write works on the result of the one before.
    if (const auto stored = platform::ini::findValue(stationCopy, row.section, row.key))
      merged = platform::ini::withValue(merged, row.section, row.key,
                                        platform::ini::readResult(*stored));
  }
  return merged;
}

bool uploadAccepted(const std::optional<QString>& reply) {
  return platform::replyIs(reply, u"OK");
}

}  // namespace startup
