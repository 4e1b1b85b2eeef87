// The register web-page form Pellvarn: the page texts and the codes and messages they give;
// its look-up wait on the manual clock over pages shown in the real web engine; and its
// roads through the register site's simulator on loopback (log-in with the element names
// of oasis2.ini, look-up, error pages, log-in check, log-in by hand, ban pages, an
// unreachable start page). The form's timers hold still: each test ticks them itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWebEnginePage>
#include <functional>
#include <memory>
#include <optional>

#include "admission/oasis_state.h"
#include "admission/pellvarn_form.h"
#include "admission/register_pages.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "register_site.h"
#include "support/qt_print.h"
#include "virtual_timers.h"

namespace {

namespace pages = admission::registerpages;
using Answer = sim::RegisterSite::Answer;
using LoginFault = sim::RegisterSite::LoginFault;

const QString NotBlocked = QStringLiteral(
    "----------------------------- Spieler NICHT gesperrt ----------------------------");
const QString Blocked =
    QStringLiteral("----------------------------- Spieler GESPERRT -----------------------------");
const QString InvalidCharacters = QStringLiteral("Abfrage nicht möglich !!! Ungültige Zeichen.");
const QString SeveralHits =
    QStringLiteral("OASIS - Abfrage ergab mehrere Treffer. Bitte manuell mit Ausweis prüfen !");
const QString NoAnswer = QStringLiteral("Keine Abfrage möglich.");
const QString Unreachable =
    QStringLiteral("Kein Zugriff auf Seite !!! Bitte Webadresse überprüfen.");
const QString LookupRunning = QStringLiteral("Abfrage läuft...");
const QString ServerError = QStringLiteral("OASIS meldet - Server ERROR");
const QString Forbidden = QStringLiteral("OASIS meldet - Verboten");

// ---------------------------------------------------------------------------------------
// The page texts

struct LookupCase {
  const char* html;
  int code;  // -1: no answer on the page
  QString message;
  bool green;
  int unloadMs;
};

TEST(RegisterPageText, TheLastAnswerTextTheLookFindsGivesCodeMessageAndDelay) {
  const LookupCase cases[] = {
      {"<p>Der Spieler ist nicht gesperrt.</p>", 0, NotBlocked, true, 500},
      {"<p>Der Spieler ist gesperrt.</p>", 1, Blocked, false, 500},
      {"<p>Ungültige Eingabe im Feld Vorname</p>", 3, InvalidCharacters, false, 5000},
      {"<p>Die Abfrage ergab mehr als einen Treffer.</p>", 4, SeveralHits, false, 5000},
      // A later test overrides an earlier one, wherever the texts stand on the page.
      {"<p>nicht gesperrt</p><p>ist gesperrt</p>", 1, Blocked, false, 500},
      {"<p>ist gesperrt</p><p>nicht gesperrt</p>", 1, Blocked, false, 500},
      {"mehr als einen Treffer, ist gesperrt, Ungültige Eingabe", 4, SeveralHits, false, 5000},
      {"Ungültige Eingabe: nicht gesperrt", 3, InvalidCharacters, false, 5000},
      // Markup counts: a text held only in an attribute is found.
      {"<img alt=\"Spieler ist gesperrt\" src=\"s.png\"><b>S</b>", 1, Blocked, false, 500},
      {"<input type=\"hidden\" value=\"nicht gesperrt\">", 0, NotBlocked, true, 500},
      // Exactly, case and all; split by markup or an entity it is not there.
      {"<p>Der Spieler ist nicht&nbsp;gesperrt.</p>", -1, {}, false, 0},
      {"<p>ist <b>gesperrt</b></p>", -1, {}, false, 0},
      {"NICHT GESPERRT", -1, {}, false, 0},
      {"Ist Gesperrt", -1, {}, false, 0},
      {"ungültige Eingabe", -1, {}, false, 0},
      {"Ungueltige Eingabe", -1, {}, false, 0},
      {"mehr als ein Treffer", -1, {}, false, 0},
      {"", -1, {}, false, 0},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.html);
    const pages::LookupAnswer* answer = pages::lookupAnswer(QString::fromUtf8(c.html));
    if (c.code < 0) {
      EXPECT_EQ(answer, nullptr);
      continue;
    }
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->code, c.code);
    EXPECT_EQ(answer->message, c.message);
    EXPECT_EQ(answer->green, c.green);
    EXPECT_EQ(answer->unloadMs, c.unloadMs);
  }
}

