// quendal-sim: the loopback peers for the demo. Runs the central server on a loopback
// address until SIGINT or SIGTERM; with --seed-demo also the demo station's relay and IO
// module (gate 1) and the hall's people counter. SIGUSR1 presses gate 1's bell: the module's
// next status reply reports it.
//
//   quendal-sim --host 127.0.0.1 --port N --data DIR [--seed-demo]
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

#include "central_server.h"
#include "guests/guest_generator.h"
#include "io_module.h"
#include "people_counter.h"
#include "platform/http.h"

namespace {

int usage(const char* why) {
  std::fprintf(stderr,
               "quendal-sim: %s\n"
               "usage: quendal-sim --host 127.0.0.1 --port N --data DIR [--seed-demo]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Block the end signals before any thread starts, so that only sigwait below takes them.
  // A shell starts background jobs with SIGINT ignored; an ignored signal never reaches
  // sigwait, so both get their default disposition back first.
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

  QCoreApplication app(argc, argv);
  QString host = QStringLiteral("127.0.0.1");
  QString data;
  int port = -1;
  bool seed = false;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--host") && hasValue) {
      host = args[++i];
    } else if (a == QLatin1String("--port") && hasValue) {
      bool good = false;
      port = args[++i].toInt(&good);
      if (!good || port < 0 || port > 65535) return usage("bad port");
    } else if (a == QLatin1String("--data") && hasValue) {
      data = args[++i];
    } else if (a == QLatin1String("--seed-demo")) {
      seed = true;
    } else {
      return usage(qPrintable(QStringLiteral("unknown argument ") + a));
    }
  }
  if (port < 0) return usage("--port is missing");
  if (data.isEmpty()) return usage("--data is missing");
  if (!platform::isLoopbackHost(host) || host.contains(QLatin1Char(':')) ||
      host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    return usage("only an IPv4 address in 127.0.0.0/8 may be used as host");

  data = QDir(data).absolutePath();
  // The demo customer, with 200 guests in each of its branches.
  if (seed &&
      (!sim::seedDemo(data) || !sim::seedDemoGuests(data, 200) || !sim::seedDemoSettings(data))) {
    std::fprintf(stderr, "quendal-sim: could not seed the demo data in %s\n", qPrintable(data));
    return 1;
  }
  sim::CentralServer server(data);
  // The demo's server runs for days and nobody looks at the requests it saw.
  server.keepLastRequests(1000);
  if (!server.start(port, host)) {
    std::fprintf(stderr, "quendal-sim: cannot listen on %s:%d\n", qPrintable(host), port);
    return 1;
  }
  std::printf("quendal-sim listening on http://%s:%d/quendal/\n", qPrintable(host), server.port());
  // The demo station's door: its relay module answers "OK" to every switch; as gate 1's IO
  // module it reports the door closed and no event, until a bell is pressed (SIGUSR1).
  sim::IoModule door;
  if (seed) {
    door.echoRequests(QStringLiteral("relay module"));
    if (door.start(sim::DemoRelayOctet, sim::DemoRelayPort))
      std::printf("quendal-sim: relay module on 127.0.0.%d:%d\n", sim::DemoRelayOctet,
                  sim::DemoRelayPort);
    else
      std::fprintf(stderr, "quendal-sim: relay module 127.0.0.%d:%d not started\n",
                   sim::DemoRelayOctet, sim::DemoRelayPort);
  }
  // The hall's people counter, empty at the start.
  sim::PeopleCounter counter(sim::DemoCounterMaximum);
  if (seed) {
    counter.echoRequests(QStringLiteral("people counter"));
    if (counter.start(sim::DemoCounterOctet))
      std::printf("quendal-sim: people counter on 127.0.0.%d:%d\n", sim::DemoCounterOctet,
                  counter.port());
    else
      std::fprintf(stderr, "quendal-sim: people counter 127.0.0.%d:%d not started\n",
                   sim::DemoCounterOctet, sim::PeopleCounter::DefaultPort);
  }
  std::fflush(stdout);

  int received = 0;
  while (sigwait(&endSignals, &received) == 0 && received == SIGUSR1) {
    door.scriptStatus(QStringLiteral("0;1;0;0"));
    std::printf("quendal-sim: bell pressed at gate 1\n");
    std::fflush(stdout);
  }
  server.stop();
  return 0;
}
