// The console's branch settings: the station controls of the administrator panel, the
// station and device settings load, the branch settings load and download, the save and
// upload, and the display probe.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>

#include "admission/covid3g.h"
#include "admission/oasis_login.h"
#include "devices/lcd_probe.h"
#include "guest/field_scramble.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/http_async.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/windows.h"
#include "registration/mobile.h"
#include "startup/branch_list.h"
#include "startup/branch_settings.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

namespace {

QCheckBox* box(QWidget* parent, const QString& name, const QString& caption, const QRect& r) {
  return placed(new QCheckBox(caption, parent), name, r);
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& r,
                   const QString& text = QString()) {
  return placed(new QLineEdit(text, parent), name, r);
}

// "tick": ticked when the text is exactly "1", otherwise left as it is.
void tick(QCheckBox* control, const QString& value) {
  if (control && value == QLatin1String("1")) control->setChecked(true);
}

// "set": ticked exactly for "1", unticked otherwise.
void set(QCheckBox* control, const QString& value) {
  if (control) control->setChecked(value == QLatin1String("1"));
}

// "number": the check box takes the number value; one it cannot take leaves it as it is.
void number(QCheckBox* control, const QString& value) {
  if (!control) return;
  switch (platform::leadingInt(value)) {
    case 0:
      control->setCheckState(Qt::Unchecked);
      break;
    case 1:
      control->setCheckState(Qt::Checked);
      break;
    case 2:
      control->setCheckState(Qt::PartiallyChecked);
      break;
    default:
      break;
  }
}

// "index": the list's selection becomes the number value; one the list has not leaves it.
void index(QComboBox* control, const QString& value) {
  if (!control) return;
  const int i = platform::leadingInt(value);
  if (i >= -1 && i < control->count()) control->setCurrentIndex(i);
}

void text(QLineEdit* control, const QString& value) {
  if (control) control->setText(startup::loadedText(value));
}

QString flag(const QCheckBox* control) {
  switch (control->checkState()) {
    case Qt::Checked:
      return QStringLiteral("1");
    case Qt::PartiallyChecked:
      return QStringLiteral("2");
    default:
      return QStringLiteral("0");
  }
}

// A whole-file copy; a missing source or a failed write is skipped.
bool copyFile(const QString& from, const QString& to) {
  const auto bytes = platform::readFileBytes(from);
  return bytes && platform::writeFileAtomic(to, *bytes);
}

QString joinPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
}

int screenHeight(const QWidget* widget) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : widget->height();
}

const QString AutostartKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

// cl.ini [temp] SettingsPending: "1" while a save the server refused waits to be sent again.
// It stays in cl.ini, unlike the station's other marks: it is set in the same replacement of
// cl.ini as the saved values themselves (values and upload owed are one step, so a file of
// its own would add a synced write, not save one), and it changes only around a save staff
// make in the settings (the save, its upload's answer), never on an admission or a store.
const QString PendingSection = QStringLiteral("temp");
const QString PendingKey = QStringLiteral("SettingsPending");

bool settingsPending() {
  return iniDateien::GetINISetting(startup::clIni(), PendingSection, PendingKey,
                                   QStringLiteral("0")) == QLatin1String("1");
}

// The working copy was replaced by something other than this station's own save (the
// backup, a download): there is no save left to send again.
void clearSettingsPending() {
  if (settingsPending())
    iniDateien::SaveINISetting(startup::clIni(), PendingSection, PendingKey, QStringLiteral("0"));
}

}  // namespace

