// The console's housekeeping: the one-second tick that takes up the companion programs'
// hand-off files and restarts the client on schedule, the smaller timers, the window
// blocker, the ways to end the client, the console buttons and the administrator panel.

#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <functional>

#include "admission/covid3g.h"
#include "admission/gastdaliste.h"
#include "biometrics/snapshot_anzeige.h"
#include "biometrics/webcamcapture.h"
#include "guest/record_codec.h"
#include "messages/messcenterf.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/x11_windows.h"
#include "registration/gastneu.h"
#include "registration/mrz_main.h"
#include "registration/uniz.h"
#include "startup/cmain.h"
#include "startup/housekeeping_rules.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"
#include "startup/window_blocker.h"

namespace hk = startup::housekeeping;
using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

namespace {

// Hand-off files.
QString recallFile() {
  return DataFolder::file(QStringLiteral("ldatrec.ini"));
}

const QString FaceDeleteQuestion =
    QStringLiteral("Wirklich löschen ? Bitte nocheinmal auf löschen klicken.");

// The system writes a number into a text in its own number format (decimal comma).
QString numberText(double value) {
  return QString::number(value, 'g', 15).replace(u'.', u',');
}

double numberOf(const QLabel* label) {
  return label ? platform::leadingNumber(label->text()) : 0.0;
}

QLabel* hiddenLabel(QWidget* parent, const QString& name, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->hide();
  return label;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption,
                    const QRect& geometry) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(geometry);
  return b;
}

QLabel* picture(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Puts a form away the way the console does: hidden and invisible.
template <class F>
void putAway() {
  if (forms::exists<F>()) F::instance().hide();
}

}  // namespace

