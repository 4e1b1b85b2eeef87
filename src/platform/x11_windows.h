#pragma once
// The station's desktop windows: the foreground window, its title, keystrokes to it, and
// bringing a window of the client to the front. The window blocker works through here.
//
// The real desk talks to the X server named by DISPLAY (its own connection, opened on
// first use and again when DISPLAY changes):
// - the foreground window is the window manager's _NET_ACTIVE_WINDOW; without a window
//   manager it is the top-level window that holds the input focus;
// - its title is _NET_WM_NAME (UTF-8), else WM_NAME;
// - it is the client's own when its _NET_WM_PID is this process (and WM_CLIENT_MACHINE,
//   when set, is this host): every window of the client carries these;
// - "{ESC}" is an Escape key press and release through the XTest extension (sent to the
//   window directly when the server lacks XTest); "%{F4}" (Alt+F4) asks for the window to
//   be closed the way the window manager does on Alt+F4: the EWMH _NET_CLOSE_WINDOW
//   request when the window manager supports it, else the window's own WM_DELETE_WINDOW
//   protocol, else (a window without that protocol) the keys Alt+F4 typed through XTest
//   while the window holds the input focus; false when none of these can be sent.
// Without a usable X server every call fails quietly (no window, false).
//
// Tests of code above this layer install a desk of their own.

#include <QString>
#include <optional>

class QWidget;

namespace platform {

struct DeskWindow {
  quint64 id = 0;           // the window's id on the desk
  QString title;            // its title as the desk gives it (not trimmed)
  bool ownProcess = false;  // a window of this program
};

class WindowDesk {
 public:
  virtual ~WindowDesk() = default;
  // The window in front, or nullopt when there is none or it cannot be asked for.
  virtual std::optional<DeskWindow> foregroundWindow() = 0;
  // Sends a key string ("{ESC}", "%{F4}") to the window; false when it could not be sent.
  virtual bool sendKeys(quint64 window, const QString& keys) = 0;
};

// The desk of the X server named by DISPLAY.
class X11Desk : public WindowDesk {
 public:
  X11Desk();
  ~X11Desk() override;
  std::optional<DeskWindow> foregroundWindow() override;
  bool sendKeys(quint64 window, const QString& keys) override;
  // True when a connection to the X server could be made.
  bool connected();

 private:
  struct Impl;
  Impl* d_;
};

// The installed desk (the real X11 desk unless a test installed another).
WindowDesk& windowDesk();
// Installs a desk, not owned; nullptr puts the real one back. Returns the previous one
// (nullptr when it was the real one).
WindowDesk* installWindowDesk(WindowDesk* desk);

std::optional<DeskWindow> foregroundWindow();
bool sendKeys(quint64 window, const QString& keys);

// Shows the window and brings it to the front (the station's SetForegroundWindow).
void bringToFront(QWidget* window);

}  // namespace platform
