// Every form staff open, as it opens (and each page of the settings form): every caption,
// button and check box is read whole, no caption lies over a control or under another
// control, no two controls that take input overlap, each lies inside its window, and
// every label shows its text as written. Each form is kept as a picture in the folder
// QUENDAL_LAYOUT_SHOTS names (when set), to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <functional>

#include "admission/covid3g.h"
#include "admission/gastdaliste.h"
#include "admission/oasistemp.h"
#include "biometrics/snapshot_anzeige.h"
#include "biometrics/webcamcapture.h"
#include "biometrics/webcampic.h"
#include "biometrics/webcampic2.h"
#include "devices/chipgast.h"
#include "devices/qn_chipcard.h"
#include "messages/messcenterf.h"
#include "platform/document_scanner.h"
#include "registration/gastcontrol.h"
#include "registration/gastneu.h"
#include "registration/mrz_main.h"
#include "registration/uniz.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/layout_checks.h"
#include "startup/settings_form.h"
#include "startup/twips.h"
#include "support/message_centre.h"
#include "tracking/tr5controll.h"

namespace {

using layoutcheck::name;
using layoutcheck::paintedAbove;

struct FormCase {
  const char* name;
  // Opens the form as staff open it and returns its window.
  std::function<QWidget*()> open;
};

// Whether the widget paints over what lies below it.
bool paintsOver(const QWidget* w) {
  if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
  if (qobject_cast<const QGroupBox*>(w)) return false;  // a frame around its controls
  if (const auto* label = qobject_cast<const QLabel*>(w))
    return !label->text().isEmpty() || !label->pixmap().isNull() || label->autoFillBackground() ||
           label->frameShape() != QFrame::NoFrame;
  // A plain container (a page, a panel) paints only when it fills its background.
  if (w->metaObject() == &QWidget::staticMetaObject) return w->autoFillBackground();
  return true;
}

bool insideInputControl(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (forms::takesInput(p)) return true;
  return false;
}

// The character keys of a keypad: squares of 495 twips on a grid of 480, their edges lie
// on each other by design.
bool keyGrid(const QWidget* a, const QWidget* b) {
  return a->objectName().startsWith(QLatin1String("ZeichenU")) &&
         b->objectName().startsWith(QLatin1String("ZeichenU"));
}

QRect placeIn(const QWidget* w, const QWidget* window) {
  return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The checks on one shown window; `state` names it in the messages.
// Returns the number of captions read.
int expectReadable(const QWidget* window, const std::string& state) {
  QList<const QWidget*> shown;
  const QRect inside(QPoint(0, 0), window->size());
  // A control wholly outside the window is hidden by the window's size (a settings area
  // that the window opens by widening); it is not shown.
  for (const QWidget* w : window->findChildren<QWidget*>())
    if (w->window() == window->window() && w->isVisibleTo(window) &&
        inside.intersects(placeIn(w, window)))
      shown << w;
  int read = 0;
  for (const QWidget* w : shown) {
    const std::string where = state + ": " + name(w).toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << where;
      if (label->text().trimmed().isEmpty() || insideInputControl(label, window)) continue;
      ++read;
      const std::string said = where + " \"" + label->text().toStdString() + "\"";
      EXPECT_EQ(layoutcheck::labelShortfall(label), "") << said << " is cut";
      const QRect text = layoutcheck::textRect(label, window);
      EXPECT_TRUE(inside.contains(text)) << said << " leaves the window";
      for (const QWidget* other : shown) {
        if (other == label || !paintsOver(other) || other->isAncestorOf(label) ||
            label->isAncestorOf(other))
          continue;
        const bool over = placeIn(other, window).intersects(text);
        if (!over) continue;
        // A caption that leaves a gap of blanks for its box ("ab      Jahre") has the box
        // over the gap by design.
        if (paintedAbove(other, label) && forms::takesInput(other) &&
            label->text().contains(QStringLiteral("     ")))
          continue;
        if (paintedAbove(other, label))
          ADD_FAILURE() << said << " lies under " << name(other).toStdString();
        else if (forms::takesInput(other) && !insideInputControl(other, window))
          ADD_FAILURE() << said << " lies over " << name(other).toStdString();
      }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      if (button->text().trimmed().isEmpty() || insideInputControl(button, window)) continue;
      ++read;
      EXPECT_EQ(layoutcheck::captionShortfall(button), "")
          << where << " \"" << button->text().toStdString() << "\" is cut";
    }
    if (forms::takesInput(w) && !insideInputControl(w, window)) {
      EXPECT_TRUE(inside.contains(placeIn(w, window))) << where << " leaves the window";
      for (const QWidget* other : shown) {
        if (other <= w || !forms::takesInput(other) || insideInputControl(other, window) ||
            other->isAncestorOf(w) || w->isAncestorOf(other) || keyGrid(w, other))
          continue;
        EXPECT_FALSE(placeIn(w, window).intersects(placeIn(other, window)))
            << where << " and " << name(other).toStdString() << " overlap";
      }
    }
  }
  return read;
}

void keepPicture(QWidget* window, const std::string& state) {
  const QString folder = qEnvironmentVariable("QUENDAL_LAYOUT_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QString file = QString::fromStdString(state);
  file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
  window->grab().save(folder + QLatin1Char('/') + file + QStringLiteral(".png"));
}

template <class F>
QWidget* shown() {
  F& form = forms::instance<F>();
  form.Show();
  return &form;
}

const FormCase Forms[] = {
    {"GastNeu", [] { return shown<GastNeu>(); }},
    {"GastControl", [] { return shown<GastControl>(); }},
    {"MRZ_Main",
     [] {
       cMain::instance().IDpic_Click();
       return static_cast<QWidget*>(&MRZ_Main::instance());
     }},
    {"uniZ",
     [] {
       cMain::instance().cUni_Click();
       return static_cast<QWidget*>(&uniZ::instance());
     }},
    {"MessCenterF",
     [] {
       cMain::instance().MessCenter_Click();
       testsupport::messagesSettled();
       // While messages are read: the read button, and the longest caption of the next.
       MessCenterF& centre = MessCenterF::instance();
       centre.messread->show();
       centre.lookfilial->setText(QStringLiteral("nächste Filial Nachricht abrufen"));
       return static_cast<QWidget*>(&centre);
     }},
    {"GastDaListe", [] { return shown<GastDaListe>(); }},
    {"covid3G", [] { return shown<covid3G>(); }},
    {"OASIStemp", [] { return shown<OASIStemp>(); }},
    {"QN_chipcard", [] { return shown<QN_chipcard>(); }},
    {"chipgast", [] { return shown<chipgast>(); }},
    {"webcamcapture",
     [] {
       cMain::instance().makepic_Click();
       return static_cast<QWidget*>(&webcamcapture::instance());
     }},
    {"webcampic", [] { return shown<webcampic>(); }},
    {"webcampic2",
     [] {
       cMain::instance().makepic_Click();
       webcamcapture::instance().cmdsave2_Click();
       return static_cast<QWidget*>(&webcampic2::instance());
     }},
    {"Snapshot_Anzeige", [] { return shown<Snapshot_Anzeige>(); }},
    {"TR5Controll", [] { return shown<TR5Controll>(); }},
    {"TR5Controll with its settings area",
     [] {
       // As the right password opens it: the window widened to its settings area.
       TR5Controll& tracking = forms::instance<TR5Controll>();
       tracking.Show();
       tracking.resize(startup::twipsToPixels(TR5Controll::SettingsWidth), tracking.height());
       return static_cast<QWidget*>(&tracking);
     }},
};

class FormsLayout : public ::testing::Test {
 protected:
  void SetUp() override { platform::installDocumentScanner(&scanner_); }
  void TearDown() override {
    forms::unloadAll();
    platform::installDocumentScanner(nullptr);
  }
  platform::ScriptedDocumentScanner scanner_;  // the document reader form's scanner is there
};

TEST_F(FormsLayout, EveryFormStaffOpenIsReadWholeAndApart) {
  int read = 0;
  for (const FormCase& form : Forms) {
    SCOPED_TRACE(form.name);
    QWidget* window = form.open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible()) << form.name;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 20000)) << form.name;
    read += expectReadable(window, form.name);
    keepPicture(window, form.name);
    forms::unloadAll();
  }
  EXPECT_GT(read, 100);
}

