// The console's layout over every arrangement the branch settings allow: no two visible
// controls that take input (buttons, boxes, lists, clickable pictures) overlap, apart from
// the designed overlays; each lies inside the window; each guest field has its caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>

#include "admission/covid3g.h"
#include "admission/gastdaliste.h"
#include "messages/messcenterf.h"
#include "platform/windows.h"
#include "startup/cmain.h"
#include "startup/forms.h"
#include "startup/layout_checks.h"
#include "startup/start.h"
#include "startup/twips.h"
#include "support/data_root.h"
#include "support/message_centre.h"
#include "support/wait.h"

namespace {

using startup::twipsToPixels;
using testsupport::putFile;

// The settings switches that change what the console shows and where.
struct Variant {
  bool gate = false;       // gate 1 with its input and IO module: the gate panel
  bool pictures = false;   // guest pictures: the photo strip at its first place
  bool camFace = false;    // camera and face recognition on: the strip stays without pictures
  bool counter = false;    // people counter panel
  bool noAddress = false;  // NDAD: address block hidden, new-guest button moved up
  bool noNotes = false;    // NDV: notes field hidden, new-guest button moved up
  bool noDetails = false;  // NDFP: birth name, alias and birth place hidden
  bool blocker = false;    // window blocker: the console keeps the whole screen height
  bool pager = false;      // pager found: the page buttons
  QString describe() const {
    QStringList on;
    const std::pair<bool, const char*> flags[] = {
        {gate, "gate"},       {pictures, "pictures"}, {camFace, "camera+face"},
        {counter, "counter"}, {noAddress, "NDAD"},    {noNotes, "NDV"},
        {noDetails, "NDFP"},  {blocker, "winb"},      {pager, "pager"}};
    for (const auto& [set, name] : flags)
      if (set) on << QString::fromLatin1(name);
    return on.isEmpty() ? QStringLiteral("plain") : on.join(QLatin1Char('+'));
  }
};

// Arrangement number `bits` (0 to 127): every combination of the switches that move or hide
// controls, and the others along; the detail fields are shown for three numbers, hidden for
// the next three.
Variant arrangement(int bits) {
  Variant v;
  v.gate = bits & 1;
  v.pictures = bits & 2;
  v.counter = bits & 4;
  v.noAddress = bits & 8;
  v.noNotes = bits & 16;
  v.pager = bits & 32;
  v.camFace = bits & 64;
  v.noDetails = (bits / 3) % 2 == 1;
  v.blocker = (bits % 5) == 0;
  return v;
}

// The demo station's own arrangement (its branch settings as the demo's central server
// seeds them): gate 1 with its IO module, guest pictures, the people counter, every guest
// field shown, no pager.
Variant demoArrangement() {
  Variant v;
  v.gate = v.pictures = v.counter = true;
  return v;
}

// The arrangements whose texts are read: every third of the numbered ones and the demo's.
QList<Variant> arrangementsToRead() {
  QList<Variant> list;
  for (int bits = 0; bits < 128; bits += 3) list << arrangement(bits);
  list << demoArrangement();
  return list;
}

// Controls the layout must keep apart: the designed overlays are left out.
bool takesInput(const QWidget* w) {
  return forms::takesInput(w);
}

bool isOverlay(const QWidget* w) {
  static const QStringList overlays{"Label37", "backg", "Label26", "InputM", "setuppic"};
  return overlays.contains(w->objectName());
}

// A control inside another input control (a list's header, a combo's box) is that control's.
bool insideInputControl(const QWidget* w, const QWidget* console) {
  for (const QWidget* p = w->parentWidget(); p && p != console; p = p->parentWidget())
    if (takesInput(p)) return true;
  return false;
}

bool onPanel(const QWidget* w, const cMain& c) {
  return c.setuppic->isAncestorOf(w);
}

struct Placed {
  const QWidget* widget;
  QRect rect;  // in console coordinates
};

QList<Placed> inputControls(const cMain& c) {
  QList<Placed> out;
  for (const QWidget* w : c.findChildren<QWidget*>()) {
    if (w->window() != &c || !w->isVisibleTo(&c) || isOverlay(w) || !takesInput(w) ||
        insideInputControl(w, &c))
      continue;
    out.append({w, QRect(w->mapTo(&c, QPoint(0, 0)), w->size())});
  }
  return out;
}

using layoutcheck::captionShortfall;
using layoutcheck::name;
using layoutcheck::paintedAbove;
using layoutcheck::text;
using layoutcheck::textRect;

// --- Texts a person must read -------------------------------------------------------------

// Whether the widget paints anything over what lies below it: an empty label without a
// background, or a control that lets the mouse through, does not.
bool paintsOver(const QWidget* w) {
  if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
  if (const auto* label = qobject_cast<const QLabel*>(w))
    return !label->text().isEmpty() || !label->pixmap().isNull() || label->autoFillBackground() ||
           label->frameShape() != QFrame::NoFrame;
  return true;
}

// Every shown caption, status line and notice of the console: its text is whole (not cut
// by its own label) and nothing but a designed overlay lies over it; no caption lies over a
// control of its own panel; every button's and check box's caption is whole.
void expectReadable(const cMain& c, const QString& state) {
  QList<const QWidget*> shown;
  for (const QWidget* w : c.findChildren<QWidget*>())
    if (w->window() == &c && w->isVisibleTo(&c) && !isOverlay(w)) shown << w;
  int checked = 0;
  for (const QWidget* w : shown) {
    const auto* label = qobject_cast<const QLabel*>(w);
    if (!label || label->text().trimmed().isEmpty() || insideInputControl(label, &c)) continue;
    ++checked;
    const std::string where = state.toStdString() + ": " + name(label).toStdString() + " \"" +
                              label->text().toStdString() + "\"";
    const QSize need = label->wordWrap()
                           ? QSize(label->width(), label->heightForWidth(label->width()))
                           : label->sizeHint();
    EXPECT_LE(need.width(), label->width()) << where << " is cut at the side";
    EXPECT_LE(need.height(), label->height()) << where << " is cut at the bottom";
    const QRect text = textRect(label, &c);
    EXPECT_TRUE(QRect(QPoint(0, 0), c.size()).contains(text)) << where << " leaves the window";
    for (const QWidget* other : shown) {
      if (other == label || !paintsOver(other) || other->isAncestorOf(label)) continue;
      const QRect over(other->mapTo(&c, QPoint(0, 0)), other->size());
      if (paintedAbove(other, label)) {
        // The administrator panel lies over the console as a whole.
        if (onPanel(other, c) && !onPanel(label, c)) continue;
        if (other == c.setuppic && !onPanel(label, c)) continue;
        EXPECT_FALSE(over.intersects(text)) << where << " lies under " << name(other).toStdString();
      } else if (takesInput(other) && !insideInputControl(other, &c) &&
                 onPanel(other, c) == onPanel(label, c)) {
        EXPECT_FALSE(over.intersects(text)) << where << " lies over " << name(other).toStdString();
      }
    }
  }
  for (const QWidget* w : shown) {
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button || button->text().trimmed().isEmpty() || insideInputControl(button, &c)) continue;
    ++checked;
    EXPECT_EQ(captionShortfall(button), "")
        << state.toStdString() << ": " << name(button).toStdString() << " \""
        << button->text().toStdString() << "\" is cut";
  }
  EXPECT_GT(checked, 15) << state.toStdString();
}

class ConsoleLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setWindowTitlesForTest(QStringList{});
    start::instance().vers->setText(start::instance().Bvers);
  }
  void TearDown() override {
    forms::unloadAll();
    platform::setWindowTitlesForTest(std::nullopt);
  }

  cMain& load(const Variant& v) {
    const auto flag = [](bool on) { return on ? QByteArray("1") : QByteArray("0"); };
    QByteArray body = "[settings]\r\nGpic=" + flag(v.pictures) + "\r\nSK=" + flag(v.camFace) +
                      "\r\nNDAD=" + flag(v.noAddress) + "\r\nNDV=" + flag(v.noNotes) +
                      "\r\nNDFP=" + flag(v.noDetails) + "\r\n";
    if (v.gate) body += "G1=1-12\r\n";
    body += "[clients]\r\nL5=1\r\nfa=" + flag(v.camFace) + "\r\nwinb=" + flag(v.blocker) +
            "\r\n[PCount]\r\nAktiv=" + flag(v.counter) + "\r\n";
    putFile(startup::clIni(), "[start]\r\nFL=17\r\n");
    putFile(DataFolder::file("17.ini"), body);
    putFile(DataFolder::Data + QStringLiteral("17c.ini"), body);
    cMain& c = cMain::instance();
    c.FindHIDDevice = [pager = v.pager] { return pager ? -1 : 0; };
    c.Load();
    return c;
  }

  // Shows every control that some state of the guest screen shows (a found guest with all
  // its buttons, several hits, the open administrator panel with a pending restart and an
  // update), leaving what the settings hid as it is.
  static void showEveryGuestState(cMain& c) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             c.SaveDatensatz, c.CheckIt,      c.GastNew,      c.MessCenter,
             c.IDpic,         c.face_del,     c.sendmess,     c.cUni,
             c.cUni2,         c.FPIdent,      c.FPenroll,     c.btnSelectionDelete,
             c.makepic,       c.chip_save[0], c.chip_save[1], c.Ergebnisse,
             c.lastfive,      c.ListLurado,   c.setuppic,     c.Restart,
             c.ButtUp,        c.pwd,          c.ButtGastDa,   c.suchfeld,
             c.suchfeld2,     c.picGO,        c.picSTOP,      c.PCountPM[0],
             c.PCountPM[1],   c.PrintOASIS,   c.Print1,       c.Print2})
      w->show();
  }

  static void expectNoOverlap(const cMain& c, const QString& variant) {
    const QList<Placed> controls = inputControls(c);
    ASSERT_GT(controls.size(), 40) << variant.toStdString();
    const QRect window(QPoint(0, 0), c.size());
    for (int i = 0; i < controls.size(); ++i) {
      const Placed& a = controls[i];
      EXPECT_TRUE(window.contains(a.rect))
          << variant.toStdString() << ": " << name(a.widget).toStdString() << " leaves the window";
      for (int k = i + 1; k < controls.size(); ++k) {
        const Placed& b = controls[k];
        // The administrator panel lies over the console as a whole.
        if (onPanel(a.widget, c) != onPanel(b.widget, c)) continue;
        EXPECT_FALSE(a.rect.intersects(b.rect))
            << variant.toStdString() << ": " << name(a.widget).toStdString() << " and "
            << name(b.widget).toStdString() << " overlap";
      }
      // Nothing else lies over it: a click on it reaches it (a designed overlay apart).
      const QWidget* top = c.childAt(a.rect.center());
      const bool underPanel =
          !onPanel(a.widget, c) && top && (top == c.setuppic || onPanel(top, c));
      if (!underPanel) {
        EXPECT_TRUE(top == a.widget || a.widget->isAncestorOf(top))
            << variant.toStdString() << ": " << name(a.widget).toStdString() << " lies under "
            << (top ? name(top).toStdString() : std::string("nothing"));
      }
    }
  }
};

