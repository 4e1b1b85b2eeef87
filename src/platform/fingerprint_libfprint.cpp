// The scanner library over libfprint: the readers found, their touches read and matched
// with the stored prints, each call run on the reader thread (fingerprint_reader_thread.h).

#include <fcntl.h>
#include <fprint.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/fingerprint.h"
#include "platform/fingerprint_prints.h"
#include "platform/fingerprint_reader_thread.h"

namespace platform::fingerprint {

namespace {

// Cancels a touch when its time runs out; re-armed for every touch of an enrolment. The time
// is the finger's: it stops when the reader has the finger, so reading the print and
// matching it with the stored prints take what they take.
class Deadline {
 public:
  // The timer runs from construction, so whatever must not cost the finger time, such as reading
  // the gallery, has to come before this object.
  Deadline(GCancellable* cancellable, int ms) : cancellable_(cancellable), ms_(ms) { arm(); }
  ~Deadline() {
    // The handler holds a bare pointer to this object, so it is disconnected before the object
    // goes; the device lives on and would otherwise report to a dead one.
    if (handler_) g_signal_handler_disconnect(device_, handler_);
    disarm();
  }
  void arm() {
    disarm();
    // A time of zero or less sets no timer, so the touch then waits without limit.
    if (ms_ <= 0) return;
    source_ = g_timeout_source_new(guint(ms_));
    g_source_set_callback(
        source_,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<Deadline*>(data);
          // Set before the cancel, so that the cancelled call, which ends with an ordinary error,
          // can be told as a time-out by failureStatus.
          self->expired_ = true;
          g_cancellable_cancel(self->cancellable_);
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    // A null context means GLib's default one, which the waiting libfprint call iterates on the
    // reader thread, so the timer can fire during that call.
    g_source_attach(source_, nullptr);
  }
  void disarm() {
    if (!source_) return;
    // Destroying a source that has already fired does no harm: the reference taken at its creation
    // is still held here and is given up on the next line.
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
                                  // The status is a set of flags, so the finger's bit is tested on
                                  // its own; it can come together with the bit for a wanted
                                  // finger.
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
  // Asked first, because a time-out reaches libfprint as a cancellation and its error alone would
  // read as a device error.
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
  // The bytes are copied, so GLib's buffer can be freed at once; an empty array stands for no
  // print or a failed serialization.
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
  // The length is checked against one byte per pixel, so that QImage cannot read past the buffer:
  // a 100 by 50 picture needs at least 5000 bytes.
  if (!data || width <= 0 || height <= 0 || length < gsize(width) * gsize(height)) return {};
  // QImage pads lines to four bytes by default, so the width is passed as the line length. It only
  // borrows the buffer, which belongs to the print's image; copy() makes a picture that outlives
  // the print.
  return QImage(data, width, height, width, QImage::Format_Grayscale8).copy();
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
        // The device itself carries the last state as a mark, null or not. Going from needed to
        // needed with finger present therefore adds no byte, while needed, none, needed adds two.
        const bool wanted = g_object_get_data(G_OBJECT(d), Key) != nullptr;
        // Stored before the early returns, so the mark follows the status even when nothing is
        // written.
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
  // Six bytes of the hash give the 12 digits; the same driver and device id give the same scanner
  // id in every run.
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
  LibfprintLibrary() { startReaderThread(); }
  // Devices, prints and context are released on the reader thread, the context last. The cache is
  // emptied here because the members' own destructors run on the calling thread, after this body.
  ~LibfprintLibrary() override {
    onReader([this] {
      closeAll();
      printCache_.clear();
      if (context_) g_object_unref(context_);
    });
  }

  // Gives Ok even when no reader was found or one did not open: scannerCount tells the first,
  // claim the second.
  Status init() override {
    onReader([this] { start(); });
    forgetTouches();
    return status::Ok;
  }

  // The context and the cached prints stay for a later init; clearing the flag makes validScanner
  // refuse the old handles.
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
      // The array and its devices belong to the context, so a reference of its own is taken for
      // each; closeAll gives it back.
      auto* device = FP_DEVICE(g_object_ref(g_ptr_array_index(devices, i)));
      tellAsks(device);
      scanners_.push_back({device, scannerId(device), false, parameter::DefaultTimeoutMs});
      // A reader that does not open stays in the list, so the indexes hold and claim can try it
      // again.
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
    // Handles are the index plus one, so that 0 is no scanner: index 0 gives handle 1, which the
    // other methods look up as scanners_[0].
    scanner = Handle(index + 1);
    return status::Ok;
  }

  Status setParameter(Handle scanner, int id, int value) override {
    if (!validScanner(scanner)) return status::InvalidHandle;
    // Other parameter ids are accepted without effect. The new time counts from the next touch, as
    // Deadline copies it when made.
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
    // Releasing a reader that is already closed skips the call and still gives Ok.
    if (s.open) onReader([&s] { close(s.device); });
    s.open = false;
    return status::Ok;
  }

  Status claim(Handle scanner) override {
    if (!validScanner(scanner)) return status::InvalidHandle;
    Scanner& s = scanners_[scanner - 1];
    // A reader already open is kept as it is; otherwise opening is tried once per call, and a
    // failure is told as busy.
    if (!s.open) s.open = onReader([&s] { return open(s.device); });
    return s.open ? status::Ok : status::ScannerBusy;
  }

  Status capture(Handle scanner, const QList<QByteArray>& gallery) override {
    if (!validScanner(scanner)) return status::InvalidHandle;
    Touch touch;
    const Status result =
        onReader([&] { return identifyTouch(scanners_[scanner - 1], gallery, touch); });
    // Stored whatever the result, so a failed capture replaces the results of the touch before it
    // and no old match is left to be read.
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
  // The flag is tested too, and the range keeps scanner - 1 inside the list; the public methods
  // rely on this before they index it.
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
      // Matches the reference taken in start, held for closed readers as well as open ones.
      g_object_unref(s.device);
    }
    scanners_.clear();
  }

