#pragma once
// The start form: single instance, clean-up, update check, log-in, network test, branch
// data loading, then the console. After that it stays loaded and hidden for the whole
// run as the holder of the log-in values, the hall name and the branch lists.

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <array>
#include <memory>

#include "platform/owned_folders.h"
#include "platform/singleinstance.h"
#include "startup/forms.h"

namespace startup {
// Program-wide: 1 when cl.ini [OFFLINE] A reads "1" at start; set once by the start form.
extern int OfflineMode;

// The client's one optional command-line argument (empty when none was given).
QString commandArgument();
void setCommandArgument(const QString& argument);

// The built-in version text.
inline constexpr QLatin1String BuiltInVersion{"V 4.1.1"};

// Whether the update check's reply is a version text: 1 to 15 characters that read
// "V" and numbers with dots ("V 4.1.1"), a line end after them allowed. An error page,
// "OK" or a bare number is no usable answer.
bool isVersionText(QStringView reply);

// cl.ini, the station's own INI file.
QString clIni();

// What is wrong with the station's INI file as it lies on disk (nullopt: it cannot be
// read at all); empty when it is whole. The INI layer writes whole lines only, so a file
// that ends inside a line was cut short.
QString clIniDamage(const std::optional<QByteArray>& bytes);
// Checks cl.ini before the start reads it: a damaged one is put aside (never overwritten)
// and staff are told at once which file it is and what is wrong with it; the start then
// runs as it does without the file. True when the file was damaged.
bool setAsideDamagedClIni();

// Says that the data folder, or a folder on the way to it, is not the station account's
// own (which one and why): the client does not start.
void sayDataFolderRefused(const platform::RefusedFolder& refused);

// Closes the data folder and the registry's store folder to other accounts
// (platform::markPrivateFolder) before anything of them is read. A symbolic link found in
// them, where a station file belongs, and a folder or anything else another account made
// in them (a file, a program, a named pipe) are put aside as a damaged file is
// (platform::setAside), and staff are told at once which ones and where they now lie, with
// what the single-instance guard put aside in its lock file's place (`lockPutAside`, as
// platform::SingleInstance::putAside says it): the station never writes through a link,
// nor reads, starts or uses what another account made. False when the data folder, or a
// folder on the way to it from the file system's root, is not the station account's own:
// staff are told which one, and the client must not start, for nothing of it may be read.
bool closeDataFolder(const QString& lockPutAside = QString());

// The per-user VirtualStore copies of the data folder for the user: the copy of its data
// folder, of the data folder itself and of its log folder, in the order the start empties
// them.
QStringList virtualStoreFolders(const QString& userName);

// Checks the folders, besides the data folder, that the start reads or empties as the data
// folder is checked (platform::refusedFolderOnWay): those that are not the station account's
// own are said in one box, and nothing in them is read or deleted.
void sayRefusedFolders(const QStringList& systemFolders);

// Marks the station's files that hold credentials as private (platform::markPrivate):
// cl.ini (the remembered login ID), OASISToDo.INI (the state-register password during the
// log-in hand-off), the branch settings working copy <FL>.ini and its backup
// data\<FL>c.ini (the scrambled administrator password).
void markCredentialFiles();

// Deletes the temporary files that writes interrupted in an earlier run left beside the
// files the client replaces atomically: the INI files of the data folder and of its
// sub-folders data and face, the fingerprint databases copied into data, the registry
// store.
void removeWriteLeftovers();

// "http://" + host + "/quendal/", the host from cl.ini [start] Server.
QString CentralServerURL();
}  // namespace startup

class start : public forms::Form {
  Q_OBJECT
 public:
  start();
  static start& instance() { return forms::instance<start>(); }

  // --- Values held for the whole run ---
  QString quendalID;    // the login ID
  QString quendalverz;  // the customer folder on the central server
  QString Kunde;        // the customer's name, shown in the console's header line
  QString wait;         // the command-line argument
  QString Username;     // the station's user name
  // The file list of the paper-form template folder: printing takes the file at the
  // position chosen in the console's list. A folder that is not the station account's own
  // lists nothing.
  struct FileList {
    QString Path;
    QStringList files;
    void setPath(const QString& folder);
  } FileLurado;
  QString Bvers;      // built-in version text
  QString versinfo;   // version line shown on the console
  QLabel* HalleName;  // the hall name
  QLabel* vers;       // the newest version text on the server (log-in panel)

