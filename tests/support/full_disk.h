#pragma once
// A folder of the data root on a small disk of its own (a tmpfs; only root can mount one),
// filled to the last byte: what the station writes there fails as on a full disk.

#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

#include "platform/paths.h"

namespace testsupport {

class FullDisk {
 public:
  // Mounts a tmpfs of `size` over the folder, keeping what the folder holds. With
  // `moreFiles` the disk takes no more files than that beyond what it holds and the filler
  // (a write fails as it makes its file); without, files can be made and their bytes fail.
  explicit FullDisk(const QString& systemFolder, std::optional<int> moreFiles = std::nullopt,
                    const QByteArray& size = "64k")
      : native_(platform::mapPath(systemFolder)) {
    if (::geteuid() != 0) return;
    QDir().mkpath(native_);
    QTemporaryDir keep;
    const QString copy = keep.path() + QStringLiteral("/d");
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), native_, copy}) != 0) return;
    QByteArray options = "size=" + size;
    if (moreFiles) {
      int entries = 2 + *moreFiles;  // the folder itself and the filler
      for (QDirIterator it(copy, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
           it.hasNext(); it.next())
        ++entries;
      options += ",nr_inodes=" + QByteArray::number(entries);
    }
    mounted_ = ::mount("tmpfs", QFile::encodeName(native_).constData(), "tmpfs", 0,
                       options.constData()) == 0;
    if (mounted_)
      QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), copy + "/.", native_});
  }
  ~FullDisk() {
    if (mounted_) ::umount2(QFile::encodeName(native_).constData(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // False where no disk could be mounted (not root): the case cannot be tried here.
  bool mounted() const { return mounted_; }

  // Fills the disk: whole pages while they go in, then byte by byte. False when the
  // filler could not be made.
  bool fill() {
    QFile filler(filler_());
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray page(4096, 'x');
    while (filler.write(page) == page.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
    return filler.size() > 0;
  }
  // Room again.
  void makeRoom() { QFile::remove(filler_()); }

  // What lies on the disk, sub-folders included, but the filler: relative paths, sorted.
  QStringList names() const {
    QStringList names;
    for (QDirIterator it(native_,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
      const QString name = QDir(native_).relativeFilePath(it.next());
      if (name != QLatin1String("filler")) names << name;
    }
    names.sort();
    return names;
  }

 private:
  QString filler_() const { return native_ + QStringLiteral("/filler"); }
  QString native_;
  bool mounted_ = false;
};

}  // namespace testsupport
