/*
 * Works the register's pages as a state machine held in `step`. Form_Load starts TimerStart, whose
 * tick opens the start page; each completed page then goes through WebBrowser1_DocumentComplete,
 * which picks a step, fills in and clicks, and switches on the timer that watches for the result.
 * The timer checks fetch the page anew through readPageThen and judge it, ending in a code in
 * admission::OASISState, a text in Meldung or a give-up after a number of tries. The page-complete
 * handler and the checks share `step`, `tries` and `pagehtml`, so a change in one shifts what the
 * others do next.
 */
#include "admission/pellvarn_form.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

#include "admission/oasis_state.h"
#include "admission/register_pages.h"
#include "platform/clock.h"
#include "startup/twips.h"

namespace {

namespace pages = admission::registerpages;
using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

// The cover picture's size, which the form takes at load.
constexpr int CoverWidthTwips = 3780;
constexpr int CoverHeightTwips = 4095;

const QColor CoverColour(51, 153, 255);
const QColor MessageColour(192, 0, 0);
const QColor NotBlockedColour(0, 192, 0);

// The first five are the intervals the timers are built with. LoginCheckUnloadMs replaces UnloadMs
// once a log-in-only run has been judged, and the two pauses go to platform::Sleep.
constexpr int StartMs = 250;
constexpr int ProbsMs = 1000;
constexpr int LookupMs = 500;
constexpr int BanPagesMs = 500;
constexpr int UnloadMs = 10000;
constexpr int LoginCheckUnloadMs = 1000;
constexpr int LoginFailedPauseMs = 5000;
constexpr int NewBanFormPauseMs = 500;

// A timer switched on keeps its count when it runs already.
void switchOn(QTimer* timer) {
  // QTimer::start() on a running timer begins its interval again. Without this test, pages
  // completing every 400 ms at step 3 would keep pushing the 500 ms tick of TimerSperre away.
  if (!timer->isActive()) timer->start();
}

// The timer comes back stopped and repeats once started, so a handler meant to run once has to
// stop it itself.
QTimer* namedTimer(QObject* owner, const QString& name, int intervalMs) {
  auto* timer = new QTimer(owner);
  timer->setObjectName(name);
  timer->setInterval(intervalMs);
  return timer;
}

QLineEdit* hiddenTextBox(QWidget* owner, const QString& name, const QString& text) {
  auto* box = new QLineEdit(text, owner);
  box->setObjectName(name);
  box->hide();
  return box;
}

QCheckBox* hiddenCheckBox(QWidget* owner, const QString& name, const QString& caption,
                          bool ticked) {
  auto* box = new QCheckBox(caption, owner);
  box->setObjectName(name);
  box->setChecked(ticked);
  box->hide();
  return box;
}

// A hidden data label shows its own name until the loader sets it.
QLabel* dataLabel(QWidget* owner, const QString& name) {
  // The object name is also the key under which the look-up and ban steps find the page element in
  // oasis2.ini, so renaming a label breaks that mapping. The caption is what gets sent: a label
  // left unset would put its own name into the page.
  auto* label = new QLabel(name, owner);
  label->setObjectName(name);
  label->hide();
  return label;
}

// The close picture: a white cross on dark red.
QPixmap closePicture() {
  QPixmap picture(38, 37);
  picture.fill(MessageColour);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 4));
  painter.drawLine(10, 10, 28, 27);
  painter.drawLine(28, 10, 10, 27);
  return picture;
}

}  // namespace

const QString Pellvarn::RegisterStartPage = QStringLiteral("https://oasis.hessen.de/");

