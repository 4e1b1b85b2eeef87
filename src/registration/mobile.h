#pragma once
// The touch front end "QUENDAL-Spielerschutz": a full-screen form with an on-screen
// keyboard whose buttons hand the search text, a chosen result entry, the admission check
// and the doors to the console's own operations. It keeps no guest and decides nothing;
// while it is on screen the console mirrors its results onto it (the status line, the
// search text and result list, the buttons and verdict texts, the doors).
//
// Nothing in the client shows it: the console's load asks whether it is on screen, which
// creates it hidden (its load lays it out), and it stays hidden for the run. A small panel,
// opened by a double-click on the logo, stores the guest picture folder in cl.ini.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <array>

#include "startup/forms.h"

class FolderList;

class Mobile : public forms::Form {
  Q_OBJECT
 public:
  Mobile();
  // The form, created and loaded (laid out) at its first reference, hidden.
  static Mobile& instance() {
    Mobile& form = forms::instance<Mobile>();
    form.Load();
    return form;
  }
  // The form while it is on screen; nullptr when it is not (asking creates no form).
  static Mobile* onScreen();

  // --- Handlers ---
  // A letter or digit key: the prompt goes, the key's caption in lower case is appended.
  void cmdAlpha_Click(int index);
  void cmdNumeric_Click(int index);
  // The "." key and the blank key type their character; the back-arrow key takes the last
  // character off.
  void cmdDot_Click();
  void cmdSpace_Click();
  void cmdBackSpace_Click();
  // The console's search with the text of suchfeld; the console is shown first.
  void suchen_Click();
  // The console's search with the whole text of the chosen result entry.
  void Ergebnisse_Click();
  // The console's admission check of the guest in its record.
  void CheckIt_Click();
  // The console's door of that entrance (0 to 4).
  void PicZu_Click(int index);
  void Piclogo_DblClick();
  // Stores the guest picture folder chosen in the settings (Settings.GpicP) in cl.ini
  // [settings] GpicP and closes the panel.
  void overwsave_Click();
  // Ends the client at once.
  void RX_Click();
  void suchfeld_Click();
  // The several-hits check (its timer is never started): empties the status line; while
  // the console lists several hits it stops, says so and puts a blank after the search text.
  void Timer1_Timer();

  // --- What the console mirrors while the form is on screen ---
  // The console cleared its guest screen: the status line, the four fields, the prompt, the
  // result list emptied and hidden, the picture, check button and verdicts hidden.
  void consoleCleared(const QString& status);
  // The verdict texts hidden (a check starts, a new guest is looked up).
  void hideVerdictTexts();
  // The doors and their captions shown as the console shows its own doors 0 to 4.
  void mirrorDoors();

  QLabel* Label26;                          // top band
  QLabel* Piclogo;                          // logo; a double-click opens the picture-folder panel
  QLabel* HalleName;                        // hall name place
  QLabel* RX;                               // close picture
  std::array<QLineEdit*, 16> datarecord{};  // fields 1, 2, 5 and 6 of the guest on screen
  QLabel* Label4;                           // "Familienname"
  QLabel* Label5;                           // "Vorname/n"
  QLabel* Label8;                           // "Geburtsdatum"
  QLabel* Label9;                           // "Geburtsort"
  QLabel* GBild;                            // guest picture
  std::array<QLabel*, 5> PicZu{};           // door pictures
  std::array<QLabel*, 5> Gnr{};             // "Direkt", "Gate 1" .. "Gate 4"
  QLabel* PicOK;
  QLabel* PicNo;
  QLabel* TextOK;
  QLabel* TextNO;
  QListWidget* Ergebnisse;                    // result entries
  QPushButton* CheckIt;                       // "Abfrage starten"
  QLabel* Meldung;                            // status line
  QLineEdit* suchfeld;                        // search text
  QPushButton* suchen;                        // search button
  QWidget* Tpic;                              // the keyboard
  std::array<QPushButton*, 10> cmdNumeric{};  // "0" .. "9"
  std::array<QPushButton*, 29> cmdAlpha{};    // "A" .. "Z", "Ä", "Ö", "Ü"
  QPushButton* cmdDot;
  QPushButton* cmdSpace;
  QPushButton* cmdBackSpace;
  QWidget* Picture1;       // picture-folder panel
  FolderList* GpicP;       // the panel's folder list
  QLabel* Label1;          // "Pfad zu Bilder"
  QPushButton* overwsave;  // "speichern"
  QTimer* Timer1;          // never started

 protected:
  void Form_Load() override;

 private:
  void type(const QString& text);
  void caretToEnd();
};
