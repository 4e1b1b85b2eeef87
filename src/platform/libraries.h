#pragma once
// Shared libraries of the station: whether a program that needs one would find it.

#include <QString>

namespace platform {

// True when the dynamic loader finds and loads the library by its file name
// ("libQt6Widgets.so.6") the way it does for a program that needs it, its own dependencies
// included. A library that is not yet in this process is loaded for the test and stays
// loaded (a library unloaded again could leave the program's end to call into it).
bool libraryAvailable(const QString& fileName);

}  // namespace platform
