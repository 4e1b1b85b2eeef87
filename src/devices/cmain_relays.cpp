// The console's door relays: the switch-on of a station's relay, its release after the hold
// time, the early switch-off, the door pictures and the handlers of the station and address
// fields on the administrator panel.
#include <QMouseEvent>
#include <algorithm>

#include "devices/door_pictures.h"
#include "devices/relays.h"
#include "platform/http.h"
#include "platform/http_async.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/station_marks.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

namespace {

constexpr int StationCount = 6;
// The input status line beside the gate panel (twips).
constexpr int InputTextPlace[] = {14640, 8640, 4200, 255};

QRect inputTextPlace() {
  return twipsRect(InputTextPlace[0], InputTextPlace[1], InputTextPlace[2], InputTextPlace[3]);
}

bool isStation(int index) {
  return index >= 0 && index < StationCount;
}

// The warning of a door whose switch-off stayed unanswered.
QString notClosedText(int station) {
  return QStringLiteral("Tür/Gate %1 konnte nicht geschlossen werden ! Bitte prüfen !")
      .arg(station);
}

}  // namespace

void cMain::setupRelaysUi() {
  RTimer1 = new QTimer(this);
  RTimer1->setObjectName(QStringLiteral("RTimer1"));
  RTimer1->setSingleShot(true);
  RTimer1->setInterval(0);
  connect(RTimer1, &QTimer::timeout, this, [this] { RTimer1_Timer(); });
  for (int i = 0; i < StationCount; ++i) {
    RelayOffTimer[i] = new QTimer(this);
    RelayOffTimer[i]->setObjectName(QStringLiteral("RelayOffTimer%1").arg(i));
    RelayOffTimer[i]->setSingleShot(true);
    connect(RelayOffTimer[i], &QTimer::timeout, this, [this, i] { RelayOffTimer_Timer(i); });
  }

  status1 = placed(new QLabel(this), QStringLiteral("status1"), twipsRect(14640, 8340, 4200, 255));
  status1->hide();
  InputMtxt = placed(new QLabel(QStringLiteral("Status Einlass"), this),
                     QStringLiteral("InputMtxt"), inputTextPlace());
  InputMtxt->hide();  // shown with a door's failure
  // A text only: a click goes to what lies under it.
  InputMtxt->setAttribute(Qt::WA_TransparentForMouseEvents);

  // Right under a door that did not close; the doors stay above it and take their clicks.
  RelayOffWarning = placed(new QLabel(this), QStringLiteral("RelayOffWarning"), QRect());
  RelayOffWarning->setWordWrap(true);
  RelayOffWarning->setContentsMargins(twipsToPixels(45), twipsToPixels(15), twipsToPixels(45),
                                      twipsToPixels(15));
  paintNotice(RelayOffWarning);
  RelayOffWarning->hide();

  for (int i = 0; i < StationCount; ++i) {
    devices::paintDoor(PicZu[i], false);
    devices::paintDoor(PicAuf[i], true);
    forms::onClick(PicZu[i], [this, i] { PicZu_Click(i); });
    forms::onClick(PicAuf[i], [this, i] { PicAuf_Click(i); });
    connect(GI[i], &QCheckBox::clicked, this, [this, i] { GI_Click(i); });
    forms::onLostFocus(GIP[i], [this, i] { GIP_LostFocus(i); });
  }
  connect(RIP, &QLineEdit::textChanged, this, [this] { RIP_Change(); });
  connect(RP, &QLineEdit::textChanged, this, [this] { RP_Change(); });
}

namespace {

devices::RelayAddress addressOf(const cMain& console, int station) {
  return {console.RIP0->text(), console.RIP1->text(), console.RIP->text(),
          console.GIP[station]->text(), console.RP->text()};
}

}  // namespace

void cMain::placeInputText() {
  if (InputM->isHidden()) {
    // A door's failure: one line beside the gate panel.
    InputMtxt->setGeometry(inputTextPlace());
    InputMtxt->setFont(font());
    InputMtxt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    InputMtxt->setWordWrap(false);
    return;
  }
  // A gate event: large, in the middle of the red overlay.
  QFont large = font();
  large.setPointSize(28);
  large.setBold(true);
  InputMtxt->setFont(large);
  InputMtxt->setAlignment(Qt::AlignCenter);
  InputMtxt->setWordWrap(true);
  InputMtxt->setGeometry(InputM->geometry());
}

