#pragma once
// The small record dialog of the fingerprint work: user id, finger index and memo of a
// record to add or to change.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "startup/forms.h"

class UserInfoForm : public forms::Form {
  Q_OBJECT
 public:
  UserInfoForm();
  static UserInfoForm& instance() { return forms::instance<UserInfoForm>(); }

  QLineEdit* txtUserID;
  QLineEdit* txtFingerIndex;
  QLineEdit* txtMemo;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  bool DialogResult = false;

  // For a new record: the three boxes at "UserID", "0", "Memo", all editable.
  void SetAdd();
  // For a change: the same texts, user id and finger index locked.
  void SetUpdate();
  void btnOK_Click();
  void btnCancel_Click();

 protected:
  void Form_Load() override;
};
