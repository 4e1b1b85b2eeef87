#pragma once
// A guest put straight into the console's search list (stored form, birth place Bonn), for
// the forms whose search should find or miss someone.

#include "guest/guest_record.h"
#include "startup/cmain.h"

namespace testsupport {

inline void listGuest(const QString& family, const QString& first, const QString& born) {
  guest::GuestFields fields;
  fields.fill(QStringLiteral("xy"));
  fields[1] = family;
  fields[2] = first;
  fields[5] = born;
  fields[6] = QStringLiteral("Bonn");
  fields[0] = guest::BuildGuestKey(fields);
  cMain::instance().spielerdata[0].append(guest::GuestListLineOf(fields));
}

}  // namespace testsupport
