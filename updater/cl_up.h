#pragma once
// The updater's one window "QUENDAL Restart": its load installs what an update left in the
// data folder's temp folder, its timer then shows progress for six ticks and starts the
// client with the argument "0".

#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/owned_folders.h"
#include "platform/singleinstance.h"

class cl_up : public QWidget {
  Q_OBJECT
 public:
  cl_up();
  ~cl_up() override;

  // Runs the load and shows the window, unless the load ended the program.
  void Load();

  // --- Events ---
  void Form_Load();
  void Timer1_Timer();

  // --- Operations ---
  void CopyUpdateFiles();

  // True once the program was asked to end (a refusal, or the client started).
  bool ended() const { return ended_; }

  // --- Controls ---
  // The data folder with its final backslash; every other path is built from it.
  QString DataFolderPath;
  QLabel* Picture1;  // logo, centred on the screen
  QLabel* Label1;    // hidden tick counter
  QLabel* Label2;    // "Moment bitte.", one more "." every tick
  QLabel* Label3;    // "System Update läuft."
  // A hidden file list: the visible plain files of a folder, read when it is pointed at it
  // (with everyName, every file of it, hidden ones included).
  struct FileList {
    QString Path;
    QStringList files;
    void setPath(const QString& folder, bool everyName = false);
  };
  FileList File1;  // the update folder
  FileList File2;  // the template folder
  QTimer* Timer1;

 private:
  // Shows the refusal and ends the program.
  void refuse(const QString& text, const QString& title);
  // Shows that the way to the data folder is not the station account's own, and ends the
  // program with a failure: nothing was written, installed or started.
  void refuseFolder(const platform::RefusedFolder& refused);
  // Ends the program with the exit code: 0 after a refusal or a started client.
  void end(int code = 0);

  // The client's single-instance guard, held from the check until the client is started,
  // so that no client starts on a half-installed update.
  std::unique_ptr<platform::SingleInstance> clientGuard_;
  bool ended_ = false;
  // C:\QUENDAL is the station account's own: the templates may go into it.
  bool templateFolderOwned_ = false;
};
