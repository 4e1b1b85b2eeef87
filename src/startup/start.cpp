#include "startup/start.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "admission/oasis_login.h"
#include "guest/hall_station.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/network.h"
#include "platform/numbers.h"
#include "platform/owned_folders.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/username.h"
#include "platform/windows.h"
#include "registration/mrz_main.h"
#include "startup/branch_list.h"
#include "startup/branch_settings.h"
#include "startup/branch_stamps.h"
#include "startup/cmain.h"
#include "startup/guest_file.h"
#include "startup/station_marks.h"
#include "startup/system_log.h"
#include "startup/twips.h"

using iniDateien::GetINISetting;
using iniDateien::SaveINISetting;

namespace startup {

int OfflineMode = 0;

namespace {
QString& argumentText() {
  static QString text;
  return text;
}
}  // namespace

QString commandArgument() {
  return argumentText();
}
void setCommandArgument(const QString& argument) {
  argumentText() = argument;
}

QString clIni() {
  return DataFolder::file(QStringLiteral("cl.ini"));
}

QString clIniDamage(const std::optional<QByteArray>& bytes) {
  if (!bytes) return QStringLiteral("sie kann nicht gelesen werden");
  if (bytes->trimmed().isEmpty()) return QStringLiteral("sie ist leer");
  const bool lineEnd = bytes->endsWith('\n') || bytes->endsWith('\r');
  if (lineEnd && platform::ini::isIniText(*bytes)) return QString();
  // Whole lines that read, and a last one cut off: the file was cut short.
  const qsizetype wholeLines = std::max(bytes->lastIndexOf('\n'), bytes->lastIndexOf('\r')) + 1;
  if (!lineEnd && platform::ini::isIniText(bytes->left(wholeLines)))
    return QStringLiteral("sie ist unvollständig (bricht mitten in einer Zeile ab)");
  return QStringLiteral("sie enthält keine lesbaren Einstellungen");
}

bool setAsideDamagedClIni() {
  const QString cl = clIni();
  if (!platform::pathExists(cl)) return false;
  const QString damage = clIniDamage(platform::readFileBytes(cl));
  if (damage.isEmpty()) return false;
  const QString aside = platform::setAside(cl);
  platform::MsgBox(
      QStringLiteral("Die Datei ") + cl + QStringLiteral(" ist beschädigt: ") + damage +
          QStringLiteral(".\n") +
          (aside.isEmpty()
               ? QStringLiteral("Sie konnte nicht beiseitegelegt werden")
               : QStringLiteral("Sie wurde als ") + aside + QStringLiteral(" beiseitegelegt")) +
          QStringLiteral("; QUENDAL startet ohne sie. Bitte Server, Filiale und Login neu "
                         "einrichten lassen !"),
      platform::MsgButtons::OK, platform::MsgIcon::Critical, platform::MsgTitle::QuendalError);
  return true;
}

void sayDataFolderRefused(const platform::RefusedFolder& refused) {
  platform::MsgBox(QStringLiteral("Der Datenordner gehört nicht allein diesem Benutzerkonto: ") +
                       platform::refusalText(refused) +
                       QStringLiteral(".\nQUENDAL startet nicht. Bitte den Administrator "
                                      "verständigen !"),
                   platform::MsgButtons::OK, platform::MsgIcon::Critical,
                   platform::MsgTitle::QuendalError);
}

namespace {

// What another account left in a closed folder, put aside and said in the words of a box;
// `where` names the folder ("Im Datenordner").
QString putAsideSaid(const QString& where, const platform::ClosedFolder& closed) {
  const auto putAside = [](const QStringList& items) {
    QString list;
    for (const QString& item : items) list += platform::setAsideSaid(item) + QLatin1Char('\n');
    return list;
  };
  QString text;
  if (!closed.links.isEmpty())
    text += where + QStringLiteral(" stehen Verknüpfungen an Stelle von Dateien:\n") +
            putAside(closed.links) + QStringLiteral("QUENDAL schreibt nicht durch sie. ");
  if (!closed.othersFolders.isEmpty())
    text += where + QStringLiteral(" stehen Ordner eines anderen Benutzerkontos:\n") +
            putAside(closed.othersFolders) + QStringLiteral("QUENDAL benutzt sie nicht. ");
  if (!closed.othersFiles.isEmpty())
    text += where + QStringLiteral(" stehen Dateien eines anderen Benutzerkontos:\n") +
            putAside(closed.othersFiles) + QStringLiteral("QUENDAL liest und startet sie nicht. ");
  return text;
}

}  // namespace

bool closeDataFolder(const QString& lockPutAside) {
  // The data folder as a whole: besides the credentials it holds the guest files (names,
  // birth dates, bans), the fingerprint databases, the logs and the pictures, and a
  // station is a PC that others log on to as well.
  const platform::ClosedFolder closed = platform::markPrivateFolder(DataFolder::Path);
  if (closed.refused) {
    sayDataFolderRefused(*closed.refused);
    return false;
  }
  // The registry's store as well. A store folder that is not the account's own is neither
  // read nor written; sayRefusedFolders names it.
  const QString registry = Registry::storeFolder();
  QString text =
      putAsideSaid(QStringLiteral("Im Datenordner"), closed) +
      putAsideSaid(QStringLiteral("Im Ordner ") + registry, platform::markPrivateFolder(registry));
  if (!lockPutAside.isEmpty())
    text += QStringLiteral("Die Sperrdatei war keine Datei dieses Benutzerkontos:\n") +
            lockPutAside + QStringLiteral("\n");
  if (!text.isEmpty())
    platform::MsgBox(text + QStringLiteral("Bitte den Administrator verständigen !"),
                     platform::MsgButtons::OK, platform::MsgIcon::Critical,
                     platform::MsgTitle::QuendalError);
  return true;
}

QStringList virtualStoreFolders(const QString& userName) {
  const QString store = QStringLiteral("c:\\Users\\") + userName +
                        QStringLiteral("\\AppData\\Local\\VirtualStore\\ProgramData\\Qor\\quendal");
  return {store + QStringLiteral("\\data"), store, store + QStringLiteral("\\log")};
}

void sayRefusedFolders(const QStringList& systemFolders) {
  QStringList refused;
  for (const QString& folder : systemFolders)
    if (const auto fault = platform::refusedFolderOnWay(folder))
      if (const QString line = platform::refusalText(*fault); !refused.contains(line))
        refused << line;
  if (refused.isEmpty()) return;
  platform::MsgBox(QStringLiteral("Diese Ordner gehören nicht allein diesem Benutzerkonto:\n") +
                       refused.join(QLatin1Char('\n')) +
                       QStringLiteral("\nQUENDAL liest und löscht nichts in ihnen. Bitte den "
                                      "Administrator verständigen !"),
                   platform::MsgButtons::OK, platform::MsgIcon::Critical,
                   platform::MsgTitle::QuendalError);
}

void markCredentialFiles() {
  platform::markPrivate(clIni());
  platform::markPrivate(admission::oasisToDoFile());
  const QString fl = GetINISetting(clIni(), "start", "FL", "");
  if (fl.isEmpty()) return;
  platform::markPrivate(branchSettingsPath(fl));
  platform::markPrivate(branchSettingsBackupPath(fl));
}

void removeWriteLeftovers() {
  const QString allIni = QStringLiteral("*.ini");
  for (const QString& files :
       {DataFolder::Path + allIni, DataFolder::Data + allIni,
        DataFolder::Data + QStringLiteral("FP*.mdb"), DataFolder::Face + allIni})
    platform::removeWriteLeftovers(files);
  for (const auto root : {Registry::Root::HKEY_CURRENT_USER, Registry::Root::HKEY_LOCAL_MACHINE})
    platform::removeWriteLeftovers(Registry::storeFile(root));
}

QString CentralServerURL() {
  return QStringLiteral("http://") + GetINISetting(clIni(), "start", "Server", "") +
         QStringLiteral("/quendal/");
}

bool isVersionText(QStringView reply) {
  if (reply.isEmpty() || reply.size() > 15) return false;
  // Anchored at the very end: "$" would also match before a last "\n" and let a second
  // line end through.
  static const QRegularExpression version(
      QRegularExpression::anchoredPattern(QStringLiteral("[Vv] ?\\d+(\\.\\d+)+(\r\n|\r|\n)?")));
  return version.match(reply).hasMatch();
}

}  // namespace startup

