// The console's IP camera viewer and the entrance snapshots: the connection with its call
// table, the snapshots of admissions through the viewer double and of the shown guest
// picture, and the photo strip with ltemp.ini [LP].
#include <gtest/gtest.h>

#include <QImageReader>

#include "admission/oasis_state.h"
#include "biometrics/pictures.h"
#include "camera_doubles.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "startup/branch_settings.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"
#include "startup/twips.h"
#include "support/central_server_fixture.h"
#include "support/data_root.h"

using iniDateien::GetINISetting;
using iniDateien::SaveINISetting;
using testsupport::filledPicture;
using testsupport::ViewerCall;
namespace viewer = platform::viewer;

namespace {

QString lp(int key) {
  return GetINISetting(DataFolder::file("ltemp.ini"), "LP", QString::number(key), "<missing>");
}

// The colour in the middle of what a label shows; invalid when it shows nothing.
QColor shownColour(const QLabel* box) {
  const QImage shown = box->pixmap().toImage();
  if (shown.isNull()) return QColor();
  return shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

// Close enough for a JPEG of one colour.
bool sameColour(const QColor& a, const QColor& b) {
  return a.isValid() && b.isValid() && qAbs(a.red() - b.red()) < 20 &&
         qAbs(a.green() - b.green()) < 20 && qAbs(a.blue() - b.blue()) < 20;
}

int slotPixels(const QSize& picture) {
  return startup::twipsToPixels(pictures::SlotWidthTwips(picture));
}

// --- Connection ---

class ViewerConnect : public ::testing::Test {
 protected:
  void TearDown() override { forms::unloadAll(); }
  testsupport::ViewerGuard viewer_;
};

TEST_F(ViewerConnect, TheCallTableInOrderWithItsValueTypes) {
  Settings& s = Settings::instance();
  s.SKIP->setText("127.0.0.9");
  s.SKP1->setText("9999");  // never given to the viewer
  s.SKP2->setText("4550 ");
  s.SKP3->setText("abc");
  s.SKUser->setText("kamera");
  s.SKpwd->setText(" ge heim ");
  s.SKCam->setText("3a");
  cMain& c = cMain::instance();
  EXPECT_TRUE(c.LiveX1->isHidden());

  c.IPCamConnect();

  const QList<ViewerCall> expected = {
      {ViewerCall::Put, viewer::ServerAddress, {QString("127.0.0.9")}},
      {ViewerCall::Put, viewer::ServerPort1, {4550.0}},
      {ViewerCall::Put, viewer::ServerPort2, {0.0}},
      {ViewerCall::Put, viewer::ServerPort3, {QVariant::fromValue(qint16(6550))}},
      {ViewerCall::Put, viewer::Option5, {true}},
      {ViewerCall::Put, viewer::User, {QString("kamera")}},
      {ViewerCall::Put, viewer::Password, {QString(" ge heim ")}},
      {ViewerCall::Put, viewer::CameraNumber, {3.0}},
      {ViewerCall::Call, viewer::OptionCall21, {QVariant::fromValue(qint16(0))}},
      {ViewerCall::Call, viewer::OptionCall112, {QVariant::fromValue(qint16(1))}},
      {ViewerCall::Put, viewer::Option7, {true}},
      {ViewerCall::Call, viewer::Connect, {}},
  };
  ASSERT_EQ(viewer_.script.calls, expected);
  // The types as the viewer receives them: numbers of text boxes as doubles, fixed numbers
  // as 16-bit integers, flags as booleans.
  for (int i = 0; i < expected.size(); ++i)
    for (int v = 0; v < expected[i].values.size(); ++v)
      EXPECT_EQ(viewer_.script.calls[i].values[v].typeId(), expected[i].values[v].typeId()) << i;
  EXPECT_FALSE(c.LiveX1->isHidden());
}

// The settings load connects the viewer when the branch settings switch the camera on, and
// hides it otherwise.
TEST_F(ViewerConnect, TheSettingsLoadConnectsOnlyWithTheCameraOn) {
  for (const char* sk : {"1", "0"}) {
    viewer_.script.calls.clear();
    testsupport::putFile(
        startup::branchSettingsPath("7"),
        QStringLiteral("[settings]\r\nSK=%1\r\nSKIP=\r\nSKP2=4550\r\n").arg(sk).toLatin1());
    cMain& c = cMain::instance();
    if (c.Combo1->count() == 0) c.Combo1->addItems({"0", "5", "10", "15", "20", "30"});
    c.flic = "7";
    start::instance().wait = "0";
    c.LiveX1->show();

    c.LoadSettings();

    const bool on = QLatin1String(sk) == "1";
    EXPECT_EQ(Settings::instance().SKaktiv->isChecked(), on);
    EXPECT_EQ(c.LiveX1->isHidden(), !on);
    // An empty address is passed on as it is, and the viewer shown all the same.
    if (on) {
      ASSERT_FALSE(viewer_.script.calls.isEmpty());
      EXPECT_EQ(viewer_.script.calls.first(),
                (ViewerCall{ViewerCall::Put, viewer::ServerAddress, {QString()}}));
      EXPECT_EQ(viewer_.script.calls.last(), (ViewerCall{ViewerCall::Call, viewer::Connect, {}}));
    } else {
      EXPECT_TRUE(viewer_.script.calls.isEmpty());
    }
    forms::unloadAll();
  }
}

// The stream viewer itself: nothing to play is never "connected", and it stores nothing.
TEST(StreamViewer, AnswersTheConnectedStateTruthfully) {
  platform::installViewerFactory({});
  platform::CameraViewer live;
  for (const QString& address : {QString(), QString("127.0.0.1"), QString("rtsp://10.1.1.1/a")}) {
    live.put(viewer::ServerAddress, address);
    live.call(viewer::Connect);
    const auto state = live.get(viewer::Connected);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->typeId(), QMetaType::Bool);
    EXPECT_FALSE(state->toBool()) << address.toStdString();
    EXPECT_FALSE(live.call(viewer::SavePicture, {QString("c:\\snapshot\\x.jpg")}));
  }
  EXPECT_FALSE(platform::pathExists("c:\\snapshot\\x.jpg"));
  EXPECT_FALSE(live.get(viewer::ServerAddress));  // only the connected state is read
}

TEST(StreamViewer, StreamAddressesFromTheServerSettings) {
  struct Case {
    QString address;
    QString user;
    QString password;
    QString url;  // empty: no stream
  };
  const Case cases[] = {
      {"", "u", "p", ""},
      {"127.0.0.1", "", "", ""},  // the camera server's own protocol
      {"ftp://127.0.0.1/cam", "", "", ""},
      {"rtsp://127.0.0.1:8554/cam1", "", "", "rtsp://127.0.0.1:8554/cam1"},
      {" http://127.0.0.2/mjpg ", "kamera", "ge heim", "http://kamera:ge%20heim@127.0.0.2/mjpg"},
      {"rtsp://eigner@127.0.0.1/cam", "kamera", "x", "rtsp://eigner@127.0.0.1/cam"},
      // Outside loopback: refused while the tests run loopback-only.
      {"rtsp://192.168.2.40/cam", "", "", ""},
  };
  ASSERT_TRUE(platform::loopbackOnly());
  for (const Case& c : cases) {
    const auto url = platform::viewerStreamUrl(c.address, c.user, c.password);
    EXPECT_EQ(url ? url->toString(QUrl::FullyEncoded) : QString(), c.url)
        << c.address.toStdString();
  }
}

// --- Snapshots ---

class Snapshots : public testsupport::CentralServerFixture {
 protected:
  void SetUp() override {
    CentralServerFixture::SetUp();
    platform::installClock(&clock_);
    ASSERT_TRUE(sim::addCustomer(serverDir(), {"hall7", "kunde7", "Halle", "Kunde", {}}));
    SaveINISetting(startup::clIni(), "start", "Server",
                   QStringLiteral("127.0.0.1:%1").arg(server().port()));
    start::instance().quendalverz = "kunde7";
    cMain& c = cMain::instance();
    c.flic = "10002";
    c.Inputhelper->setText("I");
    Settings::instance().abj->setCurrentIndex(0);
  }
  void TearDown() override {
    forms::unloadAll();
    platform::installClock(nullptr);
    admission::OASISState = -1;
    CentralServerFixture::TearDown();
  }
  // One admission of a guest at the counter.
  void admit(int n) {
    cMain& c = cMain::instance();
    c.datarecord[0]->setText(QStringLiteral("MExy0102198%1").arg(n));
    c.datarecord[1]->setText("Meier");
    c.datarecord[2]->setText("Anna");
    c.datarecord[5]->setText("01.02.1980");
    c.datarecord[15]->setText("01.01.2020 10:00:00;10002;0");
    c.last->clear();
    c.CheckIt_Click();
    ASSERT_FALSE(c.TextOK->isHidden()) << "admission " << n;
  }
  // The snapshot paths the viewer was asked to store, in order.
  QStringList storedPaths() const {
    QStringList paths;
    for (const ViewerCall& call : viewer_.script.calls)
      if (call.kind == ViewerCall::Call && call.dispid == viewer::SavePicture)
        paths << call.values[0].toString();
    return paths;
  }

