/*
 * Works off a queue of guests kept in the hidden list gastlist, whose current row decides what the
 * form displays. addEntry puts a guest at the end and makes it current; showing, activating and
 * confirming lead to ShowChipGast, which reads that row, sets the texts and loads the picture. The
 * picture passes through the hidden GBildorg, from which FitPicture scales it into GBild. RX only
 * hides the form, so queue and timer carry on.
 */
#include "devices/chipgast.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "devices/chipcard_rules.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "startup/settings_form.h"
#include "startup/twips.h"

namespace {

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

constexpr int WidthTwips = 6600;
constexpr int HeightTwips = 7200;
constexpr int ComeBackMs = 5000;

// The close symbol: an X in a circle.
QPixmap closeSymbol(int size) {
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x80, 0x00, 0x00), 2));
  painter.setBrush(QColor(0xE0, 0x30, 0x30));
  painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
  painter.setPen(QPen(Qt::white, 3));
  // The cross runs from 30 to 70 percent of the size, which keeps it inside the circle: at 20
  // pixels from 6 to 14.
  const double a = size * 0.3;
  const double b = size * 0.7;
  painter.drawLine(QPointF(a, a), QPointF(b, b));
  painter.drawLine(QPointF(a, b), QPointF(b, a));
  return picture;
}

}  // namespace

chipgast::chipgast() : forms::Form(QStringLiteral("chipgast")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  resize(twipsToPixels(WidthTwips), twipsToPixels(HeightTwips));

  QFont bold(QStringLiteral("Arial"));
  bold.setPointSize(12);
  bold.setBold(true);
  Label1 = placed(new QLabel(QStringLiteral("  Bitte Gast bestätigen"), this),
                  QStringLiteral("Label1"), twipsRect(0, 0, WidthTwips, 480));
  Label1->setFont(bold);
  Label1->setAutoFillBackground(true);
  RX = placed(new QLabel(this), QStringLiteral("RX"), twipsRect(WidthTwips - 420, 60, 360, 360));
  RX->setPixmap(closeSymbol(RX->width()));
  forms::onClick(RX, [this] { RX_Click(); });
  closesWith([this] { RX_Click(); });

  Label2 = placed(new QLabel(QStringLiteral("Der Gast "), this), QStringLiteral("Label2"),
                  twipsRect(240, 600, WidthTwips - 480, 300));
  gname = placed(new QLabel(QStringLiteral("gname"), this), QStringLiteral("gname"),
                 twipsRect(240, 900, WidthTwips - 480, 360));
  gname->setFont(bold);
  Label3 = placed(new QLabel(QStringLiteral("per Chipkarte automatisch eingelassen. Bitte das Bild "
                                            "vergleichen ob dieser Gast tatsächlich da ist."),
                             this),
                  QStringLiteral("Label3"), twipsRect(240, 1260, WidthTwips - 480, 600));
  Label3->setWordWrap(true);

  // Label4 and GBild share this area, and GBild, created later, lies on top. Hiding GBild is
  // therefore enough to show "Kein Bild vorhanden".
  const QRect pictureArea = twipsRect(240, 1920, WidthTwips - 480, 4320);
  Label4 = placed(new QLabel(QStringLiteral("Kein Bild vorhanden"), this), QStringLiteral("Label4"),
                  pictureArea);
  Label4->setAlignment(Qt::AlignCenter);
  GBild = placed(new QLabel(this), QStringLiteral("GBild"), pictureArea);
  GBild->hide();
  GBildorg = placed(new QLabel(this), QStringLiteral("GBildorg"), pictureArea);
  GBildorg->hide();

  Command1 = placed(new QPushButton(QStringLiteral("Gast is anwesend."), this),
                    QStringLiteral("Command1"), twipsRect(240, 6360, WidthTwips - 480, 600));
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

  gastlist = new QListWidget(this);
  gastlist->setObjectName(QStringLiteral("gastlist"));
  gastlist->hide();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Form_Load's start replaces this 0 with ComeBackMs; the timer then repeats until it is stopped
  // or destroyed.
  Timer1->setInterval(0);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  forms::onEvent(this, QEvent::WindowActivate, [this] { Form_Activate(); });
}

void chipgast::Form_Load() {
  Timer1->start(ComeBackMs);
}

void chipgast::showEvent(QShowEvent* event) {
  forms::Form::showEvent(event);
  // Being shown need not activate the window, so the entry is drawn here too. Drawing it twice
  // does no harm.
  Form_Activate();
}

void chipgast::Form_Activate() {
  ShowChipGast();
}

void chipgast::showInFront() {
  Show();
  raise();
  activateWindow();
}

void chipgast::addEntry(const QString& entry) {
  Load();
  gastlist->addItem(entry);
  // The new entry must be current before the form is shown, because showEvent draws the current
  // row. The last call in this method covers a form already visible and active, which may get
  // neither event.
  gastlist->setCurrentRow(gastlist->count() - 1);
  showInFront();
  ShowChipGast();
}

void chipgast::Timer1_Timer() {
  if (gastlist->count() == 0) {
    forms::Unload<chipgast>();
    return;
  }
  showInFront();
}

void chipgast::Command1_Click() {
  // takeItem hands the item over to the caller, so it must be deleted here. Without a current row
  // it returns null, and the delete does nothing.
  delete gastlist->takeItem(gastlist->currentRow());
  if (gastlist->count() == 0) {
    forms::Unload<chipgast>();
    return;
  }
  // The list picks a neighbour by itself after a removal; this puts the newest entry, the last
  // row, back in front.
  gastlist->setCurrentRow(gastlist->count() - 1);
  ShowChipGast();
}

void chipgast::RX_Click() {
  hide();
}

void chipgast::ShowChipGast() {
  // Hidden first, so that each early return below leaves "Kein Bild vorhanden" in view instead of
  // the previous guest's picture.
  GBild->hide();
  const QListWidgetItem* selected = gastlist->currentItem();
  if (!selected) return;
  const devices::CardGuestView view = devices::cardGuestView(selected->text());
  gname->setText(view.name);
  Label2->setText(view.label);

  // Trailing backslashes are cut so that exactly one separates folder and file: "C:\pics\" and key
  // 17 give "C:\pics\17.jpg".
  QString folder = Settings::instance().GpicP->path();
  while (folder.endsWith(u'\\')) folder.chop(1);
  const QString file = folder + QLatin1Char('\\') + view.key + QStringLiteral(".jpg");
  if (view.key.isEmpty() || !platform::pathExists(file)) return;
  // A file that cannot be read as a picture shows as no picture.
  QImage image;
  const std::optional<QByteArray> bytes = platform::readFileBytes(file);
  if (!bytes || !image.loadFromData(*bytes) || image.isNull()) return;
  GBild->show();
  GBildorg->setPixmap(QPixmap::fromImage(image));
  // FitPicture cuts out as much as this label's size, so the label must take the new picture's
  // size first; a smaller size would crop it.
  GBildorg->resize(image.size());
  FitPicture(GBildorg, GBild);
}

void chipgast::FitPicture(const QLabel* source, QLabel* target) {
  target->clear();
  const QPixmap picture = source->pixmap();
  if (picture.isNull() || target->width() <= 0 || target->height() <= 0) return;
  const QPixmap region = picture.copy(0, 0, source->width(), source->height());
  // The proportions are not kept: a 4:3 picture is stretched slightly to fill GBild's 6120 by 4320
  // twips.
  target->setPixmap(region.scaled(target->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
