// The display probe over real serial ports: pty pairs linked as <root>/dev/COMn.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "devices/lcd_probe.h"
#include "devices/pty_port.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/start.h"
#include "support/data_root.h"

namespace {

using testsupport::PtyPort;

QByteArray hex(const char* text) {
  return QByteArray::fromHex(text);
}

class DisplayProbe : public ::testing::Test {
 protected:
  void SetUp() override { startup::OfflineMode = 1; }
  void TearDown() override {
    platform::failComWritesAfter(-1);
    forms::unloadAll();
    devices::closeAllLcdPorts();
    startup::OfflineMode = 0;
  }
};

TEST_F(DisplayProbe, CommandBytesAndScreenTable) {
  EXPECT_EQ(devices::LCDMediaInit(), hex("FFB1"));
  EXPECT_EQ(devices::LCDClear(), hex("FFD7"));
  EXPECT_EQ(devices::LCDSetSector(455), hex("FFB8000001C7"));
  EXPECT_EQ(devices::LCDShowImage(), hex("FFB300000000"));
  EXPECT_EQ(devices::lcdScreenSector(7), 455);
  EXPECT_EQ(devices::lcdScreenSector(12), 780);
  EXPECT_EQ(devices::lcdScreenSector(13), 910);
  EXPECT_EQ(devices::lcdScreenSector(15), 1040);
  EXPECT_EQ(devices::lcdScreenSector(16), -1);
}

TEST_F(DisplayProbe, EachGateTakesTheLowestFreePortThatOpens) {
  PtyPort com3(3), com5(5);
  ASSERT_TRUE(com3.ok() && com5.ok());
  // COM1 exists but is no serial port: it does not open.
  QFile plain(platform::rootFolder() + "/plain");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  ASSERT_TRUE(QFile::link(plain.fileName(), PtyPort::comPath(1)));

  start::instance().wait = "0";
  cMain& console = cMain::instance();
  console.Load();  // the station load probes gates 1 to 5 on COM1 to COM9

  EXPECT_EQ(console.LCD[0]->currentText(), "Com3");
  EXPECT_EQ(console.LCD[1]->currentText(), "Com5");
  for (int g = 2; g < 5; ++g) EXPECT_EQ(console.LCD[g]->currentText(), "No LCD") << g;
  // The watchdog on the start form runs once a second with its idle counter at "0".
  EXPECT_TRUE(start::instance().TimerComm->isActive());
  EXPECT_EQ(start::instance().TimerComm->interval(), 1000);
  EXPECT_EQ(start::instance().TComm[0], "0");

  const QByteArray probe = hex("FFB1FFD7") + hex("FFB8000001C7") + hex("FFB300000000");
  EXPECT_EQ(com3.read(probe.size()).toHex(' '), probe.toHex(' '));
  EXPECT_EQ(com5.read(probe.size()).toHex(' '), probe.toHex(' '));

  // A gate that has its port keeps it; a taken port is no one else's.
  console.Check_LCDPort(1, 5);
  EXPECT_EQ(console.LCD[0]->currentText(), "Com3");
  console.Check_LCDPort(3, 3);
  EXPECT_EQ(console.LCD[2]->currentText(), "No LCD");
  EXPECT_TRUE(com3.readAll().isEmpty());
}

TEST_F(DisplayProbe, NoPortThatOpensLeavesEveryGateWithoutDisplay) {
  QFile plain(platform::rootFolder() + "/plain");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  QDir().mkpath(platform::rootFolder() + "/dev");
  ASSERT_TRUE(QFile::link(plain.fileName(), PtyPort::comPath(2)));

  start::instance().wait = "0";
  cMain& console = cMain::instance();
  console.Load();

  for (QComboBox* lcd : console.LCD) EXPECT_EQ(lcd->currentText(), "No LCD");
  EXPECT_FALSE(start::instance().TimerComm->isActive());
  EXPECT_EQ(start::instance().TimerComm->interval(), 0);
  for (int g = 1; g <= 5; ++g) EXPECT_FALSE(devices::MSComm1(g).isOpen()) << g;
}

TEST_F(DisplayProbe, APortThatOpensButFailsAWriteIsClosedForTheNextGate) {
  PtyPort com6(6);
  ASSERT_TRUE(com6.ok());
  platform::failComWritesAfter(1);  // the init goes out, the clear fails
  EXPECT_FALSE(devices::probeLcdPort(1, 6));
  EXPECT_FALSE(devices::MSComm1(1).isOpen());
  EXPECT_EQ(com6.read(2), hex("FFB1"));
  // Gate 2 may take the port now.
  platform::failComWritesAfter(-1);
  EXPECT_TRUE(devices::probeLcdPort(2, 6));
  EXPECT_EQ(com6.read(4), hex("FFB1FFD7"));
}

TEST_F(DisplayProbe, AWriteToAVanishedDisplayFails) {
  PtyPort com4(4);
  ASSERT_TRUE(com4.ok());
  devices::LcdPort& port = devices::MSComm1(2);
  ASSERT_TRUE(port.open(4));
  EXPECT_TRUE(port.write(devices::LCDMediaInit()));
  EXPECT_EQ(com4.read(2), hex("FFB1"));
  com4.closeMaster();  // the display is gone: writes fail
  EXPECT_FALSE(port.write(devices::LCDClear()));
  EXPECT_FALSE(devices::sendLcdScreen(2, 7));
}

TEST_F(DisplayProbe, PortsNotLinkedInTheRootDoNotExistInTests) {
  EXPECT_TRUE(platform::comPortDevice(1).isEmpty());
  EXPECT_FALSE(devices::probeLcdPort(1, 1));
  PtyPort com2(2);
  ASSERT_TRUE(com2.ok());
  EXPECT_EQ(platform::comPortDevice(2), PtyPort::comPath(2));
}

}  // namespace
