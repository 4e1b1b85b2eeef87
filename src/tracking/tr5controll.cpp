/*
 * Tracks guests at the gaming devices: who is present, who plays on which device and since when.
 * TR5Data holds the records as text and TR5DataIndex the selected one; a click on a guest list
 * sets the index, and the action buttons rewrite or remove that record, save the list and append a
 * log line through TR5Save. Form_Load rebuilds the lists from the files and has to run before they
 * are used. A timer counts TimeC up to runCheck, which ends play and presence that have reached
 * their limits. Save_TR5Data merges with the record file instead of simply overwriting it.
 */
#include "tracking/tr5controll.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/twips.h"
#include "tracking/tracking_files.h"

namespace {

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;
namespace field = tracking::field;

const QString FrameColour = QStringLiteral("background-color: rgb(51, 153, 255);");
const QString WhiteText = QStringLiteral("color: white;");
const QString FreeCaption =
    QStringLiteral("Gast als nur Anwesend schalten und Gerät freigeben nach Minuten Speildauer");

// A bar or edge of the light blue frame.
QLabel* frame(QWidget* parent, const QString& name, const QRect& place) {
  auto* bar = placed(new QLabel(parent), name, place);
  bar->setStyleSheet(FrameColour);
  return bar;
}

QLabel* whiteLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
  auto* label = placed(new QLabel(text, parent), name, place);
  label->setStyleSheet(WhiteText);
  return label;
}

QPushButton* iconButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon,
                        const QRect& place) {
  auto* button = placed(new QPushButton(parent), name, place);
  button->setIcon(parent->style()->standardIcon(icon));
  // The icon is a square of two thirds of the button's height: 420 twips are 28 pixels at 96 dpi,
  // doubled 56, divided by three and rounded 19.
  button->setIconSize(QSize(place.height(), place.height()) * 2 / 3);
  return button;
}

// A check box with a long caption: the box, and the caption wrapped beside it in a label
// of the box's name + "Caption" that ticks the box when clicked.
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption,
                    const QRect& place) {
  // At 96 dpi the box is 20 pixels wide. In a place 600 twips (40 pixels) high it starts 10 pixels
  // down, and the caption starts 24 pixels in, after the box and a gap of 60 twips.
  const int box = twipsToPixels(300);
  auto* check = placed(new QCheckBox(parent), name,
                       QRect(place.x(), place.y() + (place.height() - box) / 2, box, box));
  // The box itself has no text, as the caption is a separate label, so screen readers need the
  // name given here.
  check->setAccessibleName(caption);
  auto* text = placed(new QLabel(caption, parent), name + QStringLiteral("Caption"),
                      place.adjusted(box + twipsToPixels(60), 0, 0, 0));
  text->setWordWrap(true);
  forms::onClick(text, [check] { check->toggle(); });
  return check;
}

// The decoration of the middle column: a slot machine with three reels.
QPixmap slotMachine(const QSize& size) {
  // Everything is drawn in fractions of the given size, so the picture follows the screen's
  // resolution. The size must not be empty, or the painter has nothing to draw on.
  QPixmap picture(size);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = size.width();
  const int h = size.height();
  const QRectF body(w * 0.25, h * 0.1, w * 0.45, h * 0.8);
  p.setPen(QPen(QColor(51, 153, 255), 3));
  p.setBrush(QColor(230, 240, 255));
  p.drawRoundedRect(body, 12, 12);
  // A reel is a quarter of the body's width. The windows start at 0.25, 1.5 and 2.75 reels and the
  // last ends at 3.75, which leaves a quarter reel between them and at both edges.
  const double reel = body.width() / 4;
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(int(reel * 0.7));
  p.setFont(font);
  for (int i = 0; i < 3; ++i) {
    const QRectF window(body.left() + reel * (0.25 + i * 1.25), body.top() + body.height() * 0.25,
                        reel, reel * 1.4);
    p.setBrush(Qt::white);
    p.drawRect(window);
    p.drawText(window, Qt::AlignCenter, QStringLiteral("7"));
  }
  // The lever.
  p.drawLine(QPointF(body.right(), body.center().y()),
             QPointF(body.right() + w * 0.08, body.center().y()));
  p.drawLine(QPointF(body.right() + w * 0.08, body.center().y()),
             QPointF(body.right() + w * 0.08, body.top()));
  p.setBrush(QColor(220, 40, 40));
  p.drawEllipse(QPointF(body.right() + w * 0.08, body.top()), w * 0.025, w * 0.025);
  return picture;
}

// The moment as the text the records keep; ShowTimeDiff and runCheck read such texts back with
// parseDateTime.
QString now() {
  return platform::nowDateTime();
}

}  // namespace

