// The window blocker of the console on a real X server (a private Xvfb): windows of other
// programs are closed or left open as the allow lists say, the client's own message box
// never.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/x11_windows.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "support/qt_print.h"

// Brings Xlib in: after every Qt header.
#include "platform/x11_test_server.h"

namespace {

using testsupport::x11::ForeignWindow;
using testsupport::x11::OwnWindow;
using testsupport::x11::TestServer;

class BlockerOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestServer::get().available()) GTEST_SKIP() << "no Xvfb on this machine";
    savedDisplay_ = qgetenv("DISPLAY");
    TestServer::get().use();
    probe_ = XOpenDisplay(TestServer::get().display().constData());
    ASSERT_NE(probe_, nullptr);
    console_ = &cMain::instance();
    Settings::instance().winblock->setChecked(true);
  }
  void TearDown() override {
    forms::unloadAll();
    if (probe_) XCloseDisplay(probe_);
    if (TestServer::get().available()) qputenv("DISPLAY", savedDisplay_);
  }

  platform::ManualClock clock_;
  platform::ClockGuard guard_{&clock_};
  Display* probe_ = nullptr;
  cMain* console_ = nullptr;
  QByteArray savedDisplay_;
};

TEST_F(BlockerOnX11, ForeignWindowsAreClosedOrLeftAsTheStagesSay) {
  struct Case {
    const char* title;
    bool panelOpen;
    bool blockerOn;
    bool closed;
  };
  const Case cases[] = {
      {"Rechner", false, true, true},
      {"Hinweis", false, true, true},  // another program's box: not the client's
      {"Screen Saver", false, true, false},
      {"3D-Pipes", false, true, false},
      {"QUENDAL – Kasse", false, true, false},
      {"Rechner", true, true, false},    // the administrator panel is open
      {"Rechner", false, false, false},  // the blocker is off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.title << " panel=" << c.panelOpen);
    ForeignWindow window({.title = c.title, .pid = -1});
    ASSERT_TRUE(window.ready());
    console_->setuppic->setVisible(c.panelOpen);
    Settings::instance().winblock->setChecked(c.blockerOn);

    console_->TimerWinBlock_Timer();

    const QStringList received = window.received(probe_);
    if (c.closed) {
      EXPECT_EQ(received, (QStringList{"ESC", "DELETE"}));
      EXPECT_TRUE(window.programEnded());
    } else {
      EXPECT_EQ(received, QStringList{"SYNC"});
    }
  }
}

TEST_F(BlockerOnX11, TheClientsOwnMessageBoxIsNeverClosed) {
  for (const char* title : {"Hinweis", "Fehler", ""}) {
    SCOPED_TRACE(title);
    OwnWindow box({.title = title});
    console_->TimerWinBlock_Timer();
    EXPECT_EQ(box.received(), QStringList{"SYNC"});
    EXPECT_EQ(clock_.sleepCalls(), 0);
  }
}

}  // namespace
