/*
 * Runs one log-in through the shared INI file and blocks its caller throughout. The values and the
 * request are written before the companion program starts; its answer is polled in RES, and State
 * is judged after the wait.
 */
#include "admission/oasis_login.h"

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace admission {

QString pellvarnPath() {
  return QString(DataFolder::OASIS) + QStringLiteral("Pellvarn.exe");
}

RegisterLoginOutcome handOffRegisterLogin(const RegisterCredentials& credentials,
                                          const std::function<void(const QString&)>& status) {
  const QString dash = todo::Nothing;
  // A "RUN" or "ERROR" left from an earlier log-in would otherwise be read below as the answer to
  // this one.
  todo::write(todo::State, dash);
  todo::write(todo::RES, dash);
  todo::write(todo::LogB, credentials.user);
  todo::write(todo::LogBN, credentials.userNr);
  todo::write(todo::LogP, credentials.password);
  todo::write(todo::LogF, dash);
  todo::write(todo::LogS, credentials.site);
  todo::write(todo::ToDo, todo::LogIn);
  platform::Sleep(1000);
  platform::startProgram(pellvarnPath(), {}, platform::WindowStyle::Normal);
  platform::Sleep(1000);
  status(RegisterLoginText::ConfirmCertificate);

  RegisterLoginOutcome outcome;
  for (int poll = 1; poll <= RegisterLoginPolls; ++poll) {
    outcome.polls = poll;
    platform::Sleep(1000);
    if (todo::read(todo::RES) == todo::LoggedIn) {
      outcome.loggedIn = true;
      status(RegisterLoginText::Run);
      break;
    }
  }
  platform::Sleep(1000);
  status(QString());
  if (!outcome.loggedIn) {
    status(RegisterLoginText::Unreachable);
    platform::Sleep(8000);
  }
  // Judged whether or not "RUN" came: after a timeout this message follows the unreachable text.
  if (todo::read(todo::State) == todo::LogInFailed) {
    outcome.failed = true;
    outcome.failureMessage = todo::read(todo::RES);
    status(outcome.failureMessage);
    platform::Sleep(8000);
  }
  // Reached after success, failure and timeout alike, since nothing above returns early.
  todo::write(todo::LogB, dash);
  todo::write(todo::LogBN, dash);
  todo::write(todo::LogP, dash);
  return outcome;
}

}  // namespace admission
