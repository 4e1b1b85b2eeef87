// The console's fingerprint panel and start-up: stopping and starting the scanner library,
// opening and closing one template database with its matcher, listing the records of
// every database and the log of the library's calls.

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTreeWidget>

#include "biometrics/fingerprint_rules.h"
#include "biometrics/fingerprint_store.h"
#include "biometrics/pictures.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;
namespace fp = platform::fingerprint;

namespace {

// The hourglass while the scanner library works.
class Hourglass {
 public:
  // Qt keeps override cursors on a stack, so each construction must be matched by one destruction.
  // Tying both to a scope keeps that balance on an early return too, and nested uses restore the
  // cursor that was there before.
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Builds the panel once, as children of FPpic, so showing or hiding FPpic carries the whole group.
// FPIdent, FPenroll, btnSelectionDelete and the FPSN boxes are used here but not created here: the
// three buttons must exist before this runs, since their clicks are connected at the end.
void cMain::setupFingerprintUi() {
  FPpic = placed(new QFrame(this), QStringLiteral("FPpic"), twipsRect(4560, 1680, 5775, 7935));
  static_cast<QFrame*>(FPpic)->setFrameShape(QFrame::Box);
  FPpic->setAutoFillBackground(true);
  auto* prompt = placed(new QLabel(QStringLiteral("Bitte Finger auf Scanner legen"), FPpic),
                        QStringLiteral("FPprompt"), twipsRect(240, 240, 4800, 375));
  QFont big = prompt->font();
  big.setPointSize(12);
  big.setBold(true);
  prompt->setFont(big);
  FPend = placed(new QLabel(QStringLiteral("X"), FPpic), QStringLiteral("FPend"),
                 twipsRect(5160, 120, 375, 375));
  FPend->setAlignment(Qt::AlignCenter);
  // A QLabel has no clicked signal, so the "X" gets its click through forms::onClick instead of
  // connect.
  forms::onClick(FPend, [this] { FPend_Click(); });
  pbImageFrame =
      placed(new QLabel(FPpic), QStringLiteral("pbImageFrame"), twipsRect(240, 840, 2400, 3000));
  pbImageFrame->setFrameShape(QFrame::Box);
  txtMessage = placed(new QPlainTextEdit(FPpic), QStringLiteral("txtMessage"),
                      twipsRect(240, 4080, 5295, 2880));
  txtMessage->setReadOnly(true);
  btnInit = placed(new QPushButton(QStringLiteral("Init"), FPpic), QStringLiteral("btnInit"),
                   twipsRect(240, 7200, 1215, 495));
  btnUninit = placed(new QPushButton(QStringLiteral("Uninit"), FPpic), QStringLiteral("btnUninit"),
                     twipsRect(1560, 7200, 1215, 495));
  btnIdentify = placed(new QPushButton(QStringLiteral("Identify"), FPpic),
                       QStringLiteral("btnIdentify"), twipsRect(2880, 7200, 1215, 495));
  btnIdentify->hide();
  btnEnroll = placed(new QPushButton(QStringLiteral("Enroll"), FPpic), QStringLiteral("btnEnroll"),
                     twipsRect(4200, 7200, 1215, 495));
  btnEnroll->hide();
  BIOMINI =
      placed(new QListWidget(FPpic), QStringLiteral("BIOMINI"), twipsRect(2880, 840, 2655, 1455));
  // Hidden, but still needed: counterScanner reads the scanner names back from this list.
  BIOMINI->hide();
  databaselist = placed(new QListWidget(FPpic), QStringLiteral("databaselist"),
                        twipsRect(2880, 2400, 2655, 1455));
  databaselist->hide();
  localDatabase =
      placed(new QLabel(FPpic), QStringLiteral("localDatabase"), twipsRect(2880, 3900, 2655, 255));
  localDatabase->hide();
  // The controls hidden one by one above stay hidden when FPpic is shown later; the others appear
  // with it.
  FPpic->hide();

  // The caption of the stations' scanner column on the administrator panel.
  if (FPSN[0]) {
    auto* caption = new QLabel(QStringLiteral("Fingerprint SN"), FPSN[0]->parentWidget());
    caption->setObjectName(QStringLiteral("LabelFPSN"));
    // The caption starts 270 twips above the box and is 255 high, which leaves a gap of 15 twips
    // before rounding to pixels.
    caption->setGeometry(FPSN[0]->x(), FPSN[0]->y() - startup::twipsToPixels(270), FPSN[0]->width(),
                         startup::twipsToPixels(255));
  }
  FPmeldung =
      placed(new QLabel(this), QStringLiteral("FPmeldung"), twipsRect(240, 15300, 9000, 255));
  Label32 = placed(new QLabel(QStringLiteral("0"), this), QStringLiteral("Label32"),
                   twipsRect(11880, 2580, 600, 255));

  connect(btnInit, &QPushButton::clicked, this, [this] { btnInit_Click(); });
  connect(btnUninit, &QPushButton::clicked, this, [this] { btnUninit_Click(); });
  connect(btnIdentify, &QPushButton::clicked, this, [this] { btnIdentify_Click(); });
  connect(btnEnroll, &QPushButton::clicked, this, [this] { btnEnroll_Click(); });
  connect(FPIdent, &QPushButton::clicked, this, [this] { FPIdent_Click(); });
  connect(FPenroll, &QPushButton::clicked, this, [this] { FPenroll_Click(); });
  connect(btnSelectionDelete, &QPushButton::clicked, this, [this] { btnSelectionDelete_Click(); });
}

// --- Scanner library ---

void cMain::btnInit_Click() {
  enterOperation("btnInit_Click");
  fp::Library& lib = fp::library();
  fp::Status result;
  {
    // The inner scope ends the hourglass as soon as the library returns, before any result is
    // shown.
    Hourglass busy;
    result = lib.init();
  }
  if (result != fp::status::Ok) {
    FPmeldung->setText(QStringLiteral("UFS_Init: ") + fp::errorText(result));
    return;
  }
  AddMessage(QStringLiteral("UFS_Init: OK\r\n"));
  int count = 0;
  if (lib.scannerCount(count) != fp::status::Ok || count == 0) return;
  for (int index = 0; index < count; ++index) {
    // hScanner doubles as the loop's working handle, so after each round it names the scanner just
    // set up. The call after the loop points it back to the first one.
    lib.scannerHandle(index, hScanner);
    lib.setParameter(hScanner, fp::parameter::Timeout, fp::parameter::DefaultTimeoutMs);
    if (FPC->isChecked()) lib.setParameter(hScanner, fp::parameter::DetectCore, 1);
    QString serial;
    if (lib.serialNumber(hScanner, serial) != fp::status::Ok) continue;
    const QString entry = biometrics::scannerListEntry(serial);
    BIOMINI->addItem(entry);
    // The stations' boxes get exactly the text that BIOMINI got, because counterScanner later
    // looks for the box's chosen text among BIOMINI's entries.
    for (QComboBox* list : FPSN)
      if (list) list->addItem(entry);
  }
  lib.scannerHandle(0, hScanner);
}

// Besides the scanner library, this drops the open database and matcher and empties both lists.
// Both handles become 0 even when closing fails, since 0 is what the other methods take as
// "nothing open"; a stale value would make OpenFPDatabase close it again.
void cMain::btnUninit_Click() {
  enterOperation("btnUninit_Click");
  fp::Library& lib = fp::library();
  fp::Status result;
  {
    Hourglass busy;
    result = lib.uninit();
  }
  AddMessage(biometrics::logLine(QStringLiteral("UFS_Uninit"), result));
  if (hDatabase != 0) {
    if (const fp::Status closed = fp::closeDatabase(hDatabase); closed != fp::status::Ok)
      FPErrorText = fp::errorText(closed);
    hDatabase = 0;
  }
  if (lvDatabaseList) lvDatabaseList->clear();
  databaselist->clear();
  if (hMatcher != 0) {
    AddMessage(biometrics::logLine(QStringLiteral("UFM_Delete"), lib.deleteMatcher(hMatcher)));
    hMatcher = 0;
  }
}

// Only starts the library and shows the outcome in Meldung. Unlike btnInit_Click it fills no
// scanner list and does not set hScanner.
void cMain::InitScanner() {
  const fp::Status result = fp::library().init();
  Meldung->setText(result == fp::status::Ok ? QStringLiteral("UFS_Init: OK\r\n")
                                            : QStringLiteral("UFS_Init: ") + fp::errorText(result));
}

// --- One database and its matcher ---

void cMain::OpenFPDatabase(const QString& fileName) {
  // One pair at a time: a pair left open is closed first.
  if (hDatabase != 0 || hMatcher != 0) CloseFPDatabase();
  fp::openDatabase(biometrics::localDatabasePath(fileName), hDatabase);
  fp::Library& lib = fp::library();
  // FPError tells callers whether the matcher could be made. On failure the database opened just
  // before is not closed here: the caller still has to call CloseFPDatabase, as FPdelete does, or
  // the next OpenFPDatabase will.
  if (lib.createMatcher(hMatcher) != fp::status::Ok) {
    hMatcher = 0;
    FPError = 1;
    return;
  }
  FPError = 0;
  // Every matcher gets the matching level.
  lib.setMatcherParameter(hMatcher, fp::parameter::SecurityLevel, 3);
  platform::Sleep(25);
}

// Each handle is tested by itself, so a half-open pair, such as a database without a matcher, is
// also cleaned up. With both at 0 the call closes nothing and only pauses.
void cMain::CloseFPDatabase() {
  if (hDatabase != 0) {
    AddMessage(biometrics::logLine(QStringLiteral("UFD_Close"), fp::closeDatabase(hDatabase)));
    hDatabase = 0;
  }
  if (hMatcher != 0) {
    AddMessage(
        biometrics::logLine(QStringLiteral("UFM_Delete"), fp::library().deleteMatcher(hMatcher)));
    hMatcher = 0;
  }
  platform::Sleep(25);
}

// --- Record list ---

void cMain::LoadFPDatabases() {
  // Rebuilds the lists from nothing, opening and closing the files of FPFileList one after
  // another. Any pair open before the call is closed on the way once there is a file to list, so
  // callers must not rely on hDatabase or hMatcher afterwards.
  enterOperation("LoadFPDatabases");
  if (lvDatabaseList) lvDatabaseList->clear();
  databaselist->clear();
  for (const QString& name : std::as_const(FPFileList)) {
    OpenFPDatabase(name);
    // The number is taken while the database is open and is kept as display text only; the handle
    // behind it is closed at the end of this round.
    const QString handle = QString::number(hDatabase);
    databaselist->addItem(handle);
    if (biometrics::localDatabasePath(name).contains(flic)) localDatabase->setText(handle);
    // AddRow stamps this name on each row, and FPdelete finds the record's file by it. It is
    // therefore set just for this listing; rows added at other times carry an empty name.
    listedFile_ = name;
    UpdateDatabaseList();
    listedFile_.clear();
    CloseFPDatabase();
  }
}

// Appends the open database's records to the list without clearing it first; LoadFPDatabases does
// the clearing. It reads through the shared FPRecord, so whatever that buffer held before is
// overwritten.
void cMain::UpdateDatabaseList() {
  if (hDatabase == 0) return;
  int count = 0;
  if (const fp::Status result = fp::dataNumber(hDatabase, count); result != fp::status::Ok) {
    FPErrorText = fp::errorText(result);
    return;
  }
  for (int index = 0; index < count; ++index) {
    // The buffer is reused for each index: emptying the texts keeps the previous record's user id
    // or memo from showing up in this row.
    FPRecord.userId.clear();
    FPRecord.memo.clear();
    // One unreadable record ends the listing. With 5 records and a failure at index 2, rows 0 and
    // 1 stay and 3 and 4 are not tried.
    if (const fp::Status result = fp::dataByIndex(hDatabase, index, FPRecord);
        result != fp::status::Ok) {
      AddMessage(biometrics::logLine(QStringLiteral("UFD_GetDataByIndex"), result));
      return;
    }
    AddRow(FPRecord.serial, FPRecord.userId, FPRecord.fingerIndex, !FPRecord.template1.isEmpty(),
           !FPRecord.template2.isEmpty(), FPRecord.memo);
  }
}

// The column order is relied on elsewhere: FPdelete reads the serial from column 0 and the user id
// from 1, and UpdateUserInfo takes columns 1, 2 and 5. Columns 3 and 4 show "O" for a template
// that is present and "X" for one that is not.
void cMain::AddRow(std::int32_t serial, const QString& userId, std::int32_t fingerIndex,
                   bool template1, bool template2, const QString& memo) {
  if (!lvDatabaseList) return;
  auto mark = [](bool present) { return present ? QStringLiteral("O") : QStringLiteral("X"); };
  auto* row = new QTreeWidgetItem(lvDatabaseList,
                                  {QString::number(serial), userId, QString::number(fingerIndex),
                                   mark(template1), mark(template2), memo});
  // The file the record stands in: serials repeat from file to file, and a memo may be
  // part of several file names.
  row->setData(0, biometrics::RowFileRole, listedFile_);
}

// --- A guest's new key: her prints and pictures move along ---

void cMain::moveBiometricsToKey(const QString& oldKey, const QString& newKey) {
  if (oldKey.isEmpty() || newKey.isEmpty()) return;
  // Pictures and prints move independently: pictures that could not be moved are reported, and the
  // prints are still tried.
  const QStringList pictures =
      pictures::MoveGuestPictures(Settings::instance().GuestPictureFolder(), oldKey, newKey);
  if (!pictures.isEmpty())
    platform::MsgBox(pictures::picturesNotMovedText(pictures), platform::MsgButtons::OK,
                     platform::MsgIcon::Exclamation, platform::MsgTitle::QuendalError);
  if (FPFileList.isEmpty()) return;
  const QString sharedFolder = Settings::instance().Dir1->chosenPath();
  // The work list of the loop below. After each pass it shrinks to the files that failed, so a
  // retry leaves the finished ones alone: with three files and one failure, Retry goes over that
  // one file only.
  QStringList files = FPFileList;
  int moved = 0;
  for (;;) {
    biometrics::PrintsMoved result;
    {
      // The hourglass must be gone before the message box asks for an answer, hence the inner
      // scope.
      Hourglass busy;
      result = biometrics::movePrints(files, sharedFolder, oldKey, newKey);
    }
    // Summed over all passes, so the list is reloaded even when the user cancels after some files
    // had already been changed.
    moved += result.records;
    files = result.failed;
    if (files.isEmpty() ||
        platform::MsgBox(biometrics::printsNotMovedText(files), platform::MsgButtons::RetryCancel,
                         platform::MsgIcon::Critical,
                         platform::MsgTitle::QuendalError) != platform::MsgResult::Retry)
      break;
  }
  // The record list shows the guest's prints under the key she now has.
  if (moved > 0) LoadFPDatabases();
}

// --- Log box and panel ---

void cMain::AddMessage(const QString& text) {
  // insertPlainText writes at the cursor and would replace a selection, and the user can click or
  // select in the box. Moving to the end first keeps the log in order.
  QTextCursor end = txtMessage->textCursor();
  end.movePosition(QTextCursor::End);
  txtMessage->setTextCursor(end);
  // The box shows each CR LF as one line end.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  txtMessage->insertPlainText(shown);
  // Paints at once, because a library call that follows may block the event loop.
  txtMessage->repaint();
}

void cMain::ClearMessage() {
  txtMessage->clear();
}

// Closes the view only: scanner, database and matcher handles stay as they are. The last-five
// button returns only when its setting is on.
void cMain::FPend_Click() {
  FPpic->hide();
  FPIdent->show();
  if (Settings::instance().lfive->isChecked()) lastfive->show();
}

void cMain::pbImageFrame_Paint() {
  const QImage picture = fp::library().captureImage(hScanner);
  // Without a captured image the frame keeps the picture it has.
  if (picture.isNull()) return;
  pbImageFrame->setPixmap(QPixmap::fromImage(picture).scaled(
      pbImageFrame->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// --- Shared by identification and enrolment ---

void cMain::stopConsoleTimers() {
  // Timers that were not created are skipped, here and in startConsoleTimers. FPenroll_Click
  // brackets the companion's run with the two calls.
  for (QTimer* timer : {Timer1, RTimer1, TimerWinBlock, TimerInputs, TimerRestart})
    if (timer) timer->stop();
}

// A timer without an interval does not run when switched on.
void cMain::startConsoleTimers() {
  // A QTimer with interval 0 would fire on each pass of the event loop, hence the test. The others
  // begin a full interval anew, whether or not they were running before the stop.
  for (QTimer* timer : {Timer1, RTimer1, TimerWinBlock, TimerInputs, TimerRestart})
    if (timer && timer->interval() > 0) timer->start();
}

// True means that the counter's scanner was found in the list and OpenScanner was called, not that
// opening worked; EnrollFinger checks FPError afterwards. On false the message is already set and
// the panel hidden.
bool cMain::openCounterScanner() {
  const int index = counterScanner();
  if (index < 0) {
    Meldung->setText(QStringLiteral("Scanner nicht gefunden"));
    FPpic->hide();
    return false;
  }
  OpenScanner(index);
  return true;
}

// The counter is station 0. Its scanner is found by the text chosen in FPSN[0], and a negative
// result means that no entry matched. Without that box an empty text is looked up.
int cMain::counterScanner() const {
  QStringList scanners;
  for (int k = 0; k < BIOMINI->count(); ++k) scanners << BIOMINI->item(k)->text();
  return biometrics::scannerIndex(scanners, FPSN[0] ? FPSN[0]->currentText() : QString());
}