void cMain::setupHousekeepingUi() {
  LabelRestart = hiddenLabel(this, QStringLiteral("LabelRestart"), QStringLiteral("0"));
  last =
      hiddenLabel(this, QStringLiteral("last"), QStringLiteral("-"));  // "-": nothing checked yet
  lastp = hiddenLabel(this, QStringLiteral("lastp"), QStringLiteral("0"));
  T1helper = hiddenLabel(this, QStringLiteral("T1helper"), QStringLiteral("0"));
  Inputhelper = hiddenLabel(this, QStringLiteral("Inputhelper"));

  pwdn1 = new QLineEdit(this);
  pwdn1->setObjectName(QStringLiteral("pwdn1"));
  pwdn1->hide();

  // Timers at their design state; the load and the settings load arm them.
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &cMain::Timer1_Timer);
  TimerInputs = new QTimer(this);
  connect(TimerInputs, &QTimer::timeout, this, &cMain::TimerInputs_Timer);
  TimerPCount = new QTimer(this);
  TimerPCount->setInterval(5000);
  connect(TimerPCount, &QTimer::timeout, this, &cMain::TimerPCount_Timer);

  // Console buttons: the new-guest button under the guest fields (the settings that hide
  // the address or the notes move it up into their place), the message centre, the
  // document reader and the face-data buttons under the result list.
  GastNew = button(this, QStringLiteral("GastNew"),
                   QStringLiteral("Neuen Gast erfassen / Manuelle Prüfung"),
                   twipsRect(240, 11760, 4320, 495));
  connect(GastNew, &QPushButton::clicked, this, &cMain::GastNew_Click);
  MessCenter = button(this, QStringLiteral("MessCenter"), QStringLiteral("Message Center"),
                      twipsRect(10440, 9480, 2400, 495));
  connect(MessCenter, &QPushButton::clicked, this, &cMain::MessCenter_Click);
  IDpic = picture(this, QStringLiteral("IDpic"), QStringLiteral("ID"),
                  twipsRect(12960, 9480, 495, 495));
  forms::onClick(IDpic, [this] { IDpic_Click(); });
  face_del = picture(this, QStringLiteral("face_del"), QStringLiteral("Gesicht löschen"),
                     twipsRect(10440, 10080, 1800, 495));
  face_del->hide();
  forms::onClick(face_del, [this] { face_del_Click(); });

  forms::onClick(RX, [this] { RX_Click(); });
  closesWith([this] { RX_Click(); });
  forms::onClick(Down, [this] { Down_Click(); });
  forms::onDoubleClick(versinfo, [this] { versinfo_DblClick(); });
  forms::onDoubleClick(Label1, [this] { Label1_DblClick(); });
  forms::onEvent(this, QEvent::WindowActivate, [this] { Form_Activate(); });
  connect(pwd, &QLineEdit::returnPressed, this, [this] { pwd_KeyPress(13); });

  // The administrator panel's buttons.
  Restart = button(setuppic, QStringLiteral("Restart"), QStringLiteral("Restart"),
                   twipsRect(240, 9720, 2000, 495));
  Restart->hide();
  connect(Restart, &QPushButton::clicked, this, &cMain::Restart_Click);
  ende = button(setuppic, QStringLiteral("ende"), QStringLiteral("Beenden"),
                twipsRect(2400, 9720, 2000, 495));
  connect(ende, &QPushButton::clicked, this, &cMain::ende_Click);
  Command3 = button(setuppic, QStringLiteral("Command3"), QStringLiteral("Einstellungen"),
                    twipsRect(4560, 9720, 2000, 495));
  connect(Command3, &QPushButton::clicked, this, &cMain::Command3_Click);
  CovidListe = button(setuppic, QStringLiteral("CovidListe"), QStringLiteral("Liste einsehen"),
                      twipsRect(6720, 9720, 2000, 495));
  connect(CovidListe, &QPushButton::clicked, this, &cMain::CovidListe_Click);
  connect(ButtUp, &QPushButton::clicked, this, &cMain::ButtUp_Click);
  setend = picture(setuppic, QStringLiteral("setend"), QStringLiteral("X"),
                   twipsRect(10920, 60, 435, 435));
  forms::onClick(setend, [this] { setend_Click(); });
  Picture2 =
      picture(setuppic, QStringLiteral("Picture2"), QString(), twipsRect(6600, 200, 495, 495));
  forms::onClick(Picture2, [this] { Picture2_Click(); });
  Picture8 =
      picture(setuppic, QStringLiteral("Picture8"), QString(), twipsRect(7200, 200, 495, 495));
  forms::onClick(Picture8, [this] { Picture8_Click(); });

  for (int i = 0; i < int(Cam.size()); ++i) {
    Cam[i] = new QLineEdit(setuppic);
    Cam[i]->setObjectName(QStringLiteral("Cam%1").arg(i));
    // At the end of the station's row of the panel.
    Cam[i]->setGeometry(twipsRect(10260, 1680 + i * 420, 600, 285));
    forms::onLostFocus(Cam[i], [this, i] { Cam_LostFocus(i); });
  }
  for (int i = 0; i < int(LCD.size()); ++i)
    connect(LCD[i], &QComboBox::activated, this, [this, i] { LCD_Click(i); });
  Command2 = button(setuppic, QStringLiteral("Command2"), QStringLiteral(">"),
                    twipsRect(2595, 720, 255, 315));
  connect(Command2, &QPushButton::clicked, this, &cMain::Command2_Click);

  // The photo strip and the special-character pads.
  for (int k = 0; k < int(Pic.size()); ++k) forms::onClick(Pic[k], [this, k] { Pic_Click(k); });
  cUni = button(this, QStringLiteral("cUni"), QStringLiteral("Sonderzeichen"),
                twipsRect(4560, 1800, 1440, 315));
  cUni->hide();
  connect(cUni, &QPushButton::clicked, this, &cMain::cUni_Click);
  // The guest screen builds these two buttons.
  // Built by the search part, which the constructor sets up first.
  connect(cUni2, &QPushButton::clicked, this, &cMain::cUni2_Click);
  connect(makepic, &QPushButton::clicked, this, &cMain::makepic_Click);

  // The people-counter panel with the present-guests button; the counter part fills the
  // panel and shows both.
  picPCount = new QWidget(this);
  picPCount->setObjectName(QStringLiteral("picPCount"));
  picPCount->setGeometry(twipsRect(14640, 10800, 4680, 2400));
  picPCount->hide();
  ButtGastDa = button(picPCount, QStringLiteral("ButtGastDa"), QStringLiteral("Anwesenheitsliste"),
                      twipsRect(120, 1800, 4440, 495));
  ButtGastDa->hide();
  connect(ButtGastDa, &QPushButton::clicked, this, &cMain::ButtGastDa_Click);
  setupCounterUi();
}