TEST(RegisterPageText, ErrorPagesAndThePagesTheFormKnows) {
  struct Case {
    const char* html;
    std::optional<QString> problem;
    bool login, status, unreachable;
  };
  const Case cases[] = {
      {"<title>500 Internal Server Error</title>", ServerError, false, false, false},
      {"<h1>Forbidden</h1>", Forbidden, false, false, false},
      // "Forbidden" is tested after "Internal Server Error" and wins.
      {"Forbidden <h1>Internal Server Error</h1>", Forbidden, false, false, false},
      {"Internal Server Error: Forbidden", Forbidden, false, false, false},
      {"internal server error, forbidden, FORBIDDEN", std::nullopt, false, false, false},
      {"<label>Betriebsstättenkennung <input></label>", std::nullopt, true, false, false},
      {"<input placeholder=\"Mitarbeiterkennung\">", std::nullopt, true, false, false},
      {"Betriebsstaettenkennung", std::nullopt, false, false, false},
      {"<title>Spielerdaten - Status abfragen</title>", std::nullopt, false, true, false},
      {"Spielerdaten – Status abfragen", std::nullopt, false, false, false},  // en dash
      {"<h1>Kein Zugriff auf Seite</h1>", std::nullopt, false, false, true},
      {"kein Zugriff auf Seite", std::nullopt, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    const QString html = QString::fromUtf8(c.html);
    EXPECT_EQ(pages::problemMessage(html), c.problem);
    EXPECT_EQ(pages::isLoginPage(html), c.login);
    EXPECT_EQ(pages::isStatusPage(html), c.status);
    EXPECT_EQ(pages::isUnreachablePage(html), c.unreachable);
    EXPECT_EQ(pages::lookupAnswer(html), nullptr);
  }
}

TEST(RegisterPageText, ElementNamesComeFromOasis2IniWithTheirDefaults) {
  // Without the file: the form indexes 2, 2 and 5, every element name empty.
  EXPECT_EQ(pages::pageSetting("LOG", "F"), "2");
  EXPECT_EQ(pages::pageSetting("LOOK", "F"), "2");
  EXPECT_EQ(pages::pageSetting("SPERRE", "F"), "5");
  EXPECT_EQ(pages::pageSetting("LOG", "U"), "");
  EXPECT_EQ(pages::pageSetting("SPERRE", "HNR"), "");

  platform::writeFileAtomic(DataFolder::file("oasis2.ini"),
                            "[log]\r\nf=0\r\nu=kennung\r\n[SPERRE]\r\nHNR=hnr\r\n");
  EXPECT_EQ(pages::pageSetting("LOG", "F"), "0");
  EXPECT_EQ(pages::pageSetting("LOG", "U"), "kennung");
  EXPECT_EQ(pages::pageSetting("LOOK", "F"), "2");
  EXPECT_EQ(pages::pageSetting("SPERRE", "F"), "5");
  EXPECT_EQ(pages::pageSetting("SPERRE", "HNR"), "hnr");
}

// ---------------------------------------------------------------------------------------
// The form in the real web engine

// Waits with the event loop running until `done`, at most `limitMs`; true when done.
bool waitFor(const std::function<bool()>& done, int limitMs = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

class PellvarnForm : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installClock(&clock_);
    admission::OASISState = -1;
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    admission::OASISState = -1;
  }

  // A fresh form, set up by `setUp` as its loader would, then loaded. Its timers hold
  // still (they run, but their ticks reach nobody): the test calls the handlers.
  Pellvarn& load(const std::function<void(Pellvarn&)>& setUp = {}) {
    if (forms::exists<Pellvarn>()) forms::Unload<Pellvarn>();
    Pellvarn& form = Pellvarn::instance();
    for (QTimer* timer :
         {form.TimerStart, form.TimerProbs, form.Timer1, form.TimerSperre, form.TimerUnload})
      timer->blockSignals(true);
    if (setUp) setUp(form);
    form.Show();
    form_ = &form;
    return form;
  }
  bool open() const { return !form_.isNull(); }

  // Runs a timer's handler, as its tick would, and waits until the page it asked for has
  // come back and been judged.
  void tick(void (Pellvarn::*handler)()) {
    (form_->*handler)();
    ASSERT_TRUE(waitFor([&] { return !form_ || form_->WebBrowser1->pendingOperations() == 0; }));
  }

  // Waits until the browser's page (as the form reads it) holds `text` and every page
  // operation sent so far has been carried out.
  bool waitForPage(const QString& text) {
    return waitFor([&] {
      return form_ && form_->WebBrowser1->outerHtml().contains(text) &&
             form_->WebBrowser1->pendingOperations() == 0;
    });
  }

  // Shows a page in the form's browser as if it had been loaded.
  bool showPage(const QString& html) {
    const QString marked = html + QStringLiteral("<!-- page %1 -->").arg(++pages_);
    form_->WebBrowser1->setHtml(marked);
    return waitForPage(QStringLiteral("<!-- page %1 -->").arg(pages_));
  }

  // The value of a script run in the page.
  QVariant evaluate(const QString& script) {
    std::optional<QVariant> result;
    form_->WebBrowser1->page()->runJavaScript(script, [&](const QVariant& v) { result = v; });
    EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
    return result.value_or(QVariant());
  }

  QColor meldungColour() const { return form_->Meldung->palette().color(QPalette::WindowText); }

  platform::ManualClock clock_;
  QPointer<Pellvarn> form_;
  int pages_ = 0;
};

