#pragma once
// The guest record without a window: the checks and the normalisation of the console's
// record fields, the guest key, the default status, the list line, the wire record and
// the requests of the store, the change stamp and the delete.

#include <QDate>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "guest/record_codec.h"

namespace guest {

// --- The record fields ----------------------------------------------------------------

// The hint the status line shows when field `index` gets the focus; empty for none.
QString FieldHint(int index);

// The key filter: whether field `index` takes the typed character code. Fields 5 and 7
// take only digits, "." and Backspace (8); all others take everything.
bool FieldAcceptsKey(int index, int keyCode);

// The postcode check of field 7 (a non-empty text): value 1000 to 99999, 4 or 5 characters.
bool PostcodeAcceptable(const QString& text);

// The birth-date check of field 5 (a non-empty text): a valid date written DD.MM.YYYY
// (10 characters, no ":"). The date, or nullopt when refused.
std::optional<QDate> AcceptableBirthDate(const QString& text);

// Age in completed years on `today`; a birthday today counts as reached.
int AgeInYears(const QDate& birth, const QDate& today);

// The birth day the age tests take for a birth date given as a year alone: the last day
// of that year, so that nobody passes who could still be below the minimum age.
QDate YearOnlyBirthDay(int year);

// The minimum age for a list index of the age setting (0 to 5 give 18 to 23); nullopt
// for any other index: no minimum-age check.
std::optional<int> MinimumAge(int listIndex);
// The message for a guest below the minimum age of that list index; empty for none.
QString AgeMessage(int listIndex);
// Whether the text is one of the six age messages.
bool IsAgeMessage(const QString& text);

QString PostcodeMessage();
QString BirthDateMessage();
QString FutureBirthDateMessage();

// What a valid birth date gets on the record forms: the future-date message, the age
// message of the settings' minimum age (list index of `Settings.abj`), or nothing.
std::optional<QString> BirthDateRefusal(const QDate& birth, const QDate& today, int listIndex);

// The normalisation of a left field. `trimmed` is the text after the blank trimming (what
// the field holds when the rest yields nothing); the result is the text to write, or
// nullopt when the working copy came out empty (the trimmed text stays).
struct Normalised {
  QString trimmed;
  std::optional<QString> result;
};
Normalised NormaliseField(const QString& text);

// Whether a field text would carry the list separator into a list line: it holds "---",
// or it starts or ends with "-" (its dash then joins the "---" beside it, and the line
// splits elsewhere than between the fields).
bool CarriesSeparator(QStringView field);

// The message where a user typed such a text.
QString SeparatorMessage();

// The leave check of a typed field: the separator message when the text, as the leave
// normalisation would write it, carries the separator; nothing otherwise.
std::optional<QString> SeparatorRefusal(const QString& typed);

// The indexes of the fields of a record that carry the separator, in order.
QList<int> FieldsCarryingSeparator(const GuestFields& fields);

// --- Key and stored forms -------------------------------------------------------------

// The GuestKey of a record in stored form (token text, "xy" for empty fields).
QString BuildGuestKey(const GuestFields& stored);

// The default GuestStatus: "<date> <time>;<branch>;0".
QString DefaultGuestStatus(const QString& date, const QString& time, const QString& branch);

// Whether field 15 is to get the default status (empty or "xy").
bool NeedsDefaultStatus(const QString& status);

// Element n of a status (split at ";"); nullopt when the status has fewer elements.
std::optional<QString> StatusElement(const QString& status, int n);

// The GuestListLine: every field followed by "---".
QString GuestListLineOf(const GuestFields& stored);

// The GuestWireRecord and IDCode of a record in stored form. Fields that cannot be
// scrambled are listed in `failedFields`; then there is no record to send.
struct WireRecord {
  QString text;    // 16 wire fields joined by "---"
  QString idCode;  // wire field 0
  QList<int> failedFields;
  bool ok() const { return failedFields.isEmpty(); }
};
WireRecord BuildWireRecord(const GuestFields& stored, QStringView loginId,
                           QRandomGenerator& random);

// The store request: base address "…DATA/addclientF.cgi?", login ID, ";", branch, ";",
// wire record. Login ID and branch are escaped where they would break the request.
// nullopt when there is no branch or no complete wire record.
std::optional<QString> ClientRecordRequest(const QString& storeAddress, const QString& loginId,
                                           const std::optional<QString>& branch,
                                           const WireRecord& wire);

// The change-stamp request: base + "DATA/timestampF.cgi?" ID "---" branch "---" date-time.
QString ClientTimestampRequest(const QString& baseUrl, const QString& loginId,
                               const QString& branch, const QString& dateTime);

// The delete request: base + "DATA/delclientF.cgi?" ID "---" branch "---" IDCode.
QString ClientDeleteRequest(const QString& baseUrl, const QString& loginId, const QString& branch,
                            const QString& idCode);

// Steps 3 and 5 of the store on a record in letter form: town, street and postcode of
// fewer than 2 characters become "xy", a house number of fewer than 2 gets "xy" added.
void PadForStore(GuestFields& fields);

// The notes a store failure gets when the record was deleted for its replacement: the
// previous record is back on the server, or the guest is no longer stored there.
QString PreviousRecordRestoredNote();
QString RecordNoLongerStoredNote();
// Added to a record road's message when the server did not answer: what it did is read
// from the branch file once it can no longer be busy with the request.
QString UnsettledNote();
// In its place when the station could not write down what it still has to settle: it is
// kept while the program runs, and lost when it is ended.
QString UnsettledNotKeptNote();
// Said after a store whose stamp the server has not confirmed yet when the look at the branch
// file owed for it once the stamp is confirmed cannot be written down (lookpending.ini): a
// station ended before then does not look.
QString LookNotKeptNote();
// A change whose old record could not be deleted stored the new one under another key:
// the old one is taken away by the settling.
QString OldRecordStillStoredNote();
// A change found the guest settled meanwhile to another form than the one it was made on:
// it is shown as the server holds it, and nothing was changed.
QString SettledMeanwhileText();
// A road found the guest's record gone from the server's file: another station changed his
// key or deleted him since this station's list was taken. Nothing was sent.
QString ChangedElsewhereText();
// The box at the start when unsettled.ini held lines that cannot be read: the file is kept
// aside as `keptAs` (empty when even that failed).
QString UnsettledDamagedText(const QString& keptAs);

// Why a built record may not be sent: a field that carries the list separator, a field
// that cannot be scrambled, or a status without an owning branch. nullopt: it may be sent.
std::optional<QString> RecordRefusal(const GuestFields& stored, const WireRecord& wire);

// The address of a branch's guest data file on the central server.
QString BranchFileUrl(const QString& baseUrl, const QString& folder, const QString& branch);

// Whether a line is a guest record as the branch files hold it: decimal codes and "-" only,
// 16 fields joined by "---" (a 17th, empty one where the line was stored with a closing
// "---"), field 0 not empty.
bool IsWireRecordLine(QStringView line);

// The lines of a branch guest data file as the server sent it: every non-blank line, its
// line end taken off. nullopt when there was no reply or the reply is not such a file (an
// error page, any line that is not a guest record). An empty reply is an empty file: the
// server answers a failed read with an error page.
std::optional<QStringList> BranchFileLines(const std::optional<QString>& reply);
// The same for the bytes that came (ANSI), read line by line where they lie: no text copy
// of the whole file is made, so a file of n bytes is held as its bytes and its lines only
// (about 3 n at the most, the lines of a long file counted in advance).
std::optional<QStringList> BranchFileLinesOfBytes(const std::optional<QByteArray>& reply);

// Whether a list line is the guest of that key: its first "---" element equals the key
// exactly (case counts); a key that merely occurs in another field is another guest. The
// same test finds the wire line of an IDCode in a branch file.
bool LineHasKey(QStringView line, QStringView key);

// The owning branch after a re-store: the status unchanged when its branch (element 1) is
// one of the customer's (the whole branch id of an entry of either list, the text after
// its last "---"); otherwise
// this branch becomes the owner and every other element (the block type and its until
// date) stays. A status with fewer than three elements stays as it is.
QString OwnedStatus(const QString& status, const QStringList& flics, const QStringList& flicstoload,
                    const QString& ownBranch);

}  // namespace guest
