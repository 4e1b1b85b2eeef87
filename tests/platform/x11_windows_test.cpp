// The desktop window layer on a real X server (a private Xvfb): the foreground window
// with and without a window manager, its title and owner, Escape, the close request and
// Alt+F4 typed into a window that takes no close request.
#include <gtest/gtest.h>

#include "platform/x11_windows.h"
#include "support/qt_print.h"

// Brings Xlib in: after every Qt header.
#include "platform/x11_test_server.h"

namespace {

using testsupport::x11::ForeignWindow;
using testsupport::x11::OwnWindow;
using testsupport::x11::TestServer;
using testsupport::x11::WindowSpec;

class X11Desk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestServer::get().available()) GTEST_SKIP() << "no Xvfb on this machine";
    savedDisplay_ = qgetenv("DISPLAY");
    TestServer::get().use();
    probe_ = XOpenDisplay(TestServer::get().display().constData());
    ASSERT_NE(probe_, nullptr);
    clearWindowManager();
  }
  void TearDown() override {
    if (probe_) {
      clearWindowManager();
      XCloseDisplay(probe_);
    }
    if (TestServer::get().available()) qputenv("DISPLAY", savedDisplay_);
  }

  // The probe connection plays the window manager: it announces the EWMH close request
  // and the active window, and takes the requests sent to the root window.
  void actAsWindowManager(Window active) {
    const Window root = DefaultRootWindow(probe_);
    Atom supported[] = {testsupport::x11::atom(probe_, "_NET_CLOSE_WINDOW"),
                        testsupport::x11::atom(probe_, "_NET_ACTIVE_WINDOW")};
    XChangeProperty(probe_, root, testsupport::x11::atom(probe_, "_NET_SUPPORTED"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(supported), 2);
    long id = long(active);
    XChangeProperty(probe_, root, testsupport::x11::atom(probe_, "_NET_ACTIVE_WINDOW"), XA_WINDOW,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
    XSelectInput(probe_, root, SubstructureRedirectMask);
    XSync(probe_, False);
  }
  void clearWindowManager() {
    const Window root = DefaultRootWindow(probe_);
    XDeleteProperty(probe_, root, testsupport::x11::atom(probe_, "_NET_SUPPORTED"));
    XDeleteProperty(probe_, root, testsupport::x11::atom(probe_, "_NET_ACTIVE_WINDOW"));
    XSelectInput(probe_, root, NoEventMask);
    XSync(probe_, False);
  }

  platform::X11Desk desk_;
  Display* probe_ = nullptr;
  QByteArray savedDisplay_;
};

TEST_F(X11Desk, ForegroundIsTheFocusedWindowWithItsTitleAndOwner) {
  struct Case {
    const char* what;
    WindowSpec spec;
    QString title;
  };
  const Case cases[] = {
      {"UTF-8 name", {.title = "Rechner – Größe"}, QStringLiteral("Rechner – Größe")},
      {"only the old name, Latin-1",
       {.title = "",
        .netName = false,
        .latin1Name = "Gr\xF6\xDF"
                      "e"},
       QStringLiteral("Größe")},
      {"no title at all", {.title = "", .netName = false, .latin1Name = ""}, QString()},
      {"blanks kept for the caller",
       {.title = "  Screen Saver "},
       QStringLiteral("  Screen Saver ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForeignWindow foreign(c.spec);
    ASSERT_TRUE(foreign.ready());
    const auto front = desk_.foregroundWindow();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->id, foreign.window());
    EXPECT_EQ(front->title, c.title);
    EXPECT_FALSE(front->ownProcess);
  }
}

TEST_F(X11Desk, OwnershipComesFromTheWindowsProcessId) {
  {
    OwnWindow own({.title = "Hinweis"});
    const auto front = desk_.foregroundWindow();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->id, own.window());
    EXPECT_TRUE(front->ownProcess);
  }
  // Another program that states its own process id is not the client.
  ForeignWindow foreign({.title = "Hinweis", .pid = -1});
  ASSERT_TRUE(foreign.ready());
  const auto front = desk_.foregroundWindow();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->id, foreign.window());
  EXPECT_FALSE(front->ownProcess);
}

TEST_F(X11Desk, ActiveWindowOfTheWindowManagerWinsOverTheFocus) {
  ForeignWindow focused({.title = "Fokus"});
  ForeignWindow active({.title = "Aktiv", .focus = false});
  ASSERT_TRUE(focused.ready() && active.ready());
  actAsWindowManager(active.window());
  const auto front = desk_.foregroundWindow();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->id, active.window());
  EXPECT_EQ(front->title, QStringLiteral("Aktiv"));
}

