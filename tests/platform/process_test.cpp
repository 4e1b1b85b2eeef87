/*
 * Checks how programs are started, ended and opened, with small shell scripts standing in the
 * place of real programs. A script writes its arguments and working folder into a marker file, and
 * the test waits for that file because the program runs detached. ProcessRecorder gives the second
 * view: it lists the starts, shell opens and program ends that were asked for, and keeps an end
 * from really ending the test process. Tests compare its lists from the first entry on, so it has
 * to be installed and empty when a test begins.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <functional>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/username.h"
#include "support/other_account.h"

namespace {

using platform::ExitCall;
using platform::ExitKind;
using platform::ProcessRecorder;
using platform::WindowStyle;

// A companion program stand-in: writes its arguments, one per line, and its working
// folder into <its folder>/<marker>, atomically, so the test never reads half a file.
QString companionScript(const QString& marker) {
  // arg() fills just the %1, since a place marker needs a digit and printf's %s has none. The
  // quoted "$@" keeps an argument such as "a b" on one line, and $0 leads to the script's own
  // folder whatever the working folder is. The mv stays within that folder, so it is a plain
  // rename.
  return QStringLiteral(
             "#!/bin/sh\n"
             "out=\"$(dirname \"$0\")/%1\"\n"
             "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; printf 'cwd=%s\\n' \"$(pwd -P)\"; "
             "} "
             "> \"$out.tmp\"\n"
             "mv \"$out.tmp\" \"$out\"\n")
      .arg(marker);
}

// Writes the file first, as the permissions can be changed only once it exists. A failed ASSERT
// leaves this helper but not the calling test, which then goes on without a usable program.
void placeProgram(const QString& systemPath, const QByteArray& content, bool executable) {
  ASSERT_TRUE(platform::writeFileAtomic(systemPath, content));
  QFile f(platform::mapPath(systemPath));
  auto perms = f.permissions();
  // On Unix Qt maps both ExeOwner and ExeUser to the owner's execute bit, so both must be cleared:
  // one left over would set the bit again.
  if (executable)
    perms |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
  else
    perms &= ~(QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup |
               QFileDevice::ExeOther);
  ASSERT_TRUE(f.setPermissions(perms));
}

// Waits (at most 30 s: a start takes its time on a busy machine) for the file the detached
// program writes; its lines, or nullopt.
std::optional<QStringList> waitForMarker(const QString& systemPath) {
  const QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired()) {
    // A marker that is not there yet reads as nullopt and leads to another short wait. Skipping
    // empty parts drops the piece after the last line end, but would also drop an empty argument,
    // so this cannot show one.
    if (auto text = platform::readFileBytes(systemPath))
      return QString::fromUtf8(*text).split('\n', Qt::SkipEmptyParts);
    QThread::msleep(10);
  }
  return std::nullopt;
}

// Resolves links just as "pwd -P" does in the script; otherwise a root reached through a link
// would have two spellings. The result is empty for a folder that does not exist, so the program
// has to be placed first.
QString nativeFolder(const QString& systemFolder) {
  return QFileInfo(platform::mapPath(systemFolder)).canonicalFilePath();
}

TEST(ProgramStart, RunsTheMappedProgramDetachedWithItsArguments) {
  struct Case {
    const char* program;
    bool executable;  // a script without the execute bit runs through its "#!" line
  } cases[] = {{"c:\\ProgramData\\Qor\\quendal\\Kavrin.exe", true},
               {"c:\\ProgramData\\Qor\\quendal\\OASIS\\Pellvarn.exe", false}};
  for (const auto& c : cases) {
    const QString program = c.program;
    // The + 1 keeps the backslash, so a file name can be added directly. The two programs lie in
    // different folders, which stops the second case from finding the first one's ran.txt.
    const QString folder = program.left(program.lastIndexOf('\\') + 1);
    placeProgram(program, companionScript("ran.txt").toUtf8(), c.executable);

    EXPECT_TRUE(
        platform::startProgram(program, {"3", "a b", "Müller---7"}, WindowStyle::Maximized));
    const auto lines = waitForMarker(folder + "ran.txt");
    ASSERT_TRUE(lines.has_value()) << c.program;
    // The last line shows that a program runs in its own folder rather than in that of the test.
    EXPECT_EQ(*lines, QStringList({"3", "a b", "Müller---7", "cwd=" + nativeFolder(folder)}));
  }
  const auto& starts = ProcessRecorder::starts();
  // A fatal check, because the indexes below would run past the end of a shorter list.
  ASSERT_EQ(starts.size(), 2);
  EXPECT_EQ(starts[0].systemPath, "c:\\ProgramData\\Qor\\quendal\\Kavrin.exe");
  EXPECT_EQ(starts[0].nativePath, platform::mapPath("c:\\ProgramData\\Qor\\quendal\\Kavrin.exe"));
  EXPECT_EQ(starts[0].args, QStringList({"3", "a b", "Müller---7"}));
  EXPECT_EQ(starts[0].style, WindowStyle::Maximized);
  EXPECT_TRUE(starts[0].started);
  EXPECT_TRUE(starts[1].started);
}

TEST(ProgramStart, MissingOrUnrunnableProgramsFailAndAreRecordedAsFailed) {
  DataFolder::create();
  // The length is given because the data contains a zero byte; without it the array would end
  // after three bytes. There is no "#!" line either, so the file cannot run as a script.
  placeProgram(DataFolder::file("Soravin.exe"), QByteArray("MZ\x90\0\3", 5), false);
  struct Case {
    QString program;
  } cases[] = {
      {DataFolder::file("Zelmor.exe")},   // missing
      {DataFolder::file("Soravin.exe")},  // a Windows program cannot run here
      {DataFolder::Path},                 // a folder is no program
      {""},
      {"   "},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(platform::startProgram(c.program)) << c.program.toStdString();
  EXPECT_FALSE(platform::programExists(DataFolder::file("Zelmor.exe")));
  // Existing and being startable are separate questions: this file exists although its start has
  // just failed, while a folder does not count as a program.
  EXPECT_TRUE(platform::programExists(DataFolder::file("Soravin.exe")));
  EXPECT_FALSE(platform::programExists(DataFolder::Path));
  // One entry for each row: even an empty or blank name leaves a failed start on record.
  ASSERT_EQ(ProcessRecorder::starts().size(), 5);
  for (const auto& s : ProcessRecorder::starts()) EXPECT_FALSE(s.started);
}

// The programs run as the station's account, and the updater as root: a program another
// account made or may change is never started, nor one a link stands for, nor one in a
// folder another account may write in. The start fails and is recorded as failed.
TEST(ProgramStart, WhatAnotherAccountOwnsOrMayChangeIsNeverStarted) {
  const QString program = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\OASIS\\Pellvarn.exe");
  const QString native = platform::mapPath(program);
  const QString folder = QFileInfo(native).absolutePath();
  struct Case {
    const char* what;
    // Set where the case must hand a file to another account, which takes rights the test run may
    // not have; such a case can then be passed over.
    bool needsOwners;
    std::function<void()> prepare;  // on the station's own program in its own folder
  };
  // Each prepare step spoils one thing about a program that is otherwise fit to start, so a
  // refusal can be put down to that one change. The lambdas refer to native and folder, which
  // outlive the table.
  const Case cases[] = {
      {"the other account's program", true,
       [&] { ASSERT_TRUE(testsupport::giveToOtherAccount(native)); }},
      {"a program everybody may write", false,
       [&] { ASSERT_EQ(::chmod(QFile::encodeName(native).constData(), 0777), 0); }},
      {"a program its group may write", false,
       [&] { ASSERT_EQ(::chmod(QFile::encodeName(native).constData(), 0775), 0); }},
      {"a link in the program's place", false,
       [&] {
         // The content and rights stay reachable under the old name, so the link itself is the one
         // thing that changed. QFile::link takes the target first and the name of the link second.
         ASSERT_TRUE(QFile::rename(native, folder + "/real.exe"));
         ASSERT_TRUE(QFile::link(folder + "/real.exe", native));
       }},
      {"a program in a folder everybody may write in", false,
       [&] { ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (testsupport::passedOverWithoutOwners(c.what, c.needsOwners)) continue;
    // Emptying the root undoes the previous case; otherwise its link, foreign owner or open folder
    // rights would carry over into this one.
    QDir(platform::rootFolder()).removeRecursively();
    placeProgram(program, companionScript("ran.txt").toUtf8(), true);
    // A failed ASSERT inside the lambda returns from the lambda alone, so the starts below are
    // still tried and the failure is reported beside them.
    c.prepare();
    ProcessRecorder::clear();

    EXPECT_FALSE(platform::startProgram(program));
    // The watched start signals failure with 0 instead of false. It records in the same list,
    // hence the two entries expected below.
    EXPECT_EQ(platform::startWatchedProgram(program), 0);

    ASSERT_EQ(ProcessRecorder::starts().size(), 2);
    for (const auto& s : ProcessRecorder::starts()) EXPECT_FALSE(s.started);
  }
}

// Quotes group text but do not end a word: "a b" in quotes followed directly by c gives the one
// argument "a bc". An empty pair of quotes counts as an argument, a run of blanks does not, and
// backslashes stay ordinary characters.
TEST(ShellCommandLine, SplitsLikeTheStation) {
  struct Case {
    const char* text;
    QStringList args;
  } cases[] = {
      {"", {}},
      {"  ", {}},
      {"3", {"3"}},
      {"a  b\tc ", {"a", "b", "c"}},
      {"/s \"c:\\windows\\system32\\unicows.dll\"", {"/s", "c:\\windows\\system32\\unicows.dll"}},
      {"\"a b\"c d", {"a bc", "d"}},
      {"\"\" x", {"", "x"}},
      {"key---1---7---c:\\x---80", {"key---1---7---c:\\x---80"}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::splitCommandLine(c.text), c.args) << c.text;
}

TEST(ShellCommandLine, StartsTheProgramOrOpensWithExplorer) {
  placeProgram(DataFolder::file("Lurado.exe"), companionScript("lurado.txt").toUtf8(), true);
  placeProgram("c:\\Program Files\\Qor\\Himbrek.exe", companionScript("himbrek.txt").toUtf8(),
               true);

  EXPECT_TRUE(platform::Shell(DataFolder::file("Lurado.exe") + " 3", WindowStyle::Minimized));
  auto lurado = waitForMarker(DataFolder::file("lurado.txt"));
  ASSERT_TRUE(lurado.has_value());
  EXPECT_EQ(lurado->first(), "3");

  // An unquoted path with a blank, as the station resolves it, and a quoted one.
  EXPECT_TRUE(platform::Shell("c:\\Program Files\\Qor\\Himbrek.exe x y"));
  auto himbrek = waitForMarker("c:\\Program Files\\Qor\\himbrek.txt");
  ASSERT_TRUE(himbrek.has_value());
  // mid(0, 2) leaves out the line with the working folder that the script adds after the
  // arguments.
  EXPECT_EQ(himbrek->mid(0, 2), QStringList({"x", "y"}));
  // The old marker has to go first, or the next wait would return at once with the lines of this
  // run, "x" and "y".
  ASSERT_TRUE(platform::deleteFile("c:\\Program Files\\Qor\\himbrek.txt"));
  EXPECT_TRUE(platform::Shell("\"c:\\Program Files\\Qor\\Himbrek.exe\" \"x y\""));
  himbrek = waitForMarker("c:\\Program Files\\Qor\\himbrek.txt");
  ASSERT_TRUE(himbrek.has_value());
  EXPECT_EQ(himbrek->first(), "x y");

  EXPECT_FALSE(platform::Shell("regsvr32 /s \"c:\\windows\\system32\\unicows.dll\""));
  EXPECT_FALSE(platform::Shell(""));

  // explorer.exe opens the folder or the page through the desktop; nothing is started.
  EXPECT_TRUE(platform::Shell("explorer.exe c:\\ProgramData\\Qor\\quendal\\CovidLog"));
  EXPECT_TRUE(platform::Shell("C:\\Windows\\EXPLORER.EXE http://127.0.0.1:8080/update/",
                              WindowStyle::Maximized));

  const auto& starts = ProcessRecorder::starts();
  // The four are Lurado, Himbrek twice and regsvr32, which failed. The empty command line leaves
  // no entry, unlike an empty name given to startProgram, and the two explorer.exe calls appear
  // under shellOpens() instead.
  ASSERT_EQ(starts.size(), 4);
  EXPECT_EQ(starts[0].args, QStringList({"3"}));
  EXPECT_EQ(starts[0].style, WindowStyle::Minimized);
  EXPECT_EQ(starts[1].systemPath, "c:\\Program Files\\Qor\\Himbrek.exe");
  EXPECT_EQ(starts[3].systemPath, "regsvr32");
  EXPECT_FALSE(starts[3].started);
  const auto& opens = ProcessRecorder::shellOpens();
  ASSERT_EQ(opens.size(), 2);
  EXPECT_EQ(opens[0].target, "c:\\ProgramData\\Qor\\quendal\\CovidLog");
  // No style was passed for the folder, so this is the default; the page keeps the one it was
  // given.
  EXPECT_EQ(opens[0].style, WindowStyle::Normal);
  EXPECT_EQ(opens[1].target, "http://127.0.0.1:8080/update/");
  EXPECT_EQ(opens[1].style, WindowStyle::Maximized);
}

TEST(ShellOpenReal, RefusesWhatItMustNotOpen) {
  // With the recorder off the desktop handler would be asked; these are all refused
  // before that: addresses off the loopback net (QUENDAL_LOOPBACK_ONLY=1 in tests) and
  // missing folders.
  ASSERT_EQ(qgetenv("QUENDAL_LOOPBACK_ONLY"), "1");
  // From here to install() calls are not caught by the recorder. The checks in between are
  // non-fatal, so a failure cannot leave the test with the recorder still off.
  ProcessRecorder::uninstall();
  // Two of the hosts merely begin like a loopback address: one runs on into a domain name, the
  // other has an extra digit in its first number. Comparing the leading characters alone would let
  // them through.
  for (const char* target : {"http://192.168.0.20/", "https://example.com/download",
                             "www.example.com", "http://127.0.0.1.example.com/",
                             "http://1270.0.0.1/", "c:\\ProgramData\\Qor\\quendal\\CovidLog", ""})
    EXPECT_FALSE(platform::openWithShell(target)) << target;
  ProcessRecorder::install();
  EXPECT_TRUE(ProcessRecorder::shellOpens().isEmpty());
}

TEST(ProgramEnd, EndAndRestartAreRecordedInsteadOfEnding) {
  placeProgram(platform::restartProgramPath(), companionScript("restarted.txt").toUtf8(), true);
  EXPECT_EQ(platform::restartProgramPath(), "c:\\ProgramData\\Qor\\quendal\\Zelmor.exe");

  // Both calls return here, which the checks below depend on; the exit code 3 has to turn up
  // unchanged in the record.
  platform::endProgram(3);
  platform::restartProgram(WindowStyle::Maximized);
  // A restart counts as an end of its own kind with code 0, and its program start is listed
  // separately under starts().
  EXPECT_EQ(ProcessRecorder::exits(),
            QList<ExitCall>({{ExitKind::End, 3}, {ExitKind::Restart, 0}}));
  ASSERT_EQ(ProcessRecorder::starts().size(), 1);
  EXPECT_EQ(ProcessRecorder::starts()[0].systemPath, platform::restartProgramPath());
  EXPECT_EQ(ProcessRecorder::starts()[0].style, WindowStyle::Maximized);
  EXPECT_TRUE(waitForMarker(DataFolder::file("restarted.txt")).has_value());
}

TEST(ProgramEnd, RestartStartsZelmorFirstAndEndsEvenWithoutIt) {
  // The hook sees the state at the moment the program would end.
  QList<int> startsWhenEnding;
  // The hook refers to a local list, so it must be gone before the test returns; clear() further
  // down removes it.
  platform::setExitHook([&](const ExitCall& call) {
    EXPECT_EQ(call.kind, ExitKind::Restart);
    startsWhenEnding << ProcessRecorder::starts().size();
  });
  platform::restartProgram();  // Zelmor missing
  placeProgram(platform::restartProgramPath(), companionScript("z.txt").toUtf8(), true);
  platform::restartProgram();
  // Each number is the count of starts at the moment of ending. 1 and then 2 mean that the start
  // was on record before the end both times, the failed one included; the reverse order would give
  // 0 and 1.
  EXPECT_EQ(startsWhenEnding, QList<int>({1, 2}));
  EXPECT_FALSE(ProcessRecorder::starts()[0].started);
  EXPECT_TRUE(ProcessRecorder::starts()[1].started);
  EXPECT_EQ(ProcessRecorder::exits().size(), 2);
  EXPECT_TRUE(waitForMarker(DataFolder::file("z.txt")).has_value());

  // clear() takes the hook away again: the next end is only recorded.
  ProcessRecorder::clear();
  platform::endProgram();
  // Still two entries: the end just recorded did not reach the hook.
  EXPECT_EQ(startsWhenEnding.size(), 2);
  EXPECT_EQ(ProcessRecorder::exits(), QList<ExitCall>({{ExitKind::End, 0}}));
}

// An empty result stands for a name that cannot be used. Dots are fine inside a name but not as
// all there is to it, even with a blank between them; separators, colons, wildcards and control
// characters rule a name out.
TEST(UserName, ComesFromTheEnvironmentAndMustBeUsableInAPath) {
  struct Case {
    const char* name;
    const char* usable;
  } cases[] = {
      {"kasse1", "kasse1"},
      {"Jörg Müller", "Jörg Müller"},
      {"first.last", "first.last"},
      {"", ""},
      {"..", ""},
      {". .", ""},
      {"../../etc", ""},
      {"a\\b", ""},
      {"c:x", ""},
      {"a*", ""},
      {"tab\there", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::usableUserName(QString::fromUtf8(c.name)), QString::fromUtf8(c.usable))
        << c.name;
  // These two lengths mark the limit: 254 characters pass unchanged, while 255 give an empty
  // result rather than a shortened name.
  EXPECT_EQ(platform::usableUserName(QString(254, 'a')), QString(254, 'a'));
  EXPECT_EQ(platform::usableUserName(QString(255, 'a')), "");

  // The environment belongs to the whole process, so the values are kept for the tests that
  // follow. qgetenv gives a null array for an unset variable, which the loop at the end tells from
  // one set to empty text.
  const QByteArray saved[] = {qgetenv("USER"), qgetenv("LOGNAME"), qgetenv("USERNAME")};
  qputenv("USER", "kasse1");
  EXPECT_EQ(platform::userName(), "kasse1");
  // USER has to go before LOGNAME is tried, or its valid name would still answer.
  qunsetenv("USER");
  qputenv("LOGNAME", "../x");
  EXPECT_EQ(platform::userName(), "");
  qunsetenv("LOGNAME");
  qunsetenv("USERNAME");
  EXPECT_EQ(platform::userName(), "");
  const char* vars[] = {"USER", "LOGNAME", "USERNAME"};
  // All three are unset by now, so a variable that was missing at the start simply stays missing.
  // The order of vars must match that of saved.
  for (int i = 0; i < 3; ++i)
    if (!saved[i].isNull()) qputenv(vars[i], saved[i]);
}

}  // namespace
