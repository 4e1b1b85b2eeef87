#pragma once
// The wait window of the state-register query "QUENDAL-Spielerschutz": shown modal by the
// console's register query, it looks into OASISToDo.INI every half second until Pellvarn
// has answered or twenty looks have passed, puts the answer into admission::OASISState
// and Pellvarn's message onto the console's status line, and unloads itself a moment later.

#include <QLabel>
#include <QTimer>

#include "startup/forms.h"

class OASIStemp : public forms::Form {
  Q_OBJECT
 public:
  OASIStemp();
  static OASIStemp& instance() { return forms::instance<OASIStemp>(); }

  QLabel* Meldung;      // "Abfrage läuft...", a dot per look, then the answer
  QLabel* PicAbf;       // the query picture
  QTimer* TimerLook;    // the look at the file: 500 ms, off at design
  QTimer* TimerUnload;  // the unload delay: 5000 ms, off at design
  qint16 ticks = 0;     // looks since the load
  // Set by the query before the load: an earlier query's answer is still owed, so an
  // answer that comes now cannot be told from it and is not taken (the wait ends as
  // without an answer).
  bool answerInDoubt = false;

  // One look at the answer.
  void TimerLook_Timer();
  // The wait is over: the window unloads (this instance is destroyed).
  void TimerUnload_Timer();

 protected:
  void Form_Load() override;
};
