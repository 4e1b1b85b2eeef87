#pragma once
// Fingerprint scanners, matching and the template databases.
//
// Three parts, each reached through handles (32-bit, 0 = none) and returning a status
// (0 = success, never an exception):
//
// - The scanner library (`Library`): starts and stops, counts the connected scanners,
//   hands out a handle per scanner, takes parameters, reads a scanner's id and takes
//   touches. The real one drives the readers through libfprint; tests install a double.
// - The matcher (part of `Library`): a handle that carries the matching parameters and
//   tells which stored prints a touch matched.
// - The template databases (free functions below): one SQLite file per branch, opened by
//   its path, with the records of the guests' fingers.
//
// How libfprint shapes the scanner part:
// - A reader compares a finger with the stored prints while it reads it; it cannot read a
//   finger first and compare it later. So `capture` takes the gallery, the stored prints
//   the touch is to be compared with, and the scanner keeps the verdict with the touch
//   (like a capture buffer); `identify` then reads for a stretch of the gallery (one
//   database file's prints) which print matched. libfprint reports one match per touch,
//   the first stored print in gallery order that matches, and compares no further: a finger
//   stored in two files (enrolled twice, or the same print copied) is found in the first.
// - A new print (enrolment) takes as many touches as the reader needs (`enroll`).
// - There is no quality figure: a touch the reader accepts has quality 100; a touch it
//   cannot use fails `extract` with a retry status whose text says why (a badly centred
//   finger's text contains "Core").
// - There is no serial number: a scanner's id is built from its driver and its place on
//   the machine (12 hex digits, no "-"), the same on every start while the reader stays
//   plugged into the same port.
// - Parameters: 201 is the time a touch may take (ms, default 5000); 301 (centre detection)
//   and the template type are accepted and have no effect (the reader reports a badly
//   centred finger itself). Matcher parameters are kept and read back; the reader decides
//   what matches.
//
// Readers driven from outside: libfprint's virtual readers (FP_VIRTUAL_IMAGE and others) take
// a finger only while they wait for one. Where QUENDAL_FINGER_ASKS names a file, each time a
// reader starts waiting for a finger one byte is appended to it, so that what drives such a
// reader sends the next finger once the file has grown.
//
// Waiting: a call returns when the reader has answered (a touch: when the finger was read
// and compared with the gallery, the time for the finger ran out or the reader failed; the
// time (parameter 201) is for the finger only, not for matching it). libfprint lives on
// GLib's main context, run by a thread of its own, which also matches a touch with the
// gallery, one print after another. Meanwhile the calling program's event loop runs: its
// timers and paints go on, input to its windows is ignored until the call returns.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace platform::fingerprint {

using Status = std::int32_t;
using Handle = std::int32_t;

namespace status {
inline constexpr Status Ok = 0;
inline constexpr Status Failed = -1;
inline constexpr Status NotInitialized = -101;
inline constexpr Status InvalidHandle = -102;
inline constexpr Status NoScanner = -103;     // no scanner at that index
inline constexpr Status ScannerBusy = -104;   // released, or another program holds it
inline constexpr Status Timeout = -111;       // no finger within the time of a touch
inline constexpr Status DeviceError = -112;   // the reader failed
inline constexpr Status NotSupported = -113;  // the reader cannot do that
// Extract: a touch without a usable print.
inline constexpr Status RetryGeneral = -121;
inline constexpr Status RetryTooShort = -122;
inline constexpr Status RetryCentre = -123;
inline constexpr Status RetryRemove = -124;
inline constexpr Status NoTouch = -125;  // nothing taken since the last clear
// Databases.
inline constexpr Status DatabaseOpen = -301;
inline constexpr Status DatabaseRead = -302;
inline constexpr Status DatabaseWrite = -303;
inline constexpr Status NotFound = -304;
inline constexpr Status TemplateTooLarge = -305;
inline constexpr Status RecordDamaged = -306;
}  // namespace status

namespace parameter {
inline constexpr int Timeout = 201;        // ms a touch may take
inline constexpr int SerialNumber = 204;   // read as text
inline constexpr int DetectCore = 301;     // scanner: centre detection
inline constexpr int FastMode = 301;       // matcher: a switch
inline constexpr int SecurityLevel = 302;  // matcher: a level
inline constexpr int DefaultTimeoutMs = 5000;
}  // namespace parameter

// The English text of a status, as the library's error-string call gives it.
QString errorText(Status code);

// The largest template the databases take and the library reads.
inline constexpr qsizetype MaxTemplateSize = 64 * 1024;

// What one touch of a scanner gave.
struct Touch {
  Status extract = status::NoTouch;  // Ok when a usable print was read, else why not
  int quality = 0;
  QByteArray print;       // the finger as a storable print, where the reader gives one
  QList<int> matches;     // gallery positions holding this finger, ascending
  QList<int> unreadable;  // gallery positions whose bytes are no print the reader can read
  QImage image;           // the reader's picture of the finger, where it gives one
};

class Library {
 public:
  virtual ~Library() = default;

  // --- Scanners ---
  virtual Status init() = 0;
  virtual Status uninit() = 0;
  virtual Status scannerCount(int& count) = 0;
  virtual Status scannerHandle(int index, Handle& scanner) = 0;
  virtual Status setParameter(Handle scanner, int id, int value) = 0;
  // The scanner's id (parameter 204).
  virtual Status serialNumber(Handle scanner, QString& serial) = 0;
  // Gives the reader free for another program, and takes it back.
  virtual Status release(Handle scanner) = 0;
  virtual Status claim(Handle scanner) = 0;

