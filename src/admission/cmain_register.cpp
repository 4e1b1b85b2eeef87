// The console's state-register query: the guest on screen is prepared for the register,
// handed to Pellvarn through OASISToDo.INI, and the console waits on the modal window
// OASIStemp for the answer.
#include "admission/oasis_state.h"
#include "admission/oasistemp.h"
#include "admission/register_query.h"
#include "platform/msgbox.h"
#include "startup/cmain.h"

void cMain::RegisterQuery() {
  // 1. Register query running: screens and face message 10 (the display idle counter is
  //    left as it is).
  ScreenBroadcast(10);
  SetFaceMessage(10);

  // 2. The fields are prepared on screen: the console shows what the register was asked.
  guest::GuestFields fields = recordFields();
  admission::prepareForRegisterQuery(fields);
  setRecordFields(fields);

  // 3. The query.
  admission::writeRegisterQuery(admission::registerQueryData(fields));

  // 4. The modal wait. The window lives from its load to its unload within one query; a
  //    wait already on screen (a second check started during the first one's wait) is
  //    not shown a second time.
  const bool waiting = forms::exists<OASIStemp>() && OASIStemp::instance().isVisible();
  if (!waiting) {
    forms::Unload<OASIStemp>();
    OASIStemp& wait = OASIStemp::instance();
    forms::ownBy(wait, this);
    wait.Load();
    platform::showModal(&wait);
    // Closed by hand rather than by its unload timer: it goes now, with its timers.
    forms::Unload<OASIStemp>();
  }

  // 5. No answer taken: query impossible.
  if (admission::OASISState == admission::RegisterCode::Pending)
    admission::OASISState = admission::RegisterCode::Impossible;
}