namespace {
constexpr int kRetryNetwork = 2501;
constexpr int kOpenConsole = 2502;
const QString kNoNetwork = QStringLiteral("No Network found");
}  // namespace

start::start() : forms::Form(QStringLiteral("start")) {
  setWindowTitle(QStringLiteral("QUENDAL"));
  setStyleSheet(QStringLiteral("background-color: white;"));
  Bvers = startup::BuiltInVersion;
  versinfo = QStringLiteral("QUENDAL ") + Bvers;

  Label26 = new QLabel(this);
  Label26->setStyleSheet(QStringLiteral("background-color: rgb(0, 51, 153);"));
  slideR = new QLabel(this);
  slideR->setStyleSheet(QStringLiteral("background-color: rgb(0, 51, 153);"));
  HalleName = new QLabel(this);
  HalleName->hide();

  Status = new QLabel(this);
  Status->hide();
  Label4 = new QLabel(this);
  Label4->setFrameShape(QFrame::Box);
  Label4->hide();
  balk = new QLabel(this);
  balk->setStyleSheet(QStringLiteral("background-color: rgb(0, 102, 204);"));
  balk->hide();
  Meldung = new QLabel(this);
  Meldung->setWordWrap(true);
  Meldung->setStyleSheet(QStringLiteral("color: red; font-size: 14pt;"));
  Meldung->hide();

  Picture1 = new QWidget(this);
  auto* panel = new QVBoxLayout(Picture1);
  panel->addWidget(new QLabel(QStringLiteral("Login ID"), Picture1));
  Text1 = new QLineEdit(Picture1);
  panel->addWidget(Text1);
  check1 = new QCheckBox(QStringLiteral("Login merken"), Picture1);
  panel->addWidget(check1);
  Command1 = new QPushButton(QStringLiteral("Login"), Picture1);
  panel->addWidget(Command1);
  vers = new QLabel(Picture1);
  panel->addWidget(vers);
  Picture1->hide();

  RX = new QPushButton(QStringLiteral("X"), this);
  RX->setObjectName(QStringLiteral("RX"));
  RX->setToolTip(QStringLiteral("Beenden"));
  RX->hide();
  List1 = new QListWidget(this);
  List1->hide();

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  Timer1->start();
  Timer2 = new QTimer(this);
  Timer2->setInterval(0);
  TimerComm = new QTimer(this);
  TimerComm->setInterval(0);

  connect(check1, &QCheckBox::clicked, this, &start::check1_Click);
  connect(Command1, &QPushButton::clicked, this, &start::Command1_Click);
  connect(Text1, &QLineEdit::returnPressed, this, &start::Command1_Click);
  connect(RX, &QPushButton::clicked, this, &start::RX_Click);
  closesWith([this] { RX_Click(); });
  connect(Timer1, &QTimer::timeout, this, &start::Timer1_Timer);
  connect(Timer2, &QTimer::timeout, this, &start::Timer2_Timer);
  connect(TimerComm, &QTimer::timeout, this, &start::TimerComm_Timer);
}

