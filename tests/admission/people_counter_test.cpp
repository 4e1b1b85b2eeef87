// The people counter: the request of each command, the console's counter panel against a
// counter simulator on loopback (states, signs, poll interval, the present-guests button),
// the hand corrections, and the stop sign that holds back the next check.
#include "admission/people_counter.h"

#include <gtest/gtest.h>

#include <QTest>

#include "admission/oasis_state.h"
#include "people_counter.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/windows.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/data_root.h"
#include "support/qt_print.h"
#include "virtual_timers.h"

namespace {

using Answer = sim::PeopleCounter::Answer;

const QColor Red(0xFF, 0x00, 0x00);
const QColor Green(0x00, 0x80, 0x00);
const QString OpenText = QStringLiteral("Einlass gestattet.");
const QString FullText = QStringLiteral("Kein Einlass mehr !!!");
const QString AwayText = QStringLiteral("Server nicht erreichbar!");
const QString MaximumText =
    QStringLiteral("Maximale Personenanzahl erreicht. Keine weitere Abfrage möglich.");

TEST(PeopleCounterRules, RequestOfEachCommandAndNumbersAsRead) {
  namespace pc = admission::counter;
  const std::pair<int, const char*> urls[] = {
      {1, "http://192.168.2.40:8000/IN"},     {2, "http://192.168.2.40:8000/OUT"},
      {3, "http://192.168.2.40:8000/GETCAP"}, {4, "http://192.168.2.40:8000/GETPOS"},
      {5, "http://192.168.2.40:8000/INMAX"},  {0, "http://192.168.2.40:8000/"},
      {6, "http://192.168.2.40:8000/"},       {-1, "http://192.168.2.40:8000/"}};
  for (const auto& [command, url] : urls)
    EXPECT_EQ(pc::requestUrl("192.168.2.40", command), url) << command;

  // Malformed replies: split as far as they go, decided on the leading numbers.
  struct Row {
    const char* reply;
    const char* present;
    const char* maximum;  // the one shown before is "80"
    bool open;
  };
  const Row rows[] = {
      {"23-80", "23", "80", true},
      {"79-80", "79", "80", true},
      {"80-80", "80", "80", false},
      {"81-80", "81", "80", false},
      {"23-80-5", "23", "80", true},
      {"42", "42", "80", true},
      {" 7-12\r\n", " 7", "12\r\n", true},
      {"12.5-13", "12.5", "13", true},
      {"23-", "23", "", false},
      {"-80", "", "80", true},
      {"voll-80", "voll", "80", true},
      {"ERROR - busy", "ERROR ", " busy", false},
  };
  for (const Row& row : rows) {
    const pc::Reading r = pc::readReply(pc::InMax, row.reply, {"0", "80"});
    EXPECT_EQ(r.state, row.open ? pc::State::Open : pc::State::Full) << row.reply;
    EXPECT_EQ(r.numbers.present, row.present) << row.reply;
    EXPECT_EQ(r.numbers.maximum, row.maximum) << row.reply;
  }
}

// The console with its counter on: the counter simulator on a free loopback address at
// port 8000, 23 present of 80; counting in by the client, leavings by hand.
class CounterPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installClock(&clock_);
    ASSERT_TRUE(counter_.startOnFreeAddress(100, 199)) << "no loopback address free at :8000";
    Settings& s = Settings::instance();
    s.PCountAktiv->setChecked(true);
    s.PCountIP->setText(counter_.address());
    s.PCountQNoIP[0]->setChecked(true);
    s.PCountQNoIP[2]->setChecked(true);
    s.abj->setCurrentIndex(0);
    cMain& c = cMain::instance();
    c.picPCount->show();
    c.flic = QStringLiteral("10002");
    c.Inputhelper->setText(QStringLiteral("I"));
  }
  void TearDown() override {
    forms::unloadAll();
    platform::setWindowTitlesForTest(std::nullopt);
    platform::installClock(nullptr);
    admission::OASISState = -1;
    counter_.stop();
  }

  static void showGuest(const QString& family, const QString& first) {
    cMain& c = cMain::instance();
    c.datarecord[1]->setText(family);
    c.datarecord[2]->setText(first);
    c.datarecord[5]->setText(QStringLiteral("01.02.1980"));
    c.datarecord[6]->setText(QStringLiteral("Bonn"));
    c.datarecord[15]->setText(QStringLiteral("01.01.2020 10:00:00;10002;0"));
  }

  static QColor textColour(const QWidget* w) { return w->palette().color(QPalette::WindowText); }
  static QColor backColour(const QWidget* w) { return w->palette().color(QPalette::Window); }

  sim::PeopleCounter counter_{80, 23};
  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 5, 30))};
};