void cMain::setupSettingsUi() {
  QWidget* panel = setuppic;
  // Station rows: input, address, scanner, automatic search, relay (the camera box is the
  // panel's own).
  for (int i = 0; i < 6; ++i) {
    const int top = 1680 + i * 420;
    GI[i] = box(panel, QStringLiteral("GI%1").arg(i),
                i == 0 ? QStringLiteral("Gate Input") : QStringLiteral("Gate %1 Input").arg(i),
                twipsRect(240, top, 1560, 285));
    // Wide enough for the gate polling's "OK-war Fehler".
    GIP[i] = textBox(panel, QStringLiteral("GIP%1").arg(i), twipsRect(1860, top, 480, 285));
    FPSN[i] = placed(new QComboBox(panel), QStringLiteral("FPSN%1").arg(i),
                     twipsRect(2400, top, 1560, 315));
    Sa[i] =
        box(panel, QStringLiteral("Sa%1").arg(i),
            QStringLiteral("automatisch nach Sperrung suchen"), twipsRect(4020, top, 3600, 285));
    R1a[i] = box(panel, QStringLiteral("R1a%1").arg(i),
                 // The counter point shares relay 1 with gate 1, and says so.
                 QStringLiteral("Relais Gate/Tür %1 aktiv").arg(std::max(i, 1)),
                 twipsRect(7680, top, 2520, 285));
  }
  for (int k = 0; k < 4; ++k)
    GIS[k] = box(panel, QStringLiteral("GIS%1").arg(k), QStringLiteral("Gate %1").arg(k + 1),
                 twipsRect(240 + k * 1200, 4320, 1100, 285));
  placed(new QLabel(QStringLiteral("Bei Klingel Gate/Tür sofort öffnen"), panel),
         QStringLiteral("LabelGIS"), twipsRect(5100, 4320, 3600, 285));
  HV = box(panel, QStringLiteral("HV"), QStringLiteral("Sperrantrag mit Hausverbot"),
           twipsRect(240, 4680, 3000, 285));
  kGA = box(panel, QStringLiteral("kGA"), QStringLiteral("kein eVarno Alarm"),
            twipsRect(3360, 4680, 2400, 285));
  FPC = box(panel, QStringLiteral("FPC"), QStringLiteral("Center Erkennung aktivieren"),
            twipsRect(240, 5040, 3000, 285));
  FPD = box(panel, QStringLiteral("FPD"), QStringLiteral("Doppelte Finger"),
            twipsRect(3360, 5040, 2400, 285));
  FPaktiv = box(panel, QStringLiteral("FPaktiv"),
                QStringLiteral("Fingerprinter Scanner erkannt und aktiv"),
                twipsRect(240, 5400, 4200, 285));
  Pager = placed(new QLabel(panel), QStringLiteral("Pager"), twipsRect(4560, 5400, 4200, 285));
  RIP0 =
      textBox(panel, QStringLiteral("RIP0"), twipsRect(240, 5760, 600, 285), QStringLiteral("192"));
  RIP1 =
      textBox(panel, QStringLiteral("RIP1"), twipsRect(900, 5760, 600, 285), QStringLiteral("168"));
  RIP = textBox(panel, QStringLiteral("RIP"), twipsRect(1560, 5760, 600, 285), QStringLiteral("2"));
  RP = textBox(panel, QStringLiteral("RP"), twipsRect(2400, 5760, 600, 285), QStringLiteral("85"));
  R1sec =
      textBox(panel, QStringLiteral("R1sec"), twipsRect(3240, 5760, 600, 285), QStringLiteral("3"));
  NP = textBox(panel, QStringLiteral("NP"), twipsRect(240, 6120, 4200, 285));
  OASISaktiv = box(panel, QStringLiteral("OASISaktiv"), QStringLiteral("OASIS Abfragen aktiv"),
                   twipsRect(240, 6480, 3000, 285));
  OASISTests = box(panel, QStringLiteral("OASISTests"), QStringLiteral("OASIS Web Testmodus"),
                   twipsRect(3360, 6480, 3000, 285));
  OASISUser = textBox(panel, QStringLiteral("OASISUser"), twipsRect(240, 6840, 2000, 285));
  OASISpwd = textBox(panel, QStringLiteral("OASISpwd"), twipsRect(2340, 6840, 2000, 285));
  OASISpwd->setEchoMode(QLineEdit::Password);
  OASISUserNr = textBox(panel, QStringLiteral("OASISUserNr"), twipsRect(4440, 6840, 900, 285));
  OASISSite = textBox(panel, QStringLiteral("OASISSite"), twipsRect(5440, 6840, 2000, 285));
  overwsave = placed(new QPushButton(QStringLiteral("alles speichern"), panel),
                     QStringLiteral("overwsave"), twipsRect(240, 9120, 2400, 435));
  connect(overwsave, &QPushButton::clicked, this, [this] { overwsave_Click(); });
  connect(OASISTests, &QCheckBox::clicked, this, [this] { OASISTests_Click(); });

  // The gate panel at the console's right side, hidden until a gate is configured.
  Label37 = placed(new QLabel(this), QStringLiteral("Label37"), twipsRect(14520, 5760, 4560, 2535));
  Label37->setFrameShape(QFrame::Box);
  Label37->hide();
  StatusEinlass = placed(new QLabel(QStringLiteral("Status Einlass"), this),
                         QStringLiteral("StatusEinlass"), twipsRect(14640, 5520, 2400, 255));
  StatusEinlass->hide();
  for (int i = 0; i < 6; ++i) {
    PicZu[i] = placed(new QLabel(this), QStringLiteral("PicZu%1").arg(i),
                      twipsRect(14640 + (i % 3) * 1440, 5880 + (i / 3) * 1200, 600, 600));
    PicZu[i]->hide();
    Gnr[i] = placed(
        new QLabel(i == 0 ? QStringLiteral("direkt") : QStringLiteral("Gate %1").arg(i), this),
        QStringLiteral("Gnr%1").arg(i),
        twipsRect(14640 + (i % 3) * 1440, 6540 + (i / 3) * 1200, 1200, 255));
    Gnr[i]->hide();
    Ruf[i] = placed(
        new QPushButton(i == 0 ? QStringLiteral("Tresen") : QStringLiteral("Gate %1").arg(i), this),
        QStringLiteral("Ruf%1").arg(i), twipsRect(14520 + i * 760, 10320, 720, 315));
    Ruf[i]->hide();
  }
  ListLurado = placed(new QListWidget(this), QStringLiteral("ListLurado"),
                      twipsRect(7560, 12600, 4200, 1455));
}

