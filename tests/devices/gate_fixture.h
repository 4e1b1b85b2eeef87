#pragma once
// The console's gate side against IO-module simulators on loopback: the IO modules of gates
// 1 to 5 (127.0.0.61 to .65, which also carry the gates' relays) and the hygiene modules of
// input points 0 to 5 (127.0.0.70 to .75), all on one port; the pager transmitter on the
// HID double, the sounds on a recorder and the manual clock. A tick is run as the timer
// runs it, and the test waits until its replies are handled.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <array>
#include <functional>
#include <memory>

#include "devices/lcd_probe.h"
#include "devices/pager.h"
#include "devices/pty_port.h"
#include "devices/qn_chipcard.h"
#include "fake_hid.h"
#include "fake_pcsc.h"
#include "io_module.h"
#include "platform/camera_viewer.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/fingerprint_double.h"

namespace devicestest {

// Runs the event loop until the condition holds; false when it did not within the limit.
inline bool waitFor(const std::function<bool()>& done, int limitMs = 30000) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::yieldCurrentThread();
  }
  return true;
}

class GateSide : public ::testing::Test {
 protected:
  static constexpr int GateOctet = 60;     // gate g at 127.0.0.(60 + g)
  static constexpr int HygieneOctet = 70;  // point i at 127.0.0.(70 + i)

  void SetUp() override {
    platform::installClock(&clock_);
    platform::pcsc::install(&pcsc_);
    platform::installViewerFactory([this] { return std::make_unique<NotingViewer>(*this); });
    platform::sound::installPlayer([this](const QString& path) {
      note(QStringLiteral("sound ") + path.section(QLatin1Char('\\'), -1));
    });
    hid_.plugTransmitter();
    hid_.onWrite = [this](const QByteArray& report) {
      note(QStringLiteral("page ") + QChar(QLatin1Char(report[16])));
    };
    for (int g = 1; g <= 5; ++g) {
      gates_[g] = std::make_unique<sim::IoModule>();
      ASSERT_TRUE(gates_[g]->start(GateOctet + g, g == 1 ? 0 : port())) << "gate " << g;
    }
    for (int i = 0; i < 6; ++i) {
      points_[i] = std::make_unique<sim::IoModule>();
      ASSERT_TRUE(points_[i]->start(HygieneOctet + i, port())) << "point " << i;
    }
    cMain& c = console();
    // The lists the console's load fills: the sound choice ("Standard") and the displays
    // (none until a probe finds one).
    c.KSound->clear();
    c.KSound->addItems(
        {"Standard", "Morse", "Sirene", "Telefon", "Wecker", "Glocken", "eVarno Alarm"});
    c.KSound->setCurrentIndex(0);
    for (QComboBox* lcd : c.LCD) {
      lcd->clear();
      lcd->addItem("No LCD");
      for (int p = 1; p <= 9; ++p) lcd->addItem(QStringLiteral("Com%1").arg(p));
      lcd->setCurrentIndex(0);
    }
    c.RIP0->setText("127");
    c.RIP1->setText("0");
    c.RIP->setText("0");
    c.RP->setText(QString::number(port()));
    c.R1sec->setText("3");
    // The modules answer: time-outs that a busy machine does not reach.
    c.RelayTimeoutMs = 20000;
    c.GatePollTimeoutMs = 30000;
    for (int g = 1; g <= 5; ++g) {
      c.GIP[g]->setText(QString::number(GateOctet + g));
      c.GI[g]->setChecked(true);
      c.PicZu[g]->show();
    }
    Settings& s = Settings::instance();
    for (int i = 0; i < 6; ++i) s.HIP[i]->setText(QString::number(HygieneOctet + i));
    s.Hsec->setText("60");
    // The transmitter found at start.
    c.PagerDetected = c.FindHIDDevice();
    ASSERT_EQ(c.PagerDetected, -1);
    c.Pager->setText("QUENDAL-Pager AKTIV");
    c.Ruf[0]->show();
    // The scanners "AAAAAA" and "BBBBBB", none chosen for a station.
    for (QComboBox* list : c.FPSN) {
      list->clear();
      list->addItem(QStringLiteral("kein Scanner"));
    }
    c.btnInit_Click();
    for (QComboBox* list : c.FPSN) list->setCurrentIndex(0);
    clearEvents();
  }

  void TearDown() override {
    forms::unloadAll();
    devices::closeAllLcdPorts();
    for (auto& m : gates_) m.reset();
    for (auto& m : points_) m.reset();
    platform::sound::installPlayer({});
    platform::installViewerFactory({});
    platform::pcsc::install(nullptr);
    platform::installClock(nullptr);
  }

