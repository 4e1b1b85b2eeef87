/*
 * Turns values of the fingerprint work into texts and decisions, working from the arguments alone
 * and keeping no state between calls. An identification takes the minimum quality from here, tests
 * the scan against it and then shows the rejection text or a placement hint. For the enrolment
 * companion a request is joined into one text and split again by the same separator and order, and
 * its answer text is turned back into an outcome.
 */
#include "biometrics/fingerprint_rules.h"

#include "platform/numbers.h"

namespace biometrics {

namespace {
// Shared by the writer and the reader of the argument text. An element must not contain it, since
// that would add a part and the reader would refuse the whole text.
const QString Separator = QStringLiteral("---");
}  // namespace

QString logLine(const QString& call, platform::fingerprint::Status result) {
  return call + QStringLiteral(": ") +
         (result == platform::fingerprint::status::Ok ? QStringLiteral("OK")
                                                      : platform::fingerprint::errorText(result)) +
         QStringLiteral("\r\n");
}

QString scannerListEntry(const QString& serial) {
  return serial.right(6);
}

// Compares the whole entry, case included. If two scanners share their last six characters, the
// earlier one in the list is taken.
int scannerIndex(const QStringList& scanners, const QString& chosen) {
  return int(scanners.indexOf(chosen));
}

bool isGuestHit(const QString& userId) {
  return userId.size() >= 24;
}

// The index is tested first, so the text of item 0 is never parsed: index 2 with "60" gives 60,
// index 0 gives 0.
int minimumQuality(int choiceIndex, const QString& choiceText) {
  return choiceIndex >= 1 ? platform::leadingInt(choiceText) : 0;
}

// With minimum 60, quality 59 is too low and 60 passes; with minimum 0 even quality 0 passes.
bool qualityTooLow(int quality, int minimum) {
  return minimum > 0 && quality < minimum;
}

QString qualityMessage(int quality, int minimum) {
  return QStringLiteral("Schlechter Fingerscan ! Quality nur - %1.    Muss mind. %2 betragen.")
      .arg(quality)
      .arg(minimum);
}

QString placementHint(const QString& errorText) {
  static const struct {
    const char* word;
    const char* hint;
  } hints[] = {{"Core", "Finger mittig auflegen"},
               {"left", "Finger weiter links auflegen"},
               {"right", "Finger weiter rechts auflegen"},
               {"top", "Finger weiter nach oben auflegen"},
               {"bottom", "Finger weiter unten auflegen"}};
  QString hint = QStringLiteral("Finger auflegen");
  // There is no break, so a later word overrides an earlier one: a text with both "Core" and
  // "left" ends with the hint for "left".
  for (const auto& h : hints)
    if (errorText.contains(QLatin1String(h.word), Qt::CaseSensitive))
      hint = QString::fromUtf8(h.hint);
  return hint;
}

// The order here is the order parseEnrollArguments reads by position; change both together.
QString enrollArguments(const EnrollRequest& request) {
  return QStringList{request.guestKey,
                     request.hasStoredFinger ? QStringLiteral("1") : QStringLiteral("0"),
                     request.branch,
                     request.folder,
                     QString::number(request.minimumQuality),
                     request.centreDetection ? QStringLiteral("1") : QStringLiteral("0"),
                     request.scanner}
      .join(Separator);
}

std::optional<EnrollRequest> parseEnrollArguments(const QString& text) {
  // Empty parts are kept by the split, so an empty branch or folder still counts towards the
  // seven.
  const QStringList parts = text.split(Separator);
  if (parts.size() != 7) return std::nullopt;
  EnrollRequest request;
  request.guestKey = parts[0];
  // Anything other than "1" reads as false, here and for the centre detection.
  request.hasStoredFinger = parts[1] == QLatin1String("1");
  request.branch = parts[2];
  request.folder = parts[3];
  request.minimumQuality = platform::leadingInt(parts[4]);
  request.centreDetection = parts[5] == QLatin1String("1");
  request.scanner = parts[6];
  return request;
}

// Quality 37 becomes "37Q", from which evaluateEnrollAnswer reads 37 again.
QString EnrollValue::lowQuality(int quality) {
  return QString::number(quality) + QLatin1Char('Q');
}

EnrollOutcome evaluateEnrollAnswer(const QString& value) {
  if (value == EnrollValue::Enrolled) return {EnrollOutcome::Enrolled, 0};
  if (value == EnrollValue::NoFinger) return {EnrollOutcome::NoFinger, 0};
  // This is the one answer tested by content, as its number varies. None of the fixed answers
  // contains a capital Q, so none is caught here.
  if (value.contains(QLatin1Char('Q'), Qt::CaseSensitive))
    return {EnrollOutcome::LowQuality, platform::leadingInt(value)};
  if (value == EnrollValue::NotCentred) return {EnrollOutcome::NotCentred, 0};
  if (value == EnrollValue::Failed) return {EnrollOutcome::NotStored, 0};
  if (value == EnrollValue::NoScanner) return {EnrollOutcome::NoScanner, 0};
  if (value == EnrollValue::Unreadable) return {EnrollOutcome::Unreadable, 0};
  // The pending mark and unknown texts end here as Nothing with quality 0.
  return {};
}

QString branchDatabaseName(const QString& branch) {
  return QStringLiteral("FP") + branch + QStringLiteral(".mdb");
}

QString printsNotMovedText(const QStringList& files) {
  return QStringLiteral(
             "Die Fingerabdrücke des Gastes konnten nicht auf seine geänderten Daten "
             "umgeschrieben werden (%1). Sie bleiben unter den bisherigen Daten gespeichert; "
             "die Identifikation findet den Gast so nicht. Bitte Wiederholen, sobald die "
             "Fingerprint-Datenbank wieder erreichbar ist, sonst die Finger neu erfassen !")
      .arg(files.join(QStringLiteral(", ")));
}

}  // namespace biometrics
