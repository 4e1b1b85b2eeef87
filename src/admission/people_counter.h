#pragma once
// The people counter's protocol and panel rules: the request for a command, the reading of
// the "INMAX" reply ("<present>-<maximum>") and the open or full decision. The counter
// program holds the count; the console shows what the last reply said.

#include <QString>

namespace admission::counter {

// The command numbers of cMain::PCountCAP.
enum Command : int { In = 1, Out = 2, GetCap = 3, GetPos = 4, InMax = 5 };

// The counter program answers on this port of its host.
inline constexpr int Port = 8000;
// Time-out of one request in milliseconds.
inline constexpr int TimeoutMs = 5000;
// Poll interval while the counter answers, and after an empty reply.
inline constexpr int PollMs = 5000;
inline constexpr int UnreachablePollMs = 20000;

// "IN", "OUT", "GETCAP", "GETPOS", "INMAX"; empty for any other number.
QString commandWord(int command);
// "http://" + host + ":8000/" + the command word (a bare ":8000/" for another number).
QString requestUrl(const QString& host, int command);

// The two numbers of the panel as their texts.
struct Numbers {
  QString present;
  QString maximum;
};

// The reply split at "-": present = the first part, maximum = the second; a reply without
// "-" is all present and leaves the maximum shown before.
Numbers splitCapacity(const QString& reply, const QString& shownMaximum);

// Whether another guest may come in: the maximum minus the present count, each read as the
// number its text begins with (0 when it does not begin with one), is above 0.
bool admissionOpen(const Numbers& numbers);

enum class State {
  Unreachable,  // empty reply (or none): numbers "-", signs as they were
  Answered,     // a reply to a command other than INMAX: only the poll interval changes
  Open,         // go sign, green
  Full,         // stop sign, red
};

struct Reading {
  State state;
  int pollMs;
  Numbers numbers;  // what the panel shows afterwards
};

// What a reply to a command does to the panel that shows `shown`.
Reading readReply(int command, const QString& reply, const Numbers& shown);

}  // namespace admission::counter
