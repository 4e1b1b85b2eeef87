#pragma once
// The settling of record requests whose reply did not come.
//
// A store or delete request without any reply may still be carried out by the server, long
// after the client gave up on it. Until the branch file the request changes can no longer
// change by it, the station sends nothing more for that guest; then the branch file tells
// what the server holds, and the settling takes that into the station's lists, or sends the
// record that must not stay missing once more. What is still to be settled is kept in the
// data folder (unsettled.ini), so that a station ended meanwhile, or killed, settles it at
// its next start. Time comes from platform::Clock; the settling's own timer fires when the
// next request is due (tests may call SettleRecords() in its place).
//
// The settling's reads and requests run beside the console: a round goes through the due
// records one after another, each record's requests in sequence, and the console goes on
// meanwhile. `roundEnded` tells when a round is through.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTimer;

namespace guest {

// How many windows the settling waits for the effect of a request without reply before it
// takes what the branch file shows as the end of the guest's road.
inline constexpr int SettleLooks = 3;

// What a look at the branch file soon after a request without reply may already tell, before
// the window in which the server may still carry out a request has passed.
enum class FirstLook {
  None,
  // A store went without reply: the wanted line standing as the guest's only one ends it.
  // (A delete found carried out ends nothing at once: another station's store that its kill
  // left unstamped may stand meanwhile, and the settling's looks give it its time.)
  Store,
  // A store that was carried out, looked for once its branch's stamp is confirmed (another
  // station may have replaced it meanwhile on a list the stamp still spoke for): the wanted
  // line standing as the guest's only one ends it; another form of him ends it as well,
  // with what the wanted one carries of a ban and a card kept in it.
  Published,
  // A store carried out whose stamp was confirmed at once, looked for once more when the
  // window in which another station's request without reply may still land has passed: a
  // guest found under none of his keys at that look and at the station's looks a window apart
  // after it (as many as a store without reply waits), nor under a key another station gave
  // him, was taken by such a request, a late delete made on a list without this store, and is
  // not in the middle of another station's road made on it (its store still owed). The store
  // goes in again unless he was moved. Any form of him that stands ends it as it is.
  Late,
};

// A record request without reply, and what the server must end up holding for the guest.
struct UnsettledRecord {
  QString branch;   // the branch file the request changes
  QString idCode;   // the guest's record identity (wire field 0)
  QString wire;     // the line the guest's road wanted on the server
  QString request;  // the store request for `wire`
  // Send `wire` again when the server holds no line of the guest: its old record was
  // deleted by the road (a change), so none must not stay.
  bool putBack = false;
  bool previousForm = false;  // `wire` is the guest's record as it was before the road
  // Looks left before what the branch file shows is taken as the end: while the wanted
  // line is not there, a request without reply may yet be carried out (a late store, or
  // a late delete that would take a new record with it).
  int looks = 0;
  qint64 quietUntil = 0;  // clock ticks: nothing more is sent for the guest before
  // Written down before a road's first request, so that a station ended inside the road
  // settles it at its next start; the road itself ends it. Not settled while the road runs.
  bool road = false;
  // Only the delete of `idCode` is owed in `branch`'s file: the guest's wanted record stands
  // in another branch's file (`wire`), and nothing of him must stay in this one.
  bool deleteOnly = false;
  // Looks in a row that found the branch file empty (not written down: a start counts anew).
  int emptyReads = 0;
  // The guest as the lists held him when the road was made (a list line); empty when not
  // known. A form of the guest on the server that is neither this one nor the wanted one is
  // another station's: then `otherSeen` is set, and a guest who later stands nowhere in the
  // file was changed or taken away there, not lost by this station's road. Nothing is put
  // back for him: another station's road is on its way, and a record put back would stand
  // beside its end (under another key) or without what it stored (a ban).
  QString before = {};
  bool otherSeen = false;
  // The last of those forms the station saw (a list line), at a look or in the branch file
  // its start downloaded (that alone sets no `otherSeen`). Where nothing of the guest stands
  // once the looks are through, the station's own late delete may have taken it (with a
  // ban): it goes back, with the ban and the card of the wanted form, in place of the wanted
  // one. Empty when none was seen.
  QString otherForm = {};
  // The server carried out the store of `wire` and staff were told it is stored (its stamp
  // was not confirmed at once). The guest found alone in the form `before` later was put
  // back there by a road on a list without this store: `wire` goes in again.
  bool toldStored = false;
  // Looked at at once, before its window, for what that look may tell (not written down: a
  // start waits one window).
  FirstLook firstLook = FirstLook::None;
};

// unsettled.ini, one line a record, fields joined by ";":
//   <branch>;<put back 0/1>;<previous form 0/1>;<wire record>;<looks left>[;<identity>[;<delete
//   only 0/1>[;<another station's form seen 0/1>;<the form the road was made on>[;<the
//   last form of another station's seen, or nothing>[;<told stored 0/1>]]]]]
// The looks are written before a request goes out, so a request sent and not answered
// when the station ends still owes all its looks at the next start. Lines written before
// the looks were kept have four fields: they owe all of them. The identity is the record
// the road named (its delete), written when it is not the wire record's own (a changed
// key): the old record must go as well as the wanted one stand. Without it, the wire
// record's own identity. A delete owed in another branch's file than the wire record's
// always carries the identity, then "1". The form a road was made on is a list line, its
// bytes percent-encoded (UTF-8), so that no ";" of it splits the line; a line that carries
// it carries every field before it. So is another station's form seen.
struct UnsettledLine {
  QString branch;
  bool putBack = false;
  bool previousForm = false;
  QString wire;
  int looks = SettleLooks;
  QString idCode;
  bool deleteOnly = false;
  bool otherSeen = false;
  QString before = {};
  QString otherForm = {};
  bool toldStored = false;
};
// A list line as a field of the station's own files (unsettled.ini, lookpending.ini): its bytes
// percent-encoded (UTF-8), so that no ";" of it splits the line.
QString ListLineField(const QString& line);
// The list line such a field holds; nullopt when it holds none as written.
std::optional<QString> ListLineOfField(const QString& field);
struct UnsettledFile {
  QList<UnsettledLine> lines;
  int damaged = 0;  // lines that are none of the above
};
QByteArray UnsettledFileText(const QList<UnsettledRecord>& records);
UnsettledFile ParseUnsettledFile(const QString& text);

// The lines of a branch file through `read`. An empty file is believed only when a second
// read gives it again: once, it may be a reply lost on the way as well as a file whose last
// guest went. (The settling believes no empty file: what it lacks proves nothing.)
std::optional<QStringList> BranchLinesBelieved(
    const std::function<std::optional<QStringList>()>& read);

// What the settling reaches outside itself. The reads and requests hand their result to a
// callback, which may run before they return or later, from the event loop.
struct SettlingPeers {
  using LinesHandler = std::function<void(const std::optional<QStringList>& lines)>;
  using ReplyHandler = std::function<void(const std::optional<QString>& reply)>;
  // Reads the lines of a branch's guest file on the server; nullopt when it cannot be read.
  std::function<void(const QString& branch, LinesHandler done)> branchLines;
  // Sends a request into `branch`'s file: its reply, nullopt without any.
  std::function<void(const QString& branch, const QString& request, ReplyHandler done)> send;
  // The delete request of the record `idCode` in `branch`'s file.
  std::function<QString(const QString& branch, const QString& idCode)> deleteRequest;
  // The store request of a wire record into `branch`; nullopt when it cannot be built.
  std::function<std::optional<QString>(const QString& branch, const QString& wire)> storeRequest;
  // The server holds `wireLine` for the record's guest: the lists take it.
  std::function<void(const UnsettledRecord& record, const QString& wireLine)> settled;
  // A wire line as the lists hold it (decoded); unset: the forms are not compared.
  std::function<QString(const QString& wireLine)> formOf;
  // Makes, on the console, a function that does what formOf does and may run beside it: it
  // holds what it needs and reads nothing the console may change or let go meanwhile.
  // Unset: formOf itself runs beside the console.
  std::function<std::function<QString(const QString& wireLine)>()> formOfBeside;
  // The wire line and store request of a list line into `branch`; nullopt when it cannot be
  // built. Unset: no form of the settling's own making goes in (no ban is kept that way).
  std::function<std::optional<std::pair<QString, QString>>(const QString& branch,
                                                           const QString& listLine)>
      storeOfForm;
  // The guest stands nowhere in the file after another station's form of him was seen:
  // the lists let go of him, and the next download brings what that station stored.
  std::function<void(const UnsettledRecord& record)> gone;
  // The customer's other branches, whose files a guest found nowhere in his own is looked
  // for in before he goes in again (another station may have moved him there); unset: none.
  std::function<QStringList(const QString& branch)> otherBranches;
  // Reads those files as branchLines does, a file the server does not have as one without
  // guests; unset: branchLines.
  std::function<void(const QString& branch, LinesHandler done)> otherBranchLines;
  // Runs `work` (a look through every line of a branch file) beside the console and hands
  // its result to `done` on the settling's thread; unset: at once.
  // The lines of the file whose guest is the record's under a key of another station's
  // making (see rekeyedLines in the source); none has one of the record's identities.
  struct Rekeyed {
    QStringList first;   // the wanted form given a new key
    QStringList second;  // another form, given a new key from the wanted one or the before
    // Registered in the same second at the same branch under the same first name, whatever
    // else changed: the guest given a new key by changes of more than one field.
    QStringList registered;
  };
  std::function<void(std::function<Rekeyed()> work, std::function<void(const Rekeyed&)> done)>
      beside;
  // unsettled.ini was written (or its write failed): the branches it names on the disk may
  // have changed. Unset: nothing.
  std::function<void()> written;
};

class RecordSettling : public QObject {
  Q_OBJECT

