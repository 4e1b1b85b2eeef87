#pragma once
// The main console "QUENDAL-Spielerschutz": the client's main window and the hub the
// other forms work through. Its load lays it out over the primary screen, fills the
// fixed lists, runs the station load, restores the last admissions and the photo strip,
// opens the message centre and the document input, arms the housekeeping timer and
// shows the update notice.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <array>

#include "guest/guest_list.h"
#include "startup/forms.h"

class cMain : public forms::Form {
  Q_OBJECT
 public:
  cMain();
  static cMain& instance() { return forms::instance<cMain>(); }

  // --- Header, bands and window pictures ---
  QLabel* Label26;    // blue header band
  QLabel* Label1;     // header line in the band: the customer's name (and the update notice)
  QLabel* HalleName;  // the hall name
  QLabel* slideR;     // blue band along the right edge
  QLabel* RX;         // close picture
  QLabel* Down;       // minimise picture
  QLabel* versinfo;   // version line; a double-click opens the administrator panel
  QLineEdit* pwd;     // administrator password entry, hidden until asked for
  QLabel* backg;      // background band below the header
  QLabel* InputM;     // red overlay of a gate event
  QLabel* Label21;    // display fault text
  QLabel* RFID;       // card reader state

  // --- Search ---
  QLineEdit* suchfeld;    // search box (family name)
  QLineEdit* suchfeld2;   // first-name search box
  QLabel* suchfeldbesch;  // search description
  QPushButton* suchen;    // search button
  QPushButton* FPIdent;   // fingerprint identification button
  QLabel* Meldung;        // status line

  // --- Last admissions and photo strip ---
  QListWidget* lastfive;       // the last admissions, oldest first
  std::array<QLabel*, 5> Pic;  // the photo slots, slot 0 the newest
  std::array<QString, 5> lp;   // the picture path of each slot; empty for an empty slot
  QLabel* Pict;                // hidden work picture a photo is loaded into first

  // --- Administrator panel ---
  QWidget* setuppic;               // the panel, hidden until opened
  QComboBox* Combo1;               // seconds of the start countdown
  QComboBox* KSound;               // alarm sound
  std::array<QComboBox*, 5> LCD;   // serial port of the display of gates 1 to 5
  QComboBox* FPQ;                  // minimum fingerprint quality
  QPushButton* ButtUp;             // update download page, shown when an update exists
  std::array<QLabel*, 2> LabelUp;  // the update note: red bar and its white text

  // --- Timers ---
  QTimer* TimerRestart;   // housekeeping, one second
  QTimer* TimerWinBlock;  // window blocker, 300 ms

  // --- Values ---
  QString flic;             // this station's branch (cl.ini [start] FL)
  QString flicsanz;         // number of entries of the start form's branch list
  QRandomGenerator random;  // key digits of the field scrambling

  // --- Operations ---
  void SaveINISetting(const QString& file, const QString& section, const QString& key,
                      const QString& value);
  QString GetINISetting(const QString& file, const QString& section, const QString& key,
                        const QVariant& defaultValue = QVariant());
  bool IsFormLoaded(const QString& name);

  // Writes the last-admissions list and the photo paths into ltemp.ini.
  void SaveLastGuests();
  // Clears the guest screen.
  void clearfields();
  // The station and device settings load.
  void Read_Settings();
  // Paints the source's picture into the destination, scaled to its full size.
  void StretchPicture(const QLabel* source, QLabel* destination);

  void TimerRestart_Timer();
  void TimerWinBlock_Timer();

  // Text of the update note on the administrator panel.
  static QString updateNoteText();

  // The local search list (element 0) and the second, unused one (element 1).
  std::array<guest::GuestList, 2> spielerdata;

  // === Branch settings: load, download, save and upload, display probe ===

  // === Guest record: fields, clearing, key, store, delete and re-store ===
  std::array<QLineEdit*, 16> datarecord{};  // the guest on screen, fields 0 to 15
  QString IDCode;  // field 0 in stored form: the record's identity on the central server
  QPushButton* SaveDatensatz = nullptr;  // store button "Speichern"
  QPushButton* CheckIt = nullptr;        // admission check button
  QString poshelper = QStringLiteral("0");  // index of the record field that last had the focus
  QString nolost = QStringLiteral("0");     // "1": leaving a field checks nothing
  QString spielerdatahelper;  // the list line of the record being stored
  QString codierhelper;       // the last scrambled field
  QString ssave;              // address of the store request
  QString scontact;           // the whole store request; empty when none may be sent
  QString flictemp;           // owning branch of the record being deleted

  void datarecord_Change(int index);
  void datarecord_GotFocus(int index);
  // keyCode may be set to 0: the key is discarded.
  void datarecord_KeyPress(int index, int& keyCode);
  void datarecord_LostFocus(int index);

  // Stores the guest on screen on the central server.
  void SaveDatensatz_Click();
  // Deletes the shown guest on the server and stores it anew (after a field change).
  void changedata_Click();
  void BuildGuestRecord();
  void CheckGuestExists();
  void DeleteGuestOnServer();
  void RemoveGuestFromLists();
  // The 16 fields as texts, and back onto the screen.
  std::array<QString, 16> recordFields() const;
  void setRecordFields(const std::array<QString, 16>& fields);

  // === Guest lists and search ===
  // Reads DataFolder\clientdata.ini into the hidden list List1.
  void Read_Files();
  // Adds the decoded lines of List1 to element n of spielerdata.
  void FillGuestLists(int n);
  // The search command.
  void suchen_Click();
  // The guest data refresh hook of the record upload and the admission check: no effect.
  void CheckNewData();

  QStringList List1;    // raw lines of the guest data file read last
  int ListLoading = 0;  // 1 while FillGuestLists runs

  // === Housekeeping, window blocker, console buttons, administrator panel ===

 protected:
  void Form_Load() override;

 private:
  void setupUi();
  void fillFixedLists();
  void layOut();
  void restoreLastAdmissions();
  void restorePhotoStrip();
  void startDocumentInput();
  void showUpdateNotice();

  // === private: Branch settings ===

  // === private: Guest record ===
  void setupRecordUi();
  void Upload_Datensatz();
  // Sends an address and returns the reply ("" for none).
  QString sendRequest(const QString& url);
  QString recordRefusal_;  // why the last BuildGuestRecord left no request to send
  bool lastStoreOk_ = false;        // the last Upload_Datensatz got "OK"
  bool lastDeleteOk_ = false;       // the last DeleteGuestOnServer got "ok"

  // === private: Guest lists and search ===

  // === private: Housekeeping, window blocker, console buttons ===
};
