#pragma once
// The station of the seeded chaos runs: the test program started once more in station mode,
// on a data root it is given, its console driven by commands on its standard input, one
// line each, and answering on its standard output. It runs the station's own forms and
// roads, and may be killed at any moment.
//
// Commands (arguments percent-encoded, separated by blanks), each answered by one line
// "@<answer>" (lists: lines "@L <line>" and then "@end"). A command may begin with
// "T<ms since the epoch>": the station's clock is moved on to that moment first (a moment
// behind it leaves it as it is), or "J<ms since the epoch>": the clock is set to that moment,
// back as well (staff set the station's clock); then every command moves it on by a second.
//   new <family> <first> <birth> <city> <doc>    the new-guest form, typed, the document
//                                                chosen (its place in the list), saved;
//                                                answers the console's and the form's
//                                                message and the guest shown after it
//   legacy <family> <first> <birth> <city>       a guest stored without document type, as
//                                                the console stored guests before
//   find <family> <first>                        a search on the console; the shown guest
//   change <index>=<text>...                     fields written, the change road run
//   cardoff                                      the card button clicked twice (card deleted)
//   doccheck <family> <first> <phone> <doc>      the search with the document check on, the
//                                                form completed and saved; answers the
//                                                console's and the form's message, whether
//                                                the form is still open, and the guest as
//                                                shown before the save
//   admit                                        the check button of the shown guest;
//                                                answers the verdict shown (admitted,
//                                                refused, other), the lines the check
//                                                added to the own entrance log, and the
//                                                status line
//   wait <ms>                                    the clock moves on; a window past: settling;
//                                                a stamp to send again whose wait has
//                                                passed: sent
//   settle                                       windows given until nothing is left
//   lists                                        the search list
//   locallog                                     the station's own entrance log lines
//   quit

#include <QString>

namespace chaos {

// The environment that starts the station mode: the data root, the server's port, the
// start moment of the station's clock (seconds since the epoch) and the station's branch.
inline constexpr char RootVariable[] = "QUENDAL_CHAOS_STATION_ROOT";
inline constexpr char PortVariable[] = "QUENDAL_CHAOS_STATION_PORT";
inline constexpr char NowVariable[] = "QUENDAL_CHAOS_STATION_NOW";
inline constexpr char BranchVariable[] = "QUENDAL_CHAOS_STATION_BRANCH";

// The station's time-out of record and log requests, and its settling window. The
// sanitized build runs several times slower: its answers get the time they need, so that
// what the server answers stays an answer.
#ifdef QUENDAL_SANITIZED_BUILD
inline constexpr int TimeoutMs = 2000;
#else
inline constexpr int TimeoutMs = 500;
#endif
inline constexpr int WindowMs = 60000;

// The customer the station belongs to, and its two branches: a station belongs to one of
// them and lists the guests of both.
inline constexpr char LoginId[] = "hall7";
inline constexpr char Folder[] = "kunde7";
inline constexpr char Branch[] = "10002";
inline constexpr char OtherBranch[] = "10003";

// Runs the station until "quit" or its kill.
void runStation();

}  // namespace chaos
