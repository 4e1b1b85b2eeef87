// The console's gate polling: at every tick of TimerInputs the status of the hygiene modules
// and of the gates' IO modules, the bell and manipulation reactions, the door state, and the
// identification requests and camera turn at a gate.
//
// Every module is polled on its own: a tick asks each module that has no request on its way
// and no reply waiting, and each reply is taken up as it comes, so that a module that does not
// answer holds up neither the others nor the console (its reply, at the latest its time-out,
// reads "Fehler" and it is asked again at the next tick). Where several replies wait at once
// the sensors' go first, then gates 1 to 5 in order. While a card search or a fingerprint run
// is busy, nothing is asked and nothing is taken up: what comes meanwhile waits in its slot
// until the next tick after it, so an event a module reports only once is not lost.

#include <QVariant>

#include "devices/gate_inputs.h"
#include "devices/pager.h"
#include "devices/qn_chipcard.h"
#include "platform/camera_viewer.h"
#include "platform/clock.h"
#include "platform/http_async.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"

using devices::IoPoll;
using startup::placed;
using startup::twipsRect;

namespace {

constexpr int Gates = 5;
constexpr int HygienePoints = 6;

bool isGate(int gate) {
  return gate >= 1 && gate <= Gates;
}

devices::RelayAddress moduleAddress(const cMain& console, const QString& lastOctet) {
  return {console.RIP0->text(), console.RIP1->text(), console.RIP->text(), lastOctet,
          console.RP->text()};
}

}  // namespace

void cMain::setupGatesUi() {
  // The manipulation warning beside the gate panel: "Manipulation" twice, the time and the
  // gate; hidden until an alarm, hidden again by a click on any of them.
  for (int k = 0; k < int(Mani1.size()); ++k) {
    Mani1[k] =
        placed(new QLabel(QStringLiteral("Manipulation"), this), QStringLiteral("Mani1_%1").arg(k),
               twipsRect(14640, 4080 + k * 300, 4200, 285));
    QPalette palette = Mani1[k]->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    Mani1[k]->setPalette(palette);
    Mani1[k]->hide();
    forms::onClick(Mani1[k], [this, k] { Mani1_Click(k); });
  }
  for (int i = 0; i < int(Ruf.size()); ++i)
    connect(Ruf[i], &QPushButton::clicked, this, [this, i] { Ruf_Click(i); });
  FindHIDDevice = [] { return USB_HID_Functions::FindHIDDevice(); };
  PlayAlarm = [this](int kind) { playAlarmSound(kind); };
}

void cMain::Mani1_Click(int) {
  for (QLabel* label : Mani1) label->hide();
}

// --- The tick ---

void cMain::CheckGateInputs() {
  enterOperation("CheckGateInputs");
  if (gatePollPaused()) return;
  // A tick while the replies are being taken up (a bell's identification waits for its
  // finger) asks nothing.
  if (gateRepliesTaking_) return;
  gateRepliesHeld_ = false;

  // The modules polled now, with the addresses as the settings read now.
  std::array<QString, IoPoll::Slots> urls;
  const Settings& settings = Settings::instance();
  for (int i = 0; i < HygienePoints; ++i) {
    if (!settings.HS[i]->isChecked() && !settings.HT[i]->isChecked()) continue;
    if (settings.HIP[i]->text().isEmpty()) continue;
    urls[IoPoll::hygieneSlot(i)] =
        devices::ioStatusUrl(moduleAddress(*this, settings.HIP[i]->text()));
  }
  for (int g = 1; g <= Gates; ++g) {
    if (!GI[g]->isChecked() || !(platform::leadingNumber(GIP[g]->text()) > 0)) continue;
    urls[IoPoll::gateSlot(g)] = devices::ioStatusUrl(moduleAddress(*this, GIP[g]->text()));
  }
  for (int slot = 0; slot < IoPoll::Slots; ++slot) {
    gatePoll_.setPolled(slot, !urls[slot].isEmpty());
    if (!gatePoll_.due(slot)) continue;
    gatePoll_.asked(slot);
    platform::httpGetReplyAsync(
        urls[slot], GatePollTimeoutMs, this,
        [this, slot](const platform::HttpReply& reply) { gatePollReplied(slot, reply); });
  }
  // What came while the console was busy, or after a tick was ended early.
  takeUpGateReplies();
}

bool cMain::gatePollPaused() const {
  return nocard == QLatin1String("card") || fingerprintBusy_;
}

