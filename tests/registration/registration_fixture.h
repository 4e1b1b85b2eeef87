#pragma once
// A station logged in to the loopback central server (customer "hall7", branch 10002),
// with the manual clock at 15.01.2026 10:00:00, for the registration forms' tests.

#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "guest/field_scramble.h"
#include "guest/record_codec.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"
#include "support/qt_print.h"
#include "support/running_clock.h"

namespace testsupport {

class RegistrationFixture : public CentralServerFixture {
 protected:
  static inline const QString LoginId = QStringLiteral("hall7");
  static inline const QString Branch = QStringLiteral("10002");
  static inline const QString BranchFile = QStringLiteral("DATA/kunde7/data/10002.ini");
  static inline const QString AddPath = QStringLiteral("DATA/addclientF.cgi");
  static inline const QString StampPath = QStringLiteral("DATA/timestampF.cgi");
  static inline const QString DeletePath = QStringLiteral("DATA/delclientF.cgi");
  // What a save asks before it sends: the branch's change stamp, then (the station's copy
  // was never taken at it) the branch file.
  static inline const QString StampGet = QStringLiteral("DATA/kunde7/timestamp/10002.ini");
  static inline const QString StoreFailed =
      QStringLiteral("Fehler beim speichern. Bitte überprüfen Sie die Internetverbindung.");
  static inline const QString FoundMessage = QStringLiteral(
      "Datensatz gefunden. Bitte vergleichen Sie die Daten mit dem Personalausweis und "
      "starten dann die Prüfung ?");

  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    sim::Customer customer{LoginId,
                           QStringLiteral("kunde7"),
                           QStringLiteral("Halle Mitte"),
                           QStringLiteral("Spielhallen Nord GmbH"),
                           {"Nord---x---10001", "Mitte---x---10002", "Sued---x---10003"}};
    ASSERT_TRUE(sim::addCustomer(serverDir(), customer));
    iniDateien::SaveINISetting(startup::clIni(), "start", "Server",
                               QStringLiteral("127.0.0.1:%1").arg(server().port()));
    iniDateien::SaveINISetting(startup::clIni(), "start", "FL", Branch);
    start& s = start::instance();
    s.quendalID = LoginId;
    s.quendalverz = QStringLiteral("kunde7");
    s.flics = QStringList{"Nord---10001", "Sued---10003"};
    s.flicstoload = QStringList{"Mitte---10002"};
    cMain::instance().flic = Branch;
    server().writeFile(BranchFile, "");
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    CentralServerFixture::TearDown();
  }

  cMain& console() { return cMain::instance(); }

  // The guests of branch 10002 on the server, each as its fields in stored form.
  std::vector<guest::GuestFields> serverGuests() {
    std::vector<guest::GuestFields> out;
    for (const QByteArray& line : server().readFile(BranchFile).value_or("").split('\n'))
      if (!line.trimmed().isEmpty())
        out.push_back(
            guest::DecodeRecordFields(QString::fromLatin1(line.trimmed()), LoginId).fields);
    return out;
  }

  // Whether the control is shown within its form (the form itself may be hidden).
  static bool shown(const QWidget* w) { return w && !w->isHidden(); }

  // The form's controls as laid out: none overlaps another, and every caption of a label or
  // button fits its control.
  static void expectTidyLayout(const QWidget& form) {
    QList<const QWidget*> controls;
    for (const QObject* child : form.children()) {
      const auto* w = qobject_cast<const QWidget*>(child);
      if (w && !w->isWindow() && !w->isHidden() && w->width() > 1) controls << w;
    }
    for (qsizetype a = 0; a < controls.size(); ++a) {
      const QWidget* w = controls[a];
      EXPECT_TRUE(QRect(QPoint(0, 0), form.size()).contains(w->geometry()))
          << w->objectName().toStdString();
      if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->wordWrap())
        EXPECT_LE(label->sizeHint().width(), label->width()) << w->objectName().toStdString();
      if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        EXPECT_LE(button->sizeHint().width(), button->width()) << w->objectName().toStdString();
      for (qsizetype b = a + 1; b < controls.size(); ++b)
        EXPECT_FALSE(w->geometry().intersects(controls[b]->geometry()))
            << w->objectName().toStdString() << " / " << controls[b]->objectName().toStdString();
    }
  }

  testsupport::RunningClock clock_{QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0))};
};

}  // namespace testsupport
