#include "startup/uniakt.h"

#include "startup/start.h"

namespace Uniakt {
void Main() {
  start& form = start::instance();
  // Visible first: the load may hide the form again once the console is open.
  form.show();
  form.Load();
}
}  // namespace Uniakt