TEST_F(ConsoleLayout, TheTestScreenIsAStationScreen) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->geometry().size(), QSize(1920, 1080));
  EXPECT_EQ(twipsToPixels(1440), 96);
}

TEST_F(ConsoleLayout, NoTwoInputControlsOverlapInAnyArrangement) {
  // Every combination of the switches that move or hide controls, and the others along.
  for (int bits = 0; bits < 128; ++bits) {
    const Variant v = arrangement(bits);
    cMain& c = load(v);
    showEveryGuestState(c);
    // The check button's three places: design, a found guest, a found guest's picture.
    for (const auto& [top, height] : {std::pair{7080, 1095}, {6960, 1095}, {8040, 885}}) {
      c.CheckIt->setGeometry(c.CheckIt->x(), twipsToPixels(top), c.CheckIt->width(),
                             twipsToPixels(height));
      expectNoOverlap(c, v.describe() + QStringLiteral(" CheckIt top %1").arg(top));
    }
    if (HasFailure()) return;
    forms::unloadAll();
  }
}

// A found guest on the console in every arrangement: every text there is whole and
// uncovered, with the check button at each of its places; the logo lies clear of it. The
// open administrator panel, with a restart pending and an update offered, is read too.
TEST_F(ConsoleLayout, TextsToReadAreWholeAndUncoveredInEveryArrangement) {
  int withDetails = 0;
  int withoutDetails = 0;
  for (const Variant& v : arrangementsToRead()) {
    (v.noDetails ? withoutDetails : withDetails)++;
    cMain& c = load(v);
    expectReadable(c, v.describe() + " idle");
    for (QWidget* w : std::initializer_list<QWidget*>{
             c.SaveDatensatz, c.CheckIt, c.sendmess, c.PrintOASIS, c.cUni, c.cUni2, c.Print1,
             c.Print2, c.ListLurado, c.MessCenter, c.IDpic})
      w->show();
    for (const auto& [top, height] : {std::pair{7080, 1095}, {6960, 1095}, {8040, 885}}) {
      c.CheckIt->setGeometry(c.CheckIt->x(), twipsToPixels(top), c.CheckIt->width(),
                             twipsToPixels(height));
      const QString state = v.describe() + QStringLiteral(" found guest, CheckIt top %1").arg(top);
      expectReadable(c, state);
      // The logo, where it shows, is seen whole.
      if (!c.Piclogo->isHidden()) {
        const QRect logo = QStyle::alignedRect(Qt::LeftToRight, c.Piclogo->alignment(),
                                               c.Piclogo->pixmap().deviceIndependentSize().toSize(),
                                               c.Piclogo->geometry());
        EXPECT_TRUE(c.Piclogo->geometry().contains(logo)) << state.toStdString();
        EXPECT_FALSE(c.CheckIt->geometry().intersects(logo)) << state.toStdString();
      }
    }
    showEveryGuestState(c);
    expectReadable(c, v.describe() + " administrator panel");
    if (HasFailure()) return;
    forms::unloadAll();
  }
  // The birth name, alias and birth place are read as well as left out.
  EXPECT_GT(withDetails, 10);
  EXPECT_GT(withoutDetails, 10);
}

