#pragma once
// Recognising a downloaded branch guest data file.

#include <QString>

namespace startup {

// True when a server reply is a branch guest data file: it holds at least one guest line
// (11 characters or more of decimal codes joined by "-") and nothing that marks an error
// page ("<" or ">"). An empty reply is no guest file.
bool isGuestFileReply(const QString& reply);

}  // namespace startup
