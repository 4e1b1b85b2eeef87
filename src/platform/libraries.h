#pragma once
// Shared libraries of the station: whether a program that needs one would find it.

#include <QString>

namespace platform {

// True when the dynamic loader finds and loads the library by its file name
// ("libQt6Widgets.so.6") the way it does for a program that needs it, its own dependencies
// included. A library that is not yet in this process is loaded for the test and stays
// loaded (a library unloaded again could leave the program's end to call into it).
bool libraryAvailable(const QString& fileName);

// True when Qt would find the plugin ("platforms/libqxcb.so": its kind's folder and its
// file) in one of its plugin folders, and the loader loads it with its own dependencies.
// It is loaded as a library only, not set up as a plugin, and stays loaded.
bool qtPluginAvailable(const QString& kindAndFile);

}  // namespace platform
