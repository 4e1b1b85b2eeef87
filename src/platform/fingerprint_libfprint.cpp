// The scanner library over libfprint.
//
// libfprint lives on GLib's default main context: a reader answers, and a touch is matched
// with the stored prints (one print after another), only while that context runs. A thread
// of its own owns and runs that context (Qt's event loop runs without GLib, see
// prepareEventLoop), and every call into libfprint runs there. The calling thread waits for
// its call; the program's main thread runs its event loop meanwhile, so its timers and
// paints go on, and input to its windows is ignored, so nothing the user does starts a
// second operation.

#include <fcntl.h>
#include <fprint.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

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

// Runs a call into libfprint on its thread.
template <typename F>
auto onReader(F&& f) {
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    readerThread().run(std::forward<F>(f));
  } else {
    R result{};
    readerThread().run([&result, &f] { result = f(); });
    return result;
  }
}

// Cancels a touch when its time runs out; re-armed for every touch of an enrolment. The time
// is the finger's: it stops when the reader has the finger, so reading the print and
// matching it with the stored prints take what they take.
class Deadline {
 public:
  Deadline(GCancellable* cancellable, int ms) : cancellable_(cancellable), ms_(ms) { arm(); }
  ~Deadline() {
    if (handler_) g_signal_handler_disconnect(device_, handler_);
    disarm();
  }
  void arm() {
    disarm();
    if (ms_ <= 0) return;
    source_ = g_timeout_source_new(guint(ms_));
    g_source_set_callback(
        source_,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<Deadline*>(data);
          self->expired_ = true;
          g_cancellable_cancel(self->cancellable_);
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(source_, nullptr);
  }
  void disarm() {
    if (!source_) return;
    g_source_destroy(source_);
    g_source_unref(source_);
    source_ = nullptr;
  }
  bool expired() const { return expired_; }

  // Disarms when the reader reports the finger on it, while the object lives.
  void watchFinger(FpDevice* device) {
    device_ = device;
    handler_ = g_signal_connect(device, "notify::finger-status",
                                G_CALLBACK(+[](FpDevice* d, GParamSpec*, gpointer data) {
                                  if (fp_device_get_finger_status(d) & FP_FINGER_STATUS_PRESENT)
                                    static_cast<Deadline*>(data)->disarm();
                                }),
                                this);
  }

 private:
  FpDevice* device_ = nullptr;
  gulong handler_ = 0;
  GCancellable* cancellable_;
  int ms_;
  GSource* source_ = nullptr;
  bool expired_ = false;
};

Status retryStatus(int code) {
  switch (code) {
    case FP_DEVICE_RETRY_TOO_SHORT:
      return status::RetryTooShort;
    case FP_DEVICE_RETRY_CENTER_FINGER:
      return status::RetryCentre;
    case FP_DEVICE_RETRY_REMOVE_FINGER:
      return status::RetryRemove;
    default:
      return status::RetryGeneral;
  }
}

// The status of a failed touch that was no retry.
Status failureStatus(const GError* error, const Deadline& deadline) {
  if (deadline.expired()) return status::Timeout;
  if (error->domain == FP_DEVICE_ERROR && error->code == FP_DEVICE_ERROR_NOT_SUPPORTED)
    return status::NotSupported;
  return status::DeviceError;
}

QByteArray serialized(FpPrint* print) {
  if (!print) return {};
  guchar* data = nullptr;
  gsize length = 0;
  if (!fp_print_serialize(print, &data, &length, nullptr)) return {};
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(length));
  g_free(data);
  return bytes;
}

QImage pictureOf(FpPrint* print) {
  FpImage* image = print ? fp_print_get_image(print) : nullptr;
  if (!image) return {};
  gsize length = 0;
  const guchar* data = fp_image_get_data(image, &length);
  const int width = int(fp_image_get_width(image));
  const int height = int(fp_image_get_height(image));
  if (!data || width <= 0 || height <= 0 || length < gsize(width) * gsize(height)) return {};
  return QImage(data, width, height, width, QImage::Format_Grayscale8).copy();
}

// libfprint's stored print: "FP3", then a GVariant of the type below: the print's kind, its
// driver and device, whether the device keeps it, the finger, user name, description, date,
// further properties, and the kind's own data, boxed.
constexpr char StoredPrintType[] = "(issbymsmsia{sv}v)";
constexpr gint32 RawPrint = 1;   // the device's own data in a tuple (storage readers)
constexpr gint32 NbisPrint = 2;  // minutiae lists, matched on the host (image readers)
constexpr char NbisData[] = "(a(aiaiai))";
constexpr gsize MaxMinutiae = 200;  // what one list of libfprint's holds