Pellvarn::Pellvarn() : forms::Form(QStringLiteral("Pellvarn")) {
  const QRect cover = twipsRect(0, 0, CoverWidthTwips, CoverHeightTwips);
  resize(cover.size());

  WebBrowser1 = placed(new platform::WebPage(this), QStringLiteral("WebBrowser1"), cover);

  PicAbf = placed(new QLabel(this), QStringLiteral("PicAbf"), cover);
  QPalette coverPalette = PicAbf->palette();
  coverPalette.setColor(QPalette::Window, CoverColour);
  PicAbf->setPalette(coverPalette);
  PicAbf->setAutoFillBackground(true);
  PicAbf->hide();

  Meldung = placed(new QLabel(pages::Message::Connecting, this), QStringLiteral("Meldung"),
                   twipsRect(120, 3000, 3495, 975));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(12);
  font.setBold(true);
  Meldung->setFont(font);
  Meldung->setAlignment(Qt::AlignCenter);
  Meldung->setWordWrap(true);
  QPalette messagePalette = Meldung->palette();
  messagePalette.setColor(QPalette::Window, Qt::white);
  messagePalette.setColor(QPalette::WindowText, MessageColour);
  Meldung->setPalette(messagePalette);
  Meldung->setAutoFillBackground(true);
  Meldung->hide();

  Picture7 =
      placed(new QLabel(this), QStringLiteral("Picture7"), QRect(twipsToPixels(18000), 0, 38, 37));
  Picture7->setPixmap(closePicture());
  // The click unloads the form: it runs after the click's event has been handled.
  forms::onClick(Picture7, [this] {
    QMetaObject::invokeMethod(this, &Pellvarn::Picture7_Click, Qt::QueuedConnection);
  });
  closesWith([this] { Picture7_Click(); });

  // The left edge is 3780 - 375 = 3405 twips, which puts the button in the cover's top right
  // corner.
  Command1 = placed(new QPushButton(QStringLiteral("x"), this), QStringLiteral("Command1"),
                    twipsRect(CoverWidthTwips - 375, 0, 375, 375));
  Command1->hide();
  connect(Command1, &QPushButton::clicked, this, &Pellvarn::Command1_Click, Qt::QueuedConnection);

  B = hiddenTextBox(this, QStringLiteral("B"), QString());
  BN = hiddenTextBox(this, QStringLiteral("BN"), QString());
  P = hiddenTextBox(this, QStringLiteral("P"), QString());
  P->setEchoMode(QLineEdit::Password);
  LoginSite = hiddenTextBox(this, QStringLiteral("LoginSite"), RegisterStartPage);

  Login = hiddenCheckBox(this, QStringLiteral("Login"), QStringLiteral("Login"), false);
  Abfrage = hiddenCheckBox(this, QStringLiteral("Abfrage"), QStringLiteral("Abfrage"), false);
  Sperre = hiddenCheckBox(this, QStringLiteral("Sperre"), QStringLiteral("Sperre"), false);
  SperrenV =
      hiddenCheckBox(this, QStringLiteral("SperrenV"), QStringLiteral("Sperren verwalten"), false);
  Websiteshow =
      hiddenCheckBox(this, QStringLiteral("Websiteshow"), QStringLiteral("Website anzeigen"), true);

  NN = dataLabel(this, QStringLiteral("NN"));
  VN = dataLabel(this, QStringLiteral("VN"));
  G = dataLabel(this, QStringLiteral("G"));
  GO = dataLabel(this, QStringLiteral("GO"));
  STR = dataLabel(this, QStringLiteral("STR"));
  PLZ = dataLabel(this, QStringLiteral("PLZ"));
  ORT = dataLabel(this, QStringLiteral("ORT"));
  HNR = dataLabel(this, QStringLiteral("HNR"));

  // The browser lies under the cover; the message and the close picture above both.
  WebBrowser1->lower();
  Meldung->raise();
  Picture7->raise();

  TimerStart = namedTimer(this, QStringLiteral("TimerStart"), StartMs);
  connect(TimerStart, &QTimer::timeout, this, &Pellvarn::TimerStart_Timer);
  TimerProbs = namedTimer(this, QStringLiteral("TimerProbs"), ProbsMs);
  connect(TimerProbs, &QTimer::timeout, this, &Pellvarn::TimerProbs_Timer);
  Timer1 = namedTimer(this, QStringLiteral("Timer1"), LookupMs);
  connect(Timer1, &QTimer::timeout, this, &Pellvarn::Timer1_Timer);
  TimerSperre = namedTimer(this, QStringLiteral("TimerSperre"), BanPagesMs);
  connect(TimerSperre, &QTimer::timeout, this, &Pellvarn::TimerSperre_Timer);
  TimerUnload = namedTimer(this, QStringLiteral("TimerUnload"), UnloadMs);
  connect(TimerUnload, &QTimer::timeout, this, &Pellvarn::TimerUnload_Timer);

  connect(WebBrowser1, &platform::WebPage::documentComplete, this,
          &Pellvarn::WebBrowser1_DocumentComplete);
}

