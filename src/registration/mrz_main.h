#pragma once
// The identity-document reader form "QUENDAL-Spielerschutz". The start form shows it before
// the console; its load opens the document scanner (platform/document_scanner.h) and tells
// the console whether it did (cMain.IDpic, cMain.ARHScanner). Without a scanner it unloads
// itself and the client runs on without document reading.
//
// It waits as a thin strip across the top of the screen. A document laid on the scanner
// opens it to full size; it reads the data side (the machine-readable zone and the fields)
// and the photo side, saves the photo as the hand-off picture VIZImage.jpg (in the folder
// C:\ProgramData\Qor) when guest pictures are on, and hands a search text built from the
// document to the console's search. A two-sided card takes two passes: what one pass read stays
// (the flags MRZscan and IMGscan) until the form is reset by MRZ_Main.Clear, which the
// console's search calls when it used the document and the form's timer calls 5 seconds
// after a pass.
//
// The hand-off picture belongs to the pass that wrote it: when the search of that pass
// found the guest, or when the form is reset before any search took the picture up (the
// data side never came), the form deletes it. The photo itself travels with the document:
// the new-guest form that takes the document takes its photo (documentPhoto), so that no
// other guest is stored with it and a later document does not take it away.

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "platform/document_scanner.h"
#include "startup/forms.h"

class MRZ_Main : public forms::Form {
  Q_OBJECT
 public:
  MRZ_Main();
  ~MRZ_Main() override;
  static MRZ_Main& instance() { return forms::instance<MRZ_Main>(); }

  // The scanner's notifications: a document laid on (state 4), a captured document ready
  // (65808, 1); other values do nothing.
  void prApi_DocumentDetected(int state);
  void prApi_DocumentReady(int kind, int count);
  // One pass over the document on the scanner: data side, photo side, hand-over.
  void ProcessDocument();
  // Resets the form to waiting for a document: the strip, both flags "0", every result
  // label empty, the waiting text in the status line, the photo emptied (and its hand-off
  // picture deleted when no search took it up).
  void Clear();
  // The photo of the document read now, as saved for the hand-off (JPEG); empty when this
  // document brought none. It goes with the document to the new-guest form that takes it.
  const QByteArray& documentPhoto() const { return photo_; }
  // The clear timer's tick: the form is reset, the interval goes back to 5000 ms and the
  // timer stops.
  void Timer1_Timer();
  // Unload: the scanner's signal off and its mode held.
  void Form_Unload() override;

  QTimer* Timer1;  // collapses the form after a pass; off at design, 5000 ms

  QLabel* prStatus;  // status line
  // Flags, numbers as text: "1" once the data side was read / the photo found (and, with
  // photos on, saved).
  QLabel* MRZscan;
  QLabel* IMGscan;
  // Results read from the document.
  QLabel* lMRZ;   // the zone's lines joined by CR LF
  QLabel* lType;  // document type code ("ID", "I", "P", ...)
  QLabel* lCode;  // issuing state
  QLabel* lPassportNo;
  QLabel* lSurname;
  QLabel* lGivenName;
  QLabel* lNationality;
  QLabel* lSex;
  QLabel* lPersonalNumber;
  QLabel* lDateOfBirth;   // "DD.MM.YYYY"
  QLabel* lDateOfExpiry;  // "DD.MM.YYYY"
  QLabel* AlterJ;         // age in full years
  QLabel* Searchfield;    // search text built from the document
  QLabel* lProcess;       // "Processing document", while a pass runs
  QLabel* P1;             // the waiting picture
  QLabel* linie;          // a line as wide as the screen
  QLabel* imviz;          // the document photo

  bool Processing = false;  // a pass runs

 protected:
  void Form_Load() override;

 private:
  void readDataSide(platform::DocumentScanner& scanner);
  void readPhotoSide(platform::DocumentScanner& scanner);
  void handOver();
  void collapse();
  // The scanner the load opened; the installed one when the form was not loaded.
  platform::DocumentScanner& scanner();
  // The error check of the load: the scanner's error text after `text` in a box, when the
  // scanner reports an error; returns the code.
  int errorCheck(const QString& text);
  // Unloads the form once the call that loaded it has returned.
  void unloadLater();

  QPointer<platform::DocumentScanner> scanner_;  // the scanner the load opened
  bool ownPhoto_ = false;  // this form wrote the hand-off picture and no search took it yet
  QByteArray photo_;       // the photo of the document read now
};
