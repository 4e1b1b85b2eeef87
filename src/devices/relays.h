#pragma once
// The door relays' requests and release timing, without a window: the URLs of a station's
// IO module, the release interval of a hold time, the judgement of a switch-on reply, and
// the retries and the record of the switch-offs a module has not answered yet.

#include <QList>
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
// status and with a text. No reply (connection refused or cut, time-out), an error status
// and an empty reply are failures; what the text says is the module's own and not judged.
bool relaySwitched(const platform::HttpReply& reply);

// Whether a module took a switch-off: a whole reply without an error status, whatever its
// text (an empty one included).
bool relayOffTaken(const platform::HttpReply& reply);

// Whether a switch-on needs its release: whenever the request went out, also when its reply
// failed or came too late (the module may well have switched; an OFF to a module that did
// not is harmless). Only an empty reply the module gave without an error arms none: it
// answered, and answered that nothing was switched.
bool relayReleaseDue(const platform::HttpReply& reply);

// The stations: 0 the counter's input point, 1 to 5 the gates.
inline constexpr int RelayStations = 6;

// A release whose switch-off the module did not take (relayOffTaken) sends it again, at most this
// many times, each wait twice the one before.
inline constexpr int RelayOffRetries = 5;
// The longest wait between two switch-offs of one release.
inline constexpr int RelayOffLongestWaitMs = 60'000;

// The wait before the switch-off that follows `failed` unanswered ones (1 or more): the
// first wait, doubled for each failure after the first, at most RelayOffLongestWaitMs.
int relayOffWaitMs(int firstWaitMs, int failed);

// The stations whose switch-off is owed, as cl.ini keeps them: their numbers (0 to 5) in
// ascending order, joined by ",".
QString owedRelayOffText(const QList<int>& stations);
// The stations of such a text: each number 0 to 5 once, in ascending order; any other
// piece is skipped.
QList<int> owedRelayOffStations(const QString& text);

}  // namespace devices
