#pragma once
// The registry of this station: a file-backed store with the writers the system uses.
//
// Each root key has one file in the data root: "<root>/registry/HKEY_CURRENT_USER.reg" and
// "<root>/registry/HKEY_LOCAL_MACHINE.reg" (see storeFile). The files are in the text
// format of the Windows registry editor (REGEDIT4, ANSI), so they are readable by people
// and by tests:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Zones\1]
//   "1A04"=dword:00000000
//   "Name"="C:\\QUENDAL\\quendal_cl.exe"
//
// - A key is a "[ROOT\path]" section; its values follow it, one per line. A value name is
//   in double quotes ("@" stands for the key's unnamed default value). REG_SZ data is a
//   quoted text, REG_DWORD data is "dword:" and eight hex digits. Inside quotes "\\" is a
//   backslash and "\"" a quote; a CR or LF in a text or name is written "\r" / "\n".
// - Key paths match without regard to case, as do value names; a key keeps the spelling
//   of its first write, a value the spelling of its name when it was created. "\" separates
//   the parts of a path; leading, trailing and doubled separators do not count.
// - Creating a key creates its parents too: a key exists when it or any key below it has
//   a section (parents get no section of their own).
// - Writing an existing value replaces it in place (the type may change); other lines,
//   unknown value types and comments are kept byte for byte. Each write replaces the file
//   atomically.
// - Texts are stored in ANSI (as the system's ANSI calls store them): characters outside
//   Windows-1252 become "?", and a text or name ends at its first NUL.
//
// Nothing reports a failure (no exception, no message): a value that cannot be written is
// lost, a store file that cannot be read reads as empty. A store file that exists but
// cannot be read is never overwritten. A key path with a NUL, CR or LF is not written.
// A store whose folder (or one on the way to it) is a link, another account's or open to
// others is neither read nor written (see owned_folders.h): the programs close the folder
// at their start (platform::markPrivateFolder) and say what they found.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

namespace Registry {

enum class Root { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

// Stores the text as REG_SZ under the value name of the key below the root; the key (and
// its parents) is created when missing.
void SaveRegString(Root root, const QString& keyPath, const QString& valueName,
                   const QString& text);

// Stores the number as REG_DWORD (32 bits) under the value name; as SaveRegString.
void SaveRegDWord(Root root, const QString& keyPath, const QString& valueName, quint32 number);

// The value stored under the name: a QString for REG_SZ, a quint32 (QMetaType::UInt)
// for REG_DWORD; nullopt when the key or the value is missing or of another type.
std::optional<QVariant> ReadRegValue(Root root, const QString& keyPath, const QString& valueName);

// True when the key exists (it, or a key below it, was created).
bool RegKeyExists(Root root, const QString& keyPath);

// "HKEY_CURRENT_USER" / "HKEY_LOCAL_MACHINE".
QString rootName(Root root);

// The native path of the folder of the store files, and of the root's store file.
QString storeFolder();
QString storeFile(Root root);

}  // namespace Registry

// The pure parts of the registry store: they work on a store file's bytes.
namespace platform::registry {

// The key path in its stored form: parts separated by one "\", none empty.
QString normalKeyPath(QStringView keyPath);

// The data of a value line: REG_SZ (a QString) or REG_DWORD (a quint32).
QByteArray dataText(const QVariant& data);

// The content with the value written (see above); unchanged for an unusable key path.
QByteArray withValue(QByteArrayView content, QStringView rootName, QStringView keyPath,
                     QStringView valueName, const QVariant& data);

// The stored value, as ReadRegValue returns it.
std::optional<QVariant> findValue(QByteArrayView content, QStringView rootName, QStringView keyPath,
                                  QStringView valueName);

bool keyExists(QByteArrayView content, QStringView rootName, QStringView keyPath);

}  // namespace platform::registry
