/*
 * Runs a private smart-card daemon for the tests and asks it about readers and cards. The first
 * call of shared() builds the one instance, and start() then picks ports, writes the reader
 * configuration, opens the listening socket, forks the daemon and polls until all its slots are
 * listed. The order matters: ports go into the configuration, and socket, arguments and
 * environment must be complete before the fork. Queries go through the pcsc layer with any
 * installed substitute set aside for the duration. The child's pid is the state that start() and
 * stop() share, with -1 meaning that there is nothing to end.
 */
#include "private_pcscd.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pcsc.h"

extern char** environ;

namespace devicestest {

namespace {

namespace pcsc = platform::pcsc;

// These names go into the reader configuration and, with a slot suffix, into the names start()
// waits for, so both uses must keep the same constants.
const QString AcceptedName = QStringLiteral("ACR122U PICC");
const QString OtherName = QStringLiteral("Virtual PCD");

// A port on 127.0.0.1 that is free now, with the next one free as well (a reader's two
// slots listen on port and port + 1).
int freePortPair() {
  // Binds on all interfaces, so a port in use on just one address counts as taken. SO_REUSEADDR
  // keeps connections lingering from an earlier run from making a port look busy.
  auto bindable = [](int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    int yes = 1;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool ok = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return ok;
  };
  // Port 0 in the zeroed address lets the kernel choose. The probe is closed before the check,
  // because its own binding would make the port look taken.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    const int port = ntohs(address.sin_port);
    ::close(probe);
    // The limit keeps the second slot's port valid: the highest pair accepted is 65533 and 65534.
    // A port of 0 means that no address was obtained.
    if (port > 0 && port < 65534 && bindable(port) && bindable(port + 1)) return port;
  }
  return 0;
}

QString findDriver() {
  for (const QString& name :
       {QStringLiteral("libifdvpcd.so.0.8"), QStringLiteral("libifdvpcd.so")}) {
    const QString path = QStringLiteral("/usr/lib/pcsc/drivers/serial/") + name;
    if (QFile::exists(path)) return path;
  }
  return QString();
}

bool writeText(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(text.toUtf8()) == text.toUtf8().size();
}

// The virtual driver takes its TCP port from the part after the colon, so port 40001 gives
// "DEVICENAME /dev/null:40001".
QString readerConf(const QString& name, int port, const QString& driver) {
  return QStringLiteral("FRIENDLYNAME \"%1\"\nDEVICENAME /dev/null:%2\nLIBPATH %3\n")
      .arg(name)
      .arg(port)
      .arg(driver);
}

// The reader names the real calls list now; empty when the daemon does not answer.
QStringList listedReaders() {
  // A test may have its own calls installed. They are set aside so that the daemon itself is
  // asked, and put back before returning, so every path must reach the second install.
  pcsc::Api* previous = pcsc::install(nullptr);
  pcsc::Api& calls = pcsc::api();
  QStringList names;
  pcsc::Context context = 0;
  if (calls.establishContext(pcsc::Scope::User, context) == pcsc::Success) {
    QByteArray list;
    if (calls.listReaders(context, list, 4096) == pcsc::Success) names = pcsc::readerNames(list);
    calls.releaseContext(context);
  }
  pcsc::install(previous);
  return names;
}

}  // namespace

QString PrivatePcscd::acceptedReader(int slot) {
  return AcceptedName + QStringLiteral(" 00 0%1").arg(slot);
}

QString PrivatePcscd::otherReader(int slot) {
  return OtherName + QStringLiteral(" 00 0%1").arg(slot);
}

// A failed start is remembered too: later calls return nullptr with the same reason at once
// instead of waiting through another attempt. The static pointer's destructor ends the daemon when
// the program exits.
PrivatePcscd* PrivatePcscd::shared(QString* whyNot) {
  static std::unique_ptr<PrivatePcscd> daemon;
  static QString failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::unique_ptr<PrivatePcscd> started(new PrivatePcscd);
    if (started->start(&failure)) daemon = std::move(started);
  }
  if (!daemon && whyNot) *whyNot = failure;
  return daemon.get();
}