// --- The housekeeping tick ---

void cMain::TimerRestart_Timer() {
  // A search started here may wait in a message box while this timer ticks on; such a
  // nested tick only counts, so no hand-off file is taken up twice.
  if (!handOffBusy_) {
    handOffBusy_ = true;
    takeUpHandOffs();
    handOffBusy_ = false;
  }
  countRestartTick();
}

void cMain::takeUpHandOffs() {
  // While a check waits for the register, or a fingerprint is read and matched, a hand-off
  // that searches would put another guest on the screen under it: the files wait for the
  // next tick after it.
  if (loadingHeld()) return;
  // 1. Recall request, searched as if it came from gate 1. A file that cannot be deleted
  // is left for the next tick; searching it every second would repeat the admission.
  if (const QString recall = recallFile(); platform::pathExists(recall)) {
    const QString id =
        GetINISetting(recall, QStringLiteral("DATA"), QStringLiteral("ID"), QString());
    if (platform::deleteFile(recall)) {
      clearfields();
      suchfeld->setText(id);
      if (!suchfeld->text().isEmpty()) {
        Inputhelper->setText(QStringLiteral("G1"));
        suchen_Click();
      }
    }
  }

  // 2. - 3. The document reader's MRZ and VIZ hand-offs (registration/cmain_handoff.cpp).
  takeUpDocumentHandOffs();
}

void cMain::countRestartTick() {
  // 4. Counter.
  const double counter = numberOf(LabelRestart) + 1;
  LabelRestart->setText(numberText(counter));

  // 5. Hold time of the remembered last check.
  if (!last->text().isEmpty() &&
      hk::holdExpired(counter, numberOf(lastp), Settings::instance().DE->currentIndex()))
    last->clear();

  // 6. Restart through Zelmor.
  if (hk::restartDue(counter)) {
    SaveLastGuests();
    platform::restartProgram(platform::WindowStyle::Normal);
  }
}

QString cMain::fieldText(int index) const {
  const QLineEdit* field = datarecord[index];
  return field ? field->text() : QString();
}

void cMain::decodeRecordFields() {
  std::array<QString, 16> texts;
  for (int i = 0; i < 16; ++i) texts[i] = fieldText(i);
  guest::DecodeDatensatz(texts);
  for (int i = 0; i < 16; ++i)
    if (datarecord[i] && datarecord[i]->text() != texts[i]) datarecord[i]->setText(texts[i]);
}

void cMain::CreditRestart(int seconds) {
  const double counter = numberOf(LabelRestart);
  const double credited = hk::creditedCounter(counter, seconds);
  if (credited != counter) LabelRestart->setText(numberText(credited));
}

void cMain::Timer1_Timer() {
  if (!Timer1->isActive()) {
    T1helper->setText(QStringLiteral("0"));
    return;
  }
  // The screen is not cleared under a running identification, nor under a road that waits
  // for the server beside the console; the count goes on after it.
  if (fingerprintBusy_ || roadWaits_ > 0) return;
  const double ticks = numberOf(T1helper);
  if (ticks < 15) {
    T1helper->setText(numberText(ticks + 1));
    return;
  }
  T1helper->setText(QStringLiteral("0"));
  SuppressFlag = 0;
  clearfields();
  Timer1->stop();
}

void cMain::TimerInputs_Timer() {
  CheckGateInputs();
}

void cMain::TimerPCount_Timer() {
  PCountCAP(5);
}

// --- The window blocker ---

void cMain::TimerWinBlock_Timer() {
  const auto window = platform::foregroundWindow();
  // Nothing in front: nothing to close, and no reason to hold the console for 100 ms.
  if (!window) return;
  startup::winblock::Situation situation;
  situation.title = startup::winblock::normaliseTitle(window->title);
  situation.ownProcess = window->ownProcess;
  situation.adminPanelOpen = adminPanelOpen();
  situation.blockerOn = Settings::instance().winblock->isChecked();
  if (!startup::winblock::mustClose(situation)) return;

  platform::sendKeys(window->id, QStringLiteral("{ESC}"));
  platform::Sleep(100);
  platform::sendKeys(window->id, QStringLiteral("%{F4}"));
  platform::bringToFront(this);
}

