/*
 * Lays out a portrait touch form from twip coordinates, fits it to the primary screen in Form_Load
 * and turns its on-screen keys into text in suchfeld. A search, a tapped result, the check or a
 * door hands control to cMain. In the other direction consoleCleared, hideVerdictTexts and
 * mirrorDoors bring this form's widgets in line with the console. The prompt in suchfeld stands
 * for an empty field, so the key handlers remove it before they edit the text.
 */
#include "registration/mobile.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "devices/door_pictures.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

namespace {

// Compared by value: type and cmdBackSpace_Click treat suchfeld as empty when it holds exactly
// this text. Code that resets the field has to put back this constant, or the next key would
// append to the prompt.
const QString Prompt = QStringLiteral("Bitte Suchtext eingeben.");

// The design in twips: portrait, the boxes of the guest at the left, the result list, the
// check button, the status line, the search box and button and the keyboard at the bottom.
constexpr int FormWidth = 12000;
// Just the starting height: Form_Load takes the screen's. The keyboard ends at 14595 + 4455 =
// 19050, which leaves the same 150 twips below it that Form_Load keeps.
constexpr int FormHeight = 19200;
constexpr int WideLeft = 600;
constexpr int WideWidth = 10815;

// The keyboard: keys of 975 x 735, 1080 apart.
constexpr int KeyWidth = 975;
constexpr int KeyHeight = 735;
constexpr int KeyPitch = 1080;

QFont typeface(const char* family, double points, bool bold) {
  QFont f{QString::fromLatin1(family)};
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// Without a valid background the fill setting stays as it was; with one, autoFillBackground is
// needed or the Window colour would not be painted. The palette is a copy, so it must be set back
// at the end.
void setColours(QWidget* widget, const QColor& text, const QColor& background = QColor()) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, text);
  if (background.isValid()) {
    palette.setColor(QPalette::Window, background);
    widget->setAutoFillBackground(true);
  }
  widget->setPalette(palette);
}

}  // namespace

