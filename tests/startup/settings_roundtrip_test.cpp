// The settings cycle against the loopback central server: save and upload from the live
// controls, download at the next start, every control back as it was; the offline refusal;
// failed uploads; downloads that must not replace the stored settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QTest>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/branch_settings.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "support/central_server_fixture.h"
#include "support/data_root.h"
#include "support/fingerprint_double.h"
#include "support/link_targets.h"
#include "support/message_centre.h"
#include "support/qt_print.h"

namespace {

using startup::SettingKey;
using startup::StoredForm;
using testsupport::putFile;

const QString Folder = QStringLiteral("kunde1");
const QString Branch = QStringLiteral("10001");
const QString Customer = QStringLiteral("Spielhalle Kunde");
const QString ServerCopy = QStringLiteral("DATA/kunde1/x10001.ini");
// The message centre reads its list at the end of the console's load.
const QString MessageList = QStringLiteral("DATA/readmess.cgi");
const QStringList Scanners = {QStringLiteral("A1B2C3"), QStringLiteral("ZX-9#%")};

class SettingsCycle : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    startup::OfflineMode = 0;
    ASSERT_TRUE(sim::addCustomer(serverDir(), {"k1", Folder, "Halle", Customer, {}}));
    putFile(startup::clIni(), QStringLiteral("[start]\r\nServer=127.0.0.1:%1\r\nFL=%2\r\n")
                                  .arg(server().port())
                                  .arg(Branch)
                                  .toLatin1());
  }
  void TearDown() override {
    forms::unloadAll();
    startup::OfflineMode = 0;
    CentralServerFixture::TearDown();
  }
  std::unique_ptr<testsupport::FingerprintDouble> scanners_;  // the connected scanners

  // A start of the console as far as the settings go: the load with the station load.
  cMain& startConsole() {
    start& st = start::instance();
    st.quendalverz = Folder;
    st.Kunde = Customer;
    st.wait = QStringLiteral("0");  // started by the updater: no countdown
    cMain& console = cMain::instance();
    scanners_.reset();  // the double of an earlier start goes first
    scanners_ = std::make_unique<testsupport::FingerprintDouble>(Scanners);
    console.Load();
    // The window blocker would act on the machine's real windows: it stays still in a test.
    console.TimerWinBlock->stop();
    // The message centre's list read, which the load starts, has had its reply.
    EXPECT_TRUE(testsupport::messagesSettled());
    return console;
  }

  static QWidget* control(const SettingKey& row) {
    QWidget* form = row.formName() == QLatin1String("Settings")
                        ? static_cast<QWidget*>(&Settings::instance())
                        : static_cast<QWidget*>(&cMain::instance());
    return form->findChild<QWidget*>(row.controlName());
  }

  // What a control shows, as text.
  static QString state(const SettingKey& row) {
    cMain& c = cMain::instance();
    if (row.form == StoredForm::Station) {
      const int i = row.key.mid(1).toInt();
      return QStringList({QString::number(c.GI[i]->checkState()), c.GIP[i]->text(),
                          c.FPSN[i]->currentText(), QString::number(c.Sa[i]->checkState()),
                          QString::number(c.R1a[i]->checkState()), c.Cam[i]->text()})
          .join(QStringLiteral(" | "));
    }
    if (row.form == StoredForm::OptionPair) {
      const Settings& s = Settings::instance();
      const int first = row.key == QLatin1String("QNoIP") ? 0 : 2;
      return QString::number(s.PCountQNoIP[first]->isChecked()) +
             QString::number(s.PCountQNoIP[first + 1]->isChecked());
    }
    QWidget* w = control(row);
    if (auto* folders = qobject_cast<FolderList*>(w)) return folders->path();
    if (auto* check = qobject_cast<QCheckBox*>(w)) return QString::number(check->checkState());
    if (auto* list = qobject_cast<QComboBox*>(w))
      return QString::number(list->currentIndex()) + QLatin1Char(':') + list->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    return QStringLiteral("<no control %1>").arg(row.control);
  }

  static QString pending() {
    return iniDateien::GetINISetting(startup::clIni(), "temp", "SettingsPending", "0");
  }

  static bool compared(const SettingKey& row) {
    return !row.loadOnly && !row.notRead && row.form != StoredForm::AlwaysZero;
  }

  static QMap<QString, QString> snapshot() {
    QMap<QString, QString> all;
    for (const SettingKey& row : startup::branchSettingsSchema())
      if (compared(row)) all[row.qualified()] = state(row);
    return all;
  }

  // A folder in the data root (system path), created.
  static QString folder(const QString& systemPath) {
    EXPECT_TRUE(platform::makeFolder(systemPath));
    return systemPath;
  }

  // Every saved control gets a value other than the one a fresh start gives it (every flag
  // the opposite state); texts hold blanks, "#", "&", "%" and "-".
  static void changeEveryControl() {
    cMain& c = cMain::instance();
    Settings& s = Settings::instance();
    int n = 0;
    for (const SettingKey& row : startup::branchSettingsSchema()) {
      if (!compared(row)) continue;
      ++n;
      QWidget* w = control(row);
      switch (row.form) {
        case StoredForm::Flag: {
          auto* check = qobject_cast<QCheckBox*>(w);
          check->setChecked(!check->isChecked());
          break;
        }
        case StoredForm::Index: {
          auto* list = qobject_cast<QComboBox*>(w);
          list->setCurrentIndex(list->count() - 2);
          break;
        }
        case StoredForm::Text:
          qobject_cast<QLineEdit*>(w)->setText(row.key + QStringLiteral(" a#b&c%d-e 50%, x"));
          break;
        default:
          break;
      }
    }
    // The rules between controls: the counter options; a minimum quality leaves the centre
    // detection off (it makes its own round trip); the hold time is a number. Ticking
    // "1 Sensor / 2 Türen" above emptied and locked point 2's address.
    s.PCountQNoIP[1]->setChecked(true);
    s.PCountQNoIP[2]->setChecked(true);
    c.FPC->setChecked(false);
    s.Hsec->setText(QStringLiteral("45"));
    s.FoPath->setPath(folder(QStringLiteral("c:\\Formulare, Vorlagen & #1 - 50%")));
    const QString fp = folder(QStringLiteral("c:\\FP Daten-2"));
    putFile(fp + QStringLiteral("\\FPData.mdb"), "db");
    s.Dir1->setPath(fp);
    s.GpicP->setPath(folder(QStringLiteral("c:\\Gast Bilder#&")));
    for (int i = 0; i < 6; ++i) {
      c.GI[i]->setChecked(i % 2 == 1);
      c.GIP[i]->setText(QStringLiteral("%1-x, y#&%").arg(10 + i));
      c.FPSN[i]->setCurrentIndex(i % 3);
      c.Sa[i]->setChecked(i % 2 == 0);
      c.R1a[i]->setChecked(i >= 3);
      c.Cam[i]->setText(QString::number(i + 20));
    }
  }
};

