/*
 * Carries the smart-card calls to pcsc-lite and interprets what comes back. Callers get their Api
 * from api(), which hands out the installed object or else the built-in PcscLite. Its methods
 * convert the handle and number types, call the library once and return its code, filling their
 * outputs when the call succeeds. The buffer from listReaders then goes through acceptedReaders,
 * which splits it with readerNames and filters it with acceptedReader. A context comes first, then
 * a card connected in it, then transmissions to that card.
 */
#include "platform/pcsc.h"

#include <PCSC/winscard.h>

#include <utility>

#include "platform/codepage.h"

namespace platform::pcsc {
namespace {

// LONG is signed and may be wider than 32 bits. The cast keeps the low 32 bits, so an error code
// compares equal to the unsigned constants of the header even if it arrives as a negative number.
Result resultOf(LONG code) {
  return static_cast<Result>(code);
}

// pcsc-lite: the daemon's answers through its client library.
class PcscLite : public Api {
 public:
  Result establishContext(Scope scope, Context& context) override {
    SCARDCONTEXT handle = 0;
    const LONG rv = SCardEstablishContext(static_cast<DWORD>(scope), nullptr, nullptr, &handle);
    // On failure the caller's context keeps its earlier value, so the result has to be looked at
    // before the context is used.
    if (rv == SCARD_S_SUCCESS) context = handle;
    return resultOf(rv);
  }

  Result listReaders(Context context, QByteArray& names, int length) override {
    // A negative length counts as 0. The zero fill matters as well: whatever the library leaves
    // unwritten reads as NULs.
    QByteArray buffer(qMax(length, 0), '\0');
    DWORD size = DWORD(buffer.size());
    const LONG rv = SCardListReaders(SCARDCONTEXT(context), nullptr, buffer.data(), &size);
    // The buffer is passed on at its full length, not cut to `size`. readerNames stops at the
    // first empty name, so the NULs behind the list do no harm.
    names = rv == SCARD_S_SUCCESS ? buffer : QByteArray();
    return resultOf(rv);
  }

  Result connect(Context context, const QString& reader, ShareMode mode,
                 std::uint32_t preferredProtocols, Card& card,
                 std::uint32_t& activeProtocol) override {
    // The library takes the reader's name as bytes, so it is converted back with toAnsi, the
    // counterpart of the fromAnsi in readerNames.
    const QByteArray name = toAnsi(reader);
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    const LONG rv = SCardConnect(SCARDCONTEXT(context), name.constData(), static_cast<DWORD>(mode),
                                 preferredProtocols, &handle, &protocol);
    // Card and protocol are set together or not at all. The protocol reported here is the one the
    // library settled on from the preferred set, and transmit needs it for its header.
    if (rv == SCARD_S_SUCCESS) {
      card = handle;
      activeProtocol = std::uint32_t(protocol);
    }
    return resultOf(rv);
  }

