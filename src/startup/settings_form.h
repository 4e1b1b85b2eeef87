#pragma once
// The settings form ("Erweiterte Einstellungen"): the second settings window of the console.
// Its controls are the live configuration that every part of the client reads at the moment
// of use; the branch settings load fills them and the settings save copies them back. It
// also carries the run-time state of the hygiene check (flags, expiry timers).
//
// Six tabs ("Allgemein", "Speicherpfade", "People Counter", "Hygienekonzept", "Listen",
// "Sentrik") over seven pages; page 6 exists without a tab. Control names are the system's;
// arrays are std::arrays whose elements carry the index in their object name ("HS3").

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <array>

#include "startup/forms.h"

// A drive list: the drives of the station ("c:").
class DriveList : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveList(QWidget* parent = nullptr);
  // The chosen drive, e.g. "c:".
  QString drive() const { return currentText(); }
};

// A folder list: shows the sub-folders of its current folder (a system path such as
// "c:\ProgramData\Qor\quendal"). An entry may be highlighted; the chosen path is the
// highlighted entry's full path, or the current folder when none is highlighted.
class FolderList : public QListWidget {
  Q_OBJECT
 public:
  explicit FolderList(QWidget* parent = nullptr);
  // The current folder.
  QString path() const { return path_; }
  // Changes the current folder when the path names an existing folder (a trailing "\" is
  // dropped, except after a drive) and returns true. A path that names no existing folder
  // leaves the list at the folder it showed before and returns false. While the list has
  // never shown an existing folder, such a path is kept as it is given as the current
  // folder (with no entries): a folder missing at start is then saved as it was loaded,
  // not as the empty text.
  bool setPath(const QString& systemPath);
  // True once the list shows an existing folder.
  bool showsFolder() const { return showsFolder_; }
  // The full path of the highlighted entry, or the current folder.
  QString chosenPath() const;

 private:
  QString path_;
  bool showsFolder_ = false;
};

class Settings : public forms::Form {
  Q_OBJECT
 public:
  Settings();
  static Settings& instance() { return forms::instance<Settings>(); }

  QLabel* Caption;                   // "Erweiterte Einstellungen"
  QTabBar* TabStrip1;                // the six tabs
  std::array<QWidget*, 7> Picture1;  // the pages; page 6 has no tab
  QPushButton* overwsave;            // "alles speichern"
  QLabel* setend;                    // close picture

  // --- Allgemein ---
  QCheckBox* CovidLogFile;  // "Anwesenheitsliste führen"
  QCheckBox* CovidVoll;     // "auf Vollständigkeit prüfen"
  QCheckBox* covid3G;       // "3G Regel - Nachweis"
  QCheckBox* Covid;         // "Druck"
  QPushButton* Command1;    // "  Listen einsehen."
  QCheckBox* NDFP;          // "Alias/Geb.Ort, Geb.Name ausblenden"
  QCheckBox* NDAD;          // "Adresse nicht anzeigen"
  QCheckBox* NDV;           // "Vorlieben ausblenden"
  QComboBox* abj;           // minimum age "18" to "23"
  QCheckBox* DC;            // document check "Aktiviert"
  QCheckBox* Gpic;          // guest pictures in use
  QComboBox* DE;            // hold time of the remembered last check
  QCheckBox* GDup;          // "Duplikate suchen"
  QCheckBox* noclose;       // "beenden verbieten "
  QCheckBox* nomin;         // "minimieren verbieten"
  QCheckBox* Check3;        // "automatisch minimieren"
  QCheckBox* Check2;        // "mit Windows starten"
  QCheckBox* winblock;      // "Windows blockieren"
  QCheckBox* lfive;         // "letzte 5 Einlässe anzeigen"
  QCheckBox* K2;            // "Klingelton erst beim 2.Mal"
  QCheckBox* FaceAktiv;     // "QUENDAL Face aktiv"
  QCheckBox* TR5;           // "TR5 Modul aktiv" (not stored)

  // --- Speicherpfade ---
  DriveList* Drive2;  // fingerprint databases
  FolderList* Dir1;
  DriveList* Drive1;  // guest pictures
  FolderList* GpicP;
  // The guest picture folder: the folder GpicP shows, without a final "\" (the data
  // folder's pics when it shows none).
  QString GuestPictureFolder() const;
  DriveList* FoDrive;  // paper forms
  FolderList* FoPath;

  // --- People Counter ---
  QCheckBox* PCountAktiv;
  QLineEdit* PCountIP;
  std::array<QRadioButton*, 4> PCountQNoIP;  // 0, 1: counting in; 2, 3: counting out
  std::array<QRadioButton*, 2> PCountSoC;    // "Server", "Client" (not stored)

  // --- Hygienekonzept ---
  std::array<QCheckBox*, 6> HS;   // dispenser of point i
  std::array<QCheckBox*, 6> HT;   // thermal sensor of point i
  std::array<QLineEdit*, 6> HIP;  // last address octet of point i's IO module
  QLineEdit* Hsec;                // seconds a confirmation stays valid
  QCheckBox* S1T2;                // "1 Sensor / 2 Türen"
  QLabel* HRIP;                   // address pattern
  std::array<QLabel*, 6> H1;      // dispenser confirmation flag of point i
  std::array<QLabel*, 6> H2;      // thermal-sensor confirmation flag of point i
  std::array<QTimer*, 6> TimerH;  // expiry timers TimerH0 to TimerH5

  // --- Listen ---
  std::array<QLineEdit*, 5> KListe;  // not stored

  // --- Sentrik ---
  QCheckBox* SKaktiv;  // "Videobild aktivieren"
  QLineEdit* SKIP;
  QLineEdit* SKP1;
  QLineEdit* SKP2;
  QLineEdit* SKP3;
  QLineEdit* SKCam;
  QLineEdit* SKUser;
  QLineEdit* SKpwd;

  // --- Handlers ---
  void Form_Activate();
  void TabStrip1_Click();
  void ShowTab(int n);
  void Command1_Click();
  void CovidLogFile_Click();
  void Drive1_Change();
  void Drive2_Change();
  void FoDrive_Change();
  void HS_Click(int i);
  void HT_Click(int i);
  void S1T2_Click();
  void overwsave_Click();
  void setend_Click();
  void TimerH_Timer(int i);  // TimerH0_Timer to TimerH5_Timer

  // The page shown (0 to 6), -1 when none is.
  int visiblePage() const;

 protected:
  void Form_Load() override;
  void showEvent(QShowEvent* event) override;

 private:
  void setupUi();
};