QString cMain::branchValue(const QString& section, const QString& key) {
  return GetINISetting(startup::branchSettingsPath(flic), section, key,
                       startup::settingDefault(section, key));
}

// --- Station and device settings load ---

void cMain::Read_Settings() {
  const QString cl = startup::clIni();
  const QString startSection = QStringLiteral("start");
  flic = GetINISetting(cl, startSection, QStringLiteral("FL"), QString());
  spielerdata[0].clear();
  Meldung->setText(QStringLiteral("Moment bitte..."));

  if (startup::OfflineMode == 1) {
    LoadGuestLists({flic});
    const QString fl = GetINISetting(cl, startSection, QStringLiteral("FL"), QString());
    if (copyFile(startup::branchSettingsBackupPath(fl), startup::branchSettingsPath(fl)))
      clearSettingsPending();
    LoadSettings();
  } else {
    LoadGuestLists(start::instance().flicsall);
    SendPendingStamps();     // stamps of stores whose stamp request the server never confirmed
    LoadUnsettledRecords();  // record requests without reply of the last run
    Meldung->setText(QString::number(spielerdata[0].size()));
    LoadBranchSettingsFile();
  }

  // Layout of the gate panel and the fingerprint picture.
  Label37->setGeometry(Label37->x(), twipsToPixels(5760), Label37->width(), twipsToPixels(2535));
  if (auto* fpPic = findChild<QWidget*>(QStringLiteral("FPpic")))
    fpPic->move(twipsToPixels(4560), twipsToPixels(1680));

  // Fingerprint scanners: the library restarted with no handle open, the record list's
  // columns, each station's choice reset to "kein Scanner", the records listed, then the
  // connected scanners after "kein Scanner".
  hScanner = 0;
  hDatabase = 0;
  hMatcher = 0;
  if (lvDatabaseList) {
    static const struct {
      const char* title;
      int width;  // twips
    } columns[] = {{"Serial", 500},    {"UserID", 2500},   {"FingerIndex", 300},
                   {"Template1", 300}, {"Template2", 300}, {"Memo", 1500}};
    lvDatabaseList->setColumnCount(int(std::size(columns)));
    QStringList titles;
    for (const auto& column : columns) titles.append(QString::fromLatin1(column.title));
    lvDatabaseList->setHeaderLabels(titles);
    lvDatabaseList->header()->setMinimumSectionSize(1);  // the narrow columns keep their width
    for (int k = 0; k < int(std::size(columns)); ++k) {
      lvDatabaseList->headerItem()->setTextAlignment(k, Qt::AlignLeft | Qt::AlignVCenter);
      lvDatabaseList->setColumnWidth(k, twipsToPixels(columns[k].width));
    }
  }
  btnUninit_Click();
  for (QComboBox* list : FPSN) {
    list->clear();
    list->addItem(QStringLiteral("kein Scanner"));
    list->setCurrentIndex(0);
  }
  LoadFPDatabases();
  btnInit_Click();

  // Stations.
  for (int i = 0; i < startup::StationCount; ++i) {
    const QStringList elements = startup::splitStationEntry(
        GetINISetting(startup::branchSettingsPath(flic), QStringLiteral("settings"),
                      QStringLiteral("G%1").arg(i), QString(startup::DefaultStationEntry)));
    auto element = [&](int n) -> std::optional<QString> {
      if (n > elements.size()) return std::nullopt;
      return elements[n - 1];
    };
    if (auto e = element(2)) GIP[i]->setText(startup::loadedText(*e));
    if (auto e = element(1)) number(GI[i], *e);
    if (GI[i]->isChecked()) {
      if (TimerInputs) TimerInputs->start(150);
      Label37->show();
    }
    const int octet = platform::leadingInt(GIP[i]->text());
    if (octet > 0 && octet < 254) {
      Label37->show();
      PicZu[i]->show();
      Gnr[i]->show();
      StatusEinlass->show();
    }
    if (auto e = element(3)) {
      const QString scanner = startup::stationScannerName(*e);
      for (int k = 0; k < FPSN[i]->count(); ++k)
        if (FPSN[i]->itemText(k) == scanner) FPSN[i]->setCurrentIndex(k);
    }
    if (FPSN[i]->currentIndex() > 0) FPaktiv->setChecked(true);
    if (auto e = element(4)) number(Sa[i], *e);
    if (auto e = element(5)) number(R1a[i], *e);
    if (auto e = element(6))
      if (Cam[i]) Cam[i]->setText(startup::decimalText(platform::leadingNumber(*e)));
  }
  for (int k = 0; k < 4; ++k)
    number(GIS[k], GetINISetting(startup::branchSettingsPath(flic), QStringLiteral("settings"),
                                 QStringLiteral("GS%1").arg(k), QStringLiteral("0")));

  // Displays: every gate gets the lowest free port that opens; a found display arms the
  // watchdog on the start form and sets its idle counter going.
  start& startForm = start::instance();
  for (int g = 1; g <= 5; ++g) {
    for (int p = 1; p <= 9; ++p) {
      Check_LCDPort(g, p);
      if (LCD[g - 1]->currentIndex() > 0) break;
    }
    if (LCD[g - 1]->currentIndex() > 0) {
      startForm.TimerComm->start(1000);
      startForm.TComm[0] = QStringLiteral("0");
    }
  }

  // The fingerprint switch follows the chosen scanners.
  bool anyScanner = false;
  for (const QComboBox* list : FPSN) anyScanner = anyScanner || list->currentIndex() > 0;
  FPaktiv->setChecked(anyScanner);

  // Pager.
  PagerDetected = FindHIDDevice ? FindHIDDevice() : 0;
  QPalette palette = Pager->palette();
  if (PagerDetected != 0) {
    Pager->setText(QStringLiteral("QUENDAL-Pager AKTIV"));
    palette.setColor(QPalette::WindowText, QColor(0x00, 0xC0, 0x00));
    Ruf[0]->show();
    for (int i = 1; i <= 5; ++i)
      if (GI[i]->isChecked()) Ruf[i]->show();
  } else {
    Pager->setText(QStringLiteral("QUENDAL-Pager nicht gefunden"));
    palette.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
  }
  Pager->setPalette(palette);

  if (Mobile* touch = Mobile::onScreen()) touch->mirrorDoors();

  const auto* liveX1 = findChild<QWidget*>(QStringLiteral("LiveX1"));
  if (Label37->isHidden() && (!liveX1 || liveX1->isHidden()))
    for (QLabel* slot : Pic) slot->move(twipsToPixels(14520), slot->y());

  clearfields();
}