 public:
  // `file`: the system path of unsettled.ini.
  RecordSettling(SettlingPeers peers, QString file, QObject* parent = nullptr);

  // How long after a record request went without reply the server may still carry it out.
  int lateWindowMs = 60000;

  // A request without reply: settled once its window has passed (looked at once before, when
  // its `firstLook` says what that look may tell). One entry per guest and branch: the newest
  // road says what the server must hold.
  void add(UnsettledRecord record);
  // The delete of the record `idCode` is owed in `branch`'s file, while the guest's wanted
  // record `wire` stands in another file: settled once the server answers the delete, or its
  // file shows the record gone.
  void oweDelete(const QString& branch, const QString& idCode, const QString& wire,
                 const QString& request);
  // Before a store request goes out: remembered as sent without an answer yet, so that a
  // station ended before the reply still looks for it at its next start.
  void sending(const UnsettledRecord& record);
  // The request of `sending` was answered, or its effect seen: nothing left to settle.
  void answered(const QString& branch, const QString& idCode);
  // A road of several requests (a change: delete, delete, store) writes down the end it
  // wants before its first request; `endRoad` takes it back when the road is through and
  // has handed what is still open to `add`. Meanwhile it holds nothing back.
  void beginRoad(UnsettledRecord record);
  void endRoad(const QString& branch, const QString& idCode);
  // The branch file a start downloaded shows the guest of the owed `record` in `form` (a
  // list line), which is neither the form its road was made on nor the wanted one: another
  // station's, stored since the road began (see UnsettledRecord::otherForm).
  void noteOtherForm(const UnsettledRecord& record, const QString& form);