void cMain::gatePollReplied(int slot, const platform::HttpReply& reply) {
  gatePoll_.replied(slot, reply);
  takeUpGateReplies();
}

void cMain::takeUpGateReplies() {
  if (gateRepliesTaking_) return;  // the loop below takes it up
  gateRepliesTaking_ = true;
  // A bell's reaction lets the event loop run (a gate's identification): replies that come
  // meanwhile are taken up in the next round.
  while (!gateRepliesHeld_ && !gatePollPaused() && gatePoll_.waiting()) {
    CheckHygiene();
    for (int g = 1; g <= Gates; ++g) {
      const std::optional<platform::HttpReply> reply = gatePoll_.take(IoPoll::gateSlot(g));
      if (!reply) continue;
      if (!devices::moduleAnswered(*reply)) {
        // Marked; the other gates are handled all the same.
        GI[g]->setText(QStringLiteral("Fehler"));
        continue;
      }
      if (GI[g]->text() == QLatin1String("Fehler")) GI[g]->setText(QStringLiteral("OK-war Fehler"));
      const devices::IOStatusReply status = devices::readIOStatusReply(*reply);
      if (const std::optional<bool> open = status.doorOpen()) {
        PicAuf[g]->setVisible(*open);
        // A door the switch-on showed open and whose contact reports it shut shows closed
        // again: a station on the gate panel always shows a door staff can click.
        if (!*open && PicZu[g]->isHidden() && !Gnr[g]->isHidden()) PicZu[g]->show();
      }
      const devices::IoEvent event = status.event();
      if (event == devices::IoEvent::First && !bellReaction(g)) {
        // The gates after it wait for the next tick.
        gateRepliesHeld_ = true;
        break;
      }
      if (event == devices::IoEvent::Second) manipulationAlarm(g);
    }
  }
  gateRepliesTaking_ = false;
}

// --- Bell and manipulation ---

void cMain::showInputText() {
  // The text belongs to the indicator, which lies above the console's other controls.
  placeInputText();
  InputMtxt->show();
  InputMtxt->raise();
}

bool cMain::bellReaction(int gate) {
  GateCamera(gate);
  Timer1->start();
  T1helper->setText(QStringLiteral("0"));
  InputM->show();

  Settings& settings = Settings::instance();
  bool ring = true;
  if (settings.K2->isChecked()) {
    // The first press of a gate is silent; its marker is cleared when its door opens.
    QString& marker = playS[gate - 1];
    ring = platform::leadingNumber(marker) == 1.0;
    if (!ring) marker = QStringLiteral("1");
  }
  if (ring) {
    if (PlayAlarm) PlayAlarm(1);
    if (Pager->text() == QLatin1String("QUENDAL-Pager AKTIV")) Ruf_Click(gate);
  }
  Meldung->setText(QStringLiteral("Es hat geklingel ! Einlass %1").arg(gate));
  InputMtxt->setText(QStringLiteral("Klingel an Einlass %1").arg(gate));
  showInputText();

  if (devices::hygieneCount(settings.HS[gate]->isChecked(), settings.HT[gate]->isChecked(),
                            settings.H1[gate]->text(), settings.H2[gate]->text()) > 0) {
    Meldung->setText(QStringLiteral("Fehlende Hygienemaßnamen Tür/Gate %1").arg(gate));
    for (int n = 1; n <= Gates; ++n)
      if (LCD[n - 1]->currentIndex() > 0) ShowLCDScreen(6, n);
    keepBellText(gate);
    return false;
  }

  openGateAtOnce(gate);
  // The identification of the guest at the gate loads a guest: while a check runs it
  // waits for the check's end, and the bell's text comes back then.
  const QString bellText = Meldung->text();
  if (holdDuringCheck(QStringLiteral("bell %1").arg(gate), [this, gate, bellText] {
        Meldung->setText(bellText);
        gateIdentification(gate);
      }))
    return true;
  gateIdentification(gate);
  return true;
}

void cMain::keepBellText(int gate) {
  const QString text = Meldung->text();
  // Kept apart from the gate's identification: a bell that only tells something does not
  // take the place of an earlier bell's identification that still waits.
  holdDuringCheck(QStringLiteral("bell text %1").arg(gate),
                  [this, text] { Meldung->setText(text); });
}

