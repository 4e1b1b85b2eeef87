#pragma once
// The station's part in a hall of stations that store into the same branch files.
//
// Every station keeps its own copy of a branch file and learns of another station's change
// only by the branch's change stamp. Between a store the server carried out and the stamp
// that tells of it, another station that trusts its copy may replace the guest's record by
// a form of its own, made on an older list: without a ban or a card that staff were told is
// stored. Two rules keep what was stored:
// - where two forms of one guest meet (the settling, the look after a stamp), the ban and
//   the card one of them carries stay in the form that stays, unless that form was made on
//   the other with only them taken off (a lift staff made seeing the ban);
// - a store whose stamp the server did not confirm at once is looked for in the branch file
//   once the stamp is confirmed, also after a restart: the stores owed that look are kept in
//   the data folder (lookpending.ini) from their reply (or from the settling's end of a store
//   without reply) until the look;
// - a store whose stamp the server confirmed at once is looked for once more when the window
//   in which another station's request without reply may still land has passed: a late
//   delete of a road made on a list without the store may take it after the stamp, unseen
//   by that station's settling. A guest found nowhere then is looked for again a window apart,
//   as often as a store without reply waits (another station's road made on the store may be
//   under way), before the store goes in again; only a store that carries a ban goes in again
//   so, since a form put back there that another station made its own road on looks to that
//   station's settling like a lift of what its road put on. A store that moved the guest to
//   another of the customer's files owes the late look too: found as it went, the file he
//   left is read as well (a road there on a list without the move, answered at the same
//   moment, stores him there again). Owed in this run alone: a station ended before then
//   does not look.

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/http_async.h"

class QTimer;

namespace guest {

// `staying` (a list line) with the ban (status block type and until date) and the chip card
// of `other` where `staying` lacks them; nullopt when it lacks nothing of them, or when it is
// `other` with only those taken off.
std::optional<QString> FormKeepingBans(const QString& staying, const QString& other);
// Whether two list lines are alike but for the ban (block type and until date) and the chip
// card: one is the other with only those put on or taken off.
bool AlikeButBanAndCard(const QString& a, const QString& b);

// A store the server carried out whose stamp is not confirmed yet: the branch and the wire
// line stored, and the record of the guest it replaced when that had another identity (a
// change of his key); another station that changed him on an older list stored its form
// under that one.
struct OwedLook {
  QString branch;
  QString wire;
  QString replaced = {};
  // Its stamp went without an "OK", or the station ended before it: the branch file is to
  // be looked at once a stamp is confirmed. (A stamp confirmed at once owes no look.)
  bool delayed = false;
  // The form the road that stored it was made on (a list line); empty: a new guest.
  QString before = {};
  // Clock ticks: its stamp confirmed at once and the store carrying a ban (or moving the
  // guest), it is looked for once more from then on (the late look, owed in memory alone); 0
  // while its stamp is not confirmed.
  qint64 lateAt = 0;
  int lateReadsUntold = 0;  // late looks that found nothing of the guest (not written down)
};

// The looks lookpending.ini holds (each delayed: the station ended before it), and the file
// of looks. A line is read when it is a branch id without blanks, ";" and a wire record, and
// then perhaps ";" and the identity replaced, and then perhaps ";" and the form the road was
// made on (percent-encoded); every other line is left out.
QList<OwedLook> ParseOwedLooks(const QByteArray& bytes);
QByteArray OwedLooksText(const QList<OwedLook>& looks);

// The station's files of what it owes in the data folder: unsettled.ini (the record requests
// to settle) and lookpending.ini (the looks after a stamp).
QString UnsettledRecordsPath();
QString OwedLooksPath();

// The branches those files name: each changed by a store or delete of this station whose
// change stamp may not have gone. A start owes their stamps: the station mark that says so
// may outlive a kill only, these files a power cut too.
QStringList BranchesOwedInFiles();

// lookpending.ini: one line a store, "<branch>;<wire line>[;<identity replaced>[;<form
// before>]]", ANSI, CR LF. A line is added
// (and on the disk) before the store's stamp goes; the file is written anew when looks end.
// What cannot be written stays in memory and is written with the next change.
class OwedLooks {
 public:
  explicit OwedLooks(QString systemPath) : path_(std::move(systemPath)) {}
  // Reads the file at the first call: every look read is delayed (the station ended before
  // it). Lines that cannot be read are left out.
  void open();
  const QList<OwedLook>& looks() const { return looks_; }
  // A store carried out: owed its look until its stamp is confirmed. An older look of the
  // same record in the branch ends with it (the newer store is what the server holds).
  void add(const QString& branch, const QString& wire, const QString& replaced = {},
           const QString& before = {});
  // A road of the station's own on the record `identity` begins: it stores what the guest is
  // to be, and that store owes its own look.
  void forget(const QString& identity);
  // The stamp of `branch` went without an "OK": its looks are delayed.
  void delay(const QString& branch);
  // The stamp of `branch` was confirmed: its looks leave the file; those delayed are returned,
  // to be looked at, and of the others those `lookLate` names owe their late look from
  // `lateAt` on (the rest end).
  QList<OwedLook> confirmed(const QString& branch, qint64 lateAt,
                            const std::function<bool(const OwedLook&)>& lookLate);
  // The looks whose late look is due at `now`.
  QList<OwedLook> lateDue(qint64 now) const;
  // The late look of `look` read nothing of the guest (no file, an empty one, or none of his
  // lines): it is due again from `lateAt` on. Returns how many of its reads told nothing.
  int lateAgain(const OwedLook& look, qint64 lateAt);
  // The look `look` ended (unless a newer store of the record took its place meanwhile).
  void end(const OwedLook& look);
  bool saved() const { return saved_; }
  // Whether every look whose stamp is not confirmed is on the disk (a late look that is not
  // is lost only where the station ends before it).
  bool stampLooksSaved() const;
  // A look of `branch` stands on the disk (its stamp is owed until the look ends).
  bool namesOnDisk(const QString& branch) const;