  testsupport::ViewerGuard viewer_;  // before the console, which holds a viewer
  platform::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 5, 30))};
};

TEST_F(Snapshots, SixAdmissionsGiveSixFilesTheStripNewestFirstAndAFailedWriteChangesNothing) {
  cMain& c = cMain::instance();
  viewer_.script.connected = true;
  const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
  viewer_.script.pictures.clear();
  for (int i = 0; i < 6; ++i)  // portrait and landscape in turn
    viewer_.script.pictures << (i % 2 ? filledPicture(320, 240, colours[i])
                                      : filledPicture(240, 320, colours[i]));

  for (int n = 0; n < 6; ++n) admit(n);

  const QStringList paths = storedPaths();
  ASSERT_EQ(paths.size(), 6);
  EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), 6);
  EXPECT_EQ(platform::listFiles(pictures::SnapshotFolder).size(), 6);  // the oldest stays too
  QStringList sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, paths);  // the names sort as the snapshots were taken
  EXPECT_EQ(c.lastpic->text(), paths[5]);
  for (int k = 0; k < 5; ++k) {
    const int n = 5 - k;  // slot 0 the newest
    EXPECT_EQ(c.lp[k], paths[n]) << k;
    EXPECT_EQ(lp(k), paths[n]) << k;
    EXPECT_TRUE(sameColour(shownColour(c.Pic[k]), colours[n])) << k;
    EXPECT_EQ(c.Pic[k]->width(), slotPixels(viewer_.script.pictures[n].size())) << k;
    EXPECT_EQ(c.Pic[k]->height(), startup::twipsToPixels(1575)) << k;
  }

  // A write that fails leaves the strip, its paths and [LP] as they were.
  viewer_.script.writes = false;
  const QColor newest = shownColour(c.Pic[0]);
  admit(6);
  ASSERT_EQ(storedPaths().size(), 7);
  EXPECT_FALSE(platform::pathExists(storedPaths().last()));
  EXPECT_EQ(c.lastpic->text(), paths[5]);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(c.lp[k], paths[5 - k]) << k;
    EXPECT_EQ(lp(k), paths[5 - k]) << k;
  }
  EXPECT_EQ(shownColour(c.Pic[0]), newest);
}

