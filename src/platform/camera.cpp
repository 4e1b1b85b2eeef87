#include "platform/camera.h"

#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace platform {
namespace {

// A camera of Qt Multimedia. The capture session feeds a video sink, which keeps the newest
// frame: that frame is the live picture and the still, taken at once as the driver's copy
// command takes it (an image capture would answer later, through the event loop).
class MultimediaFrameSource : public FrameSource {
 public:
  explicit MultimediaFrameSource(int device) : device_(device) {}
  ~MultimediaFrameSource() override { stop(); }

  bool start() override {
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (device_ < 0 || device_ >= devices.size()) return false;
    // The session is made only for a device that exists: without one the media back end is
    // never started.
    if (!capture_) {
      capture_ = std::make_unique<Capture>(devices[device_]);
      capture_->session.setVideoSink(&capture_->sink);
      capture_->session.setCamera(&capture_->camera);
      connect(&capture_->sink, &QVideoSink::videoFrameChanged, this,
              [this](const QVideoFrame& frame) {
                frame_ = frame;
                emit frameChanged();
              });
    }
    capture_->camera.start();
    return capture_->camera.error() == QCamera::NoError;
  }

  void stop() override {
    if (capture_) capture_->camera.stop();
  }

  QImage currentFrame() const override { return frame_.isValid() ? frame_.toImage() : QImage(); }

 private:
  int device_;
  struct Capture {
    explicit Capture(const QCameraDevice& device) : camera(device) {}
    QVideoSink sink;  // the sink before the session before the camera: they go in reverse
    QMediaCaptureSession session;
    QCamera camera;
  };
  std::unique_ptr<Capture> capture_;
  QVideoFrame frame_;
};

FrameSourceFactory& installedFactory() {
  static FrameSourceFactory factory;
  return factory;
}

}  // namespace

void installFrameSourceFactory(FrameSourceFactory factory) {
  installedFactory() = std::move(factory);
}

int videoInputCount() {
  return int(QMediaDevices::videoInputs().size());
}

std::unique_ptr<FrameSource> openFrameSource(int device) {
  if (installedFactory()) return installedFactory()(device);
  return std::make_unique<MultimediaFrameSource>(device);
}

std::optional<QByteArray> jpegBytes(const QImage& picture, int quality) {
  if (picture.isNull() || quality < 0 || quality > 100) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(quality);
  if (!writer.write(picture)) return std::nullopt;
  return bytes;
}

CaptureWindow::CaptureWindow(QWidget* parent, const QRect& area) : QWidget(parent) {
  setObjectName(QStringLiteral("Video"));
  setGeometry(area);
  show();
}

CaptureWindow::~CaptureWindow() {
  disconnectDriver();
}

bool CaptureWindow::connectDriver(int device) {
  disconnectDriver();
  source_ = openFrameSource(device);
  if (!source_) return false;
  connect(source_.get(), &FrameSource::frameChanged, this, qOverload<>(&QWidget::update));
  running_ = source_->start();
  return running_;
}

void CaptureWindow::disconnectDriver() {
  if (source_ && running_) source_->stop();
  running_ = false;
}

QImage CaptureWindow::copyFrame() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard) clipboard->clear();
  if (!source_ || !running_) return QImage();
  const QImage frame = source_->currentFrame();
  if (!frame.isNull() && clipboard) clipboard->setImage(frame);
  return frame;
}

void CaptureWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!source_) return;
  const QImage frame = source_->currentFrame();
  if (!frame.isNull()) painter.drawImage(rect(), frame);
}

}  // namespace platform
