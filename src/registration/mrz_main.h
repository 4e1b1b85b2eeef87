#pragma once
// The identity-document reader form, shown by the start form before the console. The
// registration subsystem fills it in later (reader device, reading a document, the
// hand-over to the console's search). Already here: the results of a read document that
// the console's search takes up, and the reset that gives the document back.

#include <QLabel>
#include <QTimer>

#include "startup/forms.h"

class MRZ_Main : public forms::Form {
  Q_OBJECT
 public:
  MRZ_Main();
  static MRZ_Main& instance() { return forms::instance<MRZ_Main>(); }

  // Resets the form to waiting for a document: both flags "0", every result label empty,
  // the waiting text in the status line.
  void Clear();
  // The clear timer's tick: the form is reset, the interval goes back to 5000 ms and the
  // timer stops.
  void Timer1_Timer();

  QTimer* Timer1;  // clears the results after a document; off at design, 5000 ms

  QLabel* prStatus;  // status line
  // Flags, numbers as text: "1" once the machine-readable zone / the photo was read.
  QLabel* MRZscan;
  QLabel* IMGscan;
  // Results read from the document.
  QLabel* lSurname;
  QLabel* lGivenName;
  QLabel* lDateOfBirth;  // "DD.MM.YYYY"
  QLabel* lType;         // document type code ("ID", "I", "P", ...)
};
