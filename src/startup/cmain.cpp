#include "startup/cmain.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

#include "devices/qn_chipcard.h"
#include "messages/messcenterf.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "registration/mobile.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

namespace {

const QColor HeaderBlue(0x00, 0x33, 0x99);
const QColor NoticeRed(0xFF, 0x00, 0x00);  // colour value 255

// ltemp.ini: the last admissions and the photo strip.
QString lastGuestsFile() {
  return DataFolder::file(QStringLiteral("ltemp.ini"));
}
constexpr int LastFiveSlots = 11;

// The document reader program and its window.
const QLatin1String ReaderProgram{"Vossum.exe"};
const QLatin1String ReaderStarter{"Brantik.exe"};
const QLatin1String ReaderWindowTitle{"QUENDAL READ IDs"};

void paintBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& geometry,
                  const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  return label;
}

QComboBox* makeCombo(QWidget* parent, const QString& name, const QRect& geometry) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setGeometry(geometry);
  return combo;
}

void fill(QComboBox* combo, std::initializer_list<const char*> items) {
  for (const char* item : items) combo->addItem(QString::fromUtf8(item));
}

}  // namespace

cMain::cMain() : forms::Form(QStringLiteral("cMain")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  // Each part of the console builds its own controls after the shell's; the buttons and
  // the administrator panel connect controls of the search part.
  setupUi();
  setupRecordUi();
  setupSearchUi();
  setupHousekeepingUi();
  setupSettingsUi();
  setupCheckUi();
  setupRelaysUi();
  setupGatesUi();
  setupChipCardUi();
  setupPrintUi();
  setupFingerprintUi();
  setupSnapshotUi();
  setupMessagesUi();
  // The controls that take input lie above the pictures, captions and bands the parts put
  // around them (a picture over a button would take its clicks); the administrator panel
  // and the gate-event overlay lie above everything when they show.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (forms::takesInput(child)) child->raise();
  setuppic->raise();
  InputM->raise();
}

