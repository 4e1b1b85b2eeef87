// Every form closed by its window rather than by its own close picture or button: the
// window manager's close (the title bar, the system menu) does what the form's own close
// does. A form without a close of its own is unloaded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "admission/covid3g.h"
#include "admission/gastdaliste.h"
#include "admission/oasistemp.h"
#include "biometrics/snapshot_anzeige.h"
#include "biometrics/userinfoform.h"
#include "biometrics/webcamcapture.h"
#include "biometrics/webcampic.h"
#include "biometrics/webcampic2.h"
#include "devices/chipgast.h"
#include "devices/qn_chipcard.h"
#include "messages/messcenterf.h"
#include "platform/process.h"
#include "registration/gastcontrol.h"
#include "registration/gastneu.h"
#include "registration/mobile.h"
#include "registration/mrz_main.h"
#include "registration/registration_fixture.h"
#include "registration/uniz.h"
#include "tracking/tr5controll.h"

namespace {

using platform::ProcessRecorder;

// What a close left: the form loaded or not, its window shown, its running timers, and
// the program's ends asked for.
struct AfterClose {
  bool loaded = false;
  bool shown = false;
  QStringList runningTimers;
  qsizetype ends = 0;
  bool operator==(const AfterClose&) const = default;
};

void PrintTo(const AfterClose& a, std::ostream* os) {
  *os << "loaded " << a.loaded << ", shown " << a.shown << ", timers ["
      << a.runningTimers.join(u',').toStdString() << "], ends " << a.ends;
}

struct FormCase {
  const char* name;
  std::function<forms::Form&()> form;
  const char* ownClose;  // the form's close control; nullptr: it has none
};

class WindowClose : public testsupport::RegistrationFixture {
 protected:
  // The window manager's close: the window system tells the window to close.
  static void closeByWindowManager(QWidget& window) {
    ASSERT_TRUE(window.windowHandle());
    window.windowHandle()->close();
  }
  // The events that follow a close: queued calls and the deletion of unloaded forms.
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  static AfterClose after(const FormCase& k, const QPointer<forms::Form>& form) {
    settle();
    AfterClose a;
    a.loaded = forms::IsFormLoaded(QString::fromLatin1(k.name));
    a.shown = form && form->isVisible();
    if (form)
      for (const QTimer* timer : form->findChildren<QTimer*>())
        if (timer->isActive()) a.runningTimers << timer->objectName();
    a.ends = ProcessRecorder::exits().size();
    return a;
  }
  // The form shown as a window of its own (its load, which talks to devices and peers, is
  // not what is tested here).
  static QPointer<forms::Form> shownForm(const FormCase& k) {
    forms::Form& form = k.form();
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form)) << k.name;
    return &form;
  }
  void startAfresh() {
    forms::unloadAll();
    ProcessRecorder::clear();
  }
};

TEST_F(WindowClose, TheWindowsCloseDoesWhatTheFormsOwnCloseDoes) {
  const FormCase cases[] = {
      {"cMain", []() -> forms::Form& { return cMain::instance(); }, "RX"},
      {"Settings", []() -> forms::Form& { return Settings::instance(); }, "setend"},
      {"GastNeu", []() -> forms::Form& { return GastNeu::instance(); }, "setend"},
      {"GastControl", []() -> forms::Form& { return GastControl::instance(); }, "setend"},
      {"uniZ", []() -> forms::Form& { return uniZ::instance(); }, "setend"},
      {"Mobile", []() -> forms::Form& { return Mobile::instance(); }, "RX"},
      {"TR5Controll", []() -> forms::Form& { return TR5Controll::instance(); }, "RX"},
      {"MessCenterF", []() -> forms::Form& { return MessCenterF::instance(); }, "setend"},
      {"chipgast", []() -> forms::Form& { return chipgast::instance(); }, "RX"},
      {"QN_chipcard", []() -> forms::Form& { return QN_chipcard::instance(); }, "btnQuit"},
      {"covid3G", []() -> forms::Form& { return covid3G::instance(); }, "Hide"},
      {"GastDaListe", []() -> forms::Form& { return GastDaListe::instance(); }, "Hide"},
      {"webcamcapture", []() -> forms::Form& { return webcamcapture::instance(); }, "setend"},
      {"webcampic", []() -> forms::Form& { return webcampic::instance(); }, "setend"},
      {"webcampic2", []() -> forms::Form& { return webcampic2::instance(); }, "setend"},
      {"UserInfoForm", []() -> forms::Form& { return UserInfoForm::instance(); }, "btnCancel"},
      {"start", []() -> forms::Form& { return start::instance(); }, "RX"},
      {"MRZ_Main", []() -> forms::Form& { return MRZ_Main::instance(); }, nullptr},
      {"OASIStemp", []() -> forms::Form& { return OASIStemp::instance(); }, nullptr},
      {"Snapshot_Anzeige", []() -> forms::Form& { return Snapshot_Anzeige::instance(); }, nullptr},
  };
  for (const FormCase& k : cases) {
    SCOPED_TRACE(k.name);
    // The form's own close, clicked as shown.
    startAfresh();
    AfterClose byOwnClose{false, false, {}, 0};  // no close of its own: unloaded
    if (k.ownClose) {
      const QPointer<forms::Form> form = shownForm(k);
      auto* control = form->findChild<QWidget*>(QString::fromLatin1(k.ownClose));
      ASSERT_TRUE(control);
      control->show();  // some are shown only in some states
      QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
      byOwnClose = after(k, form);
    }

    // The window manager's close.
    startAfresh();
    const QPointer<forms::Form> form = shownForm(k);
    closeByWindowManager(*form);
    EXPECT_EQ(after(k, form), byOwnClose);
  }
}

}  // namespace