// The guest key (24 characters with a full birth date) and the longest status (created,
// branch, block type, until) are seen whole in their fields.
TEST_F(ConsoleLayout, TheGuestKeyAndTheStatusFitTheirFields) {
  cMain& c = load({});
  const std::pair<int, QString> values[] = {
      {0, "MEANxy01021980BoMaHa12aW"},
      {15, "31.12.2025 23:59:59;10001;1;31.12.2026"},
  };
  for (const auto& [field, text] : values) {
    QLineEdit* box = c.datarecord[field];
    box->setText(text);
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QRect inside = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box);
    EXPECT_LE(box->fontMetrics().horizontalAdvance(text) + 4, inside.width())
        << "field " << field << ": " << text.toStdString();
  }
}

// A name longer than its field, written in by the search, shows its start: the part the
// staff read first, as on the identity card.
TEST_F(ConsoleLayout, ALongNameShowsItsStartInItsField) {
  cMain& c = load({});
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  const QString family = QStringLiteral("Wisniewski Van Der Heyden-Großmann-Schnarrenberger");
  const QString first = QStringLiteral("Anna-Katharina Maria-Theresia Friederike Luise Charlotte");
  std::array<QString, 16> record;
  record[0] = "WIANxy01021980";
  record[1] = family;
  record[2] = first;
  c.setRecordFields(record);
  for (int field : {1, 2}) {
    QLineEdit* box = c.datarecord[field];
    ASSERT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->width()) << field;
    EXPECT_EQ(box->cursorPosition(), 0) << field;
    // What the field paints is what it paints scrolled to its start.
    const QImage shown = box->grab().toImage();
    box->home(false);
    EXPECT_EQ(shown, box->grab().toImage()) << field;
  }
}

