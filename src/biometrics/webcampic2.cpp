#include "biometrics/webcampic2.h"

#include <QPalette>
#include <QPixmap>

#include "biometrics/pictures.h"
#include "biometrics/webcamcapture.h"
#include "platform/files.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

namespace {

// The file list's pattern, matched as the station's file lists match: without regard to case.
bool isJpegName(const QString& name) {
  return name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive);
}

QLabel* strip(QWidget* parent, const QString& name, const QRect& place) {
  auto* band = placed(new QLabel(parent), name, place);
  QPalette palette = band->palette();
  palette.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
  band->setPalette(palette);
  band->setAutoFillBackground(true);
  return band;
}

}  // namespace

webcampic2::webcampic2() : forms::Form(QStringLiteral("webcampic2")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  resize(twipsToPixels(9900), twipsToPixels(6600));
  Data[1] = placed(new QLabel(this), QStringLiteral("Data1"), twipsRect(120, 120, 3000, 285));
  Data[2] = placed(new QLabel(this), QStringLiteral("Data2"), twipsRect(120, 405, 3000, 285));
  Drive1 = placed(new DriveList(this), QStringLiteral("Drive1"), twipsRect(120, 780, 3000, 315));
  Dir1 = placed(new FolderList(this), QStringLiteral("Dir1"), twipsRect(120, 1200, 3000, 2400));
  File1 = placed(new QListWidget(this), QStringLiteral("File1"), twipsRect(120, 3720, 3000, 1800));
  cmdsave = placed(new QPushButton(QStringLiteral("Bild speichern"), this),
                   QStringLiteral("cmdsave"), twipsRect(120, 5640, 3000, 495));
  Label1 = placed(new QLabel(QStringLiteral("Bitte Bilddatei auswählen."), this),
                  QStringLiteral("Label1"), twipsRect(3360, 360, 4000, 255));
  Picture1 = placed(new QLabel(this), QStringLiteral("Picture1"), twipsRect(3360, 720, 3000, 2250));
  setend = placed(new QLabel(QStringLiteral("X"), this), QStringLiteral("setend"),
                  twipsRect(9300, 60, 450, 450));
  setend->setAlignment(Qt::AlignCenter);
  Label30[1] = strip(this, QStringLiteral("Label301"), twipsRect(0, 6495, 9900, 105));
  Label30[2] = strip(this, QStringLiteral("Label302"), twipsRect(9690, 0, 210, 6600));

  forms::onClick(setend, [this] {
    QMetaObject::invokeMethod(
        this, [this] { setend_Click(); }, Qt::QueuedConnection);
  });
  closesWith([this] { setend_Click(); });
  connect(Drive1, &QComboBox::currentIndexChanged, this, &webcampic2::Drive1_Change);
  // A click shows the files of the folder; a double-click opens it. From the keyboard, the
  // arrow keys show the files of the folder they reach and Enter opens it.
  connect(Dir1, &QListWidget::itemClicked, this, &webcampic2::Dir1_Change);
  connect(Dir1, &QListWidget::itemDoubleClicked, this, &webcampic2::Dir1_Change);
  connect(Dir1, &QListWidget::currentItemChanged, this, &webcampic2::Dir1_Change);
  connect(Dir1, &QListWidget::itemActivated, this, [this] {
    Dir1->setPath(Dir1->chosenPath());
    Dir1_Change();
  });
  // A file is chosen by a click or by the arrow keys.
  connect(File1, &QListWidget::itemClicked, this, &webcampic2::File1_Click);
  connect(File1, &QListWidget::currentItemChanged, this, &webcampic2::File1_Click);
  connect(cmdsave, &QPushButton::clicked, this, &webcampic2::cmdsave_Click);
}

void webcampic2::Form_Load() {
  const webcamcapture& camera = webcamcapture::instance();
  GuestKey = camera.Data[0]->text();
  Data[1]->setText(camera.Data[1]->text());
  Data[2]->setText(camera.Data[2]->text());
  setend->move(width() - setend->width() - twipsToPixels(150), setend->y());
  Dir1->setPath(QStringLiteral("c:\\"));
  Dir1_Change();
}

void webcampic2::Drive1_Change() {
  Dir1->setPath(Drive1->drive());
  Dir1_Change();
}

void webcampic2::Dir1_Change() {
  filePath = Dir1->chosenPath();
  File1->clear();
  for (const QString& name : platform::listFiles(filePath))
    if (isJpegName(name)) File1->addItem(name);
}

QString webcampic2::chosenFile() const {
  const QListWidgetItem* item = File1->currentItem();
  if (!item || !item->isSelected()) return QString();
  QString folder = filePath;
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  return folder + item->text();
}

void webcampic2::File1_Click() {
  const std::optional<QImage> picture = pictures::LoadPicture(chosenFile());
  if (!picture) {
    // No readable picture: no preview, the window as it was.
    Picture1->clear();
    return;
  }
  Picture1->setPixmap(QPixmap::fromImage(*picture));
  Picture1->resize(picture->size());
  // The window fits around the preview and keeps its place; it never becomes smaller than
  // what holds the lists and the button, so a low picture leaves "Bild speichern" in reach.
  const QSize least = leastSize();
  const int width = qMax(2 * Picture1->x() + Picture1->width(), least.width());
  const int height = qMax(Picture1->y() + Picture1->height() + twipsToPixels(150), least.height());
  resize(width, height);
  setend->move(width - twipsToPixels(150) - setend->width(), setend->y());
  Label30[2]->setGeometry(width - twipsToPixels(210), Label30[2]->y(), Label30[2]->width(), height);
  Label30[1]->setGeometry(Label30[1]->x(), height - twipsToPixels(105), width,
                          Label30[1]->height());
}

QSize webcampic2::leastSize() const {
  QRect held;
  for (const QWidget* control :
       {static_cast<const QWidget*>(Data[1]), static_cast<const QWidget*>(Data[2]),
        static_cast<const QWidget*>(Drive1), static_cast<const QWidget*>(Dir1),
        static_cast<const QWidget*>(File1), static_cast<const QWidget*>(cmdsave),
        static_cast<const QWidget*>(Label1)})
    held |= control->geometry();
  // Below the preview the fit leaves 45 twips clear above the bottom strip; the controls get
  // the same room beside both strips.
  const int clear = twipsToPixels(45);
  return {held.x() + held.width() + clear + Label30[2]->width(),
          held.y() + held.height() + clear + Label30[1]->height()};
}

void webcampic2::cmdsave_Click() {
  const pictures::Store stored = pictures::StoreGuestPicture(
      chosenFile(), Settings::instance().GuestPictureFolder(), GuestKey);
  if (stored != pictures::Store::Stored) {
    // Nothing stored: both windows stay open for another choice.
    pictures::ShowStoreMessage(stored);
    return;
  }
  // The webcam form takes this window with it; nothing of this one is touched afterwards.
  forms::Unload<webcamcapture>();
  forms::Unload<webcampic2>();
}

void webcampic2::setend_Click() {
  forms::Unload<webcampic2>();
}