Mobile::Mobile() : forms::Form(QStringLiteral("Mobile")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  resize(twipsRect(0, 0, FormWidth, FormHeight).size());
  const QColor highlight = QApplication::palette().color(QPalette::Highlight);

  auto label = [this](const char* name, const QString& text, const QRect& geometry) {
    return placed(new QLabel(text, this), QLatin1String(name), geometry);
  };
  // Created before RX and Piclogo, which lie on it: later siblings stack above earlier ones, so
  // the band would cover them if it came last.
  Label26 = label("Label26", QString(), twipsRect(0, 0, FormWidth, 1095));
  setColours(Label26, Qt::white, highlight);
  RX = label("RX", QStringLiteral("X"), twipsRect(0, 0, 570, 555));
  RX->setAlignment(Qt::AlignCenter);
  setColours(RX, Qt::white);
  forms::onClick(RX, [this] { RX_Click(); });
  closesWith([this] { RX_Click(); });
  Piclogo = label("Piclogo", QStringLiteral("QUENDAL"), twipsRect(4200, 120, 3600, 855));
  Piclogo->setAlignment(Qt::AlignCenter);
  Piclogo->setFont(typeface("Arial", 20, true));
  setColours(Piclogo, Qt::white);
  forms::onDoubleClick(Piclogo, [this] { Piclogo_DblClick(); });
  HalleName = label("HalleName", QStringLiteral("-"), twipsRect(240, 1200, 6000, 375));
  setColours(HalleName, QColor(0xC0, 0xC0, 0xC0));

  // The guest on screen: four boxes at the left, each under its caption.
  const std::pair<int, const char*> boxes[] = {
      {1, "Familienname"}, {2, "Vorname/n"}, {5, "Geburtsdatum"}, {6, "Geburtsort"}};
  // Addresses of the members, so that the loop can assign them. boxes, captions and captionNames
  // are read with the same k and must keep the same order; datarecord slots not listed in boxes
  // stay null.
  QLabel** captions[] = {&Label4, &Label5, &Label8, &Label9};
  const char* captionNames[] = {"Label4", "Label5", "Label8", "Label9"};
  int top = 1680;
  for (int k = 0; k < 4; ++k) {
    const auto [index, caption] = boxes[k];
    *captions[k] =
        label(captionNames[k], QString::fromUtf8(caption), twipsRect(240, top, 3855, 255));
    datarecord[index] = placed(new QLineEdit(this), QStringLiteral("datarecord%1").arg(index),
                               twipsRect(240, top + 255, 3855, 405));
    datarecord[index]->setFont(typeface("MS Sans Serif", 13.5, false));
    top += 780;
  }
  GBild = label("GBild", QString(), twipsRect(6120, 1680, 5640, 3885));
  GBild->hide();

  // The doors in a row, their captions centred above them.
  const char* gates[] = {"Direkt", "Gate 1", "Gate 2", "Gate 3", "Gate 4"};
  for (int i = 0; i < 5; ++i) {
    const int left = 240 + i * 960;
    // The caption is 945 wide against the door's 705, so it starts 120 further left to share its
    // centre. The Latin-1 bytes live until the end of this statement, so the name has to be used
    // up by then.
    Gnr[i] = label(QStringLiteral("Gnr%1").arg(i).toLatin1().constData(),
                   QString::fromLatin1(gates[i]), twipsRect(left - 120, 5400, 945, 255));
    Gnr[i]->setAlignment(Qt::AlignCenter);
    Gnr[i]->hide();
    PicZu[i] = label(QStringLiteral("PicZu%1").arg(i).toLatin1().constData(), QString(),
                     twipsRect(left, 5700, 705, 960));
    devices::paintDoor(PicZu[i], false);
    PicZu[i]->hide();
    forms::onClick(PicZu[i], [this, i] { PicZu_Click(i); });
  }

  // The verdict.
  PicNo = label("PicNo", QString(), twipsRect(2100, 6840, 3300, 3000));
  PicOK = label("PicOK", QString(), twipsRect(6600, 6900, 3300, 3000));
  TextOK = label("TextOK",
                 QStringLiteral("Der Spieler ist nicht in der Sperr-Datenbank gefunden worden und "
                                "darf am Spiel teilnehmen."),
                 twipsRect(WideLeft, 6600, WideWidth, 900));
  setColours(TextOK, QColor(0x00, 0xC0, 0x00));
  TextNO = label("TextNO",
                 QStringLiteral("Der Spieler ist gesperrt ! Er darf nicht am Spiel teilnehmen."),
                 twipsRect(WideLeft, 7560, WideWidth, 900));
  setColours(TextNO, QColor(0xFF, 0x00, 0x00));
  for (QLabel* text : {TextOK, TextNO}) {
    text->setFont(typeface("Arial", 18, true));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
  }

  // Results, check, status line, search box and button.
  Ergebnisse = placed(new QListWidget(this), QStringLiteral("Ergebnisse"),
                      twipsRect((FormWidth - 8535) / 2, 8565, 8535, 2940));
  Ergebnisse->setFont(typeface("Arial", 20, true));
  Ergebnisse->hide();
  connect(Ergebnisse, &QListWidget::itemClicked, this, [this] { Ergebnisse_Click(); });
  CheckIt = placed(new QPushButton(QStringLiteral("Abfrage starten"), this),
                   QStringLiteral("CheckIt"), twipsRect(WideLeft, 11655, WideWidth, 735));
  CheckIt->setFont(typeface("Arial", 18, true));
  CheckIt->hide();
  connect(CheckIt, &QPushButton::clicked, this, [this] { CheckIt_Click(); });
  Meldung = label("Meldung", QString(), twipsRect(WideLeft, 12690, WideWidth, 615));
  Meldung->setFont(typeface("MS Sans Serif", 15, true));
  Meldung->setWordWrap(true);
  setColours(Meldung, QColor(0xFF, 0x00, 0x00));
  suchfeld = placed(new QLineEdit(Prompt, this), QStringLiteral("suchfeld"),
                    twipsRect(WideLeft, 13305, WideWidth, 555));
  suchfeld->setFont(typeface("Arial", 18, false));
  forms::onEvent(suchfeld, QEvent::MouseButtonPress, [this] { suchfeld_Click(); });
  suchen = placed(new QPushButton(this), QStringLiteral("suchen"),
                  twipsRect(WideLeft, 13860, WideWidth, 735));
  suchen->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  connect(suchen, &QPushButton::clicked, this, [this] { suchen_Click(); });

  // The keyboard.
  Tpic = placed(new QWidget(this), QStringLiteral("Tpic"), twipsRect(0, 14595, 12015, 4455));
  // Keys are children of Tpic: their positions count from its corner, and the whole keyboard moves
  // as one in Form_Load.
  auto key = [this](const QString& name, const QString& caption, int left, int keyTop, int width,
                    int height) {
    auto* b = placed(new QPushButton(caption, Tpic), name, twipsRect(left, keyTop, width, height));
    b->setFont(typeface("Arial", 18, true));
    // A tap leaves the focus where it is, so suchfeld does not lose its caret between keys.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  for (int d = 0; d < 10; ++d) {
    // Zero goes to the right end: d = 0 gives column 9, left 120 + 9 * 1080 = 9840, while d = 1
    // gives column 0, left 120.
    const int column = d == 0 ? 9 : d - 1;  // 1 2 3 4 5 6 7 8 9 0
    cmdNumeric[d] = key(QStringLiteral("cmdNumeric%1").arg(d), QString::number(d),
                        120 + column * KeyPitch, 120, KeyWidth, KeyHeight);
    connect(cmdNumeric[d], &QPushButton::clicked, this, [this, d] { cmdNumeric_Click(d); });
  }
  // Key indexes: "A" to "Z" are 0 to 25, "Ä" 26, "Ö" 27, "Ü" 28.
  struct Row {
    int top;
    int left;
    const char* keys;
  };
  const Row rows[] = {
      {960, 120, "QWERTZUIOPÜ"}, {1800, 240, "ASDFGHJKLÖÄ"}, {2640, 360, "YXCVBNM"}};
  for (const Row& row : rows) {
    const QString keys = QString::fromUtf8(row.keys);
    for (int k = 0; k < keys.size(); ++k) {
      const QChar letter = keys.at(k);
      // Besides the three umlauts the rows may hold capitals A to Z alone: Q gives 81 - 65 = 16,
      // whereas a lower-case letter, from 97 on, would index past the 29 slots of cmdAlpha.
      const int index = letter == u'Ä'   ? 26
                        : letter == u'Ö' ? 27
                        : letter == u'Ü' ? 28
                                         : letter.unicode() - 'A';
      // Ä is the eleventh key of its row and starts at 240 + 10 * 1080 = 11040. At full width it
      // would end at 12015, beyond the form's 12000; at 855 it ends at 11895, flush with Ü above
      // it.
      const int width = letter == u'Ä' ? 855 : KeyWidth;
      cmdAlpha[index] = key(QStringLiteral("cmdAlpha%1").arg(index), QString(letter),
                            row.left + k * KeyPitch, row.top, width, KeyHeight);
      connect(cmdAlpha[index], &QPushButton::clicked, this,
              [this, index] { cmdAlpha_Click(index); });
    }
  }
  cmdDot = key(QStringLiteral("cmdDot"), QStringLiteral("."), 360 + 7 * KeyPitch, 2640, KeyWidth,
               KeyHeight);
  connect(cmdDot, &QPushButton::clicked, this, [this] { cmdDot_Click(); });
  cmdBackSpace = key(QStringLiteral("cmdBackSpace"), QString(), 9840, 2880, 1215, 615);
  cmdBackSpace->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  connect(cmdBackSpace, &QPushButton::clicked, this, [this] { cmdBackSpace_Click(); });
  cmdSpace = key(QStringLiteral("cmdSpace"), QString(), 2640, 3600, 5655, 615);
  connect(cmdSpace, &QPushButton::clicked, this, [this] { cmdSpace_Click(); });

  // The picture-folder panel.
  Picture1 =
      placed(new QWidget(this), QStringLiteral("Picture1"), twipsRect(3480, 1680, 4935, 1935));
  // The panel lies over guest boxes and picture, which would show through an unfilled widget.
  Picture1->setAutoFillBackground(true);
  Picture1->hide();
  Label1 = placed(new QLabel(QStringLiteral("Pfad zu Bilder"), Picture1), QStringLiteral("Label1"),
                  twipsRect(120, 60, 3000, 255));
  GpicP =
      placed(new FolderList(Picture1), QStringLiteral("GpicP"), twipsRect(120, 360, 4695, 1035));
  overwsave = placed(new QPushButton(QStringLiteral("speichern"), Picture1),
                     QStringLiteral("overwsave"), twipsRect(3120, 1440, 1695, 375));
  connect(overwsave, &QPushButton::clicked, this, [this] { overwsave_Click(); });

  Timer1 = new QTimer(this);
  connect(Timer1, &QTimer::timeout, this, &Mobile::Timer1_Timer);
}

