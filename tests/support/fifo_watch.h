#pragma once
// Watches named pipes (FIFOs) planted where station files belong, while a road of the
// program runs in the test's own thread. A program that opens one to read it waits there for
// a writer that never comes: once the grace time is over, the watch lets such a reader go
// (it opens the pipe for writing and closes it again, so the open returns and the read ends
// at once) and counts the pipe as held. A program that never waits on one holds none.

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QMutex>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

class FifoWatch {
 public:
  // `natives`: the native paths of the pipes. The grace time is long enough for a road of a
  // loaded machine; a program that only opens a pipe, sees it is no file and closes it holds
  // it for far less than one look.
  explicit FifoWatch(QStringList natives,
                     std::chrono::milliseconds grace = std::chrono::seconds(20))
      : natives_(std::move(natives)), grace_(grace), thread_([this] { run(); }) {}
  ~FifoWatch() {
    stop_ = true;
    thread_.join();
  }
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;

  // The pipes a reader was found waiting on, each once.
  QStringList held() const {
    const QMutexLocker lock(&mutex_);
    return held_;
  }

 private:
  void run() {
    const auto start = std::chrono::steady_clock::now();
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (std::chrono::steady_clock::now() - start < grace_) continue;
      for (const QString& native : natives_) {
        // Opened for writing without waiting: that succeeds only while a reader has it open.
        const int fd = ::open(QFile::encodeName(native).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) continue;
        ::close(fd);
        const QMutexLocker lock(&mutex_);
        if (!held_.contains(native)) held_ << native;
      }
    }
  }

  const QStringList natives_;
  const std::chrono::milliseconds grace_;
  std::atomic<bool> stop_{false};
  mutable QMutex mutex_;
  QStringList held_;
  std::thread thread_;  // last: started once the rest is set up
};

}  // namespace testsupport