void start::FileList::setPath(const QString& folder) {
  Path = folder;
  files = platform::isSystemPath(folder) && !platform::refusedFolderOnWay(folder)
              ? platform::listFiles(folder)
              : QStringList();
}

void start::Form_Load() {
  const QString cl = startup::clIni();

  // The way to the data folder, from the file system's root down, is judged before the
  // guard is taken: its lock file lies in the data root, and a lock of another account's
  // client in a root of its own would otherwise end this client silently. A way that is not
  // the station account's own is said, and the client does not start.
  platform::makeFolder(platform::rootFolder());
  if (const auto refused =
          platform::refusedFolderOnWay(DataFolder::Path, platform::LastFolder::ClosedNext)) {
    startup::sayDataFolderRefused(*refused);
    platform::endProgram(1);
    return;
  }
  // 1. Only one client runs; a second one ends silently.
  instanceGuard_ = std::make_unique<platform::SingleInstance>(QStringLiteral("quendal_cl"));
  if (instanceGuard_->isAnotherRunning()) {
    platform::endProgram(0);
    return;
  }
  // The data folder closed to other accounts, and what one left in it put aside, before
  // anything of it is read or emptied: nothing is deleted through a link. The client does
  // not start on a data folder that is not the station account's own. The other folders
  // the start reads or empties are checked as well.
  if (!startup::closeDataFolder(instanceGuard_->putAside())) {
    platform::endProgram(1);
    return;
  }
  QStringList others{QStringLiteral("C:\\QUENDAL"), Registry::storeFolder()};
  if (!getUserName().isEmpty()) others += startup::virtualStoreFolders(Username);
  startup::sayRefusedFolders(others);
  // 2. The update work folder.
  platform::deleteFilesIn(DataFolder::Temp);
  // A damaged cl.ini is said at once, and the start runs without it.
  startup::setAsideDamagedClIni();
  // What interrupted writes of an earlier run left behind; the credential files made
  // private before anything writes them.
  startup::removeWriteLeftovers();
  startup::markCredentialFiles();
  // The marks an earlier version kept in cl.ini, before anything reads them.
  startup::MoveStationMarksFromClIni();
  // 3. Paper-form templates.
  FileLurado.setPath(QStringLiteral("C:\\QUENDAL"));
  // 4. The command-line argument.
  wait = startup::commandArgument();
  // 5.
  platform::makeFolder(DataFolder::Path);
  // 6. Hand-off files of the document reader program from an earlier run.
  for (const char* name : {"MRZ.ini", "VIZ.ini", "VIZImage.jpg"})
    platform::deleteFile(DataFolder::MakerFolder + QLatin1String(name));
  // 7. + 8. The per-user VirtualStore copies of the data folder.
  getUserName();
  if (!Username.isEmpty())
    for (const QString& folder : startup::virtualStoreFolders(Username))
      platform::deleteFilesIn(folder);
  // 9. The end marker of the last run.
  platform::deleteFile(DataFolder::file(QStringLiteral("temp.ini")));
  // 10. The window blocker's companion, when the branch settings backup asks for it.
  const QString fl = GetINISetting(cl, "start", "FL", "");
  if (GetINISetting(DataFolder::Data + fl + QStringLiteral("c.ini"), "clients", "winb", "0") ==
      QLatin1String("1"))
    platform::startProgram(DataFolder::file(QStringLiteral("Kavrin.exe")), {},
                           platform::WindowStyle::Normal);
  // 11.
  startup::OfflineMode = GetINISetting(cl, "OFFLINE", "A", "0") == QLatin1String("1") ? 1 : 0;
  // 12. Full screen.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  setGeometry(screen);
  const int w = screen.width();
  const int h = screen.height();
  Label26->setGeometry(0, 0, w, startup::twipsToPixels(1000));
  slideR->setGeometry(w - startup::twipsToPixels(735), 0, startup::twipsToPixels(735), h);
  RX->setGeometry(w - startup::twipsToPixels(480) - startup::twipsToPixels(300),
                  startup::twipsToPixels(240), startup::twipsToPixels(480),
                  startup::twipsToPixels(480));
  const int left = startup::twipsToPixels(1200);
  Status->setGeometry(left, h / 3, w - 2 * left, startup::twipsToPixels(400));
  Label4->setGeometry(left, h / 3 + startup::twipsToPixels(500), startup::twipsToPixels(3100),
                      startup::twipsToPixels(300));
  setBalkTwips(15);
  Meldung->setGeometry(left, h / 2, w - 2 * left, startup::twipsToPixels(1500));
  Picture1->setGeometry(left, h / 3, startup::twipsToPixels(4500), startup::twipsToPixels(2600));
  // 13. Full reload: every branch guest file is downloaded again.
  if (platform::leadingNumber(GetINISetting(cl, "temp", "LoadAll", "0")) == 1) {
    platform::deleteFilesIn(DataFolder::Data);
    SaveINISetting(cl, "temp", "LoadAll", "0");
  }
  if (startup::OfflineMode != 1) {
    // 14. The update check doubles as the wait for the central server.
    Status->setText(QStringLiteral("warte auf Internetverbindung..."));
    Status->show();
    Label4->show();
    balk->show();
    show();
    platform::paintNow(this);
    CheckUpdate();
    if (vers->text().isEmpty()) {
      Meldung->setText(QStringLiteral(
          "Fehler - keine Internetverbindung oder Server nicht erreichbar. Bitte in wenigen "
          "Minuten erneut versuchen. "));
      Meldung->show();
      RX->show();
      return;
    }
  } else {
    // 15.
    quendalverz = QStringLiteral("OFFLINE");
  }
  // 16. Automatic log-in or the log-in panel.
  if (GetINISetting(cl, "start", "log", "0") == QLatin1String("1")) {
    Text1->setText(GetINISetting(cl, "start", "ID", ""));
    Command1_Click();
  } else {
    Picture1->show();
    RX->show();
  }
  // 17. No balloon tips, and no prompts of the Internet zones.
  const QString explorer =
      QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
  Registry::SaveRegDWord(Registry::Root::HKEY_CURRENT_USER, explorer, "EnableBalloonTips", 0);
  for (int zone = 1; zone <= 4; ++zone)
    Registry::SaveRegDWord(
        Registry::Root::HKEY_CURRENT_USER,
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\") +
            QString::number(zone),
        "1A04", 0);
}

