#include "startup/settings_form.h"

#include <QLabel>
#include <QVBoxLayout>

Settings::Settings() : forms::Form(QStringLiteral("Settings")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Erweiterte Einstellungen"), this));
  DE = new QComboBox(this);
  lfive = new QCheckBox(QStringLiteral("letzte 5 Einlässe anzeigen"), this);
  Gpic = new QCheckBox(QStringLiteral("Bilder von Webcam oder ARH Ausweis-Scanner"), this);
  SKaktiv = new QCheckBox(QStringLiteral("Videobild aktivieren"), this);
  FaceAktiv = new QCheckBox(QStringLiteral("QUENDAL Face aktiv"), this);
  for (QWidget* control :
       {static_cast<QWidget*>(DE), static_cast<QWidget*>(lfive), static_cast<QWidget*>(Gpic),
        static_cast<QWidget*>(SKaktiv), static_cast<QWidget*>(FaceAktiv)})
    layout->addWidget(control);
}
