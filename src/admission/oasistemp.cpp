#include "admission/oasistemp.h"

#include <QFont>
#include <QPalette>

#include "admission/oasis_state.h"
#include "admission/register_query.h"
#include "startup/cmain.h"
#include "startup/twips.h"

namespace {

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

// The window's design width; its place and height are set by the load.
constexpr int WidthTwips = 11400;
constexpr int HeightTwips = 7095;

}  // namespace

OASIStemp::OASIStemp() : forms::Form(QStringLiteral("OASIStemp")) {
  setWindowTitle(admission::RegisterWaitText::Caption);
  resize(twipsToPixels(WidthTwips), twipsToPixels(HeightTwips));

  Meldung = placed(new QLabel(admission::RegisterWaitText::Running, this),
                   QStringLiteral("Meldung"), twipsRect(240, 360, WidthTwips - 480, 1800));
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(12);
  font.setBold(true);
  Meldung->setFont(font);
  Meldung->setWordWrap(true);
  Meldung->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  PicAbf = placed(new QLabel(this), QStringLiteral("PicAbf"),
                  twipsRect((WidthTwips - 3600) / 2, 2400, 3600, 3600));
  PicAbf->setAlignment(Qt::AlignCenter);

  TimerLook = new QTimer(this);
  TimerLook->setObjectName(QStringLiteral("TimerLook"));
  TimerLook->setInterval(admission::RegisterLookMs);
  connect(TimerLook, &QTimer::timeout, this, &OASIStemp::TimerLook_Timer);

  TimerUnload = new QTimer(this);
  TimerUnload->setObjectName(QStringLiteral("TimerUnload"));
  TimerUnload->setInterval(admission::RegisterUnloadMs);
  connect(TimerUnload, &QTimer::timeout, this, &OASIStemp::TimerUnload_Timer);
}

void OASIStemp::Form_Load() {
  move(twipsToPixels(360), twipsToPixels(1200));
  resize(width(), twipsToPixels(HeightTwips));
  ticks = 0;
  TimerLook->start();
}

void OASIStemp::TimerLook_Timer() {
  namespace todo = admission::todo;
  ++ticks;
  const QString answer = todo::read(todo::State);
  Meldung->setText(Meldung->text() + QLatin1Char('.'));

  if (answer != todo::Nothing && answerInDoubt) {
    // Perhaps the answer to the query before this one: neither its code nor its message
    // (which may name that guest) is taken for this guest.
    Meldung->setText(admission::RegisterWaitText::NoAnswer);
    admission::OASISState = admission::RegisterCode::Pending;
    ticks = admission::RegisterLookTicks;
  } else if (answer != todo::Nothing) {
    // Pellvarn has answered: its message here and on the console's status line.
    const QString message = todo::read(todo::RES);
    Meldung->setText(message);
    cMain::instance().Meldung->setText(message);
    admission::OASISState = admission::RegisterCode::Pending;
    ticks = admission::RegisterLookTicks;
  }

  const admission::RegisterAnswer* known =
      answerInDoubt ? nullptr : admission::knownRegisterAnswer(answer);
  if (known) {
    Meldung->setText(known->text);
    admission::OASISState = known->code;
    if (known->green) {
      QPalette palette = Meldung->palette();
      palette.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x00));  // &H8000
      Meldung->setPalette(palette);
    }
    if (known->unloadMs != admission::RegisterUnloadMs) TimerUnload->setInterval(known->unloadMs);
  }

  if (ticks > admission::RegisterLookTicks - 1) {
    if (answer == todo::Nothing) Meldung->setText(admission::RegisterWaitText::NoAnswer);
    TimerLook->stop();
    TimerUnload->start();
  }
}

void OASIStemp::TimerUnload_Timer() {
  TimerUnload->stop();
  // Destroys this window; the modal wait of the register query ends with it.
  forms::Unload<OASIStemp>();
}
