#include "startup/guest_file.h"

#include "guest/guest_record.h"

namespace startup {

bool isGuestFileReply(const QString& reply) {
  const std::optional<QStringList> lines = guest::BranchFileLines(reply);
  return lines && !lines->isEmpty();
}

}  // namespace startup
