// The console's register query: screens and face message 10, the guest prepared on
// screen, the query in the file, the modal wait owned by the console, and the state it
// leaves for the check (a pending -1 made 5). The wait runs on the manual clock.
#include <gtest/gtest.h>

#include <QPointer>
#include <functional>

#include "admission/oasis_state.h"
#include "admission/oasis_todo.h"
#include "admission/oasistemp.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "support/qt_print.h"
#include "virtual_timers.h"

namespace {

namespace todo = admission::todo;
using platform::MsgBoxScript;

class ConsoleRegisterQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::installClock(&clock_);
    admission::OASISState = -1;  // as the check sets it before the query
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    admission::OASISState = -1;
  }
  cMain& console() { return cMain::instance(); }
  void putGuest(const std::array<const char*, 8>& fields) {
    for (int i = 0; i < 8; ++i) console().datarecord[i]->setText(QString::fromUtf8(fields[i]));
  }

  // What the wait meets: `during` gets the window and its timers on the clock (to place
  // Pellvarn's answer); the timers then run until the window is hidden or gone (at most
  // 20 s of clock time).
  void queueWait(std::function<void(OASIStemp&, admissiontest::VirtualTimers&)> during = {}) {
    MsgBoxScript::queueModal([this, during](QWidget* form) {
      auto* wait = qobject_cast<OASIStemp*>(form);
      ASSERT_NE(wait, nullptr);
      QPointer<OASIStemp> alive(wait);
      owner_ = wait->parentWidget();
      shown_ = wait->isVisible();
      fileDuringWait_ = {todo::read(todo::ToDo), todo::read(todo::NN), todo::read(todo::VN),
                         todo::read(todo::GEB), todo::read(todo::GORT)};
      admissiontest::VirtualTimers timers(clock_);
      timers.add(wait->TimerLook, [wait] { wait->TimerLook_Timer(); });
      timers.add(wait->TimerUnload, [wait] { wait->TimerUnload_Timer(); });
      if (during) during(*wait, timers);
      // The modal wait ends when the window is hidden or gone.
      timers.runUntil(20000, [&alive] { return !alive || alive->isHidden(); });
    });
  }
  static void answer(admissiontest::VirtualTimers& timers, qint64 ms, const QString& state,
                     const QString& res) {
    timers.at(ms, [=] {
      todo::write(todo::RES, res);
      todo::write(todo::State, state);
    });
  }

  platform::ManualClock clock_;
  QWidget* owner_ = nullptr;
  bool shown_ = false;
  QStringList fileDuringWait_;
};

TEST_F(ConsoleRegisterQuery, PreparesTheGuestOnScreenHandsItOverAndWaitsOwnedByTheConsole) {
  putGuest({"KEY", "Müller", "Zoë Jürgen", "Groß", "Ötzi", "05.03.1971", "Intern", "50667"});
  console().datarecord[8]->setText(QStringLiteral("Köln"));
  queueWait([](OASIStemp&, admissiontest::VirtualTimers& timers) {
    answer(timers, 700, "0", "Spieler frei");
  });

  console().RegisterQuery();

  // Screen and face message 10: the face-recognition companion is told.
  EXPECT_EQ(iniDateien::GetINISetting(QString(DataFolder::Face) + "mess.ini", "MESS", "ID"), "10");
  EXPECT_EQ(MsgBoxScript::shownModals(), QStringList{"OASIStemp"});
  EXPECT_EQ(owner_, &console());
  EXPECT_TRUE(shown_);
  EXPECT_EQ(fileDuringWait_, QStringList({"Abfrage", "Mueller", "Zoe Juergen", "05.03.1971", ""}));
  const QStringList onScreen = {"KEY",        "Mueller", "Zoe Juergen", "Gross", "Oetzi",
                                "05.03.1971", "",        "50667",       "Köln"};
  for (int i = 0; i < onScreen.size(); ++i)
    EXPECT_EQ(console().datarecord[i]->text(), onScreen[i]) << i;
  EXPECT_EQ(console().Meldung->text(), "Spieler frei");
  EXPECT_EQ(admission::OASISState, 0);
  EXPECT_FALSE(forms::exists<OASIStemp>());
}

TEST_F(ConsoleRegisterQuery, LeavesTheAnswerAndMakesEveryPendingStateFive) {
  struct Case {
    const char* state;  // nullptr: Pellvarn never answers
    int result;
  };
  const Case cases[] = {{"0", 0}, {"1", 1}, {"4", 4},     {"8", 8},
                        {"5", 5}, {"2", 5}, {"ERROR", 5}, {nullptr, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state ? c.state : "no answer");
    putGuest({"", "Meier", "Jan", "", "", "01.01.1980", "Bonn", ""});
    admission::OASISState = -1;
    queueWait([&c](OASIStemp&, admissiontest::VirtualTimers& timers) {
      if (c.state) answer(timers, 1200, c.state, "Antwort");
    });
    console().RegisterQuery();
    EXPECT_EQ(admission::OASISState, c.result);
    EXPECT_FALSE(forms::exists<OASIStemp>());
  }
  EXPECT_EQ(MsgBoxScript::shownModals().size(), 8);
}

TEST_F(ConsoleRegisterQuery, AWindowClosedByHandEndsTheWaitAndTheNextQueryWaitsAfresh) {
  putGuest({"", "Meier", "Jan", "", "", "01.01.1980", "Bonn", ""});
  queueWait([](OASIStemp& wait, admissiontest::VirtualTimers& timers) {
    timers.at(1600, [&wait] { wait.close(); });
  });
  console().RegisterQuery();
  EXPECT_EQ(admission::OASISState, 5);
  EXPECT_FALSE(forms::exists<OASIStemp>());

  // The next query's window starts its looks from the beginning.
  admission::OASISState = -1;
  QString firstLook;
  queueWait([&firstLook](OASIStemp& wait, admissiontest::VirtualTimers& timers) {
    timers.at(600, [&] { firstLook = wait.Meldung->text(); });
    answer(timers, 800, "1", "gesperrt");
  });
  console().RegisterQuery();
  EXPECT_EQ(firstLook, "Abfrage läuft....");
  EXPECT_EQ(admission::OASISState, 1);
}

// A second check that starts during the wait (a gate's identification) writes its query,
// but the wait on screen is not shown a second time; that wait takes the answer.
TEST_F(ConsoleRegisterQuery, AQueryDuringTheWaitIsNotShownASecondTime) {
  putGuest({"", "Meier", "Jan", "", "", "01.01.1980", "Bonn", ""});
  int stateOfSecond = 0;
  queueWait([&](OASIStemp&, admissiontest::VirtualTimers& timers) {
    timers.at(1000, [&] {
      console().datarecord[1]->setText(QStringLiteral("Schütz"));
      console().RegisterQuery();
      stateOfSecond = admission::OASISState;
    });
    answer(timers, 1200, "0", "frei");
  });
  console().RegisterQuery();
  EXPECT_EQ(MsgBoxScript::shownModals().size(), 1);
  EXPECT_EQ(stateOfSecond, 5);
  EXPECT_EQ(todo::read(todo::NN), "Schuetz");
  EXPECT_EQ(admission::OASISState, 0);
  EXPECT_FALSE(forms::exists<OASIStemp>());
}

}  // namespace
