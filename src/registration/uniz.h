#pragma once
// The special-character pad "QUENDAL-Spielerschutz": a small window that the console opens
// from its button cUni2 (and cUni) beside the search boxes. A click on one of its letters
// (registration/keypad.h) appends the letter to the console's record field that
// cMain.poshelper names, or, while no record field is current, to the search box that the
// hint under the boxes (cMain.suchfeldbesch) marks, and shows the letter's code. The close
// picture only hides the pad; it keeps its state for the next opening.

#include <QAbstractButton>
#include <QLabel>
#include <QList>

#include "startup/forms.h"

class uniZ : public forms::Form {
  Q_OBJECT
 public:
  uniZ();
  static uniZ& instance() { return forms::instance<uniZ>(); }

  // A letter button: the letter to the console's current field or search box, its code
  // into Label11.
  void ZeichenU_Click(int index);
  // The close picture: hides the pad.
  void setend_Click();

  QList<QAbstractButton*> ZeichenU;  // the 174 letter buttons
  QLabel* Label11;                   // the code of the letter clicked last; "TCODE" at design
  QLabel* feld;     // "0" when the pad was first opened at the family-name box, else "1"
  QLabel* Label30;  // bar across the top
  QLabel* Label2;   // bar down the right side
  QLabel* Label3;   // bar across the bottom
  QLabel* Label1;   // bar down the left side, hidden until the guest-field button shows it
  QLabel* setend;   // close picture

 protected:
  void Form_Load() override;
};
