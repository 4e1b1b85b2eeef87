#pragma once
// A station for the updater tests in the test's data root: an installed client (a stand-in
// that records its arguments), update files in the temp folder, and helpers to read back
// what the updater left.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <functional>

#include "platform/files.h"
#include "platform/paths.h"
#include "update_files.h"

namespace updatertest {

inline const QString kData = QStringLiteral("c:\\ProgramData\\Qor\\quendal\\");
inline const QString kTemp = kData + QStringLiteral("temp\\");
inline const QString kClient = kData + QStringLiteral("quendal_cl.exe");
inline const QString kLog = kData + QStringLiteral("log\\update.log");

// The file's permission bits; -1 when it is missing.
inline int modeOf(const QString& systemPath) {
  struct stat st;
  if (::stat(QFile::encodeName(platform::mapPath(systemPath)).constData(), &st) != 0) return -1;
  return int(st.st_mode & 0777);
}

inline void setMode(const QString& systemPath, mode_t mode) {
  ASSERT_EQ(::chmod(QFile::encodeName(platform::mapPath(systemPath)).constData(), mode), 0);
}

// Writes the file (folders created) and gives it the mode.
inline void put(const QString& systemPath, const QByteArray& bytes, mode_t mode = 0644) {
  ASSERT_TRUE(platform::writeFileAtomic(systemPath, bytes)) << systemPath.toStdString();
  setMode(systemPath, mode);
}

// The file's content; "<missing>" when there is none.
inline QByteArray contentOf(const QString& systemPath) {
  return platform::readFileBytes(systemPath).value_or(QByteArrayLiteral("<missing>"));
}

// Where the stand-in client writes "<its tag> <its arguments>" when it runs.
inline QString clientRecord() {
  return platform::rootFolder() + QStringLiteral("/client-ran");
}

// A stand-in client: a script that records its tag and arguments.
inline QByteArray standInClient(const QByteArray& tag) {
  const QByteArray record = QFile::encodeName(clientRecord());
  return "#!/bin/sh\necho \"" + tag + " $*\" > '" + record + ".part' && mv '" + record +
         ".part' '" + record + "'\n";
}

// Waits for a real process to do something; false when it did not within the time.
inline bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
  const QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

// What the stand-in client recorded, after waiting for it to run.
inline QByteArray clientRan() {
  if (!waitUntil([] { return QFile::exists(clientRecord()); })) return "<did not run>";
  return contentOf(clientRecord()).trimmed();
}

}  // namespace updatertest
