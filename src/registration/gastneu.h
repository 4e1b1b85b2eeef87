#pragma once
// The new-guest form. The registration subsystem builds the rest of it later: its
// buttons, checks, store and reading the document reader's hand-off files into the
// fields. Already here: the guest fields and the document list that the console's search
// fills when it found nobody, the form's message line, and the tidy-up of a field that is
// left. When the form loads, or when the console hands it a document while it is open, it
// removes the hand-off files, so that no document is taken up twice; nothing of them
// reaches a field yet.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "startup/forms.h"

class GastNeu : public forms::Form {
  Q_OBJECT
 public:
  GastNeu();
  ~GastNeu() override;
  static GastNeu& instance() { return forms::instance<GastNeu>(); }

  // Takes C:\ProgramData\Qor\MRZ.ini: removes it (its fields are not read yet); no file,
  // no change.
  void Read_MRZ();
  // Takes C:\ProgramData\Qor\VIZ.ini: removes it and VIZImage.jpg (the fields are not read
  // yet); no file, no change.
  void Read_VIZ();

  // A field that is left (also run by code for a field it filled): the restart credit,
  // the postcode (7) and birth-date (5) checks with their messages, the street tidy, and
  // the field's text trimmed, underscores as blanks, double blanks shortened and capital
  // initials. A refused postcode or date, or a text that would carry the guest list's
  // separator ("---", a "-" at either end), stops before the tidy-up.
  void datarecord_LostFocus(int& index);

  std::array<QLineEdit*, 12> datarecord{};  // the guest, indexes as the console's 0 to 11
  // 0 "Bitte auswählen.", 1 "Personalausweis", 2 "Reisepass", 3 "ohne gültiges Dokument",
  // 4 "Einreisedokument"; filled by the load, entry 0 selected.
  QComboBox* Dokument;
  QLabel* Meldung;  // message line

 protected:
  void Form_Load() override;

 private:
  QList<QObject*> leaveWatchers_;  // gone before the fields, so no leave runs while unloading
};