// Takes the cover's size at the primary screen's top left corner. Opening the page is left to
// TimerStart's tick, so it begins only after control has returned to the event loop.
void Pellvarn::Form_Load() {
  PicAbf->move(0, 0);
  resize(PicAbf->size());
  move(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().topLeft()
                                        : QPoint(0, 0));
  PicAbf->show();
  TimerStart->start();
}

void Pellvarn::TimerStart_Timer() {
  TimerStart->stop();
  Meldung->setText(pages::Message::Connecting);
  // LoginSite is read only here, so another start address must be in it before this first tick.
  WebBrowser1->navigate(LoginSite->text());
  // With step 1 set here, the first page to complete is filled and clicked as the log-in page even
  // when isLoginPage does not recognise it, unless it is the unreachable page or the status page.
  step = 1;
  Meldung->show();
}

// The page tests come first and mostly just choose `step`; the switch below then acts on it. A
// step set inside the switch therefore takes effect when the next page completes.
void Pellvarn::WebBrowser1_DocumentComplete() {
  pagehtml = WebBrowser1->outerHtml();
  // An empty document leaves step and timers untouched, so the next completed page is handled as
  // if this one had not come.
  if (pagehtml.isEmpty()) return;

  if (pages::isUnreachablePage(pagehtml)) {
    Meldung->setText(pages::Message::Unreachable);
    // The return below keeps step and loginClicked as they were, so a page that loads after all is
    // still handled as the expected one.
    switchOn(TimerUnload);
    return;
  }

  if (pages::isLoginPage(pagehtml)) {
    if (!loginClicked) {
      Meldung->setText(pages::Message::LoggingIn);
      step = 1;
    } else {
      // The register refused the log-in: no task runs, the user logs in on the page.
      step = 0;
      ShowWebsite();
    }
  } else {
    // A different page came after the click, so a log-in page turning up later is filled in again
    // instead of counting as a refusal.
    loginClicked = false;
  }

  if (pages::isStatusPage(pagehtml)) {
    ShowWebsite();
    // The task is chosen anew whenever the status page completes, and the ban is tested last: with
    // Abfrage and Sperre both ticked, step goes 0, 2, 3 and the ban pages win.
    step = 0;
    if (Abfrage->isChecked()) step = 2;
    if (Sperre->isChecked() || SperrenV->isChecked()) step = 3;
  }

  const QString form = pages::pageSetting(pages::Section::Login, pages::FormKey);
  switch (step) {
    case 1: {
      const QString& section = pages::Section::Login;
      WebBrowser1->setFormValue(form, pages::pageSetting(section, QStringLiteral("U")), B->text());
      WebBrowser1->setFormValue(form, pages::pageSetting(section, QStringLiteral("UN")),
                                BN->text());
      WebBrowser1->setFormValue(form, pages::pageSetting(section, QStringLiteral("PW")), P->text());
      WebBrowser1->click(pages::pageSetting(section, QStringLiteral("B")));
      // Set even when a credential is empty: if the log-in page comes back, it is then left to the
      // user instead of being filled and clicked again.
      loginClicked = true;
      switchOn(TimerProbs);
      if (B->text().isEmpty() || BN->text().isEmpty() || P->text().isEmpty()) {
        // The user logs in on the page.
        step = 0;
        ShowWebsite();
      } else {
        // Prepares the step for the next completed page, which then need not carry the status
        // page's text for the task to start.
        step = 0;
        if (Abfrage->isChecked()) {
          step = 2;
          Meldung->setText(pages::Message::LookupRunning);
        }
        if (Sperre->isChecked() || SperrenV->isChecked()) step = 3;
      }
      break;
    }
    case 2: {
      const QString& section = pages::Section::Lookup;
      const QString lookupForm = pages::pageSetting(section, pages::FormKey);
      // Each label's object name is looked up in the LOOK section here and in the SPERRE section
      // for a ban, so one label can feed differently named elements on the two pages.
      for (QLabel* data : {NN, VN, G, GO})
        WebBrowser1->setFormValue(lookupForm, pages::pageSetting(section, data->objectName()),
                                  data->text());
      WebBrowser1->click(pages::pageSetting(section, QStringLiteral("B")));
      // Back to 0 before the answer arrives; left at 2, the answer page's completion would submit
      // the query again.
      step = 0;
      tries = 0;
      switchOn(Timer1);
      break;
    }
    case 3:
      // Step stays 3 because TimerSperre_Timer reads the page only at steps 3 and 4. A further
      // page completing before the offer of a new ban is found is clicked too and sets the count
      // of tries back to 0.
      WebBrowser1->click(pages::pageSetting(pages::Section::Ban, QStringLiteral("BN")));
      tries = 0;
      switchOn(TimerSperre);
      break;
    default:
      break;
  }
}

