#pragma once
// Window functions: which windows are open on the station.
//
// Companion programs are found by the title of their window ("QUENDAL READ IDs" is the
// document reader's). The real implementation knows the client's own top-level windows;
// tests set the list of titles that the station shows instead.

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// True when a window with exactly this title exists.
bool windowWithTitleExists(const QString& title);

// Tests: the titles of all windows on the station, used instead of looking; nullopt
// puts the real lookup back.
void setWindowTitlesForTest(std::optional<QStringList> titles);

}  // namespace platform
