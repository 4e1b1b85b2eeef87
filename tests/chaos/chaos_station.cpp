#include "chaos_station.h"

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QEventLoop>
#include <QListWidget>
#include <QSocketNotifier>
#include <QTest>
#include <QUrl>
#include <iostream>

#include "admission/oasis_state.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "registration/gastcontrol.h"
#include "registration/gastneu.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/running_clock.h"

namespace chaos {

namespace {

const QString FoundMessage = QStringLiteral(
    "Datensatz gefunden. Bitte vergleichen Sie die Daten mit dem Personalausweis und "
    "starten dann die Prüfung ?");

void answer(const QString& text) {
  std::cout << '@' << text.toStdString() << std::endl;
}

// A left click on the control as shown, then the events that follow it.
bool click(QWidget* control) {
  if (!control || !control->isVisible()) return false;
  QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
  QCoreApplication::processEvents();
  return true;
}

// Text typed into a field as a person types it.
void type(QLineEdit* field, const QString& text) {
  click(field);
  field->selectAll();
  for (const QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClick(field, char(ch.unicode()));
    } else {
      QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(ch), {});
      QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(ch), {});
    }
  }
}

// The forms a search may open over the console, closed by their close pictures.
void closeForms() {
  if (forms::exists<GastNeu>()) {
    GastNeu& form = GastNeu::instance();
    if (!click(form.setend)) forms::Unload<GastNeu>();
  }
  if (forms::exists<GastControl>()) {
    GastControl& form = GastControl::instance();
    if (!click(form.setend)) forms::Unload<GastControl>();
  }
  QCoreApplication::processEvents();
}

// A search typed into the console's boxes, as staff type it; several hits: the entry of
// the first name picked from the list.
void search(const QString& family, const QString& first) {
  cMain& c = cMain::instance();
  c.clearfields();
  type(c.suchfeld, family);
  type(c.suchfeld2, first);
  QTest::keyClick(c.suchfeld, Qt::Key_Return);
  QCoreApplication::processEvents();
  if (c.Ergebnisse->isVisible()) {
    guest::ResultList* list = c.Ergebnisse;
    for (int r = 0; r < list->count(); ++r) {
      const QModelIndex entry = list->model()->index(r, 0);
      if (!entry.data().toString().contains(first, Qt::CaseInsensitive)) continue;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
      QCoreApplication::processEvents();
      break;
    }
  }
}

// The document chosen as staff choose it: the list opened and closed, then the arrow key.
void chooseDocument(QComboBox* list, int index) {
  click(list);
  if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
  while (list->currentIndex() < index) QTest::keyClick(list, Qt::Key_Down);
}

// The guest on the console: his fields 1, 2, 5, 10, 12, 13 and 15, joined by "|".
QString shown() {
  cMain& c = cMain::instance();
  QStringList parts;
  for (int i : {1, 2, 5, 10, 12, 13, 15}) parts << c.datarecord[i]->text();
  return parts.join(QLatin1Char('|'));
}

// The lines of the station's own entrance log, every month's file.
QStringList ownLogLines() {
  QStringList lines;
  QDirIterator files(platform::mapPath(DataFolder::Log), QDir::Files);
  while (files.hasNext()) {
    const QString file = files.next();
    if (!file.endsWith(QLatin1String(".ini"))) continue;
    lines << platform::readTextFile(file).value_or(QString()).split(QStringLiteral("\r\n"),
                                                                    Qt::SkipEmptyParts);
  }
  return lines;
}

// Lets the entrance log requests of an admission go out: until no line is left or the
// rest waits for its window.
void entranceLogSent() {
  cMain& c = cMain::instance();
  if (!QTest::qWaitFor(
          [&] { return c.entranceLogsWaiting() == 0 || c.EntranceLogTimer->isActive(); }, 30000))
    std::cerr << "entrance log lines still on their way" << std::endl;
}

// The settling's round over what is due, through: its reads and requests run beside the
// console. A round already running (the settling's own timer) ends first.
void settleRound() {
  guest::RecordSettling& settling = cMain::instance().settling();
  auto roundDone = [&] { return !settling.settling(); };
  if (!QTest::qWaitFor(roundDone, 120000)) std::cerr << "settling round still running" << std::endl;
  settling.SettleRecords();
  if (!QTest::qWaitFor(roundDone, 120000)) std::cerr << "settling round still running" << std::endl;
}

