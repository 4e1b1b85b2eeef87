/*
 * Finds the window in front on the X server, reads its title and owner, and sends it Escape or a
 * request to close. The free functions go through windowDesk(), which picks the installed desk or
 * else a single X11Desk. X11Desk's public calls run connect() first, because the helpers in Impl
 * use the display without checking it. Requests on windows that may vanish run under an ErrorTrap,
 * which turns X errors into a flag; all traps share that flag, so one must have given its answer
 * before another is set.
 */
#include "platform/x11_windows.h"

#include <unistd.h>

#include <QByteArray>
#include <QWidget>
#include <cstring>
#include <vector>

// Xlib's macros (None, Status, KeyPress, ...) clash with Qt's names: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {
namespace {

// Errors of single requests (a window that vanished in between) are expected: they make
// the request fail, never the program.
bool g_requestFailed = false;
int ignoreError(Display*, XErrorEvent*) {
  g_requestFailed = true;
  return 0;
}

// A lost connection must not end the program either (Xlib's default exits).
Display* g_brokenDisplay = nullptr;
int keepGoingOnIoError(Display*) {
  return 0;
}
// Xlib calls this after keepGoingOnIoError() has returned. As it returns too instead of exiting,
// the program goes on, and connect() and disconnect() recognize the dead connection by the
// recorded pointer.
void connectionLost(Display* display, void*) {
  g_brokenDisplay = display;
}

// Xlib learns of errors asynchronously, so a request may fail after its call has returned. Both
// failed() and the destructor therefore sync first: one to get a definite answer, the other so
// that late errors still meet ignoreError() and not the handler being put back.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    g_requestFailed = false;
    previous_ = XSetErrorHandler(ignoreError);
  }
  ~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  // Waits for the server and tells whether a request failed.
  bool failed() {
    XSync(display_, False);
    return g_requestFailed;
  }

 private:
  Display* display_;
  XErrorHandler previous_;
};

// One property of a window as raw bytes (items of the given format), or nullopt.
struct Property {
  Atom type = None;
  int format = 0;
  std::vector<unsigned char> bytes;
  unsigned long items = 0;
};

// Reads at most 4096 units of 32 bits, that is 16384 bytes; a longer property is cut there. If the
// property's type is not the wanted one, the result holds the actual type and no items, so callers
// check the format and the item count.
std::optional<Property> readProperty(Display* display, Window window, Atom name,
                                     Atom wanted = AnyPropertyType) {
  ErrorTrap trap(display);
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, name, 0, 4096, False, wanted, &type,
                                        &format, &items, &after, &data);
  if (trap.failed() || status != Success || type == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  Property property;
  property.type = type;
  property.format = format;
  property.items = items;
  // 32-bit items come as longs.
  const size_t itemSize = format == 32 ? sizeof(long) : size_t(format / 8);
  if (data && items > 0) property.bytes.assign(data, data + items * itemSize);
  if (data) XFree(data);
  return property;
}

std::optional<unsigned long> readCardinal(Display* display, Window window, Atom name, Atom type) {
  const auto property = readProperty(display, window, name, type);
  if (!property || property->format != 32 || property->items < 1) return std::nullopt;
  long value = 0;
  std::memcpy(&value, property->bytes.data(), sizeof(long));
  return static_cast<unsigned long>(value);
}

Window parentOf(Display* display, Window window, Window* root) {
  ErrorTrap trap(display);
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window rootReturn = 0;
  const Status ok = XQueryTree(display, window, &rootReturn, &parent, &children, &count);
  if (children) XFree(children);
  if (trap.failed() || !ok) return 0;
  if (root) *root = rootReturn;
  return parent;
}

}  // namespace

struct X11Desk::Impl {
  QByteArray displayName;
  Display* display = nullptr;

  Atom atom(const char* name) { return XInternAtom(display, name, False); }

  void disconnect() {
    if (display && display != g_brokenDisplay) XCloseDisplay(display);
    // A broken connection is left as it is: Xlib may not touch it again.
    display = nullptr;
  }

  // Keeps the open connection while DISPLAY is unchanged; a change from ":0" to ":1" closes it and
  // opens another. A failed open leaves the display null, so the next call tries again even under
  // the same name.
  bool connect() {
    const QByteArray name = qgetenv("DISPLAY");
    if (display && display == g_brokenDisplay) {
      display = nullptr;
      g_brokenDisplay = nullptr;
    }
    if (display && name == displayName) return true;
    disconnect();
    displayName = name;
    if (name.isEmpty()) return false;
    XSetIOErrorHandler(keepGoingOnIoError);
    display = XOpenDisplay(name.constData());
    if (!display) return false;
    XSetIOErrorExitHandler(display, connectionLost, nullptr);
    return true;
  }