// Asks exists first because forms::instance would create the form. It also goes past
// Mobile::instance, so a query does not trigger the load.
Mobile* Mobile::onScreen() {
  if (!forms::exists<Mobile>()) return nullptr;
  Mobile& form = forms::instance<Mobile>();
  return form.isVisible() ? &form : nullptr;
}

void Mobile::Form_Load() {
  // 1.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no screen the form keeps its own size, so the stacking below still has a height to work
  // from.
  const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), size());
  move(area.topLeft());
  resize(area.size());
  // 2. The lower controls stacked from the bottom up, each keeping its height.
  Tpic->move(Tpic->x(), height() - Tpic->height() - twipsToPixels(150));
  // From here on, the y of the control just moved places the next one above it, so the order must
  // stay bottom to top. At the design height this gives back the constructor's values: 19200 -
  // 4455 - 150 = 14595 for Tpic, then 13860, 13305, 12690, 11655 and 8565.
  suchen->move(suchen->x(), Tpic->y() - suchen->height());
  suchfeld->move(suchfeld->x(), suchen->y() - suchfeld->height());
  Meldung->move(Meldung->x(), suchfeld->y() - Meldung->height());
  CheckIt->move(CheckIt->x(), Meldung->y() - CheckIt->height() - twipsToPixels(300));
  Ergebnisse->move(Ergebnisse->x(), CheckIt->y() - Ergebnisse->height() - twipsToPixels(150));
}

