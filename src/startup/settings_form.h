#pragma once
// The settings form ("Erweiterte Einstellungen"): its controls are the live configuration that
// every part of the client reads at the moment of use. The settings subsystem fills it in later;
// for now it carries the controls the console's load reads.

#include <QCheckBox>
#include <QComboBox>

#include "startup/forms.h"

class Settings : public forms::Form {
  Q_OBJECT
 public:
  Settings();
  static Settings& instance() { return forms::instance<Settings>(); }

  QComboBox* DE;         // hold time of the remembered last check
  QCheckBox* lfive;      // "letzte 5 Einlässe anzeigen"
  QCheckBox* Gpic;       // guest pictures in use
  QCheckBox* SKaktiv;    // IP camera picture
  QCheckBox* FaceAktiv;  // face recognition
};
