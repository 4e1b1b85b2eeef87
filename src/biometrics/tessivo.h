#pragma once
// The enrolment companion: reads a guest's finger on the counter's scanner as a new print,
// adds it to the branch's database (local copy and shared folder) and gives the answer the
// console reads from cl.ini [temp] Enroll.

#include <QString>
#include <functional>

#include "biometrics/fingerprint_rules.h"

namespace biometrics {

// Runs one enrolment and returns its answer: "ok"; "N" when no finger came in time; "M"
// for a finger that was not centred; the quality and "Q" for a finger below the minimum
// quality; "R" for a touch the scanner could not read or use; "S" when there is no such
// scanner; "E" when the database cannot take the record. `say` shows what the guest is to do.
QString runEnrolment(const EnrollRequest& request,
                     const std::function<void(const QString&)>& say = {});

// The whole companion run: the command line's arguments (joined by blanks), the enrolment,
// and the answer written to cl.ini. Returns the answer.
QString enrolFromCommandLine(const QStringList& arguments,
                             const std::function<void(const QString&)>& say = {});

}  // namespace biometrics
