#pragma once
// Where links planted in the station's folders lead: a folder outside the data root holding
// a file of another account (where the tests run as root; the account is "nobody"), a file
// of the own account, a name with nothing behind it and an empty folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/paths.h"

namespace testsupport {

class LinkTargets {
  // First: the paths below are made from it.
  QTemporaryDir dir_;

 public:
  static constexpr const char* Content = "[start]\r\nID=theirs\r\n";

  const QString othersFile = dir_.path() + QStringLiteral("/others.ini");
  const QString ownFile = dir_.path() + QStringLiteral("/own.ini");
  const QString missing = dir_.path() + QStringLiteral("/missing.ini");
  const QString folder = dir_.path() + QStringLiteral("/folder");

  // Makes them afresh: both files hold Content, the other account's with mode 0644 (its
  // owner may write it), the own one 0666; nothing at `missing`; the folder empty.
  ::testing::AssertionResult reset() const {
    QDir(folder).removeRecursively();
    for (const QString& file : {othersFile, ownFile, missing}) QFile::remove(file);
    for (const QString& file : {othersFile, ownFile}) {
      QFile f(file);
      if (!f.open(QIODevice::WriteOnly) || f.write(Content) < 0)
        return ::testing::AssertionFailure() << "cannot write " << file.toStdString();
    }
    if (::chmod(QFile::encodeName(othersFile).constData(), 0644) != 0 ||
        ::chmod(QFile::encodeName(ownFile).constData(), 0666) != 0 || !QDir().mkpath(folder))
      return ::testing::AssertionFailure() << "cannot prepare " << dir_.path().toStdString();
    if (::geteuid() == 0 && ::chown(QFile::encodeName(othersFile).constData(), 65534, 65534) != 0)
      return ::testing::AssertionFailure() << "cannot give the file to another account";
    return ::testing::AssertionSuccess();
  }

  // Whether they stand as reset() left them: nothing written through a link, nothing made
  // behind one, no mode changed.
  ::testing::AssertionResult untouched() const {
    for (const auto& [file, mode] : {std::pair{othersFile, 0644}, std::pair{ownFile, 0666}}) {
      QFile f(file);
      struct stat st {};
      if (!f.open(QIODevice::ReadOnly) || f.readAll() != Content)
        return ::testing::AssertionFailure() << file.toStdString() << " was written";
      if (::stat(QFile::encodeName(file).constData(), &st) != 0 || int(st.st_mode & 0777) != mode)
        return ::testing::AssertionFailure() << file.toStdString() << " changed its mode";
    }
    if (QFileInfo::exists(missing))
      return ::testing::AssertionFailure() << "the link's target was made";
    const QStringList names =
        QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (!QDir(folder).isEmpty() || names != QStringList({"folder", "others.ini", "own.ini"}))
      return ::testing::AssertionFailure() << "something new lies beside the targets";
    return ::testing::AssertionSuccess();
  }

  // Plants a link to the target at the station's path, its folders made.
  static ::testing::AssertionResult plant(const QString& systemPath, const QString& target) {
    const QString native = platform::mapPath(systemPath);
    QFile::remove(native);
    if (QDir().mkpath(QFileInfo(native).absolutePath()) && QFile::link(target, native))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot plant " << native.toStdString();
  }
};

}  // namespace testsupport
