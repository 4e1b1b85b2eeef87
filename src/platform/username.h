#pragma once
// The login name of the station's user.

#include <QString>

namespace platform {

// The user's login name from the environment (USER, else LOGNAME, else USERNAME); the
// empty text when none is set, when it is longer than 254 characters (the station's
// buffer holds 255 with the terminator), or when it is no possible login name: the name
// goes into paths below c:\Users, so a name with a path separator, a drive colon, a
// wildcard or another character Windows refuses in user names, or one made of dots and
// blanks only, is not used.
QString userName();

// The same test on a given name: the name itself when usable, else the empty text.
QString usableUserName(const QString& name);

}  // namespace platform