// The controls at their design places (twips); the load places the screen-dependent ones.
void cMain::setupUi() {
  resize(twipsToPixels(28800), twipsToPixels(16200));

  backg = makeLabel(this, QStringLiteral("backg"), twipsRect(0, 1095, 28800, 615));
  paintBackground(backg, QColor(0xD8, 0xE4, 0xF4));

  Label26 = makeLabel(this, QStringLiteral("Label26"), twipsRect(0, 0, 28800, 1095));
  paintBackground(Label26, HeaderBlue);

  QFont headerFont = font();
  headerFont.setPointSize(14);
  headerFont.setBold(true);
  Label1 = makeLabel(this, QStringLiteral("Label1"), twipsRect(1200, 120, 15000, 435));
  Label1->setFont(headerFont);
  setTextColour(Label1, Qt::white);

  HalleName = makeLabel(this, QStringLiteral("HalleName"), twipsRect(1200, 600, 9000, 375));
  setTextColour(HalleName, Qt::white);

  slideR = makeLabel(this, QStringLiteral("slideR"), twipsRect(28065, 0, 735, 16200));
  paintBackground(slideR, HeaderBlue);

  RX = makeLabel(this, QStringLiteral("RX"), twipsRect(27000, 240, 495, 495), QStringLiteral("X"));
  RX->setAlignment(Qt::AlignCenter);
  setTextColour(RX, Qt::white);
  Down =
      makeLabel(this, QStringLiteral("Down"), twipsRect(26200, 240, 495, 495), QStringLiteral("_"));
  Down->setAlignment(Qt::AlignCenter);
  setTextColour(Down, Qt::white);

  versinfo = makeLabel(this, QStringLiteral("versinfo"), twipsRect(23400, 360, 2535, 255));
  versinfo->setEnabled(false);
  setTextColour(versinfo, Qt::white);

  pwd = new QLineEdit(this);
  pwd->setObjectName(QStringLiteral("pwd"));
  pwd->setGeometry(twipsRect(23400, 720, 2535, 315));
  pwd->setEchoMode(QLineEdit::Password);
  pwd->hide();

  Meldung = makeLabel(this, QStringLiteral("Meldung"), twipsRect(240, 1200, 12000, 375));

  QLabel* searchTitle = makeLabel(this, QStringLiteral("Label24"), twipsRect(240, 1800, 4200, 345),
                                  QStringLiteral("Spieler suchen"));
  searchTitle->setFont(headerFont);

  // The two search boxes with their description under them; the description's blanks put
  // "Vorname" under the first-name box.
  suchfeld = new QLineEdit(this);
  suchfeld->setObjectName(QStringLiteral("suchfeld"));
  suchfeld->setGeometry(twipsRect(240, 2160, 3000, 375));
  suchfeld->setEnabled(false);
  suchfeld->hide();
  suchfeld2 = new QLineEdit(this);
  suchfeld2->setObjectName(QStringLiteral("suchfeld2"));
  suchfeld2->setGeometry(twipsRect(3360, 2160, 2400, 375));
  suchfeld2->hide();
  suchfeldbesch = makeLabel(
      this, QStringLiteral("suchfeldbesch"), twipsRect(240, 2580, 5520, 255),
      QStringLiteral("z.B. Familienname ---") + QString(33, QLatin1Char(' ')) + "Vorname");
  suchfeldbesch->hide();
  suchen = new QPushButton(QStringLiteral("suchen / Gast erfassen / manuelle Prüfung"), this);
  suchen->setObjectName(QStringLiteral("suchen"));
  suchen->setGeometry(twipsRect(5880, 2160, 4440, 375));
  suchen->setEnabled(false);
  FPIdent = new QPushButton(QStringLiteral("Identifikation"), this);
  FPIdent->setObjectName(QStringLiteral("FPIdent"));
  FPIdent->setGeometry(twipsRect(10440, 2160, 1335, 375));
  FPIdent->setEnabled(false);

  lastfive = new QListWidget(this);
  lastfive->setObjectName(QStringLiteral("lastfive"));
  lastfive->setGeometry(twipsRect(240, 12600, 7200, 1455));
  lastfive->hide();

  for (int k = 0; k < 5; ++k) {
    Pic[k] = makeLabel(this, QStringLiteral("Pic%1").arg(k),
                       twipsRect(19560, 1920 + k * 1680, 2055, 1575));
    Pic[k]->setFrameShape(QFrame::Box);
  }
  Pict = makeLabel(this, QStringLiteral("Pict"), twipsRect(0, 0, 2055, 1575));
  Pict->hide();

  Label21 = makeLabel(this, QStringLiteral("Label21"), twipsRect(240, 14400, 9000, 375));
  Label21->hide();  // shown with a display fault
  RFID = makeLabel(this, QStringLiteral("RFID"), twipsRect(240, 15000, 6000, 255));
  // The document reader form's load tells here whether it found its scanner.
  ARHScanner = makeLabel(this, QStringLiteral("ARHScanner"), twipsRect(240, 15300, 6000, 255),
                         QStringLiteral("ARH Ausweisleser nicht gefunden"));

  InputM = makeLabel(this, QStringLiteral("InputM"), twipsRect(240, 1320, 20295, 9375));
  paintBackground(InputM, NoticeRed);
  InputM->hide();

  // The administrator panel.
  setuppic = new QWidget(this);
  setuppic->setObjectName(QStringLiteral("setuppic"));
  setuppic->setGeometry(twipsRect(17280, 1095, 11520, 12000));
  paintBackground(setuppic, QColor(0xF0, 0xF0, 0xF0));
  makeLabel(setuppic, QStringLiteral("LabelCombo1"), twipsRect(240, 240, 4800, 255),
            QStringLiteral("Startverzögerung in Sek beim Windows Start"));
  Combo1 = makeCombo(setuppic, QStringLiteral("Combo1"), twipsRect(5160, 200, 1200, 315));
  KSound = makeCombo(setuppic, QStringLiteral("KSound"), twipsRect(240, 720, 2340, 315));
  FPQ = makeCombo(setuppic, QStringLiteral("FPQ"), twipsRect(2880, 720, 1800, 315));
  // The displays' row leaves room under it for the caption of the stations' scanner column.
  for (int g = 0; g < 5; ++g)
    LCD[g] = makeCombo(setuppic, QStringLiteral("LCD%1").arg(g),
                       twipsRect(240 + g * 1500, 1080, 1380, 315));
  ButtUp = new QPushButton(QStringLiteral("Updateseite"), setuppic);
  ButtUp->setObjectName(QStringLiteral("ButtUp"));
  ButtUp->setGeometry(twipsRect(240, 10440, 4800, 495));
  ButtUp->hide();
  LabelUp[0] = makeLabel(setuppic, QStringLiteral("LabelUp0"), twipsRect(120, 10320, 9360, 1455));
  paintBackground(LabelUp[0], NoticeRed);
  LabelUp[0]->hide();
  LabelUp[1] = makeLabel(setuppic, QStringLiteral("LabelUp1"), twipsRect(240, 11040, 9120, 615),
                         updateNoteText());
  LabelUp[1]->setWordWrap(true);
  paintNotice(LabelUp[1]);
  LabelUp[1]->hide();
  ButtUp->raise();
  setuppic->hide();

  TimerRestart = new QTimer(this);
  connect(TimerRestart, &QTimer::timeout, this, &cMain::TimerRestart_Timer);
  // Off at design; the branch settings load arms it.
  TimerWinBlock = new QTimer(this);
  TimerWinBlock->setInterval(300);
  connect(TimerWinBlock, &QTimer::timeout, this, &cMain::TimerWinBlock_Timer);
}