void Pellvarn::TimerProbs_Timer() {
  ShowWebsite();
  readPageThen(probsReading_, &Pellvarn::judgeProblems);
}

void Pellvarn::judgeProblems() {
  // The early return leaves TimerProbs running, so a later tick that finds the error text gone
  // carries on below. Step -1 has no case in the page-complete handler, which stays idle until a
  // log-in or status page sets another step.
  if (const std::optional<QString> problem = pages::problemMessage(pagehtml)) {
    // Reported again every second while the form stays.
    step = -1;
    Meldung->setText(*problem);
    admission::OASISState = pages::ImpossibleCode;
    return;
  }

  TimerProbs->stop();
  // With a look-up or ban ticked, the outcome is left to that task's own check, and the log-in
  // result is not reported here.
  const bool loginOnly =
      Login->isChecked() && !Abfrage->isChecked() && !Sperre->isChecked() && !SperrenV->isChecked();
  if (loginOnly) {
    // Stopped because switchOn leaves a running timer alone; the start at the end of this method
    // then uses the interval set below.
    TimerUnload->stop();
    if (pages::isStatusPage(pagehtml)) {
      Meldung->setText(pages::Message::LoginOk);
      TimerUnload->setInterval(LoginCheckUnloadMs);
    } else {
      Meldung->setText(pages::Message::LoginFailed);
      // repaint() draws at once instead of queueing, so the message is on screen before the pause.
      // With the website hidden, the form unloads about 5 + 1 = 6 seconds after this point.
      repaint();
      platform::Sleep(LoginFailedPauseMs);
      TimerUnload->setInterval(LoginCheckUnloadMs);
      admission::OASISState = pages::ImpossibleCode;
    }
  }

  // With the website hidden this starts the overall limit: a look-up or ban run unloads ten
  // seconds after this timer started, however far it has got, unless judgeLookup restarts the
  // timer with an answer's own interval.
  if (Websiteshow->isChecked())
    ShowWebsite();
  else
    switchOn(TimerUnload);
}

void Pellvarn::Timer1_Timer() {
  // -1 stands while the wait lasts, so a code from an earlier query is gone from the first tick
  // on; judgeLookup then puts the result in its place.
  admission::OASISState = -1;
  readPageThen(lookupReading_, &Pellvarn::judgeLookup);
}

// Example with the website hidden: a page holding "ist gesperrt" gives code 1, a red message,
// Timer1 stopped and the form unloaded 500 ms later. With the website shown, an answer sets the
// code but leaves Meldung as it is.
void Pellvarn::judgeLookup() {
  const bool shown = Websiteshow->isChecked();

  if (const pages::LookupAnswer* answer = pages::lookupAnswer(pagehtml)) {
    admission::OASISState = answer->code;
    if (!shown) {
      Meldung->setText(answer->message);
      setMeldungColour(answer->green ? NotBlockedColour : MessageColour);
    }
    step = 0;
    Timer1->stop();
    if (!shown) {
      // TimerUnload may already be counting its ten seconds. Restarting it, which switchOn would
      // not do, makes the answer's own interval count from now.
      TimerUnload->stop();
      TimerUnload->setInterval(answer->unloadMs);
      TimerUnload->start();
    }
  } else {
    // Counts judged readings, not ticks: a tick that readPageThen skips adds nothing. Twelve
    // readings at 500 ms thus take at least 6 seconds, longer when the page is slow to come back.
    ++tries;
  }

  if (tries >= pages::NoAnswerTicks) {
    admission::OASISState = pages::NoAnswerCode;
    Meldung->setText(pages::Message::NoAnswer);
    Timer1->stop();
    if (!shown) switchOn(TimerUnload);
  }
}

