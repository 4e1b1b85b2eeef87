/*
 * Starts companion programs detached from the client, hands folders and web addresses to the
 * desktop, and ends the process. A command line is first split into a program and its arguments,
 * then takes the route of a direct start: path mapped, ownership checked, launcher chosen, process
 * detached. One static recorder state holds the records and the exit hook; while it is installed,
 * shell opens stop at the record, whereas program starts are still made. A restart is a program
 * start followed by an exit request, in that order, because the real end does not return.
 */
#include "platform/process.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/owned_folders.h"
#include "platform/paths.h"
#include "platform/singleinstance.h"

namespace platform {

namespace {

struct RecorderState {
  bool installed = false;
  QList<ProgramStart> starts;
  QList<ShellOpen> shellOpens;
  QList<ExitCall> exits;
  // Works with or without the recorder installed; an empty hook means none is set.
  ExitHook hook;
};

// Built on first use, so it does not depend on the order in which static objects of other source
// files are set up.
RecorderState& recorder() {
  static RecorderState state;
  return state;
}

// The program and leading arguments that run a file: the file itself when it is
// executable, else the interpreter of its "#!" line. Empty when it cannot run.
QStringList launcherFor(const QFileInfo& file) {
  if (file.isExecutable()) return {file.absoluteFilePath()};
  QFile f(file.absoluteFilePath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  // The limit keeps a binary without line ends from being read whole; trimming drops the line end,
  // which would otherwise stick to the interpreter's last argument.
  const QByteArray first = f.readLine(1024).trimmed();
  if (!first.startsWith("#!")) return {};
  // "#!/usr/bin/env python3" gives {/usr/bin/env, python3}; the script's path is then added last,
  // after the interpreter's own options.
  QStringList parts = QString::fromLocal8Bit(first.mid(2))
                          .split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return {};
  parts.append(file.absoluteFilePath());
  return parts;
}

// Whether the file at the native path may run: a plain file (no link) that the account or
// root owns and nobody else may write, in a folder whose way is the account's own (see
// owned_folders.h). What another account made or can change is never started.
bool isOwnProgram(const QString& native) {
  struct stat st {};
  // lstat describes a link itself, so S_ISREG fails for it, where stat would judge the link's
  // target. Mode 0755 passes, 0775 fails on the group's write bit.
  if (::lstat(QFile::encodeName(native).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !ownedByAccount(st) || (st.st_mode & (S_IWGRP | S_IWOTH)))
    return false;
  return !refusedFolderOnWay(QFileInfo(native).absolutePath());
}

// The ownership check comes first, so a refused file is not even opened for its "#!" line. On an
// early return processId is left as it was, which is why the caller presets it.
bool startDetached(const QFileInfo& file, const QStringList& args, qint64* processId = nullptr) {
  if (!isOwnProgram(file.absoluteFilePath())) return false;
  QStringList launcher = launcherFor(file);
  if (launcher.isEmpty()) return false;
  QProcess process;
  process.setProgram(launcher.takeFirst());
  // takeFirst has removed the program, so what is left goes before the caller's arguments:
  // {/bin/sh, /d/run.exe} with {3} runs /bin/sh with "/d/run.exe" and "3". For an executable
  // nothing is left.
  process.setArguments(launcher + args);
  process.setWorkingDirectory(file.absolutePath());
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  return process.startDetached(processId);
}

// Only the last part of the path counts, so "C:\Windows\explorer.exe" matches. Without a slash
// lastIndexOf gives -1 and the whole name is kept.
bool isExplorer(const QString& program) {
  QString name = program;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  return name.compare(QLatin1String("explorer.exe"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("explorer"), Qt::CaseInsensitive) == 0;
}

bool isWebAddress(const QString& target) {
  static const QRegularExpression scheme(QStringLiteral("^(https?|ftp)://"),
                                         QRegularExpression::CaseInsensitiveOption);
  return scheme.match(target).hasMatch() ||
         target.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

// True for "localhost" and dotted addresses in 127.0.0.0/8.
bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QStringList parts = host.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  for (const QString& p : parts) {
    bool ok = false;
    const int v = p.toInt(&ok);
    if (!ok || v < 0 || v > 255) return false;
  }
  return parts.first().toInt() == 127;
}

// _Exit runs no destructors or exit handlers and need not flush streams, so the guards and the
// buffered output must be dealt with before it.
void realEnd(int code) {
  releaseAllInstanceGuards();
  std::fflush(nullptr);
  std::_Exit(code);
}

// The call is recorded before the hook runs, so a hook that looks at the records already finds it.
// A hook takes precedence over both the recorder's plain return and the real end.
void requestExit(const ExitCall& call) {
  RecorderState& r = recorder();
  if (r.installed) r.exits.append(call);
  if (r.hook) {
    r.hook(call);
    return;
  }
  if (r.installed) return;
  realEnd(call.code);
}

}  // namespace

bool programExists(const QString& systemPath) {
  if (systemPath.trimmed().isEmpty()) return false;
  return QFileInfo(mapPath(systemPath)).isFile();
}

bool startProgram(const QString& systemPath, const QStringList& args, WindowStyle style) {
  const QString native = systemPath.trimmed().isEmpty() ? QString() : mapPath(systemPath);
  const QFileInfo file(native);
  const bool started = !native.isEmpty() && file.isFile() && startDetached(file, args);
  RecorderState& r = recorder();
  // Failed attempts are recorded too; a blank path is never mapped and leaves an empty native
  // path.
  if (r.installed) r.starts.append(ProgramStart{systemPath, native, args, style, started});
  return started;
}

// For a script the id is that of its interpreter, since that is the process started.
qint64 startWatchedProgram(const QString& systemPath, const QStringList& args, WindowStyle style) {
  const QString native = systemPath.trimmed().isEmpty() ? QString() : mapPath(systemPath);
  const QFileInfo file(native);
  qint64 processId = 0;
  const bool started = !native.isEmpty() && file.isFile() && startDetached(file, args, &processId);
  RecorderState& r = recorder();
  if (r.installed) r.starts.append(ProgramStart{systemPath, native, args, style, started});
  return started ? processId : 0;
}

bool programRunning(qint64 processId) {
  // stopProgram relies on this test as well: kill() with 0 or a negative number would address
  // process groups.
  if (processId <= 0) return false;
  // The state letter follows the program name in brackets: "Z" (zombie) and "X" (dead)
  // have ended.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  // The program name may itself hold brackets or blanks, so the last one counts: in "41 (a) b) S
  // 1" the state is "S", two places after it.
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0 || close + 2 >= line.size()) return false;
  const char state = line.at(close + 2);
  return state != 'Z' && state != 'X';
}

// Blocks the caller while it polls in steps of 10 ms, at most 100 sleeps for a grace of 1000. The
// state is read again before SIGKILL, so a process that ended in time gets no second signal.
void stopProgram(qint64 processId, int graceMs) {
  if (!programRunning(processId)) return;
  ::kill(pid_t(processId), SIGTERM);
  for (int waited = 0; waited < graceMs && programRunning(processId); waited += 10) ::usleep(10000);
  if (programRunning(processId)) ::kill(pid_t(processId), SIGKILL);
}

// inWord is kept apart from the text so that "" still gives an empty argument. Quotes may sit
// inside a word: a"b c"d becomes the single argument ab cd. An unclosed quote runs to the end.
QStringList splitCommandLine(const QString& text) {
  QStringList out;
  QString current;
  bool quoted = false;
  bool inWord = false;
  for (QChar c : text) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
      if (inWord) out.append(current);
      current.clear();
      inWord = false;
    } else {
      current += c;
      inWord = true;
    }
  }
  if (inWord) out.append(current);
  return out;
}

bool Shell(const QString& commandLine, WindowStyle style) {
  const QString line = commandLine.trimmed();
  if (line.isEmpty()) return false;
  QString program;
  QString rest;
  if (line.startsWith(QLatin1Char('"'))) {
    const int close = line.indexOf(QLatin1Char('"'), 1);
    program = close < 0 ? line.mid(1) : line.mid(1, close - 1);
    rest = close < 0 ? QString() : line.mid(close + 1);
  } else {
    const int firstBlank = line.indexOf(QLatin1Char(' '));
    program = firstBlank < 0 ? line : line.left(firstBlank);
    rest = firstBlank < 0 ? QString() : line.mid(firstBlank);
    // An unquoted path with blanks: the shortest leading part that names a file wins.
    for (int i = firstBlank; i >= 0; i = line.indexOf(QLatin1Char(' '), i + 1)) {
      // For "c:\my files\x.exe 3" this tries "c:\my", then "c:\my files\x.exe". When no part names
      // a file, the first word set above stays.
      if (programExists(line.left(i))) {
        program = line.left(i);
        rest = line.mid(i);
        break;
      }
    }
  }
  // The rest is passed on unsplit, so a folder name with blanks stays in one piece.
  if (isExplorer(program)) return openWithShell(rest.trimmed(), style);
  return startProgram(program, splitCommandLine(rest), style);
}

bool openWithShell(const QString& target, WindowStyle style) {
  RecorderState& r = recorder();
  // Comes before every check, so tests see the target untrimmed and get true even for one that
  // would be refused below.
  if (r.installed) {
    r.shellOpens.append(ShellOpen{target, style});
    return true;
  }
  const QString t = target.trimmed();
  if (t.isEmpty()) return false;
  if (isWebAddress(t)) {
    const QUrl url = QUrl::fromUserInput(t);
    if (!url.isValid()) return false;
    if (qgetenv("QUENDAL_LOOPBACK_ONLY") == "1" && !isLoopbackHost(url.host())) return false;
    return QDesktopServices::openUrl(url);
  }
  const QString native = mapPath(t);
  if (!QFileInfo::exists(native)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(native));
}

void setExitHook(ExitHook hook) {
  recorder().hook = std::move(hook);
}

void endProgram(int code) {
  requestExit(ExitCall{ExitKind::End, code});
}

QString restartProgramPath() {
  return DataFolder::file(QStringLiteral("Zelmor.exe"));
}

void restartProgram(WindowStyle style) {
  startProgram(restartProgramPath(), {}, style);
  requestExit(ExitCall{ExitKind::Restart, 0});
}

void ProcessRecorder::install() {
  recorder().installed = true;
}

// Keeps the records and the hook; clear() removes those, and in turn leaves the recorder
// installed.
void ProcessRecorder::uninstall() {
  recorder().installed = false;
}

bool ProcessRecorder::installed() {
  return recorder().installed;
}

void ProcessRecorder::clear() {
  RecorderState& r = recorder();
  r.starts.clear();
  r.shellOpens.clear();
  r.exits.clear();
  r.hook = nullptr;
}

// A reference to the live list: later starts appear in it and clear() empties it, so copy it to
// keep a snapshot.
const QList<ProgramStart>& ProcessRecorder::starts() {
  return recorder().starts;
}

const QList<ShellOpen>& ProcessRecorder::shellOpens() {
  return recorder().shellOpens;
}

const QList<ExitCall>& ProcessRecorder::exits() {
  return recorder().exits;
}

}  // namespace platform
