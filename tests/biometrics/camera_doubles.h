#pragma once
// Test doubles of the camera layers: a webcam whose frames the test sets, and an IP camera
// viewer that records every call and stores a picture of the test's choice.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QVariant>

#include "platform/camera.h"
#include "platform/camera_viewer.h"
#include "platform/files.h"

namespace testsupport {

// Fills a picture of that size with one colour.
inline QImage filledPicture(int width, int height, const QColor& colour) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(colour);
  return picture;
}

// A picture's file bytes in a format ("JPG", "PNG").
inline QByteArray pictureBytes(const QImage& picture, const char* format = "JPG") {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format);
  return bytes;
}

// --- Webcam ---

// What the webcam double shows: whether a device is there, and its current frame.
struct FrameFeed {
  bool device = true;
  QImage frame;  // null: no frame has come yet
};

class FakeFrameSource : public platform::FrameSource {
 public:
  explicit FakeFrameSource(const FrameFeed& feed) : feed_(feed) {}
  bool start() override { return feed_.device; }
  void stop() override {}
  QImage currentFrame() const override { return feed_.device ? feed_.frame : QImage(); }

 private:
  const FrameFeed& feed_;
};

// Installs the webcam double as device 0 (no other device exists) for its lifetime.
class FrameFeedGuard {
 public:
  FrameFeedGuard() {
    platform::installFrameSourceFactory(
        [this](int device) -> std::unique_ptr<platform::FrameSource> {
          if (device != 0) return nullptr;
          return std::make_unique<FakeFrameSource>(feed);
        });
  }
  ~FrameFeedGuard() { platform::installFrameSourceFactory({}); }
  FrameFeedGuard(const FrameFeedGuard&) = delete;
  FrameFeedGuard& operator=(const FrameFeedGuard&) = delete;

  FrameFeed feed;
};

// --- IP camera viewer ---

// One call of the viewer as the console made it.
struct ViewerCall {
  enum Kind { Put, Get, Call } kind;
  int dispid;
  QVariantList values;
  bool operator==(const ViewerCall&) const = default;
};

// The viewer double's state, kept by the test.
struct ViewerScript {
  QList<ViewerCall> calls;
  bool connected = false;  // what 82 answers
  bool writes = true;      // whether "save picture" writes its file
  // The pictures "save picture" stores, one per call in turn (the last one again when they
  // run out).
  QList<QImage> pictures{filledPicture(320, 240, Qt::gray)};
  int saved = 0;
};

class ViewerDouble : public platform::ViewerControl {
 public:
  explicit ViewerDouble(ViewerScript& script) : script_(script) {}
  bool put(int dispid, const QVariant& value) override {
    script_.calls.append({ViewerCall::Put, dispid, {value}});
    return true;
  }
  std::optional<QVariant> get(int dispid) override {
    script_.calls.append({ViewerCall::Get, dispid, {}});
    if (dispid == platform::viewer::Connected) return QVariant(script_.connected);
    return std::nullopt;
  }
  bool call(int dispid, const QVariantList& arguments) override {
    script_.calls.append({ViewerCall::Call, dispid, arguments});
    if (dispid != platform::viewer::SavePicture || !script_.writes || arguments.size() != 1)
      return dispid != platform::viewer::SavePicture;
    const int index = std::min<int>(script_.saved, int(script_.pictures.size()) - 1);
    ++script_.saved;
    return platform::writeFileAtomic(arguments[0].toString(),
                                     pictureBytes(script_.pictures[index]));
  }
  QImage picture() const override { return QImage(); }

 private:
  ViewerScript& script_;
};

// Installs the viewer double for the viewers made during its lifetime.
class ViewerGuard {
 public:
  ViewerGuard() {
    platform::installViewerFactory([this] { return std::make_unique<ViewerDouble>(script); });
  }
  ~ViewerGuard() { platform::installViewerFactory({}); }
  ViewerGuard(const ViewerGuard&) = delete;
  ViewerGuard& operator=(const ViewerGuard&) = delete;

  ViewerScript script;
};

}  // namespace testsupport
