#include "registration/gastneu.h"

#include <QApplication>
#include <QFocusEvent>
#include <functional>

#include "guest/guest_record.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"

namespace {

QString makerFile(const char* name) {
  return QString(DataFolder::MakerFolder) + QLatin1String(name);
}

// Screen order of the fields, top to bottom (also the tab order); field 0 is hidden.
constexpr int ScreenOrder[] = {4, 1, 2, 5, 6, 3, 8, 9, 11, 7, 10};

QString birthDateMessage() {
  return QStringLiteral(
      "Bitte Geburtsdatum überprüfen. Format DD.MM.YYYY  oder nur Jahreszahl wenn so im "
      "Ausweis - Beispiel - 01.06.1980");
}

// A birth date given as a year only: four characters reading as a number above 1910.
bool yearOnly(const QString& text) {
  return text.size() == 4 && platform::leadingNumber(text) > 1910;
}

// The full-date rule: ten characters, no ":" nor ",", a valid date.
std::optional<QDate> fullDate(const QString& text) {
  if (text.contains(u',')) return std::nullopt;
  return guest::AcceptableBirthDate(text);
}

}  // namespace

GastNeu::GastNeu() : forms::Form(QStringLiteral("GastNeu")) {
  setWindowTitle(QStringLiteral("QUENDAL - Neuer Gast"));
  for (int i = 0; i < int(datarecord.size()); ++i) {
    datarecord[i] = new QLineEdit(this);
    datarecord[i]->setObjectName(QStringLiteral("datarecord%1").arg(i));
  }
  int row = 0;
  for (const int i : ScreenOrder) {
    datarecord[i]->setGeometry(10, 40 + row++ * 30, 300, 24);
    if (row > 1) setTabOrder(datarecord[ScreenOrder[row - 2]], datarecord[i]);
  }
  datarecord[0]->hide();
  for (int i = 0; i < int(datarecord.size()); ++i)
    leaveWatchers_.append(forms::onLostFocus(datarecord[i], [this, i] {
      int index = i;
      datarecord_LostFocus(index);
    }));

  Dokument = new QComboBox(this);
  Dokument->setObjectName(QStringLiteral("Dokument"));
  Dokument->setGeometry(330, 310, 240, 24);
  Meldung = new QLabel(this);
  Meldung->setObjectName(QStringLiteral("Meldung"));
  Meldung->setGeometry(10, 10, 560, 22);
  QPalette palette = Meldung->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  Meldung->setPalette(palette);
  resize(590, 400);
}

GastNeu::~GastNeu() {
  qDeleteAll(leaveWatchers_);
}

void GastNeu::Form_Load() {
  Meldung->clear();
  Dokument->clear();
  for (const char* entry : {"Bitte auswählen.", "Personalausweis", "Reisepass",
                            "ohne gültiges Dokument", "Einreisedokument"})
    Dokument->addItem(QString::fromUtf8(entry));
  Dokument->setCurrentIndex(0);
  // The hand-off files waiting for the form when it loads.
  Read_MRZ();
  Read_VIZ();
}

void GastNeu::Read_MRZ() {
  const QString file = makerFile("MRZ.ini");
  if (!platform::pathExists(file)) return;
  platform::deleteFile(file);
}

void GastNeu::Read_VIZ() {
  const QString file = makerFile("VIZ.ini");
  if (!platform::pathExists(file)) return;
  platform::deleteFile(file);
  platform::deleteFile(makerFile("VIZImage.jpg"));
}

void GastNeu::datarecord_LostFocus(int& index) {
  if (index < 0 || index >= int(datarecord.size())) return;
  QLineEdit* field = datarecord[index];

  // 1. Restart credit on the console.
  if (forms::exists<cMain>()) {
    if (QLabel* restartCount = cMain::instance().LabelRestart) {
      const double count = platform::leadingNumber(restartCount->text());
      if (count > 6000) restartCount->setText(QString::number(qint64(count - 10)));
    }
  }

  // 2. Postcode.
  if (index == 7 && !field->text().isEmpty() && !guest::PostcodeAcceptable(field->text())) {
    QApplication::beep();
    field->setFocus();
    Meldung->setText(guest::PostcodeMessage());
    repaint();
    return;
  }

  // 3. Birth date: a year alone, or a full date that is not in the future and reaches the
  // minimum age of the settings.
  if (index == 5 && !field->text().isEmpty() && !yearOnly(field->text())) {
    const std::optional<QDate> birth = fullDate(field->text());
    if (!birth) {
      QApplication::beep();
      Meldung->setText(birthDateMessage());
      repaint();
      return;
    }
    const QComboBox* ageList = Settings::instance().abj;
    const int listIndex = ageList ? ageList->currentIndex() : -1;
    if (const auto refusal = guest::BirthDateRefusal(*birth, platform::today(), listIndex)) {
      Meldung->setText(*refusal);
      Meldung->repaint();
      field->setFocus();
      return;
    }
  }

  // 4. The save and check buttons come with the registration subsystem.

  // 5. Street tidy: one final ".", "," or "-" goes.
  if (QString street = datarecord[9]->text();
      street.endsWith(u'.') || street.endsWith(u',') || street.endsWith(u'-')) {
    street.chop(1);
    datarecord[9]->setText(street);
  }

  // A text that would carry the guest list's separator is refused where it was typed.
  if (const auto refusal = guest::SeparatorRefusal(field->text())) {
    QApplication::beep();
    field->setFocus();
    Meldung->setText(*refusal);
    repaint();
    return;
  }

  // 6. - 9. Normalisation.
  if (field->text().isEmpty()) return;
  const guest::Normalised normalised = guest::NormaliseField(field->text());
  field->setText(normalised.trimmed);
  if (normalised.result) field->setText(*normalised.result);
}
