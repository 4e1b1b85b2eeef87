#pragma once
// Window functions: which windows are open on the station.
//
// Companion programs are found by the title of their window ("QUENDAL READ IDs" is the
// document reader's). The real implementation knows the client's own top-level windows;
// tests set the list of titles that the station shows instead.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace platform {

// Paints the window at once, as the system's redraw of a form does while a long wait holds
// the program's one thread. A window that has just been shown is not yet on the screen:
// until the window system has put it there (its expose), a paint reaches nobody. So the
// window system's events for it are taken in first, for up to 2 seconds, and only those:
// no timer fires, no socket is read and the staff's input waits for the event loop.
void paintNow(QWidget* window);

// True when a window with exactly this title exists.
bool windowWithTitleExists(const QString& title);

// Tests: the titles of all windows on the station, used instead of looking; nullopt
// puts the real lookup back.
void setWindowTitlesForTest(std::optional<QStringList> titles);

}  // namespace platform