TEST_F(SettingsCycle, EveryControlComesBackThroughTheServer) {
  cMain* c = &startConsole();
  const QMap<QString, QString> fresh = snapshot();
  changeEveryControl();
  c->NP->setText(QStringLiteral("Max & Co #1 - 50%"));
  const QMap<QString, QString> saved = snapshot();
  // The test is worth something only when the values differ from a fresh start: every key
  // but point 2's address (locked by "1 Sensor / 2 Türen") and the centre detection (off
  // with a minimum quality; checked below).
  ASSERT_TRUE(Settings::instance().S1T2->isChecked());
  for (const SettingKey& row : startup::branchSettingsSchema()) {
    if (compared(row) && row.key != QLatin1String("HIP2") && row.key != QLatin1String("FPC")) {
      EXPECT_NE(saved[row.qualified()], fresh[row.qualified()]) << row.qualified();
    }
  }

  server().clearRequests();
  EXPECT_TRUE(c->overwsave_Click());
  EXPECT_EQ(platform::MsgBoxScript::last().text, startup::SaveText::Saved);
  EXPECT_EQ(platform::MsgBoxScript::last().title, "Hinweis");
  EXPECT_FALSE(c->Restart->isHidden());
  ASSERT_EQ(server().requestPaths(), QStringList({"DATA/addfilialini.cgi"}));
  const auto stored = server().readFile(ServerCopy);
  ASSERT_TRUE(stored.has_value());
  // The server keeps the lines as they went out: as in the file, blanks as "%20", a comma
  // inside a value as "%2C", and "#" (which a URL cannot carry) as "%23".
  EXPECT_TRUE(stored->startsWith("[")) << stored->constData();
  EXPECT_TRUE(stored->contains(",[settings],")) << stored->constData();
  EXPECT_TRUE(stored->contains("SKpwd=SKpwd%20a%23b&c%d-e%2050%")) << stored->constData();
  EXPECT_TRUE(stored->contains("Formulare%2C%20Vorlagen%20&%20%231%20-%2050%,"))
      << stored->constData();
  EXPECT_TRUE(stored->contains("DC=0"));

  // A new start: nothing local is left, everything comes from the server copy.
  forms::unloadAll();
  platform::deleteFile(startup::branchSettingsPath(Branch));
  platform::deleteFile(startup::branchSettingsBackupPath(Branch));
  c = &startConsole();
  EXPECT_TRUE(platform::pathExists(startup::branchSettingsBackupPath(Branch)));
  const QMap<QString, QString> loaded = snapshot();
  for (auto it = saved.begin(); it != saved.end(); ++it)
    EXPECT_EQ(loaded.value(it.key()), it.value()) << it.key();
  EXPECT_EQ(c->NP->text(), "Max & Co #1 - 50%");
  EXPECT_FALSE(Settings::instance().DC->isChecked());

  // The centre detection comes back once no minimum quality is chosen.
  c->FPQ->setCurrentIndex(0);
  c->FPC->setChecked(true);
  EXPECT_TRUE(c->overwsave_Click());
  forms::unloadAll();
  c = &startConsole();
  EXPECT_TRUE(c->FPC->isChecked());
  EXPECT_EQ(c->FPQ->currentIndex(), 0);
}

