#pragma once
// The staff pager and the alarm sounds, without a window: the call report the transmitter
// gets, the transport to the transmitter (module USB_HID_Functions) and the sound files.

#include <QByteArray>
#include <QString>
#include <optional>

namespace devices {

// The transmitter: vendor and product id of its USB HID interface.
inline constexpr quint16 PagerVendorId = 0x20A0;
inline constexpr quint16 PagerProductId = 0x4102;

// The bytes of one call report (report id and 64 data bytes).
inline constexpr int PagerReportLength = 64;
// How long a page waits for the transmitter's answer.
inline constexpr int PagerReplyTimeoutMs = 5000;

// The station digit of a call number: 0 to 5 give "1" to "6", 6 to 10 (the manipulation
// alarms of gates 1 to 5) give "7"; any other number gives the byte 00.
char pagerStationDigit(int number);

// The call report (PagerCallReport) of the station whose number a text holds (its numeric
// value, to the nearest whole number): 65 bytes, byte 0 the report id 00.
QByteArray pagerCallReport(const QString& numberText);

// The alarm sound of a kind: 1 the one chosen by the sound list's index ("Ring01",
// "S_Morse", "S_Sirene", "S_Telefon", "S_Wecker", "S_Glocken", "ALERT" for 0 to 6), 2 always
// "ALERT". nullopt for any other kind or index: nothing plays.
std::optional<QString> alarmSoundName(int kind, int soundIndex);

// The file of a sound name in the data folder.
QString alarmSoundFile(const QString& name);

}  // namespace devices

// The transport to the pager transmitter over the HID layer: one connection for the whole
// program.
namespace USB_HID_Functions {

// Looks for the transmitter among the present HID interfaces and opens it: -1 when it was
// found and opened, 0 when not. A connection still open is closed first.
int FindHIDDevice();
// Whether the connection to the transmitter is open.
bool connected();
// Writes the report (its byte 0 set to the report id 0) as length + 1 bytes in one write.
// False when nothing is open or the write failed.
bool WriteHIDReport(QByteArray& buffer, int length);
// Waits up to timeout ms for one input report of length + 1 bytes into buffer. 0 when it
// came; otherwise the connection is closed (the next page looks for the transmitter again)
// and the result is not 0.
int ReadHIDReport(QByteArray& buffer, int length, int timeout);
// Closes the connection (the end of the run; tests).
void CloseHIDDevice();

}  // namespace USB_HID_Functions
