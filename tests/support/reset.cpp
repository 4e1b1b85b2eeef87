#include "support/reset.h"

namespace testsupport {
void resetPlatform() {}
}  // namespace testsupport
