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

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPushButton>
#include <array>
#include <optional>

#include "registration/document_handoff.h"
#include "startup/forms.h"

class GastNeu : public forms::Form {
  Q_OBJECT
 public:
  GastNeu();
  ~GastNeu() override;
  static GastNeu& instance() { return forms::instance<GastNeu>(); }

  // The document reader's hand-off files (gastneu_handoff.cpp, formats in
  // registration/document_handoff.h). The load takes a file that is complete by its
  // content; the console's housekeeping tick hands the form any other once it has stopped
  // changing.
  //
  // C:\ProgramData\Qor\MRZ.ini: its MRZ lines into List1, the file deleted, then family
  // name, first names and birth date into fields 1, 2 and 5 ("<" as a blank in 1 and 2).
  // A file that cannot be read stays for the next tick; no file, no change.
  void Read_MRZ();
  // C:\ProgramData\Qor\VIZ.ini: fields 1, 2, 3, 6 and 5 from its elements ("<" as a blank
  // in 1 and 2), the document-text conversion, then VIZ.ini and VIZImage.jpg deleted: the
  // reader program's hand-off never brings a document photo. Without a file only the
  // conversion runs.
  void Read_VIZ();
  // Whether a hand-off file is this form's: one that lay there, not yet complete, when the
  // form loaded, and that it has not read yet. A document that arrives while the form is
  // loaded is not read into the guest being typed: it waits until the form unloads, whose
  // unload deletes it.
  bool awaitsHandOff(registration::handoff::HandOffWatch::Kind kind) const;
  // The console's tick took the awaited file up itself (a VIZ.ini whose guest it found).
  void handOffGone(registration::handoff::HandOffWatch::Kind kind);

  // Whether the form's guest is the one of these names: the names given (family name, then
  // first names, joined as the search joins them) are the form's names, or their beginning
  // up to a blank; tidied as a left field is, without regard to case.
  bool holdsGuest(const QString& familyName, const QString& firstNames) const;
  // The photo (JPEG) of the identity document this form's guest came with. The form keeps
  // it until it stores the guest, as his document picture, or unloads; a hand-off picture
  // of another document never becomes his.
  void takeDocumentPhoto(const QByteArray& jpeg);

  // "Abfrage starten": the admission check of the typed guest on the console, nothing
  // stored; the form unloads.
  void CheckIt_Click();
  // "Daten speichern": the typed guest stored through the console's save, the photo of his
  // document kept, then searched on the console by its key; the form unloads. A store that
  // failed keeps the form.
  void SaveDatensatz_Click();
  // The close picture: unloads the form.
  void setend_Click();
  // The print picture: the data-capture sheet (datenblatt::Print1_Click).
  void Print1_Click();
  // The hidden scan button.
  void scan_Click();
  // Deletes the document reader's hand-off files; runs when a loaded form unloads.
  void Form_Unload() override;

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
  // A special-character key: its letter into the field that got the focus last, at the
  // caret position posh2 (registration::keypad::insertAtCaret); nothing before any field
  // got the focus. The focus stays where it is; the caret goes behind the letter.
  void ZeichenU_Click(int index);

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
  QList<QAbstractButton*> ZeichenU;         // the special-character keys
  QListWidget* List1;                       // hidden; the MRZ lines while Read_MRZ works

 protected:
  void Form_Load() override;

 private:
  // Places the special-character keys with their top left corner at (left, top) twips.
  void setupKeypad(int leftTwips, int topTwips);
  // The field texts 0 to 11.
  std::array<QString, 12> fieldTexts() const;
  // The field labels the COVID mode turns red.
  std::array<QLabel*, 4> contactCaptions_{};
  QList<QObject*> leaveWatchers_;  // gone before the fields, so no leave runs while unloading
  // The document reader's hand-off (gastneu_handoff.cpp): the hidden list, the files
  // waiting at the load, each file's bytes taken, and the document-text conversion of the
  // fields 1 to 6 with the field checks of 1, 2, 5, 6 and 3.
  void setupHandOffUi();
  void takeHandOffsAtLoad();
  void takeMrz(const std::optional<QByteArray>& content);
  void takeViz(const std::optional<QByteArray>& content);
  void Convert_VIZ_Zeichen();
  bool awaitsMrz_ = false;    // the load left an MRZ.ini still being written
  bool awaitsViz_ = false;    // the load left a VIZ.ini still being written
  bool typingDate_ = false;   // the change event is writing the birth date's dots
  QByteArray documentPhoto_;  // the photo of this guest's document; empty when none came
};
