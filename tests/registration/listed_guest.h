#pragma once
// A guest put straight into the console's search list (stored form, birth place Bonn), for
// the forms whose search should find or miss someone.

#include "guest/guest_record.h"
#include "startup/cmain.h"

namespace testsupport {

// His key comes back; `status` is his status field.
inline QString listGuest(const QString& family, const QString& first, const QString& born,
                         const QString& status = QStringLiteral("xy")) {
  guest::GuestFields fields;
  fields.fill(QStringLiteral("xy"));
  fields[1] = family;
  fields[2] = first;
  fields[5] = born;
  fields[6] = QStringLiteral("Bonn");
  fields[15] = status;
  fields[0] = guest::BuildGuestKey(fields);
  cMain::instance().spielerdata[0].append(guest::GuestListLineOf(fields));
  return fields[0];
}

}  // namespace testsupport
