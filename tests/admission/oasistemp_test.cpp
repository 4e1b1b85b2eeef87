// The register wait window on the manual clock: its look every half second, the answer
// codes it knows, Pellvarn's message for any other answer, the twenty looks without an
// answer, and the unload delays.
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>

#include "admission/oasis_state.h"
#include "admission/oasis_todo.h"
#include "admission/oasistemp.h"
#include "platform/clock.h"
#include "startup/cmain.h"
#include "support/qt_print.h"
#include "virtual_timers.h"

namespace {

namespace todo = admission::todo;

const QString Running = QStringLiteral("Abfrage läuft...");
const QString ConsoleWaiting = QStringLiteral("Moment bitte. Sperrdatei wird überprüft.");

class WaitWindow : public ::testing::Test {
 protected:
  void SetUp() override { platform::installClock(&clock_); }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    admission::OASISState = -1;
  }

  // A fresh query: nothing answered, the console waiting, OASISState as the check left it.
  // The window is loaded as the register query does, its timers on the clock from now.
  void startWait(int stateBefore) {
    todo::write(todo::State, "-");
    todo::write(todo::RES, "-");
    cMain::instance().Meldung->setText(ConsoleWaiting);
    admission::OASISState = stateBefore;
    OASIStemp& w = OASIStemp::instance();
    w.Load();
    window_ = &w;
    timers_ = std::make_unique<admissiontest::VirtualTimers>(clock_);
    timers_->add(w.TimerLook, [&w] { w.TimerLook_Timer(); });
    timers_->add(w.TimerUnload, [&w] { w.TimerUnload_Timer(); });
  }
  // Pellvarn answers at that moment: its message first, then the code.
  void answerAt(qint64 ms, const QString& state, const QString& res) {
    timers_->at(ms, [=] {
      todo::write(todo::RES, res);
      todo::write(todo::State, state);
    });
  }
  void runUntil(qint64 ms) { timers_->runUntil(ms); }
  bool open() const { return !window_.isNull(); }
  QString text() const { return window_->Meldung->text(); }
  QColor colour() const { return window_->Meldung->palette().color(QPalette::WindowText); }
  QString console() const { return cMain::instance().Meldung->text(); }

  platform::ManualClock clock_;
  std::unique_ptr<admissiontest::VirtualTimers> timers_;
  QPointer<OASIStemp> window_;
};

TEST_F(WaitWindow, LoadsAtItsPlaceAndStartsLooking) {
  OASIStemp& w = OASIStemp::instance();
  EXPECT_EQ(w.windowTitle(), "QUENDAL-Spielerschutz");
  EXPECT_EQ(w.Meldung->text(), Running);
  EXPECT_EQ(w.PicAbf->objectName(), "PicAbf");
  EXPECT_EQ(w.TimerLook->interval(), 500);
  EXPECT_EQ(w.TimerUnload->interval(), 5000);
  EXPECT_FALSE(w.TimerLook->isActive());
  EXPECT_FALSE(w.TimerUnload->isActive());

  w.Load();
  // 360 and 1200 twips from the screen's corner, 7095 twips high (15 twips a pixel here).
  EXPECT_EQ(w.pos(), QPoint(24, 80));
  EXPECT_EQ(w.height(), 473);
  EXPECT_EQ(w.ticks, 0);
  EXPECT_TRUE(w.TimerLook->isActive());
  EXPECT_FALSE(w.TimerUnload->isActive());
}

struct AnswerCase {
  const char* state;
  const char* shown;  // the window's text; nullptr: Pellvarn's RES
  int oasisState;
  int unloadMs;
  bool green;
};