TEST_F(FormsLayout, EveryPageOfTheSettingsFormIsReadWholeAndApart) {
  cMain::instance().Load();
  Settings& s = Settings::instance();
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  for (int tab = 0; tab < s.TabStrip1->count(); ++tab) {
    QTest::mouseClick(s.TabStrip1, Qt::LeftButton, {}, s.TabStrip1->tabRect(tab).center());
    ASSERT_EQ(s.visiblePage(), tab);
    // The hygiene polling's fault captions, the longest its boxes show.
    for (int i = 0; i < 6; ++i) {
      s.HS[i]->setText(QStringLiteral("Spender %1 OK-war Fehler").arg(i));
      s.HT[i]->setText(QStringLiteral("Thermalkamera %1 OK-war Fehler").arg(i));
    }
    const std::string state = "Settings " + s.TabStrip1->tabText(tab).toStdString();
    EXPECT_GT(expectReadable(&s, state), 3) << state;
    keepPicture(&s, state);
  }
}

// The administrator panel of the console with its gate box, read on its own.
TEST_F(FormsLayout, TheAdministratorPanelIsReadWholeAndApart) {
  cMain& c = cMain::instance();
  c.Load();
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  for (QWidget* w : {c.setuppic, static_cast<QWidget*>(c.Restart), static_cast<QWidget*>(c.ButtUp)})
    w->show();
  // The gate polling's longest caption of a gate box.
  for (QCheckBox* gate : c.GI) gate->setText(QStringLiteral("OK-war Fehler"));
  EXPECT_GT(expectReadable(c.setuppic, "administrator panel"), 20);
  keepPicture(c.setuppic, "administrator panel");
}

}  // namespace
