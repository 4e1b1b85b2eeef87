#pragma once
// The station's drives as the path layer maps them: every drive letter that has its folder
// below the data root ("<root>/c" is drive "c:").

#include <QStringList>

namespace platform {

// The drives in letter order, each written as the system writes it ("c:", "d:"). Drive
// "c:" is always among them, whether its folder exists yet or not.
QStringList drives();

}  // namespace platform
