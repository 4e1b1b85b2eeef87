#include "platform/libraries.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// Whether the loader loads the library (a bare name is searched as for a program's
// libraries, a path is taken as it is).
bool loads(const QString& library) {
  const QByteArray name = QFile::encodeName(library);
  if (void* loaded = ::dlopen(name.constData(), RTLD_LAZY | RTLD_NOLOAD)) {
    ::dlclose(loaded);
    return true;
  }
  void* handle = ::dlopen(name.constData(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return false;
  ::dlclose(handle);
  return true;
}

}  // namespace

bool libraryAvailable(const QString& fileName) {
  // Only a bare name is searched as the loader searches for a program's libraries.
  if (fileName.isEmpty() || fileName.contains(QLatin1Char('/'))) return false;
  return loads(fileName);
}

bool qtPluginAvailable(const QString& kindAndFile) {
  if (kindAndFile.isEmpty() || kindAndFile.startsWith(QLatin1Char('/')) ||
      kindAndFile.contains(QLatin1String("..")))
    return false;
  // Of the plugin folders that hold the file, Qt takes it from the first.
  for (const QString& folder : QCoreApplication::libraryPaths()) {
    const QFileInfo plugin(folder + QLatin1Char('/') + kindAndFile);
    if (plugin.exists()) return plugin.isFile() && loads(plugin.absoluteFilePath());
  }
  return false;
}

}  // namespace platform
