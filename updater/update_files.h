#pragma once
// What the updater installs and checks: its fixed paths, the files the client needs, the
// copies of an update and the log of the copies that failed.

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

#include "platform/owned_folders.h"
#include "platform/paths.h"

namespace updater {

// Paths below are relative to the data folder where they do not start with a drive.

// The folder where an update leaves its files, and the updater's own file among them, which
// it does not copy (the name compared exactly, case included).
inline constexpr QLatin1String UpdateFolder{"temp"};
inline constexpr QLatin1String UpdatePrefix{"temp\\"};
inline constexpr QLatin1String OwnFile{"mervane.exe"};
// Fewer update files than this are no installation.
inline constexpr int MinimumUpdateFiles = 3;

// The document reader program, installed into VIZ from the update folder as well.
inline constexpr QLatin1String ReaderProgram{"VIZ\\Vossum.exe"};
inline constexpr QLatin1String ReaderUpdate{"temp\\Vossum.exe"};

// The companion installer, started after the copies and not waited for.
inline constexpr QLatin1String CompanionInstaller{"C:\\ProgramData\\Qor\\quendal\\Himbrek.exe"};

// The paper-form templates: kept in the data folder, put into the template folder while it
// holds no file.
inline constexpr QLatin1String TemplateFolder{"C:\\QUENDAL"};
inline constexpr QLatin1String TemplateFolderToCreate{"c:\\QUENDAL"};
inline constexpr QLatin1String Templates[] = {QLatin1String("1_Gast_erfassen.docx"),
                                              QLatin1String("2_Spielersperre.docx"),
                                              QLatin1String("3_Hausverbot.docx")};
inline constexpr QLatin1String TemplateTargets[] = {
    QLatin1String("C:\\QUENDAL\\1_Gast_erfassen.docx"),
    QLatin1String("C:\\QUENDAL\\2_Spielersperre.docx"),
    QLatin1String("C:\\QUENDAL\\3_Hausverbot.docx")};

// The client, started with the argument "0" when the update is done. While it runs it
// holds its single-instance guard of this name.
inline constexpr QLatin1String ClientFile{"quendal_cl.exe"};
inline constexpr QLatin1String ClientCommandLine{"c:\\ProgramData\\Qor\\quendal\\quendal_cl.exe 0"};
inline constexpr QLatin1String ClientGuard{"quendal_cl"};

// The registry value written at every start: files with these extensions below the data
// folder are not redirected to a per-user store.
inline constexpr QLatin1String VirtualisationKey{
    "SYSTEM\\CurrentControlSet\\Services\\luafv\\Parameters"};
inline constexpr QLatin1String VirtualisationValue{"ExcludedExtensionsAdd"};
inline constexpr QLatin1String VirtualisationText{"mdb ini"};

// Where the copies an update could not make, the update files it refused and a client
// that did not start are written down.
inline constexpr QLatin1String FailureLog{"log\\update.log"};

// A file the client cannot run without: in the data folder, a shared library the client's
// program loads (found the way the loader finds it), or a Qt plugin it loads as it runs
// (its kind's folder and file, found the way Qt finds it).
struct RequiredFile {
  enum class Place { DataFolder, SystemLibrary, QtPlugin };
  Place place;
  QLatin1String name;
};

// What a full installation gives the client, in the order tested: the client program
// first, then the libraries its program is linked against beyond the C and C++ runtime,
// then the plugins those libraries load for it: the platform plugin of the station's X
// display, the SQLite driver of the fingerprint databases and Qt Multimedia's default
// backend on Linux (webcam and alarm sounds). A test holds the list against the built
// client, both ways: an entry it lacks passes stations where the client cannot run, an
// entry it no longer needs refuses updates on stations without it.
inline constexpr RequiredFile RequiredFiles[] = {
    {RequiredFile::Place::DataFolder, ClientFile},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libQt6Core.so.6")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libQt6Gui.so.6")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libQt6Widgets.so.6")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libQt6Network.so.6")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libQt6PrintSupport.so.6")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libQt6SerialPort.so.6")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libQt6Sql.so.6")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libQt6Multimedia.so.6")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libcurl.so.4")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libX11.so.6")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libXtst.so.6")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libpcsclite.so.1")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libfprint-2.so.2")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libglib-2.0.so.0")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libgobject-2.0.so.0")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libgio-2.0.so.0")},
    {RequiredFile::Place::SystemLibrary, QLatin1String("libhidapi-hidraw.so.0")},
    {RequiredFile::Place::QtPlugin, QLatin1String("platforms/libqxcb.so")},
    {RequiredFile::Place::QtPlugin, QLatin1String("sqldrivers/libqsqlite.so")},
    {RequiredFile::Place::QtPlugin, QLatin1String("multimedia/libgstreamermediaplugin.so")},
};