QString start::getUserName() {
  Username = platform::userName();
  return Username;
}

void start::check1_Click() {
  const QString cl = startup::clIni();
  if (!Text1->text().isEmpty()) {
    if (check1->isChecked()) {
      SaveINISetting(cl, "start", "log", "1");
      SaveINISetting(cl, "start", "ID", Text1->text());
    } else {
      SaveINISetting(cl, "start", "log", "0");
      Text1->clear();
      SaveINISetting(cl, "start", "ID", Text1->text());
    }
  } else if (check1->isChecked()) {
    check1->setChecked(false);
  }
}

void start::Command1_Click() {
  Picture1->hide();
  quendalID = Text1->text();
  if (quendalID.isEmpty()) {
    platform::endProgram(0);
    return;
  }
  SaveINISetting(startup::clIni(), "temp", "nr", "");
  CheckNetwork();
}

void start::CheckNetwork() {
  GetMacAddresses();
  if (startup::OfflineMode == 1) {
    StartOffline();
    return;
  }
  const bool none = List1->count() > 0 && List1->item(0)->text() == kNoNetwork;
  Timer2->start(none ? kRetryNetwork : kOpenConsole);
}

void start::Timer2_Timer() {
  const int step = Timer2->interval();
  Timer2->stop();
  Timer2->setInterval(0);
  if (step == kRetryNetwork)
    CheckNetwork();
  else if (step == kOpenConsole)
    OpenMain();
}