// --- Keys ---

void Mobile::caretToEnd() {
  // Focus goes back to the field and the selection is dropped, so that a character from a physical
  // keyboard adds to the text instead of replacing it.
  suchfeld->setFocus();
  suchfeld->setCursorPosition(int(suchfeld->text().size()));
  suchfeld->deselect();
}

// Text is added at the end wherever the caret was, and lower-casing leaves digits and signs alone:
// with the prompt showing, the keys M and 1 give "m" and then "m1".
void Mobile::type(const QString& text) {
  if (suchfeld->text() == Prompt) suchfeld->clear();
  suchfeld->setText(suchfeld->text() + text.toLower());
  caretToEnd();
}

// The typed text comes from the key's caption, not from the index; an index outside 0 to 28 is
// ignored.
void Mobile::cmdAlpha_Click(int index) {
  if (index >= 0 && index < int(cmdAlpha.size())) type(cmdAlpha[index]->text());
}

void Mobile::cmdNumeric_Click(int index) {
  if (index >= 0 && index < int(cmdNumeric.size())) type(cmdNumeric[index]->text());
}

void Mobile::cmdDot_Click() {
  type(QStringLiteral("."));
}

void Mobile::cmdSpace_Click() {
  type(QStringLiteral(" "));
}

void Mobile::cmdBackSpace_Click() {
  // On the prompt the key empties the field instead of cutting the prompt's last character.
  if (suchfeld->text() == Prompt) suchfeld->clear();
  // chopped must not be asked for more characters than there are, hence 0 for an empty text.
  suchfeld->setText(suchfeld->text().chopped(suchfeld->text().isEmpty() ? 0 : 1));
  caretToEnd();
}

