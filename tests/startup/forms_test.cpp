#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "guest/guest_record.h"
#include "platform/codepage.h"
#include "startup/forms.h"
#include "startup/guest_file.h"

namespace {

class Probe : public forms::Form {
 public:
  Probe() : forms::Form(QStringLiteral("MRZ_Main")) {}
  int loads = 0;

 protected:
  void Form_Load() override { ++loads; }
};

class Other : public forms::Form {
 public:
  Other() : forms::Form(QStringLiteral("Other")) {}
};

TEST(Forms, OneInstanceLoadedOnceAndFoundByNameWithoutRegardToCase) {
  EXPECT_FALSE(forms::IsFormLoaded("mrz_main"));
  Probe& probe = forms::instance<Probe>();
  EXPECT_EQ(&probe, &forms::instance<Probe>());
  EXPECT_TRUE(forms::IsFormLoaded("mrz_main"));
  EXPECT_FALSE(forms::IsFormLoaded("mrz"));
  probe.Show();
  probe.Load();
  EXPECT_EQ(probe.loads, 1);
  EXPECT_TRUE(probe.isVisible());

  forms::instance<Other>();
  forms::Unload<Probe>();
  EXPECT_FALSE(forms::IsFormLoaded("MRZ_MAIN"));
  EXPECT_TRUE(forms::exists<Other>());
  // The next use creates a new form whose load runs again.
  forms::instance<Probe>().Load();
  EXPECT_EQ(forms::instance<Probe>().loads, 1);
  forms::unloadAll();
  EXPECT_FALSE(forms::exists<Other>());
  EXPECT_FALSE(forms::IsFormLoaded("Other"));
}

TEST(Forms, LostFocusRunsOnALeaveButNotWhileTheFormIsDestroyed) {
  auto* form = new Other;
  auto* first = new QLineEdit(form);
  auto* second = new QLineEdit(form);
  int leaves = 0;
  forms::onLostFocus(first, [&leaves] { ++leaves; });
  form->show();
  QApplication::setActiveWindow(form);
  first->setFocus(Qt::OtherFocusReason);
  QFocusEvent toPopup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(first, &toPopup);
  EXPECT_EQ(leaves, 0);
  second->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(leaves, 1);
  first->setFocus(Qt::OtherFocusReason);
  delete form;  // the focused field loses the focus as it goes
  EXPECT_EQ(leaves, 1);
}

// A form whose close picture unloads it, by a click or by a double-click.
class Closer : public forms::Form {
 public:
  Closer() : forms::Form(QStringLiteral("Closer")) {
    resize(200, 100);
    setend = new QLabel(QStringLiteral("X"), this);
    setend->setGeometry(150, 10, 40, 40);
    forms::onClick(setend, [] { forms::Unload<Closer>(); });
    forms::onDoubleClick(setend, [] { forms::Unload<Closer>(); });
  }
  ~Closer() override { unloadOnce(); }
  void Form_Unload() override { ++unloads; }
  QLabel* setend;
  static inline int unloads = 0;
};

TEST(Forms, AControlThatUnloadsItsOwnFormOutlivesItsEvent) {
  for (const bool doubleClick : {false, true}) {
    SCOPED_TRACE(doubleClick ? "double-click" : "click");
    Closer::unloads = 0;
    Closer& form = forms::instance<Closer>();
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPointer<Closer> alive(&form);

    if (doubleClick)
      QTest::mouseDClick(form.setend, Qt::LeftButton, {}, QPoint(20, 20));
    else
      QTest::mouseClick(form.setend, Qt::LeftButton, {}, QPoint(20, 20));

    // Unloaded at once: gone from the program's forms, its unload run, out of sight. The
    // widget itself goes once the event is delivered, without a second unload.
    EXPECT_FALSE(forms::exists<Closer>());
    EXPECT_EQ(Closer::unloads, 1);
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 30000));
    EXPECT_EQ(Closer::unloads, 1);
  }

  // Unloaded outside any event of its own, a form goes at once.
  Closer::unloads = 0;
  forms::instance<Closer>().Show();
  const QPointer<Closer> direct(&forms::instance<Closer>());
  forms::Unload<Closer>();
  EXPECT_TRUE(direct.isNull());
  EXPECT_EQ(Closer::unloads, 1);

  // One unloaded by its click goes, at the latest, when all forms are torn down.
  Closer& clicked = forms::instance<Closer>();
  clicked.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&clicked));
  const QPointer<Closer> waiting(&clicked);
  QTest::mouseClick(clicked.setend, Qt::LeftButton, {}, QPoint(20, 20));
  forms::unloadAll();
  EXPECT_TRUE(waiting.isNull());
  EXPECT_EQ(Closer::unloads, 2);
}

TEST(GuestFileReply, OnlyARealGuestFileCounts) {
  // Guest records of 16 fields; the second stored with a closing "---".
  const QByteArray a = QByteArray("65-66-67---68-69") + QByteArray("---70").repeated(14);
  const QByteArray b = QByteArray("71-72") + QByteArray("---73").repeated(15) + "---";
  struct Case {
    QByteArray reply;
    bool guestFile;
  } cases[] = {
      {a, true},
      {a + "\r\n" + b + "\r\n", true},
      {a + "\n\n" + b, true},             // blank lines between records
      {a + "\r\n \t\xa0\r\n" + b, true},  // a line of white space (0xA0: no-break space)
      {a + "\r\r\n" + b, false},          // a stray CR is part of the line
      {"", false},                        // an empty branch file cannot be told from a lost reply
      {"\r\n", false},
      {"<HTML><BODY>404 File Not Found</BODY></HTML>", false},
      {"<html><body>Internal Server Error</body></html>", false},
      {a + "\r\n<br>", false},
      {"ERROR unknown login ID", false},
      {"12345678901", false},          // digits, but no record
      {a + "\r\n12345678901", false},  // one line that is no record
      {QByteArray("65-66") + QByteArray("---70").repeated(14), false},  // 15 fields
      {QByteArray("65-66") + QByteArray("---70").repeated(16), false},  // 17 fields
      {"---" + a, false},                                               // no key
      {a + " ", false},
      // Runs of dashes: an empty field ("------" holds two separators), a dash that begins
      // a field ("----"), separators that close the line.
      {"65" + QByteArray("---").repeated(2) + "70" + QByteArray("---70").repeated(13), true},
      {"65----70" + QByteArray("---70").repeated(14), true},
      {"65----70" + QByteArray("---70").repeated(13), false},
      {b + "-", true},
      {b + "---", false},
      {a + "\x85", false},  // an ellipsis in the code page, no white space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startup::isGuestFileReply(c.reply), c.guestFile) << c.reply.toStdString();
    // The byte check agrees with the record check of the converted text, and the lines
    // read from the bytes are those of the text.
    const auto lines = guest::BranchFileLines(platform::fromAnsi(c.reply));
    EXPECT_EQ(lines && !lines->isEmpty(), c.guestFile) << c.reply.toStdString();
    EXPECT_EQ(guest::BranchFileLinesOfBytes(c.reply), lines) << c.reply.toStdString();
  }
  EXPECT_FALSE(guest::BranchFileLinesOfBytes(std::nullopt));
}

}  // namespace
