#pragma once
// The card reader's rules without a window: the UID command and the reading of a card's
// reply, the test panel's command from its fields, its key filter and data cleaning, and
// the entries of the card-guest confirmation list.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace devices {

// The UID command: FF CA P1 00 00, P1 = 01 for an ISO 14443 A card, else 00.
QByteArray cardUidRequest(bool iso14443a);

// Every byte as two upper-case hexadecimal digits followed by one blank.
QString hexBytes(const QByteArray& bytes);

// The status of a reply: its last two bytes as four upper-case hexadecimal digits; the empty
// text when the reply is shorter than two bytes.
QString statusText(const QByteArray& reply);

// The status with which a card answers that it does not know the UID command.
inline constexpr char NotSupportedStatus[] = "6A81";

// Whether a status hands a UID over: 90 00, or the warning 62 82 that still carries it.
bool statusCarriesUid(const QString& status);

// The UID text of a reply to the UID command (the bytes before the status, see hexBytes), or
// nothing when the status does not carry a UID. A reply of the status alone gives the empty
// text.
std::optional<QString> uidText(const QByteArray& reply);

// The card number handed to the console: the UID text without blanks.
QString cardNumber(const QString& uidText);

// --- Test panel ---

// The byte of a field: its text read as a hexadecimal number from 0 to FF; any other text
// gives 0.
std::uint8_t fieldByte(const QString& text);

// The data text cleaned: the blanks at both ends removed, of the first 99 characters of the
// rest mode 0 keeps all but CR and LF, mode 1 all but blanks.
QString cleanSendText(int mode, const QString& text);

// The key filter of the byte fields: a to f become A to F, control keys (codes 0 to 31)
// pass, any other key that is not a hexadecimal digit becomes 0 (dropped).
int filterHexKey(int keyCode);

struct PanelFields {
  QString cla, ins, p1, p2, lc, le, data;
};

// The command the panel's fields give, or the field that stops the sending.
struct PanelCommand {
  // EmptyCla, EmptyP2: the field is empty; ShortData: fewer data pairs than Lc (the data
  // text holds at most 49, so every command fits the 256-byte send buffer).
  enum class Stop { None, EmptyCla, EmptyP2, ShortData };
  Stop stop = Stop::None;
  QByteArray bytes;  // the command when stop is None
};
PanelCommand buildPanelCommand(const PanelFields& fields);

// --- Card-guest confirmation ---

// One entry of the card-guest list: GuestKey;first names;family name;time. Fields are taken
// by position; a missing one is empty.
struct CardGuestView {
  QString key;
  QString name;   // family name, a blank, first names
  QString label;  // "Um <time> Uhr wurde der Gast"
};
CardGuestView cardGuestView(const QString& entry);

}  // namespace devices