TEST_F(SettingsCycle, OfflineTheSaveRefusesAndSendsNothing) {
  cMain& c = startConsole();
  startup::OfflineMode = 1;
  platform::deleteFile(startup::branchSettingsPath(Branch));
  server().clearRequests();
  Settings::instance().Show();

  Settings::instance().overwsave_Click();

  EXPECT_EQ(platform::MsgBoxScript::shown().size(), 1);
  EXPECT_EQ(platform::MsgBoxScript::last().text, "Im OFFLINE-Modus nicht möglich.");
  EXPECT_EQ(platform::MsgBoxScript::last().title, "QUENDAL Hinweis");
  EXPECT_TRUE(server().requests().empty());
  EXPECT_FALSE(platform::pathExists(startup::branchSettingsPath(Branch)));
  // Nothing was saved: no restart is offered.
  EXPECT_TRUE(c.Restart->isHidden());
  EXPECT_FALSE(Settings::instance().isVisible());
}

TEST_F(SettingsCycle, AFailedUploadKeepsTheLocalValuesAndOffersNoRestart) {
  cMain& c = startConsole();
  const sim::Failure failures[] = {sim::Failure::htmlErrorUpper(), sim::Failure::empty(),
                                   sim::Failure::refuse()};
  for (const sim::Failure& failure : failures) {
    platform::MsgBoxScript::clear();
    server().failNext(QStringLiteral("DATA/addfilialini.cgi"), failure);
    Settings::instance().SKpwd->setText(QStringLiteral("neu"));
    Settings::instance().overwsave_Click();
    EXPECT_EQ(platform::MsgBoxScript::last().text, "Fehler beim Upload !!!");
    EXPECT_EQ(platform::MsgBoxScript::last().title, "Fehler");
    EXPECT_TRUE(c.Restart->isHidden());
    EXPECT_FALSE(server().readFile(ServerCopy).has_value());
    EXPECT_EQ(iniDateien::GetINISetting(startup::branchSettingsPath(Branch), "settings", "SKpwd"),
              "neu");
  }
}