  Result transmit(Card card, std::uint32_t protocol, const QByteArray& command, QByteArray& reply,
                  int replyLength) override {
    const SCARD_IO_REQUEST sendHeader{protocol, sizeof(SCARD_IO_REQUEST)};
    // The receiving header is a copy of its own because the library may write to it, while the
    // sending one is constant.
    SCARD_IO_REQUEST receiveHeader = sendHeader;
    QByteArray buffer(qMax(replyLength, 0), '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes received. With a
    // replyLength of 258 and an answer of 2 bytes, `reply` is cut to those 2; after a failure it
    // is empty.
    DWORD received = DWORD(buffer.size());
    const LONG rv = SCardTransmit(
        SCARDHANDLE(card), &sendHeader, reinterpret_cast<const BYTE*>(command.constData()),
        DWORD(command.size()), &receiveHeader, reinterpret_cast<BYTE*>(buffer.data()), &received);
    reply = rv == SCARD_S_SUCCESS ? buffer.left(qsizetype(received)) : QByteArray();
    return resultOf(rv);
  }

  Result disconnect(Card card, Disposition disposition) override {
    return resultOf(SCardDisconnect(SCARDHANDLE(card), static_cast<DWORD>(disposition)));
  }

  Result releaseContext(Context context) override {
    return resultOf(SCardReleaseContext(SCARDCONTEXT(context)));
  }
};

// The one slot that api() and install() share. It is returned by reference so that install can
// replace its content; null stands for pcsc-lite.
Api*& installed() {
  static Api* calls = nullptr;
  return calls;
}

}  // namespace

// The slot is read on each call, so a later install affects the next api() call but not a
// reference someone already holds.
Api& api() {
  static PcscLite real;
  Api* calls = installed();
  return calls ? *calls : real;
}

// Handing the returned pointer to a second install restores the earlier state, also when installs
// are nested. As the slot holds a bare pointer, the object must live until it is replaced.
Api* install(Api* calls) {
  return std::exchange(installed(), calls);
}

QString SCardErrorText(Result code) {
  static constexpr std::pair<Result, const char*> texts[] = {
      {0, "No error was encountered."},
      {0x80100001, "An internal consistency check failed."},
      {0x80100002, "The action was canceled by an SCardCancel request."},
      {0x80100003, "The supplied handle was invalid."},
      {0x80100004, "One or more of the supplied parameters could not be properly interpreted."},
      {0x80100005, "Registry startup information is missing or invalid."},
      {0x80100006, "Not enough memory available to complete this command."},
      {0x80100007, "An internal consistency timer has expired."},
      {0x80100008, "The data buffer for returned data is too small for the returned data."},
      {0x80100009, "The specified reader name is not recognized."},
      {0x8010000A, "The user-specified timeout value has expired."},
      {0x8010000B, "The smart card cannot be accessed because of other outstanding connections."},
      {0x8010000C,
       "The operation requires a smart card, but no smart card is currently in the device."},
      {0x8010000D, "The specified smart card name is not recognized."},
      {0x8010000E, "The system could not dispose of the media in the requested manner."},
      {0x8010000F,
       "The requested protocols are incompatible with the protocol currently in use with the "
       "card."},
      {0x80100010, "The reader or card is not ready to accept commands."},
      {0x80100011,
       "One or more of the supplied parameter values could not be properly interpreted."},
      {0x80100012, "The action was canceled by the system, presumably to log off or shut down."},
      {0x80100013, "An internal communications error has been detected."},
      {0x80100014, "An internal error has been detected, but the source is unknown."},
      {0x80100015, "An ATR string obtained from the registry is not a valid ATR string."},
      {0x80100016, "An attempt was made to end a non-existent transaction."},
      {0x80100017, "The specified reader is not currently available for use."},
      {0x80100019, "The PCI receive buffer was too small."},
      {0x8010001A, "The reader driver does not meet minimal requirements for support."},
      {0x8010001B, "The reader driver didn't produce a unique reader name."},
      {0x8010001C, "The smart card does not meet minimal requirements for support."},
      {0x8010001D, "The smart card resource manager is not running."},
      {0x8010001E, "The smart card resource manager has shut down."},
      {0x80100065,
       "The reader cannot communicate with the card, due to ATR string configuration conflicts."},
      {0x80100066, "The smart card is not responding to a reset."},
      {0x80100067,
       "Power has been removed from the smart card, so that further communication is not "
       "possible."},
      {0x80100068, "The smart card has been reset, so any shared state information is invalid."},
      {0x80100069,
       "The smart card has been removed, so that further communication is not possible."},
  };
  // A plain search from the top; the codes have gaps, so 0x8010001F, for instance, runs through
  // and ends at "?".
  for (const auto& [known, text] : texts)
    if (known == code) return QString::fromLatin1(text);
  return QStringLiteral("?");
}

// For "A", NUL, "B", NUL, NUL the first name spans 0 to 1 and the second 2 to 3; at 4 the end
// equals the beginning and the loop stops.
QStringList readerNames(const QByteArray& list) {
  QStringList names;
  qsizetype begin = 0;
  while (begin < list.size()) {
    qsizetype end = list.indexOf('\0', begin);
    // A last name without its NUL runs to the end of the bytes; `begin` then lands past the size
    // and ends the loop.
    if (end < 0) end = list.size();
    if (end == begin) break;
    names << fromAnsi(QByteArrayView(list).sliced(begin, end - begin));
    begin = end + 1;
  }
  return names;
}

// Searched for anywhere in the name, since pcsc-lite adds interface and slot numbers to it: "ACS
// ACR122U PICC Interface 00 00" is accepted, "acr122" is not.
bool acceptedReader(const QString& name) {
  return name.contains(QLatin1String("HID Global veriCLASS"), Qt::CaseSensitive) ||
         name.contains(QLatin1String("ACR122"), Qt::CaseSensitive);
}

QStringList acceptedReaders(const QByteArray& list) {
  QStringList accepted;
  for (const QString& name : readerNames(list))
    if (acceptedReader(name)) accepted << name;
  return accepted;
}

}  // namespace platform::pcsc