// Whether libfprint can read the bytes as a print without ending the program. libfprint
// reads the container with GLib's checked reader, which is safe on any bytes, but then
// takes parts out of the kind's data as its own prints have them, unchecked: where a
// damaged print lacks one (a few bytes overwritten in its boxed data or type), GLib ends
// the program. So the bytes are read here first, the same way, and pass only when every
// part libfprint takes out is there in the shape it takes it.
bool printShapeSound(const QByteArray& bytes) {
  if (bytes.size() <= 3 || bytes.size() > MaxTemplateSize || !bytes.startsWith("FP3")) return false;
  GBytes* data = g_bytes_new(bytes.constData() + 3, gsize(bytes.size() - 3));
  GVariant* stored =
      g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(StoredPrintType), data, FALSE));
  g_bytes_unref(data);
  GVariant* value = g_variant_get_normal_form(stored);
  g_variant_unref(stored);
  gint32 kind = 0;
  g_variant_get_child(value, 0, "i", &kind);
  GVariant* boxed = g_variant_get_child_value(value, 9);
  GVariant* own = g_variant_get_variant(boxed);
  bool sound = false;
  if (kind == RawPrint) {
    sound = g_variant_is_container(own) && g_variant_n_children(own) > 0;
  } else if (kind == NbisPrint && g_variant_is_of_type(own, G_VARIANT_TYPE(NbisData))) {
    GVariant* lists = g_variant_get_child_value(own, 0);
    sound = true;
    for (gsize i = 0; sound && i < g_variant_n_children(lists); ++i) {
      GVariant* columns = g_variant_get_child_value(lists, i);
      gsize rows[3];
      for (gsize c = 0; c < 3; ++c) {
        GVariant* column = g_variant_get_child_value(columns, c);
        rows[c] = g_variant_n_children(column);
        g_variant_unref(column);
      }
      sound = rows[0] == rows[1] && rows[0] == rows[2] && rows[0] <= MaxMinutiae;
      g_variant_unref(columns);
    }
    g_variant_unref(lists);
  }
  g_variant_unref(own);
  g_variant_unref(boxed);
  g_variant_unref(value);
  return sound;
}

// The print the bytes hold; nullptr when they hold none (or none libfprint reads safely).
FpPrint* readPrint(const QByteArray& bytes) {
  if (!printShapeSound(bytes)) return nullptr;
  return fp_print_deserialize(reinterpret_cast<const guchar*>(bytes.constData()),
                              gsize(bytes.size()), nullptr);
}

// Where each time a reader starts waiting for a finger is told (see FingerAsksVariable).
constexpr char FingerAsksVariable[] = "QUENDAL_FINGER_ASKS";

// Tells each time the reader starts waiting for a finger: one byte appended to the file the
// environment names, if it names one.
void tellAsks(FpDevice* device) {
  g_signal_connect(
      device, "notify::finger-status", G_CALLBACK(+[](FpDevice* d, GParamSpec*, gpointer) {
        static constexpr char Key[] = "quendal-finger-wanted";
        const bool wants = fp_device_get_finger_status(d) & FP_FINGER_STATUS_NEEDED;
        const bool wanted = g_object_get_data(G_OBJECT(d), Key) != nullptr;
        g_object_set_data(G_OBJECT(d), Key, wants ? d : nullptr);
        if (!wants || wanted) return;
        const QByteArray file = qgetenv(FingerAsksVariable);
        if (file.isEmpty()) return;
        const int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        [[maybe_unused]] const ssize_t written = ::write(fd, "+", 1);
        ::close(fd);
      }),
      nullptr);
}

// A scanner's id: its driver and its place on the machine, as 12 hex digits.
QString scannerId(FpDevice* device) {
  const QByteArray place =
      QByteArray(fp_device_get_driver(device)) + ':' + QByteArray(fp_device_get_device_id(device));
  return QString::fromLatin1(
      QCryptographicHash::hash(place, QCryptographicHash::Sha1).left(6).toHex().toUpper());
}

struct GObjectDeleter {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
using Cancellable = std::unique_ptr<GCancellable, GObjectDeleter>;
using Print = std::unique_ptr<FpPrint, GObjectDeleter>;

class LibfprintLibrary : public Library {
 public:
  // The thread first, so that it outlives the library.
  LibfprintLibrary() { readerThread(); }
  ~LibfprintLibrary() override {
    onReader([this] {
      closeAll();
      printCache_.clear();
      if (context_) g_object_unref(context_);
    });
  }

  Status init() override {
    onReader([this] { start(); });
    forgetTouches();
    return status::Ok;
  }

  Status uninit() override {
    onReader([this] { closeAll(); });
    initialized_ = false;
    forgetTouches();
    return status::Ok;
  }