// The late looks due once the clock has moved on: their reads have come back, and what they
// handed to the settling is settled in the round after them.
void lateLooksDone() {
  guest::HallStation& station = cMain::instance().hallStation();
  station.LookLate();
  if (!QTest::qWaitFor([&] { return station.lateLooksOnTheirWay() == 0; }, 30000))
    std::cerr << "late looks still on their way" << std::endl;
}

// A stamp the server did not confirm goes again once its wait has passed within `ms`: the
// stamps on their way have their replies first, and the one sent again has its reply too.
void stampSentAgain(qint64 ms) {
  cMain& c = cMain::instance();
  auto noneOnTheirWay = [&] { return c.stampsOnTheirWay() == 0; };
  if (!QTest::qWaitFor(noneOnTheirWay, 30000))
    std::cerr << "stamps still on their way" << std::endl;
  if (!c.stampAgainDue() || c.hallStation().stampAgainTimer()->remainingTime() > ms) return;
  c.hallStation().stampAgainTimer()->stop();
  c.SendPendingStamps();
  if (!QTest::qWaitFor(noneOnTheirWay, 30000))
    std::cerr << "stamps still on their way" << std::endl;
}

class Station {
 public:
  explicit Station(testsupport::RunningClock& clock) : clock_(clock) {}