TEST_F(PellvarnForm, DesignStateAndLoad) {
  Pellvarn& form = load();
  // No account data in the program: without credentials the user logs in on the page.
  EXPECT_EQ(form.B->text(), "");
  EXPECT_EQ(form.BN->text(), "");
  EXPECT_EQ(form.P->text(), "");
  EXPECT_EQ(form.LoginSite->text(), Pellvarn::RegisterStartPage);
  EXPECT_TRUE(form.Websiteshow->isChecked());
  for (QCheckBox* task : {form.Login, form.Abfrage, form.Sperre, form.SperrenV})
    EXPECT_FALSE(task->isChecked()) << task->objectName();
  EXPECT_EQ(form.SperrenV->text(), "Sperren verwalten");
  EXPECT_EQ(form.Websiteshow->text(), "Website anzeigen");
  for (QLabel* data : {form.NN, form.VN, form.G, form.GO, form.STR, form.PLZ, form.ORT, form.HNR})
    EXPECT_EQ(data->text(), data->objectName());

  EXPECT_EQ(form.TimerStart->interval(), 250);
  EXPECT_EQ(form.TimerProbs->interval(), 1000);
  EXPECT_EQ(form.Timer1->interval(), 500);
  EXPECT_EQ(form.TimerSperre->interval(), 500);
  EXPECT_EQ(form.TimerUnload->interval(), 10000);
  EXPECT_TRUE(form.TimerStart->isActive());
  for (QTimer* timer : {form.TimerProbs, form.Timer1, form.TimerSperre, form.TimerUnload})
    EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();

  // The cover, 3780 x 4095 twips, is the form; the message waits hidden on it.
  EXPECT_EQ(form.pos(), QPoint(0, 0));
  EXPECT_EQ(form.size(), QSize(252, 273));
  EXPECT_TRUE(form.PicAbf->isVisible());
  EXPECT_EQ(form.PicAbf->palette().color(QPalette::Window), QColor(51, 153, 255));
  EXPECT_FALSE(form.Meldung->isVisible());
  EXPECT_EQ(meldungColour(), QColor(192, 0, 0));
  EXPECT_EQ(form.step, 0);
}

struct TickCase {
  const char* page;
  int code;
  QString message;
  QColor colour;
  int unloadMs;
};