// --- Display probe ---

void cMain::Check_LCDPort(int gate, int port) {
  if (gate < 1 || gate > 5) return;
  if (!devices::probeLcdPort(gate, port)) return;
  ShowLCDScreen(7, gate);
  LCD[gate - 1]->setCurrentIndex(port);
}

void cMain::ShowLCDScreen(int screen, int gate) {
  // A screen change parks the watchdog's idle counter; the caller re-arms it once its
  // message stands.
  start::instance().TComm[0] = QStringLiteral("-1");
  devices::sendLcdScreen(gate, screen);
}

// --- Branch settings download ---

void cMain::LoadBranchSettingsFile() {
  const QString fl =
      GetINISetting(startup::clIni(), QStringLiteral("start"), QStringLiteral("FL"), QString());
  const QString working = startup::branchSettingsPath(fl);
  // The branch id names the server's file: a station whose cl.ini gives no plain name asks
  // for nothing and loads the settings it has.
  if (!startup::isPlainName(fl)) {
    LoadSettings();
    return;
  }
  const QString url = startup::CentralServerURL() +
                      startup::branchSettingsDownloadPath(start::instance().quendalverz, fl);
  // A save whose upload was refused is sent first, or the older server copy would come
  // back over it. It is sent on top of the current server copy: only the values the save
  // writes are the station's, so what the head office set meanwhile (register log-in,
  // panel password) and other keys the save leaves alone stay as the server has them.
  // Without a server copy to build on, or while the server refuses, nothing is replaced:
  // the station keeps its own settings and sends them again at the next start.
  if (settingsPending() && platform::pathExists(working)) {
    flic = fl;
    const auto serverCopy = startup::storedSettingsFromReply(platform::httpGet(url));
    const auto own = platform::readFileBytes(working);
    if (!serverCopy || !own ||
        !platform::writeFileAtomic(working, startup::withStationSave(*serverCopy, *own)) ||
        !uploadBranchSettings()) {
      LoadSettings();
      return;
    }
  }
  // Only a real settings text replaces the working copy and its backup: no reply, an empty
  // one or an error page (in any case) leaves both as they are.
  if (const auto stored = startup::storedSettingsFromReply(platform::httpGet(url)))
    if (platform::writeFileAtomic(working, *stored)) {
      copyFile(working, startup::branchSettingsBackupPath(fl));
      clearSettingsPending();
    }
  LoadSettings();
}

// --- Branch settings load ---

void cMain::ShowStartCountdown(int seconds) {
  Meldung->setText(startup::startCountdownText(seconds));
  if (Mobile* touch = Mobile::onScreen()) touch->Meldung->setText(Meldung->text());
}

