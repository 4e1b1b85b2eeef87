// The console's admission check: reads the guest on screen and the station's switches,
// runs the entrance rules (admission_rules) and writes the verdict back onto the console,
// the displays and the face-recognition message.

#include <QTimer>

#include "admission/admission_rules.h"
#include "admission/attendance.h"
#include "admission/covid3g.h"
#include "admission/oasis_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "registration/gastneu.h"
#include "registration/mobile.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;

namespace {

const QString FaceMessageFile = QString(DataFolder::Face) + QStringLiteral("mess.ini");

bool flagSet(const QLabel* flag) {
  return flag && platform::leadingNumber(flag->text()) == 1;
}

}  // namespace

void cMain::setupCheckUi() {
  connect(CheckIt, &QPushButton::clicked, this, [this] { CheckIt_Click(); });
  EntranceLogTimer = new QTimer(this);
  EntranceLogTimer->setSingleShot(true);
  connect(EntranceLogTimer, &QTimer::timeout, this, &cMain::EntranceLogTimer_Timer);
  // The verdict texts beside their pictures; the outcome shows one of them.
  TextNO = placed(new QLabel(QStringLiteral("Der Spieler ist gesperrt ! Er darf nicht am Spiel "
                                            "teilnehmen."),
                             this),
                  QStringLiteral("TextNO"), twipsRect(5880, 3000, 4455, 495));
  TextOK = placed(new QLabel(QStringLiteral("Der Spieler ist nicht in der Sperr-Datenbank "
                                            "gefunden worden und darf am Spiel teilnehmen."),
                             this),
                  QStringLiteral("TextOK"), twipsRect(5880, 3000, 4455, 495));
  for (QLabel* text : {TextNO, TextOK}) {
    text->setWordWrap(true);
    text->hide();
  }
  meldung2 = placed(new QLabel(this), QStringLiteral("meldung2"), twipsRect(240, 1560, 12000, 135));
  meldung2->hide();
  // The 3G proof form opens at this anchor: at the right, below the message centre and beside
  // the counter panel, clear of the search, its results and the check.
  Label27 = placed(new QLabel(this), QStringLiteral("Label27"), twipsRect(19560, 8400, 15, 15));
  Label27->hide();
  // An open door shows in place of its closed-door picture.
  for (int i = 0; i < int(PicAuf.size()); ++i) {
    PicAuf[i] = placed(new QLabel(this), QStringLiteral("PicAuf%1").arg(i), PicZu[i]->geometry());
    PicAuf[i]->hide();
  }
}

void cMain::ScreenBroadcast(int screen) {
  for (int d = 1; d <= 5; ++d)
    if (LCD[d - 1]->currentIndex() > 0) ShowLCDScreen(screen, d);
}

void cMain::SetFaceMessage(int number) {
  if (number < 8 || number > 12) return;
  SaveINISetting(FaceMessageFile, QStringLiteral("MESS"), QStringLiteral("ID"),
                 QString::number(number));
}

void cMain::verdictNotice(int number) {
  ScreenBroadcast(number);
  SetFaceMessage(number);
  start::instance().TComm[0] = QStringLiteral("0");
}

void cMain::returnToSearch() {
  for (QWidget* w : {static_cast<QWidget*>(suchfeld), static_cast<QWidget*>(suchfeld2),
                     static_cast<QWidget*>(suchfeldbesch), static_cast<QWidget*>(suchen)})
    w->show();
  if (FPaktiv->isChecked()) FPIdent->show();
}

void cMain::startResultHold() {
  T1helper->setText(QStringLiteral("0"));
  Timer1->start();
}

void cMain::WriteCovidLog() {
  admission::appendCovidLog(Covid19LogData);
}

void cMain::Covid3GProof() {
  covid3G::instance().queue(Covid19LogData);
}

void cMain::SeveralHitsToNewGuest(const guest::GuestFields& guest) {
  // The new-guest form takes the guest for the comparison with the document. Its fields
  // first: writing a field empties the form's message line.
  GastNeu& form = GastNeu::instance();
  forms::ownBy(form, this);
  form.Show();
  for (const int i : {1, 2, 5}) form.datarecord[i]->setText(guest[i]);
  form.Meldung->setText(admission::CheckText::SeveralHitsForm);
  form.CheckIt->show();
  form.datarecord[6]->setFocus();
}

bool cMain::holdDuringCheck(const QString& name, std::function<void()> road) {
  if (!loadingHeld()) return false;
  if (!name.isEmpty()) {
    for (auto& held : heldRoads_) {
      if (held.first == name) {
        held.second = std::move(road);
        return true;
      }
    }
  }
  heldRoads_.append({name, std::move(road)});
  return true;
}

void cMain::runHeldRoads() {
  // A road may start a check or an identification of its own; what arrives during it is
  // kept for its end.
  while (!heldRoads_.isEmpty() && !loadingHeld()) {
    const std::function<void()> road = heldRoads_.takeFirst().second;
    if (road) road();
  }
}

void cMain::releaseHeldRoads() {
  // What waited runs once the road that held it has unwound (a card search resets its
  // marks after the check, for instance).
  if (!heldRoads_.isEmpty()) QTimer::singleShot(0, this, [this] { runHeldRoads(); });
}