  // The gallery as libfprint prints. Prints already read for the last touch are taken from
  // there; a template that is no print of this reader's driver gets none (it cannot match).
  std::vector<FpPrint*> prepare(const Scanner& s, const QList<QByteArray>& gallery,
                                QList<int>& unreadable) {
    // Built anew for each gallery, so prints that are no longer asked for are dropped when it
    // replaces the old cache.
    std::unordered_map<QByteArray, Print> cache;
    std::vector<FpPrint*> prints;
    prints.reserve(size_t(gallery.size()));
    const char* driver = fp_device_get_driver(s.device);
    for (const QByteArray& bytes : gallery) {
      // Equal templates share one print object, and bytes that gave no print are remembered as
      // null, so neither is parsed twice.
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
      // The size before the push is the template's place in the gallery. For A, broken, A the
      // result is print, null, the same print, and unreadable gets 1. A print of another driver
      // also becomes null but is not listed as unreadable.
      if (!print) unreadable.append(int(prints.size()));
      prints.push_back(print && g_strcmp0(fp_print_get_driver(print), driver) == 0 ? print
                                                                                   : nullptr);
    }
    // Moving the map leaves the prints where they are, so the returned pointers stay good; they
    // are borrowed and last until the next prepare or the clearing of the cache.
    printCache_ = std::move(cache);
    return prints;
  }

  Status identifyTouch(Scanner& s, const QList<QByteArray>& gallery, Touch& touch) {
    if (!s.open) return status::ScannerBusy;
    const std::vector<FpPrint*> prints = prepare(s, gallery, touch.unreadable);
    // Made without a free function, so releasing the array leaves the cached prints alone.
    GPtrArray* candidates = g_ptr_array_new();
    for (FpPrint* p : prints)
      if (p) g_ptr_array_add(candidates, p);
    const FpDeviceFeature features = fp_device_get_features(s.device);
    const bool identifies = features & FP_DEVICE_FEATURE_IDENTIFY;
    // A reader that cannot identify can still compare a finger with one given print, so it serves
    // when exactly one candidate is left after the nulls are skipped.
    if (!identifies && !((features & FP_DEVICE_FEATURE_VERIFY) && candidates->len == 1)) {
      g_ptr_array_unref(candidates);
      return status::NotSupported;
    }
    Cancellable cancellable(g_cancellable_new());
    // Declared after the cancellable, so it is destroyed first and its timer cannot fire on a
    // freed one.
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
      // identify hands over a reference to the match; verify gives only a yes or no, so one is
      // taken here and matchOwner can release either alike.
      if (done && matched) match = FP_PRINT(g_object_ref(only));
    }
    deadline.disarm();
    g_ptr_array_unref(candidates);
    Print matchOwner(match), scannedOwner(scanned);
    if (!done) {
      // An unusable touch is a finished capture with its reason in touch.extract; other errors
      // fail the call itself.
      const bool retry = error->domain == FP_DEVICE_RETRY;
      const Status failure = retry ? retryStatus(error->code) : failureStatus(error, deadline);
      g_error_free(error);
      if (!retry) return failure;
      touch.extract = failure;
      return status::Ok;
    }
    touch.extract = status::Ok;
    // A fixed value for any touch that was read, not a measurement.
    touch.quality = 100;
    touch.print = serialized(scanned);
    touch.image = pictureOf(scanned);
    // libfprint names the first print in gallery order that matched and looks no further.
    for (size_t k = 0; match && k < prints.size(); ++k)
      if (prints[k] == match) {
        // Found by pointer, which works because the candidates are the very objects in prints.
        // Where equal templates share one, the lowest index is given: A, broken, A yields 0.
        touch.matches.append(int(k));
        break;
      }
    return status::Ok;
  }

  // What the progress callback needs, pointing into enrollTouches' own frame; the enrolment call
  // blocks until it is over, so the pointers stay good.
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
        // The reason is kept before cancelling, as the enrolment then ends with a cancellation
        // error that no longer carries it.
        state->retry = retryStatus(stageError->code);
        g_cancellable_cancel(state->cancellable);
        return;
      }
      state->deadline->arm();
    };
    GError* error = nullptr;
    // The new print is a floating reference that the enrolment takes over, so it is not released
    // here; the finished print is owned.
    Print print(fp_device_enroll_sync(s.device, fp_print_new(s.device), cancellable.get(), progress,
                                      &state, &error));
    deadline.disarm();
    if (!print) {
      // A reason noted by the callback goes before the final error, which in that case is just the
      // cancellation it caused.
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
  // Handle h is element h - 1. start and closeAll change the list; the other methods hold
  // references into it across a reader call.
  std::vector<Scanner> scanners_;
  bool initialized_ = false;
  // The prints of the last gallery, by their bytes.
  std::unordered_map<QByteArray, Print> printCache_;
};

}  // namespace

Library& libfprintLibrary() {
  // Made on the first call, which also starts the reader thread, and destroyed at exit while that
  // thread still runs.
  static LibfprintLibrary library;
  return library;
}

}  // namespace platform::fingerprint
