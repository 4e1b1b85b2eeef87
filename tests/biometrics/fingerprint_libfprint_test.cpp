// The scanner library over libfprint, driven through libfprint's virtual reader: the
// scanner's id, a new print, one touch compared with a gallery, the reader's retry and
// error answers, and a released reader.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "biometrics/virtual_reader.h"
#include "platform/fingerprint.h"

namespace {

namespace fp = platform::fingerprint;
using fp::status::Ok;

class LibfprintReader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(lib().init(), Ok);
    int count = 0;
    ASSERT_EQ(lib().scannerCount(count), Ok);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(lib().scannerHandle(0, scanner_), Ok);
  }
  void TearDown() override { lib().uninit(); }
  static fp::Library& lib() { return fp::library(); }

  // A new print of the finger: the reader takes five touches.
  QByteArray enrol(const QByteArray& finger) {
    auto sent = reader_.sendLater(QList<QByteArray>(5, "SCAN " + finger));
    EXPECT_EQ(lib().enroll(scanner_), Ok);
    EXPECT_TRUE(sent.get());
    QByteArray print;
    int quality = 0;
    EXPECT_EQ(lib().extract(scanner_, print, quality), Ok);
    EXPECT_EQ(quality, 100);
    return print;
  }

  testsupport::VirtualReader reader_;
  fp::Handle scanner_ = 0;
};

TEST_F(LibfprintReader, TheScannerIdIsStableAndHasNoHyphen) {
  QString id;
  ASSERT_EQ(lib().serialNumber(scanner_, id), Ok);
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{12}$").match(id).hasMatch()) << id.toStdString();
  ASSERT_EQ(lib().uninit(), Ok);
  int count = 0;
  EXPECT_EQ(lib().scannerCount(count), fp::status::NotInitialized);
  ASSERT_EQ(lib().init(), Ok);
  QString again;
  ASSERT_EQ(lib().scannerHandle(0, scanner_), Ok);
  ASSERT_EQ(lib().serialNumber(scanner_, again), Ok);
  EXPECT_EQ(again, id);
}

TEST_F(LibfprintReader, OneTouchIsComparedWithTheWholeGallery) {
  const QByteArray a = enrol("finger-a");
  const QByteArray b = enrol("finger-b");
  ASSERT_FALSE(a.isEmpty());
  ASSERT_NE(a, b);
  // The same print stored in two places (two files) is found in both.
  // Bytes that are no print (too short for libfprint to check, or not its format) match
  // nothing and stop nothing.
  const QList<QByteArray> gallery{b, a, QByteArray("FP3"), a};
  EXPECT_TRUE(fp::printReadable(a));
  for (const QByteArray& bytes : {QByteArray("FP3"), QByteArray("ab"), QByteArray("FP3xxxxxx")})
    EXPECT_FALSE(fp::printReadable(bytes)) << bytes.toStdString();
  fp::Handle matcher = 0;
  ASSERT_EQ(lib().createMatcher(matcher), Ok);

  const struct {
    QByteArray command;
    QList<int> firstInFile;  // the match of each file: positions 0-1 and 2-3
  } cases[] = {
      {"SCAN finger-a", {1, 1}},
      {"SCAN finger-b", {0, -1}},
      {"SCAN nobody", {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.toStdString());
    auto sent = reader_.sendLater({c.command});
    ASSERT_EQ(lib().capture(scanner_, gallery), Ok);
    ASSERT_TRUE(sent.get());
    QByteArray print;
    int quality = 0;
    EXPECT_EQ(lib().extract(scanner_, print, quality), Ok);
    int index = -2;
    ASSERT_EQ(lib().identify(matcher, scanner_, 0, 2, index), Ok);
    EXPECT_EQ(index, c.firstInFile[0]);
    ASSERT_EQ(lib().identify(matcher, scanner_, 2, 2, index), Ok);
    EXPECT_EQ(index, c.firstInFile[1]);
  }
  bool verified = false;
  EXPECT_EQ(lib().verify(matcher, scanner_, 0, verified), Ok);
  EXPECT_FALSE(verified);  // the last touch was nobody's
  EXPECT_EQ(lib().deleteMatcher(matcher), Ok);
  int index = 0;
  EXPECT_EQ(lib().identify(matcher, scanner_, 0, 2, index), fp::status::InvalidHandle);
}

TEST_F(LibfprintReader, RetriesErrorsAndAReleasedReader) {
  const struct {
    QByteArray command;
    fp::Status capture;
    fp::Status extract;
  } cases[] = {
      {"RETRY 2", Ok, fp::status::RetryCentre},
      {"RETRY 1", Ok, fp::status::RetryTooShort},
      {"RETRY 0", Ok, fp::status::RetryGeneral},
      {"ERROR 0", fp::status::DeviceError, fp::status::NoTouch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.toStdString());
    auto sent = reader_.sendLater({c.command});
    EXPECT_EQ(lib().capture(scanner_, {}), c.capture);
    EXPECT_TRUE(sent.get());
    QByteArray print;
    int quality = -1;
    EXPECT_EQ(lib().extract(scanner_, print, quality), c.extract);
    EXPECT_EQ(quality, 0);
  }
  EXPECT_TRUE(fp::errorText(fp::status::RetryCentre).contains("Core"));

  // A released reader is another program's until it is claimed again.
  ASSERT_EQ(lib().release(scanner_), Ok);
  EXPECT_EQ(lib().capture(scanner_, {}), fp::status::ScannerBusy);
  ASSERT_EQ(lib().claim(scanner_), Ok);
  auto sent = reader_.sendLater({"SCAN nobody"});
  EXPECT_EQ(lib().capture(scanner_, {}), Ok);
  EXPECT_TRUE(sent.get());
}

}  // namespace
