#pragma once
// The door relays' requests and release timing, without a window: the URLs of a station's
// IO module, the release interval of a hold time and the judgement of a switch-on reply.

#include <QString>
#include <optional>

namespace devices {

// The address parts of a station's IO module as the settings fields hold them.
struct RelayAddress {
  QString first;   // RIP0
  QString second;  // RIP1
  QString third;   // RIP
  QString last;    // GIP(i)
  QString port;    // RP
};

// "http://a.b.c.d:port/outputaccess0?PW=&State=ON&" (or State=OFF), the texts as typed.
QString relayUrl(const RelayAddress& address, bool on);

// The longest hold in seconds the release timer can carry (hold × 1000 + 5 fits an int).
inline constexpr int MaxHoldSeconds = 2'000'000;

// The release interval in milliseconds of a hold time text for a station: the hold's
// numeric value × 1000 + station, rounded to the nearest whole number, halves to even.
// A hold below 0 counts as 0; a hold beyond MaxHoldSeconds as MaxHoldSeconds.
int releaseIntervalMs(const QString& holdText, int station);

// Whether a switch-on reply means the module switched. No reply (connection refused or cut,
// time-out) and an empty body are failures, and so is an HTTP error status: the HTTP layer
// hands back an error status as the text of the server's error page without the status
// itself, so the error page's mark (an "<html" tag, as every caller of this client reads
// it) stands for the status. The module's own answer text is not judged beyond that.
bool relaySwitched(const std::optional<QString>& reply);

}  // namespace devices
