// Fingerprint identification: a finger on the counter's (or a gate's) scanner is compared
// with the stored prints of every branch database; exactly one guest found runs the
// console's search with that guest's key.
//
// The scanner compares a finger with the stored prints while it reads it, so the run reads
// the prints of the listed databases first (each opened, listed and closed in turn), takes
// the one touch, and then goes through the databases in list order as a matcher per file
// would: the first match in each file, its record read by the serial that matched.
//
// A database file that cannot be read is passed over: the others are still searched, the
// file is named in the log box and, once per file and program run, in the system log, and
// a run that finds no guest names it on the status line. A stored print the reader cannot
// read matches nothing; it is named (file and serial) in the same two logs.

#include <QCoreApplication>
#include <QSet>

#include "biometrics/fingerprint_rules.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/system_log.h"

namespace fp = platform::fingerprint;

void cMain::FPIdent_Click() {
  // One fingerprint at a time: a press during another's reading is dropped.
  if (fingerprintBusy_) return;
  // The identification loads a guest: while a check runs it starts at the check's end.
  if (holdDuringCheck(QStringLiteral("FPIdent"), [this] { FPIdent_Click(); })) return;
  FingerprintWork work(*this);
  const bool lastFive = Settings::instance().lfive->isChecked();
  if (lastFive) lastfive->hide();
  stopConsoleTimers();
  IdentifyFinger();
  startConsoleTimers();
  if (lastFive) lastfive->show();
}

void cMain::IdentifyFinger() {
  Inputhelper->setText(QStringLiteral("I"));
  if (!FPaktiv->isChecked() || !openCounterScanner()) return;
  platform::Sleep(99);
  if (FPError == 0) StartIdentify();
}

void cMain::OpenScanner(int index) {
  if (fp::library().scannerHandle(index, hScanner) != fp::status::Ok) {
    Meldung->setText(QStringLiteral("UFS_Init ERROR"));
    FPError = 1;
    return;
  }
  FPError = 0;
}

void cMain::StartIdentify() {
  CreditRestart(120);
  for (const QLabel* door : PicAuf)
    if (door && !door->isHidden()) return;
  clearfields();
  if (SuppressFlag == 1) InputM->show();
  nolost = QStringLiteral("1");
  FPpic->show();
  FPpic->raise();
  FPIdent->hide();
  repaint();
  FPpic->repaint();
  btnIdentify_Click();
}

bool cMain::ExtractTemplate(QByteArray& print, const QList<QByteArray>* gallery) {
  fp::Library& lib = fp::library();
  Meldung->setText(QStringLiteral("Finger auflegen"));
  Meldung->repaint();
  print.clear();
  const fp::Status taken = gallery ? lib.capture(hScanner, *gallery) : lib.enroll(hScanner);
  platform::Sleep(99);
  if (taken != fp::status::Ok) {
    FPErrorText = fp::errorText(taken);
    Meldung->setText(QStringLiteral("Finger aufgelegt ? Fehler aufgetreten."));
    FPIdent->show();
    Label32->setText(QStringLiteral("0"));
    return false;
  }
  int quality = 0;
  const fp::Status extracted = lib.extract(hScanner, print, quality);
  Label32->setText(QString::number(quality));
  pbImageFrame_Paint();
  platform::Sleep(99);
  const int minimum = biometrics::minimumQuality(FPQ->currentIndex(), FPQ->currentText());
  if (biometrics::qualityTooLow(quality, minimum)) {
    Meldung->setText(biometrics::qualityMessage(quality, minimum));
    FPIdent->show();
    return false;
  }
  if (extracted != fp::status::Ok) {
    FPErrorText = fp::errorText(extracted);
    Meldung->setText(biometrics::placementHint(FPErrorText));
    FPIdent->show();
    return false;
  }
  return true;
}

namespace {

// What the run knows of one listed database before the touch.
struct FileGallery {
  QString name;
  int first = 0;  // its prints' first position in the gallery
  int count = 0;
  QList<std::int32_t> serials;  // the record of each print
};

// Damage found in the databases: in the log box each time, in the system log once per
// program run.
void reportDamage(cMain& c, const QString& text) {
  static QSet<QString> logged;
  c.AddMessage(text + QStringLiteral("\r\n"));
  if (logged.contains(text)) return;
  logged.insert(text);
  startup::appendSystemLog(c.flic, text);
}

}  // namespace