TEST_F(Snapshots, AViewerNotConnectedTakesNoSnapshot) {
  cMain& c = cMain::instance();
  admit(0);
  // It was asked, and nothing more.
  EXPECT_EQ(viewer_.script.calls, QList<ViewerCall>({{ViewerCall::Get, viewer::Connected, {}}}));
  EXPECT_FALSE(platform::pathExists(pictures::SnapshotFolder));
  EXPECT_EQ(lp(0), "<missing>");
  EXPECT_TRUE(c.lp[0].isEmpty());
  EXPECT_TRUE(c.Pic[0]->pixmap().isNull());
}

TEST_F(Snapshots, AVanishedFileLeavesItsNextSlotEmptyAndItsPathMovesOn) {
  cMain& c = cMain::instance();
  viewer_.script.connected = true;
  viewer_.script.pictures = {filledPicture(240, 320, Qt::red), filledPicture(320, 240, Qt::blue),
                             filledPicture(320, 240, Qt::green)};
  admit(0);
  // First snapshot: only slot 0 filled.
  EXPECT_EQ(lp(0), storedPaths()[0]);
  for (int k = 1; k < 5; ++k) {
    EXPECT_EQ(lp(k), "") << k;
    EXPECT_TRUE(c.Pic[k]->pixmap().isNull()) << k;
  }
  admit(1);
  ASSERT_TRUE(platform::deleteFile(storedPaths()[0]));  // the red one, now in slot 1
  admit(2);
  const QStringList paths = storedPaths();
  EXPECT_TRUE(sameColour(shownColour(c.Pic[0]), Qt::green));
  EXPECT_TRUE(sameColour(shownColour(c.Pic[1]), Qt::blue));
  EXPECT_TRUE(c.Pic[2]->pixmap().isNull());  // not the blue one painted once more
  EXPECT_EQ(lp(2), paths[0]);
  EXPECT_EQ(c.lp[2], paths[0]);
}

TEST_F(Snapshots, TheShownGuestPictureIsStoredAsItIsPainted) {
  cMain& c = cMain::instance();
  // Hidden guest picture: nothing.
  c.SaveSnapshot_Webcam();
  EXPECT_FALSE(platform::pathExists(pictures::SnapshotFolder));

  // A 240 x 320 picture painted into a portrait picture box, as the search shows it.
  QLabel original;
  original.setPixmap(QPixmap::fromImage(filledPicture(240, 320, Qt::magenta)));
  c.GBild->setGeometry(c.GBild->x(), c.GBild->y(), startup::twipsToPixels(3240),
                       startup::twipsToPixels(3375));
  c.StretchPicture(&original, c.GBild);
  c.GBild->show();
  viewer_.script.connected = true;  // not asked: the guest picture is the source
  admit(0);

  ASSERT_FALSE(c.lp[0].isEmpty());
  EXPECT_TRUE(viewer_.script.calls.isEmpty());
  QImageReader stored(platform::mapPath(c.lp[0]));
  EXPECT_EQ(stored.format(), "jpeg");
  EXPECT_EQ(stored.size(), c.GBild->size());
  EXPECT_EQ(lp(0), c.lp[0]);
  EXPECT_EQ(c.Pic[0]->width(), startup::twipsToPixels(1500));
  EXPECT_TRUE(sameColour(shownColour(c.Pic[0]), Qt::magenta));
}

}  // namespace
