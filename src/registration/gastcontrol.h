#pragma once
// The document-check form: a found guest's data are checked against a document or
// completed for the attendance list. The registration subsystem fills in its checks and
// its save; so far it carries the controls the console's search hands the guest over by.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "startup/forms.h"

class GastControl : public forms::Form {
  Q_OBJECT
 public:
  GastControl();
  static GastControl& instance() { return forms::instance<GastControl>(); }

  std::array<QLineEdit*, 17> datarecord{};  // same indexes as the console's, plus 16
  QLabel* IDCode;                           // identity of the record the save replaces
  QLabel* Meldung;                          // status line
  QComboBox* Dokument;
  QLabel* Label16;  // "Die Daten wurden anhand ..." above Dokument
  QLabel* Label10;  // "PLZ"
  QLabel* Label13;  // "Wohnort"
  QLabel* Label14;  // street and house number
  QLabel* Label15;  // "Telefon"

 protected:
  void Form_Load() override;
};