  void run() {
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QEventLoop loop;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
      char bytes[4096];
      const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (got <= 0) {
        loop.quit();
        return;
      }
      input_.append(bytes, got);
      notifier.setEnabled(false);  // a road's own waits run the event loop
      for (qsizetype end; (end = input_.indexOf('\n')) >= 0;) {
        const QString line = QString::fromUtf8(input_.left(end)).trimmed();
        input_.remove(0, end + 1);
        if (line == QLatin1String("quit")) {
          loop.quit();
          return;
        }
        command(line);
      }
      notifier.setEnabled(true);
    });
    answer(QStringLiteral("ready"));
    loop.exec();
  }

 private:
  void command(const QString& line) {
    QStringList args = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (args.isEmpty()) return answer(QStringLiteral("unknown"));
    // "T<ms since the epoch>" first: the station's clock stands at least there (the hall's
    // time moved on while other stations worked). "J<ms since the epoch>": staff set the
    // clock to that moment, back as well.
    if (args.first().startsWith(QLatin1Char('T')) || args.first().startsWith(QLatin1Char('J'))) {
      const bool set = args.first().startsWith(QLatin1Char('J'));
      const QDateTime moment = QDateTime::fromMSecsSinceEpoch(args.takeFirst().mid(1).toLongLong());
      if (set || moment > clock_.now()) clock_.setNow(moment);
      if (args.isEmpty()) return answer(QStringLiteral("unknown"));
    }
    const QString name = args.takeFirst();
    for (QString& a : args) a = QUrl::fromPercentEncoding(a.toUtf8());
    cMain& c = cMain::instance();
    clock_.advance(1000);  // every road at a moment of its own
    std::cerr << "> " << line.toStdString() << std::endl;
    if (name == QLatin1String("new")) {
      closeForms();
      c.clearfields();
      c.GastNew->show();  // as the console shows it to staff who may enter guests
      if (!click(c.GastNew))
        return answer(QStringLiteral("nobutton %1 %2 %3")
                          .arg(c.isVisible())
                          .arg(c.GastNew->isVisible())
                          .arg(c.GastNew->isHidden()));
      GastNeu& form = GastNeu::instance();
      if (!QTest::qWaitForWindowExposed(&form)) return answer(QStringLiteral("notshown"));
      const std::pair<int, QString> typed[] = {
          {1, args[0]}, {2, args[1]}, {5, args[2]}, {6, args[3]}};
      for (const auto& [i, text] : typed) {
        type(form.datarecord[i], text);
        QTest::keyClick(form.datarecord[i], Qt::Key_Tab);
      }
      chooseDocument(form.Dokument, args.value(4).toInt());
      if (!click(form.SaveDatensatz)) {
        closeForms();
        return answer(QStringLiteral("nosave"));
      }
      const QString told =
          forms::exists<GastNeu>() ? GastNeu::instance().Meldung->text() : QString();
      // The console's message | the form's message | the guest the console shows then.
      const QString result = c.Meldung->text() + QLatin1Char('|') + told + QLatin1Char('|') +
                             (c.datarecord[2]->text() == args[1] ? shown() : QString());
      closeForms();
      return answer(result);
    }
    if (name == QLatin1String("legacy")) {
      // A guest stored as the console stored guests before document types were asked for.
      closeForms();
      c.clearfields();
      const std::pair<int, QString> fields[] = {
          {1, args[0]}, {2, args[1]}, {5, args[2]}, {6, args[3]}};
      for (const auto& [i, text] : fields) c.datarecord[i]->setText(text);
      c.SaveDatensatz_Click();
      const QString result = c.Meldung->text();
      c.clearfields();
      return answer(result);
    }
    if (name == QLatin1String("find")) {
      closeForms();
      search(args[0], args[1]);
      closeForms();
      if (c.datarecord[2]->text() != args[1] || c.IDCode.isEmpty())
        return answer(QStringLiteral("none"));
      return answer(QStringLiteral("found|") + shown());
    }
    if (name == QLatin1String("change")) {
      // Written as the card reader's hand-over writes the card number: into the console's
      // fields, then the console's change road.
      for (const QString& a : args)
        c.datarecord[a.section(QLatin1Char('='), 0, 0).toInt()]->setText(
            a.section(QLatin1Char('='), 1));
      c.changedata_Click();
      return answer(c.Meldung->text());
    }
    if (name == QLatin1String("cardoff")) {
      if (!click(c.chip_save[1]) || !click(c.chip_save[1]))
        return answer(QStringLiteral("nobutton"));
      return answer(c.Meldung->text());
    }
    if (name == QLatin1String("doccheck")) {
      closeForms();
      Settings::instance().DC->setChecked(true);
      search(args[0], args[1]);
      Settings::instance().DC->setChecked(false);
      if (!forms::exists<GastControl>()) {
        closeForms();
        return answer(QStringLiteral("noform"));
      }
      GastControl& form = GastControl::instance();
      if (!QTest::qWaitForWindowExposed(&form)) return answer(QStringLiteral("notshown"));
      const QString before = c.datarecord[2]->text() == args[1] ? shown() : QString();
      // The staff complete what the form asks for, and give the phone number.
      const std::pair<int, const char*> contact[] = {
          {7, "53111"}, {8, "Bonn"}, {9, "Markt"}, {11, "5"}};
      for (const auto& [i, text] : contact)
        if (form.datarecord[i]->isEnabled() && form.datarecord[i]->text().isEmpty())
          type(form.datarecord[i], QString::fromLatin1(text));
      type(form.datarecord[10], args[2]);
      chooseDocument(form.Dokument, args.value(3).toInt());
      if (!click(form.SaveDatensatz)) {
        closeForms();
        return answer(QStringLiteral("nosave"));
      }
      const QString told =
          forms::exists<GastControl>() ? GastControl::instance().Meldung->text() : QString();
      const QString result = c.Meldung->text() + QLatin1Char('|') + told + QLatin1Char('|') +
                             QString::number(forms::exists<GastControl>()) + QLatin1Char('|') +
                             before;
      closeForms();
      return answer(result);
    }
    if (name == QLatin1String("admit")) {
      // The verdict as the console shows it: the admission text or the refusal text; the
      // texts of an earlier check are put away first, so that only this one's shows.
      c.last->clear();
      c.TextOK->hide();
      c.TextNO->hide();
      const QStringList before = ownLogLines();
      if (!click(c.CheckIt)) return answer(QStringLiteral("nobutton"));
      const bool admitted = !c.TextOK->isHidden(), refused = !c.TextNO->isHidden();
      const QString told = c.Meldung->text();
      // The lines the check added to the station's own entrance log.
      QStringList written = ownLogLines();
      for (const QString& l : before) written.removeOne(l);
      entranceLogSent();
      // admitted / refused / other | its log lines | the status line
      const QString verdict = admitted && !refused   ? QStringLiteral("admitted")
                              : refused && !admitted ? QStringLiteral("refused")
                                                     : QStringLiteral("other");
      return answer(verdict + QLatin1Char('|') + written.join(QLatin1Char(' ')) + QLatin1Char('|') +
                    told);
    }
    if (name == QLatin1String("wait")) {
      const qint64 ms = args.value(0).toLongLong();
      clock_.advance(ms);
      // What the timers would do once their time has come.
      stampSentAgain(ms);
      lateLooksDone();
      settleRound();
      if (c.EntranceLogTimer->isActive()) c.EntranceLogTimer_Timer();
      entranceLogSent();
      return answer(QString::number(c.unsettledRecords()));
    }
    if (name == QLatin1String("settle")) {
      // Window after window, until nothing is left to settle and every owed log line is
      // sent; the looks the settling owes each take a window.
      int rounds = 0;
      for (; rounds < 4 * (guest::SettleLooks + 2); ++rounds) {
        clock_.advance(WindowMs + 1000);
        stampSentAgain(WindowMs + 1000);
        lateLooksDone();
        settleRound();
        if (c.EntranceLogTimer->isActive()) c.EntranceLogTimer_Timer();
        entranceLogSent();
        if (c.unsettledRecords() == 0 && c.entranceLogsWaiting() == 0 &&
            rounds > guest::SettleLooks)
          break;
      }
      return answer(QStringLiteral("%1 %2 %3")
                        .arg(c.unsettledRecords())
                        .arg(c.entranceLogsWaiting())
                        .arg(rounds));
    }
    if (name == QLatin1String("lists")) {
      for (const QString& l : c.spielerdata[0].lines()) answer(QStringLiteral("L ") + l);
      return answer(QStringLiteral("end"));
    }
    if (name == QLatin1String("locallog")) {
      for (const QString& l : ownLogLines()) answer(QStringLiteral("L ") + l);
      return answer(QStringLiteral("end"));
    }
    answer(QStringLiteral("unknown"));
  }

  testsupport::RunningClock& clock_;
  QByteArray input_;
};

}  // namespace