  // On the reader thread: a new context, every reader found and opened.
  void start() {
    closeAll();
    // A new context looks for the readers anew (and for the virtual reader's variables).
    if (context_) g_object_unref(context_);
    context_ = fp_context_new();
    GPtrArray* devices = fp_context_get_devices(context_);
    for (guint i = 0; devices && i < devices->len; ++i) {
      auto* device = FP_DEVICE(g_object_ref(g_ptr_array_index(devices, i)));
      tellAsks(device);
      scanners_.push_back({device, scannerId(device), false, parameter::DefaultTimeoutMs});
      scanners_.back().open = open(device);
    }
    initialized_ = true;
  }

  Status scannerCount(int& count) override {
    count = 0;
    if (!initialized_) return status::NotInitialized;
    count = int(scanners_.size());
    return status::Ok;
  }

  Status scannerHandle(int index, Handle& scanner) override {
    if (!initialized_) return status::NotInitialized;
    if (index < 0 || index >= int(scanners_.size())) return status::NoScanner;
    scanner = Handle(index + 1);
    return status::Ok;
  }

  Status setParameter(Handle scanner, int id, int value) override {
    if (!validScanner(scanner)) return status::InvalidHandle;
    if (id == parameter::Timeout) scanners_[scanner - 1].timeoutMs = value;
    return status::Ok;
  }

  Status serialNumber(Handle scanner, QString& serial) override {
    if (!validScanner(scanner)) return status::InvalidHandle;
    serial = scanners_[scanner - 1].id;
    return status::Ok;
  }

  Status release(Handle scanner) override {
    if (!validScanner(scanner)) return status::InvalidHandle;
    Scanner& s = scanners_[scanner - 1];
    if (s.open) onReader([&s] { close(s.device); });
    s.open = false;
    return status::Ok;
  }

  Status claim(Handle scanner) override {
    if (!validScanner(scanner)) return status::InvalidHandle;
    Scanner& s = scanners_[scanner - 1];
    if (!s.open) s.open = onReader([&s] { return open(s.device); });
    return s.open ? status::Ok : status::ScannerBusy;
  }

  Status capture(Handle scanner, const QList<QByteArray>& gallery) override {
    if (!validScanner(scanner)) return status::InvalidHandle;
    Touch touch;
    const Status result =
        onReader([&] { return identifyTouch(scanners_[scanner - 1], gallery, touch); });
    touchOf(scanner) = touch;
    return result;
  }

  Status enroll(Handle scanner) override {
    if (!validScanner(scanner)) return status::InvalidHandle;
    Touch touch;
    const Status result = onReader([&] { return enrollTouches(scanners_[scanner - 1], touch); });
    touchOf(scanner) = touch;
    return result;
  }

 protected:
  bool validScanner(Handle scanner) const override {
    return initialized_ && scanner >= 1 && scanner <= Handle(scanners_.size());
  }

 private:
  struct Scanner {
    FpDevice* device = nullptr;
    QString id;
    bool open = false;
    int timeoutMs = parameter::DefaultTimeoutMs;
  };

  static bool open(FpDevice* device) { return fp_device_open_sync(device, nullptr, nullptr); }

  static void close(FpDevice* device) { fp_device_close_sync(device, nullptr, nullptr); }

  void closeAll() {
    for (Scanner& s : scanners_) {
      if (s.open) close(s.device);
      g_object_unref(s.device);
    }
    scanners_.clear();
  }

  // The gallery as libfprint prints. Prints already read for the last touch are taken from
  // there; a template that is no print of this reader's driver gets none (it cannot match).
  std::vector<FpPrint*> prepare(const Scanner& s, const QList<QByteArray>& gallery,
                                QList<int>& unreadable) {
    std::unordered_map<QByteArray, Print> cache;
    std::vector<FpPrint*> prints;
    prints.reserve(size_t(gallery.size()));
    const char* driver = fp_device_get_driver(s.device);
    for (const QByteArray& bytes : gallery) {
      auto it = cache.find(bytes);
      if (it == cache.end()) {
        Print print;
        if (auto old = printCache_.find(bytes); old != printCache_.end())
          print = std::move(old->second);
        else
          print.reset(readPrint(bytes));
        it = cache.emplace(bytes, std::move(print)).first;
      }
      FpPrint* print = it->second.get();
      if (!print) unreadable.append(int(prints.size()));
      prints.push_back(print && g_strcmp0(fp_print_get_driver(print), driver) == 0 ? print
                                                                                   : nullptr);
    }
    printCache_ = std::move(cache);
    return prints;
  }