void cMain::paintNotice(QWidget* widget) {
  paintBackground(widget, NoticeRed);
  setTextColour(widget, Qt::white);
}

QString cMain::updateNoteText() {
  return QStringLiteral(
      "Sie werden direkt zur Downloadseite geleitet und die Software  wird beendet.");
}

void cMain::Form_Load() {
  // 1. The field scrambling draws its key digits from here.
  random.seed(
      static_cast<quint32>(platform::tickCount() ^ platform::clock().now().toMSecsSinceEpoch()));

  // 2. Folders; one that exists already is no error.
  for (const QLatin1String folder : {DataFolder::Log, DataFolder::Data, DataFolder::COVIDlog})
    platform::makeFolder(folder);

  // 3. - 5.
  fillFixedLists();
  layOut();

  // 6. - 8.
  clearfields();
  Meldung->setText(QStringLiteral("Moment bitte. Daten werden geladen..."));
  // On the screen before the long waits of the loads below, which only redraw it.
  show();
  platform::paintNow(this);

  // 9. Everything below relies on what the station load brought in.
  Read_Settings();

  // 10. - 11.
  suchfeld->setEnabled(true);
  versinfo->setEnabled(true);
  suchen->setEnabled(true);
  FPIdent->setEnabled(true);
  flicsanz = QString::number(start::instance().flics.size());

  // 12. - 14.
  restoreLastAdmissions();
  restorePhotoStrip();
  suchfeld->show();
  suchfeld2->show();
  suchfeldbesch->show();

  // 15. Closes itself again while there are no messages.
  MessCenterF::instance().Show();

  // 16. No document of an earlier run is taken up.
  for (const char* name : {"MRZ.ini", "VIZ.ini", "VIZImage.jpg"})
    platform::deleteFile(QString(DataFolder::MakerFolder) + QLatin1String(name));

  // 17. - 19.
  startDocumentInput();
  // The touch front end: asking for it creates it, hidden; on screen it takes the console's
  // place, and the console shrinks to a speck.
  if (Mobile::instance().isVisible()) resize(twipsToPixels(15), twipsToPixels(15));
  TimerRestart->start(1000);
  showUpdateNotice();
  // Entrance log lines the last run still owed the server, and door switch-offs its
  // relay modules.
  RestoreOwedEntranceLog();
  RestoreOwedRelayOffs();
}

void cMain::fillFixedLists() {
  fill(Combo1, {"0", "5", "10", "15", "20", "30"});
  Combo1->setCurrentIndex(-1);
  fill(KSound, {"Standard", "Morse", "Sirene", "Telefon", "Wecker", "Glocken", "eVarno Alarm"});
  KSound->setCurrentIndex(-1);

  Settings& settings = Settings::instance();
  settings.Load();
  fill(settings.DE,
       {"15Sek Sperre", "30Sek Sperre", "1 Min Sperre", "2 Min Sperre", "3 Min Sperre"});
  settings.DE->setCurrentIndex(4);

  for (QComboBox* lcd : LCD) {
    fill(lcd, {"No LCD", "Com1", "Com2", "Com3", "Com4", "Com5", "Com6", "Com7", "Com8", "Com9"});
    lcd->setCurrentIndex(0);
  }
  fill(FPQ, {"nicht aktiv", "35", "40", "45", "50", "55", "60", "65", "70"});
  FPQ->setCurrentIndex(-1);
}

