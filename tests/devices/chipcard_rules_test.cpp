// The card reader's rules without a window: the UID command and the reading of a reply, the
// reader list and its name filter, the error texts, the test panel's command, key filter and
// data cleaning, and the card-guest entries.
#include <gtest/gtest.h>

#include <optional>

#include "admission/outcome_rules.h"
#include "devices/chipcard_rules.h"
#include "platform/pcsc.h"
#include "support/qt_print.h"

namespace {

namespace pcsc = platform::pcsc;

// The last two bytes of a reply are its status, the bytes before them the UID. The flag of the
// request changes the third byte of the command from 00 to 01 and nothing else.
TEST(ChipCardRules, UidCommandAndReplies) {
  EXPECT_EQ(devices::cardUidRequest(false), QByteArray::fromHex("FFCA000000"));
  EXPECT_EQ(devices::cardUidRequest(true), QByteArray::fromHex("FFCA010000"));

  struct Case {
    const char* reply;  // hexadecimal
    const char* status;
    // No value means that the reply hands over no UID. This differs from an empty text, which a
    // successful reply without UID bytes gives.
    std::optional<QString> uid;
  };
  // The status decides, not the length: 04 A1 B2 C3 is handed over with 90 00 but not with 63 00
  // or 6A 81. A reply of fewer than two bytes has no status, so its status text is empty.
  const Case cases[] = {
      {"04A1B2C3D4E5F69000", "9000", "04 A1 B2 C3 D4 E5 F6 "},
      {"DEADBEEF6282", "6282", "DE AD BE EF "},  // a warning that still carries the UID
      {"9000", "9000", ""},                      // the status alone: an empty UID
      {"04A1B2C36300", "6300", std::nullopt},    // an error status hands nothing over
      {"6A81", "6A81", std::nullopt},
      {"04A1B2C36A81", "6A81", std::nullopt},
      {"04A1B2C36D00", "6D00", std::nullopt},
      {"90", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reply);
    const QByteArray reply = QByteArray::fromHex(k.reply);
    EXPECT_EQ(devices::statusText(reply), k.status);
    EXPECT_EQ(devices::uidText(reply), k.uid);
  }
  // Seven bytes: 21 characters, the last a blank; the card number has 14 digits.
  const QString seven = devices::uidText(QByteArray::fromHex("04A1B2C3D4E5F69000")).value();
  EXPECT_EQ(seven.size(), 21);
  EXPECT_EQ(devices::cardNumber(seven), "04A1B2C3D4E5F6");
}

TEST(ChipCardRules, ReaderListAndNameFilter) {
  // Each name ends with a zero byte and an empty name ends the list. The last name here stands
  // behind that end and must not appear, although the filter would accept it.
  const char raw[] =
      "ACS ACR122U PICC 00 00\0Virtual PCD 00 00\0HID Global veriCLASS 01 00\0"
      "acr122 lower 00 00\0HID Global 00 00\0\0ACR122 after the end\0";
  // The length is given because the text contains zero bytes; without it the array would end after
  // the first name. The 1 takes off the zero that the language adds to a literal.
  const QByteArray list(raw, sizeof raw - 1);
  EXPECT_EQ(pcsc::readerNames(list),
            (QStringList{"ACS ACR122U PICC 00 00", "Virtual PCD 00 00",
                         "HID Global veriCLASS 01 00", "acr122 lower 00 00", "HID Global 00 00"}));
  // Two names drop out besides the virtual reader: "acr122" for its small letters, and "HID Global
  // 00 00" because "veriCLASS" is missing.
  EXPECT_EQ(pcsc::acceptedReaders(list),
            (QStringList{"ACS ACR122U PICC 00 00", "HID Global veriCLASS 01 00"}));
  // The mark may stand anywhere in the name, not just at its start or after a blank.
  EXPECT_TRUE(pcsc::acceptedReader("xACR122"));
  EXPECT_FALSE(pcsc::acceptedReader("HID Global VeriCLASS"));
  // A zero byte at the very start already is the end of the list, so the name behind it is not
  // read. The same holds for a buffer of nothing but zeros.
  EXPECT_TRUE(pcsc::readerNames(QByteArray("\0ACR122 00 00\0\0", 15)).isEmpty());
  EXPECT_TRUE(pcsc::readerNames(QByteArray(255, '\0')).isEmpty());
  // A list cut short by its buffer keeps its last name up to the end.
  EXPECT_EQ(pcsc::readerNames(QByteArray("ACR122 00 00")), QStringList{"ACR122 00 00"});
}

TEST(ChipCardRules, ErrorTexts) {
  struct Case {
    pcsc::Result code;
    const char* text;
  };
  // Known codes stand next to unknown ones: 17 and 19 at the end have a text, 18 between them
  // gives "?". The whole code counts, so 0x00100001 is unknown although 0x80100001 has a text.
  const Case cases[] = {
      {0, "No error was encountered."},
      {0x80100001, "An internal consistency check failed."},
      {0x8010000C,
       "The operation requires a smart card, but no smart card is currently in the device."},
      {0x80100017, "The specified reader is not currently available for use."},
      {0x80100018, "?"},
      {0x80100019, "The PCI receive buffer was too small."},
      {0x8010001E, "The smart card resource manager has shut down."},
      {0x8010001F, "?"},
      {0x80100065,
       "The reader cannot communicate with the card, due to ATR string configuration conflicts."},
      {0x80100069,
       "The smart card has been removed, so that further communication is not possible."},
      {0x8010006A, "?"},
      {0x00100001, "?"},
  };
  // The failing code is printed in hexadecimal, so it can be found in the table above.
  for (const Case& k : cases) EXPECT_EQ(pcsc::SCardErrorText(k.code), k.text) << std::hex << k.code;
}

// The button's rules are tried here on plain values. The command is built from left to right, and
// a stop reports why nothing may be sent.
TEST(ChipCardRules, PanelFieldsKeysAndData) {
  using Stop = devices::PanelCommand::Stop;
  struct Case {
    const char* name;
    // In the order CLA, INS, P1, P2, Lc, Le and data, all as typed text.
    devices::PanelFields fields;
    Stop stop;
    const char* bytes;
  };
  // P1 decides whether the command goes on after INS: "80" alone gives one byte, but with P1 01
  // and P2 02 the empty INS becomes 00, giving 80 00 01 02. Text that is no byte, such as "1FF" or
  // "G1", also becomes 00. Lc counts pairs of digits: with 02, "3F0" is too short, and with 01,
  // "AB CD" gives AB. In the last case 510 digits would make the 255 pairs of FF, yet the data
  // still counts as short.
  const Case cases[] = {
      {"select", {"00", "A4", "04", "00", "02", "", "3F\n00"}, Stop::None, "00A40400023F00"},
      {"select with Le",
       {"00", "A4", "04", "00", "02", "00", "3F 00"},
       Stop::None,
       "00A40400023F0000"},
      {"odd data", {"00", "A4", "04", "00", "02", "", "3F0"}, Stop::ShortData, ""},
      {"longer data: the first Lc pairs",
       {"00", "D6", "00", "00", "01", "", "AB CD"},
       Stop::None,
       "00D6000001AB"},
      {"Lc 0 with Le", {"00", "B0", "00", "00", "00", "10", ""}, Stop::None, "00B000000010"},
      {"no Lc, no Le", {"00", "B0", "00", "00", "", "", ""}, Stop::None, "00B00000"},
      {"CLA alone", {"80", "", "", "", "", "", ""}, Stop::None, "80"},
      {"no INS but P1", {"80", "", "01", "02", "", "", ""}, Stop::None, "80000102"},
      {"CLA empty", {"", "A4", "", "", "", "", ""}, Stop::EmptyCla, ""},
      {"P2 empty", {"00", "A4", "04", "", "", "", ""}, Stop::EmptyP2, ""},
      {"not a byte", {"1FF", "G1", "04", "00", "", "", ""}, Stop::None, "00000400"},
      {"more pairs than the data text holds",
       {"00", "D6", "00", "00", "FF", "00", QString(510, 'A')},
       Stop::ShortData,
       ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const devices::PanelCommand command = devices::buildPanelCommand(k.fields);
    EXPECT_EQ(command.stop, k.stop);
    // A stopped command must carry no bytes at all, since an empty text gives an empty array here.
    EXPECT_EQ(command.bytes, QByteArray::fromHex(k.bytes));
  }

  // Left the key code, right what is passed on; 0 drops the key. The codes 8 and 13, backspace and
  // return, pass unchanged so that the field can still be edited.
  for (const auto& [typed, passed] : std::initializer_list<std::pair<int, int>>{{'a', 'A'},
                                                                                {'f', 'F'},
                                                                                {'g', 0},
                                                                                {'B', 'B'},
                                                                                {'7', '7'},
                                                                                {' ', 0},
                                                                                {8, 8},
                                                                                {13, 13},
                                                                                {'z', 0}})
    EXPECT_EQ(devices::filterHexKey(typed), passed) << typed;

  // Both modes take off the blanks at the ends. Mode 0 removes line breaks and keeps a blank
  // inside, while mode 1 removes blanks inside and keeps a tab.
  EXPECT_EQ(devices::cleanSendText(0, "  3F\r\n00 11  "), "3F00 11");
  EXPECT_EQ(devices::cleanSendText(1, "  3F 00\t11  "), "3F00\t11");
  // Of these 101 characters the 98 letters A are left: "BC" at the end lies beyond the length that
  // is kept.
  EXPECT_EQ(devices::cleanSendText(1, QString(98, 'A') + " BC"), QString(98, 'A'));
}

TEST(ChipCardRules, CardGuestEntries) {
  // The entry the admission check writes: the hour without, the minute with a leading zero.
  guest::GuestFields fields;
  // The record holds key, family name and first name in this order. The entry puts the first name
  // before the family name, and the view turns them round again for display.
  fields[0] = "KEY1";
  fields[1] = "Meier";
  fields[2] = "Anna Maria";
  for (const auto& [time, text] : std::initializer_list<std::pair<QTime, const char*>>{
           {QTime(9, 5), "9:05"}, {QTime(14, 30), "14:30"}, {QTime(10, 0), "10:00"}})
    EXPECT_EQ(admission::cardGuestEntry(time, fields),
              QStringLiteral("KEY1;Anna Maria;Meier;") + text);

  struct Case {
    const char* entry;
    const char* key;
    const char* name;
    const char* label;
  };
  // Missing parts count as empty, and the fixed blanks around them stay. "KEY3;Eva" has no family
  // name, so the name starts with a blank, and without a time the label has two blanks after "Um".
  const Case cases[] = {
      {"KEY1;Anna Maria;Meier;9:05", "KEY1", "Meier Anna Maria", "Um 9:05 Uhr wurde der Gast"},
      {"KEY2;Jo;Ott;14:30", "KEY2", "Ott Jo", "Um 14:30 Uhr wurde der Gast"},
      {"KEY3;Eva", "KEY3", " Eva", "Um  Uhr wurde der Gast"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    const devices::CardGuestView view = devices::cardGuestView(k.entry);
    EXPECT_EQ(view.key, k.key);
    EXPECT_EQ(view.name, k.name);
    EXPECT_EQ(view.label, k.label);
  }
}

}  // namespace
