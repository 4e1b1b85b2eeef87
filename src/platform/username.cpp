/*
 * Picks the login name from the environment and passes it through one test, which returns a name
 * unchanged or not at all.
 */
#include "platform/username.h"

namespace platform {

QString usableUserName(const QString& name) {
  if (name.isEmpty() || name.size() > 254) return {};
  static const QString forbidden = QStringLiteral("\\/\"[]:|<>+=;,?*");
  bool onlyDotsAndBlanks = true;
  for (QChar c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c)) return {};
    if (c != QLatin1Char('.') && c != QLatin1Char(' ')) onlyDotsAndBlanks = false;
  }
  return onlyDotsAndBlanks ? QString() : name;
}

QString userName() {
  for (const char* var : {"USER", "LOGNAME", "USERNAME"}) {
    const QString value = qEnvironmentVariable(var);
    // The first non-empty variable decides: with USER "a:b" the result is empty, whatever LOGNAME
    // holds.
    if (!value.isEmpty()) return usableUserName(value);
  }
  return {};
}

}  // namespace platform
