/*
 * Lays out the record dialog and reports its outcome through DialogResult. SetAdd or SetUpdate
 * prepares the boxes; OK and Cancel then only set the flag and hide the window, so the typed texts
 * can still be read afterwards. Loading runs SetAdd, so SetUpdate has to come after the load or
 * its locks are undone.
 */
#include "biometrics/userinfoform.h"

#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;

UserInfoForm::UserInfoForm() : forms::Form(QStringLiteral("UserInfoForm")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  resize(twipsRect(0, 0, 4680, 2520).size());
  // Makes one caption and its box on the same line and returns the box; the caption's object name
  // is the box's with "Label" in front, as in LabeltxtMemo.
  auto row = [this](const char* caption, const char* name, int top) {
    placed(new QLabel(QString::fromLatin1(caption), this),
           QStringLiteral("Label") + QLatin1String(name), twipsRect(240, top, 1335, 255));
    return placed(new QLineEdit(this), QString::fromLatin1(name), twipsRect(1680, top, 2655, 315));
  };
  txtUserID = row("UserID", "txtUserID", 240);
  txtFingerIndex = row("FingerIndex", "txtFingerIndex", 720);
  txtMemo = row("Memo", "txtMemo", 1200);
  btnOK = placed(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("btnOK"),
                 twipsRect(1680, 1800, 1215, 375));
  btnCancel = placed(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("btnCancel"),
                     twipsRect(3120, 1800, 1215, 375));
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
  // Closing the window counts as Cancel, so DialogResult ends up false.
  closesWith([this] { btnCancel_Click(); });
  hide();
}

void UserInfoForm::Form_Load() {
  SetAdd();
}

void UserInfoForm::SetAdd() {
  DialogResult = false;
  txtUserID->setText(QStringLiteral("UserID"));
  txtFingerIndex->setText(QStringLiteral("0"));
  txtMemo->setText(QStringLiteral("Memo"));
  txtUserID->setEnabled(true);
  txtFingerIndex->setEnabled(true);
}

void UserInfoForm::SetUpdate() {
  // Comes first because SetAdd enables both boxes and would undo the locks set below.
  SetAdd();
  txtUserID->setEnabled(false);
  txtFingerIndex->setEnabled(false);
}

void UserInfoForm::btnOK_Click() {
  DialogResult = true;
  hide();
}

void UserInfoForm::btnCancel_Click() {
  DialogResult = false;
  hide();
}
