#pragma once
// Mapping of the system's Windows paths onto the data root of this station.
//
// The client names its files as Windows paths ("c:\ProgramData\Qor\quendal\cl.ini",
// "C:\QUENDAL"). On this platform every such path lives below one root folder, taken
// from the environment variable QUENDAL_ROOT: the drive "c:" becomes "<root>/c", each
// further component is matched without regard to case against what exists on disk (a
// missing component keeps the case it was given), and "\" and "/" both separate.
// A UNC path "\\server\share\…" maps to "<root>/unc/server/share/…".

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <functional>

namespace platform {

// The root folder all system paths map into (QUENDAL_ROOT, else ~/.quendal).
QString rootFolder();

// The native path for a system path. A path that is already native (starts with "/")
// comes back unchanged. A trailing separator is kept.
QString mapPath(const QString& systemPath);

// Whether a path is one the system names: a drive path ("c:", "c:\\…") or a UNC path
// ("\\\\host\\share…"). A folder a setting names must be one; anything else (a host path
// such as "/etc", a relative path) is refused where settings name folders.
bool isSystemPath(QStringView path);

// Creates the folder (and its parents) that the system path names; true when it exists
// afterwards. Created components keep the case they were given.
bool makeFolder(const QString& systemPath);

// True when the mapped path names an existing file or folder.
bool pathExists(const QString& systemPath);

// Deletes every plain file (not hidden, not a sub-folder, not a link) in the folder; a
// missing folder is no error. Nothing is deleted through a link, nor in a folder that is not
// the account's own or that lies below one (see owned_folders.h).
void deleteFilesIn(const QString& systemFolder);
// Deletes the plain files (hidden ones included) of the folder whose names `which` takes, as
// deleteFilesIn does: none through a link, nor in a folder that is not the account's own.
// How many were deleted.
int deleteFilesWhere(const QString& systemFolder,
                     const std::function<bool(const QString& name)>& which);

// Deletes one file; a missing file is no error. True when the file is gone afterwards.
bool deleteFile(const QString& systemPath);

}  // namespace platform

// The client's data folder and its sub-folders, as the system names them.
namespace DataFolder {
inline constexpr QLatin1String MakerFolder{"c:\\ProgramData\\Qor\\"};
inline constexpr QLatin1String Path{"c:\\ProgramData\\Qor\\quendal\\"};
inline constexpr QLatin1String Log{"c:\\ProgramData\\Qor\\quendal\\log\\"};
inline constexpr QLatin1String Data{"c:\\ProgramData\\Qor\\quendal\\data\\"};
inline constexpr QLatin1String COVIDlog{"c:\\ProgramData\\Qor\\quendal\\COVIDlog\\"};
inline constexpr QLatin1String Pics{"c:\\ProgramData\\Qor\\quendal\\pics\\"};
inline constexpr QLatin1String Temp{"c:\\ProgramData\\Qor\\quendal\\temp\\"};
inline constexpr QLatin1String Face{"c:\\ProgramData\\Qor\\quendal\\face\\"};
inline constexpr QLatin1String VIZ{"c:\\ProgramData\\Qor\\quendal\\VIZ\\"};
inline constexpr QLatin1String OASIS{"c:\\ProgramData\\Qor\\quendal\\OASIS\\"};

// The sub-folders in the order the system lists them.
inline constexpr QLatin1String SubFolders[] = {Log, Data, COVIDlog, Pics, Temp, Face, VIZ, OASIS};

// DataFolder + name, e.g. file("cl.ini").
inline QString file(const QString& name) {
  return Path + name;
}

// Creates the data folder and all its sub-folders when they are missing.
void create();
}  // namespace DataFolder
