#include "devices/relays.h"

#include <cmath>

#include "platform/numbers.h"

namespace devices {

QString relayUrl(const RelayAddress& address, bool on) {
  const QChar dot(QLatin1Char('.'));
  return QStringLiteral("http://") + address.first + dot + address.second + dot + address.third +
         dot + address.last + QLatin1Char(':') + address.port +
         (on ? QStringLiteral("/outputaccess0?PW=&State=ON&")
             : QStringLiteral("/outputaccess0?PW=&State=OFF&"));
}

int releaseIntervalMs(const QString& holdText, int station) {
  double hold = platform::leadingNumber(holdText);
  if (!(hold > 0)) hold = 0;
  if (hold > MaxHoldSeconds) hold = MaxHoldSeconds;
  // The default rounding mode rounds halves to the even neighbour.
  return int(std::nearbyint(hold * 1000.0 + station));
}

bool relaySwitched(const platform::HttpReply& reply) {
  return reply.succeeded();
}

bool relayReleaseDue(const platform::HttpReply& reply) {
  return reply.sent;
}

}  // namespace devices
