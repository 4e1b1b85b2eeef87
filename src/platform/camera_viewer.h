#pragma once
// The IP camera viewer: a control on the console that shows the live picture of the hall's
// camera server and stores the picture it shows on request.
//
// The client talks to the viewer only through its dispatch table: property puts, reads and
// method calls, each by its dispatch id (the ids below), with the values the console gives.
// What the viewer makes of them is the viewer's: the console relies on no result except the
// connected state (82), which must say truthfully whether a picture can be had.
//
// The viewer here plays the camera server address as a stream when it is a stream address
// (rtsp, rtsps, http or https URL), with Qt Multimedia; user and password go into the
// address when it carries none. The camera server's own protocol (a plain host name with
// its ports) is not spoken: such a viewer stays unconnected. The server ports, the option
// calls and the channel selection take their values and change nothing. While
// QUENDAL_LOOPBACK_ONLY is "1" a stream outside 127.0.0.0/8 is never opened.
//
// Tests install a viewer control of their own with installViewerFactory.

#include <QImage>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The dispatch ids of the viewer's operations.
namespace viewer {
inline constexpr int ServerPort1 = 3;      // property: server port (numeric)
inline constexpr int ServerPort2 = 4;      // property: server port (numeric)
inline constexpr int Option5 = 5;          // property: viewer option (boolean)
inline constexpr int Option7 = 7;          // property: viewer option (boolean)
inline constexpr int ServerAddress = 9;    // property: server address (text)
inline constexpr int Password = 10;        // property: password (text)
inline constexpr int User = 11;            // property: user name (text)
inline constexpr int CameraNumber = 12;    // property: camera number (numeric)
inline constexpr int ServerPort3 = 13;     // property: server port (16-bit number)
inline constexpr int SelectChannel = 20;   // method: camera channel, counted from 0
inline constexpr int OptionCall21 = 21;    // method: viewer option call (one number)
inline constexpr int Connect = 27;         // method: connect with the values set before
inline constexpr int FollowUp = 29;        // method: follow-up after a channel selection
inline constexpr int Connected = 82;       // read: connected state (boolean)
inline constexpr int SavePicture = 92;     // method: store the shown picture (JPEG path)
inline constexpr int OptionCall112 = 112;  // method: viewer option call (one number)
}  // namespace viewer

// One viewer control, as the console addresses it.
class ViewerControl {
 public:
  virtual ~ViewerControl() = default;
  // A property put; false when the control does not take the value.
  virtual bool put(int dispid, const QVariant& value) = 0;
  // A read with a result; nullopt when it cannot be read.
  virtual std::optional<QVariant> get(int dispid) = 0;
  // A method call; false when it fails.
  virtual bool call(int dispid, const QVariantList& arguments) = 0;
  // The picture the control shows now; a null image when none.
  virtual QImage picture() const = 0;
  // Set by the viewer widget: called when the picture has changed.
  std::function<void()> pictureChanged;
};

using ViewerFactory = std::function<std::unique_ptr<ViewerControl>()>;

// Tests: the factory of the viewer controls made from now on; an empty one puts the
// stream viewer back.
void installViewerFactory(ViewerFactory factory);

// The viewer on a form: holds one control (from the installed factory) and paints its
// picture stretched over itself.
class CameraViewer : public QWidget {
  Q_OBJECT
 public:
  explicit CameraViewer(QWidget* parent = nullptr);
  ~CameraViewer() override;

  bool put(int dispid, const QVariant& value) { return control_->put(dispid, value); }
  std::optional<QVariant> get(int dispid) { return control_->get(dispid); }
  bool call(int dispid, const QVariantList& arguments = {}) {
    return control_->call(dispid, arguments);
  }
  ViewerControl& control() { return *control_; }

 protected:
  void paintEvent(class QPaintEvent* event) override;

 private:
  std::unique_ptr<ViewerControl> control_;
};

// The stream the viewer plays for a server address: the address as a URL when it is an
// rtsp, rtsps, http or https URL with a host, with user and password put in when it has
// no user of its own and a user is given. nullopt for anything else (an empty address, a
// plain host name), and for a host outside 127.0.0.0/8 while loopback-only mode is on.
std::optional<QUrl> viewerStreamUrl(const QString& address, const QString& user,
                                    const QString& password);

}  // namespace platform
