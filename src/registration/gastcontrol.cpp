#include "registration/gastcontrol.h"

GastControl::GastControl() : forms::Form(QStringLiteral("GastControl")) {
  setWindowTitle(QStringLiteral("Datenkontrolle"));
  for (int i = 0; i < int(datarecord.size()); ++i) {
    datarecord[i] = new QLineEdit(this);
    datarecord[i]->setObjectName(QStringLiteral("datarecord%1").arg(i));
    datarecord[i]->setGeometry(10, 10 + i * 26, 240, 24);
    // Writing a field empties the status line.
    connect(datarecord[i], &QLineEdit::textChanged, this, [this] { Meldung->clear(); });
  }
  auto label = [this](const char* name, const QString& text, int y) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(260, y, 300, 22);
    return l;
  };
  IDCode = label("IDCode", QStringLiteral("IDCode"), 10);
  Meldung = label("Meldung", QString(), 40);
  Label16 =
      label("Label16",
            QStringLiteral(
                "Die Daten wurden anhand nachfolgend ausgewähltem Dokument erneut kontrolliert."),
            70);
  Label10 = label("Label10", QStringLiteral("PLZ"), 130);
  Label13 = label("Label13", QStringLiteral("Wohnort"), 160);
  Label14 = label("Label14", QStringLiteral("Straße / Hausnummer"), 190);
  Label15 = label("Label15", QStringLiteral("Telefon"), 220);
  Dokument = new QComboBox(this);
  Dokument->setObjectName(QStringLiteral("Dokument"));
  Dokument->setGeometry(260, 100, 300, 24);
  resize(580, 460);
}

void GastControl::Form_Load() {
  Dokument->clear();
  for (const char* entry :
       {"Bitte auswählen.", "Personalausweis", "Reisepass", "Führerschein", "Einreisedokument"})
    Dokument->addItem(QString::fromUtf8(entry));
  Dokument->setCurrentIndex(0);
  Meldung->clear();
}
