// The reader thread: GLib's default main context, owned and run by a thread of its own.

#include "platform/fingerprint_reader_thread.h"

#include <glib.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/fingerprint.h"

namespace platform::fingerprint {

namespace {

// Ignores the input to the program's windows while a reader works.
class InputHold : public QObject {
 public:
  InputHold() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  }
  ~InputHold() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::Shortcut:
        return true;
      default:
        return false;
    }
  }
};

// The thread that owns GLib's default main context and runs it, with libfprint on it.
class ReaderThread {
 public:
  // Returns once the thread owns the context. A program whose event loop runs on GLib's
  // main context (prepareEventLoop not called before its QApplication) stops here: the
  // reader's work would otherwise run on the program's own thread, or its loop stand still.
  ReaderThread() : thread_(start()) { owner_.get_future().wait(); }
  ~ReaderThread() {
    run([this] { quit_ = true; });
    thread_.join();
  }
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;

  // Runs the job on this thread and returns when it is done.
  void run(std::function<void()> job) {
    if (std::this_thread::get_id() == thread_.get_id()) {
      job();
      return;
    }
    auto call = std::make_shared<Call>();
    call->job = std::move(job);
    QCoreApplication* app = QCoreApplication::instance();
    const bool mainThread = app && QThread::currentThread() == app->thread();
    if (mainThread) call->wake = QAbstractEventDispatcher::instance(app->thread());
    // A source, not an invoke: the job must run on this thread, never on the caller's.
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          Call& c = **static_cast<std::shared_ptr<Call>*>(data);
          c.job();
          {
            std::lock_guard lock(c.mutex);
            c.done = true;
          }
          c.finished.notify_all();
          if (c.wake) c.wake->wakeUp();
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Call>(call),
        [](gpointer data) { delete static_cast<std::shared_ptr<Call>*>(data); });
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
    if (mainThread && call->wake) {
      InputHold hold;
      while (!call->done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      return;
    }
    std::unique_lock lock(call->mutex);
    call->finished.wait(lock, [&call] { return bool(call->done); });
  }

 private:
  struct Call {
    std::function<void()> job;
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable finished;
    QAbstractEventDispatcher* wake = nullptr;
  };

  std::thread start() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
      if (dispatcher && dispatcher->inherits("QEventDispatcherGlib"))
        qFatal(
            "fingerprint: Qt's event loop runs on GLib's main context, which the scanner "
            "library's thread needs: call platform::fingerprint::prepareEventLoop() before "
            "the QApplication is made");
    }
    return std::thread([this] { loop(); });
  }

  void loop() {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context))
      qFatal(
          "fingerprint: GLib's main context belongs to another thread: call "
          "platform::fingerprint::prepareEventLoop() before the QApplication is made");
    owner_.set_value();
    while (!quit_) g_main_context_iteration(context, TRUE);
    g_main_context_release(context);
  }

  bool quit_ = false;  // read and written on this thread only
  std::promise<void> owner_;
  std::thread thread_;
};

ReaderThread& readerThread() {
  static ReaderThread thread;
  return thread;
}

}  // namespace

void startReaderThread() {
  readerThread();
}

void runOnReader(std::function<void()> job) {
  readerThread().run(std::move(job));
}

void prepareEventLoop() {
  if (QCoreApplication::instance())
    qFatal("fingerprint: prepareEventLoop() is called after the QApplication was made");
  qputenv("QT_NO_GLIB", "1");
}

}  // namespace platform::fingerprint
