#pragma once
// The door relays' requests and release timing, without a window: the URLs of a station's
// IO module, the release interval of a hold time and the judgement of a switch-on reply.

#include <QString>
#include <optional>

#include "platform/http.h"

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

// Whether a switch-on reply means the module switched: a whole reply without an error
// status. No reply (connection refused or cut, time-out) and an error status are failures;
// the body is the module's own text and is not judged.
bool relaySwitched(const platform::HttpReply& reply);

// Whether a switch-on needs its release: whenever the request went out, also when its reply
// failed or came too late (the module may well have switched; an OFF to a module that did
// not is harmless).
bool relayReleaseDue(const platform::HttpReply& reply);

}  // namespace devices
