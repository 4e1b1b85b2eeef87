// Deletion of the shown guest's fingerprints, and the record operations on the row selected
// in the record list.
//
// Each of the guest's rows is removed from the database file it was listed from: the local
// copy is first renewed from the shared folder, the record with the row's serial removed
// when it is still the guest's (a record another station deleted meanwhile counts as
// deleted), and only a removal that succeeded replaces the shared file.
// Serials repeat from file to file, so neither the serial alone nor the memo (a branch id,
// part of several file names) can name the record. The deletion goes on until no row of
// the guest is left; a row of no listed file, or whose database has no matcher, is passed
// over.

#include <QPlainTextEdit>
#include <QSet>
#include <QTreeWidget>

#include "biometrics/fingerprint_rules.h"
#include "biometrics/fingerprint_store.h"
#include "biometrics/userinfoform.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"

namespace fp = platform::fingerprint;

void cMain::btnSelectionDelete_Click() {
  btnSelectionDelete->hide();
  Meldung->setText(QStringLiteral("Moment bitte..."));
  Meldung->repaint();
  FPdelete();
}

void cMain::FPdelete() {
  const QString key = datarecord[0]->text();
  const QString sharedFolder = Settings::instance().Dir1->chosenPath();
  QSet<QTreeWidgetItem*> passedOver;
  bool removed = false;
  for (;;) {
    CreditRestart(120);
    T1helper->setText(QStringLiteral("0"));
    btnSelectionDelete->hide();
    FPNOEXIST->setText(QStringLiteral("0"));
    QTreeWidgetItem* row = nullptr;
    for (int r = 0; r < lvDatabaseList->topLevelItemCount() && !row; ++r) {
      QTreeWidgetItem* candidate = lvDatabaseList->topLevelItem(r);
      if (candidate->text(1) == key && !passedOver.contains(candidate)) row = candidate;
    }
    if (!row) break;
    FPNOEXIST->setText(QStringLiteral("1"));
    lvDatabaseList->clearSelection();
    lvDatabaseList->setCurrentItem(row);
    row->setSelected(true);
    const QString listedFrom = row->data(0, biometrics::RowFileRole).toString();
    const std::optional<QString> file =
        FPFileList.contains(listedFrom) ? std::optional(listedFrom) : std::nullopt;
    if (!file) {
      passedOver.insert(row);
      continue;
    }
    std::optional<biometrics::SharedChange> change;
    change.emplace(*file, sharedFolder);
    if (change->locked()) biometrics::refreshLocalCopy(*file, sharedFolder);
    OpenFPDatabase(*file);
    if (FPError != 0) {
      CloseFPDatabase();
      platform::Sleep(99);
      passedOver.insert(row);
      continue;
    }
    if (lvDatabaseList->selectedItems().isEmpty()) {
      CloseFPDatabase();
      Meldung->setText(QStringLiteral("Fehler !!!"));
      return;
    }
    const std::int32_t serial = platform::leadingInt(row->text(0));
    fp::Record stored;
    fp::Status result =
        change->locked() ? fp::dataBySerial(hDatabase, serial, stored) : fp::status::DatabaseWrite;
    // Another station may have deleted the record since this one listed it: it is gone
    // already, the file stays as it is and the deletion goes on with the guest's next row.
    const bool gone =
        result == fp::status::NotFound || (result == fp::status::Ok && stored.userId != key);
    if (result == fp::status::Ok && !gone) result = fp::removeDataBySerial(hDatabase, serial);
    CloseFPDatabase();
    platform::Sleep(99);
    const bool done =
        gone || (result == fp::status::Ok && biometrics::publishLocalCopy(*file, sharedFolder));
    change.reset();
    platform::Sleep(99);
    if (FPSN[0]->currentIndex() >= 1) {
      FPenroll->show();
      Piclogo->hide();
    }
    if (!done) {
      FPErrorText = fp::errorText(result == fp::status::Ok ? fp::status::DatabaseWrite : result);
      Meldung->setText(QStringLiteral("Fehler beim löschen !!!"));
      return;
    }
    Meldung->setText(QStringLiteral("Fingerabdrücke wurden gelöscht."));
    delete row;
    removed = true;
  }
  if (removed) LoadFPDatabases();
}