void cMain::btnIdentify_Click() {
  // The stored prints of every listed database that can be read.
  QList<FileGallery> files;
  QList<QByteArray> gallery;
  QStringList damaged;
  const int listed = databaselist->count();
  for (int f = 0; f < listed; ++f) {
    FileGallery file;
    file.name = FPFileList.value(f);
    file.first = int(gallery.size());
    OpenFPDatabase(file.name);
    int n = 0;
    QList<fp::StoredTemplate> prints;
    fp::Status read = hDatabase == 0 ? fp::status::DatabaseOpen : fp::status::Ok;
    if (read == fp::status::Ok) read = fp::templateNumber(hDatabase, n);
    if (read == fp::status::Ok) read = fp::templateList(hDatabase, prints);
    if (read != fp::status::Ok) {
      damaged << file.name;
      AddMessage(QStringLiteral("UFD_GetTemplateListWithSerial: ") + file.name +
                 QStringLiteral(": ") + fp::errorText(read) + QStringLiteral("\r\n"));
      reportDamage(*this, QStringLiteral("Fingerprint-Datenbank %1 nicht lesbar").arg(file.name));
    } else {
      for (const fp::StoredTemplate& t : std::as_const(prints)) {
        gallery.append(t.print);
        file.serials.append(t.serial);
      }
      file.count = int(prints.size());
      files.append(file);
    }
    CloseFPDatabase();
  }

  QByteArray print;
  const bool extracted = ExtractTemplate(print, &gallery);
  for (const int position : fp::library().unreadablePrints(hScanner))
    for (const FileGallery& file : std::as_const(files))
      if (position >= file.first && position < file.first + file.count)
        reportDamage(*this, QStringLiteral("Fingerabdruck nicht lesbar: %1, Serial %2")
                                .arg(file.name)
                                .arg(file.serials.value(position - file.first)));
  if (!extracted) {
    FPIdent->show();
    ScreenBroadcast(1);
    if (Meldung->text().contains(QLatin1String("Schlechter Fingerscan"))) ScreenBroadcast(13);
    start::instance().TComm[0] = QStringLiteral("0");
    FPpic->hide();
    return;
  }
  FPpic->hide();
  if (SuppressFlag != 1) clearfields();
  Meldung->setText(QStringLiteral("Scan ok."));
  int hits = 0;
  auto showSearch = [this] {
    suchfeld->show();
    suchfeld2->show();
    suchfeldbesch->show();
  };

  for (const FileGallery& file : std::as_const(files)) {
    OpenFPDatabase(file.name);
    int index = -1;
    if (fp::library().identify(hMatcher, hScanner, file.first, file.count, index) !=
        fp::status::Ok) {
      CloseFPDatabase();
      Meldung->setText(QStringLiteral("Fingerprint Fehler aufgetretet."));
      return;
    }
    if (index < 0) {
      CloseFPDatabase();
      continue;
    }
    nolost = QStringLiteral("1");
    FPRecord.userId.clear();
    FPRecord.memo.clear();
    fp::dataBySerial(hDatabase, file.serials.value(index), FPRecord);
    CloseFPDatabase();
    if (!biometrics::isGuestHit(FPRecord.userId)) continue;
    ++hits;
    FPpic->hide();
    Meldung->setText(QStringLiteral("Finger Identifiziert, Daten gefunden."));
    suchfeld->setText(FPRecord.userId);
    suchfeld->hide();
    suchfeld2->hide();
    suchfeldbesch->hide();
    platform::Sleep(100);
    if (!FPD->isChecked()) {
      suchen_Click();
      showSearch();
      return;
    }
  }

  if (hits == 1) {
    CloseFPDatabase();
    suchen_Click();
    showSearch();
    return;
  }
  if (SuppressFlag != 1) clearfields();
  QString outcome = hits == 0 ? QStringLiteral("Finger NICHT gefunden.")
                              : QStringLiteral("Mehrere Finger gefunden.");
  // The finger may stand in a file that could not be searched.
  if (!damaged.isEmpty())
    outcome += QStringLiteral(" Datenbank nicht lesbar: ") + damaged.join(QStringLiteral(", "));
  Meldung->setText(outcome);
  showSearch();
  ScreenBroadcast(2);
  start::instance().TComm[0] = QStringLiteral("0");
}
