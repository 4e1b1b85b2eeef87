#include "admission/oasis_login.h"

#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace admission {

namespace {

void put(const char* section, const char* key, const QString& value) {
  iniDateien::SaveINISetting(oasisToDoFile(), QString::fromLatin1(section),
                             QString::fromLatin1(key), value);
}

QString get(const char* section, const char* key) {
  return iniDateien::GetINISetting(oasisToDoFile(), QString::fromLatin1(section),
                                   QString::fromLatin1(key), QStringLiteral("-"));
}

}  // namespace

QString oasisToDoFile() {
  return DataFolder::file(QStringLiteral("OASISToDo.INI"));
}

QString pellvarnPath() {
  return QString(DataFolder::OASIS) + QStringLiteral("Pellvarn.exe");
}

RegisterLoginOutcome handOffRegisterLogin(const RegisterCredentials& credentials,
                                          const std::function<void(const QString&)>& status) {
  const QString dash = QStringLiteral("-");
  put("SYS", "State", dash);
  put("STATUS", "RES", dash);
  put("LOG", "B", credentials.user);
  put("LOG", "BN", credentials.userNr);
  put("LOG", "P", credentials.password);
  put("LOG", "F", dash);
  put("LOG", "S", credentials.site);
  put("SYS", "ToDo", QStringLiteral("RUN"));
  platform::Sleep(1000);
  platform::startProgram(pellvarnPath(), {}, platform::WindowStyle::Normal);
  platform::Sleep(1000);
  status(RegisterLoginText::ConfirmCertificate);

  RegisterLoginOutcome outcome;
  for (int poll = 1; poll <= RegisterLoginPolls; ++poll) {
    outcome.polls = poll;
    platform::Sleep(1000);
    if (get("STATUS", "RES") == QLatin1String("RUN")) {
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
  if (get("SYS", "State") == QLatin1String("ERROR")) {
    outcome.failed = true;
    outcome.failureMessage = get("STATUS", "RES");
    status(outcome.failureMessage);
    platform::Sleep(8000);
  }
  put("LOG", "B", dash);
  put("LOG", "BN", dash);
  put("LOG", "P", dash);
  return outcome;
}

}  // namespace admission
