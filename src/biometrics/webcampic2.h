#pragma once
// The picture-file browser of the webcam form: a JPEG file chosen on a drive is filed as the
// guest's picture instead of a webcam still; saving closes the webcam form as well.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <array>

#include "startup/forms.h"
#include "startup/settings_form.h"

class webcampic2 : public forms::Form {
  Q_OBJECT
 public:
  webcampic2();
  static webcampic2& instance() { return forms::instance<webcampic2>(); }

  DriveList* Drive1;
  FolderList* Dir1;
  QListWidget* File1;                // the "*.jpg" files of the folder in filePath
  QString filePath;                  // the folder File1 lists
  QLabel* Picture1;                  // preview, sized to its picture
  std::array<QLabel*, 3> Data{};     // 1: family name, 2: first names (0 unused)
  QLabel* Label1;                    // "Bitte Bilddatei auswählen."
  QPushButton* cmdsave;              // "Bild speichern"
  QLabel* setend;                    // close picture
  std::array<QLabel*, 3> Label30{};  // frame strips: 1 along the bottom, 2 along the right
  // The guest the chosen picture is for, fixed when the browser opened.
  QString GuestKey;

  void Drive1_Change();
  void Dir1_Change();
  void File1_Click();
  void cmdsave_Click();
  void setend_Click();

 protected:
  void Form_Load() override;

 private:
  // The chosen file's full path; empty when no file is selected.
  QString chosenFile() const;
  // The least size of the window around a preview: it holds the lists, the labels and
  // "Bild speichern" clear of the frame strips.
  QSize leastSize() const;
};
