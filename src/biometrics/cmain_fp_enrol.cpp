// Fingerprint enrolment: the console starts the enrolment companion with the guest's key and
// the station's fingerprint settings, keeps its own event loop running until the companion
// has ended (or its time ran out) and reports the companion's answer; the in-process
// enrolments read the finger on the console's own scanner.

#include <QCoreApplication>

#include "biometrics/fingerprint_rules.h"
#include "biometrics/fingerprint_store.h"
#include "biometrics/userinfoform.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"

namespace fp = platform::fingerprint;

namespace {

// Stores the finger just read into template 1 of the console's record buffer: user id the
// guest's key (through the record dialog), the dialog's finger index (one more when the
// guest has a finger stored), the branch as memo, into the branch's database.
fp::Status storeEnrolment(cMain& c) {
  UserInfoForm& form = UserInfoForm::instance();
  form.Load();
  form.txtUserID->setText(c.datarecord[0]->text());
  c.FPRecord.userId = form.txtUserID->text();
  c.FPRecord.fingerIndex = platform::leadingInt(form.txtFingerIndex->text()) +
                           (c.btnSelectionDelete->isHidden() ? 0 : 1);
  c.FPRecord.template2.clear();
  c.FPRecord.memo = c.flic;
  return biometrics::addToSharedDatabase(biometrics::branchDatabaseName(c.flic),
                                         Settings::instance().Dir1->chosenPath(), c.FPRecord);
}

}  // namespace

void cMain::FPenroll_Click() {
  if (fingerprintBusy_) return;  // one enrolment at a time
  FingerprintWork work(*this);
  const bool lastFive = Settings::instance().lfive->isChecked();
  if (lastFive) lastfive->hide();
  stopConsoleTimers();
  for (int d = 0; d < 5; ++d)
    if (LCD[d]->currentIndex() > 0) ShowLCDScreen(7, d + 1);
  const QString cl = DataFolder::file(QStringLiteral("cl.ini"));
  SaveINISetting(cl, QStringLiteral("temp"), QStringLiteral("Enroll"),
                 biometrics::EnrollValue::Pending);
  Meldung->setText(QStringLiteral("Moment bitte..."));

  biometrics::EnrollRequest request;
  request.guestKey = datarecord[0]->text();
  request.hasStoredFinger = !btnSelectionDelete->isHidden();
  request.branch = flic;
  request.folder = Settings::instance().Dir1->chosenPath();
  request.minimumQuality = biometrics::minimumQuality(FPQ->currentIndex(), FPQ->currentText());
  request.centreDetection = FPC->isChecked();
  request.scanner = FPSN[0]->currentText();
  // The companion reads the counter's scanner: the console gives it free meanwhile.
  fp::Library& lib = fp::library();
  fp::Handle counter = 0;
  const int index = counterScanner();
  if (index >= 0 && lib.scannerHandle(index, counter) == fp::status::Ok) lib.release(counter);
  enrollProcess_ = platform::startWatchedProgram(DataFolder::file(biometrics::EnrollProgram),
                                                 {biometrics::enrollArguments(request)},
                                                 platform::WindowStyle::Hide);

  show();
  FPpic->show();
  FPpic->raise();
  if (enrollProcess_) WaitForEnroll();
  FPpic->hide();
  enrollProcess_ = 0;
  if (counter) lib.claim(counter);

  const biometrics::EnrollOutcome outcome = biometrics::evaluateEnrollAnswer(GetINISetting(
      cl, QStringLiteral("temp"), QStringLiteral("Enroll"), biometrics::EnrollValue::Pending));
  switch (outcome.kind) {
    case biometrics::EnrollOutcome::Enrolled:
      platform::Sleep(150);
      LoadFPDatabases();
      platform::Sleep(150);
      clearfields();
      Meldung->setText(QStringLiteral("Finger gescannt. Bitte Identifikation prüfen."));
      break;
    case biometrics::EnrollOutcome::NoFinger:
      Meldung->setText(QStringLiteral("Kein Finger aufgelegt ?"));
      break;
    case biometrics::EnrollOutcome::LowQuality:
      Meldung->setText(biometrics::qualityMessage(
          outcome.quality, biometrics::minimumQuality(FPQ->currentIndex(), FPQ->currentText())));
      Label32->setText(QString::number(outcome.quality));
      break;
    case biometrics::EnrollOutcome::NotCentred:
      Meldung->setText(QStringLiteral("Bitte Finger mittig auflegen !"));
      break;
    case biometrics::EnrollOutcome::NotStored:
      Meldung->setText(QStringLiteral("Fehler beim Speichern in Datenbank"));
      break;
    case biometrics::EnrollOutcome::NoScanner:
      Meldung->setText(QStringLiteral("Scanner nicht gefunden"));
      break;
    case biometrics::EnrollOutcome::Unreadable:
      Meldung->setText(QStringLiteral("Fehler beim Erfassen des Fingers !"));
      break;
    case biometrics::EnrollOutcome::Nothing:
      break;
  }

  startConsoleTimers();
  if (lastFive) lastfive->show();
  start::instance().TComm[0] = QStringLiteral("0");
}