TEST_F(CounterPanel, RepliesSetThePanelStepByStep) {
  // One console through a run of replies: each step starts from the panel the one before
  // left. `colour` is that of the state text; the count's text and the panel's back follow
  // the open or full state (an unreachable counter leaves them).
  struct Step {
    const char* what;
    bool listMode;  // leaving mode 3 (present-guests list) chosen
    int command;
    Answer answer;
    const char* path;
    const char* present;
    const char* maximum;
    const QString& text;
    QColor colour;
    QColor panel;
    bool stop;  // stop sign shown, go sign hidden
    int interval;
    bool listButton;
  };
  const Step steps[] = {
      {"count and maximum", true, 5, Answer::counter(), "/INMAX", "23", "80", OpenText, Green,
       Green, false, 5000, true},
      {"in: numbers stay", true, 1, Answer::counter(), "/IN", "23", "80", OpenText, Green, Green,
       false, 5000, true},
      {"maximum reached", true, 5, Answer::reply("80-80"), "/INMAX", "80", "80", FullText, Red, Red,
       true, 5000, true},
      {"empty reply", true, 5, Answer::empty(), "/INMAX", "-", "-", AwayText, Red, Red, true, 20000,
       false},
      {"answer to out, list stays hidden", true, 2, Answer::counter(), "/OUT", "-", "-", AwayText,
       Red, Red, true, 5000, false},
      {"silence", true, 5, Answer::silence(), "/INMAX", "-", "-", AwayText, Red, Red, true, 20000,
       false},
      {"back, mode 2: no list", false, 5, Answer::counter(), "/INMAX", "23", "80", OpenText, Green,
       Green, false, 5000, false},
      {"no dash: maximum stays", false, 5, Answer::reply("79"), "/INMAX", "79", "80", OpenText,
       Green, Green, false, 5000, false},
      {"no dash, above the maximum", false, 5, Answer::reply("95"), "/INMAX", "95", "80", FullText,
       Red, Red, true, 5000, false},
      {"other number: bare address", false, 9, Answer::counter(), "/", "95", "80", FullText, Red,
       Red, true, 5000, false},
      {"room again, list mode", true, 5, Answer::reply("79-80"), "/INMAX", "79", "80", OpenText,
       Green, Green, false, 5000, true},
  };
  cMain& c = cMain::instance();
  Settings& s = Settings::instance();
  int present = counter_.present();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    s.PCountQNoIP[step.listMode ? 3 : 2]->setChecked(true);
    counter_.clearRequests();
    counter_.script(step.answer);
    c.PCountCAP(step.command);

    EXPECT_EQ(counter_.requests(), QStringList{step.path});
    EXPECT_EQ(c.txtCap->text(), step.present);
    EXPECT_EQ(c.txtMAX->text(), step.maximum);
    EXPECT_EQ(c.txtPCount->text(), step.text);
    EXPECT_EQ(textColour(c.txtPCount), step.colour);
    EXPECT_EQ(textColour(c.txtCap), step.panel);
    EXPECT_EQ(backColour(c.picPCount), step.panel);
    EXPECT_EQ(c.picSTOP->isHidden(), !step.stop);
    EXPECT_EQ(c.picGO->isHidden(), step.stop);
    EXPECT_EQ(c.TimerPCount->interval(), step.interval);
    EXPECT_EQ(c.ButtGastDa->isHidden(), !step.listButton);
    // The counter counted what the client sent.
    if (step.answer.kind != Answer::Kind::Silence) {
      if (QLatin1String(step.path) == QLatin1String("/IN")) ++present;
      if (QLatin1String(step.path) == QLatin1String("/OUT")) --present;
    }
    EXPECT_EQ(counter_.present(), present);
  }
  EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
}

TEST_F(CounterPanel, TheSignsOfferTheCorrectionButtons) {
  cMain& c = cMain::instance();
  c.show();
  counter_.setPresent(79);
  c.PCountCAP(5);
  for (QPushButton* b : c.PCountPM) EXPECT_TRUE(b->isHidden());
  EXPECT_EQ(c.PCountPM[0]->text(), "+");
  EXPECT_EQ(c.PCountPM[1]->text(), "-");

  // "+" on the go sign: one in, the fresh count; the hall is full now.
  counter_.clearRequests();
  QTest::mouseDClick(c.picGO, Qt::LeftButton);
  for (QPushButton* b : c.PCountPM) EXPECT_TRUE(b->isVisible());
  QTest::mouseClick(c.PCountPM[0], Qt::LeftButton);
  EXPECT_EQ(counter_.requests(), QStringList({"/IN", "/INMAX"}));
  EXPECT_EQ(c.txtCap->text(), "80");
  EXPECT_FALSE(c.picSTOP->isHidden());
  for (QPushButton* b : c.PCountPM) EXPECT_TRUE(b->isHidden());

  // "-" on the stop sign: one out, open again.
  counter_.clearRequests();
  QTest::mouseDClick(c.picSTOP, Qt::LeftButton);
  for (QPushButton* b : c.PCountPM) EXPECT_TRUE(b->isVisible());
  QTest::mouseClick(c.PCountPM[1], Qt::LeftButton);
  EXPECT_EQ(counter_.requests(), QStringList({"/OUT", "/INMAX"}));
  EXPECT_EQ(c.txtCap->text(), "79");
  EXPECT_FALSE(c.picGO->isHidden());
  EXPECT_TRUE(c.picSTOP->isHidden());
  for (QPushButton* b : c.PCountPM) EXPECT_TRUE(b->isHidden());

  // A counter that does not answer: the buttons go all the same, the count shows "-".
  QTest::mouseDClick(c.picGO, Qt::LeftButton);
  counter_.setDefault(Answer::silence());
  QTest::mouseClick(c.PCountPM[1], Qt::LeftButton);
  EXPECT_EQ(c.txtCap->text(), "-");
  EXPECT_EQ(counter_.present(), 79);
  for (QPushButton* b : c.PCountPM) EXPECT_TRUE(b->isHidden());
}