void start::Timer1_Timer() {
  Meldung->setText(Meldung->text() + QLatin1Char('.'));
}

void start::StartOffline() {
  cMain& console = cMain::instance();
  console.Show();
  console.HalleName->setText(QStringLiteral("OFFLINE"));
  resize(0, 0);
  hide();
}

void start::OpenMain() {
  if (!LoginCentralServer()) {
    RX->show();
    return;
  }
  Timer1->stop();
  forms::instance<MRZ_Main>().Show();
  cMain& console = cMain::instance();
  console.Show();
  console.HalleName->setText(HalleName->text());
  WriteSysLog(1);
  hide();
}

void start::RX_Click() {
  platform::endProgram(0);
}

void start::WriteSysLog(int code) {
  cMain& console = cMain::instance();
  QString text;
  if (code == 1)
    text = startup::StartNotice;
  else if (code == 2)
    text = console.Label21->text();
  else
    return;
  startup::appendSystemLog(console.flic, text);
}

void start::setBalkTwips(int twips) {
  balkTwips_ = twips;
  const QRect frame = Label4->geometry();
  balk->setGeometry(frame.x() + 1, frame.y() + 1, startup::twipsToPixels(twips),
                    frame.height() - 2);
}

void start::CheckUpdate() {
  Status->setText(QStringLiteral("warte auf Internetverbindung..."));
  QString reply;
  for (int attempt = 0; attempt < 60; ++attempt) {
    reply.clear();
    if (auto r =
            platform::httpGet(startup::CentralServerURL() + QStringLiteral("update/filial400.ini")))
      reply = *r;
    if (!reply.isEmpty()) break;
    setBalkTwips((balkTwips_ > 3000 ? 15 : balkTwips_) + 50);
    platform::paintNow(this);
    platform::Sleep(500);
  }
  Status->hide();
  Label4->hide();
  balk->hide();
  if (!startup::isVersionText(reply)) {
    vers->setText(QString());
    return;
  }
  vers->setText(reply);
  vers->setVisible(reply != Bvers);
}

