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
//   the data folder (lookpending.ini) from their reply until the look.

#include <QList>
#include <QString>
#include <optional>

namespace guest {

// `staying` (a list line) with the ban (status block type and until date) and the chip card
// of `other` where `staying` lacks them; nullopt when it lacks nothing of them, or when it is
// `other` with only those taken off.
std::optional<QString> FormKeepingBans(const QString& staying, const QString& other);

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
};

// The looks lookpending.ini holds (each delayed: the station ended before it), and the file
// of looks. A line is read when it is a branch id without blanks, ";" and a wire record, and
// then perhaps ";" and the identity replaced; every other line is left out.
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

// lookpending.ini: one line a store, "<branch>;<wire line>[;<identity replaced>]", ANSI,
// CR LF. A line is added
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
  void add(const QString& branch, const QString& wire, const QString& replaced = {});
  // A road of the station's own on the record `identity` begins: it stores what the guest is
  // to be, and that store owes its own look.
  void forget(const QString& identity);
  // The stamp of `branch` went without an "OK": its looks are delayed.
  void delay(const QString& branch);
  // The stamp of `branch` was confirmed: its looks end; those delayed are returned, to be
  // looked at.
  QList<OwedLook> confirmed(const QString& branch);
  bool saved() const { return saved_; }
  // A look of `branch` stands on the disk (its stamp is owed until the look ends).
  bool namesOnDisk(const QString& branch) const;

 private:
  void save();
  QString path_;
  QList<OwedLook> looks_;
  bool open_ = false;
  bool saved_ = true;
};

}  // namespace guest
