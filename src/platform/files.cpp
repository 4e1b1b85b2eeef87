#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/codepage.h"
#include "platform/paths.h"

namespace platform {

std::optional<QByteArray> readFileBytes(const QString& systemPath) {
  QFile f(mapPath(systemPath));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

std::optional<QString> readTextFile(const QString& systemPath) {
  auto bytes = readFileBytes(systemPath);
  if (!bytes) return std::nullopt;
  return fromAnsi(*bytes);
}

bool writeFileAtomic(const QString& systemPath, const QByteArray& bytes) {
  const QString native = mapPath(systemPath);
  QDir().mkpath(QFileInfo(native).absolutePath());
  QSaveFile f(native);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

bool writeTextFileAtomic(const QString& systemPath, const QString& text) {
  return writeFileAtomic(systemPath, toAnsi(text));
}

bool appendLine(const QString& systemPath, const QString& line) {
  const QString native = mapPath(systemPath);
  QDir().mkpath(QFileInfo(native).absolutePath());
  QFile f(native);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray bytes = toAnsi(line) + "\r\n";
  const bool ok = f.write(bytes) == bytes.size();
  f.close();
  return ok;
}

QStringList listFiles(const QString& systemFolder) {
  QStringList files =
      QDir(mapPath(systemFolder)).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  files.removeIf([](const QString& name) { return name.startsWith(QLatin1String("~$")); });
  return files;
}

}  // namespace platform
