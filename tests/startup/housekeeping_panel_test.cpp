// The console's buttons and the administrator panel: ending, minimising, the password,
// opening and closing the panel (a restart after a save), the camera number check, the
// face-data deletion request, the start-delay rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>

#include "admission/covid3g.h"
#include "messages/messcenterf.h"
#include "platform/clock.h"
#include "platform/document_scanner.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "registration/gastneu.h"
#include "registration/mrz_main.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"
#include "support/data_root.h"
#include "support/message_centre.h"
#include "support/qt_print.h"
#include "support/wait.h"

namespace {

using platform::MsgBoxScript;
using platform::ProcessRecorder;
using testsupport::nativePath;
using testsupport::putFile;

const QString TempIni = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\temp.ini");
const QString ToDoIni = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\OASISToDo.INI");
const QString DelIni = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\face\\del.ini");
// The displayed text is itself the memory of the first click: deletion goes ahead only while
// exactly this question stands in Meldung. Changing the wording means changing it here and in the
// console together.
const QString Question = QStringLiteral("Wirklich löschen ? Bitte nocheinmal auf löschen klicken.");

QString ini(const QString& file, const char* section, const char* key) {
  return iniDateien::GetINISetting(file, section, key, "<none>");
}

// The console and its forms are single instances. Each test takes the console in SetUp and unloads
// the forms afterwards, so panel state, texts and timers start anew.
class ConsoleButtons : public ::testing::Test {
 protected:
  void SetUp() override { console_ = &cMain::instance(); }
  void TearDown() override { forms::unloadAll(); }
  cMain& console() { return *console_; }
  // isHidden and not isVisible, because several tests never show the console, and a child of an
  // unshown window is not visible even when it was shown itself.
  bool panelOpen() { return !console().setuppic->isHidden(); }