  // Gate `gate`'s display on a pty linked as COM `port`; what the probe sent is read away.
  void addDisplay(testsupport::PtyPort& pty, int gate, int comPort) {
    ASSERT_TRUE(pty.ok());
    console().Check_LCDPort(gate, comPort);
    ASSERT_EQ(console().LCD[gate - 1]->currentIndex(), comPort);
    ASSERT_EQ(pty.read(16).size(), 16);
  }
  // The screen a display got: the number of the sector selected, -1 for none.
  static QList<int> screensOn(testsupport::PtyPort& pty) {
    QList<int> screens;
    const QByteArray bytes = pty.readAll();
    for (qsizetype at = bytes.indexOf("\xFF\xB8"); at >= 0 && at + 6 <= bytes.size();
         at = bytes.indexOf("\xFF\xB8", at + 6)) {
      const int sector = (quint8(bytes[at + 4]) << 8) | quint8(bytes[at + 5]);
      for (int screen = 0; screen <= 15; ++screen)
        if (devices::lcdScreenSector(screen) == sector) screens << screen;
    }
    return screens;
  }

  static cMain& console() { return cMain::instance(); }
  int port() const { return gates_[1]->port(); }
  sim::IoModule& gate(int g) { return *gates_[g]; }
  sim::IoModule& point(int i) { return *points_[i]; }

  // One tick of the poll, as TimerInputs runs it, up to the end of its handling.
  void tick() {
    console().TimerInputs_Timer();
    ASSERT_TRUE(waitFor([] { return !console().gatePollRunning(); })) << "the tick did not end";
  }

  // The status requests the gates' modules got, as "g<gate>".
  QStringList polledGates() {
    QStringList polled;
    for (int g = 1; g <= 5; ++g)
      for (const QString& r : gate(g).requests())
        if (r == QLatin1String("/allout?PW=&")) polled << QStringLiteral("g%1").arg(g);
    return polled;
  }
  void clearRequests() {
    for (int g = 1; g <= 5; ++g) gate(g).clearRequests();
    for (int i = 0; i < 6; ++i) point(i).clearRequests();
  }
  // The relay switches the gates' modules got, as "ON <gate>".
  QStringList switches() {
    QStringList seen;
    for (int g = 1; g <= 5; ++g)
      for (const QString& r : gate(g).requests())
        if (r.startsWith(QLatin1String("/outputaccess0"))) {
          seen << (r.contains(QLatin1String("State=ON")) ? QStringLiteral("ON %1").arg(g)
                                                         : QStringLiteral("OFF %1").arg(g));
        }
    return seen;
  }

  // The order of what the console did: camera calls, sounds, pages, relay switches and the
  // fingerprint requests.
  void note(const QString& what) {
    takeSwitches();
    events_ << what;
  }
  QStringList events() {
    takeSwitches();
    return events_;
  }
  void clearEvents() {
    events_.clear();
    switchesNoted_ = switches().size();
  }

  // A relay switch that came in since the last note goes before the next one (the switch
  // is a request the console waits for).
  void takeSwitches() {
    const QStringList now = switches();
    for (qsizetype k = switchesNoted_; k < now.size(); ++k) events_ << now[k];
    switchesNoted_ = now.size();
  }

  // The IP camera viewer: notes every call; connected as the test says.
  class NotingViewer : public platform::ViewerControl {
   public:
    explicit NotingViewer(GateSide& test) : test_(test) {}
    bool put(int, const QVariant&) override { return true; }
    std::optional<QVariant> get(int dispid) override {
      if (dispid != platform::viewer::Connected) return std::nullopt;
      test_.note(QStringLiteral("camera connected?"));
      return QVariant(test_.viewerConnected_);
    }
    bool call(int dispid, const QVariantList& arguments) override {
      if (dispid == platform::viewer::SelectChannel)
        test_.note(QStringLiteral("camera channel %1").arg(arguments.value(0).toInt()));
      else if (dispid == platform::viewer::FollowUp)
        test_.note(QStringLiteral("camera follow-up"));
      return true;
    }
    QImage picture() const override { return QImage(); }

   private:
    GateSide& test_;
  };

  // The scanner library: notes where and when a scanner is chosen.
  class NotingScanners : public testsupport::FingerprintDouble {
   public:
    NotingScanners(GateSide& test, QStringList ids)
        : FingerprintDouble(std::move(ids)), test_(test) {}
    Status scannerHandle(int index, Handle& scanner) override {
      test_.note(QStringLiteral("fingerprint %1 at %2: %3")
                     .arg(index)
                     .arg(console().Inputhelper->text(), console().Meldung->text()));
      return FingerprintDouble::scannerHandle(index, scanner);
    }

   private:
    GateSide& test_;
  };

  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 5, 30))};
  FakeHid hid_;
  FakePcsc pcsc_;
  NotingScanners scanners_{*this, {QStringLiteral("AAAAAA"), QStringLiteral("BBBBBB")}};
  bool viewerConnected_ = false;
  std::array<std::unique_ptr<sim::IoModule>, 6> gates_;  // index 0 unused
  std::array<std::unique_ptr<sim::IoModule>, 6> points_;
  QStringList events_;
  qsizetype switchesNoted_ = 0;
};

}  // namespace devicestest