// Whether the file is there: a data-folder file as a plain, visible file of the folder
// (hidden files count as missing, as a file list shows the folder).
bool isPresent(const QString& dataFolder, const RequiredFile& file);

// The first of the files that is missing; nullptr when all are there.
const RequiredFile* firstMissing(const QString& dataFolder, std::span<const RequiredFile> files);

// How one copy went.
enum class CopyResult { Copied, NoSource, Failed };

// Copies the file over the target, never leaving a half-written target: the old target
// stays whole when the copy fails. A program stays a program: the copy keeps the execute
// bits of what it replaces, and an ".exe" is runnable, whatever mode the download left.
// NoSource when there is nothing to copy.
CopyResult copyOver(const QString& fromSystemPath, const QString& toSystemPath);

// Whether an update file's name is the plain name of a file for the data folder itself.
// A name with a folder separator ("\", "/"), with ".." or with a control character is
// not, nor "." (the folder itself): some unpackers keep an archive's Windows paths in the names
// they write, and such a name, joined to a folder, would reach files elsewhere. Nor is a
// hidden name (beginning with "."), an office program's owner file ("~$…"), or a name whose
// bytes on the disk are no text (it holds the replacement character where they did not
// decode): no update brings such a file.
bool isPlainFileName(QStringView name);

// Takes the names that are not plain file names out of the list, in their order.
QStringList takeUnsafeNames(QStringList& names);

// What the update log records: the lines begin with these words, then the subject.
inline constexpr QLatin1String NotCopied{"Update nicht kopiert: "};
inline constexpr QLatin1String NameRefused{"Update-Datei abgelehnt: "};
inline constexpr QLatin1String ClientNotStarted{"Client nicht gestartet: "};
inline constexpr QLatin1String LinkRefused{"Verkn\xfcpfung abgelehnt: "};
inline constexpr QLatin1String OthersFolderRefused{
    "Ordner eines anderen Benutzerkontos abgelehnt: "};
inline constexpr QLatin1String OthersFileRefused{"Datei eines anderen Benutzerkontos abgelehnt: "};
inline constexpr QLatin1String FolderRefused{"Ordner abgelehnt: "};
inline constexpr QLatin1String LockRefused{"Sperrdatei abgelehnt: "};

// Writes one line into the update log of the data folder: date, time and the words with
// their subject, joined by "_". Control characters of the subject are written as "?", so
// that every entry stays one line.
void logUpdate(const QString& dataFolder, QLatin1String words, const QString& subject);

// Closes a folder of the station to other accounts (platform::markPrivateFolder) and puts
// aside what another account left in it (platform::setAside): the links, for no station
// file is a link and the updater writes through none, the folders that account owns, for
// what lies in them may be theirs, and everything else it owns (files, programs, pipes),
// which the updater neither installs nor starts. Each is written into the update log with
// where it now lies. When the folder, or one on the way to it, is not the station account's own,
// nothing is changed and that folder comes back: nothing in it may be used.
std::optional<platform::RefusedFolder> closeFolder(const QString& dataFolder,
                                                   const QString& systemFolder);

// A pause of a fixed count, as the station makes between its copy steps; how long it takes
// depends on the machine.
void countPause();

}  // namespace updater