TEST_F(X11Desk, EscapeReachesTheWindowAndAltF4ClosesItWithoutWindowManager) {
  ForeignWindow foreign({.title = "Rechner"});
  ASSERT_TRUE(foreign.ready());
  EXPECT_TRUE(desk_.sendKeys(foreign.window(), QStringLiteral("{ESC}")));
  EXPECT_EQ(foreign.received(probe_), (QStringList{"ESC", "SYNC"}));
  EXPECT_TRUE(desk_.sendKeys(foreign.window(), QStringLiteral("%{F4}")));
  EXPECT_EQ(foreign.received(probe_), QStringList{"DELETE"});
  EXPECT_TRUE(foreign.programEnded());
}

TEST_F(X11Desk, AltF4GoesToTheWindowManagerAsEwmhCloseRequest) {
  ForeignWindow foreign({.title = "Rechner"});
  ASSERT_TRUE(foreign.ready());
  actAsWindowManager(foreign.window());
  EXPECT_TRUE(desk_.sendKeys(foreign.window(), QStringLiteral("%{F4}")));
  // The window manager got the request for that window; the window itself nothing.
  XSync(probe_, False);
  XEvent event;
  bool requested = false;
  while (XPending(probe_)) {
    XNextEvent(probe_, &event);
    if (event.type == ClientMessage &&
        event.xclient.message_type == testsupport::x11::atom(probe_, "_NET_CLOSE_WINDOW"))
      requested = event.xclient.window == foreign.window();
  }
  EXPECT_TRUE(requested);
  EXPECT_EQ(foreign.received(probe_), QStringList{"SYNC"});
}

// The keys a window of the probe connection got up to the marker, with the Alt state:
// "Alt+F4", "F4", "ESC", ...; the Alt key itself is not listed.
QStringList typedInto(Display* probe, Window window) {
  testsupport::x11::sendMarker(probe, window);
  const Atom marker = testsupport::x11::atom(probe, "QUENDAL_TEST_SYNC");
  QStringList keys;
  for (;;) {
    XEvent event;
    XNextEvent(probe, &event);
    if (event.type == ClientMessage && event.xclient.window == window &&
        event.xclient.message_type == marker)
      return keys;
    if (event.type != KeyPress || event.xkey.window != window) continue;
    const KeySym key = XLookupKeysym(&event.xkey, 0);
    if (key == XK_Alt_L || key == XK_Alt_R) continue;
    const QString name = key == XK_F4       ? QStringLiteral("F4")
                         : key == XK_Escape ? QStringLiteral("ESC")
                                            : QString::number(key);
    keys << ((event.xkey.state & Mod1Mask) ? QStringLiteral("Alt+") + name : name);
  }
}

TEST_F(X11Desk, AltF4IsTypedIntoAFocusedWindowThatTakesNoCloseRequest) {
  // No window manager, no WM_DELETE_WINDOW: the keys themselves go to the window.
  const Window window =
      testsupport::x11::createWindow(probe_, {.title = "Alt", .deleteProtocol = false});
  EXPECT_TRUE(desk_.sendKeys(window, QStringLiteral("%{F4}")));
  EXPECT_EQ(typedInto(probe_, window), QStringList{"Alt+F4"});

  // Another window took the focus: typing would hit that one, so nothing is typed.
  const Window other = testsupport::x11::createWindow(probe_, {.title = "Andere"});
  EXPECT_FALSE(desk_.sendKeys(window, QStringLiteral("%{F4}")));
  EXPECT_EQ(typedInto(probe_, window), QStringList());
  EXPECT_EQ(typedInto(probe_, other), QStringList());

  XDestroyWindow(probe_, other);
  XDestroyWindow(probe_, window);
  XSync(probe_, False);
}

TEST_F(X11Desk, RequestsThatCannotBeMadeFail) {
  ForeignWindow noProtocol({.title = "Alt", .deleteProtocol = false});
  ASSERT_TRUE(noProtocol.ready());
  EXPECT_FALSE(desk_.sendKeys(noProtocol.window(), QStringLiteral("{ENTER}")));
  EXPECT_FALSE(desk_.sendKeys(0, QStringLiteral("{ESC}")));
  EXPECT_EQ(noProtocol.received(probe_), QStringList{"SYNC"});
  // A window that no longer exists: no close request, and it holds no focus to type into.
  EXPECT_FALSE(desk_.sendKeys(0x7FFFFF0, QStringLiteral("%{F4}")));
  EXPECT_EQ(noProtocol.received(probe_), QStringList{"SYNC"});
}

TEST_F(X11Desk, NoForegroundWithoutFocusOrServer) {
  XSetInputFocus(probe_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(probe_, False);
  EXPECT_FALSE(desk_.foregroundWindow().has_value());

  qputenv("DISPLAY", "");
  EXPECT_FALSE(desk_.foregroundWindow().has_value());
  EXPECT_FALSE(desk_.sendKeys(1, QStringLiteral("{ESC}")));
  TestServer::get().use();
  EXPECT_TRUE(desk_.connected());
}

}  // namespace