// Waits for the companion's end with the event loop running, so the console repaints and
// its controls stay operable; a companion that takes longer than EnrollTimeoutMs is ended.
void cMain::WaitForEnroll() {
  platform::Sleep(99);
  const qint64 deadline = platform::tickCount() + EnrollTimeoutMs;
  while (platform::programRunning(enrollProcess_)) {
    QCoreApplication::processEvents();
    show();
    if (platform::tickCount() >= deadline) {
      platform::stopProgram(enrollProcess_);
      return;
    }
    platform::Sleep(99);
  }
}

void cMain::EnrollFinger() {
  CreditRestart(120);
  T1helper->setText(QStringLiteral("0"));
  FPpic->show();
  FPpic->raise();
  repaint();
  FPpic->repaint();
  if (!FPaktiv->isChecked() || !openCounterScanner()) return;
  if (FPError != 0) {
    Meldung->setText(QStringLiteral("Fehler aufgetretet. Bitte wiederholen."));
    return;
  }
  fp::Library& lib = fp::library();
  lib.setTemplateType(hScanner, 2001);
  platform::Sleep(99);
  lib.clearCaptureImageBuffer(hScanner);
  platform::Sleep(99);
  if (!ExtractTemplate(FPRecord.template1)) {
    FPpic->hide();
    FPenroll->show();
    Meldung->setText(QStringLiteral("Fehler beim Erfassen des Fingers !"));
    return;
  }
  platform::Sleep(99);
  Meldung->setText(QStringLiteral("Finger gescannt."));
  const fp::Status added = storeEnrolment(*this);
  if (added != fp::status::Ok) {
    FPpic->hide();
    FPenroll->show();
    Meldung->setText(QStringLiteral("Fehler beim Speichern in Datenbank"));
    return;
  }
  platform::Sleep(99);
  FPpic->hide();
  clearfields();
  Meldung->setText(QStringLiteral("Finger gescannt. Bitte Identifikation prüfen."));
  platform::Sleep(99);
  LoadFPDatabases();
}

void cMain::btnEnroll_Click() {
  platform::Sleep(99);
  if (!ExtractTemplate(FPRecord.template1)) {
    FPpic->hide();
    FPenroll->show();
    Piclogo->hide();
    Meldung->setText(QStringLiteral("Fehler beim Scannen. 0018"));
    return;
  }
  const fp::Status added = storeEnrolment(*this);
  platform::Sleep(250);
  FPpic->hide();
  clearfields();
  Meldung->setText(added == fp::status::Ok
                       ? QStringLiteral("Finger gescannt. Bitte Identifikation prüfen.")
                       : QStringLiteral("Fehler beim Speichern in Datenbank"));
}