  // --- Touches ---
  // Waits for a finger and reads it, comparing it with the gallery. The touch replaces the
  // scanner's last one (also when the reader asked for the finger again).
  virtual Status capture(Handle scanner, const QList<QByteArray>& gallery) = 0;
  // Reads a finger as a new print, with as many touches as the reader needs.
  virtual Status enroll(Handle scanner) = 0;
  Status setTemplateType(Handle scanner, int type);
  Status clearCaptureImageBuffer(Handle scanner);
  // The print and quality of the scanner's last touch; the touch's retry status when the
  // reader could not use the finger (the quality is then 0).
  Status extract(Handle scanner, QByteArray& print, int& quality);
  // The reader's picture of the last touch; a null image when it gives none.
  QImage captureImage(Handle scanner);
  // The gallery positions of the last touch whose stored bytes the reader could not read as
  // a print (damaged, or no print at all): they matched nothing.
  QList<int> unreadablePrints(Handle scanner) const;

  // --- Matcher ---
  virtual Status createMatcher(Handle& matcher);
  Status deleteMatcher(Handle matcher);
  Status setMatcherParameter(Handle matcher, int id, int value);
  Status getMatcherParameter(Handle matcher, int id, int& value);
  // Which of the gallery positions first .. first + count - 1 the scanner's last touch
  // matched: index relative to first, -1 for none.
  virtual Status identify(Handle matcher, Handle scanner, int first, int count, int& index);
  // Whether the scanner's last touch matched gallery position `position`.
  Status verify(Handle matcher, Handle scanner, int position, bool& verified);

  // Matchers still open (tests).
  int openMatchers() const { return int(matchers_.size()); }

 protected:
  // The touch a scanner keeps; implementations fill it in capture and enroll.
  Touch& touchOf(Handle scanner) { return touches_[scanner]; }
  virtual bool validScanner(Handle scanner) const = 0;
  void forgetTouches() { touches_.clear(); }

 private:
  struct Matcher {
    Handle handle = 0;
    int fastMode = 0;
    int securityLevel = 4;
  };
  Matcher* matcher(Handle handle);
  QList<Matcher> matchers_;
  Handle nextMatcher_ = 1;
  QHash<Handle, Touch> touches_;
};

// To be called first thing in main, before anything else is made, by every program that
// makes a QApplication and may use the scanner library: Qt's event loop then runs without
// GLib's main context, which the scanner library's thread takes.
void prepareEventLoop();

// Whether libfprint reads the bytes as a print (a stored template from outside). Bytes that
// would stop libfprint (a print damaged inside) are no print: the answer depends on the
// bytes alone, read in the program itself.
bool printReadable(const QByteArray& print);

// The installed library (libfprint unless a test installed another).
Library& library();
// Installs a library, not owned; nullptr puts libfprint back. Returns the one installed
// before (nullptr for libfprint).
Library* install(Library* replacement);

// --- Template databases -------------------------------------------------------------------
//
// A database is an SQLite file with one table, Fingerprints: Serial (assigned on add,
// never reused), UserID, FingerIndex, Template1, Template2 (blobs, empty for none) and Memo.
// Records are in serial order; index i is the i-th record. Reading the records index after
// index reads the file once (a list of tens of thousands of records takes as long as one
// pass). An open fails for a missing file or one that is not such a database, a serial on
// more than one record included (the open creates nothing). Every call opens nothing beyond
// its own handle; a closed handle is forgotten.

struct Record {
  std::int32_t serial = 0;
  QString userId;
  std::int32_t fingerIndex = 0;
  QByteArray template1;
  QByteArray template2;
  QString memo;
};

// One stored print and the record it belongs to.
struct StoredTemplate {
  std::int32_t serial = 0;
  QByteArray print;
};

// An empty database with the table, replacing nothing: false when the file exists.
bool createDatabase(const QString& systemPath);

Status openDatabase(const QString& systemPath, Handle& database);
Status closeDatabase(Handle database);
Status dataNumber(Handle database, int& count);
Status dataByIndex(Handle database, int index, Record& record);
Status dataBySerial(Handle database, std::int32_t serial, Record& record);
// Adds the record (its serial is ignored) and gives back the serial it got.
Status addData(Handle database, const Record& record, std::int32_t* serial = nullptr);
// Replaces what is given: an empty template or no memo leaves that column as it is.
Status updateDataBySerial(Handle database, std::int32_t serial, const QByteArray& template1,
                          const QByteArray& template2, const std::optional<QString>& memo);
Status removeDataBySerial(Handle database, std::int32_t serial);
// Gives every record of the user `from` the user id `to`, all in one change or none: the
// records keep their serials, fingers, prints and memos, and records `to` had already stay
// as they are. `changed` (where given) gets how many records were changed; NotFound when
// none was `from`'s.
Status changeUserId(Handle database, const QString& from, const QString& to,
                    int* changed = nullptr);
Status removeAllData(Handle database);
// The stored prints: template 1 and, where present, template 2 of each record, in record
// order.
Status templateNumber(Handle database, int& count);
Status templateList(Handle database, QList<StoredTemplate>& templates);

// Databases still open (tests, and the check that every road closes its database).
int openDatabases();

}  // namespace platform::fingerprint