// A look-up answer at the second tick: its code always; its message, colour and unload
// delay only while the website is not shown.
TEST_F(PellvarnForm, LookupAnswerSetsCodeMessageAndUnloadUnlessTheWebsiteIsShown) {
  const QColor red(192, 0, 0), green(0, 192, 0);
  const TickCase cases[] = {
      {"<p>Der Spieler ist nicht gesperrt.</p>", 0, NotBlocked, green, 500},
      {"<p>Der Spieler ist gesperrt.</p>", 1, Blocked, red, 500},
      {"<p>nicht gesperrt</p><p>ist gesperrt</p>", 1, Blocked, red, 500},
      {"<p>Ungültige Eingabe</p>", 3, InvalidCharacters, red, 5000},
      {"<p>mehr als einen Treffer</p>", 4, SeveralHits, red, 5000},
      {"<img alt=\"ist gesperrt\" src=\"data:,\">", 1, Blocked, red, 500},
  };
  for (const bool shown : {false, true}) {
    for (const TickCase& c : cases) {
      SCOPED_TRACE(std::string(c.page) + (shown ? " (website shown)" : ""));
      Pellvarn& form = load([&](Pellvarn& f) { f.Websiteshow->setChecked(shown); });
      form.Meldung->setText(LookupRunning);
      form.tries = 0;
      form.Timer1->start();
      auto timers = std::make_unique<admissiontest::VirtualTimers>(clock_);
      timers->add(form.Timer1, [this] { tick(&Pellvarn::Timer1_Timer); });
      timers->add(form.TimerUnload, [&form] { form.TimerUnload_Timer(); });

      ASSERT_TRUE(showPage("<p>Die Abfrage wird bearbeitet.</p>"));
      admission::OASISState = 7;
      timers->runUntil(500);
      EXPECT_EQ(admission::OASISState, -1);
      EXPECT_EQ(form.tries, 1);

      ASSERT_TRUE(showPage(QString::fromUtf8(c.page)));
      timers->runUntil(1000);
      EXPECT_EQ(admission::OASISState, c.code);
      EXPECT_FALSE(form.Timer1->isActive());
      EXPECT_EQ(form.step, 0);
      if (shown) {
        EXPECT_EQ(form.Meldung->text(), LookupRunning);
        EXPECT_EQ(meldungColour(), red);
        EXPECT_FALSE(form.TimerUnload->isActive());
        timers->runUntil(20000);
        EXPECT_TRUE(open());
      } else {
        EXPECT_EQ(form.Meldung->text(), c.message);
        EXPECT_EQ(meldungColour(), c.colour);
        EXPECT_EQ(form.TimerUnload->interval(), c.unloadMs);
        timers->runUntil(1000 + c.unloadMs - 1);
        EXPECT_TRUE(open());
        timers->runUntil(1000 + c.unloadMs);
        EXPECT_FALSE(open());
      }
      EXPECT_EQ(admission::OASISState, c.code);
    }
  }
}

TEST_F(PellvarnForm, TwelveTicksWithoutAnAnswerGiveCode2ElevenAndAnAnswerGiveTheAnswer) {
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "website shown" : "website not shown");
    Pellvarn& form = load([&](Pellvarn& f) { f.Websiteshow->setChecked(shown); });
    form.Meldung->setText(LookupRunning);
    form.Timer1->start();
    ASSERT_TRUE(showPage("<p>Die Abfrage wird bearbeitet.</p>"));
    for (int n = 1; n <= 11; ++n) tick(&Pellvarn::Timer1_Timer);
    EXPECT_EQ(form.tries, 11);
    EXPECT_EQ(admission::OASISState, -1);
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.Meldung->text(), LookupRunning);

    tick(&Pellvarn::Timer1_Timer);
    EXPECT_EQ(admission::OASISState, 2);
    EXPECT_EQ(form.Meldung->text(), NoAnswer);  // also while the website is shown
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.TimerUnload->isActive(), !shown);
    EXPECT_EQ(form.TimerUnload->interval(), 10000);
  }

  Pellvarn& form = load([](Pellvarn& f) { f.Websiteshow->setChecked(false); });
  form.Timer1->start();
  ASSERT_TRUE(showPage("<p>Die Abfrage wird bearbeitet.</p>"));
  for (int n = 1; n <= 11; ++n) tick(&Pellvarn::Timer1_Timer);
  ASSERT_TRUE(showPage("<p>Der Spieler ist gesperrt.</p>"));
  tick(&Pellvarn::Timer1_Timer);
  EXPECT_EQ(admission::OASISState, 1);
  EXPECT_EQ(form.Meldung->text(), Blocked);
  EXPECT_EQ(form.TimerUnload->interval(), 500);
}

