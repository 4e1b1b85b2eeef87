// The scanner library over libfprint, driven through libfprint's virtual reader: the
// scanner's id, a new print, one touch compared with a gallery, the reader's retry and
// error answers, and a released reader.
#include <fprint.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <atomic>
#include <thread>

#include "biometrics/virtual_image.h"
#include "biometrics/virtual_reader.h"
#include "platform/fingerprint.h"
#include "support/build_paths.h"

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
  // The same print stored in two places (two files) is found in the first only: libfprint
  // reports one match.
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
      {"SCAN finger-a", {1, -1}},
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

// --- The image reader: minutiae found and matched by libfprint ---------------------------

class LibfprintImageReader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(lib().init(), Ok);
    ASSERT_EQ(lib().scannerHandle(0, scanner_), Ok);
  }
  void TearDown() override { lib().uninit(); }
  static fp::Library& lib() { return fp::library(); }

  // A new print of the finger from five touches, each a little apart; another `session`
  // puts the finger elsewhere.
  QByteArray enrol(const testsupport::SyntheticFinger& finger, int session = 0) {
    QList<QByteArray> touches;
    for (int k = 0; k < 5; ++k)
      touches << finger.touch(2 * k - 4 + session, k - 2 - session, 10, unsigned(k + 10 * session));
    auto sent = reader_.sendLater(touches);
    EXPECT_EQ(lib().enroll(scanner_), Ok);
    EXPECT_TRUE(sent.get());
    QByteArray print;
    int quality = 0;
    EXPECT_EQ(lib().extract(scanner_, print, quality), Ok);
    return print;
  }
  // The gallery position the touch matched, -1 for none.
  int identify(const QByteArray& touch, const QList<QByteArray>& gallery, int first, int count) {
    auto sent = reader_.sendLater({touch});
    EXPECT_EQ(lib().capture(scanner_, gallery), Ok);
    EXPECT_TRUE(sent.get());
    fp::Handle matcher = 0;
    lib().createMatcher(matcher);
    int index = -2;
    EXPECT_EQ(lib().identify(matcher, scanner_, first, count, index), Ok);
    lib().deleteMatcher(matcher);
    return index;
  }

  testsupport::ImageReader reader_;
  fp::Handle scanner_ = 0;
};

TEST_F(LibfprintImageReader, AnotherTouchOfTheFingerMatchesItsFirstEnrolmentOnly) {
  const testsupport::SyntheticFinger finger(101), other(102), stranger(107);
  const QByteArray first = enrol(finger);
  const QByteArray second = enrol(finger, 3);  // enrolled once more (another file)
  const QByteArray others = enrol(other);
  ASSERT_FALSE(first.isEmpty());
  ASSERT_NE(first, second);
  // Two files: positions 0-1 and 2-3.
  const QList<QByteArray> gallery{others, first, second, others};
  const QByteArray moved = finger.touch(5, -4, 12, 99);
  EXPECT_EQ(identify(moved, gallery, 0, 2), 1);
  EXPECT_EQ(identify(moved, gallery, 2, 2), -1);  // the second enrolment is not reported
  EXPECT_EQ(identify(stranger.touch(), gallery, 0, 4), -1);
  EXPECT_EQ(identify(other.touch(-3, 3, 12, 5), gallery, 0, 4), 0);
}

TEST_F(LibfprintImageReader, TheTimeIsForTheFingerAndTheProgramRunsWhileTheTouchIsMatched) {
  const testsupport::SyntheticFinger finger(201), other(202);
  const QByteArray own = enrol(finger);
  // The finger is the last of 6,000 prints: matching takes far longer than the finger's time.
  QList<QByteArray> gallery(5999, enrol(other));
  gallery << own;
  ASSERT_EQ(lib().setParameter(scanner_, fp::parameter::Timeout, 400), Ok);

  // A timer of the program's own, ticking while the touch is read and matched.
  auto sent = reader_.sendLater({finger.touch(3, 4, 12, 11)});
  testsupport::TickWatch ticks;
  ASSERT_EQ(lib().capture(scanner_, gallery), Ok);
  const qint64 took = ticks.elapsed();
  // What the program held itself: on a loaded machine the gaps also hold the time it stood
  // ready while other programs had the processors.
  const qint64 longestHeld = ticks.longestHeld();
  EXPECT_TRUE(sent.get());
  ASSERT_GT(took, 1000) << "the matching must outlast the finger's time for this to show";
  QByteArray print;
  int quality = 0;
  EXPECT_EQ(lib().extract(scanner_, print, quality), Ok);
  fp::Handle matcher = 0;
  lib().createMatcher(matcher);
  int index = -2;
  EXPECT_EQ(lib().identify(matcher, scanner_, 0, int(gallery.size()), index), Ok);
  EXPECT_EQ(index, 5999);
  lib().deleteMatcher(matcher);
  EXPECT_LT(longestHeld, 500) << "matching took " << took << " ms";
}

