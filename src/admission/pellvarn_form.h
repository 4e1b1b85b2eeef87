#pragma once
// Pellvarn, the register web-page form: works the state register's web pages in an
// embedded browser. Once loaded it opens the register's start page, logs in with the
// credentials of its text boxes and then, as its task check boxes say, submits a status
// look-up of the guest in its data labels or opens the ban pages and fills in the form
// for a new ban (which the user checks and saves on the page). It takes the register's
// answer from the page's outer HTML, sets admission::OASISState, shows a message and
// unloads itself a moment later, unless the website is to stay on screen.
//
// Whoever loads it sets the task check boxes and the guest's data (and may set the
// credentials and the start address) before the first page completes; from then on it
// runs by its timers and the browser's page-complete event alone. The element names of
// the pages come from oasis2.ini (admission/register_pages.h).
//
// The browser is the web page layer (platform/web_page.h), which lets no script dialog
// of a page open: the form needs no watcher that closes one.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/web_page.h"
#include "startup/forms.h"

class Pellvarn : public forms::Form {
  Q_OBJECT
 public:
  Pellvarn();
  static Pellvarn& instance() { return forms::instance<Pellvarn>(); }

  // The register's web start page, the design text of LoginSite.
  static const QString RegisterStartPage;

  platform::WebPage* WebBrowser1;  // the register's pages, under the cover picture
  QLabel* PicAbf;                  // the cover while the website is not shown
  QLabel* Meldung;                 // status and result messages
  QLabel* Picture7;                // the close picture
  QPushButton* Command1;           // hidden close button "x"

  // Credentials (empty at design: without them the user logs in on the page) and the
  // address opened first.
  QLineEdit* B;   // site identifier ("Betriebsstättenkennung")
  QLineEdit* BN;  // user number
  QLineEdit* P;   // password
  QLineEdit* LoginSite;

  // The task.
  QCheckBox* Login;        // log in only: the log-in is checked and reported
  QCheckBox* Abfrage;      // status look-up of the guest
  QCheckBox* Sperre;       // enter a new ban for the guest
  QCheckBox* SperrenV;     // open the ban pages
  QCheckBox* Websiteshow;  // keep the website on screen (ticked at design)

  // The guest: family name, first names, birth date, birth place; for a ban also street,
  // postcode, town and house number. Each shows its own name at design.
  QLabel* NN;
  QLabel* VN;
  QLabel* G;
  QLabel* GO;
  QLabel* STR;
  QLabel* PLZ;
  QLabel* ORT;
  QLabel* HNR;

  QTimer* TimerStart;   // 250 ms, on at load: opens the start page once
  QTimer* TimerProbs;   // 1000 ms: problem and log-in check after the log-in click
  QTimer* Timer1;       // 500 ms: waits for the look-up answer
  QTimer* TimerSperre;  // 500 ms: walks the ban pages, fills the new-ban form
  QTimer* TimerUnload;  // 10000 ms: unloads the form

  // The page step: -1 a problem was reported, 0 nothing to do, 1 the log-in page is
  // expected, 2 the look-up is to be submitted, 3 the ban pages are to be opened, 4 the
  // new-ban form is expected.
  qint16 step = 0;
  // Ticks of Timer1 or TimerSperre without the awaited page text.
  qint16 tries = 0;
  // The outer HTML of the document's root, read afresh at every check.
  QString pagehtml;
  // The form has clicked the log-in and no other page has completed since. A log-in page
  // now is the register refusing the log-in: it is not filled and clicked again (a loop
  // of refused log-ins could lock the register account); no task runs, and the user logs
  // in on the page as after a log-in without credentials.
  bool loginClicked = false;

  void TimerStart_Timer();
  void WebBrowser1_DocumentComplete();
  void TimerProbs_Timer();
  void Timer1_Timer();
  void TimerSperre_Timer();
  void TimerUnload_Timer();
  // Only with Websiteshow ticked: the form fills the screen and shows the browser.
  void ShowWebsite();
  void Picture7_Click();
  void Command1_Click();

 protected:
  void Form_Load() override;

 private:
  // The page checks of the timers. The browser runs the page in a process of its own and
  // hands its HTML over a moment after it is asked: a tick asks for the page as it stands
  // now and `judge` runs with pagehtml holding it. `reading` is the tick's own flag.
  void readPageThen(bool& reading, void (Pellvarn::*judge)());
  void judgeProblems();
  void judgeLookup();
  void judgeBanPages();
  bool probsReading_ = false;
  bool lookupReading_ = false;
  bool banReading_ = false;
  void setMeldungColour(const QColor& colour);
};