void cMain::PicZu_Click(int index) {
  // One release is kept for all stations: while one is pending, no door opens.
  if (releaseStation_ >= 0 || !isStation(index)) return;
  InputM->hide();
  InputMtxt->setText(QString());
  placeInputText();
  InputMtxt->repaint();  // the request below blocks the console
  status1->setText(QString());

  // Owed before the switch-on goes out: a run that ends before the module answered its
  // switch-off leaves that to the next.
  const bool owedBefore = relayOff_[index].owed;
  oweRelayOff(index, true);
  const platform::HttpReply reply =
      platform::httpGetReply(devices::relayUrl(addressOf(*this, index), true), RelayTimeoutMs);
  if (reply.answered()) status1->setText(reply.body);
  // The station is kept beside the timer rather than read back from its interval: a hold
  // of 0 still releases (the timer fires at the next turn of the event loop), and a hold
  // edited meanwhile still releases the station that was opened. A switch-on that went out
  // is released whatever its reply: the module may have switched without answering in time.
  if (devices::relayReleaseDue(reply)) {
    // Its release takes the place of a switch-off of the station still retried.
    retryRelayOff(index, -1);
    releaseStation_ = index;
    RTimer1->start(devices::releaseIntervalMs(R1sec->text(), index));
  } else if (!owedBefore) {
    oweRelayOff(index, false);
  }
  if (!devices::relaySwitched(reply)) {
    InputMtxt->setText(QStringLiteral("Tür/Gate %1 Fehler !").arg(index));
    InputMtxt->show();
    return;
  }
  StatusEinlass->setText(QStringLiteral("OFFEN"));
  PicZu[index]->hide();
  PicAuf[index]->show();
  if (index > 0) playS[index - 1] = QStringLiteral("0");
}

platform::HttpReply cMain::sendRelayOff(int station) {
  // The reply is not judged; a failed request leaves the last reply standing.
  const platform::HttpReply reply =
      platform::httpGetReply(devices::relayUrl(addressOf(*this, station), false), RelayTimeoutMs);
  if (reply.answered()) status1->setText(reply.body);
  return reply;
}

void cMain::RTimer1_Timer() {
  const int station = releaseStation_;
  RTimer1->stop();
  RTimer1->setInterval(0);
  if (station < 0) return;  // nothing pending
  releaseStation_ = -1;
  if (devices::relayOffTaken(sendRelayOff(station))) {
    settleRelayOff(station);
    return;
  }
  // Not answered: the door may stand open, and the switch-off goes again.
  showDoor(station, true);
  StatusEinlass->setText(QStringLiteral("OFFEN"));
  retryRelayOff(station, 1);
}

void cMain::PicAuf_Click(int index) {
  if (!isStation(index)) return;
  const platform::HttpReply reply = sendRelayOff(index);
  // A pending release still follows its hold; a switch-off owed after it is done once the
  // module answers this one.
  if (index != releaseStation_ && relayOff_[index].owed && devices::relayOffTaken(reply))
    settleRelayOff(index);
}

void cMain::RelayOffTimer_Timer(int station) {
  if (!isStation(station)) return;
  RelayOffTimer[station]->stop();
  OwedRelayOff& off = relayOff_[station];
  if (off.failed < 0 || off.onWay) return;
  off.onWay = true;
  const int round = off.round;
  const auto answered = [this, station, round](const platform::HttpReply& reply) {
    const OwedRelayOff& off = relayOff_[station];
    if (off.round != round) return;  // a switch-on or an answer came meanwhile
    if (reply.answered()) status1->setText(reply.body);
    if (devices::relayOffTaken(reply))
      settleRelayOff(station);
    else
      retryRelayOff(station, off.failed + 1);
  };
  platform::httpGetReplyAsync(devices::relayUrl(addressOf(*this, station), false), RelayTimeoutMs,
                              this, answered);
}

void cMain::RestoreOwedRelayOffs() {
  const QList<int> stations =
      devices::owedRelayOffStations(startup::StationMark(startup::RelayOffPendingKey));
  for (int station : stations) {
    relayOff_[station].owed = true;
    // A door the console shows at all is shown open until its module answers.
    if (!PicZu[station]->isHidden()) showDoor(station, true);
    retryRelayOff(station, 0);
  }
  if (!stations.isEmpty()) showEntranceStatus();
}

void cMain::oweRelayOff(int station, bool owed) {
  relayOff_[station].owed = owed;
  QList<int> stations;
  for (int i = 0; i < StationCount; ++i)
    if (relayOff_[i].owed) stations << i;
  // Written only when it changes, and without a sync: the owed switch-off must outlive a
  // kill of the program, which leaves the relay switched on. A power cut switches the relay
  // off itself, so a mark it takes away owes nothing.
  startup::SetStationMark(startup::RelayOffPendingKey, devices::owedRelayOffText(stations),
                          platform::Outlives::Kill);
}

