#pragma once
// The new-guest form "QUENDAL-Spielerschutz": a guest whom the console's search did not
// find (or whom the state register found several times) is typed in here, or taken from
// the document reader's hand-off files. The form stores nothing and checks nothing itself:
// it copies its fields into the console's record and runs the console's save and search
// ("Daten speichern") or the console's admission check ("Abfrage starten"). Its field
// events give hints, check the postcode and the birth date, type the dots of the birth
// date and tidy the typed text (registration/field_checks.h).
//
// A store the server did not take keeps the form with its fields and shows the failure
// here; the console is cleared for the next attempt. Every unload deletes the document
// reader's hand-off files.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
  // Takes C:\ProgramData\Qor\VIZ.ini: removes it (the fields are not read yet); no file,
  // no change. The document photo VIZImage.jpg stays for the store while the form is open
  // with the document it came with; one that comes to the open form with a later document
  // is removed with it, so that no guest is stored with another document's photo.
  void Read_VIZ();

  // "Abfrage starten": the admission check of the typed guest on the console, nothing
  // stored; the form unloads.
  void CheckIt_Click();
  // "Daten speichern": the typed guest stored through the console's save, its document
  // photo kept, then searched on the console by its key; the form unloads. A store that
  // failed keeps the form.
  void SaveDatensatz_Click();
  // The close picture: unloads the form.
  void setend_Click();
  // The print picture: the data-capture sheet (datenblatt::Print1_Click).
  void Print1_Click();
  // The hidden scan button.
  void scan_Click();
  // Deletes the document reader's hand-off files; runs when a loaded form unloads.
  void Form_Unload();

  // Field events (the index by reference, as the console's search and the document-text
  // conversion pass it to the leave).
  void datarecord_Change(int index);
  void datarecord_GotFocus(int index);
  // keyCode 9 (Tab, no shift) moves the focus on in the screen order; true when taken.
  bool datarecord_KeyDown(int index, int keyCode, int shift);
  void datarecord_CaretMove(int index);
  // A field that is left (also run by code for a field it filled): the restart credit,
  // the postcode (7) and birth-date (5) checks with their messages, the buttons, the
  // street tidy, and the field's text trimmed, underscores as blanks, double blanks
  // shortened and capital initials. A refused postcode or date, or a text that would carry
  // the guest list's separator ("---", a "-" at either end), stops before the tidy-up.
  void datarecord_LostFocus(int& index);

  std::array<QLineEdit*, 12> datarecord{};  // the guest, indexes as the console's 0 to 11
  // 0 "Bitte auswählen.", 1 "Personalausweis", 2 "Reisepass", 3 "ohne gültiges Dokument",
  // 4 "Einreisedokument"; filled by the load, entry 0 selected.
  QComboBox* Dokument;
  QLabel* Meldung;                          // message line
  QPushButton* CheckIt;                     // "Abfrage starten"
  QPushButton* SaveDatensatz;               // "Daten speichern"
  QLabel* Print1;                           // print picture
  QLabel* setend;                           // close picture
  QPushButton* scan;                        // hidden; nothing shows it
  QString poshelper = QStringLiteral("0");  // index of the field that last got the focus
  QString posh2 = QStringLiteral("0");      // caret position in the field last typed in

 protected:
  void Form_Load() override;

 private:
  // The field texts 0 to 11.
  std::array<QString, 12> fieldTexts() const;
  // The field labels the COVID mode turns red.
  std::array<QLabel*, 4> contactCaptions_{};
  QList<QObject*> leaveWatchers_;  // gone before the fields, so no leave runs while unloading
  bool loading_ = false;           // the load is reading the hand-off files
  bool typingDate_ = false;        // the change event is writing the birth date's dots
};