void cMain::LoadSettings() {
  Settings& settings = Settings::instance();
  auto value = [this](const char* section, const char* key) {
    return branchValue(QString::fromLatin1(section), QString::fromLatin1(key));
  };
  const QString cl = startup::clIni();
  const QString customer = start::instance().Kunde;

  // 1. Start countdown.
  index(Combo1, value("settings", "wait"));
  const int seconds = startup::countdownSeconds(Combo1->currentIndex());
  if (start::instance().wait.isEmpty() && seconds > 0) {
    for (int n = seconds; n >= 0; --n) {
      ShowStartCountdown(n);
      platform::paintNow(this);
      platform::Sleep(1000);
    }
  }

  // 2. Staff name.
  NP->setText(GetINISetting(cl, QStringLiteral("start"), QStringLiteral("NP"), customer));
  if (NP->text().isEmpty()) NP->setText(customer);

  // 3. House ban.
  tick(HV, value("settings", "HV"));

  // 4. Paper forms.
  settings.FoPath->setPath(startup::loadedText(value("settings", "FoPath")));
  start::FileList& forms = start::instance().FileLurado;
  forms.setPath(settings.FoPath->path());
  ListLurado->clear();
  for (const QString& file : forms.files)
    ListLurado->addItem(
        file.section(QLatin1Char('.'), 0, 0).replace(QLatin1Char('_'), QLatin1Char(' ')));
  if (ListLurado->count() == 0) {
    ListLurado->hide();
    if (auto* print = findChild<QWidget*>(QStringLiteral("Print1"))) print->hide();
  }

  // 5. Fingerprint databases.
  settings.Dir1->setPath(startup::loadedText(value("settings", "FPpath")));
  const QString fpFolder = settings.Dir1->path();
  // A folder list that never found its folder keeps the stored text for the save; no
  // database is copied into a folder that is not there.
  if (settings.Dir1->showsFolder()) {
    const QString branchDatabase =
        joinPath(fpFolder, QStringLiteral("FP") + flic + QStringLiteral(".mdb"));
    if (!platform::pathExists(branchDatabase))
      copyFile(DataFolder::file(QStringLiteral("FP00000.mdb")), branchDatabase);
    FPFileList.clear();
    for (const QString& file : platform::listFiles(fpFolder)) {
      if (!file.startsWith(QLatin1String("FP")) || !file.endsWith(QLatin1String(".mdb")) ||
          file.size() >= 12)
        continue;
      FPFileList << file;
      copyFile(joinPath(fpFolder, file), QString(DataFolder::Data) + file);
    }
  }

  // 6. - 8.
  platform::makeFolder(DataFolder::Pics);
  tick(settings.Gpic, value("settings", "Gpic"));
  settings.GpicP->setPath(startup::loadedText(value("settings", "GpicP")));
  // The touch front end keeps its own picture folder, in cl.ini.
  if (Mobile::onScreen())
    settings.GpicP->setPath(GetINISetting(cl, QStringLiteral("settings"), QStringLiteral("GpicP")));
  tick(kGA, value("settings", "kGA"));
  index(KSound, value("settings", "KS"));
  index(settings.DE, value("settings", "DE"));

  // 9. Register set-up.
  registerSetUp();

  // 10. Hygiene inputs.
  for (int i = 0; i < 6; ++i) {
    number(settings.HS[i], branchValue(QStringLiteral("settings"), QStringLiteral("HS%1").arg(i)));
    number(settings.HT[i], branchValue(QStringLiteral("settings"), QStringLiteral("HT%1").arg(i)));
    text(settings.HIP[i], branchValue(QStringLiteral("settings"), QStringLiteral("HIP%1").arg(i)));
  }
  settings.Hsec->setText(startup::decimalText(platform::leadingNumber(value("settings", "HSEC"))));
  number(settings.S1T2, value("settings", "S12T"));

  // 11. Register log-in.
  registerLogIn();

  // 12. Face recognition.
  if (value("clients", "fa") == QLatin1String("1")) {
    settings.FaceAktiv->setChecked(true);
    const QString soravin = QString(DataFolder::Face) + QStringLiteral("Soravin.exe");
    if (platform::programExists(soravin)) {
      SaveINISetting(cl, QStringLiteral("temp"), QStringLiteral("FTOK"), platform::nowDate());
      platform::startProgram(soravin, {}, platform::WindowStyle::Minimized);
    }
  }

  // 13. Autostart, written at every start.
  const bool autostart = value("clients", "win") == QLatin1String("1");
  if (autostart) settings.Check2->setChecked(true);
  Registry::SaveRegString(
      Registry::Root::HKEY_CURRENT_USER, AutostartKey, QStringLiteral("quendal"),
      autostart ? QStringLiteral("c:\\ProgramData\\Qor\\quendal\\quendal_cl.exe")
                : QStringLiteral("c:\\ProgramData\\Qor\\quendal\\no_quendal_cl.exe"));

  // 14. Window behaviour.
  tick(settings.Check3, value("clients", "automin"));
  if (value("clients", "nomin") == QLatin1String("1")) {
    settings.nomin->setChecked(true);
    Down->hide();
  } else {
    Down->show();
  }
  TimerWinBlock->start(300);
  if (value("clients", "winb") == QLatin1String("1")) {
    settings.winblock->setChecked(true);
    resize(width(), screenHeight(this));
    platform::startProgram(DataFolder::file(QStringLiteral("Kavrin.exe")), {},
                           platform::WindowStyle::Normal);
  } else {
    resize(width(), screenHeight(this) - twipsToPixels(630));
  }
  tick(settings.noclose, value("clients", "noclose"));
  RX->show();
  tick(settings.K2, value("clients", "K2"));
  tick(settings.lfive, value("clients", "L5"));

  // 15. - 16. COVID switches, duplicates.
  tick(settings.Covid, value("clients", "COVID"));
  if (value("clients", "COVIDLOG") == QLatin1String("1")) {
    settings.CovidLogFile->setChecked(true);
    if (CovidListe) CovidListe->setEnabled(true);
  }
  set(settings.CovidVoll, value("clients", "COVIDVOLL"));
  set(settings.covid3G, value("clients", "COVID3G"));
  // Guests still waiting for their 3G proof when the client ended come back to the form.
  if (covid3G::hasQueuedGuests()) covid3G::instance().loadQueue();
  tick(settings.GDup,
       GetINISetting(cl, QStringLiteral("start"), QStringLiteral("GDup"), QStringLiteral("0")));

  // 17. People counter options.
  tick(settings.PCountAktiv, value("PCount", "Aktiv"));
  text(settings.PCountIP, value("PCount", "IP"));
  if (settings.PCountAktiv->isChecked()) {
    const QString in = value("PCount", "QNoIP");
    if (in == QLatin1String("1")) settings.PCountQNoIP[1]->setChecked(true);
    if (in == QLatin1String("0")) settings.PCountQNoIP[0]->setChecked(true);
    const QString out = value("PCount", "QNoIP2");
    if (out == QLatin1String("2")) {
      settings.PCountQNoIP[2]->setChecked(true);
      if (auto* list = findChild<QWidget*>(QStringLiteral("ButtGastDa"))) list->show();
    } else if (out == QLatin1String("3")) {
      settings.PCountQNoIP[3]->setChecked(true);
      Read_GastDa();
    }
  }

  // 18. Administrator password.
  if (pwdn1) {
    const QString stored = value("clients", "pass");
    pwdn1->setText(guest::decodierPWD(stored).value_or(stored));
  }
  OASISaktiv->setEnabled(false);

  // 19. IP camera.
  text(settings.SKIP, value("settings", "SKIP"));
  text(settings.SKP1, value("settings", "SKP1"));
  text(settings.SKP2, value("settings", "SKP2"));
  text(settings.SKP3, value("settings", "SKP3"));
  text(settings.SKCam, value("settings", "SKCam"));
  text(settings.SKUser, value("settings", "SKUser"));
  text(settings.SKpwd, value("settings", "SKpwd"));
  auto* liveX1 = findChild<QWidget*>(QStringLiteral("LiveX1"));
  if (value("settings", "SK") == QLatin1String("1")) {
    settings.SKaktiv->setChecked(true);
    IPCamConnect();
  } else if (liveX1) {
    liveX1->hide();
  }

  // 20. - 22.
  if (settings.Gpic->isChecked())
    for (QLabel* slot : Pic) slot->show();
  tick(settings.DC, value("settings", "DC"));
  text(RIP, value("settings", "RIP"));
  text(RIP0, value("settings", "RIP0"));
  text(RIP1, value("settings", "RIP1"));
  text(RP, value("settings", "RP"));
  text(R1sec, value("settings", "R1S"));

  // 23. Field layout of the guest screen.
  auto hideField = [this](int field) {
    if (datarecord[field]) datarecord[field]->hide();
  };
  auto hideLabel = [this](const char* name) {
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->hide();
  };
  if (value("settings", "NDFP") == QLatin1String("1")) {
    settings.NDFP->setChecked(true);
    for (int field : {4, 6, 3}) hideField(field);
    for (const char* name : {"Label7", "Label9", "Label6", "Label50"}) hideLabel(name);
  }
  if (value("settings", "NDAD") == QLatin1String("1")) {
    settings.NDAD->setChecked(true);
    for (const char* name : {"Label13", "Label14", "Label10"}) hideLabel(name);
    for (int field : {7, 8, 9, 11}) hideField(field);
    if (GastNew)
      GastNew->setGeometry(GastNew->x(), twipsToPixels(6480), GastNew->width(), twipsToPixels(885));
  }
  if (value("settings", "NDV") == QLatin1String("1")) {
    settings.NDV->setChecked(true);
    hideField(10);
    hideLabel("Label15");
    if (GastNew && GastNew->y() != twipsToPixels(6480))
      GastNew->setGeometry(GastNew->x(), twipsToPixels(7920), GastNew->width(), twipsToPixels(885));
  } else if (datarecord[10]) {
    datarecord[10]->show();
  }

  // 24. - 26.
  index(settings.abj, value("settings", "abj"));
  if (value("settings", "FPaktiv") == QLatin1String("1")) {
    FPaktiv->setChecked(true);
    FPIdent->show();
  } else {
    FPIdent->hide();
  }
  tick(FPC, value("settings", "FPC"));
  index(FPQ, value("settings", "FPQ"));
  if (FPQ->currentIndex() > 0) FPC->setChecked(false);
  tick(FPD, value("settings", "FPD"));
  overwsave->setEnabled(true);

  // 27. People counter start.
  if (settings.PCountAktiv->isChecked()) {
    PCountCAP(5);
    if (TimerPCount) TimerPCount->start();
    if (auto* counter = findChild<QWidget*>(QStringLiteral("picPCount"))) counter->show();
    if (liveX1 && !liveX1->isHidden()) {
      liveX1->move(twipsToPixels(19560), liveX1->y());
      if (!Pic[0]->isHidden()) liveX1->move(Pic[0]->x() + twipsToPixels(2400), liveX1->y());
    }
  }
}

