#include "devices/gate_inputs.h"

#include <climits>
#include <cmath>

#include "platform/numbers.h"
#include "startup/branch_settings.h"

namespace devices {

QString ioStatusUrl(const RelayAddress& address) {
  const QChar dot(QLatin1Char('.'));
  return QStringLiteral("http://") + address.first + dot + address.second + dot + address.third +
         dot + address.last + QLatin1Char(':') + address.port + QStringLiteral("/allout?PW=&");
}

IoEvent IOStatusReply::event() const {
  if (fields.size() < 2) return IoEvent::None;
  if (fields[1] == QLatin1String("1")) return IoEvent::First;
  if (fields[1] == QLatin1String("2")) return IoEvent::Second;
  return IoEvent::None;
}

std::optional<bool> IOStatusReply::doorOpen() const {
  if (fields.size() < 4) return std::nullopt;
  return platform::leadingNumber(fields[3]) == 1.0;
}

bool moduleAnswered(const std::optional<QString>& reply) {
  return reply && !reply->isEmpty() && !startup::isErrorPage(*reply);
}

IOStatusReply readIOStatusReply(const std::optional<QString>& reply) {
  const QString line = moduleAnswered(reply) ? *reply : QStringLiteral("0;0");
  return {line.split(QLatin1Char(';'))};
}

int hygieneCount(bool dispenser, bool thermal, const QString& dispenserFlag,
                 const QString& thermalFlag) {
  int count = 0;
  if (dispenser) count = 1;
  if (thermal) ++count;
  if (dispenser && platform::leadingNumber(dispenserFlag) == 1.0) --count;
  if (thermal && platform::leadingNumber(thermalFlag) == 1.0) --count;
  return count;
}

int hygieneHoldMs(const QString& holdText) {
  const double ms = std::nearbyint(platform::leadingNumber(holdText) * 1000.0);
  if (!(ms >= 1000.0)) return 1000;
  if (ms >= double(INT_MAX)) return INT_MAX;
  return int(ms);
}

std::optional<int> cameraChannel(const QString& cameraText) {
  const double number = platform::leadingNumber(cameraText);
  if (number < 1) return std::nullopt;
  // The viewer takes a 16-bit channel.
  return std::min(platform::wholeNumber(number - 1), 32767);
}

void IoPoll::replied(int slot, const std::optional<QString>& reply) {
  IoPollSlot& s = modules[slot];
  s.inFlight = false;
  s.silent = !moduleAnswered(reply);
  s.reply = reply;
}

bool IoPoll::complete() const {
  for (const IoPollSlot& s : modules)
    if (s.planned && !s.reply && !s.silent) return false;
  return true;
}

std::optional<QString> IoPoll::take(int slot) {
  IoPollSlot& s = modules[slot];
  s.planned = false;
  if (!s.reply) return std::nullopt;
  const std::optional<QString> reply = *s.reply;
  s.reply.reset();
  return reply;
}

void IoPoll::close() {
  for (IoPollSlot& s : modules) s.planned = false;
  open = false;
  waiting = false;
}

void IoPoll::skip() {
  for (IoPollSlot& s : modules)
    if (s.planned) s.reply.reset();
  close();
}

}  // namespace devices
