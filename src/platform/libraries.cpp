#include "platform/libraries.h"

#include <dlfcn.h>

#include <QFile>

namespace platform {

bool libraryAvailable(const QString& fileName) {
  // Only a bare name is searched as the loader searches for a program's libraries.
  if (fileName.isEmpty() || fileName.contains(QLatin1Char('/'))) return false;
  const QByteArray name = QFile::encodeName(fileName);
  if (void* loaded = ::dlopen(name.constData(), RTLD_LAZY | RTLD_NOLOAD)) {
    ::dlclose(loaded);
    return true;
  }
  void* handle = ::dlopen(name.constData(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return false;
  ::dlclose(handle);
  return true;
}

}  // namespace platform