  bool windowManagerSupports(const char* what) {
    const Window root = DefaultRootWindow(display);
    const auto supported = readProperty(display, root, atom("_NET_SUPPORTED"), XA_ATOM);
    if (!supported || supported->format != 32) return false;
    const Atom wanted = atom(what);
    for (unsigned long i = 0; i < supported->items; ++i) {
      long value = 0;
      std::memcpy(&value, supported->bytes.data() + i * sizeof(long), sizeof(long));
      if (static_cast<Atom>(value) == wanted) return true;
    }
    return false;
  }

  // The top-level window (child of the root) that contains the window.
  Window topLevelOf(Window window) {
    const Window root = DefaultRootWindow(display);
    // With root > frame > client > input field, a start at the input field passes the client and
    // returns the frame. The depth limit ends the walk even if windows are being reparented
    // meanwhile.
    for (int depth = 0; window && window != root && depth < 64; ++depth) {
      Window rootReturn = 0;
      const Window parent = parentOf(display, window, &rootReturn);
      if (!parent) return 0;
      if (parent == root) return window;
      window = parent;
    }
    return 0;
  }

  // The application's window inside a top-level (a window manager's frame holds it):
  // the window itself or the first below it that carries WM_STATE.
  Window clientWindowOf(Window top) {
    const Atom wmState = atom("WM_STATE");
    std::vector<Window> level{top};
    // Goes level by level, so the nearest window with WM_STATE wins: the top itself or one up to
    // three levels below it. If none has it, the top-level stands for the application's window.
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
      std::vector<Window> next;
      for (Window window : level) {
        if (readProperty(display, window, wmState)) return window;
        ErrorTrap trap(display);
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) && !trap.failed())
          next.insert(next.end(), children, children + count);
        if (children) XFree(children);
      }
      level = std::move(next);
    }
    return top;
  }

  // A missing or zero _NET_ACTIVE_WINDOW leads to the input focus. That may lie on an inner
  // window, so it is followed up to the top-level and down again to the application's window.
  // typeAltF4() compares its target with this result.
  std::optional<Window> foreground() {
    const Window root = DefaultRootWindow(display);
    if (const auto active = readCardinal(display, root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
        active && *active != 0)
      return static_cast<Window>(*active);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == root) return std::nullopt;
    const Window top = topLevelOf(focus);
    if (!top) return std::nullopt;
    return clientWindowOf(top);
  }

  QString titleOf(Window window) {
    if (const auto name = readProperty(display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
        name && name->format == 8)
      return QString::fromUtf8(reinterpret_cast<const char*>(name->bytes.data()),
                               qsizetype(name->bytes.size()));
    const auto name = readProperty(display, window, XA_WM_NAME);
    if (!name || name->format != 8) return QString();
    const auto* bytes = reinterpret_cast<const char*>(name->bytes.data());
    const auto size = qsizetype(name->bytes.size());
    // This type is Latin-1 by definition: the single byte 0xE4 is "ä" here but would be malformed
    // as UTF-8.
    if (name->type == XA_STRING) return QString::fromLatin1(bytes, size);
    if (name->type == atom("UTF8_STRING")) return QString::fromUtf8(bytes, size);
    // Compound text: its ASCII part reads as it is.
    return QString::fromLatin1(bytes, size);
  }

  // A process id is unique on one host only, and X clients may run on several, so a stated host
  // name must agree as well. When either host name is lacking, the matching id decides alone.
  bool ownWindow(Window window) {
    const auto pid = readCardinal(display, window, atom("_NET_WM_PID"), XA_CARDINAL);
    if (!pid || *pid != static_cast<unsigned long>(getpid())) return false;
    const auto machine = readProperty(display, window, XA_WM_CLIENT_MACHINE);
    if (!machine || machine->bytes.empty()) return true;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return true;
    const QByteArray stated(reinterpret_cast<const char*>(machine->bytes.data()),
                            qsizetype(machine->bytes.size()));
    return stated == QByteArray(host);
  }

  bool tapKey(Window window, KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    ErrorTrap trap(display);
    if (XTestQueryExtension(display, &event, &error, &major, &minor)) {
      // The last argument is a delay in milliseconds; CurrentTime is 0, so both events go out
      // without one.
      XTestFakeKeyEvent(display, code, True, CurrentTime);
      XTestFakeKeyEvent(display, code, False, CurrentTime);
      return !trap.failed();
    }
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.subwindow = None;
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = code;
    key.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
    key.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    return !trap.failed();
  }

  // Alt+F4 typed through XTest, for a window that takes no close request: whatever the
  // window does on Alt+F4 is up to it. XTest types into the window that has the input
  // focus, so the keys go only when that is still the window meant; without XTest they
  // cannot be typed at all.
  bool typeAltF4(Window window) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return false;
    const auto front = foreground();
    if (!front || *front != window) return false;
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    const KeyCode f4 = XKeysymToKeycode(display, XK_F4);
    if (alt == 0 || f4 == 0) return false;
    // Set only after foreground() has run, because that function sets traps of its own and each
    // clears the shared flag.
    ErrorTrap trap(display);
    // Alt goes down first and comes up last, so that F4 is struck while it is held. A key left
    // without its release would stay pressed for the whole desktop.
    XTestFakeKeyEvent(display, alt, True, CurrentTime);
    XTestFakeKeyEvent(display, f4, True, CurrentTime);
    XTestFakeKeyEvent(display, f4, False, CurrentTime);
    XTestFakeKeyEvent(display, alt, False, CurrentTime);
    return !trap.failed();
  }

  // What a window manager does on Alt+F4.
  bool requestClose(Window window) {
    const Window root = DefaultRootWindow(display);
    if (windowManagerSupports("_NET_CLOSE_WINDOW")) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = atom("_NET_CLOSE_WINDOW");
      event.xclient.format = 32;
      event.xclient.data.l[0] = CurrentTime;
      event.xclient.data.l[1] = 2;  // a request from a pager-like tool
      ErrorTrap trap(display);
      // Sent to the root window with these masks, the message reaches the window manager, which
      // does the closing. True says only that the request went out, not that the window has
      // closed.
      XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
      return !trap.failed();
    }
    const Atom deleteWindow = atom("WM_DELETE_WINDOW");
    bool supportsDelete = false;
    {
      ErrorTrap trap(display);
      Atom* protocols = nullptr;
      int count = 0;
      // A window without WM_PROTOCOLS makes this call return 0, which counts as not supporting the
      // close message.
      if (XGetWMProtocols(display, window, &protocols, &count) && !trap.failed())
        for (int i = 0; i < count; ++i) supportsDelete |= protocols[i] == deleteWindow;
      if (protocols) XFree(protocols);
    }
    if (!supportsDelete) return typeAltF4(window);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    ErrorTrap trap(display);
    XSendEvent(display, window, False, NoEventMask, &event);
    return !trap.failed();
  }
};