// --- State register ---

void cMain::registerSetUp() {
  auto value = [this](const char* key) {
    return branchValue(QStringLiteral("clients"), QString::fromLatin1(key));
  };
  OASISaktiv->setChecked(platform::leadingNumber(value("OASIS")) == 1);
  OASISUser->setText(value("OASISUser"));
  if (!OASISUser->text().isEmpty())
    if (auto plain = guest::decodierPWD(OASISUser->text())) OASISUser->setText(*plain);
  OASISpwd->setText(value("OASISpwd"));
  if (!OASISpwd->text().isEmpty())
    if (auto plain = guest::decodierPWD(OASISpwd->text())) OASISpwd->setText(*plain);
  OASISUserNr->setText(value("OASISUserNr"));
  OASISSite->setText(value("OASISSite"));
  if (OASISSite->text().isEmpty() || OASISpwd->text().isEmpty() || OASISUser->text().isEmpty())
    OASISaktiv->setChecked(false);
  if (startup::OfflineMode == 1) {
    OASISaktiv->setChecked(false);
    OASISUser->setEchoMode(QLineEdit::Password);
  }
  if (OASISaktiv->isChecked()) {
    // An error page or an empty or failed reply keeps the stored page map.
    const auto reply =
        platform::httpGet(startup::CentralServerURL() + QStringLiteral("oasis2.ini"));
    // Only an INI text replaces the stored page map: an empty reply, an error page or an
    // error text ("File Not Found", "OK") keeps it.
    if (reply && !startup::isErrorPage(*reply) &&
        platform::ini::isIniText(platform::toAnsi(*reply)))
      platform::writeTextFileAtomic(DataFolder::file(QStringLiteral("oasis2.ini")),
                                    *reply + QStringLiteral("\r\n"));
  }
}

