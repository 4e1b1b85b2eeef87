#pragma once
// The gate and hygiene IO modules' status, without a window: the status request, the
// module's one-line reply, the hygiene count of a bell press, the hold time of a hygiene
// confirmation and the camera channel of a gate.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "devices/relays.h"

namespace devices {

// "http://a.b.c.d:port/allout?PW=&", the texts as typed.
QString ioStatusUrl(const RelayAddress& address);

// What a module reports in field 1 of its status reply.
enum class IoEvent {
  None,
  First,   // "1": the gate's bell, or the hygiene point's dispenser
  Second,  // "2": the gate's manipulation alarm, or the hygiene point's thermal sensor
};

// A module's status reply (IOStatusReply): one line, fields split at every ";".
struct IOStatusReply {
  QStringList fields;

  // Field 1 compared as text: exactly "1" or exactly "2"; anything else, and a reply
  // without a field 1, is no event.
  IoEvent event() const;
  // The gate's door by field 3: open when its numeric value is 1 ("1", "1.0", "1x"), closed
  // for any other value; nullopt when the reply has no field 3 (the door is not judged).
  std::optional<bool> doorOpen() const;
};

// Whether a module's reply counts as an answer: a reply that came, with text, and that is not
// an HTTP error page. No reply, an empty body and an error page are a module that did not
// answer.
bool moduleAnswered(const std::optional<QString>& reply);

// The reply as read: an answer split into its fields, anything else the substitute "0;0"
// (no event).
IOStatusReply readIOStatusReply(const std::optional<QString>& reply);

// The hygiene count of an input point at a bell press: 1 for a required dispenser plus 1 for
// a required thermal sensor, less each required one whose flag's numeric value is 1. Above
// 0 a confirmation is missing.
int hygieneCount(bool dispenser, bool thermal, const QString& dispenserFlag,
                 const QString& thermalFlag);

// The interval of a hygiene hold timer for the hold time text (seconds): its numeric value ×
// 1000 ms, rounded to the nearest whole number, halves to even. A hold that would give less
// than one second (0, a negative number, a text without a number) holds one second: a timer
// of interval 0 would never end the confirmation. Beyond the int range it is clamped.
int hygieneHoldMs(const QString& holdText);

// The camera channel of a station's camera number text: its numeric value less 1, then to
// the nearest whole number (halves to even): "3" is channel 2, "2.5" channel 2. nullopt for
// a number below 1 (an empty box included): there is no such camera and no channel is
// selected.
std::optional<int> cameraChannel(const QString& cameraText);

// The status requests of the gate poll. Every module has one slot: the hygiene modules of
// input points 0 to 5 and the gate modules of gates 1 to 5. A module has at most one request
// on its way; its reply waits in the slot until a tick handles it. A module whose last
// request got no answer is marked silent: a tick does not wait for it, so that it holds up
// neither the other modules nor the console, and takes its reply at the first tick after it
// came.
struct IoPollSlot {
  bool planned = false;                         // polled in the running tick
  bool inFlight = false;                        // a request is on its way
  bool silent = false;                          // the last request got no answer
  std::optional<std::optional<QString>> reply;  // the reply not yet handled
};

struct IoPoll {
  static constexpr int Slots = 11;
  static constexpr int hygieneSlot(int point) { return point; }
  static constexpr int gateSlot(int gate) { return 5 + gate; }

  std::array<IoPollSlot, Slots> modules{};
  bool open = false;     // a tick runs: from its start until its replies are handled
  bool waiting = false;  // the tick waits for replies

  // A reply has come for the slot's request.
  void replied(int slot, const std::optional<QString>& reply);
  // Whether every planned module that is not silent has its reply in.
  bool complete() const;
  // Takes the reply of a slot for handling: the reply that came, or no reply while the
  // request of a silent module is still on its way.
  std::optional<QString> take(int slot);
  // The tick is over: nothing is planned any more; replies not taken wait for the next one.
  void close();
  // Drops the replies of the planned slots (a tick that is skipped) and closes the tick.
  void skip();
};

}  // namespace devices