// --- Record operations on the selected row ---

namespace {

// The serial of the row selected in the record list; nullopt, with "Select data" in the
// log, when none is.
std::optional<std::int32_t> selectedSerial(cMain& c) {
  const QList<QTreeWidgetItem*> selected = c.lvDatabaseList->selectedItems();
  if (selected.isEmpty()) {
    c.AddMessage(QStringLiteral("Select data\r\n"));
    return std::nullopt;
  }
  return platform::leadingInt(selected.first()->text(0));
}

}  // namespace

void cMain::RemoveAllFPData() {
  const fp::Status result = fp::removeAllData(hDatabase);
  if (result != fp::status::Ok) FPErrorText = fp::errorText(result);
  AddMessage(biometrics::logLine(QStringLiteral("UFD_RemoveAllData"), result));
  if (result == fp::status::Ok) UpdateDatabaseList();
}

void cMain::UpdateUserInfo() {
  const auto serial = selectedSerial(*this);
  if (!serial) return;
  const QTreeWidgetItem* row = lvDatabaseList->selectedItems().first();
  UserInfoForm& form = UserInfoForm::instance();
  form.Load();
  form.SetUpdate();
  form.txtUserID->setText(row->text(1));
  form.txtFingerIndex->setText(row->text(2));
  form.txtMemo->setText(row->text(5));
  AddMessage(QStringLiteral("Update user data\r\n"));
  AddMessage(QStringLiteral("UserID and FingerIndex will not be updated\r\n"));
  platform::showModal(&form);
  if (!form.DialogResult) {
    AddMessage(QStringLiteral("User data input is cancelled by user\r\n"));
    return;
  }
  const fp::Status result =
      fp::updateDataBySerial(hDatabase, *serial, {}, {}, form.txtMemo->text());
  if (result != fp::status::Ok) FPErrorText = fp::errorText(result);
  AddMessage(biometrics::logLine(QStringLiteral("UFD_UpdateDataBySerial"), result));
  if (result == fp::status::Ok) UpdateDatabaseList();
}

void cMain::UpdateTemplate() {
  const auto serial = selectedSerial(*this);
  if (!serial) return;
  if (!ExtractTemplate(FPRecord.template1)) return;
  const fp::Status result =
      fp::updateDataBySerial(hDatabase, *serial, FPRecord.template1, {}, std::nullopt);
  if (result != fp::status::Ok) FPErrorText = fp::errorText(result);
  AddMessage(biometrics::logLine(QStringLiteral("UFD_UpdateDataBySerial"), result));
  if (result == fp::status::Ok) UpdateDatabaseList();
}

void cMain::VerifyFinger() {
  const auto serial = selectedSerial(*this);
  if (!serial) return;
  if (const fp::Status read = fp::dataBySerial(hDatabase, *serial, FPRecord);
      read != fp::status::Ok) {
    FPErrorText = fp::errorText(read);
    AddMessage(QStringLiteral("UFD_GetDataBySerial: ") + FPErrorText + QStringLiteral("\r\n"));
    return;
  }
  // The stored print is the one the new finger is compared with.
  const QList<QByteArray> stored{FPRecord.template1};
  QByteArray print;
  if (!ExtractTemplate(print, &stored)) return;
  bool verified = false;
  if (const fp::Status result = fp::library().verify(hMatcher, hScanner, 0, verified);
      result != fp::status::Ok) {
    FPErrorText = fp::errorText(result);
    AddMessage(QStringLiteral("UFM_Verify: ") + FPErrorText + QStringLiteral("\r\n"));
    return;
  }
  AddMessage(verified ? QStringLiteral("Verification succeed (Serial = %1)\r\n").arg(*serial)
                      : QStringLiteral("Verification failed\r\n"));
}

void cMain::GetMatcherSettings(std::int32_t matcher) {
  // The console has no display for the matcher's settings: they are read and left.
  int level = 0;
  int fast = 0;
  fp::library().getMatcherParameter(matcher, fp::parameter::SecurityLevel, level);
  fp::library().getMatcherParameter(matcher, fp::parameter::FastMode, fast);
}