TEST_F(LibfprintImageReader, APrintDamagedInsideIsPassedOverAndStopsNothing) {
  const testsupport::SyntheticFinger finger(401);
  const QByteArray good = enrol(finger);
  ASSERT_GT(good.size(), 100);
  // Eight bytes overwritten at every seventh place: libfprint refuses some of these, would
  // stop the program on others (the last ones, whose boxed data lost its type), and reads
  // the rest into prints that need not match anything.
  QList<QByteArray> gallery{good};
  int refused = 0;
  for (qsizetype at = 3; at + 8 < good.size(); at += 7) {
    QByteArray damaged = good;
    for (int i = 0; i < 8; ++i) damaged[at + i] = char(damaged[at + i] ^ (0x5a + i));
    if (!fp::printReadable(damaged)) ++refused;
    gallery << damaged;
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(identify(finger.touch(2, 3, 12, 5), gallery, 0, int(gallery.size())), 0);
  // The ones it could not read are told.
  const QList<int> unreadable = lib().unreadablePrints(scanner_);
  EXPECT_EQ(unreadable.size(), refused);
  EXPECT_FALSE(unreadable.contains(0));
}

// While other threads of the program work with GLib objects, as the webcam's and the
// sound's do, a good print is still read as good, every time and without a wait.
TEST_F(LibfprintReader, AGoodPrintStaysReadableWhileOtherThreadsUseGLib) {
  const QByteArray good = enrol("finger-a");
  FpPrint* print = fp_print_deserialize(reinterpret_cast<const guchar*>(good.constData()),
                                        gsize(good.size()), nullptr);
  ASSERT_NE(print, nullptr);
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int t = 0; t < 2; ++t)
    busy.emplace_back([print, &stop] {
      while (!stop) {
        gchar* driver = nullptr;
        g_object_get(print, "driver", &driver, nullptr);
        g_variant_unref(g_variant_ref_sink(g_variant_new("(ss)", driver, "x")));
        g_free(driver);
      }
    });
  int refused = 0;
  for (int i = 0; i < 10; ++i)
    if (!fp::printReadable(good)) ++refused;
  stop = true;
  for (std::thread& t : busy) t.join();
  g_object_unref(print);
  EXPECT_EQ(refused, 0);
}

// A program that made its QApplication without preparing the event loop would run Qt's loop
// on GLib's main context, which the reader's thread holds: the console would stand still
// or libfprint would run on the console's thread. It stops at once and says why.
TEST(LibfprintEventLoop, AProgramThatDidNotPrepareItStopsWithTheReason) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("QT_NO_GLIB"));
  environment.remove(QStringLiteral("FP_VIRTUAL_IMAGE"));
  environment.remove(QStringLiteral("FP_VIRTUAL_DEVICE_STORAGE"));
  program.setProcessEnvironment(environment);
  program.start(testsupport::builtFile(QStringLiteral(QUENDAL_UNPREPARED_LOOP_EXE)), {});
  ASSERT_TRUE(program.waitForStarted());
  const bool ended = program.waitForFinished(20000);
  if (!ended) program.kill();
  ASSERT_TRUE(ended) << "the program hung";
  const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_FALSE(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0)
      << errors.toStdString();
  EXPECT_FALSE(program.readAllStandardOutput().contains("ran"));
  EXPECT_TRUE(errors.contains(QStringLiteral("prepareEventLoop"))) << errors.toStdString();
}

}  // namespace