void cMain::gateIdentification(int gate) {
  Inputhelper->setText(QStringLiteral("G%1").arg(gate));
  if (platform::leadingNumber(Dused) == 0) {
    // Each request decides by itself whether it applies.
    GateFingerprint(gate);
    Dused = QStringLiteral("0");
    GateChipcard(gate);
    Dused = QStringLiteral("0");
  }
}

void cMain::openGateAtOnce(int gate) {
  // Gates 1 to 4 may open at the bell; gate 5 has no such switch.
  if (gate < 1 || gate > int(GIS.size()) || !GIS[gate - 1]->isChecked()) return;
  Settings& settings = Settings::instance();
  auto consume = [&settings](int point) {
    settings.H1[point]->setText(QStringLiteral("0"));
    settings.H2[point]->setText(QStringLiteral("0"));
    settings.TimerH[point]->stop();
  };
  consume(gate);
  // One sensor for two doors: the partner's confirmations go with this opening.
  if (settings.S1T2->isChecked() && (gate == 1 || gate == 2)) consume(3 - gate);
  PicZu_Click(gate);
}

void cMain::manipulationAlarm(int gate) {
  Meldung->setText(QStringLiteral("MANIPULATION  an Einlass %1").arg(gate));
  if (!Ruf[0]->isHidden()) {
    Rufx = QString::number(gate + 5);
    PagerRuf();
  }
  for (QLabel* label : Mani1) {
    label->show();
    label->raise();
  }
  Mani1[2]->setText(platform::nowTime());
  Mani1[3]->setText(QStringLiteral("an Einlass %1").arg(gate));
  InputMtxt->setText(QStringLiteral("MANIPULATION"));
  Timer1->start();
  T1helper->setText(QStringLiteral("0"));
  InputM->show();
  showInputText();
  GateCamera(gate);
  if (!kGA->isChecked() && PlayAlarm) PlayAlarm(2);
}

// --- Identification requests and camera ---

void cMain::GateFingerprint(int gate) {
  if (!isGate(gate) || FPSN[gate]->currentIndex() <= 0) return;
  SuppressFlag = 1;
  const QString chosen = FPSN[gate]->currentText();
  int scanner = -1;
  for (int k = 0; k < BIOMINI->count(); ++k) {
    if (BIOMINI->item(k)->text() == chosen) {
      scanner = k;
      break;
    }
  }
  if (scanner >= 0) {
    OpenScanner(scanner);
    platform::Sleep(99);
    Dused = QStringLiteral("1");
    // The fingerprint screen goes to every display, not only the gate's.
    for (int n = 1; n <= Gates; ++n)
      if (LCD[n - 1]->currentIndex() > 0) ShowLCDScreen(4, n);
    // The console runs on while the finger is read and matched: its housekeeping must not
    // search or clear the screen under the identification.
    {
      FingerprintWork work(*this);
      StartIdentify();
    }
    start::instance().TComm[0] = QStringLiteral("0");
  } else {
    Meldung->setText(QStringLiteral("Scanner nicht gefunden"));
    FPpic->hide();
  }
  SuppressFlag = 0;
}

void cMain::GateChipcard(int) {
  // With the document reader program the guests are identified by their documents.
  if (platform::programExists(QStringLiteral("C:\\ProgramData\\Qor\\quendal\\VIZ\\Vossum.exe")))
    return;
  QN_chipcard& reader = QN_chipcard::instance();
  reader.Load();
  if (reader.cbReader->count() < 2) return;
  Dused = QStringLiteral("1");
  for (int n = 1; n <= Gates; ++n)
    if (LCD[n - 1]->currentIndex() > 0) ShowLCDScreen(15, n);
  start::instance().TComm[0] = QStringLiteral("0");
  reader.Timer3->start(5000);
  Meldung->setText(QStringLiteral("Warte auf Chipcard."));
}

void cMain::GateCamera(int gate) {
  if (!Settings::instance().SKaktiv->isChecked() || !LiveX1) return;
  const std::optional<QVariant> connected = LiveX1->get(platform::viewer::Connected);
  if (connected && connected->toBool() && gate >= 0 && gate < int(Cam.size())) {
    // A station without a camera number (or a number below 1) has no channel to turn to.
    if (const std::optional<int> channel = devices::cameraChannel(Cam[gate]->text()))
      LiveX1->call(platform::viewer::SelectChannel, {QVariant::fromValue(qint16(*channel))});
  }
  LiveX1->call(platform::viewer::FollowUp);
}