void start::GetMacAddresses() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  List1->clear();
  const QStringList addresses = platform::networkAdapterAddresses();
  if (addresses.isEmpty())
    List1->addItem(kNoNetwork);
  else
    List1->addItems(addresses);
  QApplication::restoreOverrideCursor();
}

bool start::LoginCentralServer() {
  const QString fl = GetINISetting(startup::clIni(), "start", "FL", "");
  const auto reply = platform::httpGet(
      startup::CentralServerURL() + QStringLiteral("DATA/login.cgi?") +
      platform::escapeQueryValue(quendalID) + QLatin1Char(';') + platform::escapeQueryValue(fl));
  if (!reply) return false;
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  const QStringList lines = reply->split(lineEnd);
  // The customer folder goes into every request path: only a plain name is taken.
  if (lines.size() < 4 || lines.at(0) != QLatin1String("OK") || !startup::isPlainName(lines.at(1)))
    return false;
  quendalverz = lines.at(1);
  HalleName->setText(lines.at(2));
  Kunde = lines.at(3);
  QStringList branches = lines.mid(4);
  while (!branches.isEmpty() && branches.last().isEmpty()) branches.removeLast();
  if (!platform::writeTextFileAtomic(
          DataFolder::file(QStringLiteral("flics.ini")),
          branches.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")))
    return false;
  Read_flics();
  return true;
}

void start::Read_flics() {
  flics.clear();
  flicsall.clear();
  const QString text =
      platform::readTextFile(DataFolder::file(QStringLiteral("flics.ini"))).value_or(QString());
  for (const startup::BranchListEntry& entry : startup::parseBranchList(text)) {
    flics << entry.listText();
    flicsall << entry.id;
  }
  flicsalltoload.clear();
  flicsfetched.clear();
  damagedGuestFiles.clear();
  notFetched_.clear();
  // A copy that does not decode is fetched again as a missing one is. The copies are judged
  // here once for the whole start: a download replaces a copy only with a file that decodes.
  QStringList copies;
  for (const QString& id : std::as_const(flicsall))
    copies << DataFolder::Data + id + QStringLiteral(".ini");
  const std::vector<startup::CopyState> states = startup::guestFileCopyStates(copies);
  for (qsizetype i = 0; i < flicsall.size(); ++i) {
    if (states[std::size_t(i)] == startup::CopyState::Whole) continue;
    flicsalltoload << flicsall.at(i);
    if (states[std::size_t(i)] == startup::CopyState::Damaged) damagedGuestFiles << copies.at(i);
  }
  Check_Timestamps();
  if (!flicsalltoload.isEmpty()) {
    for (const QString& id : std::as_const(flicsalltoload)) Load_Clientdata(id);
    Timer1->stop();
  }
  sayNotFetched();
  flicstoload = startup::takeWindow(flics, GetINISetting(startup::clIni(), "start", "FL", ""));
}

void start::Check_Timestamps() {
  if (startup::OfflineMode == 1) return;
  stampsRead_.clear();
  // A branch whose change stamp the server never confirmed changed by this station's own
  // store: the server's stamp tells nothing of it, and the station's copy lacks the guest.
  QStringList stampOwed =
      startup::StationMark(startup::StampPendingKey).split(QLatin1Char(','), Qt::SkipEmptyParts);
  // So is a branch the station's files of what it owes name: the mark of its stamp may
  // outlive a kill only, those files a power cut too. The console sends the stamps owed.
  bool moreOwed = false;
  for (const QString& id : guest::BranchesOwedInFiles())
    if (!stampOwed.contains(id)) {
      stampOwed << id;
      moreOwed = true;
    }
  if (moreOwed)
    startup::SetStationMark(startup::StampPendingKey, stampOwed.join(QLatin1Char(',')),
                            platform::Outlives::Kill);
  for (const QString& id : std::as_const(flicsall))
    if (stampOwed.contains(id) && !flicsalltoload.contains(id)) flicsalltoload << id;
  for (const QString& id : std::as_const(flicsall)) {
    const std::optional<QString> reply =
        platform::httpGet(startup::BranchStampUrl(quendalverz, id));
    // The stamp the copy is taken at, read before the file: a store of another station
    // after this request shows as a change at the next start.
    stampsRead_.insert(id, startup::StampOfReply(reply).value_or(QString()));
    startup::NoteStampOnServer(startup::BranchStampUrl(quendalverz, id), stampsRead_.value(id));
    // The stamp is compared as the server showed it last, never with this station's clock:
    // another station's clock may stand behind it. A branch already queued (its file is
    // missing) is downloaded once all the same.
    if (startup::StampCallsForDownload(reply, startup::SeenStamp(id)) &&
        !flicsalltoload.contains(id))
      flicsalltoload << id;
  }
}

void start::Load_Clientdata(const QString& branchId) {
  const QString copy = DataFolder::Data + branchId + QStringLiteral(".ini");
  // The file is stored as the bytes that came (ANSI, as the station's copies are kept). It
  // is taken as long as its bytes flow, however slow the hall's line.
  const auto download = [&] {
    return platform::httpGetBytes(startup::CentralServerURL() + QStringLiteral("DATA/") +
                                      quendalverz + QStringLiteral("/data/") + branchId +
                                      QStringLiteral(".ini"),
                                  DownloadTimeoutMs);
  };
  std::optional<QByteArray> reply = download();
  // A reply without a guest is read once more: a branch whose last guest went is empty on
  // the server, and only a second empty reply tells it from one lost on the way.
  bool emptyBelieved = false;
  if (reply && startup::isEmptyGuestFileReply(*reply)) {
    reply = download();
    emptyBelieved = reply && startup::isEmptyGuestFileReply(*reply);
  }
  // A transfer that was cut (stalled, or no reply at all) is said after the downloads.
  if (!reply) {
    if (!notFetched_.contains(copy)) notFetched_ << copy;
    return;
  }
  // Only a real guest file (or an empty one read twice) replaces the station's copy; a
  // failed request, an error page or a single empty reply keep the copy and its stamp, so
  // no guest data is lost.
  if (!emptyBelieved && !startup::isGuestFileReply(*reply)) return;
  // Held once: the reply becomes the content in place.
  QByteArray content = std::move(*reply);
  reply.reset();
  content += "\r\n";
  if (!platform::writeFileAtomic(DataFolder::file(QStringLiteral("clientdata.ini")), content))
    return;
  if (!platform::writeFileAtomic(copy, content)) return;
  damagedGuestFiles.removeAll(copy);
  notFetched_.removeAll(copy);
  if (!flicsfetched.contains(branchId)) flicsfetched << branchId;
  SaveINISetting(startup::clIni(), "temp", QStringLiteral("timestamp") + branchId,
                 platform::nowDateTime());
  startup::SetSeenStamp(branchId, stampsRead_.value(branchId));
}

void start::sayNotFetched() {
  // A damaged copy that could not be fetched is named by the console's list load.
  QStringList files;
  for (const QString& copy : std::as_const(notFetched_))
    if (!damagedGuestFiles.contains(copy)) files << copy;
  notFetched_.clear();
  if (files.isEmpty()) return;
  const bool one = files.size() == 1;
  platform::MsgBox(
      (one ? QStringLiteral("Die Gästedatei ") : QStringLiteral("Die Gästedateien ")) +
          files.join(QStringLiteral(", ")) +
          (one ? QStringLiteral(" konnte") : QStringLiteral(" konnten")) +
          QStringLiteral(" nicht vollständig vom Server geladen werden (die Verbindung ist "
                         "abgebrochen oder zu langsam). ") +
          (one ? QStringLiteral("Die Gäste dieser Filiale sind")
               : QStringLiteral("Die Gäste dieser Filialen sind")) +
          QStringLiteral(" eventuell nicht auf dem neuesten Stand. Bitte Internetverbindung "
                         "prüfen und QUENDAL neu starten !"),
      platform::MsgButtons::OK, platform::MsgIcon::Exclamation, platform::MsgTitle::QuendalNote);
}
