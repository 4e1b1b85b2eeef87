// A card's reply to the UID command, as the card reader reads it: the fuzz bytes are the
// reply (any length the reader's 255-byte receive buffer takes) and go through the status,
// the UID text and the card number; they also name a reader list (NUL-separated names).
//
// - Status: the last two bytes as four upper-case hexadecimal digits; none below 2 bytes.
// - A UID is handed over only with 90 00 or 62 82; then the UID text is every byte before
//   the status as two upper-case digits and a blank, and the card number (the text without
//   blanks) reads back as exactly those bytes.
// - Reader list: the names are the NUL-free runs before the first empty one, in order; the
//   accepted ones are those of them that name an accepted reader.

#include "devices/chipcard_rules.h"
#include "fuzz_check.h"
#include "platform/pcsc.h"

namespace {

bool upperHex(const QString& text) {
  for (const QChar c : text)
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
  return true;
}

void checkReply(const QByteArray& reply) {
  const QString status = devices::statusText(reply);
  if (reply.size() < 2) {
    FUZZ_CHECK(status.isEmpty(), "no status without two bytes");
  } else {
    FUZZ_CHECK(status.size() == 4 && upperHex(status), "four upper-case digits");
    FUZZ_CHECK(QByteArray::fromHex(status.toLatin1()) == reply.right(2), "the last two bytes");
  }
  const std::optional<QString> uid = devices::uidText(reply);
  const bool carries = status == QLatin1String("9000") || status == QLatin1String("6282");
  FUZZ_CHECK(uid.has_value() == carries, "a UID only with 90 00 or 62 82");
  if (!uid) return;
  const QByteArray bytes = reply.chopped(2);
  FUZZ_CHECK(uid->size() == bytes.size() * 3, "three characters a byte");
  for (qsizetype i = 2; i < uid->size(); i += 3)
    FUZZ_CHECK(uid->at(i) == u' ', "a blank after every byte");
  const QString number = devices::cardNumber(*uid);
  FUZZ_CHECK(number.size() == bytes.size() * 2 && upperHex(number), "digits only");
  FUZZ_CHECK(QByteArray::fromHex(number.toLatin1()) == bytes, "the number reads back as the UID");
}

void checkReaderList(const QByteArray& list) {
  const QStringList names = platform::pcsc::readerNames(list);
  QStringList accepted;
  for (const QString& name : names) {
    FUZZ_CHECK(!name.isEmpty() && !name.contains(QChar(0)), "a name is a NUL-free run");
    if (platform::pcsc::acceptedReader(name)) accepted << name;
  }
  // The names, NUL-separated, are the list's beginning; the list ends there or with an empty
  // name.
  const QByteArray joined = platform::toAnsi(names.join(QChar(0)));
  FUZZ_CHECK(list.startsWith(joined), "the names in order, byte for byte");
  const qsizetype end = names.isEmpty() ? 0 : joined.size() + 1;
  FUZZ_CHECK(end >= list.size() || list[end] == '\0', "the walk stops at an empty name");
  if (!names.isEmpty() && joined.size() < list.size())
    FUZZ_CHECK(list[joined.size()] == '\0', "a name runs up to a NUL");
  FUZZ_CHECK(platform::pcsc::acceptedReaders(list) == accepted, "the accepted names, in order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  checkReply(bytes.left(255));
  checkReaderList(bytes);
  return 0;
}
