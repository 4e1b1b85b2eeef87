#pragma once
// What the card reader tests share: a guest with a card number in the console's search list
// and the lines of the reader's log box.

#include <QString>
#include <QStringList>

#include "devices/qn_chipcard.h"
#include "guest/record_codec.h"
#include "startup/cmain.h"

namespace devicestest {

// Adds a guest of that family name (first name "Anna", key "KEY" + family name) with the
// card number to the console's search list, in its stored form.
inline void listCardGuest(const QString& family, const QString& card) {
  guest::GuestFields fields{"KEY" + family, family, "Anna", "xy",       "xy", "01.02.1980",
                            "Bonn",         "xy",   "xy",   "xy",       "xy", "5",
                            "xy",           card,   "xy",   "x;10002;0"};
  guest::EncodeDatensatz(fields);
  QString line;
  for (const QString& f : fields) line += f + QStringLiteral("---");
  cMain::instance().spielerdata[0].append(line);
}

// The lines of the reader's log box.
inline QStringList readerLog() {
  return QN_chipcard::instance().rbOutput->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace devicestest
