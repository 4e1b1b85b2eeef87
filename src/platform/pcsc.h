#pragma once
// The PC/SC smart-card interface of the contactless card readers, over pcsc-lite.
//
// Six calls, one to one with the PC/SC functions the card reader form uses: establish a
// context, list the readers, connect to the card on a reader, transmit a command, disconnect
// and release the context. Every call returns the PC/SC result code (0 = success; the codes
// are the same numbers on every PC/SC platform) and never throws.
//
// The real calls go to the smart-card daemon (pcscd) whose socket pcsc-lite's client library
// names (PCSCLITE_CSOCK_NAME, read once per process). Tests install a double of their own or
// point the library at a private daemon.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace platform::pcsc {

using Result = std::uint32_t;
using Context = std::int64_t;
using Card = std::int64_t;

inline constexpr Result Success = 0;
inline constexpr Result InternalError = 0x80100001;
inline constexpr Result InvalidHandle = 0x80100003;
inline constexpr Result InsufficientBuffer = 0x80100008;
inline constexpr Result UnknownReader = 0x80100009;
inline constexpr Result NoSmartcard = 0x8010000C;
inline constexpr Result CommError = 0x80100013;
inline constexpr Result NoService = 0x8010001D;
inline constexpr Result RemovedCard = 0x80100069;

enum class Scope : std::uint32_t { User = 0 };
enum class ShareMode : std::uint32_t { Shared = 2 };
inline constexpr std::uint32_t ProtocolT0 = 1;
inline constexpr std::uint32_t ProtocolT1 = 2;
// What a disconnect does with the card: leave it powered as it is, or power it down.
enum class Disposition : std::uint32_t { Leave = 0, Unpower = 2 };

class Api {
 public:
  virtual ~Api() = default;
  virtual Result establishContext(Scope scope, Context& context) = 0;
  // Fills `names` with the reader names, each ended by a NUL, the list ended by an empty
  // name, into a buffer of `length` characters: a longer list fails (InsufficientBuffer).
  virtual Result listReaders(Context context, QByteArray& names, int length) = 0;
  virtual Result connect(Context context, const QString& reader, ShareMode mode,
                         std::uint32_t preferredProtocols, Card& card,
                         std::uint32_t& activeProtocol) = 0;
  // Sends `command` under the transmission header of `protocol`; `reply` gets the bytes
  // received, at most `replyLength`.
  virtual Result transmit(Card card, std::uint32_t protocol, const QByteArray& command,
                          QByteArray& reply, int replyLength) = 0;
  virtual Result disconnect(Card card, Disposition disposition) = 0;
  virtual Result releaseContext(Context context) = 0;
};

// The installed calls (pcsc-lite unless a test installed others).
Api& api();
// Installs calls, not owned; nullptr puts pcsc-lite back. Returns the ones installed before
// (nullptr for pcsc-lite).
Api* install(Api* calls);

// The English text of a result code; "?" for a code without one.
QString SCardErrorText(Result code);

// The names of a reader list as the listing returns it: each runs up to the next NUL, and an
// empty name (a NUL at the start or right after another) ends the list. The bytes are ANSI.
QStringList readerNames(const QByteArray& list);
// Whether the card readers of the stations are of a kind the client reads:
// the name contains "ACR122" or "HID Global veriCLASS" (case counts).
bool acceptedReader(const QString& name);
// The accepted names of a reader list, in its order.
QStringList acceptedReaders(const QByteArray& list);

}  // namespace platform::pcsc
