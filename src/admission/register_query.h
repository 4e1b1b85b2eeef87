#pragma once
// The state-register query as plain steps: the answer codes the wait window knows with
// their texts, the preparation of the guest's fields before a query, and the query written
// into OASISToDo.INI for the companion Pellvarn. The console's RegisterQuery and the wait
// window OASIStemp put these on screen.

#include <QList>
#include <QString>
#include <QStringView>
#include <span>

#include "admission/oasis_todo.h"
#include "guest/record_codec.h"

namespace admission {

// The register's answer codes (the values of OASISState).
namespace RegisterCode {
inline constexpr int Pending = -1;
inline constexpr int NotBlocked = 0;
inline constexpr int Blocked = 1;
inline constexpr int NoAnswerPage = 2;
inline constexpr int InvalidCharacters = 3;
inline constexpr int SeveralHits = 4;
inline constexpr int Impossible = 5;
inline constexpr int BirthDateTooOld = 6;
inline constexpr int Maintenance = 7;
inline constexpr int InvalidInput = 8;
}  // namespace RegisterCode

// The wait window's timing: a look at the file every 500 ms, at most 20 looks; the window
// closes 5000 ms after the wait ended, 1500 ms after a clear "not blocked" or "blocked".
inline constexpr int RegisterLookMs = 500;
inline constexpr int RegisterLookTicks = 20;
inline constexpr int RegisterUnloadMs = 5000;
inline constexpr int RegisterUnloadClearMs = 1500;

// The wait window's texts.
namespace RegisterWaitText {
inline const QString Caption = QStringLiteral("QUENDAL-Spielerschutz");
inline const QString Running = QStringLiteral("Abfrage läuft...");
inline const QString NoAnswer = QStringLiteral("OASIS Abfrage derzeit nicht möglich!!!");
}  // namespace RegisterWaitText

// An answer the wait window knows: Pellvarn's State text, the code it stands for, the
// window's text, how long the window stays, and whether the text turns green.
struct RegisterAnswer {
  QLatin1String state;
  int code;
  QString text;
  int unloadMs;
  bool green;
};

// The known answers in the order the window compares them: "0", "1", "3", "4", "6", "7",
// "8". Any other answer ("2", "5", "ERROR", any text) is not taken.
std::span<const RegisterAnswer> knownRegisterAnswers();
// The known answer whose State text is exactly `state`; nullptr for any other.
const RegisterAnswer* knownRegisterAnswer(QStringView state);

// --- Field preparation ---
// The seven written-out forms of the German letters, in this order and with case:
// Ä Ae, Ö Oe, Ü Ue, ä ae, ö oe, ü ue, ß ss.
QString writeOutGermanLetters(const QString& text);
// The guest's fields as the register takes them, in place: a birth place (field 6) that
// is "non" or "intern" in any case is emptied; fields 1 to 6 get the German letters
// written out; fields 1, 2 and 6 then lose every remaining accent (guest::StripAccents).
// The check never sends a birth place of exactly "INTERN" (an in-house person): it skips
// the query for that guest.
void prepareForRegisterQuery(guest::GuestFields& fields);

// --- The query in OASISToDo.INI ---
struct RegisterQueryData {
  QString NN;    // family name (field 1, prepared)
  QString VN;    // first names (field 2, prepared)
  QString GEB;   // birth date (field 5)
  QString GORT;  // birth place (field 6, prepared)
};
RegisterQueryData registerQueryData(const guest::GuestFields& prepared);

struct ToDoWrite {
  todo::Key key;
  QString value;
};
// The writes of a query in their order. The log-in keys of [LOG] (the test mode F and the
// site S among them) are not touched.
QList<ToDoWrite> registerQueryWrites(const RegisterQueryData& query);
// Makes those writes, one value at a time. False when one of them could not be made (the
// file locked, read-only, the disk full): the query has not been handed over, and what the
// file holds is no answer to it. The writes stop at the first failure.
bool writeRegisterQuery(const RegisterQueryData& query);

// --- An answer still owed ---
// The file carries no query number: an answer Pellvarn owes to a query whose wait ended
// without one looks, when it comes, like the answer to whichever query stands then. The
// console keeps the one thing it can know: whether the last query it handed over went
// unanswered while it waited (it keeps that account for the run).
//
// - A query whose wait ends with State still "-" leaves an answer owed.
// - An answer that stands in the file when the next query begins is the owed one: it came
//   between the waits, and nothing is owed any more.
// - While an answer is still owed when a query begins, the answer its wait sees cannot be
//   told from the owed one: it is not taken (the guest gets "query impossible", 5). Seeing
//   it, the wait knows the standing command has been answered: nothing is owed after it.
class RegisterAnswerOwed {
 public:
  // Before the query is written: the file's State as it stands now.
  void beforeQuery(const QString& stateNow);
  // Whether the answer of the query about to be waited for is in doubt.
  bool inDoubt() const { return owed_; }
  // After the wait: the file's State as it stands now.
  void afterWait(const QString& stateNow);

 private:
  bool owed_ = false;
};

}  // namespace admission