  // Starts settling every due request of the guest, unless a round runs already; true when
  // none of it is left unsettled (at once only when the peers answer at once).
  bool settleGuest(const QString& idCode);
  // Starts a round over the due requests of every guest (the timer's handler); nothing when
  // one runs.
  void SettleRecords();
  // Whether a round runs.
  bool settling() const { return running_; }

  // Reads back what the last run left to settle; every record is due after one window.
  // Lines that cannot be read are kept aside in `damagedCopy()` (their count is the result's
  // `damaged`); the records read are returned.
  struct Loaded {
    QList<UnsettledRecord> records;
    int damaged = 0;
    bool keptAside = false;  // the damaged file was copied aside
  };
  Loaded load();
  QString damagedCopy() const { return file_ + QStringLiteral(".defekt"); }

  // Whether something of the guest is still to be settled: `idCode` names him by the
  // record a road deleted or by the record it wanted.
  bool contains(const QString& idCode) const;
  int size() const { return int(records_.size()); }
  const QList<UnsettledRecord>& records() const { return records_; }
  // Whether what is to be settled is on disk; false after a failed write, which is tried
  // again with every change and look.
  bool saved() const { return saved_; }
  // Whether unsettled.ini names `branch` on the disk (a record or a road of it is written down).
  bool namesOnDisk(const QString& branch) const;
  QTimer* timer() const { return timer_; }

 signals:
  // A round went through its records.
  void roundEnded();

