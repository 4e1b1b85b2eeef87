#pragma once
// The alarm sounds on the PC's speakers, over Qt Multimedia.
//
// One sound at a time, as the system plays its alarms: a sound started while another plays
// replaces it. Playing never waits and never reports: a file that is missing or cannot be
// read, and a station without audio output, play nothing. Tests install a player of their
// own that records what was asked for.

#include <QString>
#include <functional>

namespace platform::sound {

// Starts playing the WAV file a system path names and returns at once.
void play(const QString& systemPath);

// The player plays from now on: called with the system path of every play; an empty one
// puts the real player back.
void installPlayer(std::function<void(const QString& systemPath)> player);

}  // namespace platform::sound