void runStation() {
  qputenv("QUENDAL_ROOT", qgetenv(RootVariable));
  testsupport::RunningClock clock(QDateTime::fromSecsSinceEpoch(qgetenv(NowVariable).toLongLong()));
  platform::installClock(&clock);
  const QString cl = startup::clIni();
  iniDateien::SaveINISetting(
      cl, "start", "Server",
      QStringLiteral("127.0.0.1:") + QString::fromLatin1(qgetenv(PortVariable)));
  const QString branch = qEnvironmentVariable(BranchVariable, QString::fromLatin1(Branch));
  iniDateien::SaveINISetting(cl, "start", "FL", branch);
  start& s = start::instance();
  s.quendalID = QString::fromLatin1(LoginId);
  if (!s.LoginCentralServer()) {
    answer(QStringLiteral("nologin"));
    return;
  }
  cMain& c = cMain::instance();
  c.flic = branch;
  c.RecordTimeoutMs = TimeoutMs;
  // The document check's store waits as long as the console's: a held request costs the
  // run half a second, not a minute.
  GastControl::RequestTimeoutMs = TimeoutMs;
  c.LateWindowMs = WindowMs;
  Settings::instance().abj->setCurrentIndex(0);
  std::cerr << "start, owed: "
            << platform::readTextFile(DataFolder::file(QStringLiteral("unsettled.ini")))
                   .value_or(QStringLiteral("-"))
                   .toStdString()
            << std::endl;
  // The console's load, as at every start: lists, owed records and log lines.
  c.Load();
  c.Inputhelper->setText(QStringLiteral("I"));
  std::cerr << "listed: " << c.spielerdata[0].lines().join(QStringLiteral(" | ")).toStdString()
            << std::endl;
  if (!QTest::qWaitForWindowExposed(&c)) std::cerr << "the console is not shown" << std::endl;
  Station(clock).run();
  // Ended by staff: the forms go as the program's end takes them down.
  forms::unloadAll();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  platform::installClock(nullptr);
}

}  // namespace chaos