X11Desk::X11Desk() : d_(new Impl) {}

X11Desk::~X11Desk() {
  d_->disconnect();
  delete d_;
}

bool X11Desk::connected() {
  return d_->connect();
}

std::optional<DeskWindow> X11Desk::foregroundWindow() {
  if (!d_->connect()) return std::nullopt;
  const auto window = d_->foreground();
  if (!window) return std::nullopt;
  // The window may vanish between the requests. The result then still carries its id, with an
  // empty title and ownProcess false.
  DeskWindow result;
  result.id = *window;
  result.title = d_->titleOf(*window);
  result.ownProcess = d_->ownWindow(*window);
  return result;
}

bool X11Desk::sendKeys(quint64 window, const QString& keys) {
  if (!d_->connect() || window == 0) return false;
  const auto id = static_cast<Window>(window);
  if (keys == QLatin1String("{ESC}")) return d_->tapKey(id, XK_Escape);
  if (keys == QLatin1String("%{F4}")) return d_->requestClose(id);
  return false;
}

namespace {
WindowDesk*& installedDesk() {
  static WindowDesk* desk = nullptr;
  return desk;
}
}  // namespace

// The real desk is built on the first call made while no other is installed and then lasts until
// the program ends; installing a test desk later does not destroy it.
WindowDesk& windowDesk() {
  if (WindowDesk* desk = installedDesk()) return *desk;
  static X11Desk real;
  return real;
}

// Handing the returned pointer back in restores the earlier state: installing A over the real desk
// returns nullptr, and installing nullptr then returns A. A desk must outlive its installation,
// since only its pointer is kept.
WindowDesk* installWindowDesk(WindowDesk* desk) {
  WindowDesk* previous = installedDesk();
  installedDesk() = desk;
  return previous;
}

std::optional<DeskWindow> foregroundWindow() {
  return windowDesk().foregroundWindow();
}

bool sendKeys(quint64 window, const QString& keys) {
  return windowDesk().sendKeys(window, keys);
}

void bringToFront(QWidget* window) {
  if (!window) return;
  // Shown first, since a hidden window cannot become the active one.
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace platform