TEST_F(SettingsCycle, ARefusedUploadIsSentAgainBeforeTheNextDownload) {
  ASSERT_TRUE(server().writeFile(ServerCopy, "[settings],SKIP=127.0.0.1"));
  cMain* c = &startConsole();
  server().failNext(QStringLiteral("DATA/addfilialini.cgi"), sim::Failure::htmlErrorUpper());
  Settings::instance().SKIP->setText(QStringLiteral("127.0.0.2"));
  EXPECT_FALSE(c->overwsave_Click());

  // Without a server copy to build on, nothing is sent and the station keeps its settings.
  forms::unloadAll();
  server().clearRequests();
  server().failNext(ServerCopy, sim::Failure::htmlErrorLower());
  c = &startConsole();
  EXPECT_EQ(server().requestPaths(), QStringList({ServerCopy, MessageList}));
  EXPECT_EQ(Settings::instance().SKIP->text(), "127.0.0.2");
  EXPECT_EQ(pending(), "1");

  // The server still refuses at the next start: the station keeps its own settings.
  forms::unloadAll();
  server().clearRequests();
  server().failNext(QStringLiteral("DATA/addfilialini.cgi"), sim::Failure::refuse());
  c = &startConsole();
  EXPECT_EQ(server().requestPaths(),
            QStringList({ServerCopy, "DATA/addfilialini.cgi", MessageList}));
  EXPECT_EQ(Settings::instance().SKIP->text(), "127.0.0.2");
  EXPECT_EQ(pending(), "1");

  // Once the server takes it, the download brings back what was saved.
  forms::unloadAll();
  server().clearRequests();
  c = &startConsole();
  EXPECT_EQ(server().requestPaths(),
            QStringList({ServerCopy, "DATA/addfilialini.cgi", ServerCopy, MessageList}));
  EXPECT_EQ(Settings::instance().SKIP->text(), "127.0.0.2");
  EXPECT_TRUE(server().readFile(ServerCopy)->contains("SKIP=127.0.0.2"));
  EXPECT_EQ(pending(), "0");

  // And then it is an ordinary start again.
  forms::unloadAll();
  server().clearRequests();
  startConsole();
  EXPECT_EQ(server().requestPaths(), QStringList({ServerCopy, MessageList}));
}

// The working copy swapped for a link to another account's file while an upload is owed
// (the save's upload got no reply): the upload that goes again reads nothing through the
// link, and nothing of the file it leads to reaches the server.
TEST_F(SettingsCycle, AnOwedUploadReadsNoFileThroughALinkSwappedIn) {
  ASSERT_TRUE(server().writeFile(ServerCopy, "[settings],SKIP=127.0.0.1"));
  cMain& c = startConsole();
  c.LateWindowMs = 50;
  server().failNext(QStringLiteral("DATA/addfilialini.cgi"), sim::Failure::refuse());
  Settings::instance().SKIP->setText(QStringLiteral("127.0.0.2"));
  server().clearRequests();
  EXPECT_FALSE(c.overwsave_Click());
  const testsupport::LinkTargets to;
  ASSERT_TRUE(to.reset());
  ASSERT_TRUE(to.plant(startup::branchSettingsPath(Branch), to.othersFile));

  const auto uploads = [this] {
    QList<QString> queries;
    for (const sim::RecordedRequest& r : server().requests())
      if (r.path == QLatin1String("DATA/addfilialini.cgi")) queries << r.query();
    return queries;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return uploads().size() >= 2; }, 30000));
  for (const QString& query : uploads())
    EXPECT_FALSE(query.contains(QLatin1String("theirs"))) << query.toStdString();
  EXPECT_TRUE(to.untouched());
}

TEST_F(SettingsCycle, AResendKeepsWhatTheHeadOfficeChangedMeanwhile) {
  ASSERT_TRUE(server().writeFile(
      ServerCopy, "[clients],OASISpwd=alt,pass=p1,[settings],SKIP=127.0.0.1,SKCam=3"));
  cMain* c = &startConsole();
  server().failNext(QStringLiteral("DATA/addfilialini.cgi"), sim::Failure::refuse());
  Settings::instance().SKIP->setText(QStringLiteral("127.0.0.2"));
  EXPECT_FALSE(c->overwsave_Click());

  // The head office sets a new register password and panel password, and a key this
  // station does not have, before the station starts again.
  ASSERT_TRUE(server().writeFile(
      ServerCopy, "[clients],OASISpwd=neu,pass=p2,[settings],SKIP=127.0.0.1,SKCam=3,Zentrale=ja"));
  forms::unloadAll();
  server().clearRequests();
  c = &startConsole();

  EXPECT_EQ(server().requestPaths(),
            QStringList({ServerCopy, "DATA/addfilialini.cgi", ServerCopy, MessageList}));
  const QByteArray stored = server().readFile(ServerCopy).value_or(QByteArray());
  EXPECT_TRUE(stored.contains("OASISpwd=neu")) << stored.constData();
  EXPECT_TRUE(stored.contains("pass=p2")) << stored.constData();
  EXPECT_TRUE(stored.contains("Zentrale=ja")) << stored.constData();
  EXPECT_FALSE(stored.contains("=alt")) << stored.constData();
  // The station's saved values went with it.
  EXPECT_TRUE(stored.contains("SKIP=127.0.0.2")) << stored.constData();
  EXPECT_TRUE(stored.contains("SKCam=3")) << stored.constData();
  const QString working = startup::branchSettingsPath(Branch);
  EXPECT_EQ(iniDateien::GetINISetting(working, "clients", "OASISpwd"), "neu");
  EXPECT_EQ(iniDateien::GetINISetting(working, "settings", "SKIP"), "127.0.0.2");
  EXPECT_EQ(Settings::instance().SKIP->text(), "127.0.0.2");
  EXPECT_EQ(pending(), "0");
}

