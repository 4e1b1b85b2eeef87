// The window blocker: its allow-list stages in order, and the console's tick over a desk
// the test sets up (what is in front, what is sent to it, the wait, the console's return).
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/x11_windows.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/window_blocker.h"
#include "support/qt_print.h"

namespace {

using startup::winblock::allowingStage;
using startup::winblock::normaliseTitle;
using startup::winblock::NoStage;
using startup::winblock::OwnWindowStage;
using startup::winblock::Situation;

// Each row names the first stage that matches, so the order of the stages decides. "Pellvarn" with
// the blocker off yields 4 and not 5, because stage 4 is asked before the switch. "Rechner" passes
// through three answers: 3 with the panel open, 5 with the blocker off, NoStage with neither.
TEST(WindowBlockerStages, FirstMatchingStageLetsTheWindowStay) {
  struct Case {
    const char* title;
    bool own, panel, on;
    int stage;
  };
  // The near misses fix how titles are compared. "Screen Saver" has to be the whole title, since
  // "Screen Saver 2" fails, while "WordPad" may follow other text. Case counts: "QUENDAL - Fehler"
  // and "sentrik" match, "Quendal" and "Sentrik" do not.
  const Case cases[] = {
      // Stage 1: screen savers.
      {"Screen Saver", false, false, true, 1},
      {"3D-Pipes", false, false, true, 1},
      {"Mein 3D-Fenster", false, false, true, NoStage},
      {"Screen Saver 2", false, false, true, NoStage},
      // Stage 2: security prompts, the editor, the client's titled windows.
      {"Windows-Sicherheit", false, false, true, 2},
      {"Anmeldung - Windows Sicherheit", false, false, true, 2},
      {"windows-sicherheit", false, false, true, NoStage},
      {"Dokument - WordPad", false, false, true, 2},
      {"Word Pad", false, false, true, 2},
      {"QUENDAL - Fehler", false, false, true, 2},
      {"QUENDAL READ IDs", false, false, true, 2},
      {"Quendal", false, false, true, NoStage},
      // Stage 3: the administrator at work; before stage 4 and later.
      {"Rechner", false, true, true, 3},
      {"", false, true, true, 3},
      // Stage 4: the register companion and web views.
      {"Pellvarn Anmeldung", false, false, true, 4},
      {"Microsoft Edge WebView2", false, false, true, 4},
      // Stage 5: switched off.
      {"Rechner", false, false, false, 5},
      {"Pellvarn", false, false, false, 4},
      // Stage 6: tools.
      {"Skriptfehler", false, false, true, 6},
      {"Ostravi 2.1", false, false, true, 6},
      {"sentrik", false, false, true, 6},
      {"Sentrik", false, false, true, NoStage},
      {"Horavell Kamera", false, false, true, 6},
      {"Bildschirmtastatur", false, false, true, 6},
      // Nothing matches.
      {"Rechner", false, false, true, NoStage},
      {"", false, false, true, NoStage},
      {"Hinweis", false, false, true, NoStage},
      // The client's own windows always stay, its message boxes included.
      {"Hinweis", true, false, true, OwnWindowStage},
      {"Fehler", true, false, true, OwnWindowStage},
      {"", true, false, true, OwnWindowStage},
  };
  for (const Case& c : cases) {
    // The titles go in without normaliseTitle, so this table covers the stages alone; cutting and
    // trimming have their own test below.
    Situation s{QString::fromUtf8(c.title), c.own, c.panel, c.on};
    EXPECT_EQ(allowingStage(s), c.stage)
        << c.title << " own=" << c.own << " panel=" << c.panel << " on=" << c.on;
  }
}

TEST(WindowBlockerStages, TitleIsCutAtNulAnd255CharactersAndTrimmed) {
  EXPECT_EQ(normaliseTitle(u"  Screen Saver  "), QStringLiteral("Screen Saver"));
  // The explicit length (7 + 1 + 7 = 15) keeps the text behind the NUL in the view, so it is
  // normaliseTitle that drops it.
  EXPECT_EQ(normaliseTitle(QStringView(u"Rechner\0QUENDAL", 15)), QStringLiteral("Rechner"));
  EXPECT_EQ(normaliseTitle(u"\tRechner"), QStringLiteral("\tRechner"));  // blanks only
  // The word QUENDAL starts at character 256, just past the limit, so nothing of it may survive
  // the cut.
  const QString longTitle = QString(255, u'x') + QStringLiteral("QUENDAL");
  EXPECT_EQ(normaliseTitle(longTitle), QString(255, u'x'));
  // With the tail gone the title is 255 times x, which no stage knows; a word beyond the limit
  // cannot let a window stay.
  EXPECT_EQ(allowingStage({normaliseTitle(longTitle), false, false, true}), NoStage);
  EXPECT_EQ(normaliseTitle(u""), QString());
}

// A desk that shows one window and records what is sent to it.
class FakeDesk : public platform::WindowDesk {
 public:
  // An empty optional means that no window is in front.
  std::optional<platform::DeskWindow> front;
  QStringList sent;
  // sendKeys reads the time through this pointer without a null check, so it must be set before
  // the first tick.
  platform::ManualClock* clock = nullptr;

