#pragma once
// Starting companion programs, opening folders and web pages, ending and restarting.
//
// Companion programs are named by their system paths (DataFolder + "Zelmor.exe"); the
// path layer maps them into the data root and the mapped file is started detached: the
// client never waits for it and its standard channels go to the null device. On this
// platform a ".exe" there is an executable or a script: an executable file is run as it
// is; a file without the execute bit that begins with "#!" is run by the interpreter its
// first line names; anything else cannot start. Nor does a program that another account
// owns or may write, a link in a program's place, or one in a folder that is not the
// account's own (platform::refusedFolderOnWay): the programs run as the station's account,
// and as root. The window style is only recorded.
//
// Ending goes through a replaceable hook. The real end releases the single-instance
// guards, flushes the standard streams and ends the process at once, like the station's
// End: nothing after the call runs, no event is processed. In tests (ProcessRecorder
// installed, as the test main does before every test) the call is only recorded and
// returns, so a caller must return on its own right after asking to end.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// The station's window styles for a program start (the numbers are the station's own).
enum class WindowStyle {
  Hide = 0,
  Normal = 1,     // normal window with focus
  Minimized = 2,  // minimised with focus
  Maximized = 3,  // maximised with focus
  NormalNoFocus = 4,
  MinimizedNoFocus = 6,
};

// True when the system path names an existing file.
bool programExists(const QString& systemPath);

// Starts the program detached with its arguments; false when it does not exist or cannot
// start. Callers that go on regardless may ignore the result.
bool startProgram(const QString& systemPath, const QStringList& args = {},
                  WindowStyle style = WindowStyle::Normal);

// Starts the program detached as startProgram does and returns its process id, so that a
// caller can follow it: 0 when it does not exist or cannot start.
qint64 startWatchedProgram(const QString& systemPath, const QStringList& args = {},
                           WindowStyle style = WindowStyle::Normal);
// True while the process started so is running (an ended one that nobody has reaped yet
// counts as ended).
bool programRunning(qint64 processId);
// Asks the process to end, and ends it at once when it is still there after `graceMs`.
void stopProgram(qint64 processId, int graceMs = 1000);

// Starts a whole command line as the station's Shell does: "c:\...\Lurado.exe 3".
// The program is the quoted first part, else the shortest leading part (ending before a
// blank) that names an existing file, else the first word; the rest is split into
// arguments by splitCommandLine. "explorer.exe <folder or web address>" goes to
// openWithShell. False when nothing was started.
bool Shell(const QString& commandLine, WindowStyle style = WindowStyle::Normal);

// Splits arguments at blanks and tabs; double quotes group (and are removed);
// backslashes are plain characters. "a \"b c\" d" -> {a, b c, d}.
QStringList splitCommandLine(const QString& text);

// Opens a folder (system path) or a web address ("http://...", "https://...", "www...")
// with the desktop's handler, as explorer.exe does. False when the folder does not exist,
// the handler refuses, or (with QUENDAL_LOOPBACK_ONLY=1) the address is not on 127.x.x.x
// or localhost. With the recorder installed it is recorded and nothing is opened (true).
bool openWithShell(const QString& target, WindowStyle style = WindowStyle::Normal);

// How the program is asked to end.
enum class ExitKind { End, Restart };
struct ExitCall {
  ExitKind kind = ExitKind::End;
  int code = 0;
  bool operator==(const ExitCall&) const = default;
};
using ExitHook = std::function<void(const ExitCall&)>;

// Replaces what endProgram and restartProgram do at their end; an empty hook puts the
// real end back (or the recording of the installed recorder).
void setExitHook(ExitHook hook);

// Ends the program with the exit code (the station's End).
void endProgram(int code = 0);

// The restart program: started, it starts the client again.
QString restartProgramPath();  // DataFolder + "Zelmor.exe"

// Restarts the client: starts the restart program (window style as given; a missing one
// is passed over) and then ends the program (ExitKind::Restart, code 0).
void restartProgram(WindowStyle style = WindowStyle::Normal);

// One program start as it was asked for.
struct ProgramStart {
  QString systemPath;  // as the caller named it
  QString nativePath;  // where it was looked for
  QStringList args;
  WindowStyle style = WindowStyle::Normal;
  bool started = false;  // false: missing or could not start
};

struct ShellOpen {
  QString target;
  WindowStyle style = WindowStyle::Normal;
};

// The test side of this layer. While installed: every program start is recorded (and
// really made, so tests can place scripts and see them run; failed starts are recorded
// with started = false); folder and web opens are recorded and not made; ends and
// restarts are recorded and the program goes on (unless a hook was set).
class ProcessRecorder {
 public:
  static void install();
  static void uninstall();
  static bool installed();
  // Empties the records and removes a hook set with setExitHook.
  static void clear();

  static const QList<ProgramStart>& starts();
  static const QList<ShellOpen>& shellOpens();
  static const QList<ExitCall>& exits();
};

}  // namespace platform