  // Declared before guard_, which keeps its address until it is destroyed first.
  platform::ManualClock clock_;
  platform::ClockGuard guard_{&clock_};
  cMain* console_ = nullptr;
};

// --- Ending ---

TEST_F(ConsoleButtons, EndButtonWritesBothHandOffsThenEnds) {
  putFile(ToDoIni, "[LOG]\r\nB=kasse\r\n[SYS]\r\nToDo=RUN\r\nState=0\r\n");
  QTest::mouseClick(console().ende, Qt::LeftButton);
  EXPECT_EQ(ini(TempIni, "temp", "wb"), QStringLiteral("0"));
  EXPECT_EQ(ini(ToDoIni, "SYS", "ToDo"), QStringLiteral("ENDE"));
  // What the companion keeps in the file stays.
  EXPECT_EQ(ini(ToDoIni, "LOG", "B"), QStringLiteral("kasse"));
  EXPECT_EQ(ini(ToDoIni, "SYS", "State"), QStringLiteral("0"));
  // The size is asserted first, since reading entry 0 of an empty list would crash the test.
  ASSERT_EQ(ProcessRecorder::exits().size(), 1);
  EXPECT_EQ(ProcessRecorder::exits()[0].kind, platform::ExitKind::End);
}

// The picture ends the program the same way as the end button but skips both hand-offs. Neither
// file may even be created.
TEST_F(ConsoleButtons, ClosePictureEndsAtOnceWithoutWritingAnything) {
  Settings::instance().noclose->setChecked(false);
  console().RX_Click();
  ASSERT_EQ(ProcessRecorder::exits().size(), 1);
  EXPECT_EQ(ProcessRecorder::exits()[0].kind, platform::ExitKind::End);
  EXPECT_FALSE(QFile::exists(nativePath(TempIni)));
  EXPECT_FALSE(QFile::exists(nativePath(ToDoIni)));
}

TEST_F(ConsoleButtons, UpdateButtonOpensTheDownloadPageAndEndsLikeTheEndButton) {
  // The server entry, port included, becomes the host part of the page address checked below.
  iniDateien::SaveINISetting(startup::clIni(), "start", "Server", "127.0.0.1:8091");
  console().ButtUp_Click();
  ASSERT_EQ(ProcessRecorder::shellOpens().size(), 1);
  EXPECT_EQ(ProcessRecorder::shellOpens()[0].target,
            QStringLiteral("http://127.0.0.1:8091/quendal/update/"));
  EXPECT_EQ(ProcessRecorder::shellOpens()[0].style, platform::WindowStyle::Maximized);
  // The same two hand-offs as the end button, and one exit, so the companion is told to end on
  // this way out as well.
  EXPECT_EQ(ini(TempIni, "temp", "wb"), QStringLiteral("0"));
  EXPECT_EQ(ini(ToDoIni, "SYS", "ToDo"), QStringLiteral("ENDE"));
  EXPECT_EQ(ProcessRecorder::exits().size(), 1);
}

TEST_F(ConsoleButtons, MinimisePutsTheMessageCentreAway) {
  console().show();
  MessCenterF::instance().show();
  console().Down_Click();
  EXPECT_FALSE(MessCenterF::instance().isVisible());
  // A bit test, because the window state is a set of flags and others may be set beside this one.
  EXPECT_TRUE(console().windowState() & Qt::WindowMinimized);
}

// --- The administrator panel ---

TEST_F(ConsoleButtons, WithoutPasswordTheDoubleClickOpensThePanelWithoutCredit) {
  // A counter value to watch: without a password it must stay at 7000, whereas the password case
  // below lowers it to 5800.
  console().LabelRestart->setText(QStringLiteral("7000"));
  MessCenterF::instance().show();
  QTest::mouseDClick(console().versinfo, Qt::LeftButton);
  EXPECT_TRUE(panelOpen());
  // With no password set the entry box is skipped altogether.
  EXPECT_TRUE(console().pwd->isHidden());
  EXPECT_FALSE(MessCenterF::instance().isVisible());
  EXPECT_EQ(console().LabelRestart->text(), QStringLiteral("7000"));
}

// The right password opens the panel and takes the restart counter from 7000 to 5800, 1200 less. A
// wrong one leaves the counter and the panel alone and brings no message box.
TEST_F(ConsoleButtons, PasswordOpensThePanelAndGivesTimeBack) {
  struct Case {
    const char* typed;
    bool opens;
    const char* counterAfter;
  };
  // The entry is compared exactly: neither case nor a trailing blank is forgiven, and an empty
  // entry does not open a panel that has a password.
  const Case cases[] = {
      {"Geheim", true, "5800"},
      {"geheim", false, "7000"},  // case counts
      {"", false, "7000"},
      {"Geheim ", false, "7000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A double-click on an open panel does nothing, so the panel opened by the first row must be
    // closed before the next.
    console().setuppic->hide();
    console().pwdn1->setText(QStringLiteral("Geheim"));
    console().LabelRestart->setText(QStringLiteral("7000"));
    console().versinfo_DblClick();
    // Only now can the keys below reach a box that takes them; the panel itself must still be
    // closed at this point.
    ASSERT_FALSE(console().pwd->isHidden());
    EXPECT_FALSE(panelOpen());
    QTest::keyClicks(console().pwd, QString::fromUtf8(c.typed));
    QTest::keyClick(console().pwd, Qt::Key_Return);
    EXPECT_EQ(panelOpen(), c.opens);
    EXPECT_TRUE(console().pwd->isHidden());
    // The box is emptied whether the entry was right or wrong, so the next attempt does not start
    // with the old text in it.
    EXPECT_EQ(console().pwd->text(), QString());
    EXPECT_EQ(console().LabelRestart->text(), QString::fromUtf8(c.counterAfter));
    EXPECT_TRUE(MsgBoxScript::shown().isEmpty());
  }
  // Other keys are typed as usual.
  EXPECT_FALSE(console().pwd_KeyPress('a'));
}

// A password is set, so a closed panel would ask for it. Because the panel is already open, the
// box stays hidden.
TEST_F(ConsoleButtons, DoubleClickOnAnOpenPanelChangesNothing) {
  console().pwdn1->setText(QStringLiteral("Geheim"));
  console().setuppic->show();
  console().versinfo_DblClick();
  EXPECT_TRUE(console().pwd->isHidden());
  EXPECT_TRUE(panelOpen());
}

// Guests waiting for their 3G proof bring the proof form back every few seconds. The open
// panel holds it back, as it does the present-guests list and the message centre: no
// window of the client lies over the panel's buttons while it is open, however often the
// form's time comes. Closed, the panel lets the form come again.
TEST_F(ConsoleButtons, TheOpenPanelHoldsTheWaiting3GFormBack) {
  cMain& c = console();
  c.show();
  // The check below compares places on the screen, so the console has to be really displayed
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  covid3G& proof = covid3G::instance();
  proof.Timer1->setInterval(100);  // its coming back, quicker than the station's 6 seconds
  proof.queue(QStringLiteral("13.12.2026;09:05:00;Meier;Mia;28.07.1955;;;;;;++EINLASS++"));
  // Takes the button's rectangle in screen coordinates and looks for another visible top-level
  // window that meets it. frameGeometry counts title bar and border too, so a button under a mere
  // window frame is also covered.
  const auto uncovered = [&c](const QWidget* button) {
    const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
    for (const QWidget* window : QApplication::topLevelWidgets())
      if (window != &c && window->isVisible() && window->frameGeometry().intersects(place))
        return false;
    return true;
  };
  const QString password = QStringLiteral("Geheim");
  // Both ways of opening the panel are tried on the same waiting guest. The second round also
  // shows that one opening and closing does not stop the form from coming back.
  for (const bool withPassword : {false, true}) {
    SCOPED_TRACE(withPassword ? "password" : "no password");
    // The form must be on screen before the panel opens; otherwise its absence later would not
    // show that the panel put it away.
    WAIT_TRUE_WITHIN(proof.isVisible(), 20000);
    c.pwdn1->setText(withPassword ? password : QString());
    QTest::mouseDClick(c.versinfo, Qt::LeftButton);
    if (withPassword) {
      QTest::keyClicks(c.pwd, password);
      QTest::keyClick(c.pwd, Qt::Key_Return);
    }
    ASSERT_TRUE(panelOpen());

    // Created after the panel has opened, so it counts only the timeouts that fall in that time.
    QSignalSpy comings(proof.Timer1, &QTimer::timeout);
    // Three timeouts have to pass before the form is checked. A check right after opening would
    // pass even if the next timeout brought the form back.
    WAIT_TRUE_WITHIN(comings.count() >= 3, 20000);
    EXPECT_FALSE(proof.isVisible());
    for (const QWidget* button :
         std::initializer_list<const QWidget*>{c.ende, c.Command3, c.CovidListe, c.setend})
      EXPECT_TRUE(uncovered(button)) << button->objectName().toStdString();

    // No restart is pending, so this click closes the panel and the client runs on, and the form
    // may return.
    QTest::mouseClick(c.setend, Qt::LeftButton);
    ASSERT_FALSE(panelOpen());
    WAIT_TRUE_WITHIN(proof.isVisible(), 20000);
  }
  // The guest still waits for the proof.
  EXPECT_EQ(proof.GastDa->count(), 1);
}

// Whether a restart is pending is read from the Restart button: while it is hidden, closing the
// panel just closes it, without a message or an exit.
TEST_F(ConsoleButtons, ClosingThePanelRestartsWhenASaveLeftARestartPending) {
  console().setuppic->show();
  console().setend_Click();
  EXPECT_FALSE(panelOpen());
  EXPECT_TRUE(ProcessRecorder::exits().isEmpty());
  EXPECT_TRUE(MsgBoxScript::shown().isEmpty());

  console().setuppic->show();
  // Showing the button stands for a save that needs a restart. Closing then gives the notice,
  // starts the program anew and exits, in place of a plain close.
  console().Restart->show();
  console().setend_Click();
  ASSERT_EQ(MsgBoxScript::shown().size(), 1);
  EXPECT_EQ(MsgBoxScript::last().text,
            QStringLiteral("Die Software wird automatisch neu gestartet."));
  EXPECT_EQ(MsgBoxScript::last().title, QStringLiteral("Hinweis"));
  // A single OK button: the restart is announced and cannot be declined.
  EXPECT_EQ(MsgBoxScript::last().buttons, platform::MsgButtons::OK);
  ASSERT_EQ(ProcessRecorder::starts().size(), 1);
  // Only the end of the path is compared, as the folder depends on where the program is installed.
  EXPECT_TRUE(ProcessRecorder::starts()[0].systemPath.endsWith(QStringLiteral("\\Zelmor.exe")));
  EXPECT_EQ(ProcessRecorder::starts()[0].style, platform::WindowStyle::Maximized);
  ASSERT_EQ(ProcessRecorder::exits().size(), 1);
  // The kind tells this exit from that of the end button, which records End.
  EXPECT_EQ(ProcessRecorder::exits()[0].kind, platform::ExitKind::Restart);
}

TEST_F(ConsoleButtons, SettingsButtonHidesEndAndRestart) {
  // Shown first, so that the check below sees the button being hidden by the click.
  console().Restart->show();
  console().Command3_Click();
  EXPECT_TRUE(console().ende->isHidden());
  EXPECT_TRUE(console().Restart->isHidden());
  EXPECT_TRUE(Settings::instance().isVisible());
}

// The check keeps the number at the start of the entry and accepts 1 to 32. "07" becomes "7" and
// "12abc" becomes "12". "0", "33", "-4" and "abc" are refused, which empties the box and shows the
// error. An empty box is left alone without an error. "12.5" is within range and stays a fraction,
// written with a decimal comma.
TEST_F(ConsoleButtons, CameraNumberCheck) {
  struct Case {
    const char* typed;
    const char* after;
    bool error;
  };
  const Case cases[] = {
      {"07", "7", false}, {"12abc", "12", false}, {" 5", "5", false},      {"32", "32", false},
      {"1", "1", false},  {"", "", false},        {"0", "", true},         {"33", "", true},
      {"abc", "", true},  {"-4", "", true},       {"12.5", "12,5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Emptied per row, so that the count below is that of a single check.
    MsgBoxScript::clear();
    console().Cam[2]->setText(QString::fromUtf8(c.typed));
    // The index tells the handler which box to check, so it has to match the box filled above.
    console().Cam_LostFocus(2);
    EXPECT_EQ(console().Cam[2]->text(), QString::fromUtf8(c.after));
    // Asserted, since last() below needs a message to read.
    ASSERT_EQ(MsgBoxScript::shown().size(), c.error ? 1 : 0);
    if (c.error) {
      EXPECT_EQ(MsgBoxScript::last().text,
                QStringLiteral("Fehler ! Bitte geben Sie die Kameranummer an (1 - 32)."));
      EXPECT_EQ(MsgBoxScript::last().title, QStringLiteral("QUENDAL - Fehler"));
    }
  }
}

// The check runs when the box loses the focus to another control, not when the window
// is deactivated or a popup opens over it.
TEST_F(ConsoleButtons, CameraNumberCheckOnlyWhenTheFocusMovesOn) {
  struct Case {
    const char* what;
    Qt::FocusReason reason;
    bool checked;
  };
  const Case cases[] = {
      {"tab", Qt::TabFocusReason, true},
      {"back tab", Qt::BacktabFocusReason, true},
      {"mouse", Qt::MouseFocusReason, true},
      {"other", Qt::OtherFocusReason, true},
      {"window deactivated", Qt::ActiveWindowFocusReason, false},
      {"popup", Qt::PopupFocusReason, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MsgBoxScript::clear();
    // 40 is outside 1 to 32, so each check that runs leaves a trace: the box is emptied and one
    // message appears. If the check is skipped, 40 stays.
    console().Cam[4]->setText(QStringLiteral("40"));
    // The event is built by hand to choose its reason. sendEvent delivers it before returning, so
    // the result can be read on the next line.
    QFocusEvent focusOut(QEvent::FocusOut, c.reason);
    QApplication::sendEvent(console().Cam[4], &focusOut);
    EXPECT_EQ(console().Cam[4]->text(), c.checked ? QString() : QStringLiteral("40"));
    EXPECT_EQ(MsgBoxScript::shown().size(), c.checked ? 1 : 0);
  }
}

// Three clicks, one deletion. The first asks; the second finds another message in Meldung and asks
// again; the third finds the question still standing and writes the request.
TEST_F(ConsoleButtons, FaceDataDeletionAsksFirstThenWritesTheRequest) {
  console().datarecord[0]->setText(QStringLiteral("MM010219801234"));
  console().face_del->show();

  console().face_del_Click();
  EXPECT_EQ(console().Meldung->text(), Question);
  EXPECT_FALSE(QFile::exists(nativePath(DelIni)));

  // Another message in between cancels the question.
  console().Meldung->setText(QStringLiteral("Etwas anderes"));
  console().face_del_Click();
  EXPECT_EQ(console().Meldung->text(), Question);
  EXPECT_FALSE(QFile::exists(nativePath(DelIni)));

  console().face_del_Click();
  // The request names the guest by the first data field, and the button is hidden afterwards so
  // that it cannot be sent twice.
  EXPECT_EQ(ini(DelIni, "del", "nr"), QStringLiteral("MM010219801234"));
  EXPECT_EQ(console().Meldung->text(), QStringLiteral("Bild gelöscht."));
  EXPECT_TRUE(console().face_del->isHidden());
}

// Without a guest number the confirming click has nothing to name, so it must write no file,
// report no success and keep the button.
TEST_F(ConsoleButtons, FaceDataDeletionWithoutAGuestRequestsNothingAndReportsNothing) {
  console().face_del->show();
  console().face_del_Click();
  // Makes sure that the next click really is the confirming one.
  ASSERT_EQ(console().Meldung->text(), Question);
  console().face_del_Click();
  EXPECT_FALSE(QFile::exists(nativePath(DelIni)));
  EXPECT_NE(console().Meldung->text(), QStringLiteral("Bild gelöscht."));
  EXPECT_FALSE(console().face_del->isHidden());
  // The question was taken back: the next click asks again instead of deleting.
  console().datarecord[0]->setText(QStringLiteral("MM010219801234"));
  // A number is there now, so if the old question still counted, this click would delete at once.
  // It has to ask first.
  console().face_del_Click();
  EXPECT_EQ(console().Meldung->text(), Question);
  EXPECT_FALSE(QFile::exists(nativePath(DelIni)));
}

// Choosing a display sets a floor of index 3, which is 15 seconds, under the start delay. Index 1
// (5 seconds) rises to 3, while index 4 (20 seconds) stays. "No LCD" changes nothing, not even an
// empty selection of -1.
TEST_F(ConsoleButtons, DisplayChosenRaisesTheStartDelayToFifteenSeconds) {
  struct Case {
    int delay;    // Combo1 index before
    int display;  // LCD index of station 2 (0: "No LCD")
    int delayAfter;
  };
  const Case cases[] = {
      {1, 3, 3}, {0, 1, 3}, {2, 9, 3}, {3, 2, 3}, {4, 3, 4}, {5, 3, 5}, {1, 0, 1}, {-1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delay << "/" << c.display);
    // Filled only when empty, because the rounds share one console and a second filling would
    // lengthen the list.
    if (console().Combo1->count() == 0)
      console().Combo1->addItems({"0", "5", "10", "15", "20", "30"});
    for (QComboBox* lcd : console().LCD) {
      if (lcd->count() == 0)
        lcd->addItems(
            {"No LCD", "Com1", "Com2", "Com3", "Com4", "Com5", "Com6", "Com7", "Com8", "Com9"});
      // The other stations are put back to "No LCD", so that station 2 alone decides the result.
      lcd->setCurrentIndex(0);
    }
    // Set after the displays were reset, so the round starts from exactly this delay.
    console().Combo1->setCurrentIndex(c.delay);
    console().LCD[2]->setCurrentIndex(c.display);
    console().LCD_Click(2);
    EXPECT_EQ(console().Combo1->currentIndex(), c.delayAfter);
  }
}

// Several independent clicks in one test on one console. Recorders are not cleared in between, so
// the shell count at the end also shows that no earlier button opened anything.
TEST_F(ConsoleButtons, SmallButtons) {
  console().Label1_DblClick();
  EXPECT_EQ(ini(startup::clIni(), "temp", "LoadAll"), QStringLiteral("1"));
  EXPECT_EQ(console().Meldung->text(),
            QStringLiteral("Beim nächsten Start werden Daten komplett neu geladen."));

  // The document button is there when the reader form found its scanner.
  platform::ScriptedDocumentScanner scanner;
  // The scanner is a local object known to the platform by its address. The form that uses it is
  // unloaded and the pointer taken back before the test goes on.
  platform::installDocumentScanner(&scanner);
  console().IDpic_Click();
  EXPECT_TRUE(MRZ_Main::instance().isLoadDone());
  // The interval is in milliseconds, so the form's timer runs every ten seconds.
  EXPECT_EQ(MRZ_Main::instance().Timer1->interval(), 10000);
  EXPECT_TRUE(MRZ_Main::instance().isVisible());
  EXPECT_EQ(MRZ_Main::instance().size(),
            QSize(startup::twipsToPixels(12645), startup::twipsToPixels(4935)));
  forms::Unload<MRZ_Main>();
  platform::installDocumentScanner(nullptr);

  // Old text in a guest field, to see that starting a new guest clears it.
  console().datarecord[1]->setText(QStringLiteral("Alt"));
  console().GastNew_Click();
  EXPECT_EQ(console().datarecord[1]->text(), QString());
  EXPECT_TRUE(GastNeu::instance().isVisible());
  EXPECT_EQ(GastNeu::instance().parentWidget(), &console());  // owned by the console

  // Started here so that the check below can see the click stop it.
  MessCenterF::instance().Timer1->start(1000);
  console().MessCenter_Click();
  // The message centre must have settled before its timer and visibility are read.
  ASSERT_TRUE(testsupport::messagesSettled());
  EXPECT_FALSE(MessCenterF::instance().Timer1->isActive());
  EXPECT_TRUE(MessCenterF::instance().isVisible());
  EXPECT_EQ(MessCenterF::instance().parentWidget(), &console());  // owned by the console

  // Activating the console keeps a shown Settings form in front and opens no hidden one.
  console().Form_Activate();
  // exists is asked first, because instance() would create the form whose absence is being
  // checked.
  EXPECT_FALSE(forms::exists<Settings>() && Settings::instance().isVisible());
  Settings::instance().Show();
  console().Form_Activate();
  EXPECT_TRUE(Settings::instance().isVisible());

  console().CovidListe_Click();
  ASSERT_EQ(ProcessRecorder::shellOpens().size(), 1);
  EXPECT_EQ(ProcessRecorder::shellOpens()[0].target,
            QStringLiteral("c:\\ProgramData\\Qor\\quendal\\CovidLog"));
}

// Counts the raise requests a window gets (Qt tells a raised window of its new z-order).
class RaiseCounter : public QObject {
 public:
  int raises = 0;

 protected:
  // Returning false passes the event on to the window, so counting does not change how the window
  // behaves.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ZOrderChange) ++raises;
    return false;
  }
};

// Runs with real windows and real activation, unlike the direct Form_Activate call above. The
// waits are needed because activation comes from the window system some time after the request.
TEST_F(ConsoleButtons, ActivatingTheConsoleBringsAShownSettingsFormToTheFront) {
  cMain& c = console();
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  // Activated with no Settings form on screen: none is created or shown.
  c.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&c));
  EXPECT_FALSE(forms::exists<Settings>());

  Settings& settings = Settings::instance();
  settings.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
  settings.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
  // Installed once the form is on screen and active, so that its own first showing is not counted.
  RaiseCounter counter;
  settings.installEventFilter(&counter);

  // The user clicks the console: it comes in front and brings the form back over itself.
  c.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&c));
  // At least one, since the number of raise events for one activation is not fixed.
  EXPECT_GE(counter.raises, 1);
  EXPECT_TRUE(settings.isVisible());

  // Hidden again, the form is left hidden by the next activation (another window is
  // activated first, so that the console is activated anew).
  settings.hide();
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  // The counter still holds the raises from the first part and must start at 0 for the hidden
  // form.
  counter.raises = 0;
  c.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&c));
  // A raise here would mean that the console reached for a form the user had put away.
  EXPECT_EQ(counter.raises, 0);
  EXPECT_TRUE(settings.isHidden());
}

}  // namespace