TEST_F(SettingsCycle, AnOfflineStartDropsThePendingResend) {
  ASSERT_TRUE(server().writeFile(ServerCopy, "[settings],SKIP=127.0.0.1"));
  cMain* c = &startConsole();
  server().failNext(QStringLiteral("DATA/addfilialini.cgi"), sim::Failure::refuse());
  Settings::instance().SKIP->setText(QStringLiteral("127.0.0.2"));
  EXPECT_FALSE(c->overwsave_Click());
  ASSERT_EQ(pending(), "1");

  // Offline the backup of the last download replaces the working copy: the refused save is
  // gone, and there is nothing left to send.
  forms::unloadAll();
  startup::OfflineMode = 1;
  startConsole();
  EXPECT_EQ(Settings::instance().SKIP->text(), "127.0.0.1");
  EXPECT_EQ(pending(), "0");

  // The next online start only downloads.
  forms::unloadAll();
  startup::OfflineMode = 0;
  server().clearRequests();
  startConsole();
  EXPECT_EQ(server().requestPaths(), QStringList({ServerCopy, MessageList}));
  EXPECT_EQ(server().readFile(ServerCopy), QByteArray("[settings],SKIP=127.0.0.1"));
}

TEST_F(SettingsCycle, AFolderMissingAtStartIsSavedAsItWasLoaded) {
  ASSERT_TRUE(server().writeFile(ServerCopy,
                                 "[settings],FoPath=c:\\Formulare%20fehlen,"
                                 "GpicP=c:\\Bilder\\fehlen,FPpath=c:\\FP%20fehlt"));
  putFile(DataFolder::file(QStringLiteral("FP00000.mdb")), "template");
  cMain& c = startConsole();
  Settings& s = Settings::instance();
  EXPECT_FALSE(s.FoPath->showsFolder());
  EXPECT_EQ(s.FoPath->chosenPath(), "c:\\Formulare fehlen");
  // No fingerprint database goes into a folder that is not there.
  EXPECT_FALSE(platform::pathExists(QStringLiteral("c:\\FP fehlt")));

  server().clearRequests();
  EXPECT_TRUE(c.overwsave_Click());

  const QString working = startup::branchSettingsPath(Branch);
  EXPECT_EQ(iniDateien::GetINISetting(working, "settings", "FoPath"), "c:\\Formulare fehlen");
  EXPECT_EQ(iniDateien::GetINISetting(working, "settings", "GpicP"), "c:\\Bilder\\fehlen");
  const QByteArray stored = server().readFile(ServerCopy).value_or(QByteArray());
  EXPECT_TRUE(stored.contains("FoPath=c:\\Formulare%20fehlen")) << stored.constData();
  EXPECT_TRUE(stored.contains("GpicP=c:\\Bilder\\fehlen")) << stored.constData();

  // Once a list shows an existing folder, a missing one leaves it there.
  s.FoPath->setPath(folder(QStringLiteral("c:\\Formulare")));
  EXPECT_FALSE(s.FoPath->setPath(QStringLiteral("c:\\weg")));
  EXPECT_EQ(s.FoPath->chosenPath(), "c:\\Formulare");
}

TEST_F(SettingsCycle, GuestListsOfAllBranchesEachOnce) {
  putFile(QString(DataFolder::Data) + "1.ini", "11-22-33---44\r\n55-66-77---88\r\n");
  putFile(QString(DataFolder::Data) + "3.ini", "12-23-34---45\r\n");
  start::instance().flicsall = {"1", "2", "3"};  // no guest file for branch 2
  const cMain& c = startConsole();
  EXPECT_EQ(c.spielerdata[0].size(), 3);
}

