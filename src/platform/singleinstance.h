#pragma once
// One running client per station.
//
// A SingleInstance takes a lock file named after the program in the data root and holds
// it for its own lifetime. When another living process holds it, isAnotherRunning() is
// true. A lock left behind by a process that died (crash, power loss) counts as free: its
// owner's process id is checked, not the file's age, so a client running for hours keeps
// its lock. When the lock cannot be taken for any other reason (root not writable), the
// program is not taken for a second instance. A lock file that is no plain file of the
// account's own (a link, a pipe, another account's file) is put aside before the guard is
// taken (platform::setAside), and the guard says so (putAside).

#include <QString>
#include <memory>

class QLockFile;

namespace platform {

class SingleInstance {
 public:
  explicit SingleInstance(const QString& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when another living instance holds the guard; this one then holds nothing.
  bool isAnotherRunning() const { return anotherRunning_; }
  // True while this object holds the guard.
  bool holds() const;
  // Gives the guard up early (also done by the destructor and by the real program end).
  void release();

  // The lock file used for a name (under the data root).
  static QString lockPath(const QString& name);

  // What stood in the lock file's place and was put aside, as staff are told it
  // (platform::setAsideSaid); empty when nothing was.
  const QString& putAside() const { return putAside_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  bool anotherRunning_ = false;
  QString putAside_;
};

// Releases every guard still held; the real program end calls it before the process ends.
void releaseAllInstanceGuards();

}  // namespace platform
