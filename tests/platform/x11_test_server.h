#pragma once
// Test side of the desktop window layer: a private Xvfb server for the process, and
// windows of other programs (child processes) or of the client itself (this process) on
// it, which report what they receive: "ESC" for an Escape key press, "DELETE" for a
// close request (WM_DELETE_WINDOW), "SYNC" for the test's marker.
//
// The marker orders the reports: the layer waits for the server after each request, so a
// marker sent afterwards arrives after everything the layer caused. Reading up to "SYNC"
// therefore tells exactly what a window received, without waiting for a time.
//
// The tests never use the desktop of the person running them (they send close requests):
// they start their own Xvfb, and skip when there is none.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

// Xlib's macros clash with Qt's names: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace testsupport::x11 {

// The process's own Xvfb, started at first use and ended with the process.
class TestServer {
 public:
  static TestServer& get() {
    static TestServer server;
    return server;
  }
  bool available() const { return !display_.isEmpty(); }
  const QByteArray& display() const { return display_; }
  // Makes DISPLAY name the server.
  void use() const { qputenv("DISPLAY", display_); }

  ~TestServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  TestServer() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const QByteArray path = xvfb.toLocal8Bit();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      close(fds[0]);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 2);
      dup2(fds[1], 3);  // Xvfb writes the display number it chose to fd 3
      execl(path.constData(), "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten",
            "tcp", "-nolisten", "unix-abstract", "-noreset", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 30000) > 0) {
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = QByteArray(":") + QByteArray::fromStdString(number);
  }

  pid_t pid_ = -1;
  QByteArray display_;
};

inline Atom atom(Display* display, const char* name) {
  return XInternAtom(display, name, False);
}

inline void setTitle(Display* display, Window window, const QByteArray& utf8Title,
                     bool withNetName = true, const QByteArray& latin1Name = QByteArray()) {
  if (withNetName)
    XChangeProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8Title.constData()),
                    int(utf8Title.size()));
  const QByteArray plain = latin1Name.isNull() ? utf8Title : latin1Name;
  XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
}

// Tests name only the fields that matter for a case (designated initializers); the rest
// keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
struct WindowSpec {
  QByteArray title;            // UTF-8, as _NET_WM_NAME
  bool netName = true;         // false: WM_NAME only, with latin1Name
  QByteArray latin1Name;       // WM_NAME bytes when netName is false
  bool deleteProtocol = true;  // supports WM_DELETE_WINDOW
  long pid = 0;                // _NET_WM_PID; 0: none
  bool focus = true;           // takes the input focus once mapped
};

// Creates and maps the window on the display and waits until it is viewable.
inline Window createWindow(Display* display, const WindowSpec& spec) {
  const Window root = DefaultRootWindow(display);
  const Window window = XCreateSimpleWindow(display, root, 10, 10, 200, 100, 1, 0, 0xFFFFFF);
  setTitle(display, window, spec.title, spec.netName, spec.latin1Name);
  if (spec.pid > 0) {
    long pid = spec.pid;
    XChangeProperty(display, window, atom(display, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
  }
  if (spec.deleteProtocol) {
    Atom deleteWindow = atom(display, "WM_DELETE_WINDOW");
    XSetWMProtocols(display, window, &deleteWindow, 1);
  }
  XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
  XMapWindow(display, window);
  XEvent event;
  do XWindowEvent(display, window, StructureNotifyMask, &event);
  while (event.type != MapNotify);
  if (spec.focus) XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  return window;
}

// Reads the window's events up to the test's marker (or until it is closed) and names
// them: ESC, DELETE, SYNC. A close request destroys the window, as programs do.
inline QStringList drainEvents(Display* display, Window window, bool* closed = nullptr) {
  QStringList seen;
  const Atom protocols = atom(display, "WM_PROTOCOLS");
  const Atom deleteWindow = atom(display, "WM_DELETE_WINDOW");
  const Atom marker = atom(display, "QUENDAL_TEST_SYNC");
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == KeyPress && event.xkey.window == window) {
      if (XLookupKeysym(&event.xkey, 0) == XK_Escape) seen << QStringLiteral("ESC");
    } else if (event.type == ClientMessage && event.xclient.window == window) {
      if (event.xclient.message_type == marker) {
        seen << QStringLiteral("SYNC");
        return seen;
      }
      if (event.xclient.message_type == protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
        seen << QStringLiteral("DELETE");
        XDestroyWindow(display, window);
        XSync(display, False);
        if (closed) *closed = true;
        return seen;
      }
    }
  }
}

inline int ignoreXError(Display*, XErrorEvent*) {
  return 0;
}

// Sends the marker to the window from the given connection. A window that was closed in
// the meantime gets none (the error is expected).
inline void sendMarker(Display* display, Window window) {
  XSync(display, False);
  const XErrorHandler previous = XSetErrorHandler(ignoreXError);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(display, "QUENDAL_TEST_SYNC");
  event.xclient.format = 32;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XSetErrorHandler(previous);
}

// A window of another program: a child process that owns it and reports over a pipe.
class ForeignWindow {
 public:
  explicit ForeignWindow(WindowSpec spec) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const QByteArray name = qgetenv("DISPLAY");
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      Display* display = XOpenDisplay(name.constData());
      if (!display) _exit(2);
      if (spec.pid == -1) spec.pid = getpid();
      const Window window = createWindow(display, spec);
      writeLine(fds[1], "W " + std::to_string(window));
      for (;;) {
        bool closed = false;
        const QStringList seen = drainEvents(display, window, &closed);
        for (const QString& what : seen) writeLine(fds[1], what.toStdString());
        if (closed) {
          XCloseDisplay(display);
          _exit(0);
        }
      }
    }
    close(fds[1]);
    fd_ = fds[0];
    const auto first = readLine();
    if (first && first->rfind("W ", 0) == 0) window_ = std::stoul(first->substr(2));
  }
  ~ForeignWindow() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  Window window() const { return window_; }
  bool ready() const { return window_ != 0; }

  // What the window received since the last call: sends the marker through `display`
  // and reads the reports up to it; a closed window ends the list with "DELETE".
  QStringList received(Display* display) {
    if (!closed_) sendMarker(display, window_);
    QStringList seen;
    while (const auto line = readLine()) {
      seen << QString::fromStdString(*line);
      if (*line == "SYNC") break;
      if (*line == "DELETE") {
        closed_ = true;
        break;
      }
    }
    return seen;
  }
  // True when the owning program ended after its window was closed.
  bool programEnded() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return false;
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  static void writeLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] auto written = write(fd, text.data(), text.size());
  }
  std::optional<std::string> readLine() {
    std::string line;
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, 30000) > 0) {
      char c = 0;
      if (read(fd_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line += c;
    }
    return std::nullopt;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  Window window_ = 0;
  bool closed_ = false;
};

// A window of the client itself: this process owns it (its _NET_WM_PID is ours), on a
// connection of its own.
class OwnWindow {
 public:
  explicit OwnWindow(WindowSpec spec) {
    display_ = XOpenDisplay(qgetenv("DISPLAY").constData());
    if (!display_) return;
    spec.pid = getpid();
    window_ = createWindow(display_, spec);
  }
  ~OwnWindow() {
    if (display_) XCloseDisplay(display_);
  }
  OwnWindow(const OwnWindow&) = delete;
  OwnWindow& operator=(const OwnWindow&) = delete;

  Window window() const { return window_; }
  QStringList received() {
    sendMarker(display_, window_);
    return drainEvents(display_, window_);
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

}  // namespace testsupport::x11