void cMain::CheckIt_Click() {
  enterOperation("CheckIt_Click");
  // One check at a time: a second one (a click, a gate or a hand-off during the register
  // wait) would share the register state and could put one guest's verdict on another.
  if (checkRunning_) return;
  checkRunning_ = true;
  struct Running {
    cMain& console;
    ~Running() {
      console.checkRunning_ = false;
      console.releaseHeldRoads();
    }
  } running{*this};

  Settings& settings = Settings::instance();
  admission::CheckInput in;
  in.fields = recordFields();
  in.inputPoint = Inputhelper->text();
  in.counterFull = !picSTOP->isHidden();
  for (int i = 0; i < 6; ++i)
    in.hygiene[std::size_t(i)] = {settings.HS[i]->isChecked(), settings.HT[i]->isChecked(),
                                  flagSet(settings.H1[i]), flagSet(settings.H2[i])};
  in.oneSensorTwoDoors = settings.S1T2->isChecked();
  for (const QLabel* open : PicAuf) in.anyDoorOpen = in.anyDoorOpen || !open->isHidden();
  in.minimumAgeIndex = settings.abj->currentIndex();
  in.marker = last->text();
  in.registerOn = OASISaktiv->isChecked();
  in.ownBranch = flic;
  in.now = platform::clock().now();

  admission::CheckSteps steps;
  steps.passedHygiene = [&](const admission::CheckResult& soFar) {
    for (int point : soFar.consumedHygiene) {
      settings.H1[point]->setText(QStringLiteral("0"));
      settings.H2[point]->setText(QStringLiteral("0"));
      settings.TimerH[point]->stop();
    }
    if (settings.CovidLogFile->isChecked()) {
      Covid19LogData = admission::attendanceLine(in.now, in.fields);
      covid19GastDa = admission::presentGuestRow(in.fields);
      if (settings.covid3G->isChecked())
        Covid3GProof();
      else
        WriteCovidLog();
    }
    // Restart credit, the time base of the repeat-entry hold, the result hold stopped.
    const int restart = platform::leadingInt(LabelRestart->text());
    if (restart > 6000) LabelRestart->setText(QString::number(restart - 120));
    lastp->setText(LabelRestart->text());
    Timer1->stop();
    T1helper->setText(QStringLiteral("0"));
  };
  steps.waiting = [&] {
    for (QWidget* w : {static_cast<QWidget*>(CheckIt), static_cast<QWidget*>(suchfeld),
                       static_cast<QWidget*>(suchfeld2), static_cast<QWidget*>(suchfeldbesch),
                       static_cast<QWidget*>(suchen)})
      w->hide();
    Meldung->setText(admission::CheckText::Waiting);
    PicNo->show();
    PicOK->show();
    TextNO->hide();
    TextOK->hide();
    if (Mobile* touch = Mobile::onScreen()) touch->hideVerdictTexts();
    repaint();
    admission::OASISState = -1;
  };
  // The register is asked about this check's own guest; what the screen shows after the
  // wait (another road may have loaded someone else meanwhile) is not read back.
  steps.query = [&](guest::GuestFields& fields) { return RegisterQuery(fields); };

  const admission::CheckResult r = admission::runCheck(in, steps);
  if (r.status) Meldung->setText(*r.status);
  for (int screen : r.screens) ScreenBroadcast(screen);
  switch (r.exit) {
    case admission::Exit::CounterFull:
    case admission::Exit::Hygiene:
    case admission::Exit::DoorOpen:
      return;
    case admission::Exit::Age:
    case admission::Exit::Repeat: {
      if (r.exit == admission::Exit::Repeat && mobileOnScreen())
        Mobile::instance().Meldung->setText(Meldung->text());
      for (int notice : r.notices) verdictNotice(notice);
      if (r.redBackground) paintVerdict(false);
      CheckIt->hide();
      startResultHold();
      returnToSearch();
      repaint();
      return;
    }
    case admission::Exit::Decided:
      break;
  }

  // A guest checked again as an earlier check left him on screen is, by his own names, the
  // guest who was loaded then.
  const guest::GuestFields own = ownFieldsOf(in.fields);
  // The checked guest stays on screen as the check left it (prepared for the register).
  if (r.severalHitsForm) {
    SeveralHitsToNewGuest(ownFieldsOf(r.severalHitsGuest));
    clearfields();
  }
  setRecordFields(r.fields);
  // The screen shows the guest as the register was asked about him; what stores him later
  // takes his own names back (ownNamesBack).
  if (r.registerQueried && !r.severalHitsForm) checkedGuest_ = {own, r.fields};
  if (r.marker) last->setText(*r.marker);
  if (!r.refusalText.isEmpty()) TextNO->setText(r.refusalText);
  for (int notice : r.notices) verdictNotice(notice);
  admission::OASISState = r.state;
  AdmissionOutcome(r);
}

guest::GuestFields cMain::ownFieldsOf(const guest::GuestFields& shown) const {
  guest::GuestFields fields = shown;
  if (!checkedGuest_) return fields;
  const auto& [own, prepared] = *checkedGuest_;
  // Another guest on the screen: nothing of the checked one is his.
  if (fields[0] != prepared[0]) return fields;
  for (int i = 1; i < int(prepared.size()); ++i)
    if (fields[i] == prepared[i]) fields[i] = own[i];
  return fields;
}

void cMain::ownNamesBack() {
  setRecordFields(ownFieldsOf(recordFields()));
}
