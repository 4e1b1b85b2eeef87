#pragma once
// The document-check form "QUENDAL-Spielerschutz": a guest the console's search has just
// found is shown for a second look, to confirm the stored data against an identity
// document or to complete the contact data the attendance list needs. Its save replaces
// the guest's record on the central server with requests of its own (delete, change
// stamp, create, change stamp), puts the new line into the console's search list in place
// of the old one, lets the console search the guest again and closes.
//
// The save tests the record it would store before it deletes anything. A create the
// server did not take puts the previous record back (under the rule of the console's
// record requests for a request without reply) and keeps the form open. A chosen document
// is written into the record's document type (field 12).

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "guest/guest_record.h"
#include "startup/forms.h"

class GastControl : public forms::Form {
  Q_OBJECT
 public:
  GastControl();
  ~GastControl() override;
  static GastControl& instance() { return forms::instance<GastControl>(); }

  // Time-out of the form's own requests to the central server.
  static inline int RequestTimeoutMs = 60000;
  // The save's last delete or create went without reply and may still be carried out.
  bool lastUnknown_ = false;

  // "Daten speichern".
  void SaveDatensatz_Click();
  // The steps of the save. Each tells whether the sequence goes on.
  bool SaveGast();
  bool DelGastServer();
  bool ChangeGast();
  void BuildGuestRecord();
  bool NewGastServer();
  // The close picture: unloads the form; nothing is saved.
  void setend_Click();

  // Field events. A leave checks the postcode (7) and the birth date (5), shows the save
  // button, and tidies the field's text; a change empties the status line; Tab moves on in
  // the screen order.
  void datarecord_LostFocus(int& index);
  void datarecord_Change(int index);
  void datarecord_GotFocus(int index);
  bool datarecord_KeyDown(int index, int keyCode, int shift);

  std::array<QLineEdit*, 17> datarecord{};  // same indexes as the console's, plus 16
  QLabel* IDCode;                           // identity of the record the save replaces
  QLabel* Meldung;                          // status line
  QComboBox* Dokument;
  QLabel* Label16;             // "Die Daten wurden anhand ..." above Dokument
  QLabel* Label10;             // "PLZ"
  QLabel* Label13;             // "Wohnort"
  QLabel* Label14;             // street and house number
  QLabel* Label15;             // "Telefon"
  QPushButton* SaveDatensatz;  // "Daten speichern"
  QLabel* setend;              // close picture
  QLabel* Piclogo;             // logo

  // Working values of the save.
  QString flictemp;           // owning branch of the record (field 15, element 1)
  QString codierhelper;       // the scrambled field 15 of the record built last
  QString datatemp;           // the GuestWireRecord being built
  QString spielerdatahelper;  // the GuestListLine being built
  QString scontact;           // the store request; empty when none may be sent
  // The console's list line the form was filled from when it opened.
  std::optional<QString> shownLine;

 protected:
  void Form_Load() override;

 private:
  std::array<QString, 17> fieldTexts() const;
  void setFields(std::span<const QString> texts);
  // Why the save may not begin: what it would store cannot be stored. Tested before the
  // record is deleted on the server.
  std::optional<QString> saveRefusal() const;
  // The record the save would store now, in stored form, and its wire record.
  std::pair<guest::GuestFields, guest::WireRecord> wantedRecord() const;
  QList<QObject*> leaveWatchers_;
  // A save held while the guest's earlier request is settled: once the settling has given
  // him another form than the form shows, the form shows that one.
  void heldSaveSettled();
  // The guest as the server holds him (a list line), shown for the check to be made again.
  void showSettledForm(const QString& line);
  QMetaObject::Connection heldSave_;
};
