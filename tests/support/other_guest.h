#pragma once
// A guest another station of the hall registered (Otto Fremd), as his wire line stands in the
// branch file 10002 of the login `loginId`: a line beside the guest a test is about.

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include "guest/guest_record.h"
#include "guest/record_codec.h"

namespace testsupport {

inline QByteArray OtherStationsGuestLine(const QString& loginId = QStringLiteral("hall7")) {
  guest::GuestFields theirs;
  for (QString& field : theirs) field = QStringLiteral("xy");
  theirs[1] = QStringLiteral("Fremd");
  theirs[2] = QStringLiteral("Otto");
  theirs[5] = QStringLiteral("03.03.1970");
  theirs[15] = QStringLiteral("15.01.2026 09:56:02;10002;0");
  theirs[0] = guest::BuildGuestKey(theirs);
  QRandomGenerator random(9);
  return guest::BuildWireRecord(theirs, loginId, random).text.toLatin1();
}

}  // namespace testsupport
