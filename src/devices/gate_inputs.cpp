/*
 * Reads the modules' status replies and keeps the polling state of their slots. A slot goes
 * through due, asked, replied and take in that order, and a reply still waiting keeps it from
 * being asked again. A reply taken out is split by readIOStatusReply, whose fields then give the
 * event and the door's state. The slot methods index the array directly and need a slot from 0 to
 * 10.
 */
#include "devices/gate_inputs.h"

#include <climits>
#include <cmath>
#include <utility>

#include "platform/numbers.h"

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

bool moduleAnswered(const platform::HttpReply& reply) {
  return reply.succeeded();
}

IOStatusReply readIOStatusReply(const platform::HttpReply& reply) {
  // The substitute has no field 3, so a module that did not answer leaves the door unjudged rather
  // than closed.
  const QString line = moduleAnswered(reply) ? reply.body : QStringLiteral("0;0");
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
  // Negated so that a NaN ends here too. The upper limit is tested before the cast, since
  // converting a double beyond the int range is undefined.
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

void IoPoll::setPolled(int slot, bool polled) {
  IoPollSlot& s = modules[slot];
  s.polled = polled;
  // A request on its way stays marked, so a module switched off and on again is not asked twice at
  // once.
  if (!polled) s.reply.reset();
}

bool IoPoll::due(int slot) const {
  const IoPollSlot& s = modules[slot];
  return s.polled && !s.inFlight && !s.reply;
}

void IoPoll::asked(int slot) {
  modules[slot].inFlight = true;
}

void IoPoll::replied(int slot, const platform::HttpReply& reply) {
  IoPollSlot& s = modules[slot];
  // Cleared even when the reply is dropped, else the slot would never be due again.
  s.inFlight = false;
  if (s.polled) s.reply = reply;
}

std::optional<platform::HttpReply> IoPoll::take(int slot) {
  return std::exchange(modules[slot].reply, std::nullopt);
}

bool IoPoll::waiting() const {
  for (const IoPollSlot& s : modules)
    if (s.reply) return true;
  return false;
}

bool IoPoll::asking() const {
  for (const IoPollSlot& s : modules)
    if (s.inFlight) return true;
  return false;
}

}  // namespace devices