PrivatePcscd::~PrivatePcscd() {
  stop();
}

bool PrivatePcscd::start(QString* whyNot) {
  const QString daemon = QStandardPaths::findExecutable(
      QStringLiteral("pcscd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
  const QString driver = findDriver();
  // The reason must begin with "not installed", since notInstalled() recognises a missing package
  // by that prefix. The other reasons below must not begin so.
  if (daemon.isEmpty() || driver.isEmpty()) {
    *whyNot = QStringLiteral("not installed: ") +
              (daemon.isEmpty() ? QStringLiteral("pcscd (package pcscd)")
                                : QStringLiteral("the vpcd driver (package vsmartcard-vpcd)"));
    return false;
  }
  const QByteArray socketPath = qgetenv("PCSCLITE_CSOCK_NAME");
  // The path must leave room for a closing zero in sun_path. The copy below brings none and relies
  // on the zeroed address.
  if (socketPath.isEmpty() || socketPath.size() >= int(sizeof(sockaddr_un::sun_path))) {
    *whyNot = QStringLiteral("the test main names no usable PCSCLITE_CSOCK_NAME");
    return false;
  }
  if (!dir_.isValid()) {
    *whyNot = QStringLiteral("no temporary folder");
    return false;
  }
  acceptedPort_ = freePortPair();
  otherPort_ = freePortPair();
  if (acceptedPort_ == 0 || otherPort_ == 0 || acceptedPort_ == otherPort_) {
    *whyNot = QStringLiteral("no free ports for the virtual readers");
    return false;
  }

  // The second reader needs its own copy of the driver: it keeps its sockets in globals.
  const QString conf = dir_.filePath(QStringLiteral("conf"));
  const QString driverCopy = dir_.filePath(QStringLiteral("libifdvpcd-other.so"));
  if (!QDir().mkpath(conf) || !QFile::copy(driver, driverCopy) ||
      !writeText(conf + QStringLiteral("/accepted.conf"),
                 readerConf(AcceptedName, acceptedPort_, driver)) ||
      !writeText(conf + QStringLiteral("/other.conf"),
                 readerConf(OtherName, otherPort_, driverCopy))) {
    *whyNot = QStringLiteral("cannot write the reader configuration");
    return false;
  }

  // The listening socket, handed to the daemon as its fd 3.
  ::unlink(socketPath.constData());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
  // Listening starts before the daemon exists, so early connections queue in the backlog until it
  // accepts them.
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0) {
    *whyNot = QStringLiteral("cannot listen on ") + QString::fromLocal8Bit(socketPath);
    if (listener >= 0) ::close(listener);
    return false;
  }
  const QByteArray logPath = QFile::encodeName(dir_.filePath(QStringLiteral("pcscd.log")));
  const int logFile = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Both well above the descriptors the child sets up.
  const int socketFd = ::fcntl(listener, F_DUPFD_CLOEXEC, 10);
  // If a descriptor were already 3, dup2 onto itself would do nothing and leave close-on-exec set,
  // and the daemon would lose its socket.
  const int logFd = ::fcntl(logFile, F_DUPFD_CLOEXEC, 10);
  ::close(listener);
  ::close(logFile);

  // Everything the child needs is prepared before the fork: after it only plain system
  // calls run.
  const std::string program = QFile::encodeName(daemon).toStdString();
  const std::string confArg = QFile::encodeName(conf).toStdString();
  std::vector<std::string> args{program, "--foreground", "--info", "--config", confArg};
  std::vector<char*> argv;
  // argv points into the strings of args, as envp does into environment, so neither vector may
  // change once the pointers are taken.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LISTEN_", 7) != 0) environment.emplace_back(*e);
  environment.emplace_back("LISTEN_FDS=1");
  // The pid is known only in the child, so twenty blanks reserve room for its digits. This entry
  // must stay last, because pidText is found as the one before the closing null.
  environment.emplace_back("LISTEN_PID=" + std::string(20, ' '));
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* pidText = envp[envp.size() - 2] + std::strlen("LISTEN_PID=");
  ::mkdir("/run/pcscd", 0755);

  const pid_t child = ::fork();
  // The parent-death signal is tied to the thread that forks, so the daemon also gets SIGTERM if
  // that thread ends without stop().
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::dup2(socketFd, 3);  // dup2 leaves the new descriptor open across exec
    ::dup2(logFd, 1);
    ::dup2(logFd, 2);
    // A private /run/pcscd: the daemon's pid file stays out of the system's.
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
      ::mount("tmpfs", "/run/pcscd", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755");
    // Digits come out lowest first and are then reversed: pid 4127 is collected as 7, 2, 1, 4 and
    // written as "4127". Doing this by hand avoids allocation after the fork.
    char digits[20];
    int n = 0;
    for (pid_t self = ::getpid(); self > 0 && n < 20; self /= 10)
      digits[n++] = char('0' + self % 10);
    for (int i = 0; i < n; ++i) pidText[i] = digits[n - 1 - i];
    pidText[n] = '\0';
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(socketFd);
  ::close(logFd);
  if (child < 0) {
    *whyNot = QStringLiteral("cannot start pcscd");
    return false;
  }
  pid_ = child;

  // Ready when all four slots are listed.
  const QStringList expected{acceptedReader(0), acceptedReader(1), otherReader(0), otherReader(1)};
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 60000) {
    int status = 0;
    // This also catches a failed exec, which exits with 127. The pid is cleared because the
    // process has been reaped and its number may be reused.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *whyNot = QStringLiteral("pcscd ended at once:\n") + logTail();
      return false;
    }
    const QStringList names = listedReaders();
    bool all = true;
    for (const QString& name : expected) all = all && names.contains(name);
    if (all) return true;
    QThread::msleep(50);
  }
  *whyNot = QStringLiteral("pcscd did not list the virtual readers (") +
            listedReaders().join(QStringLiteral(", ")) + QStringLiteral("):\n") + logTail();
  stop();
  return false;
}

