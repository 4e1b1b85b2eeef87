// The console's people-counter panel: asks the counter program for the count and the
// maximum (people_counter), shows them with the go or stop sign, tells it of every guest
// counted in or out, and lets staff correct the count by hand.

#include <QFont>
#include <QPalette>

#include "admission/people_counter.h"
#include "platform/http.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;

namespace {

namespace pc = admission::counter;

const QColor Red(0xFF, 0x00, 0x00);    // 255
const QColor Green(0x00, 0x80, 0x00);  // &H8000

const QString OpenText = QStringLiteral("Einlass gestattet.");
const QString FullText = QStringLiteral("Kein Einlass mehr !!!");
const QString UnreachableText = QStringLiteral("Server nicht erreichbar!");

void paintText(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  w->setPalette(p);
}

void paintBack(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

QLabel* caption(QWidget* panel, const QString& name, const QString& text, const QRect& at) {
  auto* label = placed(new QLabel(text, panel), name, at);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// A read-only number or state box: white, sunken, the text coloured by the state.
QLabel* box(QWidget* panel, const QString& name, const QString& text, const QRect& at,
            Qt::Alignment alignment) {
  auto* label = placed(new QLabel(text, panel), name, at);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(alignment | Qt::AlignVCenter);
  paintBack(label, Qt::white);
  return label;
}

// A go or stop sign: its word in white on the sign's colour.
QLabel* sign(QWidget* panel, const QString& name, const QString& word, const QColor& colour,
             const QRect& at) {
  auto* label = placed(new QLabel(word, panel), name, at);
  label->setAlignment(Qt::AlignCenter);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  paintBack(label, colour);
  paintText(label, Qt::white);
  return label;
}

}  // namespace

void cMain::setupCounterUi() {
  // The panel (4680 x 2400): title and the two signs on top, the numbers below, the state
  // line, and the present-guests button (built with the panel) at the bottom.
  QLabel* title = caption(picPCount, QStringLiteral("Label60"), QStringLiteral("People Counter"),
                          twipsRect(120, 60, 2760, 345));
  QFont titleFont = title->font();
  titleFont.setBold(true);
  titleFont.setPointSize(11);
  title->setFont(titleFont);
  picGO = sign(picPCount, QStringLiteral("picGO"), QStringLiteral("GO"), Green,
               twipsRect(3000, 60, 720, 720));
  picSTOP = sign(picPCount, QStringLiteral("picSTOP"), QStringLiteral("STOP"), Red,
                 twipsRect(3840, 60, 720, 720));
  picSTOP->hide();
  forms::onDoubleClick(picGO, [this] { picGO_DblClick(); });
  forms::onDoubleClick(picSTOP, [this] { picSTOP_DblClick(); });

  QFont numberFont = font();
  numberFont.setBold(true);
  numberFont.setPointSize(11);
  txtCap = box(picPCount, QStringLiteral("txtCap"), QStringLiteral("0"),
               twipsRect(120, 900, 840, 405), Qt::AlignRight);
  caption(picPCount, QStringLiteral("Label61"), QStringLiteral("anwesend"),
          twipsRect(1020, 945, 1140, 315));
  caption(picPCount, QStringLiteral("Label62"), QStringLiteral("von"),
          twipsRect(2220, 945, 420, 315));
  txtMAX = box(picPCount, QStringLiteral("txtMAX"), QStringLiteral("0"),
               twipsRect(2700, 900, 840, 405), Qt::AlignRight);
  for (QLabel* number : {txtCap, txtMAX}) number->setFont(numberFont);
  for (int i = 0; i < int(PCountPM.size()); ++i) {
    PCountPM[i] =
        placed(new QPushButton(i == 0 ? QStringLiteral("+") : QStringLiteral("-"), picPCount),
               QStringLiteral("PCountPM%1").arg(i), twipsRect(3660 + i * 480, 900, 420, 405));
    PCountPM[i]->hide();
    connect(PCountPM[i], &QPushButton::clicked, this, [this, i] { PCountPM_Click(i); });
  }
  txtPCount = box(picPCount, QStringLiteral("txtPCount"), OpenText, twipsRect(120, 1380, 4440, 345),
                  Qt::AlignHCenter);
}

void cMain::PCountCAP(int command) {
  // A failed request counts as an empty reply.
  const QString reply =
      platform::httpGet(pc::requestUrl(Settings::instance().PCountIP->text(), command),
                        pc::TimeoutMs)
          .value_or(QString());
  const pc::Reading reading = pc::readReply(command, reply, {txtCap->text(), txtMAX->text()});
  TimerPCount->setInterval(reading.pollMs);
  if (reading.state == pc::State::Answered) return;

  txtCap->setText(reading.numbers.present);
  txtMAX->setText(reading.numbers.maximum);
  if (reading.state == pc::State::Unreachable) {
    // The signs stay as they were: a full hall stays closed while the counter is away.
    txtPCount->setText(UnreachableText);
    paintText(txtPCount, Red);
    ButtGastDa->hide();
    return;
  }

  if (Settings::instance().PCountQNoIP[3]->isChecked()) ButtGastDa->show();
  const bool open = reading.state == pc::State::Open;
  const QColor& colour = open ? Green : Red;
  txtPCount->setText(open ? OpenText : FullText);
  paintText(txtCap, colour);
  paintBack(picPCount, colour);
  paintText(txtPCount, colour);
  picGO->setHidden(!open);
  picSTOP->setHidden(open);
}

void cMain::PCountPM_Click(int index) {
  if (index == 0) PCountCAP(pc::In);
  if (index == 1) PCountCAP(pc::Out);
  PCountCAP(pc::InMax);
  for (QPushButton* b : PCountPM) b->hide();
}

void cMain::picGO_DblClick() {
  for (QPushButton* b : PCountPM) b->show();
}

void cMain::picSTOP_DblClick() {
  for (QPushButton* b : PCountPM) b->show();
}