void cMain::registerLogIn() {
  if (OASISaktiv->isChecked()) {
    admission::handOffRegisterLogin(
        {OASISUser->text(), OASISUserNr->text(), OASISpwd->text(), OASISSite->text()},
        [this](const QString& status) {
          Meldung->setText(status);
          platform::paintNow(this);
        });
    platform::paintNow(this);
  }
  for (QWidget* control :
       std::initializer_list<QWidget*>{OASISaktiv, OASISUser, OASISpwd, OASISUserNr, OASISSite})
    control->setEnabled(false);
}

// --- Settings save and upload ---

bool cMain::overwsave_Click() {
  if (startup::OfflineMode == 1) {
    platform::MsgBox(startup::SaveText::Offline, platform::MsgButtons::OK, platform::MsgIcon::None,
                     platform::MsgTitle::QuendalNote);
    return false;
  }
  Settings& settings = Settings::instance();
  // The save's values are gathered first and each file is then written once, all its keys
  // in one replacement: a station killed inside the save keeps the values of one save,
  // never some of this one beside some of the one before, and the upload owed for the
  // station file is always one whole save.
  QList<iniDateien::IniValue> branchValues, clValues;

  for (const startup::SettingKey& row : startup::branchSettingsSchema()) {
    if (row.loadOnly) continue;
    QList<iniDateien::IniValue>& values =
        row.store == startup::SettingsStore::ClIni ? clValues : branchValues;
    auto write = [&](const QString& v) { values.append({row.section, row.key, v}); };
    QWidget* form = row.formName() == QLatin1String("Settings") ? static_cast<QWidget*>(&settings)
                                                                : static_cast<QWidget*>(this);
    QWidget* control = form->findChild<QWidget*>(row.controlName());
    switch (row.form) {
      case startup::StoredForm::Flag:
        if (auto* check = qobject_cast<QCheckBox*>(control)) write(flag(check));
        break;
      case startup::StoredForm::Index:
        if (control == Combo1) {
          // A display needs the start delay of at least 15 seconds.
          bool display = false;
          for (const QComboBox* lcd : LCD) display = display || lcd->currentIndex() > 0;
          if (display && Combo1->currentIndex() < 3) Combo1->setCurrentIndex(3);
        }
        if (auto* list = qobject_cast<QComboBox*>(control))
          write(QString::number(list->currentIndex()));
        break;
      case startup::StoredForm::Text:
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
          if (edit == NP && NP->text() == start::instance().Kunde) break;
          write(edit->text());
        }
        if (control == RP)
          settings.HRIP->setText(RIP0->text() + QLatin1Char('.') + RIP1->text() + QLatin1Char('.') +
                                 RIP->text() + QStringLiteral(".IP:") + RP->text());
        break;
      case startup::StoredForm::Folder:
        if (auto* folders = qobject_cast<FolderList*>(control)) {
          const QString path = folders->chosenPath();
          if (folders == settings.Dir1 &&
              !platform::pathExists(path + QStringLiteral("\\FPData.mdb"))) {
            platform::MsgBox(startup::SaveText::NoFingerprintFile, platform::MsgButtons::OK,
                             platform::MsgIcon::None, platform::MsgTitle::Error);
            break;
          }
          write(path);
        }
        break;
      case startup::StoredForm::OptionPair: {
        const int first = row.key == QLatin1String("QNoIP") ? 0 : 2;
        for (int k = first; k < first + 2; ++k)
          if (settings.PCountQNoIP[k]->isChecked()) write(QString::number(k));
        break;
      }
      case startup::StoredForm::Station: {
        const int i = row.key.mid(1).toInt();
        write(startup::joinStationEntry({flag(GI[i]), GIP[i]->text(), FPSN[i]->currentText(),
                                         flag(Sa[i]), flag(R1a[i]),
                                         Cam[i] ? Cam[i]->text() : QString()}));
        break;
      }
      case startup::StoredForm::AlwaysZero:
        write(QStringLiteral("0"));
        break;
      case startup::StoredForm::Scrambled:
        break;  // only the server copy sets them
    }
  }
  // The upload is owed before the save is written: a station ended before the server took
  // it sends the saved values at its next start instead of downloading the server's copy
  // over them.
  clValues.append({QStringLiteral("temp"), QStringLiteral("SettingsPending"), QStringLiteral("1")});
  iniDateien::SaveINISettings(startup::clIni(), clValues);
  iniDateien::SaveINISettings(startup::branchSettingsPath(flic), branchValues);

  if (uploadBranchSettings()) {
    platform::MsgBox(startup::SaveText::Saved, platform::MsgButtons::OK, platform::MsgIcon::None,
                     platform::MsgTitle::Note);
    if (Restart) Restart->show();
    return true;
  }
  platform::MsgBox(startup::SaveText::UploadFailed, platform::MsgButtons::OK,
                   platform::MsgIcon::None, platform::MsgTitle::Error);
  return false;
}

