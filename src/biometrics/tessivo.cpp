/*
 * Carries one enrolment straight through: start the scanner library, find the scanner, set it up,
 * capture a finger, extract the print, judge its quality and add the record to the branch's
 * database. A step that fails ends the run at once with its own answer, so nothing is stored
 * unless the steps before it succeeded. The command line entry wraps this run and writes its
 * answer to cl.ini.
 */
#include "biometrics/tessivo.h"

#include "biometrics/fingerprint_store.h"
#include "platform/fingerprint.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace biometrics {

namespace fp = platform::fingerprint;

namespace {

// The scanner library for one enrolment, stopped on every road.
class LibraryRun {
 public:
  LibraryRun() : started_(fp::library().init() == fp::status::Ok) {}
  ~LibraryRun() { fp::library().uninit(); }
  bool started() const { return started_; }

 private:
  bool started_;
};

// The handle of the scanner whose list entry is `entry`; 0 for none.
fp::Handle scannerFor(const QString& entry) {
  fp::Library& lib = fp::library();
  int count = 0;
  if (lib.scannerCount(count) != fp::status::Ok) return 0;
  // An index whose handle or serial number cannot be read is passed over, so one failing scanner
  // does not hide those after it.
  for (int index = 0; index < count; ++index) {
    fp::Handle scanner = 0;
    QString serial;
    if (lib.scannerHandle(index, scanner) == fp::status::Ok &&
        lib.serialNumber(scanner, serial) == fp::status::Ok && scannerListEntry(serial) == entry)
      return scanner;
  }
  return 0;
}

}  // namespace

QString runEnrolment(const EnrollRequest& request, const std::function<void(const QString&)>& say) {
  auto tell = [&say](const QString& text) {
    if (say) say(text);
  };
  fp::Library& lib = fp::library();
  // Stands before the first scanner call and lives to the end of the function, so each early
  // return below also shuts the library down.
  LibraryRun run;
  const fp::Handle scanner = run.started() ? scannerFor(request.scanner) : 0;
  // A library that did not start and a scanner that is not in the list both end here with the same
  // answer.
  if (!scanner) {
    tell(QStringLiteral("Scanner nicht gefunden"));
    return EnrollValue::NoScanner;
  }
  lib.setParameter(scanner, fp::parameter::Timeout, fp::parameter::DefaultTimeoutMs);
  if (request.centreDetection) lib.setParameter(scanner, fp::parameter::DetectCore, 1);
  lib.setTemplateType(scanner, 2001);
  lib.clearCaptureImageBuffer(scanner);

  tell(QStringLiteral("Finger auflegen"));
  const fp::Status taken = lib.enroll(scanner);
  if (taken == fp::status::Timeout) return EnrollValue::NoFinger;
  if (taken != fp::status::Ok) return EnrollValue::Unreadable;
  QByteArray print;
  int quality = 0;
  const fp::Status extracted = lib.extract(scanner, print, quality);
  // Tested before the general failure check, which would otherwise report a badly placed finger as
  // unreadable.
  if (extracted == fp::status::RetryCentre) return EnrollValue::NotCentred;
  // A touch the reader could not use has no quality to report.
  if (extracted != fp::status::Ok) return EnrollValue::Unreadable;
  if (qualityTooLow(quality, request.minimumQuality)) return EnrollValue::lowQuality(quality);

  tell(QStringLiteral("Finger gescannt."));
  fp::Record record;
  record.userId = request.guestKey;
  // A guest without a stored finger gets index 0, one who has a finger already gets 1.
  record.fingerIndex = request.hasStoredFinger ? 1 : 0;
  record.template1 = print;
  record.memo = request.branch;
  if (addToSharedDatabase(branchDatabaseName(request.branch), request.folder, record) !=
      fp::status::Ok) {
    tell(QStringLiteral("Fehler beim Speichern in Datenbank"));
    return EnrollValue::Failed;
  }
  return EnrollValue::Enrolled;
}

QString enrolFromCommandLine(const QStringList& arguments,
                             const std::function<void(const QString&)>& say) {
  const auto request = parseEnrollArguments(arguments.join(QLatin1Char(' ')));
  // Arguments that cannot be parsed never reach the scanner; they give the same answer as a failed
  // database store, and it is still written to cl.ini.
  const QString answer = request ? runEnrolment(*request, say) : EnrollValue::Failed;
  iniDateien::SaveINISetting(DataFolder::file(QStringLiteral("cl.ini")), QStringLiteral("temp"),
                             QStringLiteral("Enroll"), answer);
  return answer;
}

}  // namespace biometrics