TEST_F(CounterPanel, TheLoadStartsPollingEveryFiveSecondsAndTwentyWhileTheCounterIsAway) {
  // The station's branch settings switch the counter on, as the demo's do.
  platform::setWindowTitlesForTest(QStringList{});
  start::instance().vers->setText(start::instance().Bvers);
  const QByteArray body =
      "[settings]\r\nGpic=0\r\n[PCount]\r\nAktiv=1\r\nIP=" + counter_.address().toLatin1() +
      "\r\nQNoIP=0\r\nQNoIP2=2\r\n";
  testsupport::putFile(startup::clIni(), "[start]\r\nFL=17\r\n");
  testsupport::putFile(DataFolder::file("17.ini"), body);
  testsupport::putFile(DataFolder::Data + QStringLiteral("17c.ini"), body);
  Settings& s = Settings::instance();
  s.PCountAktiv->setChecked(false);
  s.PCountIP->clear();
  s.PCountQNoIP[1]->setChecked(true);
  s.PCountQNoIP[3]->setChecked(true);
  cMain& c = cMain::instance();
  c.picPCount->hide();
  c.Load();
  c.TimerWinBlock->stop();

  EXPECT_TRUE(s.PCountQNoIP[0]->isChecked());
  EXPECT_TRUE(s.PCountQNoIP[2]->isChecked());
  EXPECT_EQ(counter_.requests(), QStringList{"/INMAX"});
  EXPECT_EQ(c.txtCap->text(), "23");
  EXPECT_FALSE(c.picPCount->isHidden());
  ASSERT_TRUE(c.TimerPCount->isActive());

  // The counter is silent from 12 s to 20 s: the tick at 15 s finds it away, the next one
  // comes 20 s later, then every 5 s again.
  admissiontest::VirtualTimers timers(clock_);
  QList<qint64> ticks;
  timers.add(c.TimerPCount, [&] {
    ticks << timers.elapsed();
    c.TimerPCount_Timer();
  });
  timers.at(12000, [&] { counter_.setDefault(Answer::silence()); });
  timers.at(20000, [&] { counter_.setDefault(Answer::counter()); });
  timers.at(34000, [&] { EXPECT_EQ(c.txtPCount->text(), AwayText); });
  timers.runUntil(46000);
  EXPECT_EQ(ticks, QList<qint64>({5000, 10000, 15000, 35000, 40000, 45000}));
  EXPECT_EQ(counter_.requests().size(), 7);
  EXPECT_EQ(counter_.requests().count("/INMAX"), 7);
  EXPECT_EQ(c.txtPCount->text(), OpenText);
}

TEST_F(CounterPanel, AFullHallHoldsBackTheNextCheck) {
  cMain& c = cMain::instance();
  counter_.setPresent(79);
  c.PCountCAP(5);
  ASSERT_EQ(c.txtPCount->text(), OpenText);

  // The 80th guest comes in: counted in, and after the pause the count shows the hall full.
  counter_.clearRequests();
  showGuest("Meier", "Anna");
  c.last->clear();
  c.CheckIt_Click();
  EXPECT_EQ(admission::OASISState, 0);
  EXPECT_EQ(counter_.requests(), QStringList({"/IN", "/INMAX"}));
  EXPECT_EQ(c.txtCap->text(), "80");
  EXPECT_EQ(c.txtPCount->text(), FullText);
  const QString marker = c.last->text();
  ASSERT_FALSE(marker.isEmpty());

  // The next guest is held back with the maximum message; nothing else happens.
  counter_.clearRequests();
  showGuest("Schulz", "Udo");
  c.CheckIt_Click();
  EXPECT_EQ(c.Meldung->text(), MaximumText);
  EXPECT_EQ(c.last->text(), marker);
  EXPECT_TRUE(counter_.requests().isEmpty());

  // A counter gone away keeps the stop sign, and the hall stays closed.
  counter_.setDefault(Answer::empty());
  c.PCountCAP(5);
  EXPECT_EQ(c.txtPCount->text(), AwayText);
  c.CheckIt_Click();
  EXPECT_EQ(c.Meldung->text(), MaximumText);

  // One guest left: the next count opens the hall and the check runs.
  counter_.setDefault(Answer::counter());
  counter_.setPresent(79);
  c.PCountCAP(5);
  c.last->clear();
  c.CheckIt_Click();
  EXPECT_NE(c.Meldung->text(), MaximumText);
  EXPECT_EQ(c.last->text(), "09:05 - SchulzUdo01.02.1980");
  EXPECT_EQ(counter_.present(), 80);
}

}  // namespace
