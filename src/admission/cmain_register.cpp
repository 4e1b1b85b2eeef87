// The console's state-register query: the guest under check is prepared for the register,
// handed to Pellvarn through OASISToDo.INI, and the console waits on the modal window
// OASIStemp for the answer.
#include "admission/oasis_state.h"
#include "admission/oasistemp.h"
#include "admission/register_query.h"
#include "platform/msgbox.h"
#include "startup/cmain.h"

void cMain::RegisterQuery() {
  // A query already waiting keeps the register, and the state, to itself.
  if (registerWaiting_) return;
  guest::GuestFields guest = recordFields();
  admission::OASISState = RegisterQuery(guest);
}

int cMain::RegisterQuery(guest::GuestFields& guest) {
  namespace todo = admission::todo;
  // One query at a time: a query asked while another one waits (a second check during the
  // first one's wait) would write its guest over the one the register is being asked
  // about, and the one answer would be taken for both. It is not made.
  if (registerWaiting_) return admission::RegisterCode::Impossible;

  // 1. Register query running: screens and face message 10 (the display idle counter is
  //    left as it is).
  ScreenBroadcast(10);
  SetFaceMessage(10);

  // 2. The guest is prepared; the console shows what the register is asked.
  admission::prepareForRegisterQuery(guest);
  setRecordFields(guest);

  // 3. The query. A query that could not be written has not reached Pellvarn, and what the
  //    file holds (the previous guest's answer, say) is no answer to it: the register
  //    could not be asked.
  admission::RegisterAnswerOwed& owed = registerOwed_;
  owed.beforeQuery(todo::read(todo::State));
  if (!admission::writeRegisterQuery(admission::registerQueryData(guest)))
    return admission::RegisterCode::Impossible;

  // 4. The modal wait. The window lives from its load to its unload within one query.
  admission::OASISState = admission::RegisterCode::Pending;
  registerWaiting_ = true;
  forms::Unload<OASIStemp>();
  OASIStemp& wait = OASIStemp::instance();
  forms::ownBy(wait, this);
  wait.answerInDoubt = owed.inDoubt();
  wait.Load();
  platform::showModal(&wait);
  // Closed by hand rather than by its unload timer: it goes now, with its timers.
  forms::Unload<OASIStemp>();
  registerWaiting_ = false;
  owed.afterWait(todo::read(todo::State));

  // 5. No answer taken: query impossible.
  if (admission::OASISState == admission::RegisterCode::Pending)
    return admission::RegisterCode::Impossible;
  return admission::OASISState;
}
