#pragma once
// OASISToDo.INI in the data folder: the one file through which the client and the
// state-register companion Pellvarn talk, one value at a time. The client writes a command
// into [SYS] ToDo (with the guest of a query in [DATEN]); Pellvarn answers in [STATUS] RES
// (its message) and [SYS] State (the answer code). In every key "-" means that nothing has
// been written or answered yet, and a missing file or key reads as "-".
//
// Header only: the companion stand-in in sim/ speaks the same file.

#include <QByteArrayView>
#include <QLatin1String>
#include <QString>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace admission {

// DataFolder\OASISToDo.INI.
inline QString oasisToDoFile() {
  return DataFolder::file(QStringLiteral("OASISToDo.INI"));
}

namespace todo {

struct Key {
  QLatin1String section;
  QLatin1String name;
};

// The command and the answer.
inline constexpr Key ToDo{QLatin1String("SYS"), QLatin1String("ToDo")};
inline constexpr Key State{QLatin1String("SYS"), QLatin1String("State")};
inline constexpr Key RES{QLatin1String("STATUS"), QLatin1String("RES")};
// The guest of a query: family name, first names, birth date, birth place.
inline constexpr Key NN{QLatin1String("DATEN"), QLatin1String("NN")};
inline constexpr Key VN{QLatin1String("DATEN"), QLatin1String("VN")};
inline constexpr Key GEB{QLatin1String("DATEN"), QLatin1String("GEB")};
inline constexpr Key GORT{QLatin1String("DATEN"), QLatin1String("GORT")};
// The log-in hand-off: user, user number, password, test mode, site.
inline constexpr Key LogB{QLatin1String("LOG"), QLatin1String("B")};
inline constexpr Key LogBN{QLatin1String("LOG"), QLatin1String("BN")};
inline constexpr Key LogP{QLatin1String("LOG"), QLatin1String("P")};
inline constexpr Key LogF{QLatin1String("LOG"), QLatin1String("F")};
inline constexpr Key LogS{QLatin1String("LOG"), QLatin1String("S")};

// Nothing written or answered yet.
inline constexpr QLatin1String Nothing{"-"};

// The commands in ToDo.
inline constexpr QLatin1String LogIn{"RUN"};
inline constexpr QLatin1String Query{"Abfrage"};
inline constexpr QLatin1String End{"ENDE"};

// RES after a successful log-in; State after a failed one.
inline constexpr QLatin1String LoggedIn{"RUN"};
inline constexpr QLatin1String LogInFailed{"ERROR"};

inline QString read(const Key& key) {
  return iniDateien::GetINISetting(oasisToDoFile(), key.section, key.name, QString(Nothing));
}

// True when the file now holds the value.
inline bool write(const Key& key, const QString& value) {
  // The file carries the register password during the log-in: owner only, whoever writes.
  platform::markPrivate(oasisToDoFile());
  return iniDateien::SaveINISetting(oasisToDoFile(), key.section, key.name, value);
}

// The value of a key in the file content as it was read at one moment ("-" when missing).
// A reader that judges several keys together reads the file once and takes them all from
// that content: the file is replaced whole at every write, so one reading is one state.
inline QString valueIn(QByteArrayView content, const Key& key) {
  const auto stored = platform::ini::findValue(content, QString(key.section), QString(key.name));
  return stored ? platform::ini::readResult(*stored) : QString(Nothing);
}

}  // namespace todo
}  // namespace admission
