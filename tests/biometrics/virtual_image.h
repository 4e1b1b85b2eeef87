#pragma once
// libfprint's virtual image reader, fed with fingers the tests draw themselves.
//
// The reader listens on a socket of the test's own (FP_VIRTUAL_IMAGE=<socket>, read when the
// scanner library starts) while it is open, and takes grey images over a connection: the
// width and the height as two 32-bit integers in the machine's byte order, then one byte per
// pixel, row after row (0 black, 255 white). It treats each image as a finger put on and
// lifted, finds the minutiae and matches them with the stored prints itself; an enrolment
// takes five images.
//
// A finger is drawn from a phase model: concentric ridges around a centre, bent by a set of
// spiral phase terms, each of which ends or splits a ridge where it sits (a minutia). Another
// touch of the same finger is the same model moved by a few pixels with some noise.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <mutex>
#include <random>

#include "support/tick_watch.h"

namespace testsupport {

class SyntheticFinger {
 public:
  static constexpr int Width = 300;
  static constexpr int Height = 400;

  explicit SyntheticFinger(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    cx_ = Width * (0.4 + 0.2 * u(rng));
    cy_ = Height * (0.4 + 0.2 * u(rng));
    wavelength_ = 8.5 + 1.5 * u(rng);
    twist_ = u(rng) * 0.6 - 0.3;
    for (int k = 0; k < 28; ++k) {
      const double angle = u(rng) * 2 * M_PI;
      const double radius = std::sqrt(u(rng)) * 0.8;
      terms_.push_back({Width / 2.0 + std::cos(angle) * radius * Width * 0.42,
                        Height / 2.0 + std::sin(angle) * radius * Height * 0.42,
                        u(rng) < 0.5 ? -1.0 : 1.0});
    }
  }

  // One touch: the finger moved by (dx, dy) pixels, with grey noise of the given spread.
  QByteArray touch(double dx = 0, double dy = 0, double noise = 0, unsigned seed = 1) const {
    std::mt19937 rng(seed);
    std::normal_distribution<double> grain(0, noise > 0 ? noise : 1);
    QByteArray image(Width * Height, char(255));
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const double gx = x - dx;
        const double gy = y - dy;
        const double ex = (gx - Width / 2.0) / (Width * 0.46);
        const double ey = (gy - Height / 2.0) / (Height * 0.48);
        if (ex * ex + ey * ey >= 1) continue;  // beside the finger: white
        const double rx = gx - cx_;
        const double ry = (gy - cy_) * 0.8;
        double phase =
            2 * M_PI * std::sqrt(rx * rx + ry * ry) / wavelength_ + twist_ * std::atan2(ry, rx);
        for (const Term& t : terms_) phase += t.charge * std::atan2(gy - t.y, gx - t.x);
        double grey = 128 + 110 * std::cos(phase);
        if (noise > 0) grey += grain(rng);
        image[y * Width + x] = char(std::clamp(int(std::lround(grey)), 0, 255));
      }
    return image;
  }

 private:
  struct Term {
    double x, y, charge;
  };
  double cx_ = 0, cy_ = 0, wavelength_ = 9, twist_ = 0;
  QList<Term> terms_;
};

class ImageReader {
 public:
  // `variable` names the reader's socket, `asksVariable` the file where the program that
  // opens the reader tells each time it waits for a finger (QUENDAL_FINGER_ASKS there).
  explicit ImageReader(const char* variable = "FP_VIRTUAL_IMAGE",
                       const char* asksVariable = "QUENDAL_FINGER_ASKS")
      : variable_(variable),
        asksVariable_(asksVariable),
        path_(dir_.filePath(QStringLiteral("image.sock")).toLocal8Bit()),
        asks_(dir_.filePath(QStringLiteral("asks")).toLocal8Bit()) {
    qputenv(variable_, path_);
    qputenv(asksVariable_, asks_);
  }
  ~ImageReader() {
    dropConnection();
    qunsetenv(variable_);
    qunsetenv(asksVariable_);
  }
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;

  const QByteArray& path() const { return path_; }
  const QByteArray& asks() const { return asks_; }

  // How often the reader has asked for a finger so far.
  qint64 asksSoFar() const {
    struct stat info {};
    return ::stat(asks_.constData(), &info) == 0 ? qint64(info.st_size) : 0;
  }

  // Puts the images on the reader one after the other, over a new connection (kept until
  // the next images), from a thread of its own: each once the reader waits for a finger
  // (an image that comes while it does not is lost, and libfprint complains), counted from
  // `asked` asks (by default those so far, so call this before the call that takes the
  // touches). True when a reader took the connection and asked for every image within
  // `waitMs` each, and every image was written.
  std::future<bool> sendLater(QList<QByteArray> images, int waitMs = 30000, qint64 asked = -1) {
    if (asked < 0) asked = asksSoFar();
    return std::async(std::launch::async, [this, images = std::move(images), waitMs, asked] {
      std::lock_guard lock(mutex_);
      dropConnection();
      if (!connectReader(waitMs)) return false;
      qint64 wanted = asked;
      for (const QByteArray& image : images) {
        if (!waitForAsk(++wanted, waitMs)) return false;
        const qint32 header[2] = {SyntheticFinger::Width, SyntheticFinger::Height};
        if (!writeAll(reinterpret_cast<const char*>(header), sizeof header) ||
            !writeAll(image.constData(), image.size()))
          return false;
      }
      return true;
    });
  }

 private:
  bool waitForAsk(qint64 count, int waitMs) const {
    QElapsedTimer waited;
    waited.start();
    while (asksSoFar() < count) {
      if (waited.elapsed() > waitMs) return false;
      QThread::msleep(2);
    }
    return true;
  }
  bool connectReader(int waitMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path_.constData(), sizeof address.sun_path - 1);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        fd_ = fd;
        return true;
      }
      ::close(fd);
      if (waited.elapsed() > waitMs) return false;
      QThread::msleep(20);
    }
  }
  bool writeAll(const char* data, qsizetype size) {
    while (size > 0) {
      const ssize_t written = ::send(fd_, data, size_t(size), MSG_NOSIGNAL);
      if (written <= 0) return false;
      data += written;
      size -= written;
    }
    return true;
  }
  void dropConnection() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  QTemporaryDir dir_;
  const char* variable_;
  const char* asksVariable_;
  QByteArray path_;
  QByteArray asks_;
  std::mutex mutex_;
  int fd_ = -1;
};

}  // namespace testsupport
