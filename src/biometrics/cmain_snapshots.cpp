// The console's IP camera viewer and its connection, the entrance snapshots of an admission
// and the photo strip they go into.
#include <QPixmap>

#include "biometrics/pictures.h"
#include "biometrics/webcam.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/twips.h"

using startup::twipsRect;
using startup::twipsToPixels;
namespace viewer = platform::viewer;

namespace {

// The viewer's third server port, whatever the settings say.
constexpr qint16 FixedServerPort = 6550;
// What a snapshot waits for its file before loading it.
constexpr int SnapshotWaitMs = 500;

// The first free snapshot name for now.
std::optional<QString> newSnapshotPath() {
  return pictures::SnapshotPath(platform::clock().now(),
                                [](const QString& path) { return platform::pathExists(path); });
}

}  // namespace

void cMain::setupSnapshotUi() {
  LiveX1 = new platform::CameraViewer(this);
  LiveX1->setObjectName(QStringLiteral("LiveX1"));
  LiveX1->setGeometry(twipsRect(14520, 1920, 4560, 3420));
  LiveX1->hide();  // shown once connected
  lastpic = new QLabel(this);
  lastpic->setObjectName(QStringLiteral("lastpic"));
  lastpic->hide();
  Picture1 = new QLabel(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->hide();
}

void cMain::IPCamConnect() {
  const Settings& settings = Settings::instance();
  auto number = [](const QLineEdit* box) { return QVariant(platform::leadingNumber(box->text())); };
  // Each value by itself: one the viewer does not take is passed over.
  LiveX1->put(viewer::ServerAddress, settings.SKIP->text());
  LiveX1->put(viewer::ServerPort1, number(settings.SKP2));
  LiveX1->put(viewer::ServerPort2, number(settings.SKP3));
  LiveX1->put(viewer::ServerPort3, QVariant::fromValue(FixedServerPort));
  LiveX1->put(viewer::Option5, true);
  LiveX1->put(viewer::User, settings.SKUser->text());
  LiveX1->put(viewer::Password, settings.SKpwd->text());
  LiveX1->put(viewer::CameraNumber, number(settings.SKCam));
  LiveX1->call(viewer::OptionCall21, {QVariant::fromValue(qint16(0))});
  LiveX1->call(viewer::OptionCall112, {QVariant::fromValue(qint16(1))});
  LiveX1->put(viewer::Option7, true);
  LiveX1->call(viewer::Connect);
  LiveX1->show();
}

void cMain::SaveSnapshot() {
  const std::optional<QVariant> connected = LiveX1->get(viewer::Connected);
  if (!connected || connected->typeId() != QMetaType::Bool || !connected->toBool()) return;
  platform::makeFolder(pictures::SnapshotFolder);
  const std::optional<QString> path = newSnapshotPath();
  if (!path) return;
  LiveX1->call(viewer::SavePicture, {*path});
  platform::Sleep(SnapshotWaitMs);
  pushSnapshot(*path);
}

void cMain::SaveSnapshot_Webcam() {
  if (GBild->isHidden()) return;
  platform::makeFolder(pictures::SnapshotFolder);
  const std::optional<QString> path = newSnapshotPath();
  if (!path) return;
  // What is painted in the guest picture box, as it is shown.
  webcam::SaveJPG(GBild->pixmap().toImage(), *path, webcam::JpegQuality);
  platform::Sleep(SnapshotWaitMs);
  pushSnapshot(*path);
}

// Only a snapshot whose file was written moves the strip: a failed write leaves the strip,
// its paths and ltemp.ini as they were.
void cMain::pushSnapshot(const QString& path) {
  const std::optional<QImage> snapshot = pictures::LoadPicture(path);
  if (!snapshot) return;
  lastpic->setText(path);
  Picture1->setPixmap(QPixmap::fromImage(*snapshot));
  for (int k = int(Pic.size()) - 1; k >= 1; --k) {
    if (lp[k - 1].isEmpty()) continue;
    lp[k] = lp[k - 1];
    PaintStripSlot(k);
  }
  Pic[0]->resize(twipsToPixels(pictures::SlotWidthTwips(snapshot->size())), Pic[0]->height());
  StretchPicture(Picture1, Pic[0]);
  lp[0] = path;
  SaveStripPaths();
}

bool cMain::PaintStripSlot(int k) {
  // Nothing of the picture loaded before may end up in the slot.
  Pict->clear();
  const std::optional<QImage> picture = pictures::LoadPicture(lp[k]);
  if (!picture) {
    Pic[k]->clear();
    return false;
  }
  Pict->setPixmap(QPixmap::fromImage(*picture));
  Pic[k]->resize(twipsToPixels(pictures::SlotWidthTwips(picture->size())), Pic[k]->height());
  StretchPicture(Pict, Pic[k]);
  return true;
}

void cMain::SaveStripPaths() {
  const QString file = DataFolder::file(QStringLiteral("ltemp.ini"));
  for (int n = 0; n < int(lp.size()); ++n)
    SaveINISetting(file, QStringLiteral("LP"), QString::number(n),
                   lp[n].size() > 3 ? lp[n] : QString());
}