// Pellvarn answers 2.8 s after the window opened; the sixth look (3 s) takes the answer.
TEST_F(WaitWindow, EachAnswerIsTakenAtTheNextLookAndTheWindowClosesAfterItsDelay) {
  const AnswerCase cases[] = {
      {"0", "----------------------------- Spieler NICHT gesperrt ----------------------------", 0,
       1500, true},
      {"1", "----------------------------- Spieler GESPERRT ---------------------------", 1, 1500,
       false},
      {"3", "Abfrage nicht möglich !!! Ungültige Zeichen.", 3, 5000, false},
      {"4", "OASIS - Abfrage ergab mehrere Treffer. Bitte manuell mit Ausweis prüfen !", 4, 5000,
       false},
      {"6", "OASIS - Abfrage - Geburtstaum nicht gültig > 120 Jahre", 6, 5000, false},
      {"7", "OASIS meldet - Wartungsarbeiten!", 7, 5000, false},
      {"8", "OASIS meldet - ungültige Eingabe!", 8, 5000, false},
      // Answers the window does not know: Pellvarn's message, and the state stays pending.
      {"2", nullptr, -1, 5000, false},
      {"5", nullptr, -1, 5000, false},
      {"ERROR", nullptr, -1, 5000, false},
      {"nicht gesperrt", nullptr, -1, 5000, false},
      {"00", nullptr, -1, 5000, false},
  };
  const QColor plain = OASIStemp::instance().Meldung->palette().color(QPalette::WindowText);
  forms::Unload<OASIStemp>();
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.state);
    const QString res = QStringLiteral("Pellvarn meldet %1").arg(c.state);
    const QString shown = c.shown ? QString::fromUtf8(c.shown) : res;
    startWait(9);  // whatever stood there before: the answer decides
    answerAt(2800, c.state, res);

    runUntil(2999);
    EXPECT_EQ(text(), Running + ".....");
    EXPECT_EQ(admission::OASISState, 9);
    EXPECT_EQ(console(), ConsoleWaiting);

    runUntil(3000);
    EXPECT_EQ(text(), shown);
    EXPECT_EQ(colour(), c.green ? QColor(0x00, 0x80, 0x00) : plain);
    EXPECT_EQ(console(), res);
    EXPECT_EQ(admission::OASISState, c.oasisState);
    EXPECT_FALSE(window_->TimerLook->isActive());

    runUntil(3000 + c.unloadMs - 1);
    ASSERT_TRUE(open());
    EXPECT_EQ(text(), shown);  // no look after the answer
    runUntil(3000 + c.unloadMs);
    EXPECT_FALSE(open());
    EXPECT_FALSE(forms::exists<OASIStemp>());
    EXPECT_EQ(admission::OASISState, c.oasisState);
  }
}

TEST_F(WaitWindow, WithoutAnAnswerTwentyDotsThenTheNoticeAndFiveSecondsLaterItCloses) {
  startWait(-1);
  runUntil(9999);
  EXPECT_EQ(text(), Running + QString(19, QLatin1Char('.')));
  EXPECT_TRUE(window_->TimerLook->isActive());

  runUntil(10000);
  EXPECT_EQ(text(), "OASIS Abfrage derzeit nicht möglich!!!");
  EXPECT_FALSE(window_->TimerLook->isActive());
  EXPECT_TRUE(window_->TimerUnload->isActive());
  EXPECT_EQ(console(), ConsoleWaiting);
  EXPECT_EQ(admission::OASISState, -1);

  // A late answer is no longer looked at.
  answerAt(11000, "1", "zu spät");
  runUntil(14999);
  ASSERT_TRUE(open());
  EXPECT_EQ(text(), "OASIS Abfrage derzeit nicht möglich!!!");
  EXPECT_EQ(admission::OASISState, -1);
  runUntil(15000);
  EXPECT_FALSE(open());
  EXPECT_EQ(console(), ConsoleWaiting);
}

TEST_F(WaitWindow, AnAnswerAtTheLastLookStillCounts) {
  startWait(-1);
  answerAt(9700, "4", "mehrere");
  runUntil(10000);
  EXPECT_EQ(text(), "OASIS - Abfrage ergab mehrere Treffer. Bitte manuell mit Ausweis prüfen !");
  EXPECT_EQ(admission::OASISState, 4);
  runUntil(14999);
  EXPECT_TRUE(open());
  runUntil(15000);
  EXPECT_FALSE(open());
}

}  // namespace
