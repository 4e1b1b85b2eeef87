// Tessivo, the enrolment companion the console starts with a guest's key and the station's
// fingerprint settings on its command line (DataFolder\Tessivo.exe <arguments>). It shows
// a window titled "QUENDAL Tessivo" for as long as it works, reads the finger, stores it
// and leaves its answer in cl.ini [temp] Enroll before the window closes.

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "biometrics/tessivo.h"
#include "platform/fingerprint.h"

int main(int argc, char** argv) {
  platform::fingerprint::prepareEventLoop();
  QApplication app(argc, argv);
  QLabel window;
  window.setWindowTitle(biometrics::EnrollWindowTitle);
  window.setAlignment(Qt::AlignCenter);
  window.setMinimumSize(360, 120);
  window.setText(QStringLiteral("Moment bitte..."));
  window.show();
  QTimer::singleShot(0, &window, [&window] {
    biometrics::enrolFromCommandLine(QApplication::arguments().mid(1),
                                     [&window](const QString& text) {
                                       window.setText(text);
                                       window.repaint();
                                     });
    window.close();
  });
  return app.exec();
}
