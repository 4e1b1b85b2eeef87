#pragma once
// Video capture devices: the live picture of a webcam attached to the station.
//
// A capture window is a child area of a form that shows the live picture of one video
// capture device (the station's first device is number 0) and hands out its current frame
// as a still. The frames come from a frame source: on the station Qt Multimedia's camera
// (a QCamera in a capture session whose video sink keeps the newest frame); in tests a
// double installed with installFrameSourceFactory, fed frame by frame.
//
// Without a device the window stays empty, connecting fails quietly and there is no
// current frame: what the caller does then is its own.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The frames of one video capture device.
class FrameSource : public QObject {
  Q_OBJECT
 public:
  ~FrameSource() override = default;
  // Starts the device; false when there is none or it cannot be started.
  virtual bool start() = 0;
  // Stops the device; nothing happens when it does not run.
  virtual void stop() = 0;
  // The newest frame; a null image while none has come.
  virtual QImage currentFrame() const = 0;

 signals:
  // A new frame has come (the preview repaints).
  void frameChanged();
};

// Makes the frame source of the device with that number (0 the first).
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>(int device)>;

// Tests: the factory that replaces the devices; an empty one puts Qt Multimedia back.
void installFrameSourceFactory(FrameSourceFactory factory);

// How many video capture devices the station has (whatever factory is installed).
int videoInputCount();

// The source of the device with that number, from the installed factory.
std::unique_ptr<FrameSource> openFrameSource(int device);

// The picture as a standard JPEG file's bytes of the given quality (0 to 100); nullopt for
// a null picture, a quality outside 0 to 100 or a failing encoder.
std::optional<QByteArray> jpegBytes(const QImage& picture, int quality);

// The capture window: a child of `parent`, placed at `area` (pixels of the parent's client
// area), named "Video". It shows the connected device's live picture stretched over it.
class CaptureWindow : public QWidget {
  Q_OBJECT
 public:
  CaptureWindow(QWidget* parent, const QRect& area);
  ~CaptureWindow() override;

  // Connects the device with that number; a device connected before is disconnected first.
  // False when the device cannot be started (the window then stays empty).
  bool connectDriver(int device);
  // Disconnects the device; the window keeps its last picture.
  void disconnectDriver();
  bool connected() const { return running_; }

  // Copies the current frame as the driver's copy command does: the clipboard is emptied,
  // the frame is put there and returned. A null image (and an empty clipboard) when no
  // device is connected or no frame has come.
  QImage copyFrame();

 protected:
  void paintEvent(class QPaintEvent* event) override;

 private:
  std::unique_ptr<FrameSource> source_;
  bool running_ = false;
};

}  // namespace platform
