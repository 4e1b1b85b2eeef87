// Test main: a QApplication on the offscreen platform, loopback-only networking, and a
// fresh data root for every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <memory>

#include "platform/fingerprint.h"
#include "support/reset.h"

namespace {

class FreshDataRoot : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("QUENDAL_ROOT", dir_->path().toLocal8Bit());
    // No test prints on paper: print jobs go to PDF files in the root.
    qputenv("QUENDAL_PRINT_PDF", (dir_->path() + QStringLiteral("/prints")).toLocal8Bit());
    testsupport::resetPlatform();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    testsupport::resetPlatform();
    dir_.reset();
    qunsetenv("QUENDAL_ROOT");
    qunsetenv("QUENDAL_PRINT_PDF");
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace

int main(int argc, char** argv) {
  platform::fingerprint::prepareEventLoop();
  // The offscreen platform with a hall station's screen: 1920 x 1080 at 96 dpi, the size
  // the console is laid out for.
  QTemporaryFile screen(QDir::tempPath() + QStringLiteral("/quendal-screen-XXXXXX.json"));
  if (screen.open()) {
    screen.write(R"({"screens": [{"name": "station", "x": 0, "y": 0, "width": 1920,
                  "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screen.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toLocal8Bit());
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  qputenv("QUENDAL_LOOPBACK_ONLY", "1");
  // The PC/SC calls of every test go to a socket of this test program's own, where no
  // daemon listens unless a test starts its private one: the machine's smart-card daemon is
  // never asked. (pcsc-lite reads the name once, at the first call.)
  QTemporaryDir pcscFolder;
  qputenv("PCSCLITE_CSOCK_NAME",
          QFile::encodeName(pcscFolder.filePath(QStringLiteral("pcscd.comm"))));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDataRoot);
  return RUN_ALL_TESTS();
}
