/*
 * Holds guests' attendance lines until staff record which proof was shown. C3GListe keeps the full
 * lines and GastDa their visible rows, and both must stay in the same order because a row's index
 * picks its line. queue() and loadQueue() fill the pair, recordProof() empties it, and queue() and
 * recordProof() rewrite the queue file after their change. Timer1 brings the form back while
 * guests wait, and Hide_Click() stops it once the list is empty.
 */
#include "admission/covid3g.h"

#include <QApplication>
#include <QFont>
#include <QRegularExpression>
#include <QStyle>

#include "admission/attendance.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/twips.h"

namespace {

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

constexpr int WidthTwips = 9000;
constexpr int HeightTwips = 6240;

// The icon is scaled to two thirds of the button, so a different button size needs no other
// change.
QPushButton* proofButton(QWidget* parent, const QString& name, QStyle::StandardPixmap picture,
                         const QRect& place) {
  auto* button = placed(new QPushButton(parent), name, place);
  button->setIcon(parent->style()->standardIcon(picture));
  button->setIconSize(place.size() * 2 / 3);
  return button;
}

}  // namespace

covid3G::covid3G() : forms::Form(QStringLiteral("covid3G")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  resize(twipsToPixels(WidthTwips), twipsToPixels(HeightTwips));

  auto* heading = placed(new QLabel(QStringLiteral("COVID 3G Nachweis"), this),
                         QStringLiteral("Label1"), twipsRect(120, 120, 3600, 360));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  GastDa = placed(new QListWidget(this), QStringLiteral("GastDa"), twipsRect(120, 540, 3600, 4440));
  connect(GastDa, &QListWidget::itemClicked, this, [this] { GastDa_Click(); });

  // The four proofs one above the other, each beside its text.
  struct Proof {
    QPushButton*& button;
    const char* name;
    const char* text;
  };
  // Each entry refers to the member pointer itself, so assigning p.button in the loop below sets
  // Geimpft, Genesen and the others. The connect calls further down depend on that.
  const Proof proofs[] = {
      {Geimpft, "Geimpft", "Der Gast hat den vollständigen Impfschutz."},
      {Genesen, "Genesen", "Der Gast hat die Betätigung genesen zu sein."},
      {G_keinEinlass, "G_keinEinlass", "Der Gast hat eine gültige Testung auf Covid vorgelegt."},
      {Picture3, "Picture3", "Der Gast hat einen Test in Beisein des Personals durchgeführt."},
  };
  // The tops run 540, 1500, 2460, 3420: 735 for the button and 225 of gap. The last one ends at
  // 4155, still beside the list, which ends at 4980.
  int top = 540;
  for (int i = 0; i < 4; ++i) {
    const Proof& p = proofs[i];
    p.button = proofButton(this, QString::fromLatin1(p.name), QStyle::SP_DialogApplyButton,
                           twipsRect(3900, top, 735, 735));
    auto* text = placed(new QLabel(QString::fromUtf8(p.text), this),
                        QStringLiteral("Text%1").arg(i), twipsRect(4740, top, 4140, 735));
    text->setWordWrap(true);
    top += 960;
  }
  // No entry stands apart, below the list.
  Picture1 = proofButton(this, QStringLiteral("Picture1"), QStyle::SP_DialogCancelButton,
                         twipsRect(120, 5160, 735, 735));
  auto* noEntry = placed(new QLabel(QStringLiteral("Kein Einlass gewährt."), this),
                         QStringLiteral("Text4"), twipsRect(960, 5160, 2760, 735));
  noEntry->setWordWrap(true);
  Hide = placed(new QPushButton(QStringLiteral("X"), this), QStringLiteral("Hide"),
                twipsRect(WidthTwips - 600, 120, 480, 360));

  connect(Geimpft, &QPushButton::clicked, this, [this] { Geimpft_Click(); });
  connect(Genesen, &QPushButton::clicked, this, [this] { Genesen_Click(); });
  connect(G_keinEinlass, &QPushButton::clicked, this, [this] { G_keinEinlass_Click(); });
  connect(Picture3, &QPushButton::clicked, this, [this] { Picture3_Click(); });
  connect(Picture1, &QPushButton::clicked, this, [this] { Picture1_Click(); });
  connect(Hide, &QPushButton::clicked, this, [this] { Hide_Click(); });
  closesWith([this] { Hide_Click(); });

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // The timer repeats but is not started here: an empty queue must not bring the form up. Only
  // queue() and loadQueue() start it.
  Timer1->setInterval(6000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

void covid3G::Form_Load() {
  forms::placeAtAnchor(*this, cMain::instance().Label27);
}

QString covid3G::queueFile() {
  return QString(DataFolder::COVIDlog) + QStringLiteral("C3GListe.log");
}

// The pair \r\n stands first in the pattern so that it counts as one line end. Empty parts are
// dropped, so "a\r\nb\r\n" gives the two lines a and b.
QStringList covid3G::queuedLines(const QString& fileText) {
  // The file is the queue's own: every line as it was written, whatever it holds.
  static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
  return fileText.split(lineEnd, Qt::SkipEmptyParts);
}

// A file that can't be read and one without any non-empty line both count as no guests.
bool covid3G::hasQueuedGuests() {
  const auto text = platform::readTextFile(queueFile());
  return text && !queuedLines(*text).isEmpty();
}

void covid3G::queue(const QString& enteringLine) {
  C3GListe << enteringLine;
  GastDa->addItem(admission::proofQueueRow(enteringLine));
  saveQueue();
  // Switched on, not started again: a form hidden with "X" comes back 6 seconds after it
  // went, however often guests arrive meanwhile.
  if (!Timer1->isActive()) Timer1->start();
}

void covid3G::loadQueue() {
  // The file mirrors the queue: it replaces what the lists hold.
  const auto text = platform::readTextFile(queueFile());
  // Without a readable file the lists stay as they are; they are cleared only when there is
  // something to replace them.
  if (!text) return;
  C3GListe.clear();
  GastDa->clear();
  for (const QString& line : queuedLines(*text)) {
    C3GListe << line;
    GastDa->addItem(admission::proofQueueRow(line));
  }
  // The form is not shown at once: it first appears with the tick 6 seconds later.
  if (!C3GListe.isEmpty()) Timer1->start();
}

// The whole file is rewritten from C3GListe each time. When the last guest is gone this writes an
// empty text, which hasQueuedGuests() reads as nobody waiting.
void covid3G::saveQueue() {
  QString text;
  for (const QString& line : C3GListe) text += line + QStringLiteral("\r\n");
  platform::writeTextFileAtomic(queueFile(), text);
}

// Selecting a guest only puts the untagged line on the console; the queue and the logs stay
// untouched until a proof button is pressed.
void covid3G::GastDa_Click() {
  const int row = forms::listIndex(GastDa);
  if (row < 0 || row >= C3GListe.size()) return;
  cMain::instance().Covid19LogData = C3GListe[row];
}

// The tag becomes one more element at the end: "a;b;c" with --GEIMPFT-- is logged as
// "a;b;c;--GEIMPFT--". Without a selected row nothing is written.
void covid3G::recordProof(const QString& tag) {
  const int row = forms::listIndex(GastDa);
  if (row < 0 || row >= C3GListe.size()) return;
  // The line is taken from the queue at the click: a check run since the selection has
  // put another guest's line on the console.
  cMain& console = cMain::instance();
  console.Covid19LogData = C3GListe[row] + QLatin1Char(';') + tag;
  // Logged before the guest leaves the queue: if the program ends in between, the line is still in
  // the queue file rather than lost from both.
  admission::appendCovidLog(console.Covid19LogData);
  // takeItem() hands the item over to the caller, so it is deleted here. Row and line go at the
  // same index, which keeps the two lists aligned.
  delete GastDa->takeItem(row);
  C3GListe.removeAt(row);
  saveQueue();
  // Qt can make a neighbouring row current after a removal. Clearing it keeps a second click on a
  // proof button from tagging the next guest unasked.
  GastDa->setCurrentRow(-1);
  GastDa->clearSelection();
  if (GastDa->count() == 0) Hide_Click();
}

// With guests still waiting this only hides the form, and the running timer shows it again.
void covid3G::Hide_Click() {
  if (GastDa->count() == 0) Timer1->stop();
  hide();
}

void covid3G::Timer1_Timer() {
  // Held back while the administrator panel is open; the first tick after its close shows
  // the form again.
  if (forms::exists<cMain>() && cMain::instance().adminPanelOpen()) return;
  // Reached on each tick, also while the form is already visible.
  Show();
}
