// The staff pager over a double of the HID layer (these machines have no HID devices): the
// search for the transmitter, the call report of each call button, a transmitter that does
// not answer or is pulled out, and the alarm sounds, with the shipped sound files.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include "devices/pager.h"
#include "fake_hid.h"
#include "gate_fixture.h"
#include "platform/msgbox.h"
#include "platform/sound.h"
#include "startup/cmain.h"
#include "support/build_paths.h"
#include "support/qt_print.h"

namespace {

using devicestest::FakeHid;

class Pager : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sound::installPlayer([this](const QString& path) { played_ << path; });
  }
  void TearDown() override {
    forms::unloadAll();
    platform::sound::installPlayer({});
  }
  static cMain& console() { return cMain::instance(); }
  // The console after a start that found (or did not find) the transmitter.
  void started() {
    cMain& c = console();
    c.PagerDetected = c.FindHIDDevice();
    c.Pager->setText(c.PagerDetected ? "QUENDAL-Pager AKTIV" : "QUENDAL-Pager nicht gefunden");
  }

  FakeHid hid_;
  QStringList played_;
};

TEST_F(Pager, TheTransmitterIsFoundByItsIds) {
  hid_.plugOther("/dev/hidraw0", 0x046D, 0xC52B);
  hid_.plugOther("/dev/hidraw1", 0x20A0, 0x4103);
  hid_.plugTransmitter("/dev/hidraw2");  // its first interface cannot be opened
  hid_.locked << "/dev/hidraw2";
  EXPECT_EQ(USB_HID_Functions::FindHIDDevice(), 0);
  EXPECT_FALSE(USB_HID_Functions::connected());
  hid_.plugTransmitter("/dev/hidraw5");
  EXPECT_EQ(USB_HID_Functions::FindHIDDevice(), -1);
  EXPECT_EQ(hid_.opened, QStringList{"/dev/hidraw5"});
  EXPECT_EQ(hid_.openHandles(), 1);
  // A second search leaves one connection.
  EXPECT_EQ(USB_HID_Functions::FindHIDDevice(), -1);
  EXPECT_EQ(hid_.openHandles(), 1);
}

TEST_F(Pager, EachCallButtonSendsItsStationDigit) {
  hid_.plugTransmitter();
  started();
  cMain& c = console();
  const QByteArray fixed =
      QByteArray::fromHex("00 01 313032303330 02 30383030303130 34 30313232333334313030 03 04") +
      QByteArray(36, '\0');
  c.Ruf[3]->click();  // "Gate 3"
  ASSERT_EQ(hid_.written.size(), 1);
  EXPECT_EQ(hid_.written[0].toHex(' '), fixed.toHex(' '));
  EXPECT_EQ(hid_.readWaits, QList<int>{5000});
  EXPECT_EQ(c.Rufx, "3");
  const char digits[] = "123456";
  for (int i = 0; i < 6; ++i) {
    c.Ruf_Click(i);
    EXPECT_EQ(hid_.written.last()[16], digits[i]) << c.Ruf[i]->text().toStdString();
  }
  // A number outside 0 to 10 still sends the report, with the byte 00.
  c.Rufx = "12";
  c.PagerRuf();
  EXPECT_EQ(hid_.written.last()[16], '\0');
  EXPECT_EQ(hid_.written.size(), 8);
  EXPECT_EQ(hid_.searches, 1);  // found at start, never looked for again
  EXPECT_EQ(c.PagerDetected, -1);
}

TEST_F(Pager, ATransmitterThatDoesNotAnswerIsClosedAndLookedForAgain) {
  hid_.plugTransmitter();
  hid_.answers = false;
  started();
  cMain& c = console();
  c.Ruf_Click(2);
  EXPECT_EQ(hid_.written.size(), 1);
  EXPECT_EQ(hid_.openHandles(), 0);
  EXPECT_EQ(c.PagerDetected, 0);
  // The next page looks for it again and sends.
  hid_.answers = true;
  c.Ruf_Click(4);
  EXPECT_EQ(hid_.searches, 2);
  EXPECT_EQ(hid_.written.size(), 2);
  EXPECT_EQ(hid_.written.last()[16], '5');
  EXPECT_EQ(c.PagerDetected, -1);
  EXPECT_EQ(c.Pager->text(), "QUENDAL-Pager AKTIV");
}

TEST_F(Pager, ATransmitterPulledOutIsLookedForAtEveryPageWithoutChangingTheLine) {
  hid_.plugTransmitter();
  started();
  cMain& c = console();
  hid_.unplugAll();
  c.Ruf_Click(1);  // the write fails, the read finds it gone
  EXPECT_TRUE(hid_.written.isEmpty());
  EXPECT_EQ(c.PagerDetected, 0);
  EXPECT_EQ(hid_.openHandles(), 0);
  c.Ruf_Click(1);
  c.Ruf_Click(5);
  EXPECT_EQ(hid_.searches, 3);
  EXPECT_TRUE(hid_.written.isEmpty());
  EXPECT_EQ(c.Pager->text(), "QUENDAL-Pager AKTIV");
  // Plugged in again: the next page finds it.
  hid_.plugTransmitter("/dev/hidraw9");
  c.Ruf_Click(5);
  EXPECT_EQ(hid_.written.size(), 1);
  EXPECT_EQ(c.PagerDetected, -1);
}

TEST_F(Pager, NoTransmitterAtStartPagesNothingQuietly) {
  started();
  cMain& c = console();
  EXPECT_EQ(c.PagerDetected, 0);
  c.Ruf_Click(0);
  EXPECT_TRUE(hid_.written.isEmpty());
  EXPECT_EQ(hid_.searches, 2);
  EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
}

TEST_F(Pager, AlarmSounds) {
  cMain& c = console();
  const char* names[] = {"Ring01",   "S_Morse",   "S_Sirene", "S_Telefon",
                         "S_Wecker", "S_Glocken", "ALERT"};
  // The sound choice as the console's load fills it.
  c.KSound->clear();
  c.KSound->addItems(
      {"Standard", "Morse", "Sirene", "Telefon", "Wecker", "Glocken", "eVarno Alarm"});
  for (int index = 0; index < 7; ++index) {
    c.KSound->setCurrentIndex(index);
    played_.clear();
    c.Command2_Click();  // ">" beside the sound choice
    c.PlayAlarm(2);
    EXPECT_EQ(
        played_,
        QStringList({QStringLiteral("c:\\ProgramData\\Qor\\quendal\\%1.wav").arg(names[index]),
                     "c:\\ProgramData\\Qor\\quendal\\ALERT.wav"}));
  }
  played_.clear();
  c.KSound->setCurrentIndex(-1);
  c.PlayAlarm(1);
  c.PlayAlarm(0);
  c.PlayAlarm(3);
  EXPECT_TRUE(played_.isEmpty());
}

// The sound files the installation brings are WAV files the station's player loads.
TEST(AlarmSoundFiles, TheShippedFilesLoad) {
  for (const char* name :
       {"Ring01", "S_Morse", "S_Sirene", "S_Telefon", "S_Wecker", "S_Glocken", "ALERT"}) {
    SCOPED_TRACE(name);
    const QString file = testsupport::sourcePath(QStringLiteral("dist/%1.wav")).arg(name);
    ASSERT_TRUE(QFileInfo(file).isFile());
    QSoundEffect effect;
    effect.setSource(QUrl::fromLocalFile(file));
    ASSERT_TRUE(devicestest::waitFor([&] { return effect.status() != QSoundEffect::Loading; }));
    EXPECT_EQ(effect.status(), QSoundEffect::Ready);
  }
}

}  // namespace
