#pragma once
// A data root below a folder of the hall's ("<base>/hall/station"), as another account may
// find that folder on a PC the station shares: open to everybody, open to that account's
// group, that account's own, or sticky. The cases, and the folders one case lays out; the
// other account is played in processes of its own (other_account.h).

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/owned_folders.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "support/build_paths.h"
#include "support/other_account.h"
#include "support/their_client.h"

namespace testsupport {

struct HallCase {
  enum class Refused { None, Hall, Root };
  const char* what;
  mode_t mode;  // the hall folder's
  uid_t owner;
  gid_t group;
  // The other account made the data root first and runs its own client there.
  bool theirRoot;
  Refused refused;  // the folder the station's programs refuse
  platform::FolderFault fault;
};

inline constexpr HallCase HallCases[] = {
    {"a hall folder open to everybody", 0777, 0, 0, false, HallCase::Refused::Hall,
     platform::FolderFault::OpenToOthers},
    {"a hall folder open to the other account's group", 0775, 0, OtherAccountGroup, false,
     HallCase::Refused::Hall, platform::FolderFault::OpenToOthers},
    {"a hall folder of the other account's", 0755, OtherAccount, OtherAccountGroup, false,
     HallCase::Refused::Hall, platform::FolderFault::OtherAccount},
    {"a sticky hall folder open to everybody", 01777, 0, 0, false, HallCase::Refused::None, {}},
    {"a data root the other account's client took first in a sticky folder", 01777, 0, 0, true,
     HallCase::Refused::Root, platform::FolderFault::OtherAccount},
};

// The folders of one case. While it lives the data root is `root`.
class Hall {
 public:
  // `clientProgram`: the built client, which the other account runs on a data root it took.
  Hall(const HallCase& c, QString clientProgram) : case_(c), client_(std::move(clientProgram)) {}

  // Lays the case out: the station (`layOutStation`, in the data root) and the other
  // account's tree (`layOutTheirs`, in `theirs`, then given to it), or the data root the
  // other account took with its client running there; then the hall folder gets its owner
  // and mode.
  ::testing::AssertionResult prepare(const std::function<void()>& layOutStation,
                                     const std::function<void()>& layOutTheirs) {
    if (::chmod(QFile::encodeName(base_.path()).constData(), 0755) != 0 || !QDir().mkpath(root))
      return ::testing::AssertionFailure() << "cannot lay out " << root.toStdString();
    if (case_.theirRoot) {
      if (auto given = setOwnerAndMode(root, OtherAccount, OtherAccountGroup, 0700); !given)
        return given;
      if (auto closed = setOwnerAndMode(hall, case_.owner, case_.group, case_.mode); !closed)
        return closed;
      if (!theirClient_.start(client_, root))
        return ::testing::AssertionFailure() << "the other account's client did not come up";
      return ::testing::AssertionSuccess();
    }
    ::chmod(QFile::encodeName(root).constData(), 0700);
    layOutStation();
    layOutTheirs();
    if (auto given = giveTreeToOtherAccount(theirs); !given) return given;
    return setOwnerAndMode(hall, case_.owner, case_.group, case_.mode);
  }

  // The other account renames the data root away and puts its tree in its place: its exit
  // code (not 0 where it may not). Where it took the data root itself it has nothing to
  // swap: -2.
  int swap() const { return case_.theirRoot ? -2 : runAsOtherAccount(swapCommands(root, theirs)); }

  // The refused folder and its fault as a box or the update log says them.
  QString refusal() const {
    return (case_.refused == HallCase::Refused::Hall ? hall : root) + QStringLiteral(" (") +
           platform::faultText(case_.fault) + QLatin1Char(')');
  }

  // Whether the other account's client, in a case where it took the data root, still holds
  // its lock there as it took it (true in the other cases).
  bool theirLockStands() const { return !case_.theirRoot || theirClient_.holdsLock(); }

 private:
  const HallCase& case_;
  const QString client_;
  QTemporaryDir base_;

 public:
  const QString hall = base_.path() + QStringLiteral("/hall");
  const QString root = hall + QStringLiteral("/station");
  const QString theirs = hall + QStringLiteral("/theirs");

 private:
  const RootAt rootAt_{root};
  TheirClient theirClient_;  // last: ended first
};

// What the other account left beside the data folder, in the data root, while it could
// write there: the registry's store folder a link to a folder of its own, the store folder
// open to everybody, a lock file of its own in the place of the client's lock.
enum class LeftBeside { RegistryLink, RegistryOpen, Lock };
struct LeftBesideCase {
  const char* what;
  LeftBeside left;
};
inline constexpr LeftBesideCase LeftBesideCases[] = {
    {"the registry's store folder a link to the other account's folder", LeftBeside::RegistryLink},
    {"the registry's store folder open to everybody", LeftBeside::RegistryOpen},
    {"a lock file of the other account's", LeftBeside::Lock},
};

// Lays it out in the data root: the store file `storeName` of the other account's, with the
// content, lies in the store folder (open to everybody) or, for a link, in `others`, to which
// the store folder leads. `others` is given to the other account.
inline void leaveBeside(LeftBeside left, const QString& storeName, const QByteArray& content,
                        const OthersFolder& others) {
  const QString registry = Registry::storeFolder();
  const QString store =
      (left == LeftBeside::RegistryOpen ? registry : others.path) + '/' + storeName;
  ASSERT_TRUE(putNativeFile(store, content, 0666));
  // What an interrupted write would leave beside it: never deleted through a link.
  ASSERT_TRUE(putNativeFile(store + ".AbCdEf", "leftover"));
  ASSERT_TRUE(others.giveAway());
  switch (left) {
    case LeftBeside::RegistryLink:
      ASSERT_TRUE(QFile::link(others.path, registry));
      break;
    case LeftBeside::RegistryOpen:
      ASSERT_TRUE(giveToOtherAccount(store));
      ASSERT_EQ(::chmod(QFile::encodeName(registry).constData(), 0777), 0);
      break;
    case LeftBeside::Lock: {
      const QString lock = platform::SingleInstance::lockPath(QStringLiteral("quendal_cl"));
      ASSERT_TRUE(putNativeFile(lock, "theirs"));
      ASSERT_TRUE(giveToOtherAccount(lock));
      break;
    }
  }
}

}  // namespace testsupport
