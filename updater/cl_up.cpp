#include "cl_up.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "platform/files.h"
#include "platform/logo.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/owned_folders.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "update_files.h"

namespace {

// The window's measures are twips (1440 to the inch), at the screen's logical resolution.
int twips(int value) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi =
      screen && screen->logicalDotsPerInchX() > 0 ? screen->logicalDotsPerInchX() : 96.0;
  return qRound(value * dpi / 1440.0);
}

const QString kClientRunning = QStringLiteral("Bitte beenden Sie zuerst die QUENDAL Software !");
const QString kNoUpdateFiles = QStringLiteral("Installationsdateien nicht gefunden.");
const QString kNoFullVersion = QStringLiteral("Bitte installieren Sie zuerst die Vollversion.");
const QString kUpdateNote = QStringLiteral("QUENDAL Update Hinweis");
const QString kClientNotStarted =
    QStringLiteral("Die QUENDAL Software konnte nicht gestartet werden.");

}  // namespace

void cl_up::FileList::setPath(const QString& folder, bool everyName) {
  Path = folder;
  files = everyName ? platform::listEveryFile(folder) : platform::listFiles(folder);
}

cl_up::cl_up() : DataFolderPath(DataFolder::Path) {
  setObjectName(QStringLiteral("cl_up"));
  setWindowTitle(QStringLiteral("QUENDAL Restart"));
  setStyleSheet(QStringLiteral("background-color: white;"));

  // The system's logo, at half its print resolution, as the console shows it.
  QPixmap logo = QPixmap::fromImage(platform::QuendalLogo());
  logo.setDevicePixelRatio(2);
  Picture1 = new QLabel(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setPixmap(logo);
  Picture1->resize(logo.deviceIndependentSize().toSize());

  Label1 = new QLabel(QStringLiteral("0"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->hide();
  Label2 = new QLabel(QStringLiteral("Moment bitte."), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setStyleSheet(QStringLiteral("font-size: 14pt;"));
  Label2->resize(twips(6000), twips(450));
  Label3 = new QLabel(QStringLiteral("System Update läuft."), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setStyleSheet(QStringLiteral("font-size: 14pt;"));
  Label3->resize(twips(6000), twips(450));

  Timer1 = new QTimer(this);
  Timer1->setInterval(0);
  connect(Timer1, &QTimer::timeout, this, &cl_up::Timer1_Timer);
}

cl_up::~cl_up() = default;

void cl_up::Load() {
  Form_Load();
  if (!ended_) show();
}

void cl_up::Form_Load() {
  // Full screen, the logo in the middle, the two lines below it.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->geometry().size() : QSize(1024, 768);
  setGeometry(0, 0, size.width(), size.height());
  Picture1->move(size.width() / 2 - Picture1->width() / 2,
                 size.height() / 2 - Picture1->height() / 2);
  Label2->move(Picture1->x(), Picture1->y() + Picture1->height() + twips(300));
  Label3->move(Label2->x(), Label2->y() + twips(1000));

  // Nothing is written, installed or started on a way to the data folder that is not the
  // station account's own: the update log lies behind it as well, so a box says which
  // folder failed.
  if (const auto refused =
          platform::refusedFolderOnWay(DataFolderPath, platform::LastFolder::ClosedNext)) {
    refuseFolder(*refused);
    return;
  }
  // The station's folders are closed to other accounts, and what one left in them (links,
  // its folders, its files and programs) is put aside before anything is written: the data
  // folder, where the update log lies, first, then the registry's store folder. A store
  // folder that is not the station's own is written down, and nothing is written into it.
  if (const auto refused = updater::closeFolder(DataFolderPath, DataFolderPath)) {
    refuseFolder(*refused);
    return;
  }
  if (const auto refused = updater::closeFolder(DataFolderPath, Registry::storeFolder()))
    updater::logUpdate(DataFolderPath, updater::FolderRefused, platform::refusalText(*refused));
  // From here on a failing step is skipped.
  Registry::SaveRegString(Registry::Root::HKEY_LOCAL_MACHINE, updater::VirtualisationKey,
                          updater::VirtualisationValue, updater::VirtualisationText);
  // Not while the client runs. Its guard stays with the updater until the client is
  // started, so no client comes up on a half-installed update meanwhile.
  clientGuard_ = std::make_unique<platform::SingleInstance>(updater::ClientGuard);
  if (!clientGuard_->putAside().isEmpty())
    updater::logUpdate(DataFolderPath, updater::LockRefused, clientGuard_->putAside());
  if (clientGuard_->isAnotherRunning()) {
    refuse(kClientRunning, platform::MsgTitle::Note);
    return;
  }
  // A template folder that is not the station account's own gets no template.
  const auto templatesRefused =
      updater::closeFolder(DataFolderPath, updater::TemplateFolderToCreate);
  templateFolderOwned_ = !templatesRefused;
  if (templatesRefused)
    updater::logUpdate(DataFolderPath, updater::FolderRefused,
                       platform::refusalText(*templatesRefused));
  else
    File2.setPath(updater::TemplateFolder);
  // Every file the update brought, hidden ones included: each is installed or refused. A
  // named pipe, a socket or a device is no file of an update.
  File1.setPath(DataFolderPath + updater::UpdateFolder, true);
  for (const QString& name : platform::listSpecialFiles(DataFolderPath + updater::UpdateFolder))
    updater::logUpdate(DataFolderPath, updater::NameRefused, updater::UpdatePrefix + name);
  // A name that is no plain file name would reach files outside the two folders, or is no
  // file of an update: it is neither counted nor installed, and stays where it is.
  for (const QString& name : updater::takeUnsafeNames(File1.files))
    updater::logUpdate(DataFolderPath, updater::NameRefused, updater::UpdatePrefix + name);
  if (File1.files.size() < updater::MinimumUpdateFiles) {
    refuse(kNoUpdateFiles, kUpdateNote);
    return;
  }
  // A full installation: the client and what it needs to run.
  if (updater::firstMissing(DataFolderPath, updater::RequiredFiles)) {
    refuse(kNoFullVersion, kUpdateNote);
    return;
  }
  CopyUpdateFiles();
  Timer1->setInterval(500);
  Timer1->start();
}

void cl_up::CopyUpdateFiles() {
  using updater::CopyResult;
  const auto copy = [this](const QString& from, const QString& to, bool sourceExpected) {
    const CopyResult result = updater::copyOver(from, to);
    if (result == CopyResult::Failed || (result == CopyResult::NoSource && sourceExpected))
      updater::logUpdate(DataFolderPath, updater::NotCopied, to);
  };
  // What the copies overwrite may be written.
  for (const QString& name : File1.files) platform::setNormalAttributes(DataFolderPath + name);
  updater::countPause();
  // The document reader program, when the update brings it.
  const QString reader = DataFolderPath + updater::ReaderProgram;
  platform::setNormalAttributes(reader);
  copy(DataFolderPath + updater::ReaderUpdate, reader, false);
  // Every update file but the updater's own.
  for (const QString& name : File1.files)
    if (name != updater::OwnFile)
      copy(DataFolderPath + updater::UpdatePrefix + name, DataFolderPath + name, true);
  platform::startProgram(updater::CompanionInstaller, {}, platform::WindowStyle::Minimized);
  updater::countPause();
  // The form templates, into a template folder of the station's own that holds no file.
  if (templateFolderOwned_ && File2.files.isEmpty())
    for (size_t i = 0; i < std::size(updater::Templates); ++i)
      copy(DataFolderPath + updater::Templates[i], updater::TemplateTargets[i], false);
  // The update folder is emptied of what was listed, failed copies included: the log
  // keeps them.
  for (const QString& name : File1.files)
    platform::deleteFile(DataFolderPath + updater::UpdatePrefix + name);
}

void cl_up::Timer1_Timer() {
  Label1->setText(QString::number(platform::leadingInt(Label1->text()) + 1));
  Label2->setText(Label2->text() + QLatin1Char('.'));
  show();
  if (platform::leadingInt(Label1->text()) > 5) {
    // The client takes its guard as it starts: the updater lets go of it first.
    clientGuard_.reset();
    if (platform::Shell(updater::ClientCommandLine, platform::WindowStyle::Maximized)) {
      end();
      return;
    }
    // The station is left without a running client: that is written down and shown, and
    // the updater ends with a failure.
    Timer1->stop();
    updater::logUpdate(DataFolderPath, updater::ClientNotStarted, updater::ClientCommandLine);
    platform::MsgBox(kClientNotStarted, platform::MsgButtons::OK, platform::MsgIcon::Critical,
                     platform::MsgTitle::QuendalError);
    end(1);
  }
}

void cl_up::refuseFolder(const platform::RefusedFolder& refused) {
  platform::MsgBox(QStringLiteral("Der Datenordner gehört nicht allein diesem Benutzerkonto: ") +
                       platform::refusalText(refused) +
                       QStringLiteral(".\nDas Update wird nicht installiert und nichts gestartet. "
                                      "Bitte den Administrator verständigen !"),
                   platform::MsgButtons::OK, platform::MsgIcon::Critical,
                   platform::MsgTitle::QuendalError);
  end(1);
}

void cl_up::refuse(const QString& text, const QString& title) {
  platform::MsgBox(text, platform::MsgButtons::OK, platform::MsgIcon::None, title);
  end();
}

void cl_up::end(int code) {
  ended_ = true;
  Timer1->stop();
  clientGuard_.reset();
  platform::endProgram(code);
}
