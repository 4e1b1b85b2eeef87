/*
 * Puts only store values; the Connect call turns the stored address, user and password into a
 * stream, so they have to be set before it. Each frame that arrives replaces the one held before
 * and fires pictureChanged, on which the widget repaints from picture(). That one held frame also
 * serves SavePicture and decides, with the player's state, what Connected reports.
 */
#include "platform/camera_viewer.h"

#include <QMediaPlayer>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include "platform/camera.h"
#include "platform/files.h"
#include "platform/http.h"

namespace platform {
namespace {

// Quality of the pictures the viewer stores.
constexpr int StoredPictureQuality = 90;

// The viewer on Qt Multimedia: plays the server address as a stream (see the header).
class StreamViewer : public ViewerControl {
 public:
  // A new address, user or password leaves a running stream as it is until the next Connect.
  bool put(int dispid, const QVariant& value) override {
    switch (dispid) {
      case viewer::ServerAddress:
        address_ = value.toString();
        return true;
      case viewer::User:
        user_ = value.toString();
        return true;
      case viewer::Password:
        password_ = value.toString();
        return true;
      case viewer::ServerPort1:
      case viewer::ServerPort2:
      case viewer::ServerPort3:
      case viewer::CameraNumber:
      case viewer::Option5:
      case viewer::Option7:
        // Values of the camera server's own protocol, which this viewer does not speak.
        return value.isValid();
      default:
        return false;
    }
  }

  std::optional<QVariant> get(int dispid) override {
    if (dispid == viewer::Connected) return QVariant(connected());
    return std::nullopt;
  }

  bool call(int dispid, const QVariantList& arguments) override {
    switch (dispid) {
      case viewer::Connect:
        return connectStream();
      // Without a connection, or when the encoding yields nothing, no file is written and the call
      // returns false.
      case viewer::SavePicture: {
        if (arguments.size() != 1 || !connected()) return false;
        const auto bytes = jpegBytes(frame_.toImage(), StoredPictureQuality);
        return bytes && writeFileAtomic(arguments[0].toString(), *bytes);
      }
      case viewer::OptionCall21:
      case viewer::OptionCall112:
      case viewer::FollowUp:
        return true;
      default:
        // The channel selection among others: a stream shows one camera.
        return false;
    }
  }

  QImage picture() const override { return frame_.isValid() ? frame_.toImage() : QImage(); }

 private:
  // Connected while the stream plays and has delivered a picture.
  bool connected() const {
    // stream_ is tested first because the player exists only after a Connect with a usable
    // address.
    return stream_ && frame_.isValid() && stream_->player.error() == QMediaPlayer::NoError &&
           stream_->player.playbackState() == QMediaPlayer::PlayingState;
  }

  bool connectStream() {
    // The old stream goes before its picture is dropped, so its sink cannot deliver another frame
    // afterwards. A Connect with a refused address therefore also ends the stream that played
    // before and leaves a black window.
    stream_.reset();
    dropPicture();
    const auto url = viewerStreamUrl(address_, user_, password_);
    if (!url) return false;
    // The player is made only for a stream: without one the media back end is never started.
    stream_ = std::make_unique<Stream>();
    QMediaPlayer& player = stream_->player;
    QVideoSink& sink = stream_->sink;
    player.setVideoSink(&sink);
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink,
                     [this](const QVideoFrame& frame) {
                       frame_ = frame;
                       if (pictureChanged) pictureChanged();
                     });
    // The handlers are attached before setSource, so an error or status reported while the source
    // loads is not missed.
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &sink, [this] { dropPicture(); });
    QObject::connect(
        &player, &QMediaPlayer::mediaStatusChanged, &sink,
        [this](QMediaPlayer::MediaStatus status) {
          if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            dropPicture();
        });
    player.setSource(*url);
    player.play();
    // True means that playing was requested; Connected stays false until the first valid frame has
    // come.
    return true;
  }

  void dropPicture() {
    frame_ = QVideoFrame();
    if (pictureChanged) pictureChanged();
  }

  QString address_;
  QString user_;
  QString password_;
  struct Stream {
    QVideoSink sink;  // before the player, which goes first
    QMediaPlayer player;
  };
  std::unique_ptr<Stream> stream_;
  QVideoFrame frame_;
};

ViewerFactory& installedFactory() {
  static ViewerFactory factory;
  return factory;
}

}  // namespace

void installViewerFactory(ViewerFactory factory) {
  installedFactory() = std::move(factory);
}

CameraViewer::CameraViewer(QWidget* parent) : QWidget(parent) {
  if (installedFactory()) control_ = installedFactory()();
  // A factory that returns null also ends up here, so control_ is never null, which the forwarding
  // methods and paintEvent rely on.
  if (!control_) control_ = std::make_unique<StreamViewer>();
  control_->pictureChanged = [this] { update(); };
}

CameraViewer::~CameraViewer() {
  // The control is destroyed after this body; clearing the callback keeps its teardown from
  // calling into a widget that is going away.
  control_->pictureChanged = nullptr;
}

void CameraViewer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QImage shown = control_->picture();
  if (!shown.isNull()) painter.drawImage(rect(), shown);
}

std::optional<QUrl> viewerStreamUrl(const QString& address, const QString& user,
                                    const QString& password) {
  QUrl url(address.trimmed(), QUrl::StrictMode);
  static const QStringList schemes = {QStringLiteral("rtsp"), QStringLiteral("rtsps"),
                                      QStringLiteral("http"), QStringLiteral("https")};
  // A plain host name such as "halle" parses as a relative path with an empty scheme and is
  // refused here.
  if (!url.isValid() || !schemes.contains(url.scheme().toLower()) || url.host().isEmpty())
    return std::nullopt;
  if (loopbackOnly() && !isLoopbackHost(url.host())) return std::nullopt;
  // A user in the address wins, and the separate password is then left out too; a password given
  // without a user is ignored.
  if (url.userName().isEmpty() && !user.isEmpty()) {
    url.setUserName(user);
    url.setPassword(password);
  }
  return url;
}

}  // namespace platform
