#pragma once
// The main console "QUENDAL-Spielerschutz": the client's main window and the hub the
// other forms work through. Its load lays it out over the primary screen, fills the
// fixed lists, runs the station load, restores the last admissions and the photo strip,
// opens the message centre and the document input, arms the housekeeping timer and
// shows the update notice.

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "admission/admission_rules.h"
#include "admission/owed_log.h"
#include "admission/register_query.h"
#include "devices/gate_inputs.h"
#include "devices/relays.h"
#include "guest/guest_list.h"
#include "guest/guest_record.h"
#include "guest/hall_station.h"
#include "guest/record_settling.h"
#include "guest/result_list.h"
#include "platform/camera_viewer.h"
#include "platform/fingerprint.h"
#include "platform/http_async.h"
#include "registration/document_handoff.h"
#include "registration/printed_forms.h"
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

  // The document scanner's state; the document reader form's load writes it.
  QLabel* ARHScanner;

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

  // === Entrance snapshots, photo strip and IP camera (biometrics) ===
  platform::CameraViewer* LiveX1 = nullptr;  // the IP camera viewer
  QLabel* lastpic = nullptr;                 // path of the newest snapshot file
  QLabel* Picture1 = nullptr;                // hidden: the newest snapshot
  // Sets up the viewer from the camera settings, connects it and shows it.
  void IPCamConnect();
  // The entrance snapshot of an admission: the viewer's picture, or the guest picture shown
  // in GBild; pushed into the photo strip once its file is written.
  void SaveSnapshot();
  void SaveSnapshot_Webcam();
  // Loads the file of lp[k] and paints it into slot k with the slot's width; a file that
  // cannot be loaded leaves the slot empty (false).
  bool PaintStripSlot(int k);
  // Writes the strip's paths into ltemp.ini [LP].
  void SaveStripPaths();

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
  // Station controls on the administrator panel, index 0 the desk, 1 to 5 the gates
  // (the camera boxes Cam are the panel's).
  std::array<QCheckBox*, 6> GI{};    // "Gate Input", "Gate 1 Input" .. "Gate 5 Input"
  std::array<QLineEdit*, 6> GIP{};   // last address octet of the gate's IO module
  std::array<QComboBox*, 6> FPSN{};  // fingerprint scanner of the station
  std::array<QCheckBox*, 6> Sa{};    // "automatisch nach Sperrung suchen"
  std::array<QCheckBox*, 6> R1a{};   // "Relais Gate/Tür 1 aktiv" ..
  std::array<QCheckBox*, 4> GIS{};   // bell press opens gate 1 to 4 after the hygiene test
  QCheckBox* HV = nullptr;           // ban application with the house-ban form
  QCheckBox* kGA = nullptr;          // no alarm sound for gate events
  QCheckBox* FPC = nullptr;          // "Center Erkennung aktivieren"
  QCheckBox* FPD = nullptr;          // "Doppelte Finger"
  QCheckBox* FPaktiv = nullptr;      // "Fingerprinter Scanner erkannt und aktiv"
  QLineEdit* RIP = nullptr;          // third octet of relays and IO modules
  QLineEdit* RIP0 = nullptr;         // first octet
  QLineEdit* RIP1 = nullptr;         // second octet
  QLineEdit* RP = nullptr;           // HTTP port of relays and IO modules
  QLineEdit* R1sec = nullptr;        // relay hold time in seconds
  QLineEdit* NP = nullptr;           // staff name on the paper forms
  QCheckBox* OASISaktiv = nullptr;   // "OASIS Abfragen aktiv"
  QLineEdit* OASISUser = nullptr;
  QLineEdit* OASISpwd = nullptr;
  QLineEdit* OASISUserNr = nullptr;
  QLineEdit* OASISSite = nullptr;
  QCheckBox* OASISTests = nullptr;   // "OASIS Web Testmodus"
  QPushButton* overwsave = nullptr;  // "alles speichern"
  // Indicators the station load switches on.
  QLabel* Label37 = nullptr;          // backdrop of the gate panel
  std::array<QLabel*, 6> PicZu{};     // door picture of station i
  std::array<QLabel*, 6> Gnr{};       // "direkt", "Gate 1" .. "Gate 5"
  QLabel* StatusEinlass = nullptr;    // "Status Einlass"
  QLabel* Pager = nullptr;            // pager state
  std::array<QPushButton*, 6> Ruf{};  // page buttons "Tresen", "Gate 1" ..
  QListWidget* ListLurado = nullptr;  // the paper forms of the form folder
  QStringList FPFileList;             // the fingerprint databases copied at start
  int PagerDetected = 0;              // -1 pager found, 0 not

  // The pager look-up (-1 found, 0 not): USB_HID_Functions.FindHIDDevice; tests may put
  // another in its place. Empty: no pager.
  std::function<int()> FindHIDDevice;

  // Loads the present-guests file into the present-guests list and shows the list beside
  // the counter panel when it holds guests.
  void Read_GastDa();
  // Places the present-guests list at the counter panel, inside the screen, and shows it.
  void showPresentGuests();

  // The branch settings load, the download (online start) and the countdown step.
  void LoadSettings();
  void LoadBranchSettingsFile();
  void ShowStartCountdown(int seconds);
  // The settings save and upload; true when the server took the settings.
  bool overwsave_Click();
  void OASISTests_Click();
  // The display probe of one COM port for one gate, and a screen on a gate's display.
  void Check_LCDPort(int gate, int port);
  void ShowLCDScreen(int screen, int gate);
  // Busy marker of the gate identification requests: "0" while none is being started.
  QString Dused = QStringLiteral("0");

  // === Guest record: fields, clearing, key, store, delete and re-store ===
  std::array<QLineEdit*, 16> datarecord{};  // the guest on screen, fields 0 to 15
  QString IDCode;  // field 0 in stored form: the record's identity on the central server
  QPushButton* SaveDatensatz = nullptr;     // store button "Speichern"
  QPushButton* CheckIt = nullptr;           // admission check button
  QString poshelper = QStringLiteral("0");  // index of the record field that last had the focus
  QString nolost = QStringLiteral("0");     // "1": leaving a field checks nothing
  QString spielerdatahelper;                // the list line of the record being stored
  QString codierhelper;                     // the last scrambled field
  QString ssave;                            // address of the store request
  QString scontact;                         // the whole store request; empty when none may be sent
  QString flictemp;                         // owning branch of the record being deleted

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
  // The record's branch as it stands on the server, when a road knows it: the delete goes
  // there, whatever branch staff typed into the status since (a move to another branch).
  QString recordBranch_;
  void RemoveGuestFromLists();
  // Sends the change stamps left pending by stores whose stamp request got no "OK", beside
  // the console.
  void SendPendingStamps();
  QLabel* Label25 = nullptr;  // anchor of the new-guest and document-check forms

  // How the last SaveDatensatz_Click ended: stored on the server, refused as a guest whose
  // key is in the search list already, or not stored (input missing, nothing sent, failed).
  enum class StoreEnd { NotStored, Stored, Duplicate };
  StoreEnd lastStoreEnd() const { return lastStoreEnd_; }

  // The record requests, shared with the document-check form, which replaces a guest's
  // record with requests of its own. What became of a store or delete request: a request
  // without any reply may still be carried out by the server (Unknown), so its outcome is
  // settled later from the branch file the request changes, beside the console.
  // A time-out of 0 is the HTTP layer's default.
  enum class Outcome { Done, Refused, Unknown };
  // Sends a store request for `wireLine` into `branch`'s file.
  Outcome sendStore(const QString& request, const QString& branch, const QString& wireLine,
                    int timeoutMs = 0);
  // Sends a delete request of a record in `branch`'s file.
  Outcome sendDelete(const QString& request, const QString& branch, int timeoutMs = 0);
  // The station's part in the hall of stations (guest/hall_station.h): the change stamps it
  // owes and sends, the check of its copy before a road, the look after a stamp. Created at
  // first use with the console's peers: the server, the login, the road's hold, the settling.
  guest::HallStation& hallStation();
  // Stamps sent beside the console whose reply has not come.
  int stampsOnTheirWay() const { return hallStation_ ? hallStation_->stampsOnTheirWay() : 0; }
  // A stamp the server did not confirm goes again beside the console soon, not only with the
  // next store or start: until it does, the other stations take their copies as current. The
  // wait starts at StampAgainMs and doubles with each failure in a row (at most 64 times).
  bool stampAgainDue() const { return hallStation_ && hallStation_->stampAgainDue(); }
  int StampAgainMs = 1000;
  // Time-out of the record requests (store, delete, stamp) and of the entrance log request;
  // 0 is the HTTP layer's default.
  int RecordTimeoutMs = 0;
  // How long after a record request went without reply the server may still carry it out.
  // No further request for that guest goes out before this has passed; then the branch
  // file tells what the server holds (SettleRecords).
  int LateWindowMs = 60000;
  // How many windows the settling waits for the effect of a request without reply before
  // it takes what the branch file shows as the end of the guest's road.
  static constexpr int SettleLooks = guest::SettleLooks;
  // Settles the record requests without reply whose late window has passed: reads the
  // branch file and takes what the server holds into the lists (a store found there is
  // stamped), or sends a record that must not stay missing again. Runs from its own timer.
  void SettleRecords();
  // Settles later a record road (of another form) whose request went without reply: the
  // server must end up holding the guest `idCode` once; `wire` (sent by `request`) is put
  // back while it holds no line of the guest. `previousForm`: `wire` is the guest's record
  // as it was before the road. `firstLook`: what a look at once may already tell (the
  // request that went without reply).
  void settleLater(const QString& branch, const QString& idCode, const QString& wire,
                   const QString& request, bool previousForm,
                   guest::FirstLook firstLook = guest::FirstLook::None);
  // The wire record and the store request that put a search-list line back into `branch`
  // (empty when the line cannot be sent).
  std::pair<QString, QString> restoreRequest(const QString& listLine, const QString& branch);
  // Settles every due request of the guest; true when none of it is left unsettled.
  bool settleGuest(const QString& idCode);
  // Before a road that deletes the guest's record and stores it again: what is still
  // unsettled of the guest `idCode` (listed under `key`) is settled first.
  struct SettledFirst {
    bool held = false;  // still unsettled: nothing more goes out for the guest
    // The server could not be asked what it holds of the guest now: nothing goes out.
    bool unreachable = false;
    // The server's file no longer holds the guest's record (another station changed his
    // key or deleted him): nothing goes out, and the lists no longer offer that record.
    bool gone = false;
    // Settled just now to another form than the lists showed (its list line): the road,
    // made on stale fields, stops, and the guest is shown as the server holds him.
    std::optional<QString> otherForm;
  };
  // `shownFrom` is the list line the screen was filled from: when the settling gave the
  // guest another line since, the road was made on stale fields as well.
  // `branch` names the file that holds the record (the owning branch): when its change stamp
  // is no longer the one the station's copy was taken at, the file tells whether another
  // station changed the guest since.
  SettledFirst settleBeforeRoad(const QString& idCode, const QString& key,
                                const std::optional<QString>& shownFrom, const QString& branch);
  // The list line the guest screen was filled from by the search (none once it is cleared).
  const std::optional<QString>& shownLine() const { return shownLine_; }
  // The end such a road wants, written down before its first request, so that a station
  // ended inside the road settles it at its next start and the guest is not lost with his
  // old record; taken back when the road ends. Nothing when the guest has no identity.
  // `before`: the guest's list line the road was made on (another station's form of him is
  // told from it while the road is settled).
  std::optional<guest::WrittenRoad> writeDownRoad(const QString& branch, const QString& idCode,
                                                  const QString& wire, const QString& request,
                                                  const QString& before);
  // A list line's 16 fields as the screen shows them: in letters, the house number without
  // its padding.
  static std::array<QString, 16> shownFields(const QString& listLine);
  // The requests still to be settled are kept in the data folder (unsettled.ini), so that
  // a station ended meanwhile settles them at its next start: read back here, the records
  // the station owes stand in its lists at once, and each is looked at after one window
  // with the looks it still owed. A file that cannot be read is kept aside and staff told.
  void LoadUnsettledRecords();
  // Guests whose record requests are still waiting to be settled.
  int unsettledRecords() const { return settling_ ? settling_->size() : 0; }
  // The settling of record requests without reply (guest/record_settling.h), created at
  // first use with the console's peers: the server, the lists, unsettled.ini. A road held for
  // it waits for its `roundEnded`.
  guest::RecordSettling& settling();
  // The store request of a wire line into `branch`; nullopt when it cannot be built.
  std::optional<QString> storeRequestOf(const QString& branch, const QString& wire);
  // The list line the settling last gave the guest of `key`; none when it gave him none.
  std::optional<QString> settledLine(const QString& key) const;
  // The note that follows a message on a record request without reply: that it will be
  // settled shortly, or that the station could not keep it on disk.
  QString unsettledNote();
  // The 16 fields as texts, and back onto the screen.
  std::array<QString, 16> recordFields() const;
  void setRecordFields(const std::array<QString, 16>& fields);

  // === Guest lists and search ===
  // Reads DataFolder\clientdata.ini into the hidden list List1.
  void Read_Files();
  // Adds the decoded lines of List1 to element n of spielerdata.
  void FillGuestLists(int n);
  // The start-up load of the search list: the guest data file of each branch, in the given
  // order, read and decoded as Read_Files and FillGuestLists do, appended to
  // spielerdata(0). The files are read side by side; a branch without a file is skipped.
  void LoadGuestLists(const QStringList& branchIds);
  // The search command.
  void suchen_Click();
  // The guest data refresh hook of the record upload and the admission check: no effect.
  void CheckNewData();

  QStringList List1;                          // raw lines of the guest data file read last
  int ListLoading = 0;                        // 1 while FillGuestLists runs
  guest::HitLines suchenergebnis;             // the hit lines of the last word search
  guest::ResultList* Ergebnisse = nullptr;    // the result list of several hits
  QPushButton* sendmess = nullptr;            // message to the head office about the guest
  QPushButton* cUni2 = nullptr;               // special-character pad of the search boxes
  QPushButton* FPenroll = nullptr;            // enrol a fingerprint
  QPushButton* btnSelectionDelete = nullptr;  // delete the guest's fingerprints
  QPushButton* makepic = nullptr;             // webcam picture of the guest
  std::array<QPushButton*, 2> chip_save{};    // assign / delete the chip card
  QLabel* PicNo = nullptr;                    // the two pictures of the guest-check screen
  QLabel* PicOK = nullptr;
  QLabel* Piclogo = nullptr;                    // the logo
  QLabel* FPNOEXIST = nullptr;                  // number of fingerprint records of the guest shown
  QLabel* GBild = nullptr;                      // the guest picture
  QLabel* GBildorg = nullptr;                   // hidden holder a picture file is loaded into
  QLabel* GbildH = nullptr;                     // the wide frame behind the narrow pictures
  class QTreeWidget* lvDatabaseList = nullptr;  // stored fingerprint records; column 1: user id

  // Click into / key in the family-name and the first-name box. keyCode 13 runs the
  // search and comes back as 0.
  void suchfeld_Click(int ignored = 0);
  void suchfeld2_Click(int ignored = 0);
  void suchfeld_KeyPress(int& keyCode, int ignored = 0);
  void suchfeld2_KeyPress(int& keyCode, int ignored = 0);
  // An entry of Ergebnisse was picked: search it; the guest of exactly the line the entry
  // was made from is loaded.
  void Ergebnisse_SelectResult();
  // The admission check of the guest on screen (filled in by the admission subsystem).
  void CheckIt_Click();

  // === Admission check: shared steps ===
  // Screen N on every display in use (displays 1 to 5 whose LCD choice is above 0).
  void ScreenBroadcast(int screen);
  // The face-recognition message N into face\mess.ini.
  void SetFaceMessage(int number);
  // The state-register query of the guest on screen: screens and face message 10, the
  // fields prepared on screen, the query in OASISToDo.INI, the modal wait form; leaves the
  // answer in admission::OASISState (a pending -1 becomes 5).
  void RegisterQuery();
  // The same for the guest of a check: `guest` is prepared in place (and shown so), and
  // the register's answer comes back (a pending -1 made 5). Whatever the screen shows
  // after the wait is not read. 5 without asking when the query cannot be written, and
  // when another query is waiting for its answer.
  int RegisterQuery(guest::GuestFields& guest);

  // === Admission check ===
  QLabel* TextNO = nullptr;         // refusal text of the verdict area
  QLabel* TextOK = nullptr;         // admission text of the verdict area
  QLabel* picSTOP = nullptr;        // the people counter's stop sign: the maximum is reached
  std::array<QLabel*, 6> PicAuf{};  // open-door picture of station i, shown while it is open
  QString Covid19LogData;           // the attendance line of the guest under check
  QString covid19GastDa;            // the present-guests row of the guest under check
  QLabel* Label27 = nullptr;        // anchor of the 3G proof form
  // Appends Covid19LogData to the month's attendance log DataFolder\COVIDlog\<Y>_<M>.log.
  void WriteCovidLog();
  // The outcome of a decided check: admission, register-error refusal or plain refusal,
  // then the common ending (check button hidden, result hold, search back, a card guest's
  // hand-over, the server's guest data compared).
  void AdmissionOutcome(const admission::CheckResult& verdict);
  // Appends the entrance log line (1 admitted, 0 refused) to the month's log of this branch
  // and sends it to the central server. The server's copy decides nothing: its request
  // runs without holding the console, the lines go out one after the other in the order of
  // the admissions, and after a request without reply the next one waits LateWindowMs, so
  // that a line the server carries out late still comes before it (see owedLogFile). A
  // line the station cannot write into its own log is said once (until a write succeeds
  // again).
  void WriteEntranceLog(int admitted);
  // The same for the checked guest, whatever the screen shows.
  void WriteEntranceLog(int admitted, const guest::GuestFields& guest);
  // Entrance log lines not yet sent or answered.
  int entranceLogsWaiting() const {
    return int(entranceLogQueue_.size()) + (entranceLogBusy_ ? 1 : 0);
  }
  // The lines the server does not have yet, kept across the end of the run, as many as
  // the disk holds: a line is added to the file before it is sent, and marked there when
  // it went out and when the server has it (admission::OwedLog). A line that went out
  // without reply stays in it until the server's copy of the log shows it or it was sent
  // again. Two equal lines (one guest twice in one second) count as one when looked up.
  static QString owedLogFile();
  // Takes up the lines an earlier run still owed the server (the console's load; the first
  // entrance log line of a run does it as well when it comes first): a line
  // that went out without reply is looked up in the server's log once its late window has
  // passed, the others are sent in their order.
  void RestoreOwedEntranceLog();
  // The wait of the late window after a log request without reply; its tick looks the line
  // up in the server's log and sends it again when it is not there.
  QTimer* EntranceLogTimer = nullptr;
  void EntranceLogTimer_Timer();
  // This month's and last month's entrance log lines of the branch into loglist.
  void Read_log();
  QStringList loglist;  // the entrance log lines Read_log loaded
  // Sends the next waiting entrance log request when none is on its way.
  void sendNextEntranceLog();
  admission::OwedLog entranceLogQueue_{owedLogFile()};
  bool entranceLogBusy_ = false;
  bool entranceLogFailShown_ = false;  // the failed write of the station's own log was said
  bool owedLogFailShown_ = false;      // the failed write of logpending.ini was said
  // Looks into the server's log that did not show the first line, sent without reply; it
  // goes again after SettleLooks + 1 of them (a request carried out late lands in between).
  int entranceLogLooks_ = 0;
  // Says once that logpending.ini cannot be written (`written` false), until it can again.
  void keepOwedEntranceLog(bool written);
  // The place of the owed line in the queue; -1 when it is no longer there.
  qsizetype owedEntranceLogIndex(const admission::OwedLogLine& owed) const;
  QString nocard = QStringLiteral("nocard");  // "card" while a card's search runs
  QLabel* meldung2 = nullptr;                 // second status line, emptied at the end of a check
  // Seam of the parts the outcome drives (the door relay of a station is the relays'
  // PicZu_Click, the entrance snapshot is the biometrics part's): the confirmation list of a
  // card guest checked at a gate.
  void QueueCardGuest(const QString& cardGuestEntry);
  // Seams of the parts that take over from the check: the 3G proof form that takes the
  // attendance line, and the new-guest form that takes a guest the register found several
  // times (without birth place).
  void Covid3GProof();
  void SeveralHitsToNewGuest(const guest::GuestFields& guest);
  // True while a check runs (it may wait for the register): a second check does not start.
  bool checkRunning() const { return checkRunning_; }
  // True while a check runs, a fingerprint is read and matched (an identification, an
  // enrolment), or a road of staff's (a store, a change) waits beside the console for what it
  // asks the server first: a road that would load another guest waits for its end.
  bool loadingHeld() const { return checkRunning_ || fingerprintBusy_ || roadWaits_ > 0; }
  // What may run while a check or a fingerprint identification runs. A road that loads a
  // guest or touches the verdict waits until it has ended: the gate bell's identification
  // request, the document reader's hand-over, a fingerprint identification; the hand-off
  // files and card reads wait in their sources (the file stays, the card is read again),
  // see takeUpHandOffs and QN_chipcard. Bells, sounds, pages, alarms and door states are
  // not held.
  // True when loading is held and `road` has been kept for its end, where the kept roads
  // run in their order as soon as the console is idle again; false when nothing holds and
  // the caller goes on at once. A road with a name replaces one of the same name still kept
  // (a gate whose bell is reported at every poll asks for one identification).
  bool holdDuringCheck(const QString& name, std::function<void()> road);
  // After a register query the console shows the guest as the register was asked about him
  // (umlauts written out, accents gone, "NON" emptied). Before the guest is stored or
  // changed, every field that still shows that form gets the guest's own text back, so
  // that no road stores him under other names and another key.
  void ownNamesBack();
  // `shown` with the checked guest's own text in every field that still shows his prepared
  // form; unchanged when another guest is meant.
  guest::GuestFields ownFieldsOf(const guest::GuestFields& shown) const;

  // Watcher of the console operations that other subsystems carry: the admission check
  // (CheckIt_Click), the fingerprint start-up (btnUninit_Click, LoadFPDatabases,
  // btnInit_Click) and the gate polling (CheckGateInputs). Each names itself here on entry,
  // before its own work, whatever that work is; empty: nobody watches.
  std::function<void(const char* operation)> OperationEntered;
  void enterOperation(const char* operation) {
    if (OperationEntered) OperationEntered(operation);
  }

  // === Fingerprints: scanners, template databases, identification, enrolment, deletion ===
  // The handles of the current scanner, the open template database and the matcher; 0: none.
  std::int32_t hScanner = 0;
  std::int32_t hDatabase = 0;
  std::int32_t hMatcher = 0;
  int FPError = 0;      // 1 after the last scanner choice or matcher creation failed
  QString FPErrorText;  // the last error text of the scanner library
  platform::fingerprint::Record FPRecord;  // the one record buffer of all fingerprint work
  QWidget* FPpic = nullptr;                // the fingerprint panel, up while a finger is expected
  QListWidget* BIOMINI = nullptr;          // per scanner: the last six characters of its id
  QListWidget* databaselist = nullptr;     // per listed database: its handle at the listing
  QLabel* localDatabase = nullptr;         // the handle text of the own branch's database
  class QPlainTextEdit* txtMessage = nullptr;  // log of the scanner library's calls
  QLabel* FPmeldung = nullptr;                 // why the scanner library did not start
  QLabel* FPend = nullptr;                     // close picture of the panel
  QLabel* Label32 = nullptr;                   // quality of the last finger read
  QLabel* pbImageFrame = nullptr;              // the scanner's picture of the last finger
  QPushButton* btnInit = nullptr;
  QPushButton* btnUninit = nullptr;
  QPushButton* btnIdentify = nullptr;  // hidden "Identify"
  QPushButton* btnEnroll = nullptr;    // hidden "Enroll"
  // How long the console waits for the enrolment companion before it ends it.
  int EnrollTimeoutMs = 180000;

  // Ends the scanner library, closes an open database and matcher, empties lvDatabaseList.
  void btnUninit_Click();
  // Lists the records of every fingerprint database in lvDatabaseList.
  void LoadFPDatabases();
  // Starts the scanner library and appends the six-character id of every connected scanner
  // to BIOMINI and each FPSN list.
  void btnInit_Click();
  void OpenFPDatabase(const QString& fileName);
  void CloseFPDatabase();
  void UpdateDatabaseList();
  void AddRow(std::int32_t serial, const QString& userId, std::int32_t fingerIndex, bool template1,
              bool template2, const QString& memo);
  void AddMessage(const QString& text);
  void ClearMessage();
  void InitScanner();
  void FPend_Click();
  // Identification: the button, the counter's start, a scanner chosen, the screen prepared,
  // the run. OpenScanner and StartIdentify are also the gate requests' entry.
  void FPIdent_Click();
  void IdentifyFinger();
  void OpenScanner(int index);
  void StartIdentify();
  void btnIdentify_Click();
  // Reads a finger on hScanner: compared with the gallery when one is given, else as a new
  // print; the print goes to `print`. True when a print of enough quality was read.
  bool ExtractTemplate(QByteArray& print, const QList<QByteArray>* gallery = nullptr);
  // Enrolment through the companion, and the in-process enrolments.
  void FPenroll_Click();
  void WaitForEnroll();
  void EnrollFinger();
  void btnEnroll_Click();
  // Deletion of the shown guest's fingers, and the record operations on the selected row.
  void btnSelectionDelete_Click();
  void FPdelete();
  // After a change that gave the guest a new key: her pictures and her prints in every
  // listed database move to the new key, so that the console shows her pictures and her
  // finger finds her again. What cannot be moved stays under the old key, and staff are
  // told (a database may be tried again).
  void moveBiometricsToKey(const QString& oldKey, const QString& newKey);
  void RemoveAllFPData();
  void UpdateUserInfo();
  void UpdateTemplate();
  void VerifyFinger();
  void GetMatcherSettings(std::int32_t matcher);
  void pbImageFrame_Paint();

  // === Housekeeping, window blocker, console buttons, administrator panel ===
  QLabel* LabelRestart = nullptr;     // seconds since the load; the restart counter
  QLabel* last = nullptr;             // the remembered last check; empty when none
  QLabel* lastp = nullptr;            // LabelRestart when the latest admission check began
  QLabel* T1helper = nullptr;         // tick count of Timer1
  QLabel* Inputhelper = nullptr;      // current input point: "I", "G1" to "G5"
  int SuppressFlag = 0;               // 1 while the program itself drives a gate identification
  QTimer* Timer1 = nullptr;           // clears the shown guest after a result
  QTimer* TimerInputs = nullptr;      // gate input polling
  QTimer* TimerPCount = nullptr;      // people counter refresh
  QLineEdit* pwdn1 = nullptr;         // the administrator password; empty: none
  QPushButton* Restart = nullptr;     // "Restart", visible while a restart is pending
  QPushButton* ende = nullptr;        // "Beenden"
  QPushButton* Command3 = nullptr;    // "Einstellungen"
  QPushButton* CovidListe = nullptr;  // "Liste einsehen"
  QPushButton* MessCenter = nullptr;  // "Message Center"
  QPushButton* GastNew = nullptr;     // "Neuen Gast erfassen / Manuelle Prüfung"
  QLabel* setend = nullptr;           // close picture of the administrator panel
  QLabel* Picture2 = nullptr;         // settings pictures of the panel
  QLabel* Picture8 = nullptr;
  QLabel* face_del = nullptr;         // face-data delete button
  QLabel* IDpic = nullptr;            // document reader picture
  std::array<QLineEdit*, 6> Cam{};    // camera number of each station, 1 to 32
  QPushButton* Command2 = nullptr;    // ">" beside KSound: plays the chosen alarm sound
  QPushButton* cUni = nullptr;        // special-character pad at the search
  QWidget* picPCount = nullptr;       // people-counter panel (the counter fills it in)
  QPushButton* ButtGastDa = nullptr;  // "Anwesenheitsliste" on picPCount
  QLabel* picGO = nullptr;            // the counter's go sign (picSTOP the stop sign)
  QLabel* txtCap = nullptr;           // persons present, as the counter said
  QLabel* txtMAX = nullptr;           // the counter's maximum
  QLabel* txtPCount = nullptr;        // the counter state text
  // Count corrections "+" and "-", hidden until a double-click on a sign.
  std::array<QPushButton*, 2> PCountPM{};
  // Plays an alarm sound (1 the one chosen in KSound, 2 ALERT) without waiting; tests may
  // put another in its place. Empty: no sound.
  std::function<void(int)> PlayAlarm;

  void Timer1_Timer();
  void TimerInputs_Timer();
  void TimerPCount_Timer();
  void Restart_Click();
  void RX_Click();
  void ende_Click();
  void Down_Click();
  // Gives seconds back to the restart counter while it stands above 6000.
  void CreditRestart(int seconds);

  // Whether the administrator panel is open.
  bool adminPanelOpen() const;
  void versinfo_DblClick();
  // Returns true when the key was swallowed.
  bool pwd_KeyPress(int keyCode);
  void setend_Click();
  void Cam_LostFocus(int index);
  void face_del_Click();
  void LCD_Click(int index);
  void Command3_Click();
  void Picture2_Click();
  void Picture8_Click();
  void MessCenter_Click();
  void IDpic_Click();
  void CovidListe_Click();
  void ButtUp_Click();
  void GastNew_Click();
  void Label1_DblClick();
  // A photo of the strip shown enlarged in Snapshot_Anzeige.
  void Pic_Click(int index);
  void ButtGastDa_Click();
  void cUni_Click();
  void cUni2_Click();
  void makepic_Click();
  void Command2_Click();
  // The console activated: a visible Settings form is shown again so that it stays in front.
  void Form_Activate();
  // One tick of the gate polling (the entrance hardware's).
  void CheckGateInputs();
  // The people counter: sends command 1 "IN", 2 "OUT", 3 "GETCAP", 4 "GETPOS" or
  // 5 "INMAX" (another number: the bare address) and shows the reply on picPCount.
  void PCountCAP(int command);
  void PCountPM_Click(int index);
  void picGO_DblClick();
  void picSTOP_DblClick();

  // === Printed forms ===
  // The line buffer: a fill procedure clears it and adds the lines of its form, a page
  // printer prints it.
  QStringList printtext;
  QPushButton* Print1 = nullptr;      // prints the template chosen in ListLurado (via Lurado)
  QPushButton* Print2 = nullptr;      // prints the ban application (with the house-ban form)
  QPushButton* PrintOASIS = nullptr;  // prints the player-protection declaration of the guest
  // Fill procedures: the admission confirmation and the declaration of the guest on screen,
  // the blank ban application and house-ban form, and the preliminary self-exclusion
  // application (no button offers it).
  void FormCorona();
  void FormVersicherung();
  void FormSpielersperre();
  void FormHausverbot();
  void FormSelbstsperreEntwurf();
  // Page printers, one print job each: printtext as flowing text (ban application, house
  // ban), or line below line (confirmation, declaration).
  void PrintFormText();
  void PrintFormCorona();
  void PrintFormOASIS();
  // The house-ban form as a job of its own, with its result hold.
  void PrintHausverbot();
  // Prints a text of CR LF lines in a block of the page, with word wrap and new pages (see
  // platform::PrintMultilineText).
  void PrintMultilineText(const QString& sText, qint32 xPos, qint32 yPos, qint32 MaxWidth,
                          qint32 MaxHeight, bool sUmbruch, qint16 tAlign);
  void Print1_Click();
  void Print2_Click();
  void PrintOASIS_Click();

  // === Door relays ===
  // Every station (0 the counter, 1 to 5 the gates) has an IO module whose relay opens its
  // door. A switch-on arms the one release the console keeps for all stations together.
  QTimer* RTimer1 = nullptr;    // the pending release; stopped while none is pending
  QLabel* status1 = nullptr;    // reply text of the last relay request
  QLabel* InputMtxt = nullptr;  // the console's input status line
  // The bell-press markers of gates 1 to 5; opening gate g writes "0" into playS[g - 1].
  std::array<QString, 5> playS{};
  // Time-out of one relay request in milliseconds (the console waits for it).
  int RelayTimeoutMs = 3000;
  // Switches the relay of station index (0 to 5) on and arms its release; nothing happens
  // while a release is pending. The outcome shows on the console.
  void PicZu_Click(int index);
  // The release: switches the pending station's relay off and shows its door closed.
  void RTimer1_Timer();
  // Click on an open door: sends the switch-off at once; the release stays pending.
  void PicAuf_Click(int index);
  // The station's release pending, or -1 when none is.
  int pendingRelease() const { return releaseStation_; }
  // A switch-off is owed from the moment its switch-on goes out until the module answers
  // one (the station mark RelayOffPending keeps the stations across the end of the run). A
  // release the module did not answer goes again on the station's RelayOffTimer, beside
  // the console, after RelayOffWaitMs and then twice the wait before, at most
  // devices::RelayOffRetries times; its door stays shown open meanwhile. A click on the
  // open door sends it once more; a new switch-on of the station takes its place.
  std::array<QTimer*, 6> RelayOffTimer{};
  // From the first switch-off the module left unanswered until it takes one, the warning
  // "Tür/Gate i konnte nicht geschlossen werden ! Bitte prüfen !" stands in the gate panel
  // right under the open door (the texts of several doors one under the other), in the
  // console's warning colour.
  QLabel* RelayOffWarning = nullptr;
  int RelayOffWaitMs = 1000;
  void RelayOffTimer_Timer(int station);
  // The console's load: sends every switch-off the last run still owed.
  void RestoreOwedRelayOffs();
  // Handlers of the administrator panel's station and address fields.
  void GI_Click(int index);
  void GIP_LostFocus(int index);
  void RIP_Change();
  void RP_Change();

  // === Gate input polling, hygiene sensors, gate identification requests ===
  // Every TimerInputs tick asks the hygiene modules of the input points and the IO modules
  // of gates 1 to 5 for their status, each module on its own: the requests run beside the
  // console, and a module is asked again at the first tick after its reply was taken up. A
  // reply is taken up as it comes (the sensors' before the gates' where several wait), so a
  // module that does not answer holds up neither the others nor the console. While a card
  // search or a fingerprint run is busy nothing is asked, and what came meanwhile waits.
  std::array<QLabel*, 4> Mani1{};  // the manipulation warning: two words, the time, the gate
  int GatePollTimeoutMs = 2000;    // time-out of one status request
  // The sensor replies that came: the hygiene flags and the sensors' texts.
  void CheckHygiene();
  // The identification requests at gate g (1 to 5) and its camera.
  void GateFingerprint(int gate);
  void GateChipcard(int gate);
  void GateCamera(int gate);
  // A click on a manipulation warning hides all four.
  void Mani1_Click(int index);
  // True while a status request is on its way or replies are being taken up.
  bool gatePollRunning() const { return gatePoll_.asking() || gateRepliesTaking_; }

  // === Staff pager and alarm sounds ===
  QString Rufx;  // station number of the page: 0 the counter, 1 to 5 the gates, 6 to 10 alarms
  // The call button of a station: pages it.
  void Ruf_Click(int index);
  // Pages the station of Rufx.
  void PagerRuf();

  // === Card reader: the card buttons ===
  // Button 0 arms the assignment of the next card read to the guest on screen; button 1
  // deletes the guest's card number on its second click.
  void chip_save_Click(int index);

  // === Message centre: the note to the head office ===
  // "Nachricht an Zentrale": shows the message centre with a note about the guest on screen.
  void sendmess_Click();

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
  void openAdminPanel();
  // A notice in the console's warning colour: white text on red.
  static void paintNotice(QWidget* widget);

  // === private: Branch settings ===
  void setupSettingsUi();
  QString branchValue(const QString& section, const QString& key);
  void registerSetUp();
  void registerLogIn();
  // Sends the working copy to the server; true when it took it. Remembers a refused
  // upload (cl.ini [temp] SettingsPending) so that the next start sends the saved values
  // again, on top of the server copy, before the download.
  bool uploadBranchSettings();

 public:
  // Whether the station will send the saved settings again by itself.
  bool uploadAgainDue() const;

 private:
  // The same upload sent again by the station itself after one without reply, in the
  // background; its reply is taken only while no later upload went out.
  void uploadBranchSettingsAgain();
  QString branchSettingsUploadUrl();
  bool uploadAnswered(const std::optional<QString>& reply, bool uploadAgain);
  int uploadLooks_ = 0;                 // uploads still due after one without reply
  int uploadSilentAgain_ = 0;           // re-sends in a row without reply (the window doubles)
  int uploadRound_ = 0;                 // the upload last sent
  QTimer* uploadAgainTimer_ = nullptr;  // sends the saved values again after such an upload

  // === private: Guest record ===
  void setupRecordUi();
  void Upload_Datensatz();
  // A road of staff's (a store, a change) holds the console for the requests the system makes
  // blocking alone, and for no longer than RoadHoldMs in all: what the client asks before
  // (the hall station's check) waits beside the console (waitBesideRoad), and a stamp that
  // would hold it longer goes beside the console.
  struct RoadHold {
    QElapsedTimer since;
    qint64 besideMs;  // set as the hold starts
    qint64 heldMs() const { return since.elapsed() - besideMs; }
  };
  static constexpr int RoadHoldMs = 6000;
  // Waits of a road beside the console under way: the screen it works on stays as it is (no
  // clear-timer, no road that loads another guest; those run after it).
  int roadWaits_ = 0;
  std::optional<RoadHold> roadHold_;
  // Starts the hold of a road unless one runs (a change stores through the store's road);
  // the returned guard ends it.
  [[nodiscard]] std::shared_ptr<void> holdForRoad();
  // Runs `wait` (the road waiting for work beside the console, the hall station's check): its
  // time is not the hold's.
  void waitBesideRoad(const std::function<void()>& wait);
  guest::HallStation* hallStation_ = nullptr;
  // The branch file's lines, read and split on a request worker; `done` on the console's thread.
  // `missingIsEmpty`: a file the server does not have (404) holds no guests.
  void branchLinesBeside(const QString& branch,
                         std::function<void(const std::optional<QStringList>&)> done,
                         bool missingIsEmpty = false);
  // Takes every line of `key` out of both lists; true when the second one held it.
  // Every line that is this very line goes from both lists.
  void removeLineFromLists(const QString& line);
  bool removeKeyFromLists(const QString& key);
  // The station's lists take the guest (listed under `key`) as the server holds him.
  void takeServerForm(const QString& key, const QString& listLine);
  // Set while a change road stores its record: the road asked the server before it began.
  bool roadAskedServer_ = false;
  // The success road of a store, with the list line to add (token text).
  void storeSucceeded(const QString& listLine);
  QString recordRefusal_;                 // why the last BuildGuestRecord left no request to send
  QString storeBranch_;                   // owning branch of the last built record
  QString storeWire_;                     // its wire record, the line the server's branch file gets
  Outcome lastStore_ = Outcome::Refused;  // outcome of the last Upload_Datensatz
  StoreEnd lastStoreEnd_ = StoreEnd::NotStored;
  Outcome lastDelete_ = Outcome::Refused;  // outcome of the last DeleteGuestOnServer
  guest::RecordSettling* settling_ = nullptr;
  // A road held while its guest's earlier request is settled (the key it was made on): once
  // the settling has given him another form than the screen shows, the screen shows that one.
  struct HeldRoad {
    QString idCode;
    QString key;
  };
  std::optional<HeldRoad> heldRoad_;
  void heldRoadSettled();
  // The server holds `wireLine` for the guest: the lists take it in place of the guest's
  // lines; our own line is stamped.
  void settledTo(const guest::UnsettledRecord& record, const QString& wireLine);
  // Another station changed the guest's key or took him away while his road was unsettled
  // here: the lists let go of what this station kept of him.
  void settledGone(const guest::UnsettledRecord& record);
  // A record the station still owes the server stands in its lists meanwhile.
  void keepOwedRecord(const guest::UnsettledRecord& record);
  // The change's road when a request's outcome is not known: the lines the station had go
  // back into its lists and the record is settled later.
  // `idCode` names the record the road deleted, or the one it wanted (both are looked for).
  void deferChange(const std::array<QStringList, 2>& previousLines, const QString& branch,
                   const QString& idCode, const QString& wire, const QString& request,
                   const QString& message, bool previousForm = false,
                   guest::FirstLook firstLook = guest::FirstLook::None);
  // The list line the settling last gave a guest; reset before a road settles its guest.
  std::optional<QString> lastSettledLine_;
  // The line the settling last gave each guest, under the key it ends with and the one the
  // road named.
  QHash<QString, QString> settledLines_;
  // The list line the guest screen was filled from.
  std::optional<QString> shownLine_;
  // A settling found the guest on the server in another form than the one the road was to
  // change: the screen shows that form, and the road stops.
  void showSettledGuest(const QString& listLine);
  // The message part of a successful store (the lists and stamps are the caller's).
  void showStored();
  // "Datensatz am Server angelegt.", with the note where a look owed until the stamp is
  // confirmed cannot be written down.
  QString storedText();
  // The record the change stores: fields in stored form with key and owner; nullopt with a
  // refusal text when it cannot be stored.
  struct ChangedRecord {
    guest::GuestFields fields;
    guest::WireRecord wire;
  };
  std::variant<ChangedRecord, QString> changedRecord();
  // restoreRecord's road with the wire and request it sent.
  Outcome restoreRecordTo(const QString& listLine, const QString& branch, QString& wire,
                          QString& request);

  // === private: Guest lists and search ===
  void setupSearchUi();
  void SearchGuest(int n);
  // The line of the result entry being picked, for the search the pick runs.
  std::optional<QString> pickedLine_;
  void listSeveralHits();
  // Loads entry 0 of suchenergebnis; false when the search ends there.
  bool loadFoundGuest();
  void afterGuestFound(const QString& storedKey);
  // The document-check form opened with the guest on screen: for a document check (the
  // staff correct what the document shows) or for missing contact data.
  enum class CheckRoad { Document, ContactData };
  void openGastControl(CheckRoad road);
  bool mobileOnScreen();

  // === private: Admission check ===
  void setupCheckUi();
  void verdictNotice(int number);
  // The verdict background backg: green on admission, red on a refusal.
  void paintVerdict(bool admitted);
  void returnToSearch();
  void startResultHold();
  bool checkRunning_ = false;
  bool registerWaiting_ = false;  // a register query waits for its answer
  // The guest of the last register query: as loaded, and as the register was asked. It
  // goes with the guest: clearing the screen forgets it.
  std::optional<std::pair<guest::GuestFields, guest::GuestFields>> checkedGuest_;
  admission::RegisterAnswerOwed registerOwed_;  // whether an earlier query's answer is owed
  // The roads kept until the running check has ended, with their names.
  QList<std::pair<QString, std::function<void()>>> heldRoads_;
  void runHeldRoads();
  // Has the kept roads run once the road that ended the hold has unwound.
  void releaseHeldRoads();

  // === private: Card reader ===
  void setupChipCardUi();

  // === private: Message centre ===
  void setupMessagesUi();

  // === private: Fingerprints ===
  void setupFingerprintUi();
  // The five console timers off, and on again.
  void stopConsoleTimers();
  void startConsoleTimers();
  // Position of the counter's scanner in BIOMINI; -1 when none is chosen or found.
  int counterScanner() const;
  // Makes the counter's scanner current (OpenScanner); false, with "Scanner nicht gefunden"
  // and the panel hidden, when there is none.
  bool openCounterScanner();
  bool fingerprintBusy_ = false;  // an identification or enrolment runs
  // Marks fingerprint work as running while it lives; the roads held meanwhile run after.
  class FingerprintWork {
   public:
    explicit FingerprintWork(cMain& console) : console_(console) {
      console_.fingerprintBusy_ = true;
    }
    ~FingerprintWork() {
      console_.fingerprintBusy_ = false;
      console_.releaseHeldRoads();
    }
    FingerprintWork(const FingerprintWork&) = delete;
    FingerprintWork& operator=(const FingerprintWork&) = delete;

   private:
    cMain& console_;
  };
  qint64 enrollProcess_ = 0;  // the running enrolment companion
  QString listedFile_;        // the database file whose records are being listed

  // === private: Printed forms ===
  void setupPrintUi();
  registration::FormContext printContext() const;

  // === private: Entrance snapshots ===
  void setupSnapshotUi();
  // Loads the snapshot just written and pushes it into the strip; nothing changes when
  // the file cannot be loaded.
  void pushSnapshot(const QString& path);

  // === private: Gate input polling, pager and sounds ===
  void setupGatesUi();
  void gatePollReplied(int slot, const platform::HttpReply& reply);
  // Takes up the replies that wait, unless the console is busy or a tick was ended early.
  void takeUpGateReplies();
  // A card search or a fingerprint run is busy: nothing is asked or taken up meanwhile.
  bool gatePollPaused() const;
  // The bell at a gate; false when it ends the tick (a hygiene confirmation is missing).
  bool bellReaction(int gate);
  // The bell's identification request at the gate: the input point, then the fingerprint
  // and card requests unless one is being started.
  void gateIdentification(int gate);
  // During a check: the status text the bell left is shown again when the check ends.
  void keepBellText(int gate);
  void manipulationAlarm(int gate);
  void openGateAtOnce(int gate);
  void showInputText();
  // Places the input status text: beside the gate panel, or over the whole overlay while
  // the overlay shows.
  void placeInputText();
  void playAlarmSound(int kind);
  devices::IoPoll gatePoll_;
  bool gateRepliesTaking_ = false;  // the replies are being taken up
  // A bell without its hygiene confirmation ended the taking up: the rest waits for the next
  // tick.
  bool gateRepliesHeld_ = false;

  // === private: Door relays ===
  void setupRelaysUi();
  platform::HttpReply sendRelayOff(int station);
  int releaseStation_ = -1;  // station of the pending release; -1: none
  struct OwedRelayOff {
    bool owed = false;        // its switch-on went out and no switch-off was answered since
    int failed = -1;          // unanswered switch-offs while retried; -1: not retried
    bool onWay = false;       // a retry is on its way
    int round = 0;            // counts the switch-ons: a retry's reply from before is dropped
    bool unanswered = false;  // a switch-off went unanswered since it was owed: staff are told
  };
  std::array<OwedRelayOff, 6> relayOff_{};
  void oweRelayOff(int station, bool owed);
  void retryRelayOff(int station, int failed);
  void settleRelayOff(int station);
  void showDoor(int station, bool open);
  void showEntranceStatus();
  void showRelayOffWarning();

  // === private: Housekeeping, window blocker, console buttons ===
  void setupHousekeepingUi();
  void setupCounterUi();
  QString fieldText(int index) const;  // text of a record field; empty when it is missing
  void decodeRecordFields();           // the national-letter tokens of the fields decoded
  // Writes temp.ini [temp] wb and OASISToDo.INI [SYS] ToDo = "ENDE".
  void writeEndHandOffs();
  // The housekeeping tick's two halves: the hand-off files, then the restart counter.
  void takeUpHandOffs();
  // The document reader's MRZ.ini and VIZ.ini, each taken once it is complete
  // (registration/cmain_handoff.cpp).
  void takeUpDocumentHandOffs();
  registration::handoff::HandOffWatch documentHandOffs_;
  void countRestartTick();
  bool handOffBusy_ = false;  // a tick is taking up hand-offs (a nested tick skips them)
};
