#pragma once
// The gate and hygiene IO modules' status, without a window: the status request, the
// module's one-line reply, the hygiene count of a bell press, the hold time of a hygiene
// confirmation and the camera channel of a gate.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "devices/relays.h"
#include "platform/http.h"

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

// Whether a module's reply counts as an answer: a whole reply without an error status. No
// reply (refused, cut, time-out) and an error status are a module that did not answer; the
// body is not judged for this.
bool moduleAnswered(const platform::HttpReply& reply);

// The reply as read: an answer split into its fields, anything else the substitute "0;0"
// (no event).
IOStatusReply readIOStatusReply(const platform::HttpReply& reply);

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

// The status requests of the gate poll, one slot per module: the hygiene modules of input
// points 0 to 5 and the gate modules of gates 1 to 5. Every module is asked on its own: it is
// asked again at the first tick after its last reply has been taken up, so a module that does
// not answer holds up neither the others nor the console. A reply waits in its slot until the
// console takes it up.
struct IoPollSlot {
  bool polled = false;                       // the module's input is on and addressed
  bool inFlight = false;                     // a request is on its way
  std::optional<platform::HttpReply> reply;  // the reply not yet taken up
};

struct IoPoll {
  static constexpr int Slots = 11;
  static constexpr int hygieneSlot(int point) { return point; }
  static constexpr int gateSlot(int gate) { return 5 + gate; }

  std::array<IoPollSlot, Slots> modules{};

  // Whether the module is polled now; a module no longer polled loses a reply not taken up
  // (what it said last is stale).
  void setPolled(int slot, bool polled);
  // Whether the module is to be asked: polled, no request on its way, no reply waiting.
  bool due(int slot) const;
  // A request has gone out for the slot.
  void asked(int slot);
  // A reply has come for the slot's request; it is kept while the module is still polled.
  void replied(int slot, const platform::HttpReply& reply);
  // Takes the waiting reply of a slot, if any.
  std::optional<platform::HttpReply> take(int slot);
  // Whether any reply waits to be taken up.
  bool waiting() const;
  // Whether any request is on its way.
  bool asking() const;
};

}  // namespace devices
