#pragma once
// The state-register log-in hand-off at start-up: the log-in values go to the companion
// program Pellvarn through OASISToDo.INI, Pellvarn is started, and the client waits up to
// 600 seconds for its "RUN". The values exist in the file only during the wait.

#include <QString>
#include <functional>

#include "admission/oasis_todo.h"

namespace admission {

// DataFolder\OASIS\Pellvarn.exe (the hand-off file is oasisToDoFile()).
QString pellvarnPath();

// What the status line shows.
namespace RegisterLoginText {
inline const QString ConfirmCertificate = QStringLiteral("Bitte Zertifikat bestätigen.");
inline const QString Run = QStringLiteral("RUN");
inline const QString Unreachable =
    QStringLiteral("OASIS konnte nciht erreicht werden. Abfragen sind nicht möglich!");
}  // namespace RegisterLoginText

inline constexpr int RegisterLoginPolls = 600;

struct RegisterCredentials {
  QString user;
  QString userNr;
  QString password;
  QString site;
};

struct RegisterLoginOutcome {
  bool loggedIn = false;   // "RUN" was read during the wait
  int polls = 0;           // polls made
  bool failed = false;     // Pellvarn wrote State "ERROR"
  QString failureMessage;  // its RES text then
};

// The whole hand-off: write the values and "RUN" request, start Pellvarn, wait for "RUN"
// (one read a second, at most 600), report through status (each call is followed by a
// redraw of the console by the caller), show the failure texts for 8 seconds, and wipe the
// user, user number and password in the file. Sleeps go through the clock layer. The
// failure text of an unreachable register is shown only when "RUN" never came.
RegisterLoginOutcome handOffRegisterLogin(const RegisterCredentials& credentials,
                                          const std::function<void(const QString&)>& status);

}  // namespace admission