void Pellvarn::TimerSperre_Timer() {
  // Any other step, such as -1 from judgeProblems, suspends the reading while the timer keeps
  // ticking; a return to step 3 resumes it.
  if (step == 3 || step == 4)
    readPageThen(banReading_, &Pellvarn::judgeBanPages);
  else if (tries >= pages::NoAnswerTicks)
    TimerSperre->stop();
}

void Pellvarn::judgeBanPages() {
  if (step == 3) {
    if (pages::offersNewBan(pagehtml)) {
      if (Sperre->isChecked()) {
        WebBrowser1->click(pages::pageSetting(pages::Section::Ban, QStringLiteral("B")));
        // Step 4 has no case in the page-complete handler, so this timer alone deals with the
        // new-ban form. The count restarts to give that form twelve readings of its own.
        step = 4;
        tries = 0;
      } else {
        // The ban pages stay open for the user.
        step = 0;
        TimerSperre->stop();
      }
      // pagehtml still holds the page that was just judged; going on would test that old page for
      // the new-ban form.
      return;
    }
    ++tries;
  }

  if (step == 4) {
    if (pages::isNewBanForm(pagehtml)) {
      platform::Sleep(NewBanFormPauseMs);
      const QString& section = pages::Section::Ban;
      const QString form = pages::pageSetting(section, pages::FormKey);
      for (QLabel* data : {NN, VN, G, GO, STR, PLZ, ORT, HNR})
        WebBrowser1->setFormValue(form, pages::pageSetting(section, data->objectName()),
                                  data->text());
      // Filled in, not submitted: the user checks the form and saves it on the page.
      tries = 0;
      TimerSperre->stop();
    }
    ++tries;
  }

  // Giving up here sets neither a code nor a message, unlike the look-up's wait.
  if (tries >= pages::NoAnswerTicks) TimerSperre->stop();
}

void Pellvarn::TimerUnload_Timer() {
  // The timer repeats, so it is stopped first. Websiteshow is tested at the tick, not when the
  // timer was started; while it is ticked, the form stays open.
  TimerUnload->stop();
  if (!Websiteshow->isChecked()) forms::Unload<Pellvarn>();
}

// Called from page events and again at each tick of TimerProbs, so it has to bear repetition.
void Pellvarn::ShowWebsite() {
  if (!Websiteshow->isChecked()) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  resize(area.width(), area.height() - twipsToPixels(650));
  // Uses the form's new width and height, so it has to follow the resize above.
  WebBrowser1->resize(width() - twipsToPixels(250), height() - twipsToPixels(1000));
  move(area.topLeft());
  PicAbf->hide();
  if (area.width() < Picture7->x())
    Picture7->move(0, Picture7->y());
  else
    Picture7->move(width() - twipsToPixels(600), Picture7->y());
}

void Pellvarn::Picture7_Click() {
  forms::Unload<Pellvarn>();
}

void Pellvarn::Command1_Click() {
  forms::Unload<Pellvarn>();
}

void Pellvarn::readPageThen(bool& reading, void (Pellvarn::*judge)()) {
  // A tick whose page has not come back yet judges nothing; the tick after it reads anew.
  if (reading) return;
  // Set before the request: if the callback ran inside refresh(), setting it afterwards would
  // leave the flag on and block each later tick.
  reading = true;
  // The callback may run after this method has returned, so `reading` has to refer to a member,
  // not a local. One flag per timer keeps a slow look-up reading from holding up the problem
  // check.
  WebBrowser1->refresh([this, &reading, judge] {
    reading = false;
    pagehtml = WebBrowser1->outerHtml();
    (this->*judge)();
  });
}

// Changes a copy of the current palette, so the white background from the constructor stays.
void Pellvarn::setMeldungColour(const QColor& colour) {
  QPalette palette = Meldung->palette();
  palette.setColor(QPalette::WindowText, colour);
  Meldung->setPalette(palette);
}