// Builds and connects the controls but reads no file and leaves the timer stopped: the guest and
// device lists stay empty and nothing is checked until Form_Load has run. The form is the parent
// of the controls and deletes them.
TR5Controll::TR5Controll() : forms::Form(QStringLiteral("TR5Controll")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  setStyleSheet(QStringLiteral("TR5Controll { background-color: white; }"));
  // A widget subclass paints its style sheet background only with this attribute. The selector
  // names the form's class, so the rule does not apply to the labels and buttons in it.
  setAttribute(Qt::WA_StyledBackground);
  resize(twipsToPixels(NormalWidth), twipsToPixels(NormalHeight));

  // The frame: bars along the top and bottom, edges left, between the areas and right.
  Label26 = frame(this, QStringLiteral("Label26"), twipsRect(0, 0, SettingsWidth, 600));
  Label6 =
      frame(this, QStringLiteral("Label6"), twipsRect(0, NormalHeight - 120, SettingsWidth, 120));
  // The edges start below the top bar of 600 and end above the bottom bar of 120, hence the height
  // less 720.
  Label4 = frame(this, QStringLiteral("Label4"), twipsRect(0, 600, 120, NormalHeight - 720));
  Label5 = frame(this, QStringLiteral("Label5"),
                 twipsRect(NormalWidth - 120, 600, 120, NormalHeight - 720));
  Label7 = frame(this, QStringLiteral("Label7"),
                 twipsRect(SettingsWidth - 120, 600, 120, NormalHeight - 720));

  Label2 = whiteLabel(this, QStringLiteral("Label2"), QStringLiteral("TR5 - Control"),
                      twipsRect(240, 120, 2160, 360));
  QFont heading = Label2->font();
  heading.setBold(true);
  heading.setPointSize(heading.pointSize() + 2);
  Label2->setFont(heading);
  Label3 = whiteLabel(this, QStringLiteral("Label3"),
                      QStringLiteral("Kontrolle zur Vergabe von Freischaltungen für Spielgeräte"),
                      twipsRect(2520, 120, 7800, 360));
  pwd = placed(new QLineEdit(this), QStringLiteral("pwd"), twipsRect(10440, 120, 2400, 360));
  pwd->setEchoMode(QLineEdit::Password);
  pwd->hide();
  RX = whiteLabel(this, QStringLiteral("RX"), QStringLiteral("X"),
                  twipsRect(NormalWidth - 600, 90, 420, 420));
  RX->setAlignment(Qt::AlignCenter);
  // 420 twips are 28 pixels at 96 dpi, so a radius of 14 turns the square label into a circle.
  RX->setStyleSheet(QStringLiteral("color: white; font-weight: bold; border: 2px solid white; "
                                   "border-radius: %1px;")
                        .arg(twipsToPixels(420) / 2));

  // Present guests on the left.
  Label1[0] = placed(new QLabel(QStringLiteral(" Gäste - Anwesend..."), this),
                     QStringLiteral("Label1_0"), twipsRect(240, 720, 4560, 300));
  TR5Da = placed(new QListWidget(this), QStringLiteral("TR5Da"), twipsRect(240, 1080, 4560, 4200));
  NachHause2 = placed(new QPushButton(QStringLiteral("Gast ist nicht mehr da"), this),
                      QStringLiteral("NachHause2"), twipsRect(240, 5400, 4560, 840));

  // Devices in the middle: the slot machine under the device list.
  SpieltNicht = placed(new QPushButton(QStringLiteral("<<<Gerät wechseln"), this),
                       QStringLiteral("SpieltNicht"), twipsRect(5040, 1080, 4560, 780));
  Picture1 =
      placed(new QLabel(this), QStringLiteral("Picture1"), twipsRect(5040, 1980, 4560, 3300));
  Picture1->setPixmap(slotMachine(Picture1->size()));
  // Created after Picture1 at the same place, so it lies on top; hiding it uncovers the picture
  // without a further call.
  GList = placed(new QListWidget(this), QStringLiteral("GList"), twipsRect(5040, 1980, 4560, 3300));
  NachHaus = placed(new QPushButton(QStringLiteral("Gast geht oder nicht mehr da."), this),
                    QStringLiteral("NachHaus"), twipsRect(5040, 5400, 4560, 840));

  // Playing guests on the right.
  Label1[1] = placed(new QLabel(QStringLiteral(" ...Gerät freigeschaltet für Gast"), this),
                     QStringLiteral("Label1_1"), twipsRect(10080, 720, 4560, 300));
  TR5Spielt = placed(new QListWidget(this), QStringLiteral("TR5Spielt"),
                     twipsRect(10080, 1980, 4560, 4260));
  SpieltJetzt = placed(new QPushButton(QStringLiteral("Gerät spielen >>>"), this),
                       QStringLiteral("SpieltJetzt"), twipsRect(10080, 1080, 4560, 780));
  for (QLabel* label : Label1) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
  }

  // The settings area, right of the main area.
  Meldung = whiteLabel(this, QStringLiteral("Meldung"), QStringLiteral("Einstellungen TR5 Control"),
                       twipsRect(15120, 120, 4920, 360));
  // The check boxes' captions are long: they wrap beside the box, and a click on them
  // ticks the box as a click on the caption does.
  Gfrei = checkBox(this, QStringLiteral("Gfrei"), FreeCaption, twipsRect(15120, 720, 3960, 600));
  GFT = placed(new QLineEdit(QStringLiteral("0"), this), QStringLiteral("GFT"),
               twipsRect(19200, 840, 840, 360));
  Ghome = checkBox(this, QStringLiteral("Ghome"),
                   QStringLiteral("Gast ausbuchen 'nicht mehr da' nach Minuten..."),
                   twipsRect(15120, 1440, 3960, 600));
  GHT = placed(new QLineEdit(QStringLiteral("0"), this), QStringLiteral("GHT"),
               twipsRect(19200, 1560, 840, 360));
  TR5Logoffsave = iconButton(this, QStringLiteral("TR5Logoffsave"), QStyle::SP_DialogSaveButton,
                             twipsRect(15120, 2160, 4920, 420));
  Label9 = placed(new QLabel(QStringLiteral("Hinweis - das Logfile wird automatisch in das "
                                            "Verzeichniss geschrieben in dem auch die Fingerprint "
                                            "Datenbank liegt. Geräteliste wird Lokal gespeichert."),
                             this),
                  QStringLiteral("Label9"), twipsRect(15120, 2700, 4920, 900));
  Label9->setWordWrap(true);
  Label8 = placed(new QLabel(QStringLiteral("    Geräteliste verwalten"), this),
                  QStringLiteral("Label8"), twipsRect(15120, 3660, 4920, 2880));
  Label8->setFrameShape(QFrame::Box);
  Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Text1 = placed(new QLineEdit(this), QStringLiteral("Text1"), twipsRect(15240, 4020, 3240, 360));
  Command1 = placed(new QPushButton(QStringLiteral("+"), this), QStringLiteral("Command1"),
                    twipsRect(18600, 4020, 600, 360));
  GNamenDel = iconButton(this, QStringLiteral("GNamenDel"), QStyle::SP_TrashIcon,
                         twipsRect(19320, 4020, 600, 360));
  GNamen =
      placed(new QListWidget(this), QStringLiteral("GNamen"), twipsRect(15240, 4500, 4680, 1440));
  GNamenSave = iconButton(this, QStringLiteral("GNamenSave"), QStyle::SP_DialogSaveButton,
                          twipsRect(15240, 6000, 4680, 420));

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // One tick a second, so the values TimeC is compared with are seconds. Form_Load starts the
  // timer.
  Timer1->setInterval(1000);

  // itemClicked comes from the user's clicks only, so rows set or cleared in code do not run these
  // handlers.
  connect(TR5Da, &QListWidget::itemClicked, this, [this] { TR5Da_Click(); });
  connect(TR5Spielt, &QListWidget::itemClicked, this, [this] { TR5Spielt_Click(); });
  connect(GList, &QListWidget::itemClicked, this, [this] { GList_Click(); });
  connect(SpieltJetzt, &QPushButton::clicked, this, [this] { SpieltJetzt_Click(); });
  connect(SpieltNicht, &QPushButton::clicked, this, [this] { SpieltNicht_Click(); });
  connect(NachHaus, &QPushButton::clicked, this, [this] { NachHaus_Click(); });
  connect(NachHause2, &QPushButton::clicked, this, [this] { NachHause2_Click(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  connect(GNamen, &QListWidget::itemClicked, this, [this] { GNamen_Click(); });
  // textChanged also comes from setText and clear, which is why GNamen_Click has to raise
  // fillingText1_ around its setText.
  connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(GNamenDel, &QPushButton::clicked, this, [this] { GNamenDel_Click(); });
  connect(GNamenSave, &QPushButton::clicked, this, [this] { GNamenSave_Click(); });
  connect(TR5Logoffsave, &QPushButton::clicked, this, [this] { TR5Logoffsave_Click(); });
  // Return is passed on as key code 13, the one code the handler accepts.
  connect(pwd, &QLineEdit::returnPressed, this, [this] { pwd_KeyPress(13); });
  forms::onClick(Label3, [this] { Label3_Click(); });
  forms::onDoubleClick(Label3, [this] { Label3_DblClick(); });
  forms::onClick(RX, [this] { RX_Click(); });
  closesWith([this] { RX_Click(); });
  forms::onEvent(this, QEvent::WindowActivate, [this] { Form_Activate(); });
}

// --- Load, activation, lists ---

void TR5Controll::hideActions() {
  NachHaus->hide();
  NachHause2->hide();
  SpieltJetzt->hide();
  SpieltNicht->hide();
  GList->hide();
}

// The order counts: GNamenL fills GNamen, FillGList copies it into fresh device lines without
// marks, and only then can FillTR5Lists mark the busy ones from the records that Read_TR5Data has
// loaded. It runs again after SpieltNicht_Click and after each check, which drops the selection;
// the timer is started only when it is not running yet.
void TR5Controll::Form_Load() {
  hideActions();
  loadSettings();
  GNamenL();
  FillGList();
  Read_TR5Data();
  FillTR5Lists();
  if (!Timer1->isActive()) Timer1->start();
}

void TR5Controll::Form_Activate() {
  // Saving first brings what the file has gained meanwhile into TR5Data, so that the lists filled
  // next show it.
  Save_TR5Data();
  FillTR5Lists();
  hideActions();
  placeAtConsole();
  resize(twipsToPixels(NormalWidth), twipsToPixels(NormalHeight));
}

void TR5Controll::placeAtConsole() {
  const cMain& console = cMain::instance();
  // The title is looked up by object name; without it the window goes to the left edge. The x
  // position matters later: Label3_DblClick offers the password field only while it is above 0.
  const QWidget* searchTitle = console.findChild<QWidget*>(QStringLiteral("Label24"));
  move(searchTitle ? searchTitle->x() : 0, console.Meldung->y());
}

void TR5Controll::FillTR5Lists() {
  TR5Da->clear();
  TR5Spielt->clear();
  for (const QString& record : TR5Data) {
    const QStringList f = tracking::recordFields(record);
    if (!tracking::showsAsPlaying(f)) {
      TR5Da->addItem(f[field::Entry]);
      continue;
    }
    // Entry and device are joined by " *". TR5Spielt_Click and beginPlayEnd split the line there
    // again, so the separator has to stay the same in them and in SpieltJetzt_Click, which adds
    // such a line too.
    TR5Spielt->addItem(f[field::Entry] + QStringLiteral(" *") + f[field::Device]);
    for (int i = 0; i < GList->count(); ++i) {
      QListWidgetItem* line = GList->item(i);
      // Only the plain name matches, so a line marked by an earlier fill, as on a repeated
      // activation, does not get the mark a second time.
      if (line->text() == f[field::Device]) line->setText(tracking::BusyMark + line->text());
    }
  }
}

void TR5Controll::FillGList() {
  GList->clear();
  for (int i = 0; i < GNamen->count(); ++i) GList->addItem(GNamen->item(i)->text());
}

// --- The selected record ---

QString TR5Controll::selectedRecord() const {
  // An index out of range gives an empty text, which the actions take as no selection and then
  // leave the records alone.
  return TR5DataIndex >= 0 && TR5DataIndex < TR5Data.size() ? TR5Data[TR5DataIndex] : QString();
}

// Works out both minute counts of the selected record, up to one common moment. The results stay
// in TimeDiffDa and TimeDiffspielt, where the actions and the check pick them up.
void TR5Controll::ShowTimeDiff() {
  if (TR5DataIndex < 0 || TR5DataIndex >= TR5Data.size()) return;
  const QStringList f = tracking::recordFields(TR5Data[TR5DataIndex]);
  const QDateTime moment = platform::clock().now();
  // A time that is no date counts as no minutes.
  const auto minutesSince = [&](const QString& start) {
    const QDateTime from = platform::parseDateTime(start);
    return from.isValid() ? tracking::minutesOf(TimeDiffString2(from, moment)) : 0;
  };
  TimeDiffDa = minutesSince(f[field::Arrival]);
  // NoValue as play start means that the guest has no play running, which counts as 0 minutes
  // without trying to read a date.
  TimeDiffspielt = f[field::PlayStart] == tracking::NoValue ? 0 : minutesSince(f[field::PlayStart]);
}

// On an error the user sees its number and text in a message box, and the caller gets an empty
// text, which ShowTimeDiff hands on to minutesOf.
QString TR5Controll::TimeDiffString2(const QDateTime& T_STRT, const QDateTime& T_ENDE) {
  const tracking::TimeDiff diff = tracking::timeDifference(T_STRT, T_ENDE);
  if (diff.errorNumber != 0) {
    platform::MsgBox(QStringLiteral("TimeDiffString2(T_STRT, T_ENDE): ") +
                         QString::number(diff.errorNumber) + QStringLiteral("\r\n") +
                         diff.errorText,
                     platform::MsgButtons::OK);
    return QString();
  }
  return diff.text;
}

// Selects a present guest and offers two ways on: a device from GList, or NachHause2 for leaving.
// SpieltJetzt stays hidden until a free device is clicked.
void TR5Controll::TR5Da_Click() {
  TimeC = 0;
  const QListWidgetItem* item = TR5Da->currentItem();
  if (!item) return;
  // Lines of this list are the bare entry, so their text is enough to find the record.
  TR5DataIndex = tracking::findRecord(TR5Data, item->text());
  ShowTimeDiff();
  SpieltJetzt->hide();
  SpieltNicht->hide();
  NachHaus->hide();
  GList->show();
  NachHause2->show();
}

void TR5Controll::TR5Spielt_Click() {
  TimeC = 0;
  const QListWidgetItem* item = TR5Spielt->currentItem();
  if (!item) return;
  // For "G1 *D2" the part before the first " *" is "G1", the entry by which the record is found.
  TR5DataIndex = tracking::findRecord(TR5Data, item->text().section(QStringLiteral(" *"), 0, 0));
  SpieltJetzt->hide();
  GList->hide();
  NachHause2->hide();
  SpieltNicht->show();
  NachHaus->show();
}

// A busy device is unselected at once, so it cannot be given to a second guest. A free one
// replaces NachHause2 by SpieltJetzt, so that only one action is on offer.
void TR5Controll::GList_Click() {
  const QListWidgetItem* item = GList->currentItem();
  if (!item) return;
  if (item->text().contains(tracking::BusyMark)) {
    GList->setCurrentRow(-1);
    GList->clearSelection();
    SpieltJetzt->hide();
    return;
  }
  NachHause2->hide();
  SpieltJetzt->show();
}

// --- Actions ---

void TR5Controll::SpieltJetzt_Click() {
  QListWidgetItem* guest = TR5Da->currentItem();
  QListWidgetItem* device = GList->currentItem();
  // The buttons being hidden is not relied on: record, guest and device must be there, and the
  // device must still be free.
  if (selectedRecord().isEmpty() || !guest || !device ||
      device->text().contains(tracking::BusyMark))
    return;
  // Both texts are copied now, because the guest's line is deleted and the device's line renamed
  // below.
  const QString entry = guest->text();
  const QString deviceName = device->text();
  const QStringList f = tracking::recordFields(selectedRecord());
  // Play starts now; its end and minutes are still NoValue. The fields go in the order entry,
  // arrival, leaving, play start, play end, play minutes, device, which each joinFields call in
  // this class has to keep.
  TR5Data[TR5DataIndex] =
      tracking::joinFields({f[field::Entry], f[field::Arrival], f[field::Leaving], now(),
                            tracking::NoValue, tracking::NoValue, deviceName});
  Save_TR5Data();
  TR5Spielt->addItem(entry + QStringLiteral(" *") + deviceName);
  // takeItem hands the line over to the caller, so it has to be deleted here. This action does not
  // reload, hence the changes to the lists by hand.
  delete TR5Da->takeItem(TR5Da->row(guest));
  device->setText(tracking::BusyMark + deviceName);
  GList->hide();
  SpieltJetzt->hide();
}

// Common start of the two actions that end a play. It gives the record's fields, the device and
// the list line, or nothing when no record or line is selected. The line still belongs to
// TR5Spielt, and the pointer holds only until the caller takes it out.
std::optional<TR5Controll::PlayEnd> TR5Controll::beginPlayEnd() {
  SpieltNicht->hide();
  NachHaus->hide();
  QListWidgetItem* line = TR5Spielt->currentItem();
  if (selectedRecord().isEmpty() || !line) return std::nullopt;
  // For "G1 *D2" the piece after the star is "D2", the device as the list shows it.
  PlayEnd end{tracking::recordFields(selectedRecord()),
              line->text().section(QLatin1Char('*'), 1, 1), line};
  // The minutes are worked out here, as TR5Spielt_Click only selects the record and the log line
  // needs the time played up to now.
  ShowTimeDiff();
  return end;
}

// Ends the play but keeps the guest: the finished play goes into the log line, and the record is
// replaced by one of a guest who is only present. The reload at the end refills the guest lists
// and gives the device list fresh marks.
void TR5Controll::SpieltNicht_Click() {
  const auto end = beginPlayEnd();
  if (!end) return;
  const auto& [f, device, line] = *end;
  TR5Save =
      tracking::joinFields({f[field::Entry], f[field::Arrival], f[field::Leaving],
                            f[field::PlayStart], now(), QString::number(TimeDiffspielt), device});
  TR5Data[TR5DataIndex] = tracking::presentRecord(f);
  Save_TR5Data();
  delete TR5Spielt->takeItem(TR5Spielt->row(line));
  Write_TR5Log();
  Form_Load();
}

void TR5Controll::NachHaus_Click() {
  const auto end = beginPlayEnd();
  if (!end) return;
  const auto& [f, device, line] = *end;
  // One reading for both fields, so that leaving and play end are the same moment in the log line.
  const QString leaving = now();
  TR5Save = tracking::joinFields({f[field::Entry], f[field::Arrival], leaving, f[field::PlayStart],
                                  leaving, QString::number(TimeDiffspielt), device});
  TR5Data.removeAt(TR5DataIndex);
  // Cleared before the save: after the removal the old index could point at the next guest's
  // record, and Save_TR5Data would carry that one on as the selection.
  TR5DataIndex = -1;
  Save_TR5Data();
  // Without a reload the busy mark has to be taken off here. A line that is already free just gets
  // its own text again.
  for (int i = 0; i < GList->count(); ++i) {
    QListWidgetItem* deviceLine = GList->item(i);
    if (deviceLine->text() == device || deviceLine->text() == tracking::BusyMark + device)
      deviceLine->setText(device);
  }
  delete TR5Spielt->takeItem(TR5Spielt->row(line));
  Write_TR5Log();
}

void TR5Controll::NachHause2_Click() {
  SpieltNicht->hide();
  SpieltJetzt->hide();
  NachHause2->hide();
  GList->setCurrentRow(-1);
  GList->clearSelection();
  GList->hide();
  QListWidgetItem* guest = TR5Da->currentItem();
  // The test comes after the hiding, so a click without a selection still puts the buttons and the
  // device list away.
  if (selectedRecord().isEmpty() || !guest) return;
  const QStringList f = tracking::recordFields(selectedRecord());
  // The guest comes from the list of those not playing, so the four play fields are logged as
  // NoValue.
  TR5Save = tracking::joinFields({f[field::Entry], f[field::Arrival], now(), tracking::NoValue,
                                  tracking::NoValue, tracking::NoValue, tracking::NoValue});
  TR5Data.removeAt(TR5DataIndex);
  TR5DataIndex = -1;
  Save_TR5Data();
  delete TR5Da->takeItem(TR5Da->row(guest));
  Write_TR5Log();
}

// --- Timer and check ---

void TR5Controll::Timer1_Timer() {
  // Counted before the comparisons: after a reset to 0 the message goes at the tenth tick and the
  // check comes at tick number CheckTicks.
  ++TimeC;
  if (TimeC == 10) Meldung->clear();
  // Every click on a guest list puts the check off by a whole period: a guest or device
  // being chosen is never taken away under the staff's hands.
  if (TimeC > CheckTicks - 1) runCheck();
}

// Ends each play and presence whose limit is reached, then reloads even when nothing was due,
// which also brings in what others have written to the record file.
void TR5Controll::runCheck() {
  TimeC = 0;
  // The records are taken by their text. The file is merged and written once, after every
  // record was looked at, and the log lines follow it in the order they were made.
  const QStringList records = TR5Data;
  QStringList logLines;
  // It goes from last to first to match lastIndexOf: of two equal records the last copy is handled
  // first, and once that is changed or removed, the search finds the one before it.
  for (qsizetype r = records.size() - 1; r >= 0; --r) {
    TR5DataIndex = int(TR5Data.lastIndexOf(records[r]));
    if (TR5DataIndex < 0) continue;
    // ShowTimeDiff returns without touching the counts when the index is out of range; zeroing
    // them keeps the previous guest's minutes from being used for this one.
    TimeDiffDa = 0;
    TimeDiffspielt = 0;
    ShowTimeDiff();
    const QStringList f = tracking::recordFields(TR5Data[TR5DataIndex]);
    // A play start that is no date counts as none: the presence limit applies.
    const bool playing = f[field::PlayStart] != tracking::NoValue &&
                         platform::parseDateTime(f[field::PlayStart]).isValid();
    if (playing) {
      // The limit counts as reached when the minutes equal it: with 65 in GFT, a play of 64
      // minutes goes on and one of 65 ends.
      if (platform::leadingNumber(GFT->text()) > TimeDiffspielt) continue;
      TR5Save = tracking::joinFields({f[field::Entry], f[field::Arrival], f[field::Leaving],
                                      f[field::PlayStart], now(), f[field::PlayMinutes],
                                      f[field::Device]});
      TR5Data[TR5DataIndex] = tracking::presentRecord(f);
    } else {
      // The same comparison for presence, counted from the arrival: with 30 in GHT, 29 minutes
      // stay and 30 are booked out, which removes the record.
      if (platform::leadingNumber(GHT->text()) > TimeDiffDa) continue;
      TR5Save =
          tracking::joinFields({f[field::Entry], f[field::Arrival], now(), f[field::PlayStart],
                                f[field::PlayEnd], f[field::PlayMinutes], f[field::Device]});
      TR5Data.removeAt(TR5DataIndex);
      TR5DataIndex = -1;
    }
    logLines << TR5Save;
  }
  // When no record was due, neither the record file nor the log is written here.
  if (!logLines.isEmpty()) {
    Save_TR5Data();
    for (const QString& line : std::as_const(logLines)) {
      // Write_TR5Log takes its line from TR5Save, so the collected lines pass through it one by
      // one.
      TR5Save = line;
      Write_TR5Log();
    }
  }
  Form_Load();
}

// --- Device-name editor ---

void TR5Controll::GNamen_Click() {
  const QListWidgetItem* item = GNamen->currentItem();
  if (!item) return;
  // setText runs Text1_Change before it returns. Without the flag that would drop the selection
  // just made, and GNamenDel_Click would find no device to delete.
  fillingText1_ = true;
  Text1->setText(item->text());
  fillingText1_ = false;
}

void TR5Controll::Text1_Change() {
  if (fillingText1_) return;
  // Text typed by hand no longer stands for the selected device, so the selection goes and
  // GNamenDel_Click cannot delete that device by mistake.
  GNamen->setCurrentRow(-1);
  GNamen->clearSelection();
}

void TR5Controll::Command1_Click() {
  // Keeps a message set below in view for ten ticks and puts the next check, whose reload would
  // refill GNamen, off by a whole period.
  TimeC = 0;
  if (Text1->text().size() < 2) {
    Meldung->setText(QStringLiteral("Bitte einen Namen eingeben!!!"));
  } else if (TR5Spielt->count() > 0) {
    Meldung->setText(QStringLiteral("Liste 'freigeschaltet für..' muss leer sein !!!"));
  } else {
    GNamen->addItem(Text1->text());
    Text1->clear();
    GNamen->setCurrentRow(-1);
    GNamen->clearSelection();
    // Writes the longer list to the file and copies it to GList; until then the new name is only
    // in GNamen.
    GNamenSave_Click();
    return;  // the save ends the action
  }
}

void TR5Controll::GNamenDel_Click() {
  TimeC = 0;
  QListWidgetItem* item = GNamen->currentItem();
  // Qt keeps the current line and the selected line apart, so both are asked: a line that is
  // merely current is not deleted.
  if (!item || !item->isSelected()) {
    Meldung->setText(QStringLiteral("Bitte Gerät auswählen !!!"));
  } else if (TR5Spielt->count() > 0) {
    Meldung->setText(QStringLiteral("Liste 'freigeschaltet für..' muss leer sein !!!"));
  } else {
    delete GNamen->takeItem(GNamen->row(item));
    Text1->clear();
    GNamenSave_Click();
    return;
  }
}

// Works only while nobody plays, because FillGList puts in plain names without busy marks. An
// empty list is not written: the file and GList then keep the names they have.
void TR5Controll::GNamenSave_Click() {
  TimeC = 0;
  if (TR5Spielt->count() > 0) {
    Meldung->setText(QStringLiteral("Liste 'Spieler spielt' muss leer sein !!!"));
  } else if (GNamen->count() > 0) {
    QStringList names;
    for (int i = 0; i < GNamen->count(); ++i) names << GNamen->item(i)->text();
    platform::writeTextFileAtomic(tracking::deviceNameFile(), tracking::fileText(names));
    FillGList();
  }
}

void TR5Controll::GNamenL() {
  GNamen->clear();
  // Without a file the default names are shown but not stored; they reach the file with the first
  // GNamenSave_Click. A file that is there but cannot be read leaves the list empty.
  if (!platform::pathExists(tracking::deviceNameFile())) {
    GNamen->addItems(tracking::defaultDeviceNames());
    return;
  }
  const auto text = platform::readTextFile(tracking::deviceNameFile());
  if (text) GNamen->addItems(tracking::fileLines(*text));
}

// --- Settings ---

void TR5Controll::loadSettings() {
  // Without stored values the limits are 65 minutes for play and 30 for presence. As this runs on
  // each Form_Load, minutes typed but not saved are replaced by the stored ones after the next
  // check.
  const QString file = tracking::settingsFile();
  const QString section = tracking::settingsSection();
  if (iniDateien::GetINISetting(file, section, QStringLiteral("GF"), QStringLiteral("0")) ==
      QLatin1String("1"))
    Gfrei->setChecked(true);
  if (iniDateien::GetINISetting(file, section, QStringLiteral("GH"), QStringLiteral("0")) ==
      QLatin1String("1"))
    Ghome->setChecked(true);
  GFT->setText(tracking::minutesBoxText(
      iniDateien::GetINISetting(file, section, QStringLiteral("GFT"), QStringLiteral("65"))));
  GHT->setText(tracking::minutesBoxText(
      iniDateien::GetINISetting(file, section, QStringLiteral("GHT"), QStringLiteral("30"))));
}

void TR5Controll::TR5Logoffsave_Click() {
  const QString file = tracking::settingsFile();
  const QString section = tracking::settingsSection();
  const auto flag = [](const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
  };
  iniDateien::SaveINISetting(file, section, QStringLiteral("GF"), flag(Gfrei));
  // The minutes are stored as typed. loadSettings passes them through minutesBoxText, and the
  // check uses the leading number of the box.
  iniDateien::SaveINISetting(file, section, QStringLiteral("GFT"), GFT->text());
  iniDateien::SaveINISetting(file, section, QStringLiteral("GH"), flag(Ghome));
  iniDateien::SaveINISetting(file, section, QStringLiteral("GHT"), GHT->text());
  Meldung->setText(QStringLiteral("Gespeichert."));
  // Starts halfway to the ten ticks at which Timer1_Timer clears the message, so it stays about
  // five seconds.
  TimeC = 5;
}

// --- Records and log ---

void TR5Controll::Read_TR5Data() {
  // All three are reset first, so a file that is missing or cannot be read leaves no guests, no
  // selection and an empty base.
  TR5Data.clear();
  TR5DataIndex = -1;
  TR5DataBase_.clear();
  const auto text = platform::readTextFile(tracking::recordFile());
  if (!text) return;
  TR5Data = tracking::fileLines(*text);
  // The base is the list as last read from or written to the file. Save_TR5Data hands it to the
  // merge next to the window's list and the file's, so that changes made here can be told from
  // changes made there.
  TR5DataBase_ = TR5Data;
}

void TR5Controll::Save_TR5Data() {
  const QString file = tracking::recordFile();
  // A missing file is written again from the window's list, as it was last known.
  QStringList disk = TR5DataBase_;
  if (platform::pathExists(file)) {
    const auto text = platform::readTextFile(file);
    // A file that is there but cannot be read is not replaced: it may hold guests the
    // window has never seen.
    if (!text) return;
    disk = tracking::fileLines(*text);
  }
  // The selection is kept by its text, since the merge may move records. One that is no longer
  // there becomes -1, which is what lastIndexOf gives when it finds nothing.
  const QString selected = selectedRecord();
  TR5Data = tracking::mergeRecords(TR5DataBase_, TR5Data, disk);
  TR5DataIndex = selected.isEmpty() ? -1 : int(TR5Data.lastIndexOf(selected));
  // After a failed write the window's changes stay pending against the file as it was.
  if (platform::writeTextFileAtomic(file, tracking::fileText(TR5Data))) TR5DataBase_ = TR5Data;
}

void TR5Controll::Write_TR5Log() {
  // The caller has to set TR5Save before the call; while it is empty nothing is written.
  if (TR5Save.isEmpty()) return;
  const QString folder = Settings::instance().Dir1->chosenPath();
  // A shared folder that is not there loses the line: it is not made here.
  if (!platform::isSystemPath(folder) || !platform::pathExists(folder)) return;
  platform::appendLine(tracking::logFile(folder, platform::today(), cMain::instance().flic),
                       TR5Save);
}

// --- Password and closing ---

void TR5Controll::Label3_Click() {
  pwd->hide();
}

void TR5Controll::Label3_DblClick() {
  // Without a setup password the window only moves to the left edge: its width stays, and the
  // password field is not shown.
  if (cMain::instance().pwdn1->text().isEmpty()) {
    move(0, y());
    return;
  }
  // At x 0 the window already stands where pwd_KeyPress puts it to open the settings, so the field
  // is not offered.
  if (x() > 0) {
    pwd->show();
    pwd->setFocus();
  }
}

bool TR5Controll::pwd_KeyPress(int keyCode) {
  // The result tells whether the key was used; with another code than 13 nothing changes.
  if (keyCode != 13) return false;
  const QString password = cMain::instance().pwdn1->text();
  // Without a setup password there is no settings area.
  if (!password.isEmpty() && pwd->text() == password) {
    // The settings controls exist all along and merely lie beyond the normal width. The window
    // goes to the left edge before it is widened to show them.
    move(0, y());
    resize(twipsToPixels(SettingsWidth), height());
  }
  // Whether the password matched or not, the field is hidden and emptied, so the next attempt
  // starts blank.
  pwd->hide();
  pwd->clear();
  return true;
}

// The window is only hidden: the records stay loaded and Timer1 runs on, so the limits are still
// checked. Going back to the normal width covers the settings area for the next showing.
void TR5Controll::RX_Click() {
  placeAtConsole();
  resize(twipsToPixels(NormalWidth), twipsToPixels(NormalHeight));
  pwd->hide();
  hide();
}
