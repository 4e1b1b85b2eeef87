#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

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
  struct Case {
    const char* reply;
    bool guestFile;
  } cases[] = {
      {"65-66-67---68-69---70", true},
      {"65-66-67---68-69---70\r\n71-72-73---74-75---76\r\n", true},
      {"", false},
      {"\r\n", false},
      {"<HTML><BODY>404 File Not Found</BODY></HTML>", false},
      {"<html><body>Internal Server Error</body></html>", false},
      {"65-66-67---68-69---70\r\n<br>", false},
      {"ERROR unknown login ID", false},
      {"65-66", false},  // shorter than a guest line
  };
  for (const auto& c : cases)
    EXPECT_EQ(startup::isGuestFileReply(QString::fromLatin1(c.reply)), c.guestFile) << c.reply;
}

}  // namespace
