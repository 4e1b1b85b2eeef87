#pragma once
// The player-tracking window "TR5 - Control": the staff record which gaming device is unlocked
// for which guest and follow the guests until they leave. Present guests (left list) are
// given a free device (middle list) and then play (right list); a playing guest stops or
// leaves; a present guest leaves. A one-second timer frees devices after the set play
// minutes and books present guests out after the set presence minutes. A settings area to
// the right of the window, shown after the setup password, holds the two limits and the
// device-name editor. The window controls no device itself.
//
// Nothing in the client opens the window; it is built and tested on its own.
//
// Records, settings, device names, the monthly log and the time-difference text are in
// tracking/tracking_files.h.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <array>
#include <optional>

#include "startup/forms.h"

class TR5Controll : public forms::Form {
  Q_OBJECT
 public:
  TR5Controll();
  static TR5Controll& instance() { return forms::instance<TR5Controll>(); }

  // Measures in twips: the window in normal use, and with the settings area.
  static constexpr int NormalWidth = 14890;
  static constexpr int SettingsWidth = 20280;
  static constexpr int NormalHeight = 6735;
  // A check runs on the 61st tick after the tick counter was reset.
  static constexpr int CheckTicks = 61;

  // --- Frame and title bar ---
  QLabel* Label26;  // top bar
  QLabel* Label6;   // bottom bar
  QLabel* Label4;   // left edge
  QLabel* Label5;   // between main and settings area
  QLabel* Label7;   // right edge
  QLabel* Label2;   // "TR5 - Control"
  QLabel* Label3;   // title; click and double click handle the password box
  QLineEdit* pwd;   // password for the settings area, hidden until asked for
  QLabel* RX;       // close picture

  // --- The three columns ---
  std::array<QLabel*, 2> Label1;  // column headings
  QListWidget* TR5Da;             // present guests
  QLabel* Picture1;               // slot machine, while the device list is hidden
  QListWidget* GList;             // gaming devices with their busy marks
  QListWidget* TR5Spielt;         // playing guests: "<entry> *<device>"
  QPushButton* SpieltJetzt;       // start of play
  QPushButton* SpieltNicht;       // end of play
  QPushButton* NachHaus;          // a playing guest leaves
  QPushButton* NachHause2;        // a present guest leaves

  // --- Settings area ---
  QLabel* Meldung;  // the window's status line
  QCheckBox* Gfrei;
  QLineEdit* GFT;  // play minutes
  QCheckBox* Ghome;
  QLineEdit* GHT;  // presence minutes
  QPushButton* TR5Logoffsave;
  QLabel* Label9;  // hint on where the log goes
  QLabel* Label8;  // frame of the device-name editor
  QLineEdit* Text1;
  QPushButton* Command1;  // "+"
  QPushButton* GNamenDel;
  QListWidget* GNamen;
  QPushButton* GNamenSave;

  // --- Stores ---
  QString TR5Save;         // the log line to append
  int TimeC = 0;           // tick counter
  int TimeDiffDa = 0;      // minutes since the selected record's arrival
  int TimeDiffspielt = 0;  // minutes since the selected record's play start
  QStringList TR5Data;     // the records, as in TR5Data.ini
  int TR5DataIndex = -1;   // the selected record
  QTimer* Timer1;          // the periodic check, every second while loaded

  // --- Events ---
  // Load, and the full reload: hides the action controls, loads settings, device names,
  // device list, records and guest lists.
  void Form_Load() override;
  void Form_Activate();
  void TR5Da_Click();
  void TR5Spielt_Click();
  void GList_Click();
  void SpieltJetzt_Click();
  void SpieltNicht_Click();
  void NachHaus_Click();
  void NachHause2_Click();
  void Timer1_Timer();
  void GNamen_Click();
  void Text1_Change();
  void Command1_Click();
  void GNamenDel_Click();
  void GNamenSave_Click();
  void TR5Logoffsave_Click();
  void Label3_Click();
  void Label3_DblClick();
  // Enter (13) checks the password; returns true when the key was consumed.
  bool pwd_KeyPress(int keyCode);
  void RX_Click();

  // --- Steps ---
  void FillTR5Lists();
  void FillGList();
  void ShowTimeDiff();
  void GNamenL();
  void Read_TR5Data();
  // Writes the records: the file is read again first and the window's changes are merged
  // into it, so guests another program added since are kept; the selected record is found
  // again in the merged list, which becomes the window's list. A missing file is written
  // from the window's list; a file that is there but cannot be read is left alone, and the
  // window's changes go with the next write that succeeds.
  void Save_TR5Data();
  void Write_TR5Log();
  // The time-difference text of T_ENDE minus T_STRT; a failure shows its message box and
  // gives the empty text.
  QString TimeDiffString2(const QDateTime& T_STRT, const QDateTime& T_ENDE);

  // The periodic check: frees devices after GFT play minutes and books present guests out
  // after GHT presence minutes, then reloads the window.
  void runCheck();

 private:
  void loadSettings();
  void placeAtConsole();
  void hideActions();
  QString selectedRecord() const;
  // The first steps of an end of play and of a playing guest's leaving: both buttons
  // hidden, the selected record's fields, the device of the selected playing line, the
  // minutes computed. Nothing when no playing guest is selected.
  struct PlayEnd {
    QStringList fields;
    QString device;
    QListWidgetItem* line;
  };
  std::optional<PlayEnd> beginPlayEnd();

  QStringList TR5DataBase_;  // the records as last read from or written to the file
  bool fillingText1_ = false;
};