// The register's page writes its answer with a script, without loading a new page: the
// tick that follows judges the page as it stands then, up to the twelfth.
TEST_F(PellvarnForm, AnAnswerAScriptWritesIsJudgedAtTheNextTick) {
  for (const int before : {1, 11}) {
    SCOPED_TRACE(before);
    Pellvarn& form = load([](Pellvarn& f) { f.Websiteshow->setChecked(false); });
    form.Timer1->start();
    ASSERT_TRUE(showPage("<p id=\"state\">Die Abfrage wird bearbeitet.</p>"));
    for (int n = 1; n <= before; ++n) tick(&Pellvarn::Timer1_Timer);
    EXPECT_EQ(admission::OASISState, -1);
    evaluate("document.getElementById('state').textContent = 'Der Spieler ist gesperrt.'");
    tick(&Pellvarn::Timer1_Timer);
    EXPECT_EQ(admission::OASISState, 1);
    EXPECT_EQ(form.Meldung->text(), Blocked);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.TimerUnload->interval(), 500);
  }
}

// A form closed while a tick's page is on its way judges nothing afterwards.
TEST_F(PellvarnForm, AFormClosedBeforeItsPageArrivesJudgesNothing) {
  Pellvarn& form = load([](Pellvarn& f) { f.Websiteshow->setChecked(false); });
  form.Timer1->start();
  ASSERT_TRUE(showPage("<p>Der Spieler ist gesperrt.</p>"));
  const QPointer<QWebEnginePage> page = form.WebBrowser1->page();
  form.Timer1_Timer();
  form.Picture7_Click();
  EXPECT_FALSE(open());
  // The page that owed the answer went with the form. A page the engine loads and reads
  // after it shows that the engine has carried out what it was asked before.
  EXPECT_TRUE(page.isNull());
  load();
  ASSERT_TRUE(showPage("<p>Eine andere Seite.</p>"));
  EXPECT_EQ(admission::OASISState, -1);
}

// ---------------------------------------------------------------------------------------
// Through the register site's simulator

class PellvarnSite : public PellvarnForm {
 protected:
  void SetUp() override {
    PellvarnForm::SetUp();
    ASSERT_TRUE(site_.start());
    platform::writeFileAtomic(DataFolder::file("oasis2.ini"), sim::RegisterSite::oasis2Ini());
  }

  // A form on the site, with its account, for the task that `task` ticks; the guest is
  // Jürgen Müller-Lüdenscheidt, born 03.02.1971 in Köln, Hauptstraße 7a, 50667 Köln.
  Pellvarn& loadOnSite(const std::function<void(Pellvarn&)>& task) {
    return load([&](Pellvarn& f) {
      f.LoginSite->setText(site_.url());
      f.B->setText("R1000001");
      f.BN->setText("001");
      f.P->setText("Kennwort1");
      f.NN->setText("Müller-Lüdenscheidt");
      f.VN->setText("Jürgen");
      f.G->setText("03.02.1971");
      f.GO->setText("Köln");
      f.STR->setText("Hauptstraße");
      f.HNR->setText("7a");
      f.PLZ->setText("50667");
      f.ORT->setText("Köln");
      task(f);
    });
  }

  // The log-ins the site received as (site identifier, user, password).
  QList<QStringList> logins() const {
    QList<QStringList> seen;
    for (const auto& r : site_.requestsTo("/anmelden"))
      seen << QStringList{r.fields.value("bstk"), r.fields.value("mkenn"),
                          r.fields.value("kennwort")};
    return seen;
  }

  sim::RegisterSite site_;
};

