#pragma once
// The webcam capture form for a guest photo: the camera's live picture, a still taken on
// "Bild machen" (at once or after the 5-second self-timer), stored as the work file
// pics\pictemp.jpg and handed to webcampic for acceptance; or a picture file chosen in
// webcampic2 instead. The form closes itself after 300 idle seconds.
//
// The guest a picture is for is the guest on the console when the still is taken (or the
// file browser opened): the form's guest fields are fixed then, and the picture is stored
// under that key even when the console has moved on by the time it is accepted. While the
// console shows no guest the form keeps the guest it has.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <array>

#include "platform/camera.h"
#include "startup/forms.h"

class webcamcapture : public forms::Form {
  Q_OBJECT
 public:
  webcamcapture();
  ~webcamcapture() override;
  static webcamcapture& instance() { return forms::instance<webcamcapture>(); }

  QPushButton* cmdsave;         // "Bild machen"
  QPushButton* selbst;          // self-timer
  QPushButton* cmdsave2;        // picture from a file
  QLabel* setend;               // close picture
  std::array<QLabel*, 4> Data;  // guest key, family name, first names; 3: "Bild von Datenträger."
  QLabel* Picture1;             // hidden: receives the grabbed frame
  QLabel* Picture2;             // the still, sized to its picture; hidden after each picture
  QLabel* zaehler;              // self-timer count, shown while it runs
  QLabel* logoffTimer;          // seconds before the form closes itself
  QLabel* Label8;               // "Sorry - keine Kamera gefunden."
  QLabel* Label7;               // "Livebild"
  QLabel* Label6;               // "Aufnahme - Ihr Bild"
  QTimer* Timer1;               // self-timer tick
  QTimer* Timer3;               // idle tick
  platform::CaptureWindow* capture = nullptr;  // the live picture, from the load on

  void cmdsave_Click();
  void selbst_Click();
  void cmdsave2_Click();
  void setend_Click();
  void Timer1_Timer();
  void Timer3_Timer();

  // The work files of a still.
  static QString StillBitmap();
  static QString StillJpeg();

 protected:
  void Form_Load() override;

 private:
  // The console's guest fields 0 to 2 into Data(0) to (2), empty when it shows none.
  void takeGuestFromConsole();
  // Gives the idle count its 300 seconds again.
  void resetIdleCount();
  // The failure branch of a picture: both picture buttons hidden, the no-camera message.
  void pictureFailed();
};