 private:
  void save();
  // The looks the file holds: those whose stamp is not confirmed.
  QList<OwedLook> onDisk() const;
  QString path_;
  QList<OwedLook> looks_;
  bool open_ = false;
  bool saved_ = true;
};

class RecordSettling;
enum class FirstLook;

// The station mark StampPending, read: the branch ids whose change stamp the server has not
// confirmed.
QStringList PendingStamps();

// What the server holds now of the guest `idCode` in `branch`'s file, asked before a road
// sends anything for him: first the branch's change stamp (one short request); only when
// that is not the stamp the station's copy was taken at, the file itself.
struct ServerGuest {
  bool known = false;      // the server told: its stamp, or its file
  bool unchanged = false;  // the stamp is the one the station's copy was taken at
  QStringList lines;       // the guest's lines in the file (wire form), when it was read
};

// What the hall station reaches of the console: the server and the login, the road's hold,
// the settling. Each is asked when it is needed.
struct HallPeers {
  std::function<QString()> serverUrl;       // the central server the station logged in to
  std::function<QString()> loginId;         // the login the requests name
  std::function<QString()> customerFolder;  // the customer's folder on the server
  std::function<bool()> offline;            // the station runs without the server
  // Time-out of the record requests (store, delete, stamp); 0 is the HTTP layer's default.
  std::function<int()> timeoutMs;
  // How long after a record request went without reply the server may still carry it out.
  std::function<int()> lateWindowMs;
  // The list line of a wire record (empty where it cannot be read).
  std::function<QString(const QString& wireLine)> formOf;
  // Reads the lines of a branch's guest file beside the console and hands them to `done`
  // (nullopt when it cannot be read).
  std::function<void(const QString& branch,
                     std::function<void(const std::optional<QStringList>&)> done)>
      branchLines;
  // The first wait before a stamp the server did not confirm goes again.
  std::function<int()> stampAgainMs;
  // How long the road that holds the console may hold it still; nullopt: no road holds it.
  std::function<std::optional<qint64>()> roadHoldLeftMs;
  // Runs `wait` (the road waiting for work beside the console) as a wait of the road's: its
  // time is not the hold's.
  std::function<void(const std::function<void()>& wait)> roadWait;
  // The settling of record requests without reply.
  std::function<RecordSettling&()> settling;
  // The store request of a wire line into `branch`; nullopt when it cannot be built.
  std::function<std::optional<QString>(const QString& branch, const QString& wire)> storeRequest;
};

// The station's part in the hall: the change stamps it owes and sends, the check of its copy
// of a branch file before a road, and the look for its stores once their stamp is confirmed.
class HallStation : public QObject {
 public:
  explicit HallStation(HallPeers peers, QObject* parent = nullptr);

  // --- Change stamps ---
  // Sends the change stamps left pending by stores whose stamp request got no "OK", beside
  // the console.
  void SendPendingStamps();
  // Sends the change stamps of `branches` and of the stamps still pending; remembers those
  // without a reply "OK" (the station mark StampPending) for the next start or store.
  void sendChangeStamps(const QStringList& branches);
  // The same beside the console: each stamp is owed (StampPending) before it goes, and taken
  // back at its "OK" unless a change owed it anew meanwhile.
  void sendChangeStampsBeside(const QStringList& branches);
  // Stamps sent beside the console whose reply has not come.
  int stampsOnTheirWay() const { return stampsOnTheirWay_; }
  // The branch's stamp is owed: a change of its file that the server's stamp may not show.
  void oweStamp(const QString& branch);
  // Writes the station mark StampPending (see oweStamp's definition for what is synced).
  void savePendingStamps(const QStringList& pending);
  // Whether unsettled.ini or lookpending.ini names `branch` on the disk.
  bool stampNamedOnDisk(const QString& branch);
  // Syncs the station marks once a stamp owed whose mark outlives a kill only is no longer
  // named on the disk by those files.
  void keepOwedStampsOnDisk();
  // A stamp the server did not confirm goes again beside the console soon, not only with the
  // next store or start: until it does, the other stations take their copies as current. The
  // wait starts at the peers' stampAgainMs and doubles with each failure in a row (at most 64
  // times).
  void stampAgainLater();
  bool stampAgainDue() const;
  int stampFailuresInARow() const { return stampFailuresInARow_; }
  QTimer* stampAgainTimer() const { return stampAgainTimer_; }

