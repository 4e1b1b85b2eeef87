// The console's register query: screens and face message 10, the guest prepared on
// screen, the query in the file, the modal wait owned by the console, and the state it
// leaves for the check (a pending -1 made 5). The wait runs on the manual clock.
#include <gtest/gtest.h>

#include <QFile>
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
  // Pellvarn answers that query after its wait, before the next query.
  todo::write(todo::RES, "frei");
  todo::write(todo::State, "0");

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

// A second query asked while the first one waits (a second check during the first one's
// wait) is not made: the file keeps the first guest's query, no second window shows, the
// state is left to the first wait, and that wait takes the answer to its own guest.
TEST_F(ConsoleRegisterQuery, AQueryDuringTheWaitIsNotShownASecondTime) {
  putGuest({"", "Meier", "Jan", "", "", "01.01.1980", "Bonn", ""});
  int stateAfterSecond = 0;
  QString askedDuringWait;
  int stateOfAGuestsQuery = 0;
  queueWait([&](OASIStemp&, admissiontest::VirtualTimers& timers) {
    timers.at(1000, [&] {
      console().datarecord[1]->setText(QStringLiteral("Schütz"));
      console().RegisterQuery();
      stateAfterSecond = admission::OASISState;
      guest::GuestFields guest = console().recordFields();
      stateOfAGuestsQuery = console().RegisterQuery(guest);
      askedDuringWait = todo::read(todo::NN);
    });
    answer(timers, 1200, "0", "frei");
  });
  console().RegisterQuery();
  EXPECT_EQ(MsgBoxScript::shownModals().size(), 1);
  EXPECT_EQ(stateAfterSecond, -1);
  EXPECT_EQ(stateOfAGuestsQuery, 5);
  EXPECT_EQ(askedDuringWait, "Meier");
  EXPECT_EQ(todo::read(todo::NN), "Meier");
  EXPECT_EQ(admission::OASISState, 0);
  EXPECT_FALSE(forms::exists<OASIStemp>());
}

// A query that cannot be written has not reached Pellvarn: whatever the file still holds
// (here the previous guest's "0") is no answer, and the register could not be asked.
TEST_F(ConsoleRegisterQuery, AQueryThatCannotBeWrittenIsARegisterThatCouldNotBeAsked) {
  putGuest({"", "Meier", "Jan", "", "", "01.01.1980", "Bonn", ""});
  queueWait(
      [](OASIStemp&, admissiontest::VirtualTimers& timers) { answer(timers, 700, "0", "frei"); });
  console().RegisterQuery();
  ASSERT_EQ(admission::OASISState, 0);

  // The companion holds the file; the client may not replace it.
  const QString file = platform::mapPath(admission::oasisToDoFile());
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
  putGuest({"", "Schmidt", "Eva", "", "", "02.02.1990", "Köln", ""});
  admission::OASISState = -1;
  console().RegisterQuery();
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  EXPECT_EQ(admission::OASISState, 5);
  EXPECT_EQ(MsgBoxScript::shownModals().size(), 1);  // nothing to wait for
  EXPECT_EQ(todo::read(todo::NN), "Meier");
  EXPECT_EQ(todo::read(todo::State), "0");
}

// The file carries no query number. An answer that comes after its query's wait and lands
// during the next query's wait cannot be told from that query's own: it is not taken for
// the next guest. An answer that lands between the waits is the late one and is not
// mistaken for anyone's; once the standing query has been answered, the next query takes
// its answer again.
TEST_F(ConsoleRegisterQuery, ALateAnswerIsNotTakenForTheNextGuest) {
  putGuest({"", "Meier", "Jan", "", "", "01.01.1980", "Bonn", ""});
  queueWait();  // Pellvarn is slow: no answer within the wait
  console().RegisterQuery();
  ASSERT_EQ(admission::OASISState, 5);

  // The next guest's wait meets Meier's late "0".
  putGuest({"", "Schmidt", "Eva", "", "", "02.02.1990", "Köln", ""});
  admission::OASISState = -1;
  QString shown;
  queueWait([&shown](OASIStemp& wait, admissiontest::VirtualTimers& timers) {
    answer(timers, 700, "0", "Meier frei");
    timers.at(1100, [&] { shown = wait.Meldung->text(); });
  });
  console().RegisterQuery();
  EXPECT_EQ(admission::OASISState, 5);
  EXPECT_EQ(shown, "OASIS Abfrage derzeit nicht möglich!!!");
  EXPECT_NE(console().Meldung->text(), "Meier frei");

  // That answer closed the standing query: the guest after takes the answer to his own.
  putGuest({"", "Wolf", "Udo", "", "", "03.03.1970", "Bonn", ""});
  admission::OASISState = -1;
  queueWait([](OASIStemp&, admissiontest::VirtualTimers& timers) {
    answer(timers, 700, "1", "Wolf gesperrt");
  });
  console().RegisterQuery();
  EXPECT_EQ(admission::OASISState, 1);

  // A late answer between the waits is seen when the next query begins.
  queueWait();
  console().RegisterQuery();
  ASSERT_EQ(admission::OASISState, 5);
  todo::write(todo::RES, "Wolf frei");
  todo::write(todo::State, "0");
  admission::OASISState = -1;
  queueWait([](OASIStemp&, admissiontest::VirtualTimers& timers) {
    answer(timers, 700, "1", "Wolf gesperrt");
  });
  console().RegisterQuery();
  EXPECT_EQ(admission::OASISState, 1);
}

}  // namespace