  Status identifyTouch(Scanner& s, const QList<QByteArray>& gallery, Touch& touch) {
    if (!s.open) return status::ScannerBusy;
    const std::vector<FpPrint*> prints = prepare(s, gallery, touch.unreadable);
    GPtrArray* candidates = g_ptr_array_new();
    for (FpPrint* p : prints)
      if (p) g_ptr_array_add(candidates, p);
    const FpDeviceFeature features = fp_device_get_features(s.device);
    const bool identifies = features & FP_DEVICE_FEATURE_IDENTIFY;
    if (!identifies && !((features & FP_DEVICE_FEATURE_VERIFY) && candidates->len == 1)) {
      g_ptr_array_unref(candidates);
      return status::NotSupported;
    }
    Cancellable cancellable(g_cancellable_new());
    Deadline deadline(cancellable.get(), s.timeoutMs);
    deadline.watchFinger(s.device);
    FpPrint* match = nullptr;
    FpPrint* scanned = nullptr;
    GError* error = nullptr;
    bool done = false;
    if (identifies) {
      done = fp_device_identify_sync(s.device, candidates, cancellable.get(), nullptr, nullptr,
                                     &match, &scanned, &error);
    } else {
      FpPrint* only = FP_PRINT(g_ptr_array_index(candidates, 0));
      gboolean matched = FALSE;
      done = fp_device_verify_sync(s.device, only, cancellable.get(), nullptr, nullptr, &matched,
                                   &scanned, &error);
      if (done && matched) match = FP_PRINT(g_object_ref(only));
    }
    deadline.disarm();
    g_ptr_array_unref(candidates);
    Print matchOwner(match), scannedOwner(scanned);
    if (!done) {
      const bool retry = error->domain == FP_DEVICE_RETRY;
      const Status failure = retry ? retryStatus(error->code) : failureStatus(error, deadline);
      g_error_free(error);
      if (!retry) return failure;
      touch.extract = failure;
      return status::Ok;
    }
    touch.extract = status::Ok;
    touch.quality = 100;
    touch.print = serialized(scanned);
    touch.image = pictureOf(scanned);
    // libfprint names the first print in gallery order that matched and looks no further.
    for (size_t k = 0; match && k < prints.size(); ++k)
      if (prints[k] == match) {
        touch.matches.append(int(k));
        break;
      }
    return status::Ok;
  }

  struct Enrolment {
    Deadline* deadline = nullptr;
    GCancellable* cancellable = nullptr;
    Status retry = status::Ok;
  };

  Status enrollTouches(Scanner& s, Touch& touch) {
    if (!s.open) return status::ScannerBusy;
    Cancellable cancellable(g_cancellable_new());
    Deadline deadline(cancellable.get(), s.timeoutMs);
    deadline.watchFinger(s.device);
    Enrolment state{&deadline, cancellable.get()};
    // Each touch gets its own time; a touch the reader cannot use ends the enrolment with
    // the reason, as a single touch would.
    auto progress = [](FpDevice*, gint, FpPrint*, gpointer data, GError* stageError) {
      auto* state = static_cast<Enrolment*>(data);
      if (stageError && stageError->domain == FP_DEVICE_RETRY) {
        state->retry = retryStatus(stageError->code);
        g_cancellable_cancel(state->cancellable);
        return;
      }
      state->deadline->arm();
    };
    GError* error = nullptr;
    Print print(fp_device_enroll_sync(s.device, fp_print_new(s.device), cancellable.get(), progress,
                                      &state, &error));
    deadline.disarm();
    if (!print) {
      Status retry = state.retry;
      Status failure = status::DeviceError;
      if (error && retry == status::Ok && error->domain == FP_DEVICE_RETRY)
        retry = retryStatus(error->code);
      else if (error)
        failure = failureStatus(error, deadline);
      if (error) g_error_free(error);
      if (retry == status::Ok) return failure;
      touch.extract = retry;
      return status::Ok;
    }
    touch.extract = status::Ok;
    touch.quality = 100;
    touch.print = serialized(print.get());
    touch.image = pictureOf(print.get());
    return status::Ok;
  }

  FpContext* context_ = nullptr;
  std::vector<Scanner> scanners_;
  bool initialized_ = false;
  // The prints of the last gallery, by their bytes.
  std::unordered_map<QByteArray, Print> printCache_;
};

}  // namespace

void prepareEventLoop() {
  if (QCoreApplication::instance())
    qFatal("fingerprint: prepareEventLoop() is called after the QApplication was made");
  qputenv("QT_NO_GLIB", "1");
}

bool printReadable(const QByteArray& print) {
  FpPrint* read = readPrint(print);
  if (read) g_object_unref(read);
  return read != nullptr;
}

Library& libfprintLibrary() {
  static LibfprintLibrary library;
  return library;
}

}  // namespace platform::fingerprint