TEST_F(ConsoleLayout, TheCounterPanelShowsEveryControlWholeAndApart) {
  Variant v;
  v.counter = true;
  cMain& c = load(v);
  ASSERT_FALSE(c.picPCount->isHidden());
  showEveryGuestState(c);
  const QList<QWidget*> parts = c.picPCount->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_GE(parts.size(), 11);
  const QRect panel(QPoint(0, 0), c.picPCount->size());
  // Each state's texts, the widest numbers the counter gives and the signs' words fit.
  const std::pair<QLabel*, QStringList> texts[] = {
      {c.txtPCount, {"Einlass gestattet.", "Kein Einlass mehr !!!", "Server nicht erreichbar!"}},
      {c.txtCap, {"0", "-", "999"}},
      {c.txtMAX, {"0", "-", "999"}}};
  for (const auto& [label, list] : texts)
    for (const QString& text : list) {
      label->setText(text);
      EXPECT_LE(label->sizeHint().width(), label->width()) << text.toStdString();
      EXPECT_LE(label->sizeHint().height(), label->height()) << text.toStdString();
    }
  for (int i = 0; i < parts.size(); ++i) {
    const QWidget* a = parts[i];
    EXPECT_TRUE(panel.contains(a->geometry())) << name(a).toStdString() << " leaves the panel";
    if (const auto* label = qobject_cast<const QLabel*>(a)) {
      EXPECT_LE(label->sizeHint().width(), label->width()) << name(a).toStdString();
      EXPECT_LE(label->sizeHint().height(), label->height()) << name(a).toStdString();
    }
    for (int k = i + 1; k < parts.size(); ++k)
      EXPECT_FALSE(a->geometry().intersects(parts[k]->geometry()))
          << name(a).toStdString() << " and " << name(parts[k]).toStdString() << " overlap";
  }
  QStringList captions;
  for (const QLabel* label : c.picPCount->findChildren<QLabel*>()) captions << label->text();
  for (const char* text : {"People Counter", "anwesend", "von"})
    EXPECT_TRUE(captions.contains(QString::fromLatin1(text))) << text;
}

// The present-guests list opens at the counter panel's top (two thirds down the screen):
// heading, list, instruction and leaving symbol all lie on the screen.
TEST_F(ConsoleLayout, ThePresentGuestsListOpensWholeOnTheScreen) {
  Variant v;
  v.counter = true;
  cMain& c = load(v);
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  c.ButtGastDa->show();
  ASSERT_TRUE(c.ButtGastDa->isVisible());
  QTest::mouseClick(c.ButtGastDa, Qt::LeftButton);
  GastDaListe& list = GastDaListe::instance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  const QRect screen = list.screen()->geometry();
  EXPECT_EQ(list.y(), c.picPCount->mapToGlobal(QPoint(0, 0)).y());
  EXPECT_TRUE(screen.contains(list.frameGeometry())) << text(list.frameGeometry());
  const QRect form(QPoint(0, 0), list.size());
  for (const QWidget* part : list.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(form.contains(part->geometry())) << name(part).toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(part)) {
      EXPECT_LE(label->heightForWidth(label->width()) > 0 ? label->heightForWidth(label->width())
                                                          : label->sizeHint().height(),
                label->height())
          << name(part).toStdString();
    }
  }
  QStringList texts;
  for (const QLabel* label : list.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Anwesende Gäste"));
  EXPECT_TRUE(
      texts.contains("Wenn ein Gast das Lokal verlassen hat klciken Sie auf den Namen und "
                     "danach auf das Ausgangs- symbol. "));
  EXPECT_TRUE(list.GastWeg->isVisible());
}