TEST_F(PellvarnSite, LookupThroughTheSiteGivesTheAnswersCode) {
  struct Case {
    Answer answer;
    int code;
    QString message;
  };
  const Case cases[] = {
      {Answer::NotBlocked, 0, NotBlocked},          {Answer::Blocked, 1, Blocked},
      {Answer::InvalidInput, 3, InvalidCharacters}, {Answer::SeveralHits, 4, SeveralHits},
      {Answer::BlockedAttribute, 1, Blocked},       {Answer::Pending, 2, NoAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    site_.setAnswer(c.answer);
    const qsizetype lookupsBefore = site_.requestsTo("/abfrage").size();
    Pellvarn& form = loadOnSite([](Pellvarn& f) {
      f.Abfrage->setChecked(true);
      f.Websiteshow->setChecked(false);
    });
    form.TimerStart_Timer();
    EXPECT_FALSE(form.TimerStart->isActive());
    EXPECT_TRUE(form.Meldung->isVisible());
    ASSERT_TRUE(waitForPage("Ergebnis der Statusabfrage"));

    // Logged in with the names of [LOG] in form 2, then the look-up with the guest's data.
    EXPECT_EQ(logins().last(), QStringList({"R1000001", "001", "Kennwort1"}));
    const auto lookups = site_.requestsTo("/abfrage");
    ASSERT_EQ(lookups.size(), lookupsBefore + 1);
    EXPECT_EQ(lookups.last().fields.value("nachname"), "Müller-Lüdenscheidt");
    EXPECT_EQ(lookups.last().fields.value("vorname"), "Jürgen");
    EXPECT_EQ(lookups.last().fields.value("gebdat"), "03.02.1971");
    EXPECT_EQ(lookups.last().fields.value("gebort"), "Köln");
    EXPECT_EQ(form.Meldung->text(), LookupRunning);
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_TRUE(form.TimerProbs->isActive());
    // The status page's alert was taken without a dialog.
    EXPECT_EQ(form.WebBrowser1->alerts(),
              QStringList{"Ihre Sitzung endet nach 20 Minuten ohne Eingabe."});

    // The problem check finds no problem; the look-up wait takes the answer.
    tick(&Pellvarn::TimerProbs_Timer);
    EXPECT_FALSE(form.TimerProbs->isActive());
    for (int n = 0; n < 12 && form.Timer1->isActive(); ++n) tick(&Pellvarn::Timer1_Timer);
    EXPECT_EQ(admission::OASISState, c.code);
    EXPECT_EQ(form.Meldung->text(), c.message);
    EXPECT_TRUE(form.TimerUnload->isActive());
  }
}

TEST_F(PellvarnSite, ErrorPagesAfterTheLogInGiveCode5EverySecond) {
  const std::pair<LoginFault, QString> cases[] = {
      {LoginFault::ServerError, ServerError},
      {LoginFault::Forbidden, Forbidden},
      {LoginFault::ServerErrorForbidden, Forbidden},
  };
  for (const auto& [fault, message] : cases) {
    SCOPED_TRACE(message.toStdString());
    site_.setLoginFault(fault);
    Pellvarn& form = loadOnSite([](Pellvarn& f) {
      f.Abfrage->setChecked(true);
      f.Websiteshow->setChecked(false);
    });
    form.TimerStart_Timer();
    ASSERT_TRUE(waitForPage(fault == LoginFault::Forbidden ? "<h1>Forbidden" : "Server Error"));
    for (int second = 0; second < 2; ++second) {
      admission::OASISState = -1;
      tick(&Pellvarn::TimerProbs_Timer);
      EXPECT_EQ(form.step, -1);
      EXPECT_EQ(form.Meldung->text(), message);
      EXPECT_EQ(admission::OASISState, 5);
      EXPECT_TRUE(form.TimerProbs->isActive());
    }
  }
}

TEST_F(PellvarnSite, LogInAloneIsCheckedAndReported) {
  struct Case {
    QString password;
    QString message;
    int code;
    int pauseMs;
  };
  const Case cases[] = {
      {"Kennwort1", "OASIS - Login OK", -1, 0},
      {"falsch", "OASIS - Login FEHLER !!!", 5, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password.toStdString());
    const qint64 sleptBefore = clock_.totalSleptMs();
    const qsizetype loginsBefore = logins().size();
    Pellvarn& form = loadOnSite([&](Pellvarn& f) {
      f.P->setText(c.password);
      f.Login->setChecked(true);
      f.Websiteshow->setChecked(false);
    });
    form.TimerStart_Timer();
    ASSERT_TRUE(waitForPage(c.code < 0 ? "Status abfragen" : "Anmeldung ist fehlgeschlagen"));
    tick(&Pellvarn::TimerProbs_Timer);
    EXPECT_EQ(form.Meldung->text(), c.message);
    EXPECT_EQ(admission::OASISState, c.code);
    EXPECT_EQ(clock_.totalSleptMs() - sleptBefore, c.pauseMs);
    EXPECT_FALSE(form.TimerProbs->isActive());
    EXPECT_TRUE(form.TimerUnload->isActive());
    EXPECT_EQ(form.TimerUnload->interval(), 1000);
    EXPECT_EQ(logins().size(), loginsBefore + 1);
    form.TimerUnload_Timer();
    EXPECT_FALSE(open());
  }
}

TEST_F(PellvarnSite, WithoutCredentialsTheUserLogsInOnTheShownWebsiteAndTheTaskRuns) {
  Pellvarn& form = load([&](Pellvarn& f) {  // credentials and Websiteshow as designed
    f.LoginSite->setText(site_.url());
    f.Abfrage->setChecked(true);
    f.NN->setText("Schmidt");
  });
  form.TimerStart_Timer();
  ASSERT_TRUE(waitForPage("Bitte füllen Sie alle Felder aus."));
  // The empty log-in was filled in and clicked once; the form fills the screen for the
  // user, and no task has started.
  EXPECT_EQ(logins(), QList<QStringList>({{"", "", ""}}));
  EXPECT_EQ(form.step, 0);
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_TRUE(form.TimerProbs->isActive());
  EXPECT_FALSE(form.PicAbf->isVisible());
  EXPECT_EQ(form.pos(), QPoint(0, 0));
  EXPECT_EQ(form.size(), QSize(1920, 1080 - 43));
  EXPECT_EQ(form.WebBrowser1->size(), QSize(1920 - 17, 1080 - 43 - 67));
  EXPECT_EQ(form.Picture7->pos(), QPoint(1920 - 40, 0));

  // The problem check leaves the website on screen.
  tick(&Pellvarn::TimerProbs_Timer);
  EXPECT_FALSE(form.TimerUnload->isActive());

  // The user logs in on the page; the status page starts the look-up.
  form.WebBrowser1->setFormValue("2", "bstk", "R1000001");
  form.WebBrowser1->setFormValue("2", "mkenn", "001");
  form.WebBrowser1->setFormValue("2", "kennwort", "Kennwort1");
  form.WebBrowser1->click("anmelden");
  ASSERT_TRUE(waitForPage("Ergebnis der Statusabfrage"));
  EXPECT_EQ(logins(), QList<QStringList>({{"", "", ""}, {"R1000001", "001", "Kennwort1"}}));
  ASSERT_EQ(site_.requestsTo("/abfrage").size(), 1);
  EXPECT_EQ(site_.requestsTo("/abfrage")[0].fields.value("nachname"), "Schmidt");

  // The answer sets the code; the message and the unload stay away while the website is
  // shown, and the form stays until it is closed.
  tick(&Pellvarn::Timer1_Timer);
  EXPECT_EQ(admission::OASISState, 0);
  EXPECT_NE(form.Meldung->text(), NotBlocked);
  form.TimerUnload_Timer();
  EXPECT_TRUE(open());
  // Closed with the mouse on its close picture, shown at the form's right edge.
  ASSERT_TRUE(form.Picture7->isVisible());
  QTest::mouseClick(form.Picture7, Qt::LeftButton, {}, form.Picture7->rect().center());
  EXPECT_TRUE(waitFor([&] { return !open(); }));
}

TEST_F(PellvarnSite, NewBanFormIsFilledInAndLeftUnsaved) {
  Pellvarn& form = loadOnSite([](Pellvarn& f) { f.Sperre->setChecked(true); });
  form.TimerStart_Timer();
  ASSERT_TRUE(waitForPage("neue Sperre eintragen"));
  EXPECT_EQ(form.step, 3);
  EXPECT_TRUE(form.TimerSperre->isActive());

  tick(&Pellvarn::TimerSperre_Timer);
  EXPECT_EQ(form.step, 4);
  EXPECT_EQ(form.tries, 0);
  ASSERT_TRUE(waitForPage("Sperre speichern"));
  // A submission of the new-ban form would be seen on the page at once.
  evaluate("document.forms[5].addEventListener('submit', () => document.body.dataset.sent = 1)");

  const qint64 sleptBefore = clock_.totalSleptMs();
  tick(&Pellvarn::TimerSperre_Timer);
  EXPECT_EQ(clock_.totalSleptMs() - sleptBefore, 500);
  EXPECT_FALSE(form.TimerSperre->isActive());
  ASSERT_TRUE(waitFor([&] { return form.WebBrowser1->pendingOperations() == 0; }));

  // Form 5 holds the guest; form 4's input of the same name is left alone.
  const QVariant values =
      evaluate("Array.from(document.forms[5].elements).filter(e => e.name).map(e => e.value)");
  EXPECT_EQ(values.toStringList(), QStringList({"Müller-Lüdenscheidt", "Jürgen", "03.02.1971",
                                                "Köln", "Hauptstraße", "50667", "Köln", "7a"}));
  EXPECT_EQ(evaluate("document.forms[4].elements['s_nachname'].value").toString(), "");

  // Nothing was saved: the user checks the form and saves it on the page.
  EXPECT_EQ(evaluate("'sent' in document.body.dataset").toBool(), false);
  EXPECT_TRUE(site_.requestsTo("/sperren/speichern").isEmpty());
  EXPECT_EQ(site_.requestsTo("/sperren/neu").size(), 1);
  EXPECT_EQ(evaluate("location.pathname").toString(), "/sperren/neu");
  EXPECT_TRUE(site_.requestsTo("/abfrage").isEmpty());
  EXPECT_TRUE(open());
}

TEST_F(PellvarnSite, BanPagesWithoutANewBanStopAtTheOffer) {
  Pellvarn& form = loadOnSite([](Pellvarn& f) { f.SperrenV->setChecked(true); });
  form.TimerStart_Timer();
  ASSERT_TRUE(waitForPage("neue Sperre eintragen"));
  // A click on the page would be seen on it at once (and would lead nowhere).
  evaluate(
      "document.addEventListener('click', e => { document.body.dataset.clicked = 1; "
      "e.preventDefault(); }, true)");
  tick(&Pellvarn::TimerSperre_Timer);
  EXPECT_EQ(form.step, 0);
  EXPECT_FALSE(form.TimerSperre->isActive());
  ASSERT_TRUE(waitFor([&] { return form.WebBrowser1->pendingOperations() == 0; }));
  EXPECT_EQ(evaluate("'clicked' in document.body.dataset").toBool(), false);
  EXPECT_TRUE(site_.requestsTo("/sperren/neu").isEmpty());
}

TEST_F(PellvarnSite, UnreachableStartPageSetsNoCodeAndUnloadsAfterTenSeconds) {
  sim::RegisterSite closed;
  ASSERT_TRUE(closed.start());
  const QString closedUrl = closed.url();
  closed.stop();
  // The design start page lies outside the loopback network: the page layer refuses it.
  for (const QString& address : {Pellvarn::RegisterStartPage, closedUrl}) {
    SCOPED_TRACE(address.toStdString());
    Pellvarn& form = load([&](Pellvarn& f) {
      f.LoginSite->setText(address);
      f.Abfrage->setChecked(true);
      f.Websiteshow->setChecked(false);
    });
    admission::OASISState = 7;
    form.TimerStart_Timer();
    ASSERT_TRUE(waitForPage("Kein Zugriff auf Seite"));
    EXPECT_EQ(form.Meldung->text(), Unreachable);
    EXPECT_EQ(admission::OASISState, 7);
    EXPECT_TRUE(form.TimerUnload->isActive());
    EXPECT_EQ(form.TimerUnload->interval(), 10000);
    EXPECT_FALSE(form.TimerProbs->isActive());
  }
}

}  // namespace