TEST_F(SettingsCycle, SaveRulesForFingerprintFolderDisplaysAndStaffName) {
  cMain& c = startConsole();
  Settings& s = Settings::instance();
  const QString file = startup::branchSettingsPath(Branch);
  iniDateien::SaveINISetting(file, "settings", "FPpath", "c:\\alt");
  s.Dir1->setPath(folder(QStringLiteral("c:\\ohne")));  // no FPData.mdb there
  c.LCD[2]->setCurrentIndex(3);
  c.Combo1->setCurrentIndex(1);
  c.NP->setText(Customer);

  EXPECT_TRUE(c.overwsave_Click());

  ASSERT_EQ(platform::MsgBoxScript::shown().size(), 2);
  EXPECT_EQ(platform::MsgBoxScript::shown()[0].text, startup::SaveText::NoFingerprintFile);
  EXPECT_EQ(platform::MsgBoxScript::shown()[0].title, "Fehler");
  EXPECT_EQ(iniDateien::GetINISetting(file, "settings", "FPpath"), "c:\\alt");
  EXPECT_EQ(iniDateien::GetINISetting(file, "settings", "wait"), "3");
  EXPECT_EQ(c.Combo1->currentText(), "15");
  EXPECT_EQ(iniDateien::GetINISetting(startup::clIni(), "start", "NP", "<none>"), "<none>");
}

TEST_F(SettingsCycle, ABranchIdThatIsNoPlainNameAsksTheServerNothing) {
  start::instance().quendalverz = Folder;
  cMain& c = cMain::instance();
  for (const char* fl : {"../10002", "10002#", "10002?x", "x/y"}) {
    iniDateien::SaveINISetting(startup::clIni(), "start", "FL", fl);
    server().clearRequests();
    c.LoadBranchSettingsFile();
    EXPECT_TRUE(server().requestPaths().isEmpty()) << fl;
  }
}

TEST_F(SettingsCycle, DownloadsThatMustNotReplaceTheStoredSettings) {
  const QByteArray working = "[settings]\r\nSKIP=127.0.0.5\r\n";
  const QByteArray backup = "[settings]\r\nSKIP=127.0.0.6\r\n";
  ASSERT_TRUE(server().writeFile(ServerCopy, "[settings],SKIP=127.0.0.7,SKCam=3"));
  const struct {
    const char* name;
    sim::Failure failure;
  } cases[] = {{"upper-case error page", sim::Failure::htmlErrorUpper()},
               {"lower-case error page", sim::Failure::htmlErrorLower()},
               {"empty reply", sim::Failure::empty()},
               {"refused connection", sim::Failure::refuse()},
               {"missing file", sim::Failure::replyWith("File Not Found")},
               {"unknown login", sim::Failure::replyWith("ERROR unknown login ID")},
               {"bare OK", sim::Failure::replyWith("OK\r\n")},
               {"bare number", sim::Failure::replyWith("12345678901")}};
  start::instance().quendalverz = Folder;
  cMain& c = cMain::instance();
  c.flic = Branch;
  for (const auto& k : cases) {
    // A refused save waiting to be sent again builds on nothing but a real settings file.
    for (const char* waiting : {"0", "1"}) {
      SCOPED_TRACE(std::string(k.name) + (waiting[0] == '1' ? ", re-send pending" : ""));
      iniDateien::SaveINISetting(startup::clIni(), "temp", "SettingsPending", waiting);
      putFile(startup::branchSettingsPath(Branch), working);
      putFile(startup::branchSettingsBackupPath(Branch), backup);
      server().clearRequests();
      server().failNext(ServerCopy, k.failure);
      c.LoadBranchSettingsFile();
      EXPECT_EQ(server().requestPaths(), QStringList({ServerCopy}));
      EXPECT_EQ(platform::readFileBytes(startup::branchSettingsPath(Branch)), working);
      EXPECT_EQ(platform::readFileBytes(startup::branchSettingsBackupPath(Branch)), backup);
      EXPECT_EQ(pending(), waiting);
      // The load still ran, on the file in place.
      EXPECT_EQ(Settings::instance().SKIP->text(), "127.0.0.5");
    }
  }
  iniDateien::SaveINISetting(startup::clIni(), "temp", "SettingsPending", "0");
  // A good reply replaces both, lines split at ",".
  c.LoadBranchSettingsFile();
  const QByteArray expected = "[settings]\r\rSKIP=127.0.0.7\r\rSKCam=3\r\n";
  EXPECT_EQ(platform::readFileBytes(startup::branchSettingsPath(Branch)), expected);
  EXPECT_EQ(platform::readFileBytes(startup::branchSettingsBackupPath(Branch)), expected);
  EXPECT_EQ(Settings::instance().SKIP->text(), "127.0.0.7");
  EXPECT_EQ(Settings::instance().SKCam->text(), "3");
}

}  // namespace
