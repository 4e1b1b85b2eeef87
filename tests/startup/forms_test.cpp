#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startup::isGuestFileReply(c.reply), c.guestFile) << c.reply.toStdString();
    // The byte check agrees with the record check of the converted text.
    const auto lines = guest::BranchFileLines(platform::fromAnsi(c.reply));
    EXPECT_EQ(lines && !lines->isEmpty(), c.guestFile) << c.reply.toStdString();
  }
}

}  // namespace