// --- Ending and restarting ---

void cMain::writeEndHandOffs() {
  SaveINISetting(DataFolder::file(QStringLiteral("temp.ini")), QStringLiteral("temp"),
                 QStringLiteral("wb"), QStringLiteral("0"));
  SaveINISetting(DataFolder::file(QStringLiteral("OASISToDo.INI")), QStringLiteral("SYS"),
                 QStringLiteral("ToDo"), QStringLiteral("ENDE"));
}

void cMain::Restart_Click() {
  LabelRestart->setText(QString::number(hk::RestartAfterSeconds));
  Restart->hide();
}

void cMain::RX_Click() {
  if (Settings::instance().noclose->isChecked()) {
    LabelRestart->setText(QString::number(hk::RestartAfterSeconds));
    return;
  }
  platform::endProgram(0);
}

void cMain::ende_Click() {
  writeEndHandOffs();
  platform::endProgram(0);
}

void cMain::Down_Click() {
  putAway<GastDaListe>();
  putAway<MessCenterF>();
  showMinimized();
}

// --- Console buttons ---

void cMain::Label1_DblClick() {
  SaveINISetting(startup::clIni(), QStringLiteral("temp"), QStringLiteral("LoadAll"),
                 QStringLiteral("1"));
  Meldung->setText(QStringLiteral("Beim nächsten Start werden Daten komplett neu geladen."));
}

void cMain::ButtUp_Click() {
  platform::openWithShell(startup::CentralServerURL() + QStringLiteral("update/"),
                          platform::WindowStyle::Maximized);
  writeEndHandOffs();
  platform::endProgram(0);
}

void cMain::Command3_Click() {
  Settings::instance().Show();
  ende->hide();
  Restart->hide();
}

void cMain::Form_Activate() {
  if (forms::exists<Settings>() && Settings::instance().isVisible()) {
    Settings& settings = Settings::instance();
    settings.show();
    settings.raise();
  }
}

void cMain::Picture2_Click() {
  Settings::instance().Show();
}

void cMain::Picture8_Click() {
  Settings::instance().Show();
}

void cMain::CovidListe_Click() {
  platform::Shell(QStringLiteral("explorer.exe c:\\ProgramData\\Qor\\quendal\\CovidLog"),
                  platform::WindowStyle::Normal);
}

void cMain::MessCenter_Click() {
  MessCenterF& centre = MessCenterF::instance();
  centre.Load();  // a first reference loads the window, which may start its poll
  // Shown after a list read the load or a poll has under way, as it would be after a
  // read that held the console.
  centre.inTurn([&centre] {
    centre.Timer1->stop();
    centre.showOverConsole();
  });
}

void cMain::IDpic_Click() {
  MRZ_Main& reader = MRZ_Main::instance();
  reader.Show();
  reader.resize(twipsToPixels(12645), twipsToPixels(4935));
  reader.Timer1->setInterval(10000);
}

void cMain::GastNew_Click() {
  clearfields();
  forms::ownBy(GastNeu::instance(), this);
  GastNeu::instance().Show();
}

void cMain::face_del_Click() {
  if (Meldung->text() != FaceDeleteQuestion) {
    Meldung->setText(FaceDeleteQuestion);
    return;
  }
  // Without a guest on screen there is nobody whose face data could be deleted: nothing is
  // requested, the button stays and the question is taken back, so the next click asks
  // again instead of reporting a deletion that never happened.
  const QString key = fieldText(0);
  if (key.isEmpty()) {
    Meldung->clear();
    return;
  }
  SaveINISetting(QString(DataFolder::Face) + QStringLiteral("del.ini"), QStringLiteral("del"),
                 QStringLiteral("nr"), key);
  Meldung->setText(QStringLiteral("Bild gelöscht."));
  face_del->hide();
}

