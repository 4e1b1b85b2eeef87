/*
 * Stateless helpers: each result depends only on the arguments, so sending requests, running
 * timers and counting failures is left to the caller. The reply checks classify one HTTP reply,
 * the wait calculation spaces repeated switch-offs, and the last two functions convert owed
 * stations to text and back.
 */
#include "devices/relays.h"

#include <QStringList>
#include <algorithm>
#include <array>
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
  // Written as a negated comparison so that NaN also becomes 0; it would slip past the cap below
  // and make the int conversion undefined.
  if (!(hold > 0)) hold = 0;
  if (hold > MaxHoldSeconds) hold = MaxHoldSeconds;
  // The default rounding mode rounds halves to the even neighbour.
  return int(std::nearbyint(hold * 1000.0 + station));
}

bool relaySwitched(const platform::HttpReply& reply) {
  return reply.succeeded() && !reply.body.isEmpty();
}

bool relayOffTaken(const platform::HttpReply& reply) {
  return reply.succeeded();
}

bool relayReleaseDue(const platform::HttpReply& reply) {
  // An error status with an empty body still gives true, because succeeded() is then false.
  return reply.sent && !(reply.succeeded() && reply.body.isEmpty());
}

int relayOffWaitMs(int firstWaitMs, int failed) {
  if (firstWaitMs <= 0) return 0;
  qint64 wait = firstWaitMs;
  // Stopping at the cap keeps the doubling from overflowing, however large failed is. A first wait
  // of 5003 with 3 failures gives 20012.
  for (int n = 1; n < failed && wait < RelayOffLongestWaitMs; ++n) wait *= 2;
  return int(std::min<qint64>(wait, RelayOffLongestWaitMs));
}

QString owedRelayOffText(const QList<int>& stations) {
  QStringList numbers;
  // Walking the station numbers instead of the list sorts, removes duplicates and drops
  // out-of-range entries: 3, 1, 3, 9 becomes "1,3".
  for (int station = 0; station < RelayStations; ++station)
    if (stations.contains(station)) numbers << QString::number(station);
  return numbers.join(QLatin1Char(','));
}

QList<int> owedRelayOffStations(const QString& text) {
  std::array<bool, RelayStations> owed{};
  for (const QString& piece : text.split(QLatin1Char(','))) {
    bool number = false;
    const int station = piece.trimmed().toInt(&number);
    // toInt yields 0 on failure, so without the number check an empty or garbled piece would count
    // as station 0.
    if (number && station >= 0 && station < RelayStations) owed[station] = true;
  }
  QList<int> stations;
  for (int station = 0; station < RelayStations; ++station)
    if (owed[station]) stations << station;
  return stations;
}

}  // namespace devices
