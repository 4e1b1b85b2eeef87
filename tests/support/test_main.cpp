// Test main: a QApplication on the offscreen platform, loopback-only networking, and a
// fresh data root for every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "support/reset.h"

namespace {

class FreshDataRoot : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("QUENDAL_ROOT", dir_->path().toLocal8Bit());
    testsupport::resetPlatform();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    testsupport::resetPlatform();
    dir_.reset();
    qunsetenv("QUENDAL_ROOT");
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QUENDAL_LOOPBACK_ONLY", "1");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDataRoot);
  return RUN_ALL_TESTS();
}