 private:
  struct Plan;
  using Settled = std::function<void(UnsettledRecord record, bool done)>;
  // formOf for work beside the console (see SettlingPeers::formOfBeside).
  std::function<QString(const QString&)> formOfForWork() const;
  void settleDue(const QString& idCode);
  void settleNext();
  void roundRecordSettled(const UnsettledRecord& before, const UnsettledRecord& record, bool done);
  // One record's requests; `done` gets it as it ends and false when it stays unsettled (file
  // unreadable, record refused, no reply).
  void settleRecord(UnsettledRecord record, Settled done);
  // What the branch file's lines call for.
  // `rekeyed`: the lines of the file whose guest is the record's under a key of another
  // station's making (see rekeyedLines), looked for where no line has his keys, at the look
  // after a stamp, and after a road that gave him a new key.
  Plan planFor(UnsettledRecord& record, const QStringList& lines,
               const SettlingPeers::Rekeyed& rekeyed);
  Plan planForFirstLook(UnsettledRecord& record, const QStringList& lines,
                        const SettlingPeers::Rekeyed& rekeyed);
  // A late look's, at once and through the windows after it (FirstLook::Late).
  Plan planForLateLook(UnsettledRecord& record, const QStringList& lines,
                       const SettlingPeers::Rekeyed& rekeyed);
  // The guest ends in `line`, another station's form of him; when it lacks the ban or the
  // card of the wanted form, the plan puts `line` with them in its place (true).
  bool keepBansIn(UnsettledRecord& record, const QString& line, const QStringList& ofGuest,
                  Plan& plan);
  // The wanted form with the ban and the card another station's form of the guest among
  // `ofGuest` carries and it lacks (not the form the road was made on: what the road took
  // off stays off); true when the record now wants that form.
  bool keepOthersBansInWanted(UnsettledRecord& record, const QStringList& ofGuest);
  // Nothing of the guest stands: the record wants the other station's form it saw last
  // (`otherForm`), with the ban and the card of the wanted one; false without one.
  bool takeOtherForm(UnsettledRecord& record);
  // The wanted line stands beside `line`, another station's form of the guest under a key of
  // its making: he ends in `line`, with the ban and the card of the wanted form.
  Plan endInOthersForm(UnsettledRecord& record, const QString& line);
  // `line` (the guest's only line in the record's file) goes, and the wanted one comes back.
  Plan storeAgain(const UnsettledRecord& record, const QString& line) const;
  void carryOut(UnsettledRecord record, std::shared_ptr<const Plan> plan, qsizetype step,
                Settled done);
  void storeWanted(UnsettledRecord record, Settled done);
  // The wanted record goes in unless the guest stands in one of `branches` from `index` on
  // (another station moved him there): then he ends there, with the ban and the card of the
  // wanted form.
  void storeUnlessMoved(UnsettledRecord record, QStringList branches, qsizetype index,
                        Settled done);
  void movedTo(UnsettledRecord record, const QString& branch, const QString& line,
               const QStringList& ofGuest, Settled done);
  // The branch the form the road was made on stands in (empty without one).
  QString branchOfBefore(const UnsettledRecord& record) const;
  // The guest, settled in this file (`plan` ends here), stands once in the customer's files
  // before the record ends. Where a road that moved him and one made on a list that had not
  // yet seen the move both ended in their files, the file he was moved out of keeps him: the
  // road made there stored him after the move's delete went. The ban and the card of either
  // form stay.
  void settleOnceInCustomer(UnsettledRecord record, std::shared_ptr<const Plan> plan, Settled done);
  // Looks for the guest in `branches` from `index` on: a road that `moved` him gives way to
  // him there, any other keeps him here.
  void lookElsewhere(UnsettledRecord record, QStringList branches, qsizetype index, bool moved,
                     std::shared_ptr<const Plan> plan, Settled done);
  // The lines of `lines` that are the guest's `record` is of: `found` gets them.
  void findGuestIn(const QStringList& lines, const UnsettledRecord& record,
                   std::function<void(const QStringList&)> found);
  // His line here goes, and he ends in `branch` (where `there` stand) with its ban and card.
  void giveWayTo(UnsettledRecord record, const QString& branch, const QStringList& there,
                 std::shared_ptr<const Plan> plan, Settled done);
  // His lines in `branch` go, and he ends here with their ban and card.
  void keepHere(UnsettledRecord record, const QString& branch, const QStringList& there,
                std::shared_ptr<const Plan> plan, Settled done);
  // Sends `requests` to `branch` one after another, each to be answered "ok"; `then` tells
  // whether all were.
  void sendInTurn(const QString& branch, QStringList requests, qsizetype index,
                  std::function<void(bool)> then);
  void put(UnsettledRecord record);
  void arm();
  void save();

  SettlingPeers peers_;
  QString file_;
  QList<UnsettledRecord> records_;
  QTimer* timer_ = nullptr;
  bool saved_ = true;
  bool running_ = false;
  // The guests (branch, identity) the running round still goes to, in order.
  QList<std::pair<QString, QString>> round_;
};

// A road's wanted end, written down (`beginRoad`) for as long as the road runs and taken
// back (`endRoad`) when it ends, however it ends.
class WrittenRoad {
 public:
  WrittenRoad(RecordSettling& settling, const UnsettledRecord& record);
  WrittenRoad(WrittenRoad&& other) noexcept;
  WrittenRoad(const WrittenRoad&) = delete;
  WrittenRoad& operator=(const WrittenRoad&) = delete;
  WrittenRoad& operator=(WrittenRoad&&) = delete;
  ~WrittenRoad();

 private:
  RecordSettling* settling_;
  QString branch_;
  QString idCode_;
};

}  // namespace guest