void Mobile::suchfeld_Click() {}

// --- Forwarded to the console ---

void Mobile::suchen_Click() {
  cMain& console = cMain::instance();
  console.Show();
  // The console searches for what its own field holds, so the text has to be there before
  // suchen_Click runs.
  console.suchfeld->setText(suchfeld->text());
  console.suchen_Click();
}

void Mobile::Ergebnisse_Click() {
  // Without a current entry the console's field is emptied and the search still runs.
  const QListWidgetItem* item = Ergebnisse->currentItem();
  cMain& console = cMain::instance();
  console.suchfeld->setText(item ? item->text() : QString());
  console.suchen_Click();
}

void Mobile::CheckIt_Click() {
  cMain::instance().CheckIt_Click();
}

void Mobile::PicZu_Click(int index) {
  cMain::instance().PicZu_Click(index);
}

void Mobile::Piclogo_DblClick() {
  Picture1->show();
  Picture1->raise();
}

void Mobile::overwsave_Click() {
  iniDateien::SaveINISetting(startup::clIni(), QStringLiteral("settings"), QStringLiteral("GpicP"),
                             Settings::instance().GpicP->chosenPath());
  Picture1->hide();
}

void Mobile::RX_Click() {
  platform::endProgram(0);
}

void Mobile::Timer1_Timer() {
  Meldung->clear();
  const QWidget* results = cMain::instance().Ergebnisse;
  // isVisible needs the console window on screen as well, so a list left open in a hidden console
  // does not count as several hits.
  if (!results || !results->isVisible()) return;
  Timer1->stop();
  Meldung->setText(QStringLiteral("Es wurden mehrere Spieler gefunden"));
  suchfeld->setText(suchfeld->text() + u' ');
  caretToEnd();
}

// --- Mirrored by the console ---

void Mobile::consoleCleared(const QString& status) {
  Meldung->setText(status);
  // The other twelve slots are null, so a loop over the whole array would crash here.
  for (const int i : {1, 2, 5, 6}) datarecord[i]->clear();
  suchfeld->setText(Prompt);
  Ergebnisse->clear();
  Ergebnisse->hide();
  for (QWidget* w :
       {static_cast<QWidget*>(GBild), static_cast<QWidget*>(CheckIt), static_cast<QWidget*>(PicOK),
        static_cast<QWidget*>(PicNo), static_cast<QWidget*>(TextOK), static_cast<QWidget*>(TextNO)})
    w->hide();
}

// Leaves PicOK and PicNo as they are; consoleCleared hides those too.
void Mobile::hideVerdictTexts() {
  TextOK->hide();
  TextNO->hide();
}

void Mobile::mirrorDoors() {
  const cMain& console = cMain::instance();
  for (int i = 0; i < 5; ++i) {
    // isHidden tells whether the door itself was hidden, whatever the state of the console window.
    // isVisible would report false for every door while the console is off screen and so hide them
    // all here. A door the console has not created leaves its counterpart unchanged.
    if (console.PicZu[i]) PicZu[i]->setVisible(!console.PicZu[i]->isHidden());
    if (console.Gnr[i]) Gnr[i]->setVisible(!console.Gnr[i]->isHidden());
  }
}