// The forms that open over the console while guests are checked: the 3G proof form, the
// present-guests list and the message centre lie on the screen, apart from each other and
// clear of the search, its results, the guest fields, the check and the last admissions.
TEST_F(ConsoleLayout, TheFormsBesideTheChecksLeaveTheSearchAndEachOtherFree) {
  Variant v;
  v.counter = true;
  v.gate = true;
  cMain& c = load(v);
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  showEveryGuestState(c);
  c.setuppic->hide();
  covid3G& proof = covid3G::instance();
  proof.queue("13.12.2026;09:05:00;Meier;Mia;28.07.1955;;;;;;++EINLASS++");
  proof.Timer1_Timer();
  c.ButtGastDa_Click();
  // The window's first list read hides it again when nothing is listed: shown once it is in.
  MessCenterF::instance();
  ASSERT_TRUE(testsupport::messagesSettled());
  MessCenterF::instance().showOverConsole();
  const QList<QWidget*> forms{&proof, &GastDaListe::instance(), &MessCenterF::instance()};
  for (QWidget* form : forms) ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  const QRect screen = c.screen()->geometry();
  // The station's console has the whole screen and no window frames; frames that the test
  // platform adds (the console's and the form's) are allowed for.
  const auto frame = [](const QWidget* w) { return w->geometry().x() - w->frameGeometry().x(); };
  const auto placeOf = [&](const QWidget* form) {
    const int m = frame(form) + frame(&c);
    return form->geometry().adjusted(m, m, -m, -m);
  };
  for (int i = 0; i < forms.size(); ++i) {
    const QRect place = placeOf(forms[i]);
    const std::string form = forms[i]->objectName().toStdString();
    EXPECT_TRUE(screen.contains(place)) << form << " at " << text(place);
    for (int k = i + 1; k < forms.size(); ++k)
      EXPECT_FALSE(place.intersects(placeOf(forms[k])))
          << form << " and " << forms[k]->objectName().toStdString();
    for (const QWidget* part : std::initializer_list<const QWidget*>{
             c.suchfeld, c.suchfeld2, c.suchen, c.Ergebnisse, c.CheckIt, c.lastfive,
             c.datarecord[1], c.datarecord[15], c.Label37, c.StatusEinlass, c.picPCount}) {
      const QRect at(part->mapToGlobal(QPoint(0, 0)), part->size());
      if (forms[i] == &GastDaListe::instance() && part == c.picPCount) continue;  // its anchor
      EXPECT_FALSE(place.intersects(at)) << form << " covers " << name(part).toStdString();
    }
  }
}

