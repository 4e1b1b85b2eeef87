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

// The birth-date check of field 5 (a non-empty text): a valid date of exactly 10
// characters without ":". The date, or nullopt when refused.
std::optional<QDate> AcceptableBirthDate(const QString& text);

// Age in completed years on `today`; a birthday today counts as reached.
int AgeInYears(const QDate& birth, const QDate& today);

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

// Whether a list line is the guest of that key: its first "---" element equals the key
// exactly (case counts). A key that merely occurs in another field is another guest.
bool LineHasKey(QStringView line, QStringView key);

// The owning branch after a re-store: the status unchanged when its branch (element 1) is
// one of the customer's (the last five characters of an entry of either list); otherwise
// this branch becomes the owner and every other element (the block type and its until
// date) stays. A status with fewer than three elements stays as it is.
QString OwnedStatus(const QString& status, const QStringList& flics, const QStringList& flicstoload,
                    const QString& ownBranch);

}  // namespace guest