  // --- The check before a road ---
  // `emptyIsAnswer`: an empty file read twice is taken as a file without guests (a new
  // guest's store); otherwise an empty reply tells nothing.
  ServerGuest serverGuest(const QString& branch, const QString& idCode, bool emptyIsAnswer);
  // The station's request into `branch`'s file goes out: its copy no longer holds what the
  // server holds (a download is owed from now, also across a kill), and what was read of
  // the file is stale.
  void recordRequestGoing(const QString& branch);
  // A store of the road's own was carried out: where the check read the file, it goes into
  // that read as well.
  void storedSinceCheck(const QString& branch, const QString& wireLine);
  // A delete of the road's own was carried out.
  void deletedSinceCheck(const QString& branch);
  // The stamp of `branch` the server confirmed at once after the station's own road.
  void ownStampConfirmed(const QString& branch, const QString& stamp);
  // Something went into the branch's file that the road does not know the end of (a request
  // without reply, the settling's, a stamp not confirmed): the copy and the read are stale.
  void forgetCheckedCopy(const QString& branch);

  // --- The look after a stamp ---
  // Stores carried out whose branch stamp is not confirmed yet: until it is, the other
  // stations take their copies as current, and may register the guest once more or store a
  // form of him over this one. Kept in the data folder (lookpending.ini); created at first
  // use.
  OwedLooks& owedLooks();
  // The stamp of `branch` was confirmed: the stores whose stamp was not confirmed at once are
  // looked for in the branch file by the settling, beside the console; the others that carry
  // a ban or moved the guest owe their late look.
  void storesPublished(const QString& branch);
  // At a start: stores whose stamp was confirmed before the last run ended, but not looked
  // for.
  void storesPublishedBefore();
  // The late looks that are due (the timer's handler): the branch file of each is read
  // beside the console, and any form of him that stands under his keys ends the look (a move
  // found as it went goes to the settling, which reads the file he left as well). A file
  // that cannot be read, reads empty or holds nothing of him is read again a window later;
  // after SettleLooks such reads the settling takes the look over (FirstLook::Late; it
  // believes an empty file only after its own reads).
  void LookLate();
  // Late looks whose read has not come back.
  int lateLooksOnTheirWay() const { return lateLooksOnTheirWay_; }
  QTimer* lateLookTimer() const { return lateLookTimer_; }

 private:
  template <typename Result, typename Work>
  Result besideRoad(Work work) {
    std::optional<Result> result;
    peers_.roadWait([&] { result = platform::awaitBesideConsole<Result>(std::move(work)); });
    return std::move(*result);
  }
  QString stampUrlOf(const QString& branch) const;
  void armLateLook();
  // Whether the store `look` names carries a ban (its block type).
  bool carriesBan(const OwedLook& look) const;
  void lookedLate(const QString& branch, const std::optional<QStringList>& lines, qint64 dueAt);
  // Hands `look` to the settling (a look after its stamp, `first`) unless the settling holds
  // the guest already; true when it does.
  bool settleLook(const OwedLook& look, FirstLook first);
  // The change stamp request of a branch, and the stamp text it sends.
  std::pair<QString, QString> changeStampRequest(const QString& branch) const;

  HallPeers peers_;
  QSet<QString> stampsMarkedForKill_;  // owed stamps whose mark is not yet synced
  QHash<QString, int> stampsOwed_;     // how often each branch's stamp was owed in this run
  int stampsOnTheirWay_ = 0;
  int stampFailuresInARow_ = 0;
  QTimer* stampAgainTimer_ = nullptr;
  // The branch file as last read with its stamp, while no request of the station's own has
  // changed it since.
  struct BranchRead {
    QString stamp;
    QStringList lines;
  };
  QHash<QString, BranchRead> branchReads_;
  // The branches whose check before the road found the station's copy current (the stamp as
  // it was taken at), while nothing but the road's own requests went into their files since:
  // once the road's own stamp is confirmed, the copy is taken as at that stamp, so the next
  // road reads only the stamp again.
  // Where the check read the file (branchReads_), the stores the road made since go into
  // that read as well.
  struct CheckedCopy {
    bool read = false;
    QStringList stored;
  };
  QHash<QString, CheckedCopy> copyCurrent_;
  // The stamp the lists of a branch are current at in this run, after the station's own road
  // (its copy on disk lacks what the road put into the lists: the seen stamp on disk stays
  // empty, and the next start downloads the branch).
  QHash<QString, QString> listsCurrentAt_;
  std::unique_ptr<OwedLooks> owedLooks_;
  QTimer* lateLookTimer_ = nullptr;
  int lateLooksOnTheirWay_ = 0;
  QSet<QString> lateLooksReading_;  // the branches whose late look reads their file
};

}  // namespace guest