  std::optional<platform::DeskWindow> foregroundWindow() override { return front; }
  bool sendKeys(quint64 window, const QString& keys) override {
    // An entry reads like "42 {ESC} @0": window, keys, time of sending. The keys "%{F4}" can pass
    // through the later arg() call because a percent sign without a digit is no place marker.
    sent << QStringLiteral("%1 %2 @%3").arg(window).arg(keys).arg(clock->tickMs());
    return true;
  }
};

class BlockerTick : public ::testing::Test {
 protected:
  void SetUp() override {
    desk_.clock = &clock_;
    // The desk installed before is kept, so that TearDown can put it back.
    previous_ = platform::installWindowDesk(&desk_);
    console_ = &cMain::instance();
    Settings::instance().winblock->setChecked(true);
  }
  void TearDown() override {
    // desk_ ends with the fixture, so the installed pointer must be taken away from it here.
    platform::installWindowDesk(previous_);
    forms::unloadAll();
  }

  // Declared before guard_, which holds its address; members are destroyed in reverse order, so
  // the guard goes first.
  platform::ManualClock clock_;
  platform::ClockGuard guard_{&clock_};
  FakeDesk desk_;
  platform::WindowDesk* previous_ = nullptr;
  cMain* console_ = nullptr;
};

// The title matches no stage, so the tick sends Escape at 0 ms, waits 100 ms on the manual clock
// and sends Alt+F4 at 100 ms. The recorded times prove the order as well as the wait.
TEST_F(BlockerTick, ForeignWindowGetsEscapeThenAltF4AndTheConsoleComesBack) {
  desk_.front = platform::DeskWindow{42, QStringLiteral("  Rechner "), false};
  // Hidden first, so that being visible at the end can come only from the tick.
  console_->hide();
  console_->TimerWinBlock_Timer();
  EXPECT_EQ(desk_.sent, (QStringList{"42 {ESC} @0", "42 %{F4} @100"}));
  EXPECT_EQ(clock_.totalSleptMs(), 100);
  EXPECT_TRUE(console_->isVisible());
}

TEST_F(BlockerTick, AllowedWindowsAndTheClientsOwnAreLeftAlone) {
  struct Case {
    const char* title;
    bool own;
    bool panel;
    bool on;
  };
  // The rows reach stages 1, 2, 3 and 5 and the client's own windows. The record and the sleep
  // count are not reset between rounds, so a single stray key would fail the later rounds too.
  const Case cases[] = {
      {"Screen Saver", false, false, true},    {"3D-Pipes", false, false, true},
      {"QUENDAL Hinweis", false, false, true}, {"Rechner", false, true, true},
      {"Rechner", false, false, false},        {"Hinweis", true, false, true},
      {"Fehler", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    desk_.front = platform::DeskWindow{7, QString::fromUtf8(c.title), c.own};
    // The panel and the switch keep their state between ticks, so both are set again for each row.
    console_->setuppic->setVisible(c.panel);
    Settings::instance().winblock->setChecked(c.on);
    console_->TimerWinBlock_Timer();
    EXPECT_TRUE(desk_.sent.isEmpty());
    EXPECT_EQ(clock_.sleepCalls(), 0);
  }
}

TEST_F(BlockerTick, NothingInFrontNothingToDo) {
  desk_.front.reset();
  console_->TimerWinBlock_Timer();
  EXPECT_TRUE(desk_.sent.isEmpty());
  EXPECT_EQ(clock_.sleepCalls(), 0);

  // A window without a title is closed.
  desk_.front = platform::DeskWindow{9, QString(), false};
  // An empty title matches no stage while the panel is closed and the blocker on. The first tick
  // sent nothing, so the two entries are this window's Escape and Alt+F4.
  console_->TimerWinBlock_Timer();
  EXPECT_EQ(desk_.sent.size(), 2);
}

}  // namespace