// The console over the whole primary screen, then the controls in the table's order.
void cMain::layOut() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, width(), height());
  move(0, 0);  // the window with its frame
  resize(area.width(), area.height());
  const int W = width();
  const int H = height();

  Label26->resize(W, Label26->height());
  slideR->setGeometry(W - twipsToPixels(735), slideR->y(), twipsToPixels(735), H);
  RX->move(W - RX->width() - twipsToPixels(300), RX->y());
  Down->move(RX->x() - Down->width() - twipsToPixels(300), RX->y());
  versinfo->setText(start::instance().versinfo);
  versinfo->move(Down->x() - versinfo->width(), versinfo->y());
  pwd->move(versinfo->x(), pwd->y());
  InputM->resize(twipsToPixels(20295), twipsToPixels(9375));
  backg->resize(W, backg->height());
  setuppic->move(W - setuppic->width(), setuppic->y());
  setuppic->hide();

  // The header line shows the customer's name.
  Label1->setText(start::instance().Kunde);

  // The bands lie behind the header texts (the customer's and the hall's name) and the
  // window pictures.
  backg->lower();
  Label26->lower();
  slideR->stackUnder(RX);
  // The window pictures and the version line stay clickable over a widened header line.
  for (QWidget* w : {static_cast<QWidget*>(versinfo), static_cast<QWidget*>(pwd),
                     static_cast<QWidget*>(Down), static_cast<QWidget*>(RX)})
    w->raise();
}

void cMain::restoreLastAdmissions() {
  for (int k = 0; k < LastFiveSlots; ++k) {
    const QString entry = GetINISetting(lastGuestsFile(), QStringLiteral("L5"), QString::number(k),
                                        QStringLiteral("-"));
    if (entry != QLatin1String("-")) lastfive->addItem(entry);
  }
  if (Settings::instance().lfive->isChecked() && lastfive->count() > 0) lastfive->show();
}

void cMain::restorePhotoStrip() {
  const Settings& settings = Settings::instance();
  for (int k = 0; k < 5; ++k) {
    if (!settings.Gpic->isChecked()) {
      if (!(settings.SKaktiv->isChecked() && settings.FaceAktiv->isChecked())) Pic[k]->hide();
      continue;
    }
    lp[k] = GetINISetting(lastGuestsFile(), QStringLiteral("LP"), QString::number(k), QString());
    if (!lp[k].isEmpty()) PaintStripSlot(k);
  }
}

// With the document reader program in place it is started (once); without it the card
// reader form takes the document input.
void cMain::startDocumentInput() {
  if (platform::programExists(QString(DataFolder::VIZ) + ReaderProgram)) {
    if (!platform::windowWithTitleExists(ReaderWindowTitle))
      platform::startProgram(DataFolder::file(ReaderStarter), {}, platform::WindowStyle::Minimized);
    return;
  }
  QN_chipcard::instance().Show();
}

// Only a version the update check really found differs from the built-in one: without
// an answer (offline, or no reply) the version text is empty and there is no notice.
void cMain::showUpdateNotice() {
  const start& startForm = start::instance();
  const QString newest = startForm.vers ? startForm.vers->text() : QString();
  if (newest == startForm.Bvers || newest.trimmed().isEmpty()) return;

  Label1->setText(Label1->text() + QStringLiteral(" - Update vorhanden - ") + newest);
  Label1->resize(width() - twipsToPixels(3000), Label1->height());
  paintBackground(Label1, NoticeRed);

  ButtUp->setText(QStringLiteral("Update ") + newest + QStringLiteral(" Downloadlink"));
  ButtUp->show();
  LabelUp[0]->show();
  LabelUp[1]->setText(updateNoteText());
  LabelUp[1]->show();
}

void cMain::SaveINISetting(const QString& file, const QString& section, const QString& key,
                           const QString& value) {
  iniDateien::SaveINISetting(file, section, key, value);
}

QString cMain::GetINISetting(const QString& file, const QString& section, const QString& key,
                             const QVariant& defaultValue) {
  return iniDateien::GetINISetting(file, section, key, defaultValue);
}

bool cMain::IsFormLoaded(const QString& name) {
  return forms::IsFormLoaded(name);
}

void cMain::SaveLastGuests() {
  // Every slot emptied, then the entries: in one replacement of the file, so that a station
  // killed inside the save keeps the whole list before it or the whole list after it.
  const QString listSection = QStringLiteral("L5");
  QList<iniDateien::IniValue> values;
  for (int n = 0; n < LastFiveSlots; ++n)
    values.append({listSection, QString::number(n), QStringLiteral("-")});
  for (int n = 0; n < lastfive->count(); ++n)
    values.append({listSection, QString::number(n), lastfive->item(n)->text()});
  iniDateien::SaveINISettings(lastGuestsFile(), values);
  SaveStripPaths();
}

void cMain::StretchPicture(const QLabel* source, QLabel* destination) {
  destination->clear();
  const QPixmap picture = source->pixmap();
  if (picture.isNull() || destination->width() <= 0 || destination->height() <= 0) return;
  destination->setPixmap(
      picture.scaled(destination->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