void cMain::retryRelayOff(int station, int failed) {
  OwedRelayOff& off = relayOff_[station];
  RelayOffTimer[station]->stop();
  off.onWay = false;
  ++off.round;  // the reply of a retry on its way is not taken
  off.failed = -1;
  if (failed < 0) return;
  if (failed > 0 && !off.unanswered) {
    // Staff are told at the first switch-off the module left unanswered, while it goes
    // again beside the console.
    off.unanswered = true;
    showRelayOffWarning();
  }
  // Spent: owed still, sent again with a click on the open door or at the next start.
  if (failed > devices::RelayOffRetries) return;
  off.failed = failed;
  RelayOffTimer[station]->start(failed == 0 ? 0 : devices::relayOffWaitMs(RelayOffWaitMs, failed));
}

void cMain::settleRelayOff(int station) {
  retryRelayOff(station, -1);
  oweRelayOff(station, false);
  showDoor(station, false);
  relayOff_[station].unanswered = false;
  showRelayOffWarning();
  showEntranceStatus();
}

void cMain::showRelayOffWarning() {
  QStringList said;
  int first = -1;
  for (int i = 0; i < StationCount; ++i) {
    if (!relayOff_[i].unanswered) continue;
    said << notClosedText(i);
    if (first < 0) first = i;
  }
  if (said.isEmpty()) {
    RelayOffWarning->hide();
    RelayOffWarning->clear();
    return;
  }
  RelayOffWarning->setText(said.join(QLatin1Char('\n')));
  // Across the gate panel as far as the window shows it, the lines wrapped to that width,
  // under the first of the doors: below its caption where that leaves every door shown
  // clear, else right under the door, over the captions of its row.
  const QRect panel = Label37->geometry();
  const int inset = twipsToPixels(120);
  const int left = panel.left() + inset;
  const int right = std::min(panel.right(), slideR->x() - 1) - inset;
  const int width = std::max(1, right - left + 1);
  const int height = RelayOffWarning->heightForWidth(width);
  const int gap = twipsToPixels(30);
  QRect place(left, Gnr[first]->geometry().bottom() + gap, width, height);
  bool clear = panel.contains(place);
  for (int i = 0; i < StationCount; ++i)
    for (const QLabel* door : {PicZu[i], PicAuf[i]})
      clear = clear && (door->isHidden() || !door->geometry().intersects(place));
  if (!clear) place.moveTop(PicAuf[first]->geometry().bottom() + gap);
  RelayOffWarning->setGeometry(place);
  RelayOffWarning->show();
}

void cMain::showDoor(int station, bool open) {
  PicZu[station]->setVisible(!open);
  PicAuf[station]->setVisible(open);
}

void cMain::showEntranceStatus() {
  bool open = false;
  for (const QLabel* door : PicAuf) open = open || !door->isHidden();
  StatusEinlass->setText(open ? QStringLiteral("OFFEN") : QStringLiteral("Status Einlass"));
}

void cMain::GI_Click(int index) {
  if (!isStation(index)) return;
  GI[index]->setText(QStringLiteral("Gate %1 Input").arg(index));
  if (GI[index]->isChecked() && GIP[index]->text().isEmpty()) {
    platform::MsgBox(QStringLiteral("Bitte geben Sie die IP-Adresse des Gates ein."),
                     platform::MsgButtons::OK, platform::MsgIcon::None, platform::MsgTitle::Note);
    GI[index]->setChecked(false);
  }
}

void cMain::GIP_LostFocus(int index) {
  if (!isStation(index)) return;
  const QString text = GIP[index]->text();
  if (text.isEmpty()) {
    GI[index]->setChecked(false);
    return;
  }
  const double octet = platform::leadingNumber(text);
  if (octet < 1 || octet > 254) {
    platform::MsgBox(QStringLiteral("Eingabefehler ! IP-Adresse von 1 bis 254"),
                     platform::MsgButtons::OK, platform::MsgIcon::None, platform::MsgTitle::Error);
    GIP[index]->clear();
    return;
  }
  for (int k = 0; k < StationCount; ++k) {
    if (k == index || GIP[k]->text() != text) continue;
    platform::MsgBox(
        QStringLiteral("Eingabefehler ! IP-Adresse exitstiert bereits für eine andere Tür/Gate."),
        platform::MsgButtons::OK, platform::MsgIcon::None, platform::MsgTitle::Error);
    GIP[index]->clear();
    return;
  }
}

void cMain::RIP_Change() {
  // The settings form shows the address pattern; it refreshes it itself when it opens, so a
  // form not yet loaded is not loaded for it.
  if (!forms::exists<Settings>()) return;
  Settings::instance().HRIP->setText(RIP0->text() + QLatin1Char('.') + RIP1->text() +
                                     QLatin1Char('.') + RIP->text() + QStringLiteral(".IP:") +
                                     RP->text());
}

void cMain::RP_Change() {
  RIP_Change();
}