void cMain::Pic_Click(int index) {
  if (index < 0 || index >= int(Pic.size())) return;
  Snapshot_Anzeige& viewer = Snapshot_Anzeige::instance();
  if (lp[index].isEmpty()) {
    viewer.Picture1->clear();
  } else {
    // A picture that cannot be read leaves the one shown before.
    const auto bytes = platform::readFileBytes(lp[index]);
    QImage image;
    if (bytes && image.loadFromData(*bytes) && !image.isNull())
      viewer.Picture1->setPixmap(QPixmap::fromImage(image));
  }
  viewer.Show();
}

void cMain::ButtGastDa_Click() {
  showPresentGuests();
}

void cMain::showPresentGuests() {
  GastDaListe& list = GastDaListe::instance();
  forms::placeAtAnchor(list, picPCount);
  list.Show();
}

void cMain::Read_GastDa() {
  if (GastDaListe::instance().loadGastDa()) showPresentGuests();
}

void cMain::cUni_Click() {
  const QWidget* searchTitle = findChild<QWidget*>(QStringLiteral("Label24"));
  uniZ& pad = uniZ::instance();
  forms::ownBy(pad, this);
  pad.move(mapToGlobal(QPoint(twipsToPixels(4560), searchTitle ? searchTitle->y() : 0)));
  pad.Show();
}

void cMain::cUni2_Click() {
  poshelper = QStringLiteral("0");
  uniZ& pad = uniZ::instance();
  forms::ownBy(pad, this);
  pad.move(mapToGlobal(QPoint(twipsToPixels(4560), Meldung->y())));
  pad.Show();
  pad.Label1->show();
}

void cMain::makepic_Click() {
  webcamcapture& camera = webcamcapture::instance();
  forms::ownBy(camera, this);
  camera.Show();
}

void cMain::Command2_Click() {
  if (PlayAlarm) PlayAlarm(1);
}

void cMain::LCD_Click(int) {
  bool anyDisplay = false;
  for (const QComboBox* lcd : LCD) anyDisplay |= lcd->currentIndex() > 0;
  if (anyDisplay && Combo1->currentIndex() < 3) Combo1->setCurrentIndex(3);
}

void cMain::Cam_LostFocus(int index) {
  if (index < 0 || index >= int(Cam.size())) return;
  QLineEdit* box = Cam[index];
  if (box->text().isEmpty()) return;
  const double number = platform::leadingNumber(box->text());
  box->setText(numberText(number));
  if (number < 1 || number > 32) {
    platform::MsgBox(QStringLiteral("Fehler ! Bitte geben Sie die Kameranummer an (1 - 32)."),
                     platform::MsgButtons::OK, platform::MsgIcon::None,
                     platform::MsgTitle::QuendalError);
    box->clear();
  }
}

// --- The administrator panel ---

bool cMain::adminPanelOpen() const {
  return !setuppic->isHidden();
}

// The panel is worked at undisturbed: the windows that stand beside the checks go away
// while it is open (the 3G proof form, which comes back by itself, waits for its close).
void cMain::openAdminPanel() {
  putAway<GastDaListe>();
  putAway<MessCenterF>();
  putAway<covid3G>();
  setuppic->show();
}

void cMain::versinfo_DblClick() {
  if (pwdn1->text().isEmpty()) {
    openAdminPanel();
    return;
  }
  if (!setuppic->isHidden()) return;
  pwd->show();
  pwd->setFocus();
}

bool cMain::pwd_KeyPress(int keyCode) {
  if (keyCode != 13) return false;
  if (pwd->text() == pwdn1->text()) {
    openAdminPanel();
    CreditRestart(hk::Credit::AdminPassword);
  }
  pwd->hide();
  pwd->clear();
  return true;
}

void cMain::setend_Click() {
  if (!Restart->isHidden()) {
    platform::MsgBox(QStringLiteral("Die Software wird automatisch neu gestartet."),
                     platform::MsgButtons::OK, platform::MsgIcon::None, platform::MsgTitle::Note);
    platform::restartProgram(platform::WindowStyle::Maximized);
    return;
  }
  setuppic->hide();
}
