#pragma once
// The branch settings file: where it lives, every key with its control, stored form and
// default, the station entries, and the text rules of its download and upload.
//
// One table (branchSettingsSchema) drives the save, the defaults of the load and the tests.
// The file itself is an ordinary INI file (sections "settings", "clients", "PCount"), read
// and written one key at a time through the INI layer; cl.ini [start] holds two keys of the
// set as well.
//
// Text rules worth knowing:
// - The server copy keeps a blank of a value as "%20"; the load turns "%20" back into a
//   blank in every text and folder value, so a value with blanks comes back as it was typed.
// - The upload escapes every value for the query ("#", "&", "+", "%", blanks, bytes from
//   0x80): a camera password with "#" or a folder with "&" arrives whole on the server.
// - An element of a station entry that itself holds "-" is stored with "%2D" for it, so it
//   cannot shift the elements behind it; entries written before read as they always did.
// - A value that holds "," comes back split over two lines: the server copy separates the
//   lines by ",". The file format leaves no room for a "," inside a value.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace startup {

// How a key's value is stored and how its control takes it.
enum class StoredForm {
  Flag,        // "1" ticked, "0" not
  Index,       // chosen list entry, counted from 0; "-1" for none
  Text,        // the text of the box
  Folder,      // the full path of the chosen folder
  Scrambled,   // the log-in value form of the field scrambling
  OptionPair,  // two option buttons: the chosen one's number; nothing written for none
  Station,     // a StationEntry
  AlwaysZero,  // always "0"
};

// Which file a key lives in.
enum class SettingsStore { Branch, ClIni };

struct SettingKey {
  SettingsStore store = SettingsStore::Branch;
  QString section;
  QString key;
  // "Settings.X" or "cMain.X": the form and the object name of the control that holds the
  // live value. Arrays are named with their index ("Settings.HS3", "cMain.GI0"); a station
  // entry names its station ("cMain.Station2"); an option pair its first option
  // ("Settings.PCountQNoIP0").
  QString control;
  StoredForm form = StoredForm::Text;
  // The default the load uses when the key is missing. For cl.ini NP it is the customer name
  // (given at run time), marked here as empty.
  QString defaultValue;
  // Only the server copy sets the key: the save never writes it.
  bool loadOnly = false;
  // Written by the save, read by nothing ([settings] OASIS).
  bool notRead = false;

  QString qualified() const { return section + QLatin1Char('.') + key; }
  QString formName() const { return control.section(QLatin1Char('.'), 0, 0); }
  QString controlName() const { return control.section(QLatin1Char('.'), 1); }
};

// Every key in the order the save writes them (load-only keys at their place in the file).
const QList<SettingKey>& branchSettingsSchema();
// The row of section/key (compared without regard to case); nullptr when there is none.
const SettingKey* findSettingKey(QStringView section, QStringView key);
// The load's default of section/key; the empty text for an unknown key.
QString settingDefault(QStringView section, QStringView key);

// DataFolder + FL + ".ini": the station's working copy.
QString branchSettingsPath(const QString& fl);
// DataFolder\data\<FL>c.ini: the backup of the last stored download.
QString branchSettingsBackupPath(const QString& fl);
// "DATA/" + folder + "/x" + FL + ".ini", below the central server's URL.
QString branchSettingsDownloadPath(const QString& customerFolder, const QString& fl);

// --- Station entries ---
inline constexpr int StationCount = 6;
// The six elements: gate input, module address, scanner, automatic search, relay, camera.
inline constexpr int StationElements = 6;
// The default entry: eight "-", nine empty elements.
inline constexpr QLatin1String DefaultStationEntry{"--------"};
// Joins the six elements with "-"; a "-" inside an element is stored as "%2D".
QString joinStationEntry(const QStringList& elements);
// The elements of a stored entry, split at every "-", "%2D" turned back into "-". An entry
// with fewer than six elements gives fewer; missing elements leave their controls as they are.
QStringList splitStationEntry(const QString& entry);
// The scanner element as it is compared with the scanner list: every "%20" removed.
QString stationScannerName(const QString& element);

// --- Load ---
// A stored text or folder value as its control shows it: every "%20" becomes a blank.
QString loadedText(const QString& stored);
// A number as the load writes it back into a box: decimal text without exponent and
// without a trailing ".0" ("1000000", "2.5", "0").
QString decimalText(double value);
// Seconds of the start countdown for the chosen index of the countdown list.
int countdownSeconds(int index);
// "Start in " + seconds + " Sekunden".
QString startCountdownText(int seconds);

// --- Download ---
// True when the reply is an error page of the web server ("<html" in any case).
bool isErrorPage(QStringView reply);
// A comma inside a settings line travels as this text: the server joins the uploaded lines
// with ",", and the download splits them there again.
inline const QString CommaCode = QStringLiteral("%2C");
// The bytes the download stores as the working copy for a reply, or nullopt when the reply
// must not replace the stored file and its backup: no reply, an error page, or anything
// that is not an INI text (an empty reply, "File Not Found", "OK", a number: see
// platform::ini::isIniText). Every "," that separates two lines becomes two carriage
// returns, a comma inside a value (an old file's) stays, "%2C" turns back into ",", and so
// do the escapes of what the upload's transport could not send as it is ("#", "?", control
// characters, bytes from 0x80; "%20" stays); CR LF ends the text.
std::optional<QByteArray> storedSettingsFromReply(const std::optional<QString>& reply);

// --- Upload ---
// The lines of the working copy that go to the server: lines end at CR, CR LF or LF; lines
// shorter than 4 characters (empty ones included) are dropped; a "," in a line becomes "%2C".
QStringList uploadLines(QByteArrayView fileBytes);
// The query of DATA/addfilialini.cgi: folder ";" FL, then ";" and the lines joined by ","
// (nothing after FL when there is no working copy). Folder and FL are escaped as names;
// the lines go as they are in the file (the transport sends a blank as "%20").
QString uploadQuery(const QString& customerFolder, const QString& fl,
                    const std::optional<QStringList>& lines);
// The branch file to upload when a refused save is sent again: the server copy (as the
// download stores it) with the values the save writes (the branch-file rows that are not
// load-only) taken over from the station's copy. Keys set only at the head office and
// keys the station's copy lacks keep the server's value.
QByteArray withStationSave(QByteArrayView serverCopy, QByteArrayView stationCopy);
// True only for the exact reply "OK".
bool uploadAccepted(const std::optional<QString>& reply);

// The texts of the save.
namespace SaveText {
inline const QString Offline = QStringLiteral("Im OFFLINE-Modus nicht möglich.");
inline const QString Saved = QStringLiteral(
    "Einstellungen gespeichert. Die Daten wurden erfolgreich an den Server gesenden.");
inline const QString UploadFailed = QStringLiteral("Fehler beim Upload !!!");
inline const QString NoFingerprintFile =
    QStringLiteral("Fingerprint-Datei nicht gefunden. Bitte wenden Sie sich an den Service.");
}  // namespace SaveText

}  // namespace startup
