// An IO module's status reply, as the gate poll and the hygiene poll read it: the fuzz bytes
// are the reply body (ANSI), with a success status, with an error status and without a
// reply; also as a settings text (hold time, camera number).
//
// - A reply counts as an answer exactly when it came with a status below 400, whatever its
//   body; anything else reads as the substitute "0;0": no event, no door state.
// - An event only from a field 1 of exactly "1" or "2"; the door state only with a field 3,
//   open exactly when its numeric value is 1.
// - A hold time is at least one second; a camera channel is 0 to 32767, or none below
//   camera 1.

#include "devices/gate_inputs.h"
#include "fuzz_check.h"
#include "platform/numbers.h"

namespace {

void checkReply(const QString& text, int httpStatus) {
  platform::HttpReply reply;
  reply.sent = true;
  reply.status = httpStatus;
  reply.body = text;
  const devices::IOStatusReply status = devices::readIOStatusReply(reply);
  FUZZ_CHECK(devices::moduleAnswered(reply) == (httpStatus > 0 && httpStatus < 400),
             "an answer by the status alone");
  if (!devices::moduleAnswered(reply)) {
    FUZZ_CHECK(status.fields == QStringList({"0", "0"}), "the substitute reply");
    FUZZ_CHECK(status.event() == devices::IoEvent::None, "no event without an answer");
    FUZZ_CHECK(!status.doorOpen().has_value(), "no door state without an answer");
    return;
  }
  FUZZ_CHECK(status.fields.join(QLatin1Char(';')) == text, "the fields are the whole reply");
  const QString field1 = status.fields.value(1);
  const devices::IoEvent event = status.event();
  FUZZ_CHECK((event == devices::IoEvent::First) == (status.fields.size() > 1 && field1 == "1"),
             "a bell or dispenser only from field 1 \"1\"");
  FUZZ_CHECK((event == devices::IoEvent::Second) == (status.fields.size() > 1 && field1 == "2"),
             "an alarm or thermal sensor only from field 1 \"2\"");
  const std::optional<bool> open = status.doorOpen();
  FUZZ_CHECK(open.has_value() == (status.fields.size() > 3), "a door state only from field 3");
  if (open)
    FUZZ_CHECK(*open == (platform::leadingNumber(status.fields[3]) == 1.0),
               "open exactly at the value 1");
}

void checkSettingText(const QString& text) {
  FUZZ_CHECK(devices::hygieneHoldMs(text) >= 1000, "a hold of a second at least");
  if (const std::optional<int> channel = devices::cameraChannel(text))
    FUZZ_CHECK(*channel >= 0 && *channel <= 32767, "a 16-bit channel");
  else
    FUZZ_CHECK(platform::leadingNumber(text) < 1, "no channel only below camera 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = fuzz::ansiText(data, size);
  for (const int httpStatus : {200, 500, 0}) checkReply(text, httpStatus);
  checkSettingText(text);
  return 0;
}