// The windows that open over the console while guests are checked (the 3G proof form with
// a guest waiting, the present-guests list, the message centre) lie over nothing of the
// opened administrator panel, also when the proof form's time to come back comes.
TEST_F(ConsoleLayout, NoWindowLiesOverTheOpenAdministratorPanel) {
  cMain& c = load(demoArrangement());
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  covid3G& proof = covid3G::instance();
  proof.Timer1->setInterval(100);  // its coming back, quicker than the station's 6 seconds
  proof.queue("13.12.2026;09:05:00;Meier;Mia;28.07.1955;;;;;;++EINLASS++");
  c.ButtGastDa_Click();
  MessCenterF::instance();
  ASSERT_TRUE(testsupport::messagesSettled());
  MessCenterF::instance().showOverConsole();
  WAIT_TRUE_WITHIN(proof.isVisible(), 20000);
  const QList<QWidget*> forms{&proof, &GastDaListe::instance(), &MessCenterF::instance()};
  for (QWidget* form : forms) ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

  QTest::mouseDClick(c.versinfo, Qt::LeftButton);
  ASSERT_TRUE(c.setuppic->isVisible());
  QSignalSpy comings(proof.Timer1, &QTimer::timeout);
  WAIT_TRUE_WITHIN(comings.count() >= 3, 20000);

  int controls = 0;
  for (const QWidget* control : c.setuppic->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!control->isVisible()) continue;
    ++controls;
    const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
    for (const QWidget* window : QApplication::topLevelWidgets())
      if (window != &c && window->isVisible())
        EXPECT_FALSE(window->frameGeometry().intersects(at))
            << name(window).toStdString() << " lies over " << name(control).toStdString();
  }
  EXPECT_GT(controls, 40);
}

TEST_F(ConsoleLayout, TheSettingsMoveAndHideWhatTheyName) {
  Variant second;  // neither gate panel nor camera: the strip moves into the panel's place
  second.pictures = true;
  cMain& c = load(second);
  EXPECT_EQ(c.Pic[0]->x(), twipsToPixels(14520));
  forms::unloadAll();

  Variant first = second;
  first.gate = true;
  cMain& withGate = load(first);
  EXPECT_FALSE(withGate.Label37->isHidden());
  EXPECT_GT(withGate.Pic[0]->x(), withGate.Label37->geometry().right());
  forms::unloadAll();

  Variant hidden;
  hidden.noAddress = hidden.noNotes = hidden.noDetails = true;
  cMain& h = load(hidden);
  for (int field : {3, 4, 6, 7, 8, 9, 10, 11})
    EXPECT_TRUE(h.datarecord[field]->isHidden()) << field;
  for (const char* caption :
       {"Label6", "Label7", "Label9", "Label50", "Label10", "Label13", "Label14", "Label15"})
    EXPECT_TRUE(h.findChild<QWidget*>(caption)->isHidden()) << caption;
  EXPECT_EQ(h.GastNew->geometry().top(), twipsToPixels(6480));
  EXPECT_EQ(h.GastNew->height(), twipsToPixels(885));
}

TEST_F(ConsoleLayout, EveryShownGuestFieldHasItsCaptionAbove) {
  for (const bool hideSome : {false, true}) {
    Variant v;
    v.noAddress = v.noDetails = hideSome;
    cMain& c = load(v);
    for (int i = 0; i < 16; ++i) {
      const QLineEdit* field = c.datarecord[i];
      if (field->isHidden()) continue;
      const QLabel* caption = nullptr;
      for (const QLabel* label : c.findChildren<QLabel*>()) {
        const QRect r = label->geometry();
        if (!label->isHidden() && !label->text().isEmpty() && r.bottom() < field->y() &&
            field->y() - r.bottom() <= 2 && r.left() <= field->x() && r.right() > field->x())
          caption = label;
      }
      EXPECT_NE(caption, nullptr) << "field " << i << (hideSome ? " (some hidden)" : "");
    }
    forms::unloadAll();
  }
  // The captions the settings hide carry the texts staff know them by.
  cMain& c = load({});
  const std::pair<const char*, const char*> captions[] = {
      {"Label6", "Geburtsname"},
      {"Label7", "Spitzname / Aliasname"},
      {"Label9", "Geburtsort"},
      {"Label10", "PLZ"},
      {"Label13", "Wohnort"},
      {"Label15", "Telefon / Lieblingsgetränk / Vorlieben"},
      {"Label50", "(wenn nicht vorhanden dann leer lassen)"}};
  for (const auto& [label, text] : captions)
    EXPECT_EQ(c.findChild<QLabel*>(label)->text(), QString::fromUtf8(text)) << label;
}

}  // namespace