// Allows about two seconds (100 times 20 ms) for a normal end before SIGKILL. The destructor calls
// this before dir_ is removed, so the daemon is gone before its configuration and log.
void PrivatePcscd::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    QThread::msleep(20);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool PrivatePcscd::waitForCard(const QString& reader, bool present, int timeoutMs) const {
  pcsc::Api* previous = pcsc::install(nullptr);
  pcsc::Api& calls = pcsc::api();
  pcsc::Context context = 0;
  bool reached = false;
  if (calls.establishContext(pcsc::Scope::User, context) == pcsc::Success) {
    QElapsedTimer waited;
    waited.start();
    while (!reached && waited.elapsed() < timeoutMs) {
      pcsc::Card card = 0;
      std::uint32_t protocol = 0;
      const pcsc::Result result =
          calls.connect(context, reader, pcsc::ShareMode::Shared,
                        pcsc::ProtocolT0 | pcsc::ProtocolT1, card, protocol);
      // Leave keeps the card as it was, so probing does not reset it.
      if (result == pcsc::Success) calls.disconnect(card, pcsc::Disposition::Leave);
      // Only NoSmartcard proves an empty slot. Other errors, such as an unknown reader, match
      // neither state and the polling goes on.
      reached = present ? result == pcsc::Success : result == pcsc::NoSmartcard;
      if (!reached) QThread::msleep(20);
    }
    calls.releaseContext(context);
  }
  pcsc::install(previous);
  return reached;
}

QString PrivatePcscd::logTail() const {
  QFile log(dir_.filePath(QStringLiteral("pcscd.log")));
  if (!log.open(QIODevice::ReadOnly)) return QString();
  const QByteArray text = log.readAll();
  return QString::fromLocal8Bit(text.right(3000));
}

}  // namespace devicestest