  // Branch lists.
  QStringList flics;           // "field 0---branch id"; after the window only the others
  QStringList flicsall;        // every branch id in file order
  QStringList flicsalltoload;  // branch ids downloaded during this start
  QStringList flicsfetched;    // those whose copy a download replaced
  QStringList flicstoload;     // the window around the own branch
  // The station's copies of branch guest files (system paths) that did not decode at this
  // start and were not replaced by a download: the console's list load names them.
  QStringList damagedGuestFiles;
  // The connect and stall limit of a branch guest file's download (0: the HTTP layer's).
  int DownloadTimeoutMs = 0;

  // --- Controls ---
  QLabel* Status;
  QLabel* Label4;         // frame of the progress bar
  QLabel* balk;           // the progress bar (balk(0))
  QLabel* Meldung;        // status line, shown only when the start-up stops
  QLabel* Label26;        // coloured header band
  QLabel* slideR;         // band along the right edge
  QWidget* Picture1;      // log-in panel
  QLineEdit* Text1;       // login ID
  QCheckBox* check1;      // remember box
  QPushButton* Command1;  // Login button
  QPushButton* RX;        // close picture
  QListWidget* List1;     // network adapter addresses
  QTimer* Timer1;         // progress dots
  QTimer* Timer2;         // network test step timer; its interval tells what to do
  QTimer* TimerComm;      // display watchdog: interval 0 until the station load arms it
  // Idle counter of the display watchdog in element 0 ("-1" parks it); 1 to 5 "-1".
  std::array<QString, 6> TComm{QStringLiteral("0"),  QStringLiteral("-1"), QStringLiteral("-1"),
                               QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1")};

  // --- Operations ---
  QString getUserName();
  void check1_Click();
  void Command1_Click();
  void CheckNetwork();
  void Timer2_Timer();
  void Timer1_Timer();
  void StartOffline();
  void OpenMain();
  void RX_Click();
  void WriteSysLog(int code);
  void CheckUpdate();
  void GetMacAddresses();
  void Read_flics();
  void Check_Timestamps();
  void Load_Clientdata(const QString& branchId);

  // The display watchdog (TimerComm, once a second): counts the idle counter TComm[0] up;
  // on its sixth second shows the idle screen on every display in use and checks that each
  // port took its data. A display that did not, or a failing step, restarts the client.
  void TimerComm_Timer();
  // The display fault on the console: the fault text with the port, the status line.
  void ShowDisplayError();
  // Logs the display fault, waits 10 s, starts the restart program and ends the client.
  // Runs once: the client ends with it.
  void RestartSoftware();
  // The log-in with the central server: customer folder, hall name, customer name and
  // the branch list file. False when it did not succeed.
  bool LoginCentralServer();

  // The width of the progress bar in twips.
  int balkWidthTwips() const { return balkTwips_; }

 protected:
  void Form_Load() override;

 private:
  void setBalkTwips(int twips);
  // Tells once, after the downloads of the start, which branch guest files could not be
  // fetched (their transfer was cut or failed) and kept their old copy.
  void sayNotFetched();
  QStringList notFetched_;  // station paths of branch guest files whose download failed
  // The change stamp of each branch as this start read it (empty when it could not be
  // read): the stamp its downloaded copy is taken at.
  QHash<QString, QString> stampsRead_;
  // One watchdog tick up to the fault: false when a step failed or a display did not take
  // its data.
  bool watchdogTick();
  int commDisplay_ = 0;          // the display the idle cycle handles; 0 before it reaches one
  bool restartEntered_ = false;  // RestartSoftware ran: the client is ending
  std::unique_ptr<platform::SingleInstance> instanceGuard_;
  int balkTwips_ = 15;
};