QString cMain::branchSettingsUploadUrl() {
  const QString fl =
      GetINISetting(startup::clIni(), QStringLiteral("start"), QStringLiteral("FL"), QString());
  std::optional<QStringList> lines;
  if (const auto bytes = platform::readFileBytes(startup::branchSettingsPath(flic)))
    lines = startup::uploadLines(*bytes);
  return startup::CentralServerURL() + QStringLiteral("DATA/addfilialini.cgi?") +
         startup::uploadQuery(start::instance().quendalverz, fl, lines);
}

bool cMain::uploadBranchSettings() {
  ++uploadRound_;  // a re-send still on its way no longer speaks for the saved values
  const std::optional<QString> reply =
      platform::httpGet(branchSettingsUploadUrl(), RecordTimeoutMs);
  return uploadAnswered(reply, false);
}

bool cMain::uploadAgainDue() const {
  return uploadAgainTimer_ && uploadAgainTimer_->isActive();
}

void cMain::uploadBranchSettingsAgain() {
  // Sent by the station itself: the console is not held while the server is slow or silent.
  const int round = ++uploadRound_;
  platform::httpGetAsync(branchSettingsUploadUrl(), RecordTimeoutMs, this,
                         [this, round](const std::optional<QString>& reply) {
                           if (round == uploadRound_) uploadAnswered(reply, true);
                         });
}

bool cMain::uploadAnswered(const std::optional<QString>& reply, bool uploadAgain) {
  const bool accepted = startup::uploadAccepted(reply);
  // An upload without reply may still be carried out, and after a later one that the server
  // took: its older lines would then stand on the server. The saved values stay pending and
  // go again, window after window, until such an upload can no longer come. A re-send that
  // gets no reply either counts as one of those windows and puts the next one off further:
  // a silent server is not asked once a window for ever. What is still pending then goes at
  // the next start.
  if (!reply && !uploadAgain) {
    uploadLooks_ = SettleLooks;
    uploadSilentAgain_ = 0;
  } else if (uploadAgain && uploadLooks_ > 0) {
    --uploadLooks_;
    uploadSilentAgain_ = reply ? 0 : std::min(uploadSilentAgain_ + 1, 4);
  }
  SaveINISetting(startup::clIni(), QStringLiteral("temp"), QStringLiteral("SettingsPending"),
                 accepted && uploadLooks_ == 0 ? QStringLiteral("0") : QStringLiteral("1"));
  if (uploadLooks_ > 0) {
    if (!uploadAgainTimer_) {
      uploadAgainTimer_ = new QTimer(this);
      uploadAgainTimer_->setSingleShot(true);
      connect(uploadAgainTimer_, &QTimer::timeout, this, [this] {
        if (settingsPending()) uploadBranchSettingsAgain();
      });
    }
    uploadAgainTimer_->start(LateWindowMs << uploadSilentAgain_);
  }
  return accepted;
}

void cMain::OASISTests_Click() {
  SaveINISetting(admission::oasisToDoFile(), QStringLiteral("LOG"), QStringLiteral("F"),
                 OASISTests->isChecked() ? QStringLiteral("FULL") : QStringLiteral("-"));
}
